/*
 * Runs the project's generation against shell scripts that take the place of its tools. FakeRun
 * prepares the folders, scripts and project settings, Add supplies titles, and Generate drives the
 * run with RecordingSink answering it. Each script logs its arguments next to itself, where Runs
 * reads them back, while the sink guards its list with a mutex because several threads report to
 * it.
 */
#include "run_fixtures.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace run_test
{

namespace
{

// Appends the run's arguments, each followed by "|", as one line of NAME.runs.
constexpr char const* kLogRun =
    "for a in \"$@\"; do printf '%s|' \"$a\" >> \"$0.runs\"; done; echo >> \"$0.runs\"\n";

} // namespace

void RecordingSink::SetTaskInfo(char const* text)
{
    Record(std::string("task:") + text);
    // The hook runs after the call is recorded and with the lock released, so it can use Calls()
    // without deadlock and finds this task there.
    if (onTask) onTask(text);
}

int RecordingSink::ShowMsgBoxYesNo(char const* text)
{
    Record(std::string("yesno:") + text);
    if (onQuestion) onQuestion(text);
    return Answer(yesNoAnswers, 4);
}

int RecordingSink::ShowMsgBoxRetryIgnoreCancel(char const* text)
{
    Record(std::string("retry:") + text);
    if (onQuestion) onQuestion(text);
    return Answer(retryAnswers, 2);
}

std::vector<std::string> RecordingSink::Calls() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_calls;
}

std::vector<std::string> RecordingSink::Questions() const
{
    std::vector<std::string> questions;
    // Calls() returns a copy, so filtering needs no lock and later reports cannot disturb it.
    for (std::string const& call : Calls())
        if (call.starts_with("yesno:") || call.starts_with("retry:")) questions.push_back(call);
    return questions;
}

void RecordingSink::Record(std::string call)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_calls.push_back(std::move(call));
}

int RecordingSink::Answer(std::deque<int>& answers, int none)
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (answers.empty()) return none;
    int const answer = answers.front();
    answers.pop_front();
    return answer;
}

FakeRun::FakeRun()
    : work(tools.Root() + "/work"), dvd(tools.Root() + "/dvd"), silence(tools.Root() + "/silence.ac3"),
      m_sources(tools.Root() + "/sources")
{
    for (std::string const& folder : {work, dvd, m_sources})
        fs::create_directory(folder);
    for (std::string const& folder : {work, dvd}) // a run writes only into the user's private folders
        chmod(folder.c_str(), 0700);
    std::ofstream(silence) << "silence";
    // Logging comes first, so failing runs are counted too. A "lateflop" source fails only when
    // 00:00:05 follows it in the arguments, so its other ranges convert. Both failures exit before
    // any output is written.
    tools.Write("ctt",
                std::string(kLogRun) +
                    "case \"$3\" in *bad*) exit 3;; esac\n"
                    "case \"$*\" in *lateflop*00:00:05*) exit 3;; esac\n"
                    "for a in \"$@\"; do case \"$a\" in *.m2v|*.ac3) printf data > \"$a\";; esac; done\n"
                    "case \"$3\" in *sixty*) echo '|Time>>> 30';; *thirty*) echo '|Time>>> 15';; esac\n");
    // Shifting finds the path after -o wherever it stands, and the final shift leaves exit status
    // 0.
    tools.Write("dvdmaker",
                std::string(kLogRun) +
                    "while [ $# -gt 0 ]; do [ \"$1\" = -o ] && printf vob > \"$2\"; shift; done\n");
    tools.Write("dvdcompress", std::string(kLogRun) + "[ -f \"$4\" ] || exit 3\nprintf small > \"$5\"\n");
    // The description is copied during the run, since the work folder's files may be gone
    // afterwards.
    tools.Write("dvdburner", std::string(kLogRun) +
                                 "mkdir -p \"$2/VIDEO_TS\" && : > \"$2/VIDEO_TS/VIDEO_TS.IFO\"\n"
                                 "cp \"$4\" \"$(dirname \"$0\")/author.seen\"\n");

    project.m_videoFormat = VIDEO_FORMAT_PAL;
    project.m_menuOn = 0;
    project.m_wideScreen = 0;
    project.m_silenceFile = silence.c_str();
    project.SetCmdFolder(tools.Folder().c_str());
    project.SetTempFolder(work.c_str());
    project.SetDvdFolder(dvd.c_str());
    project.SetVideoQuality(VIDEO_QUALITY_HIGH);
}

FakeRun::~FakeRun()
{
    project.DeleteAllVideo();
}

TitleFile* FakeRun::Add(Source const& source, bool keep)
{
    std::string const path = SourcePath(source.name);
    if (source.present) std::ofstream(path) << "source";
    auto* title = new TitleFile();
    title->filePath = path.c_str();
    title->zoomMode = VIDEO_ZOOM_FULLSCREEN;
    title->avInfo.video_number = 1;
    title->avInfo.v_width = 720;
    title->avInfo.v_height = 576;
    title->avInfo.audio_number = source.audio ? 1 : 0;
    // Widened before the conversion to microseconds: 5000 seconds gives 5000000000, which would
    // wrap in 32 bits.
    title->avInfo.duration = static_cast<uint64_t>(source.seconds) * 1000000u;
    for (auto const& range : source.ranges)
        title->AddSegment(range.first, range.second);
    project.AddTitle(title);
    if (keep) return title;
    // The project's own reference keeps the returned pointer valid until the project drops the
    // title.
    title->Release();
    return title;
}

std::vector<std::string> FakeRun::Runs(std::string const& tool) const
{
    std::ifstream log(tools.Folder() + "/" + tool + ".runs");
    std::vector<std::string> runs;
    std::string line;
    while (std::getline(log, line)) {
        // Arguments a and b are logged as a|b| and become a|b; a run without arguments logs an
        // empty line, which still counts as a run.
        if (!line.empty() && line.back() == '|') line.pop_back();
        runs.push_back(line);
    }
    return runs;
}

std::string FakeRun::AuthorSeen() const
{
    return ReadFile(tools.Folder() + "/author.seen");
}

std::string ReadFile(std::string const& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    // A file that cannot be opened gives an empty string, the same as an empty file.
    text << in.rdbuf();
    return text.str();
}

bool Exists(std::string const& path)
{
    std::error_code ignored;
    // The link itself is examined, so a dangling link counts as existing.
    return fs::exists(fs::symlink_status(path, ignored));
}

int Generate(FakeRun& run, std::string* errors)
{
    // The capture covers the whole process and cannot be nested, so a run overlapping another must
    // call the project directly.
    testing::internal::CaptureStderr();
    int const result = run.project.Generate(&run.sink, nullptr);
    std::string const text = testing::internal::GetCapturedStderr();
    if (errors) *errors = text;
    return result;
}

std::vector<std::string> Names(std::string const& folder)
{
    std::vector<std::string> names;
    std::error_code ignored;
    // A missing folder yields no names instead of throwing.
    for (auto const& entry : fs::directory_iterator(folder, ignored))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace run_test
