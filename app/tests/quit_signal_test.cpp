// The program told to end in the middle of a conversion: SIGTERM stops the run as Cancel does and
// ends the program; SIGKILL ends it outright. Either way no tool runs on. A copy of this test
// program drives the real run through the main window; the test signals that copy.
#include "AButton.h"
#include "ChildProcess.h"
#include "Language.h"
#include "MainDialog.h"
#include "Prompter.h"
#include "QuitSignals.h"
#include "ROZUderConfig.h"
#include "ROZUderWorker.h"
#include "app_fixture.h"
#include "media.h"
#include "modal_script.h"
#include "wxtest.h"

#include <gtest/gtest.h>

#include <wx/combobox.h>
#include <wx/textctrl.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr char kDriverVariable[] = "PALODREM_QUIT_DRIVER";

class Answers : public CPrompter
{
  public:
    wxArrayString files;
    wxString folder;
    wxArrayString ChooseFiles(wxWindow*, wxString const&, wxString const&) override { return files; }
    wxString ChooseFolder(wxWindow*, wxString const&) override { return folder; }
    bool AskYesNo(wxWindow*, wxString const&) override { return true; }
    void ShowMessage(wxWindow*, wxString const&, wxString const&) override {}
};

// The children of this process (of all its threads).
std::vector<pid_t> Children()
{
    std::vector<pid_t> list;
    for (auto const& task : fs::directory_iterator("/proc/self/task")) {
        std::ifstream in(task.path() / "children");
        for (pid_t child; in >> child;)
            list.push_back(child);
    }
    return list;
}

bool RunsCtt()
{
    for (pid_t child : Children()) {
        std::ifstream comm("/proc/" + std::to_string(child) + "/comm");
        std::string name;
        if (std::getline(comm, name) && name == "ctt") return true;
    }
    return false;
}

// The regular files under folder but the marks of the folders the program made.
std::vector<std::string> FilesUnder(std::string const& folder)
{
    std::vector<std::string> files;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error))
        if (it->is_regular_file() && it->path().filename() != ".palodrem-made") files.push_back(it->path());
    return files;
}

void Say(std::string const& line)
{
    std::string const text = line + "\n";
    (void)!::write(STDOUT_FILENO, text.data(), text.size());
}

} // namespace

// The copy's part: a run through the main window, told on standard output once ctt converts; the
// program's own signal handling ends it.
TEST(QuitSignalDriver, ConvertsUntilTheSignal)
{
    if (!std::getenv(kDriverVariable)) GTEST_SKIP() << "run by QuitSignal tests";
    testsupport::TempDir dir;
    AppBundle bundle("English");
    for (char const* tool : {"ctt", "dvdmaker", "dvdmux", "dvdencoder", "dvdcompress", "dvdburner", "extractpic",
                             "dvdinformation"})
        bundle.LinkTool(tool);
    ASSERT_TRUE(testsupport::make_clip(dir / "long.mp4", testsupport::Clip().lasting(120).sized("160x120")));
    CMainDialog* window = bundle.Start();
    Answers answers;
    window->m_pPrompter = &answers;
    app_WatchQuitSignals([window](int) { window->QuitNow(); });
    ASSERT_TRUE(wxtest::ShowAndWait(window));

    answers.files.Add(wxString::FromUTF8(dir / "long.mp4"));
    wxtest::Press(window->m_pBtnAddFile);
    ASSERT_TRUE(wxtest::WaitFor([&] { return !window->IsAddingTitles(); }, 60000));
    window->m_pTextDVDName->SetValue("Quit");
    answers.folder = wxString::FromUTF8(dir.path());
    int const index = window->m_pComboDst->FindString(g_language->GetString(txt::kFolderEntry), true);
    ASSERT_NE(index, wxNOT_FOUND);
    window->m_pComboDst->SetSelection(index);
    wxCommandEvent choose(wxEVT_COMBOBOX, ID_COMBO_DST);
    choose.SetInt(index);
    window->GetEventHandler()->ProcessEvent(choose);

    wxtest::ModalScript script;
    script.Add(wxtest::ShowAndAct([&](wxDialog*) {
        ASSERT_TRUE(wxtest::WaitFor(RunsCtt, 120000));
        Say("work " + CROZUderConfig::g_config.GetTempDirectory());
        Say("converting");
    }));
    wxWeakRef<CMainDialog> alive(window);
    wxtest::Press(window->m_pBtnBurn);
    ASSERT_TRUE(wxtest::WaitFor([&] { return !alive; }, 120000)) << "the window stayed";
    Say("ended");
    std::fflush(nullptr);
    ::_exit(0); // the window is gone: the program's end
}

class QuitSignal : public ::testing::TestWithParam<int>
{
};

TEST_P(QuitSignal, DuringAConversionLeavesNoToolRunning)
{
    int const sig = GetParam();
    // Orphaned tools come to this process, so that their end can be seen.
    ASSERT_EQ(0, ::prctl(PR_SET_CHILD_SUBREAPER, 1));
    int out[2];
    ASSERT_EQ(0, ::pipe2(out, O_CLOEXEC));
    pid_t const driver =
        SpawnChild({"env", std::string(kDriverVariable) + "=1", fs::read_symlink("/proc/self/exe"),
                    "--gtest_filter=QuitSignalDriver.ConvertsUntilTheSignal"},
                   ChildStreams{-1, out[1], -1});
    ::close(out[1]);
    ASSERT_GT(driver, 0);

    std::string text, work;
    auto const deadline = std::chrono::steady_clock::now() + 300s;
    while (text.find("converting\n") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd ready{out[0], POLLIN, 0};
        if (::poll(&ready, 1, 1000) != 1) continue;
        char buffer[512];
        ssize_t const got = ::read(out[0], buffer, sizeof buffer);
        if (got <= 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    ASSERT_NE(text.find("converting\n"), std::string::npos) << text;
    std::size_t const at = text.find("work ");
    ASSERT_NE(at, std::string::npos);
    work = text.substr(at + 5, text.find('\n', at) - at - 5);

    ::kill(driver, sig);
    std::optional<int> const status = WaitChildWithin(driver, 60s);
    ASSERT_TRUE(status.has_value()) << "the program did not end";
    if (sig == SIGKILL) {
        EXPECT_TRUE(WIFSIGNALED(*status));
    } else {
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
        std::string rest;
        char buffer[512];
        for (ssize_t got; (got = ::read(out[0], buffer, sizeof buffer)) > 0;)
            rest.append(buffer, static_cast<std::size_t>(got));
        EXPECT_NE(rest.find("ended"), std::string::npos) << "the window did not close";
    }
    ::close(out[0]);

    // No tool two seconds later.
    auto const limit = std::chrono::steady_clock::now() + 2s;
    std::vector<pid_t> left;
    for (;;) {
        while (::waitpid(-1, nullptr, WNOHANG) > 0) {
        }
        left = Children();
        if (left.empty() || std::chrono::steady_clock::now() > limit) break;
        std::this_thread::sleep_for(10ms);
    }
    for (pid_t child : left)
        ::kill(child, SIGKILL);
    EXPECT_TRUE(left.empty()) << left.size() << " tools outlived the program";
    if (sig == SIGTERM) {
        EXPECT_EQ(std::vector<std::string>{}, FilesUnder(work)) << "the run's files stayed";
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, QuitSignal, ::testing::Values(SIGTERM, SIGKILL),
                         [](auto const& info) { return info.param == SIGTERM ? "Term" : "Kill"; });
