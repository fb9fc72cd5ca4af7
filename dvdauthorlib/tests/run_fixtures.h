// Fixtures of the run tests: a sink that records what a run reports and answers its questions
// from a script, and a project whose tools are fakes that log their runs.
#pragma once

#include "dvdSimpleProject.h"
#include "fake_tools.h"

#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace run_test
{

// Records every call as "task:TEXT", "total:N", "sub:TEXT", "pos:N", "yesno:TEXT" or
// "retry:TEXT". Questions take the next scripted answer (no / cancel when none is left) after
// running the question hook. Called on the generation thread and the tools' reader threads.
class RecordingSink : public IdvdGenerateSink
{
  public:
    void SetTaskInfo(char const* text) override;
    void SetTotalPos(int percent) override { Record("total:" + std::to_string(percent)); }
    void SetCurrentTaskInfo(char const* text) override { Record(std::string("sub:") + text); }
    void SetCurrentPos(int percent) override { Record("pos:" + std::to_string(percent)); }
    int ShowMsgBoxYesNo(char const* text) override;
    int ShowMsgBoxRetryIgnoreCancel(char const* text) override;

    std::vector<std::string> Calls() const;
    std::vector<std::string> Questions() const; // the yesno: and retry: calls only

    std::deque<int> yesNoAnswers;                       // 3 yes, 4 no
    std::deque<int> retryAnswers;                       // 1 retry, 0 ignore, 2 cancel
    std::function<void(std::string const&)> onTask;     // runs on each task text
    std::function<void(std::string const&)> onQuestion; // runs before each answer

  private:
    void Record(std::string call);
    int Answer(std::deque<int>& answers, int none);
    mutable std::mutex m_lock;
    std::vector<std::string> m_calls;
};

// A source to put in the project.
struct Source {
    std::string name;    // file name in the sources folder; "bad" in it makes the fake converter fail,
                         // "lateflop" its range from second 5
    int seconds = 10;    // duration in the media record
    bool audio = true;   // the record lists an audio stream
    bool present = true; // the file exists
    std::vector<std::pair<unsigned, unsigned>> ranges = {}; // clip ranges
};

// A PAL 4:3 project, menu off, over fake tools: "ctt" writes every .m2v/.ac3 output (exit 3 for a
// source with "bad" in its path), "dvdmaker" its -o file, "dvdcompress" its output, "dvdburner"
// VIDEO_TS/VIDEO_TS.IFO and a copy of the description ("author.seen" in the tools folder). Each
// fake appends one line per run to NAME.runs: its arguments joined by "|".
class FakeRun
{
  public:
    FakeRun();
    ~FakeRun();

    // Makes the title (and its file when present), adds it to the project; the project holds the
    // only reference unless keep is set (then the caller releases the returned record).
    TitleFile* Add(Source const& source, bool keep = false);
    std::string SourcePath(std::string const& name) const { return m_sources + "/" + name; }
    std::vector<std::string> Runs(std::string const& tool) const; // one entry per run
    std::string AuthorSeen() const;                               // the description the tool got

    FakeTools tools;
    dvdSimpleProject project;
    RecordingSink sink;
    std::string work;    // the project's temporary folder
    std::string dvd;     // the project's DVD folder
    std::string silence; // the project's silence file

  private:
    std::string m_sources;
};

// The project's run, its standard error caught into *errors when given.
int Generate(FakeRun& run, std::string* errors = nullptr);

std::string ReadFile(std::string const& path);
bool Exists(std::string const& path);
// The names in the folder, sorted.
std::vector<std::string> Names(std::string const& folder);

} // namespace run_test
