// The preferences dialog: each control writes its exact key at once, the two announcements go to
// the parent once each, the stored settings come back, the pages switch, the language relabels.
#include "AButton.h"
#include "AppPref.h"
#include "CusterEvent.h"
#include "DialogPrompts.h"
#include "Language.h"
#include "PreferencesDialog.h"
#include "dialog_fixture.h"
#include "wxtest.h"

#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/radiobox.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <map>
#include <vector>

namespace
{

// The owner window: counts the custom events posted to it by id.
class Owner : public wxFrame
{
  public:
    Owner() : wxFrame(nullptr, wxID_ANY, "owner", wxPoint(0, 0), wxSize(900, 700))
    {
        // Bound without an id, so an unexpected announcement is counted too.
        Bind(wxEVT_COMMAND_CUSTEREVENT, [this](wxCusterEvent& event) { ++posted[event.GetId()]; });
    }
    // Event id to number received. Reading with [] adds a zero entry, so checks that nothing came
    // use count().
    std::map<int, int> posted;
};

class Preferences : public testing::Test
{
  protected:
    void SetUp() override
    {
        SetDialogPrompts({});
        m_owner = new Owner;
        m_owner->Show();
    }
    void TearDown() override
    {
        // The dialog goes before its parent. wxWidgets puts off deleting top-level windows, so the
        // pump lets that happen before the next test.
        if (m_dialog) m_dialog->Destroy();
        m_owner->Destroy();
        wxtest::Pump();
        // A test's prompts may be lambdas that refer to its locals, so they must not stay
        // installed.
        SetDialogPrompts({});
    }
    CPreferencesDialog* Make()
    {
        // A test may call this again to have the stored settings read afresh; the former dialog is
        // destroyed first.
        if (m_dialog) m_dialog->Destroy();
        m_dialog = new CPreferencesDialog(m_owner, -1, "General");
        return m_dialog;
    }
    // Setting a control from code raises no wx event for check boxes, choices and radio boxes, so
    // a test sets the value and then sends what a user's action would have sent. ProcessEvent()
    // runs the handlers before it returns, so their effects can be checked at once.
    void Send(wxWindow* control, wxEventType type)
    {
        wxCommandEvent event(type, control->GetId());
        event.SetEventObject(control);
        control->GetEventHandler()->ProcessEvent(event);
    }
    std::string Stored(std::string const& key) { return ConfigValue(m_bundle.config(), "DVDConfig", key); }
    void Store(wxString const& key, wxString const& value) { g_pref->PutString(key, value, "DVDConfig"); }

