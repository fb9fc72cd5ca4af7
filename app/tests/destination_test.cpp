// The destination box, driven with scripted choosers, against the real disc engine with
// pseudo-drives (files that stand for empty DVD+R writers).
#include "Language.h"
#include "MainDialog.h"
#include "Prompter.h"
#include "ROZUderWorker.h"
#include "app_fixture.h"
#include "main_dialog_view.h"
#include "wxtest.h"

#include <gtest/gtest.h>

#include <wx/combobox.h>
#include <wx/datetime.h>
#include <wx/filefn.h>
#include <wx/textctrl.h>

#include <deque>
#include <sys/stat.h>

namespace
{

class ScriptedPrompter : public CPrompter
{
  public:
    std::deque<wxString> folders, saveNames; // "" cancels
    std::deque<bool> answers;
    std::vector<wxString> messages, questions;

    wxString ChooseFolder(wxWindow*, wxString const&) override { return Next(folders); }
    wxString ChooseSaveName(wxWindow*, wxString const&, wxString const&, wxString const&) override
    {
        return Next(saveNames);
    }
    bool AskYesNo(wxWindow*, wxString const& text) override
    {
        questions.push_back(text);
        bool yes = !answers.empty() && answers.front();
        if (!answers.empty()) answers.pop_front();
        return yes;
    }
    void ShowMessage(wxWindow*, wxString const& text, wxString const&) override { messages.push_back(text); }

  private:
    static wxString Next(std::deque<wxString>& queue)
    {
        if (queue.empty()) return "";
        wxString next = queue.front();
        queue.pop_front();
        return next;
    }
};

} // namespace

class Destination : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        bundle.LinkTool("dvdinformation");
        setenv("PALODREM_PSEUDO_DRIVES", (dir / "a.img" + ":" + dir / "b.img").c_str(), 1);
        window = bundle.Start();
        window->SetPrompter(&prompter);
        wxtest::ShowAndWait(window);
        View(window).Worker()->WaitHelpers(); // the start-up drive scan
        wxtest::Pump();
        ASSERT_EQ(4u, View(window).DstBox()->GetCount());
        writerA = View(window).DstBox()->GetString(0);
        writerB = View(window).DstBox()->GetString(1);
    }
    void TearDown() override
    {
        unsetenv("PALODREM_PSEUDO_DRIVES");
        window->Destroy();
        wxtest::Pump();
    }

    // A user's choice of the entry with that text.
    void Choose(wxString const& entry)
    {
        int index = View(window).DstBox()->FindString(entry, true);
        ASSERT_NE(wxNOT_FOUND, index) << entry;
        View(window).DstBox()->SetSelection(index);
        wxCommandEvent event(wxEVT_COMBOBOX, ID_COMBO_DST);
        event.SetInt(index);
        window->GetEventHandler()->ProcessEvent(event);
    }
    // A new drive scan, waited for: the list holds the empty entry until the writers come.
    void Rescan()
    {
        View(window).RefreshDst();
        View(window).Worker()->WaitHelpers();
        wxtest::Pump();
        ASSERT_EQ(wxNOT_FOUND, View(window).DstBox()->FindString("", true));
    }
    wxString Folder() const { return g_language->GetString(txt::kFolderEntry); }
    wxString Image() const { return g_language->GetString(txt::kImageEntry); }
    CROZUderWorker& Worker() { return *View(window).Worker(); }

    testsupport::TempDir dir;
    AppBundle bundle{"English"};
    CMainDialog* window = nullptr;
    ScriptedPrompter prompter;
    wxString writerA, writerB;
};

TEST_F(Destination, FirstWriterAtStartAndAChosenWriterStaysThroughScans)
{
    EXPECT_TRUE(writerA.StartsWith("Image file ")) << writerA;
    EXPECT_EQ(writerA, View(window).DstBox()->GetValue());
    EXPECT_EQ(kDestinationDisc, Worker().DestinationKind());
    EXPECT_EQ("S0", Worker().Destination());

    Choose(writerB);
    EXPECT_EQ("S1", Worker().Destination());
    Rescan();
    EXPECT_EQ(writerB, View(window).DstBox()->GetValue());
    EXPECT_EQ("S1", Worker().Destination());
    EXPECT_EQ(0, View(window).DstMode());
}

