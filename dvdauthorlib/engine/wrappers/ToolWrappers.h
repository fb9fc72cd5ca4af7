// Wrappers of the external tools: each builds its tool's command line, runs it as a child
// process, reads its output and decides afterwards whether the run succeeded.
//
// Use: make one wrapper object per tool run, call Start; when that returned 1, call WaitEnd and
// then IsSucceed. Start echoes the command line to standard error, followed by an empty line.
//
// Every path, the tools folder among them, is passed to a wrapper as it is; the wrapper escapes it
// for its place in the command line (KVXEscapeQuoted between double quotes, KVXEscapeWord outside
// them), so the tool receives every path unchanged, and no buffer limits the line's length.
#pragma once

#include "KVXRedirect.h"

#include <atomic>
#include <mutex>
#include <string>
#include <string_view>

class CGenProgress;

// Progress callback of a tool run: the tool's percent and the context given to the wrapper.
// Called on the tool's reader thread, never on the thread that started the tool.
typedef void (*dvdProgressFunc)(int percent, CGenProgress* context);

// Common base. Cuts every delivered line into pieces at CR and LF and passes the non-empty
// pieces, in order, to the two-argument OnChildStdOutWrite / OnChildStdErrWrite.
//
// Every concrete wrapper's destructor must kill and wait for its child (StopChild) before its
// own members go, since the pieces are delivered to its overrides.
class dvdAuthorHelpBaseClass : public KVXRedirect
{
  public:
    dvdAuthorHelpBaseClass(dvdProgressFunc callback, CGenProgress* context);
    dvdAuthorHelpBaseClass();
    ~dvdAuthorHelpBaseClass() override;

    // True when the tool was started, has finished, and its exit code is neither 3 nor -1 (no
    // code, killed by a signal, failed start), it printed no line of a write without room
    // (NoRoomError), and either its code is 0 or it printed a line that marks its errors as
    // harmless. False before the end of a run.
    virtual bool IsSucceed();

    // Returns once the tool's end has been handled; at once when no tool was started. While the
    // tool runs the abort flag (may be null) is read at least every 100 ms: once it is non-zero,
    // the tool's whole process group is killed and the end waited for.
    void WaitEnd(std::atomic<int> const* abortFlag);
    // The same, also ending the tool once the second flag (may be null) is non-zero: the run's
    // abort and a stop of the tools running side by side.
    void WaitEnd(std::atomic<int> const* abortFlag, std::atomic<int> const* stopFlag);

    // The tool printed an error line its wrapper recognises (kept for diagnosis only).
    int IsErrorSeen() const { return m_errorSeen.load(); }
    // The error number of the first line the tool printed that tells of a write without room
    // (NoRoomErrorOfLine); 0 when none did.
    int NoRoomError() const { return m_noRoomError.load(); }
    // ENOSPC, EDQUOT or EFBIG when the line (without its line end) is the system's message of that
    // error, "WHAT: REASON" with NoRoomReason's text at its end, and begins with no blank; else 0.
    static int NoRoomErrorOfLine(std::string_view line);
    // The system's English text of a no-room error number ("No space left on device"); null for
    // any other number.
    static char const* NoRoomReason(int error);
    // The tool printed a line that marks its errors as harmless.
    int IsIgnorableError() const { return m_ignorableError.load(); }
    // The first line of the tool's that says why it failed, as its wrapper picks it (without its
    // line end), else the first line the wrapper keeps in its stead; empty when it printed none.
    std::string FailureLine() const;

  protected:
    void OnChildStdOutWrite(wxString const& line) override;
    void OnChildStdErrWrite(wxString const& line) override;
    // One non-empty piece of standard output / standard error, on the reader thread.
    virtual void OnChildStdOutWrite(wxString const& piece, int) = 0;
    virtual void OnChildStdErrWrite(wxString const& piece, int) = 0;

    // Calls the progress callback when there is one.
    void ReportProgress(int percent);
    void SetErrorSeen() { m_errorSeen = 1; }
    void SetIgnorableError() { m_ignorableError = 1; }
    // Keeps the first line of each kind for FailureLine: a line that says why, or one kept in
    // its stead (insteadOnly). On the reader thread.
    void KeepFailureLine(std::string line, bool insteadOnly = false);

    // Echoes the command line and starts it: 1 started, 0 not (the run then counts as failed).
    int RunCommand(std::string const& commandLine);
    // Leaves the wrapper finished and failed (exit code -1) without running anything, after
    // writing the reason to standard error; returns 0 for Start to pass on.
    int RefuseStart(char const* reason);
    // Kills a running tool and waits for its end. Concrete wrappers call it in their destructor.
    void StopChild();

    // The printf format filled with the arguments, however long. The numbers in command lines
    // are whole numbers, which no locale changes.
    static std::string CommandLine(char const* format, ...) __attribute__((format(printf, 1, 2)));
    // `path` (null taken as empty) escaped for a place between double quotes.
    static std::string QuotedPath(char const* path);
    // `path` (null taken as empty) escaped for a place outside quotes.
    static std::string WordPath(char const* path);

