// The main window's choosers open in the user's home folder, then where the user last chose in
// that chooser; never in the working folder. Its message boxes and its "Log" list.
#include "Choosers.h"
#include "LogDialog.h"
#include "MessageBox.h"
#include "Prompter.h"
#include "modal_script.h"
#include "testsupport.h"
#include "wxtest.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

namespace fs = std::filesystem;

// A home folder and a different working folder for the test's length.
class ChooserFolders : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        char const* oldHome = std::getenv("HOME");
        m_oldHome = oldHome ? oldHome : "";
        m_oldCwd = fs::current_path();
        setenv("HOME", home.path().c_str(), 1);
        fs::current_path(work.path());
        fs::create_directory(files / "clips");
        fs::create_directory(files / "out");
        testsupport::write_file(files / "clips/a.mp4", "x");
        vesk_ForgetChooserFolders();
    }
    void TearDown() override
    {
        vesk_SetChooserHook(nullptr);
        vesk_ForgetChooserFolders();
        fs::current_path(m_oldCwd);
        setenv("HOME", m_oldHome.c_str(), 1);
    }
    // Answers the choosers in turn and keeps what each was asked.
    void Script(std::vector<wxString> answers)
    {
        m_answers = std::move(answers);
        vesk_SetChooserHook([this](ChooserRequest const& request) {
            requests.push_back(request);
            wxString answer;
            if (!m_answers.empty()) {
                answer = m_answers.front();
                m_answers.erase(m_answers.begin());
            }
            return answer;
        });
    }

    testsupport::TempDir home{"palodrem-home"}, work{"palodrem-cwd"}, files{"palodrem-files"};
    std::vector<ChooserRequest> requests;

  private:
    std::vector<wxString> m_answers;
    std::string m_oldHome;
    fs::path m_oldCwd;
};

wxString W(std::string const& s)
{
    return wxString::FromUTF8(s);
}

} // namespace

TEST_F(ChooserFolders, EachChooserStartsAtHomeThenWhereTheUserLastChose)
{
    CPrompter prompter;
    Script({W(files / "clips/a.mp4"), "", W(files / "out"), "", W(files / "out/disc.iso"), "", ""});
    // 1: files from home; 2: the same chooser again, cancelled: opened at the file's folder.
    EXPECT_EQ(prompter.ChooseFiles(nullptr, "Open", "*").size(), 1u);
    EXPECT_TRUE(prompter.ChooseFiles(nullptr, "Open", "*").empty());
    // 3, 4: a folder chooser has its own memory: home, then the chosen folder itself.
    prompter.ChooseFolder(nullptr, "Choose a folder");
    prompter.ChooseFolder(nullptr, "Choose a folder");
    // 5, 6: the save chooser proposes the name in its own start folder.
    prompter.ChooseSaveName(nullptr, "Save", "My DVD", "*.iso");
    prompter.ChooseSaveName(nullptr, "Save", "My DVD", "*.iso");
    // 7: a remembered folder that is gone opens home again.
    fs::remove_all(files / "clips");
    prompter.ChooseFiles(nullptr, "Open", "*");

    std::vector<wxString> starts;
    for (ChooserRequest const& request : requests)
        starts.push_back(request.start);
    EXPECT_EQ(starts, (std::vector<wxString>{W(home.path()), W(files / "clips"), W(home.path()),
                                             W(files / "out"), W(home.path()), W(files / "out"),
                                             W(home.path())}));
    EXPECT_EQ(requests[4].name, "My DVD");
    EXPECT_EQ(requests[4].style & wxFD_SAVE, wxFD_SAVE);
    EXPECT_EQ(requests[0].style & wxFD_MULTIPLE, wxFD_MULTIPLE);
}

// A folder answered to the save chooser (a name typed as an existing folder) opens it next time.
TEST_F(ChooserFolders, AFolderGivenAsASaveNameOpensTheSaveChooserThere)
{
    CPrompter prompter;
    Script({W(files / "out"), W(files / "clips/"), ""});
    for (int i = 0; i < 3; ++i)
        prompter.ChooseSaveName(nullptr, "Save", "My DVD", "*.iso");
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[1].start, W(files / "out"));
    EXPECT_EQ(requests[2].start, W(files / "clips"));
}