TEST_F(Destination, FolderChoicesMakeTheFolderAndReachTheWorker)
{
    testsupport::TempDir parent;
    View(window).DiscNameText()->SetValue("My/DVD");
    prompter.folders = {parent.path()};
    Choose(Folder());
    wxString made = parent / "My_DVD";
    struct stat st;
    ASSERT_EQ(0, stat(made.fn_str(), &st));
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(made, View(window).DstBox()->GetValue());
    EXPECT_EQ(made, View(window).DstBox()->GetString(0));
    EXPECT_EQ(kDestinationFolder, Worker().DestinationKind());
    EXPECT_EQ(std::string(made.fn_str()), Worker().Destination());

    // It exists now: a no asks for a folder again, a yes takes it.
    prompter.folders = {parent.path(), parent.path()};
    prompter.answers = {false, true};
    Choose(Folder());
    EXPECT_EQ(2u, prompter.questions.size());
    EXPECT_EQ(g_language->GetString(30112), prompter.questions[0]);

    // A scan keeps the folder; a writer and then the first entry again give the folder back.
    Rescan();
    EXPECT_EQ(made, View(window).DstBox()->GetValue());
    EXPECT_EQ(std::string(made.fn_str()), Worker().Destination());
    Choose(writerB);
    EXPECT_EQ("S1", Worker().Destination());
    Choose(made);
    EXPECT_EQ(1, View(window).DstMode());
    EXPECT_EQ(std::string(made.fn_str()), Worker().Destination());

    // An empty disc name takes today's date; D and D_1 exist, so D_1_2 is made. The new path
    // replaces the old one in front: the list never holds two.
    wxString date = wxDateTime::Now().Format("%Y%m%d");
    ASSERT_EQ(0, mkdir((parent / std::string(date.fn_str())).c_str(), 0700));
    ASSERT_EQ(0, mkdir((parent / (std::string(date.fn_str()) + "_1")).c_str(), 0700));
    View(window).DiscNameText()->SetValue("");
    prompter.folders = {parent.path()};
    Choose(Folder());
    wxString dated = parent / (std::string(date.fn_str()) + "_1_2");
    EXPECT_TRUE(wxDirExists(dated));
    EXPECT_EQ(dated, View(window).DstBox()->GetValue());
    EXPECT_EQ(5u, View(window).DstBox()->GetCount()); // the path, two writers, folder, image
}

TEST_F(Destination, RefusedFolderChoicesAskAgainAndCancelGoesBack)
{
    testsupport::TempDir parent;
    Choose(writerB);
    testsupport::write_file(parent / "taken", ""); // a file where the folder would go
    wxString noAccess = g_language->GetString(30129);
    // The box says why on a line of its own when the system tells a reason.
    struct Case {
        char const* discName;
        std::string folder;
        std::string reason;
    } const cases[] = {
        {"..", parent.path(), ""}, // would be the parent's parent
        {".", parent.path(), ""},  // would be the folder itself
        {"taken", parent.path(), parent / "taken cannot be made: File exists"},
        {"x", parent / "missing/deeper", parent / "missing/deeper: No such file or directory"},
    };
    for (Case const& c : cases) {
        prompter.messages.clear();
        View(window).DiscNameText()->SetValue(c.discName);
        prompter.folders = {c.folder, ""}; // refused, then cancelled
        Choose(Folder());
        ASSERT_EQ(1u, prompter.messages.size()) << c.discName << " " << c.folder;
        EXPECT_EQ(c.reason.empty() ? noAccess : noAccess + "\n" + wxString::FromUTF8(c.reason),
                  prompter.messages[0]);
        EXPECT_EQ(writerB, View(window).DstBox()->GetValue()); // back to the writer chosen last
        EXPECT_EQ("S1", Worker().Destination());
        EXPECT_EQ(0, View(window).DstMode());
    }
    EXPECT_EQ(4u, View(window).DstBox()->GetCount());
}

