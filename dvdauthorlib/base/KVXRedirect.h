// One external tool run as a child process: no shell, its own process group, standard
// streams on pipes, output delivered line by line on a reader thread of its own.
#pragma once

#include "ChildProcess.h"

#include <wx/string.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// Ignores SIGPIPE in this process (once; StartChildProcess calls it too), so a write to a pipe
// whose reader ended fails with EPIPE instead of ending the program. Children get the default back.
void KVXIgnoreSigPipe();

// Base of every tool wrapper. One object runs one child; make a new object for each run.
//
// Threads: the owner's thread starts, polls, waits for and kills the child; the reader thread
// calls OnChildStdOutWrite / OnChildStdErrWrite; the waiting thread reaps the child, lets the
// reader finish, then calls OnChildTerminate. Callbacks must not touch windows.
//
// End of a child, in this order: the child is reaped; the reader delivers every line still in
// the pipes (a last line without a line end too) and stops; OnChildTerminate(exit code) runs;
// then the running flag drops and Wait() returns. Once IsChildRunning() is 0, no callback runs
// any more. Output held back by a grandchild that outlives the child is not waited for.
class KVXRedirect
{
  public:
    KVXRedirect();
    // Kills a child that still runs and waits until its end has been handled. A derived class
    // whose callbacks use its own members must make sure the child has finished (Wait(), or
    // TerminateChildProcess() then Wait()) before its own destructor ends.
    virtual ~KVXRedirect();

    KVXRedirect(KVXRedirect const&) = delete;
    KVXRedirect& operator=(KVXRedirect const&) = delete;

    // Splits the command line (file-name encoding) and spawns the program named by its first
    // argument (searched in PATH when it holds no "/"). `architecture` is not used.
    // 1 when the child was started; 0 when not (empty or malformed command, failed start, or a
    // child was already started on this object): the object is then finished, exit code -1.
    int StartChildProcess(wxString const& commandLine, wxString const& architecture);
    // The same for a command line given as bytes (not converted).
    int StartChildCommand(std::string_view commandLine);
    // The child starts in this folder (empty: this process's working folder). Before a start.
    void SetWorkingFolder(std::string folder) { m_folder = std::move(folder); }
    // "NAME=value" entries the program's environment has besides this process's.
    void SetEnvironment(std::vector<std::string> environment) { m_environment = std::move(environment); }

    // 1 from a successful start until the end has been handled completely, else 0.
    int IsChildRunning() const { return m_running.load(); }
    // Exit status of the child; 65535 after a kill until the end is handled; -1 when the child
    // ended by a signal, no status could be obtained, or the start failed. 0 before a start.
    int GetExitCode() const { return m_exitCode.load(); }
    // Process id of the child (also its process group id); 0 when none was started.
    long GetChildPid() const { return m_pid.load(); }

    // Sends SIGKILL to the child's whole process group while the child is still alive (never to
    // a reaped pid) and sets the exit code to 65535; otherwise does nothing. Does not wait: the
    // end then runs the normal path (exit code -1). Any thread.
    void TerminateChildProcess();
    // SIGSTOP / SIGCONT to the child's process group while it is alive; 1 when sent, else 0.
    int SuspendChildProcess();
    int ResumeChildProcess();
    // SIGCONT when `resume`, else SIGSTOP, to the process `pid` (> 0); 1 when sent, else 0.
    static int PauseResumeThreadList(long pid, bool resume);
    // 1 when a process `pid` (> 0) exists, else 0.
    static int ProcessExists(long pid);

    // Writes a non-empty text (UTF-8) to the child's standard input; gives up when the child has
    // ended or stdin was closed. 1 when everything was written, else 0.
    int WriteChildStdIn(wxString const& text);
    // Closes the child's standard input (the child then reads end of file).
    void CloseChildStdIn();

    // Blocks until the end has been handled (returns at once when no child runs); the object's
    // threads are then joined and its pipes closed.
    void Wait();
    // The same, at most `timeout`; true when the end has been handled.
    bool WaitFor(std::chrono::milliseconds timeout);

  protected:
    // Called on the owner's thread with the command line right after the start.
    virtual void OnChildStarted(wxString const& commandLine);
    // One line of standard output / standard error without its line end (LF, CR or CRLF), on
    // the reader thread. Bytes that are not UTF-8 are taken as Latin-1.
    virtual void OnChildStdOutWrite(wxString const& line);
    virtual void OnChildStdErrWrite(wxString const& line);
    // The end notice, on the waiting thread, after the last line. The base stores the code; an
    // override must call it.
    virtual void OnChildTerminate(int exitCode);

  private:
    int Start(std::optional<std::string_view> commandLine, wxString const& shown);
    int Spawn(std::vector<std::string> const& args);
    void FailStart();
    void ReaderLoop();
    void WaiterLoop();
    void JoinFinished();

    std::atomic<int> m_reading{0};  // 1 until the child's end has been noticed
    std::atomic<int> m_running{0};  // 1 until the end has been handled completely
    std::atomic<int> m_exitCode{0}; // see GetExitCode
    std::atomic<long> m_pid{0};     // child and process group id

    std::mutex m_mutex;             // guards the fields below and orders kill against reaping
    std::condition_variable m_cond; // signalled when m_readerDone or m_finished change
    bool m_started = false;         // StartChild* was called
    bool m_alive = false;           // the child has not been reaped: its pid is still ours
    bool m_killRequested = false;
    bool m_readerDone = false;
    bool m_finished = true; // no child runs or its end has been handled

    std::string m_folder; // see SetWorkingFolder
    std::vector<std::string> m_environment; // see SetEnvironment

    std::mutex m_stdinMutex; // guards m_stdinFd against a concurrent close
    int m_stdinFd = -1;
    int m_stdoutFd = -1;
    int m_stderrFd = -1;
    int m_wakeRead = -1; // self-pipe: the waiting thread wakes the reader's poll
    int m_wakeWrite = -1;

    std::mutex m_joinMutex; // one joiner of the threads at a time
    std::thread m_reader;
    std::thread m_waiter;
};
