// The main window's choosers open in the user's home folder, then where the user last chose in
// that chooser; never in the working folder.
#include "Choosers.h"
#include "Prompter.h"
#include "modal_script.h"
#include "testsupport.h"
#include "wxtest.h"

#include <gtest/gtest.h>

#include <wx/filedlg.h>
#include <wx/filename.h>

#include <cstdlib>
#include <filesystem>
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