// A folder the choice made for the disc's name goes, while it is empty, when the user chooses
// another destination: a writer (the folder entry, chosen again, makes it again), an image or
// another folder. One that holds something, or that was there before, stays.
TEST_F(Destination, AMadeFolderGoesWhenAnotherDestinationIsChosen)
{
    testsupport::TempDir parent;
    auto chooseFolder = [&](char const* discName) {
        View(window).DiscNameText()->SetValue(discName);
        prompter.folders = {parent.path()};
        prompter.answers = {true}; // an existing folder is taken
        Choose(Folder());
        ASSERT_EQ(kDestinationFolder, Worker().DestinationKind());
    };
    chooseFolder("A");
    ASSERT_TRUE(wxDirExists(parent / "A"));
    Choose(writerB);
    EXPECT_FALSE(wxDirExists(parent / "A"));
    Choose(parent / "A");
    EXPECT_TRUE(wxDirExists(parent / "A"));
    EXPECT_EQ(parent / "A", Worker().Destination());
    // Gone, then made again under that name by the user: that folder is theirs and stays.
    Choose(writerB);
    ASSERT_EQ(0, mkdir((parent / "A").c_str(), 0700));
    Choose(writerA);
    EXPECT_TRUE(wxDirExists(parent / "A"));
    ASSERT_EQ(0, rmdir((parent / "A").c_str()));

    chooseFolder("B");
    EXPECT_FALSE(wxDirExists(parent / "A"));
    EXPECT_TRUE(wxDirExists(parent / "B"));
    // The same folder chosen again, as the folder that exists now: it stays the one made.
    chooseFolder("B");
    Choose(writerA);
    EXPECT_FALSE(wxDirExists(parent / "B"));

    chooseFolder("C");
    testsupport::write_file(parent / "C/keep", "");
    prompter.saveNames = {wxString(parent / "disc")};
    Choose(Image());
    EXPECT_EQ(kDestinationImage, Worker().DestinationKind());
    EXPECT_TRUE(wxFileExists(parent / "C/keep"));

    ASSERT_EQ(0, mkdir((parent / "D").c_str(), 0700));
    chooseFolder("D");
    Choose(writerB);
    EXPECT_TRUE(wxDirExists(parent / "D"));
    EXPECT_TRUE(prompter.messages.empty());
}

TEST_F(Destination, ImageChoices)
{
    testsupport::TempDir parent;
    prompter.saveNames = {wxString(parent / "disc.ISO")};
    Choose(Image());
    EXPECT_EQ(parent / "disc.ISO", View(window).DstBox()->GetValue()); // no second extension
    EXPECT_EQ(kDestinationImage, Worker().DestinationKind());
    EXPECT_EQ(parent / "disc.ISO", Worker().Destination());

    // An existing file is asked about; a no asks for a name again.
    testsupport::write_file(parent / "old.iso", "x");
    prompter.saveNames = {wxString(parent / "old"), wxString(parent / "new")};
    prompter.answers = {false};
    Choose(Image());
    EXPECT_EQ(std::vector<wxString>{g_language->GetString(30113)}, prompter.questions);
    EXPECT_EQ(parent / "new.iso", Worker().Destination());
    EXPECT_EQ(5u, View(window).DstBox()->GetCount());

    // A name that is an existing folder, or has nothing before ".iso", asks again: no hidden
    // ".iso" inside the folder, no question, no message.
    ASSERT_EQ(0, mkdir((parent / "sub").c_str(), 0700));
    ASSERT_EQ(0, mkdir((parent / "dir.iso").c_str(), 0700));
    prompter.questions.clear();
    prompter.saveNames = {wxString(parent / "sub"), wxString(parent / "sub/"), wxString(parent / "sub/.iso"),
                          wxString(parent / "dir"), wxString(parent / "sub/disc")};
    Choose(Image());
    EXPECT_TRUE(prompter.saveNames.empty());
    EXPECT_EQ(parent / "sub/disc.iso", Worker().Destination());
    EXPECT_TRUE(prompter.questions.empty());
    EXPECT_TRUE(prompter.messages.empty());
    EXPECT_TRUE(testsupport::list_folder(parent / "sub").empty());

    // A folder whose name holds ".iso" stays a folder.
    ASSERT_EQ(0, mkdir((parent / "x.iso.d").c_str(), 0700));
    View(window).DiscNameText()->SetValue("out");
    prompter.folders = {wxString(parent / "x.iso.d")};
    Choose(Folder());
    Choose(writerA);
    Choose(View(window).DstBox()->GetString(0));
    EXPECT_EQ(kDestinationFolder, Worker().DestinationKind());
    EXPECT_EQ(parent / "x.iso.d/out", Worker().Destination());
}

TEST_F(Destination, DiscSizeChoice)
{
    EXPECT_TRUE(View(window).D5());
    View(window).SizeBox()->SetSelection(1);
    wxCommandEvent event(wxEVT_COMBOBOX, ID_COMBO_SIZE);
    window->GetEventHandler()->ProcessEvent(event);
    EXPECT_FALSE(View(window).D5());
    View(window).SizeBox()->SetSelection(0);
    window->GetEventHandler()->ProcessEvent(event);
    EXPECT_TRUE(View(window).D5());
}