// The toolkit's own chooser, shown: it is in the home folder, not the working folder.
TEST_F(ChooserFolders, TheShownChooserIsInTheHomeFolder)
{
    wxString shownIn;
    wxtest::ModalScript script;
    script.Add(wxtest::ShowAndAct([&](wxDialog* dialog) {
        auto* chooser = dynamic_cast<wxFileDialog*>(dialog);
        ASSERT_NE(chooser, nullptr);
        wxtest::WaitFor([&] { return !chooser->GetDirectory().empty(); });
        shownIn = chooser->GetDirectory();
        dialog->EndModal(wxID_CANCEL);
    }));
    script.Add([](wxDialog*) { return wxID_NONE; }); // the toolkit's chooser enters the hook twice
    EXPECT_TRUE(CPrompter().ChooseFiles(nullptr, "Open", "*").empty());
    EXPECT_EQ(script.StepsLeft(), 0u);
    EXPECT_EQ(shownIn, W(home.path()));
}

namespace
{

// What one shown box was, and the button found in it under each id.
struct SeenBox {
    std::string title;      // as the window manager gets it
    wxString text;
    int width = 0;
    int titleWidth = 0;     // the least width for the caption with the title bar's buttons
    std::vector<int> buttons;
};

wxtest::ModalScript::Step LookThenAct(SeenBox& seen, std::function<void(wxDialog*)> act)
{
    return wxtest::ShowAndAct([&seen, act](wxDialog* dialog) {
        wxtest::WaitFor([&] { return !wxtest::TitleOnScreen(dialog).empty(); });
        seen.title = wxtest::TitleOnScreen(dialog);
        seen.width = dialog->GetSize().x;
        seen.titleWidth = CMessageBox::MinWidthFor(dialog, dialog->GetTitle());
        for (wxWindow* child : dialog->GetChildren()) {
            if (auto* text = dynamic_cast<wxStaticText*>(child)) seen.text = text->GetLabel();
            if (dynamic_cast<wxButton*>(child)) seen.buttons.push_back(child->GetId());
        }
        act(dialog);
    });
}

void Click(wxDialog* dialog, int id)
{
    if (wxWindow* button = dialog->FindWindow(id)) wxtest::Press(button);
}

} // namespace

// The message boxes carry their caption as the window's title, "Message" too, are wide enough
// to show it whole, and give the code of the way they were left.
TEST(MessageBoxes, TitleTextButtonsAndAnswers)
{
    struct Case {
        char const* name;
        long style;
        std::function<void(wxDialog*)> act;
        int answer;
        std::vector<int> buttons;
    };
    Case const cases[] = {
        {"yes", wxYES_NO, [](wxDialog* d) { Click(d, wxID_YES); }, wxID_YES, {wxID_YES, wxID_NO}},
        {"no", wxYES_NO, [](wxDialog* d) { Click(d, wxID_NO); }, wxID_NO, {wxID_YES, wxID_NO}},
        {"enter takes yes", wxYES_NO, [](wxDialog*) { wxtest::TypeKey(WXK_RETURN); }, wxID_YES,
         {wxID_YES, wxID_NO}},
        {"escape", wxYES_NO, [](wxDialog*) { wxtest::TypeKey(WXK_ESCAPE); }, wxID_CANCEL, {wxID_YES, wxID_NO}},
        {"ok", wxOK, [](wxDialog* d) { Click(d, wxID_OK); }, wxID_OK, {wxID_OK}},
        {"closed", wxOK, [](wxDialog* d) { d->Close(); }, wxID_CANCEL, {wxID_OK}},
    };
    wxFrame parent(nullptr, wxID_ANY, "parent", wxPoint(40, 30), wxSize(700, 500));
    wxtest::ShowAndWait(&parent);
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        wxtest::ModalScript script;
        SeenBox seen;
        script.Add(LookThenAct(seen, c.act));
        EXPECT_EQ(c.answer, vesk_ShowMessageBox(&parent, "Stop the run?\\nIt is not finished.", "Message", c.style));
        EXPECT_EQ(script.Seen(), std::vector<std::string>{"Stop the run?\nIt is not finished."});
        EXPECT_EQ("Quorvane Palodrome", seen.title);
        EXPECT_EQ("Stop the run?\nIt is not finished.", seen.text);
        EXPECT_GE(seen.width, seen.titleWidth);
        std::sort(seen.buttons.begin(), seen.buttons.end());
        EXPECT_EQ(c.buttons, seen.buttons);
    }

    // The main window's notices keep the caption they are given.
    wxtest::ModalScript script;
    SeenBox seen;
    script.Add(LookThenAct(seen, [](wxDialog* d) { Click(d, wxID_OK); }));
    CPrompter().ShowMessage(&parent, "This folder cannot be used.", "Message");
    EXPECT_EQ(script.StepsLeft(), 0u);
    EXPECT_EQ("Message", seen.title);
    EXPECT_EQ(std::vector<int>{wxID_OK}, seen.buttons);
}