    // A member of the fixture, so it is built before SetUp() and destroyed after TearDown(): the
    // settings outlive the dialog and its owner.
    DialogBundle m_bundle;
    Owner* m_owner = nullptr;
    CPreferencesDialog* m_dialog = nullptr;
};

TEST_F(Preferences, EveryControlWritesItsExactKeyAtOnce)
{
    // The dialog must exist before the table below is built, because the rows copy its control
    // pointers.
    Make();
    struct Case {
        char const* key;
        std::function<void()> change;
        char const* written;
    };
    // The helpers return the change as a function to run later. It captures by copy, since the
    // parameters are gone by then.
    auto check = [&](wxCheckBox* box, bool on) {
        return [=, this] {
            box->SetValue(on);
            Send(box, wxEVT_CHECKBOX);
        };
    };
    auto choose = [&](wxChoice* box, char const* entry) {
        return [=, this] {
            // The match is case-sensitive. An entry that isn't in the list gives wxNOT_FOUND,
            // which clears the selection, so a misspelt row fails its check.
            box->SetSelection(box->FindString(entry, true));
            Send(box, wxEVT_CHOICE);
        };
    };
    auto spin = [&](int value) {
        return [=, this] {
            // Only the control gets the value; the event is sent without one. The number expected
            // in the config therefore has to come from the control.
            m_dialog->m_pChapterMinutes->SetValue(value);
            wxSpinEvent event(wxEVT_SPINCTRL, ID_PREF_CHAPTER_MINUTES);
            event.SetEventObject(m_dialog->m_pChapterMinutes);
            m_dialog->m_pChapterMinutes->GetEventHandler()->ProcessEvent(event);
        };
    };
    // The rows run in order on one dialog. Where a key has two different values, a value stored
    // beforehand can't satisfy both rows, so at least one proves a write.
    Case const cases[] = {
        {"deletetemp", check(m_dialog->m_pDeleteTemp, false), "0"},
        {"deletetemp", check(m_dialog->m_pDeleteTemp, true), "1"},
        {"skipmenu", check(m_dialog->m_pSkipMenu, true), "1"},
        {"skipmenu", check(m_dialog->m_pSkipMenu, false), "0"},
        {"addchapter", check(m_dialog->m_pAddChapter, false), "0"},
        {"videominiature", check(m_dialog->m_pMiniature, true), "1"},
        {"videoformat", choose(m_dialog->m_pFormat, "PAL"), "PAL"},
        {"videoformat", choose(m_dialog->m_pFormat, "NTSC"), "NTSC"},
        {"aspectration", choose(m_dialog->m_pAspect, "16:9"), "16:9"},
        {"resizemethod", choose(m_dialog->m_pResize, "Pan and Scan"), "Pan and Scan"},
        {"resizemethod", choose(m_dialog->m_pResize, "Full Screen"), "Full Screen"},
        {"durationseconds", choose(m_dialog->m_pDuration, "0"), "0"},
        {"durationseconds", choose(m_dialog->m_pDuration, "17"), "17"},
        {"chapterminutes", spin(7), "7"},
        {"chapterminutes", spin(120), "120"},
        {"chapterminutes", spin(500), "120"}, // the range ends at 120
    };
    for (Case const& c : cases) {
        c.change();
        // Nothing has been pumped yet, so the key must have been written inside the handler
        // itself.
        EXPECT_EQ(Stored(c.key), c.written) << c.key;
    }
    // The announcements are counted only after pumping, which delivers events that were posted.
    // Two format rows and one aspect row make the three expected.
    wxtest::Pump();
    // The video format and the aspect: one 20002 per change, the sizes are estimated again.
    EXPECT_EQ(m_owner->posted[CUSTER_QUALITY_CHANGED], 3);
    // A single id in the map means that the other rows, such as the resize method or the chapter
    // minutes, announced nothing.
    EXPECT_EQ(m_owner->posted.size(), 1u);
    m_owner->posted.clear();

    // Quality: the word whatever the language, and one 20002 per change.
    for (auto [item, word] : {std::pair{1, "Medium"}, std::pair{2, "Low"}, std::pair{0, "High"}}) {
        // Items 0, 1 and 2 stand for High, Medium and Low. The order 1, 2, 0 makes each step after
        // the first a real change of selection.
        m_dialog->m_pQuality->SetSelection(item);
        Send(m_dialog->m_pQuality, wxEVT_RADIOBOX);
        EXPECT_EQ(Stored("videoquality"), word);
    }
    wxtest::Pump();
    EXPECT_EQ(m_owner->posted[CUSTER_QUALITY_CHANGED], 3);
    EXPECT_EQ(m_owner->posted.count(CUSTER_LANGUAGE_CHANGED), 0u);
}

TEST_F(Preferences, ShowsTheStoredSettings)
{
    // Only a 1 is known to tick a box here: "2" must leave this one clear, while skipmenu's "1"
    // ticks the next.
    Store("deletetemp", "2");
    Store("skipmenu", "1");
    Store("videoquality", "Medium");
    Store("videoformat", "PAL");
    Store("durationseconds", "12");
    Store("chapterminutes", "9");
    Store("Language", "Deutsch");
    Store("temp", "/some/where");
    Make();
    EXPECT_FALSE(m_dialog->m_pDeleteTemp->GetValue());
    EXPECT_TRUE(m_dialog->m_pSkipMenu->GetValue());
    EXPECT_EQ(m_dialog->m_pQuality->GetSelection(), 1);
    EXPECT_EQ(m_dialog->m_pFormat->GetStringSelection(), "PAL");
    // No aspect was stored by this test, so the selection is compared with whatever the config
    // holds.
    EXPECT_EQ(m_dialog->m_pAspect->GetSelection(),
              m_dialog->m_pAspect->FindString(Stored("aspectration"), true));
    EXPECT_EQ(m_dialog->m_pDuration->GetStringSelection(), "12");
    EXPECT_EQ(m_dialog->m_pChapterMinutes->GetValue(), 9);
    EXPECT_EQ(m_dialog->m_pLanguage->GetStringSelection(), "English"); // the language in use
    EXPECT_EQ(m_dialog->m_pTempText->GetValue(), "/some/where");
    // Fatal on a mismatch, because item 20 is read below. The list runs downwards, with "20" at
    // item 0 and "0" at item 20.
    ASSERT_EQ(m_dialog->m_pDuration->GetCount(), 21u);
    EXPECT_EQ(m_dialog->m_pDuration->GetString(0), "20");
    EXPECT_EQ(m_dialog->m_pDuration->GetString(20), "0");

    // A quality word that is none of the three (case matters); the language in use whatever is
    // stored, also when it is the fallback of a name of no language.
    Store("videoquality", "medium");
    Store("Language", "Klingon");
    // Set on the language object and not through the dialog, so the language in use (Japanese) and
    // the stored one (Klingon) differ.
    g_language->SetLanguage("Japanese");
    Make();
    EXPECT_EQ(m_dialog->m_pQuality->GetSelection(), 0);
    EXPECT_EQ(m_dialog->m_pLanguage->GetStringSelection(), "Japanese");
    g_language->SetLanguage("Klingon");
    // Makes sure the fallback took place; otherwise the last check would say nothing about it.
    ASSERT_EQ(g_language->GetLanguage(), "English");
    Make();
    EXPECT_EQ(m_dialog->m_pLanguage->GetStringSelection(), "English");
}

// The choices are lists to pick from: no control of the dialog but the read-only folder text
// takes typed text (no text cursor), and the spin control takes only numbers.
TEST_F(Preferences, ChoicesTakeNoTypedText)
{
    Make();
    // An editable wxComboBox is a wxTextEntry and a wxChoice is not, so the cast tells the two
    // apart at run time.
    for (wxChoice* choice : {m_dialog->m_pLanguage, m_dialog->m_pFormat, m_dialog->m_pAspect,
                             m_dialog->m_pResize, m_dialog->m_pDuration})
        EXPECT_EQ(nullptr, dynamic_cast<wxTextEntry*>(static_cast<wxWindow*>(choice))) << choice->GetId();
    for (wxWindow* child : m_dialog->GetChildren()) {
        auto* entry = dynamic_cast<wxTextEntry*>(child);
        // The spin control may count as a text entry, but it takes only numbers and is left out.
        if (!entry || child == m_dialog->m_pChapterMinutes) continue;
        EXPECT_EQ(child, m_dialog->m_pTempText) << child->GetId();
        EXPECT_FALSE(entry->IsEditable()) << child->GetId();
    }
}

TEST_F(Preferences, TheTemporaryFolderMustBeReadableWritableAndSearchable)
{
    std::string const file = m_bundle.file("plain-file"), good = m_bundle.file("work");
    testsupport::write_file(file, "x");
    // Mode 0700 lets the owner read, write and search the folder, which is what the dialog has to
    // accept.
    ASSERT_EQ(mkdir(good.c_str(), 0700), 0);
    Store("temp", "/before");
    // Captured by reference in the prompt below, so each step picks another folder by assigning
    // here, without installing the prompts again.
    wxString answer;
    std::vector<wxString> messages;
    DialogPrompts prompts;
    prompts.chooseFolder = [&](wxWindow*, wxString const&) { return answer; };
    prompts.showMessage = [&](wxWindow*, wxString const& text, wxString const& caption) {
        messages.push_back(caption + ": " + text);
    };
    SetDialogPrompts(prompts);
    Make();
    // A plain file and a path that doesn't exist are each refused with one message.
    for (wxString refused : {wxString(file), wxString(m_bundle.file("missing"))}) {
        answer = refused;
        Send(m_dialog->m_pBtnTmp, wxEVT_BUTTON);
    }
    answer = "";
    Send(m_dialog->m_pBtnTmp, wxEVT_BUTTON); // cancelled
    // Two refusals and one cancel give two messages, so the cancel was silent. Fatal, because
    // messages[0] is read next.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], "Message: " + g_language->GetString(30129));
    EXPECT_EQ(Stored("temp"), "/before");
    EXPECT_EQ(m_dialog->m_pTempText->GetValue(), "/before");

    answer = good;
    Send(m_dialog->m_pBtnTmp, wxEVT_BUTTON);
    EXPECT_EQ(Stored("temp"), good);
    EXPECT_EQ(m_dialog->m_pTempText->GetValue(), good);
}

// Each page shows its own controls, sizes the dialog from its keys and keeps its button pressed;
// the General page paints one separator line, the Video page three, the Menu page none.
TEST_F(Preferences, PagesSwitchControlsSizeAndSeparators)
{
    Make();
    // The separator lines are read from the screen, so the dialog must really be shown.
    wxtest::ShowAndWait(m_dialog);
    // The separator lines, painted grey across the middle of the dialog at these heights.
    auto lines = [&](std::vector<int> const& grey, std::vector<int> const& plain) {
        // Painting comes some time after a page switch, so the screen is looked at until all
        // `grey` heights are grey and no `plain` height is. Column 240 is the middle of the 480
        // pixel wide client area.
        return wxtest::WaitForScreen(m_dialog, [&](wxImage const& screen) {
            auto isGrey = [&](int y) {
                // The height is tested first, so no pixel below the image is read. Such a line
                // counts as not grey: it fails in `grey` and passes in `plain`.
                return y < screen.GetHeight() && screen.GetRed(240, y) == 192 &&
                       screen.GetGreen(240, y) == 192 && screen.GetBlue(240, y) == 192;
            };
            return std::all_of(grey.begin(), grey.end(), isGrey) &&
                   std::none_of(plain.begin(), plain.end(), isGrey);
        });
    };
    EXPECT_EQ(m_dialog->GetClientSize(), wxSize(480, 280));
    EXPECT_TRUE(m_dialog->m_pLanguage->IsShown());
    EXPECT_FALSE(m_dialog->m_pQuality->IsShown());
    EXPECT_EQ(m_dialog->m_pBtnGeneral->GetState(), AButton::STATE_PRESSED);
    EXPECT_TRUE(lines({148}, {}));

    Send(m_dialog->m_pBtnVideo, wxEVT_BUTTON);
    // The new size may take a moment to arrive. The wait's result is dropped because the size is
    // checked again below, where a failure prints both values.
    wxtest::WaitFor([&] { return m_dialog->GetClientSize() == wxSize(480, 400); });
    EXPECT_EQ(m_dialog->GetCurrentPage(), CPreferencesDialog::PAGE_VIDEO);
    EXPECT_EQ(m_dialog->GetTitle(), g_language->GetString(30151));
    EXPECT_EQ(m_dialog->GetClientSize(), wxSize(480, 400));
    EXPECT_TRUE(m_dialog->m_pQuality->IsShown());
    EXPECT_FALSE(m_dialog->m_pLanguage->IsShown());
    EXPECT_FALSE(m_dialog->m_pMiniature->IsShown());
    EXPECT_EQ(m_dialog->m_pBtnVideo->GetState(), AButton::STATE_PRESSED);
    EXPECT_NE(m_dialog->m_pBtnGeneral->GetState(), AButton::STATE_PRESSED);
    // The General page's line at 148 must be gone as well, not just the three new ones present.
    EXPECT_TRUE(lines({220, 300, 344}, {148}));

    Send(m_dialog->m_pBtnMenu, wxEVT_BUTTON);
    wxtest::WaitFor([&] { return m_dialog->GetClientSize() == wxSize(480, 280); });
    EXPECT_EQ(m_dialog->GetCurrentPage(), CPreferencesDialog::PAGE_MENU);
    EXPECT_TRUE(m_dialog->m_pMiniature->IsShown());
    EXPECT_FALSE(m_dialog->m_pQuality->IsShown());
    // The Video page's lines at 300 and 344 would lie below this page's 280 pixels, so only 148
    // and 220 are looked at.
    EXPECT_TRUE(lines({}, {148, 220}));
}

// A new language: both keys, the dialog's texts at once, the General page again and one 20001.
TEST_F(Preferences, LanguageSwitchRelabelsTheDialogAndPostsOnce)
{
    Make();
    // Leaves the General page first, so that the return to it after the switch can be seen.
    Send(m_dialog->m_pBtnVideo, wxEVT_BUTTON);
    wxString const english = m_dialog->m_pStaticLanguage->GetLabel();
    wxChoice* language = m_dialog->m_pLanguage;
    language->SetSelection(language->FindString("Deutsch", true));
    Send(language, wxEVT_CHOICE);

    // Two keys that differ only in the case of the first letter both get the name.
    EXPECT_EQ(Stored("Language"), "Deutsch");
    EXPECT_EQ(Stored("language"), "Deutsch");
    EXPECT_EQ(g_language->GetLanguage(), "Deutsch");
    // The relabelling runs inside this control's own event, so the control has to survive it and
    // not be replaced.
    EXPECT_EQ(m_dialog->m_pLanguage, language); // kept, with its new selection
    EXPECT_EQ(language->GetStringSelection(), "Deutsch");
    // Needed beside the next check, which would also pass if the language had never changed.
    EXPECT_NE(m_dialog->m_pStaticLanguage->GetLabel(), english);
    EXPECT_EQ(m_dialog->m_pStaticLanguage->GetLabel(), g_language->GetString(30072));
    EXPECT_EQ(m_dialog->m_pBtnVideo->GetLabel(), g_language->GetString(30151));
    EXPECT_EQ(m_dialog->GetTitle(), g_language->GetString(30150));
    EXPECT_EQ(m_dialog->GetCurrentPage(), CPreferencesDialog::PAGE_GENERAL);
    EXPECT_TRUE(m_dialog->m_pTempText->IsShown());
    EXPECT_FALSE(m_dialog->m_pQuality->IsShown());
    EXPECT_EQ(m_dialog->GetClientSize(), wxSize(480, 280));
    wxtest::Pump();
    EXPECT_EQ(m_owner->posted[CUSTER_LANGUAGE_CHANGED], 1);
    EXPECT_EQ(m_owner->posted.count(CUSTER_QUALITY_CHANGED), 0u);
}

} // namespace
