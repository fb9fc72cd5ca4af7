// How a generation run reaches the user: the sink, and the relay that turns a tool's own
// percentages into progress of the run.
#pragma once

#include <atomic>
#include <functional>

class dvdSimpleProject;

// The answers of the sink's questions.
enum SinkAnswer : int {
    kAnswerIgnore = 0,
    kAnswerRetry = 1,
    kAnswerCancel = 2,
    kAnswerYes = 3,
    kAnswerNo = 4,
};

// A percentage of a whole stage or run.
constexpr int kFullPercent = 100;

// Where a run reports. The engine never deletes a sink. The progress operations are called from
// the generation thread and from the tools' reader threads, so an implementation must hand their
// values to the user interface in a thread-safe way. The questions block the calling (generation)
// thread until the user has answered.
class IdvdGenerateSink
{
  public:
    virtual void SetTaskInfo(char const* text) = 0;        // text of the current stage
    virtual void SetTotalPos(int percent) = 0;             // overall progress, 0 to 100
    virtual void SetCurrentTaskInfo(char const* text) = 0; // text of the current sub-stage
    virtual void SetCurrentPos(int percent) = 0;           // progress of the stage, 0 to 100
    // kAnswerYes or kAnswerNo; any other value counts as no.
    virtual int ShowMsgBoxYesNo(char const* text) = 0;
    // kAnswerRetry, kAnswerIgnore or kAnswerCancel; any other value counts as cancel.
    virtual int ShowMsgBoxRetryIgnoreCancel(char const* text) = 0;

  protected:
    ~IdvdGenerateSink() = default;
};

// A sink that forwards every operation to a target with members of the same names.
template <class T> class tSimpleGeSink : public IdvdGenerateSink
{
  public:
    explicit tSimpleGeSink(T* target) : m_target(target) {}
    virtual ~tSimpleGeSink() = default;

    void SetTaskInfo(char const* text) override { m_target->SetTaskInfo(text); }
    void SetTotalPos(int percent) override { m_target->SetTotalPos(percent); }
    void SetCurrentTaskInfo(char const* text) override { m_target->SetCurrentTaskInfo(text); }
    void SetCurrentPos(int percent) override { m_target->SetCurrentPos(percent); }
    int ShowMsgBoxYesNo(char const* text) override { return m_target->ShowMsgBoxYesNo(text); }
    int ShowMsgBoxRetryIgnoreCancel(char const* text) override
    {
        return m_target->ShowMsgBoxRetryIgnoreCancel(text);
    }

  private:
    T* m_target;
};

// The context a tool wrapper hands back to its progress callback. A local record of the step
// that runs the tool; it must outlive the tool's run.
class CGenProgress
{
  public:
    int base = 0;                        // added to every percentage the tool reports
    int scale = 100;                     // percent of base + percentage that is passed on
    int last = 0;                        // last value passed on
    dvdSimpleProject* project = nullptr; // receives the values through subProgress

    CGenProgress() = default;
    CGenProgress(int base_, int scale_, dvdSimpleProject* project_)
        : base(base_), scale(scale_), project(project_)
    {
    }

    // The callback of every tool wrapper (a dvdProgressFunc), with the relay as its context;
    // called on the tool's reader thread. v = (percent + base) x scale / 100, truncated; a v equal
    // to the last one passed on is dropped, any other goes to the project's subProgress. A null
    // relay or project does nothing.
    static void progress(int percent, CGenProgress* relay);
};

// What a job of a step that runs beside others reports: the last value its relays passed on (-1
// none yet). Each change is told to whoever waits for the job, who passes it on to the project.
struct SideBySideProgress {
    std::atomic<int> percent{-1};
    std::function<void()> onChange; // set before the job starts; called on the changing thread
    void Set(int value)
    {
        percent.store(value);
        if (onChange) onChange();
    }
};

// A relay into a job's SideBySideProgress instead of the project: the values of
// CGenProgress::progress, with the same dropping of repeats.
class CKeptProgress : public CGenProgress
{
  public:
    CKeptProgress(int base_, int scale_, SideBySideProgress& target_)
        : CGenProgress(base_, scale_, nullptr), target(&target_)
    {
    }
    SideBySideProgress* target;
    static void progress(int percent, CGenProgress* relay);
};