// An open chooser's patterns match any case, as a camera's names need; a save chooser's stay as
// they are, for the toolkit adds their extension to a name typed without one.
TEST(ChooserWildcard, PatternsOfAnyCase)
{
    struct Case {
        char const* given;
        char const* shown;
    } const cases[] = {
        {"Image Files(*.png,*.jpg)|*.png;*.jpg", "Image Files(*.png,*.jpg)|*.[pP][nN][gG];*.[jJ][pP][gG]"},
        {"A|*.M2ts|B|*.mp4", "A|*.[mM]2[tT][sS]|B|*.[mM][pP]4"},
        {"All|*", "All|*"},
        {"Kept|*.[ab]x", "Kept|*.[ab][xX]"}, // a bracket expression stays
        {"", ""},
    };
    for (Case const& c : cases)
        EXPECT_EQ(c.shown, vesk_AnyCaseWildcard(c.given)) << c.given;
}

// The "Log" list has no button: Return and Escape close it, with the focus on its text.
TEST(LogDialogKeys, ReturnAndEscapeCloseIt)
{
    wxFrame parent(nullptr, wxID_ANY, "parent", wxPoint(300, 180), wxSize(620, 520));
    wxtest::ShowAndWait(&parent);
    for (int key : {WXK_RETURN, WXK_ESCAPE}) {
        SCOPED_TRACE(key);
        wxtest::ModalScript script;
        bool focused = false, closed = false;
        script.Add(wxtest::ShowAndAct([&](wxDialog* dialog) {
            auto* log = static_cast<CLogDialog*>(dialog);
            log->m_pText->SetFocus();
            focused = wxtest::WaitFor([&] { return wxWindow::FindFocus() == log->m_pText; });
            wxtest::TypeKey(key);
            closed = wxtest::WaitFor([&] { return !log->IsModal(); });
            if (!closed) log->EndModal(wxID_ABORT);
        }));
        wxArrayString lines;
        lines.Add("/home/user/Videos/notes.txt: it is text, not a video");
        CPrompter().ShowLog(&parent, lines);
        EXPECT_TRUE(focused);
        EXPECT_TRUE(closed);
        EXPECT_EQ(script.StepsLeft(), 0u);
        EXPECT_EQ(script.Seen(), std::vector<std::string>{"[CLogDialog]"});
    }
}

// The "Log" list opens centred over the window it belongs to.
TEST(LogDialogPlace, CentredOverItsParent)
{
    wxFrame parent(nullptr, wxID_ANY, "parent", wxPoint(300, 180), wxSize(620, 520));
    wxtest::ShowAndWait(&parent);
    wxRect shown;
    wxtest::ModalScript script;
    script.Add(wxtest::ShowAndAct([&](wxDialog* dialog) {
        shown = dialog->GetScreenRect();
        dialog->EndModal(wxID_OK);
    }));
    wxArrayString lines;
    lines.Add("/home/user/Videos/notes.txt");
    CPrompter().ShowLog(&parent, lines);
    ASSERT_EQ(script.StepsLeft(), 0u);
    wxPoint const centre = parent.GetScreenRect().GetPosition() + parent.GetSize() / 2;
    EXPECT_NEAR(centre.x, shown.x + shown.width / 2, 1);
    EXPECT_NEAR(centre.y, shown.y + shown.height / 2, 1);
}