  private:
    dvdProgressFunc m_callback = nullptr;
    CGenProgress* m_context = nullptr;
    std::atomic<int> m_errorSeen{0};
    std::atomic<int> m_ignorableError{0};
    std::atomic<int> m_noRoomError{0};
    void NoteNoRoom(wxString const& line);
    mutable std::mutex m_failureLock;
    std::string m_failureLine, m_insteadLine;
};

// The muxer "dvdmaker": a video and an audio file into a VOB. Its under-run error line is
// harmless and makes any exit code other than 3 (or none) a success.
class VobMplex final : public dvdAuthorHelpBaseClass
{
  public:
    VobMplex(dvdProgressFunc callback, CGenProgress* context);
    ~VobMplex() override;

    // rate: 25000 for title VOBs, 9000 for menu VOBs. 1 started, 0 not.
    int Start(char const* toolsFolder, char const* outputVob, char const* videoFile, char const* audioFile,
              unsigned int rate);

  protected:
    using dvdAuthorHelpBaseClass::OnChildStdErrWrite;
    using dvdAuthorHelpBaseClass::OnChildStdOutWrite;
    void OnChildStdOutWrite(wxString const& piece, int) override;
    void OnChildStdErrWrite(wxString const& piece, int) override;
};

// The subpicture muxer "dvdmux": buttons of a subpicture XML into a VOB.
class VobSpumux final : public dvdAuthorHelpBaseClass
{
  public:
    VobSpumux(dvdProgressFunc callback, CGenProgress* context);
    ~VobSpumux() override;

    // Runs in the description's folder, which its picture names are relative to. 1 started, 0 not.
    int Start(char const* toolsFolder, char const* spuXmlFile, char const* inputVob, char const* outputVob);

  protected:
    using dvdAuthorHelpBaseClass::OnChildStdErrWrite;
    using dvdAuthorHelpBaseClass::OnChildStdOutWrite;
    void OnChildStdOutWrite(wxString const& piece, int) override;
    void OnChildStdErrWrite(wxString const& piece, int) override;
};

// The authoring tool "dvdburner": the DVD-Video structure from the authoring XML. It reports no
// progress. Its error lines, dvdauthor's ("ERR:") and its own ("dvdburner: "), go to standard
// error; its failure line is dvdauthor's first "ERR:" line, else its own first line but
// the closing "dvdburner: dvdauthor failed".
class dvdAuthor final : public dvdAuthorHelpBaseClass
{
  public:
    // size: the authoring size in MiB, kept only.
    dvdAuthor(dvdProgressFunc callback, CGenProgress* context, unsigned int size);
    ~dvdAuthor() override;

    // One trailing "/" of the DVD folder is removed. Runs in the description's folder, which its
    // VOB names are relative to. 1 started, 0 not.
    int Start(char const* toolsFolder, char const* dvdFolder, char const* authorXmlFile);

    unsigned int GetSize() const { return m_size; }

  protected:
    using dvdAuthorHelpBaseClass::OnChildStdErrWrite;
    using dvdAuthorHelpBaseClass::OnChildStdOutWrite;
    void OnChildStdOutWrite(wxString const& piece, int) override;
    void OnChildStdErrWrite(wxString const& piece, int) override;

  private:
    unsigned int m_size;
};

// The requantiser "dvdcompress": shrinks an MPEG-2 video by a factor.
class M2VRequantiser final : public dvdAuthorHelpBaseClass
{
  public:
    M2VRequantiser(dvdProgressFunc callback, CGenProgress* context);
    ~M2VRequantiser() override;

    // factorText: the factor with one decimal (FactorText); sizeText: the input video's size in
    // bytes (SizeText). 1 started, 0 not.
    int Start(char const* toolsFolder, char const* inputFile, char const* outputFile, char const* factorText,
              char const* sizeText);

    // "%.1f" of the factor and "%llu" of the size, whatever the locale.
    static std::string FactorText(double factor);
    static std::string SizeText(unsigned long long bytes);

    // The most the requantiser shrinks a video, input bytes over output bytes, whatever the
    // factor: it only quantises the coefficients more coarsely, and the headers, motion vectors
    // and intra DC terms stay. At factors of 16 to 1000 it reached 8.7 to 11 on the converter's
    // output of detailed, grainy and test pictures, 6 to 16 on other moving pictures encoded
    // alike, 1.2 on a still picture, and 22 once on a user's titles; no factor gets further.
    static constexpr double kMostShrink = 24.0;

  protected:
    using dvdAuthorHelpBaseClass::OnChildStdErrWrite;
    using dvdAuthorHelpBaseClass::OnChildStdOutWrite;
    void OnChildStdOutWrite(wxString const& piece, int) override;
    void OnChildStdErrWrite(wxString const& piece, int) override;
};
