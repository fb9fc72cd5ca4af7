/*
 * Runs four command-line tools as child processes and judges each run by its exit code and by the
 * text it printed. A Start method escapes its arguments, formats the command line and hands it to
 * RunCommand. Output comes back through the one-argument OnChildStdOutWrite and
 * OnChildStdErrWrite, which cut it into pieces, check each piece for a full disk and pass it to
 * the tool's own two-argument override. The findings are held in atomics and in two strings under
 * a mutex, because the reader thread writes them while the owner may be asking. IsSucceed means
 * something only after WaitEnd has returned.
 */
#include "ToolWrappers.h"

#include "myStrings.h"

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <string_view>

namespace
{

constexpr std::chrono::milliseconds kAbortPoll{100}; // longest time an abort waits to be seen

constexpr std::string_view kMplexError = "**ERROR:";
// Begins with kMplexError itself, so such a line passes the general test first and is told apart
// by a second one.
constexpr std::string_view kMplexUnderRun = "**ERROR: [mplex] MUX STATUS: Frame data under-runs detected!";
constexpr std::string_view kSpumuxError = "ERR:";
constexpr std::string_view kDvdauthorError = "ERR:";
constexpr std::string_view kAuthoringToolPrefix = "dvdburner: ";
constexpr std::string_view kAuthoringToolClosing = "dvdburner: dvdauthor failed";

// The errors of a write that found no room, with the text the tools print for each (the tools and
// the Debian tools they run set no locale).
struct NoRoomText {
    int error;
    // Each text is a string literal and so null-terminated, which NoRoomReason relies on when it
    // hands out data() as a C string.
    std::string_view text;
} const kNoRoomTexts[] = {
    {ENOSPC, "No space left on device"},
    {EDQUOT, "Disk quota exceeded"},
    {EFBIG, "File too large"},
};

bool StartsWith(wxString const& piece, std::string_view prefix)
{
    return piece.utf8_string().starts_with(prefix);
}

// The folder of a description: the tool reading it runs there, as the names in it are relative
// to that folder.
std::string FolderOf(char const* path)
{
    std::string const text = path ? path : "";
    // "/tmp/a/menu.xml" gives "/tmp/a", "/menu.xml" gives "/", and a bare "menu.xml" or a null
    // path gives an empty string.
    size_t const slash = text.rfind('/');
    if (slash == std::string::npos) return {};
    return slash == 0 ? std::string("/") : text.substr(0, slash);
}

} // namespace

// ---- dvdAuthorHelpBaseClass -------------------------------------------------------------------

dvdAuthorHelpBaseClass::dvdAuthorHelpBaseClass(dvdProgressFunc callback, CGenProgress* context)
    : m_callback(callback), m_context(context)
{
}

dvdAuthorHelpBaseClass::dvdAuthorHelpBaseClass() = default;

// By now the derived part is gone, and a child still writing would reach the pure virtual methods.
// That is why the final classes stop the child in their own destructors.
dvdAuthorHelpBaseClass::~dvdAuthorHelpBaseClass() = default;

bool dvdAuthorHelpBaseClass::IsSucceed()
{
    if (GetChildPid() == 0 || IsChildRunning()) return false;
    int const code = GetExitCode();
    // Tested before the ignorable flag, so a harmless-error line cannot rescue a run that ended
    // with 3 or without an exit code.
    if (code == 3 || code == -1) return false;
    // A tool may go on past a write that found no room, and even exit 0: its output is cut.
    if (m_noRoomError.load() != 0) return false;
    // An exit code of 1 is a success here if the flag was set, and a failure at the next line if
    // not. IsErrorSeen has no say: a tool that printed an error line but exits 0 still counts as
    // succeeded.
    if (m_ignorableError.load()) return true;
    return code == 0;
}

void dvdAuthorHelpBaseClass::WaitEnd(std::atomic<int> const* abortFlag)
{
    WaitEnd(abortFlag, nullptr);
}

void dvdAuthorHelpBaseClass::WaitEnd(std::atomic<int> const* abortFlag, std::atomic<int> const* stopFlag)
{
    if (GetChildPid() == 0) return;
    // A null flag counts as not set. Relaxed order is enough, as no other data is read on the
    // strength of the flag.
    auto set = [](std::atomic<int> const* flag) { return flag && flag->load(std::memory_order_relaxed); };
    for (;;) {
        // The flags are read before the first wait, so a tool started after an abort is killed
        // without a poll interval passing.
        if (set(abortFlag) || set(stopFlag)) {
            TerminateChildProcess();
            // Waiting after the kill keeps the promise that the run is over when this method
            // returns, on an abort as well.
            Wait();
            return;
        }
        if (WaitFor(kAbortPoll)) return;
    }
}

// Passes each maximal run of characters other than CR and LF to `deliver`.
template <typename Deliver> static void CutIntoPieces(wxString const& line, Deliver deliver)
{
    // "10%\r20%\r\n" is delivered as "10%" and "20%"; the empty run between the last CR and LF is
    // skipped. Each call stands alone: text is not joined with that of an earlier call.
    size_t start = 0;
    size_t const length = line.length();
    while (start < length) {
        size_t end = line.find_first_of(wxS("\r\n"), start);
        if (end == wxString::npos) end = length;
        if (end > start) deliver(line.substr(start, end - start));
        // Steps over the separator. After a last piece without one, start becomes length + 1,
        // which also ends the loop.
        start = end + 1;
    }
}

void dvdAuthorHelpBaseClass::OnChildStdOutWrite(wxString const& line)
{
    CutIntoPieces(line, [this](wxString const& piece) {
        // Comes before the override, so a full disk is noticed even where the wrapper ignores the
        // stream, as the four here do with standard output.
        NoteNoRoom(piece);
        // The extra 0 selects the overload that the wrapper implements; without it the call would
        // come back to this method.
        OnChildStdOutWrite(piece, 0);
    });
}

void dvdAuthorHelpBaseClass::OnChildStdErrWrite(wxString const& line)
{
    CutIntoPieces(line, [this](wxString const& piece) {
        NoteNoRoom(piece);
        OnChildStdErrWrite(piece, 0);
    });
}

void dvdAuthorHelpBaseClass::NoteNoRoom(wxString const& line)
{
    // The first error is kept; later ones are often only its consequences.
    if (m_noRoomError.load() != 0) return;
    if (int const error = NoRoomErrorOfLine(line.utf8_string())) m_noRoomError.store(error);
}

int dvdAuthorHelpBaseClass::NoRoomErrorOfLine(std::string_view line)
{
    // Only the system's form, "WHAT: REASON" ending the line: ffmpeg also echoes the names and the
    // tags of its input ("from '.../File too large.mp4':", "    title : No space left on device"),
    // and its dumps are indented.
    if (line.empty() || line.front() == ' ' || line.front() == '\t') return 0;
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t'))
        line.remove_suffix(1);
    for (NoRoomText const& known : kNoRoomTexts) {
        if (!line.ends_with(known.text)) continue;
        // For "write: No space left on device" this is "write: ", so ENOSPC is returned. A line
        // holding the reason alone leaves nothing before it and does not match.
        std::string_view const before = line.substr(0, line.size() - known.text.size());
        if (before.ends_with(": ")) return known.error;
    }
    return 0;
}

char const* dvdAuthorHelpBaseClass::NoRoomReason(int error)
{
    for (NoRoomText const& known : kNoRoomTexts)
        if (known.error == error) return known.text.data();
    return nullptr;
}

std::string dvdAuthorHelpBaseClass::FailureLine() const
{
    std::lock_guard<std::mutex> lock(m_failureLock);
    // The copy is made while the lock is held, so the reader thread cannot change the string
    // halfway through.
    return m_failureLine.empty() ? m_insteadLine : m_failureLine;
}

void dvdAuthorHelpBaseClass::KeepFailureLine(std::string line, bool insteadOnly)
{
    std::lock_guard<std::mutex> lock(m_failureLock);
    // The two slots fill independently: a substitute line kept early does not keep out a real
    // reason that arrives later.
    std::string& kept = insteadOnly ? m_insteadLine : m_failureLine;
    if (kept.empty()) kept = std::move(line);
}

void dvdAuthorHelpBaseClass::ReportProgress(int percent)
{
    if (m_callback) m_callback(percent, m_context);
}

int dvdAuthorHelpBaseClass::RunCommand(std::string const& commandLine)
{
    fprintf(stderr, "%s\n\n", commandLine.c_str());
    return StartChildCommand(commandLine);
}

int dvdAuthorHelpBaseClass::RefuseStart(char const* reason)
{
    fprintf(stderr, "%s\n", reason);
    StartChildCommand({}); // an empty command leaves the object finished with exit code -1
    return 0;
}

void dvdAuthorHelpBaseClass::StopChild()
{
    TerminateChildProcess();
    Wait();
}

std::string dvdAuthorHelpBaseClass::CommandLine(char const* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list again;
    // The measuring call uses up args, so the writing call needs a list of its own.
    va_copy(again, args);
    // With no buffer, vsnprintf only returns the length needed, without the terminating null. A
    // negative result means a format error, and the text then stays empty.
    int const length = vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text;
    if (length > 0) {
        text.resize(static_cast<size_t>(length));
        // The size includes the string's own terminator, which vsnprintf overwrites with the same
        // null; without the + 1 the last character would be lost.
        vsnprintf(text.data(), text.size() + 1, format, again);
    }
    va_end(again);
    return text;
}

std::string dvdAuthorHelpBaseClass::QuotedPath(char const* path)
{
    return KVXEscapeQuoted(Text(path));
}

std::string dvdAuthorHelpBaseClass::WordPath(char const* path)
{
    return KVXEscapeWord(Text(path));
}

// ---- VobMplex ---------------------------------------------------------------------------------

VobMplex::VobMplex(dvdProgressFunc callback, CGenProgress* context)
    : dvdAuthorHelpBaseClass(callback, context)
{
}

VobMplex::~VobMplex()
{
    StopChild();
}

int VobMplex::Start(char const* toolsFolder, char const* outputVob, char const* videoFile,
                    char const* audioFile, unsigned int rate)
{
    // The escaped strings are temporaries that live until the end of this full expression, so
    // their c_str() pointers hold while CommandLine reads them.
    return RunCommand(CommandLine("\"%s/dvdmaker\" -f 8 -r %u -S 0 -o \"%s\" \"%s\" \"%s\"",
                                  QuotedPath(toolsFolder).c_str(), rate, QuotedPath(outputVob).c_str(),
                                  QuotedPath(videoFile).c_str(), QuotedPath(audioFile).c_str()));
}

void VobMplex::OnChildStdOutWrite(wxString const&, int) {}

void VobMplex::OnChildStdErrWrite(wxString const& piece, int)
{
    std::string const text = piece.utf8_string();
    if (!text.starts_with(kMplexError)) return;
    // An under-run sets only the ignorable flag and is not reported by IsErrorSeen. Another error
    // line in the same run does not take the flag back.
    if (text.starts_with(kMplexUnderRun))
        SetIgnorableError();
    else
        SetErrorSeen();
}

// ---- VobSpumux --------------------------------------------------------------------------------

VobSpumux::VobSpumux(dvdProgressFunc callback, CGenProgress* context)
    : dvdAuthorHelpBaseClass(callback, context)
{
}

VobSpumux::~VobSpumux()
{
    StopChild();
}

int VobSpumux::Start(char const* toolsFolder, char const* spuXmlFile, char const* inputVob,
                     char const* outputVob)
{
    // Must be set before the start. The paths on the command line go in as given, so a relative
    // one is resolved from this folder and not from the caller's.
    SetWorkingFolder(FolderOf(spuXmlFile));
    return RunCommand(CommandLine("\"%s/dvdmux\" -i \"%s\" -o \"%s\" \"%s\"", QuotedPath(toolsFolder).c_str(),
                                  QuotedPath(inputVob).c_str(), QuotedPath(outputVob).c_str(),
                                  QuotedPath(spuXmlFile).c_str()));
}

void VobSpumux::OnChildStdOutWrite(wxString const&, int) {}

void VobSpumux::OnChildStdErrWrite(wxString const& piece, int)
{
    if (StartsWith(piece, kSpumuxError)) SetErrorSeen();
}

// ---- dvdAuthor --------------------------------------------------------------------------------

dvdAuthor::dvdAuthor(dvdProgressFunc callback, CGenProgress* context, unsigned int size)
    : dvdAuthorHelpBaseClass(callback, context), m_size(size)
{
}

dvdAuthor::~dvdAuthor()
{
    StopChild();
}

int dvdAuthor::Start(char const* toolsFolder, char const* dvdFolder, char const* authorXmlFile)
{
    std::string folder = Text(dvdFolder);
    // The empty test comes first because back() on an empty string is undefined. "/out/dvd/"
    // becomes "/out/dvd".
    if (!folder.empty() && folder.back() == '/') folder.pop_back();
    SetWorkingFolder(FolderOf(authorXmlFile));
    return RunCommand(CommandLine("\"%s/dvdburner\" -o \"%s\" -x \"%s\"", QuotedPath(toolsFolder).c_str(),
                                  QuotedPath(folder.c_str()).c_str(), QuotedPath(authorXmlFile).c_str()));
}

void dvdAuthor::OnChildStdOutWrite(wxString const&, int) {}

void dvdAuthor::OnChildStdErrWrite(wxString const& piece, int)
{
    std::string const text = piece.utf8_string();
    bool const error = text.starts_with(kDvdauthorError);
    bool const own = text.starts_with(kAuthoringToolPrefix);
    // Other output of the tool is dropped here, neither echoed nor kept.
    if (!error && !own) return;
    fprintf(stderr, "%s\n", text.c_str());
    if (error) {
        SetErrorSeen();
        KeepFailureLine(text);
    } else if (own && text != kAuthoringToolClosing) {
        // Goes to the substitute slot, so FailureLine returns it only if the whole run brings no
        // "ERR:" line, before or after this one.
        KeepFailureLine(text, true);
    }
}

// ---- M2VRequantiser ---------------------------------------------------------------------------

M2VRequantiser::M2VRequantiser(dvdProgressFunc callback, CGenProgress* context)
    : dvdAuthorHelpBaseClass(callback, context)
{
}

M2VRequantiser::~M2VRequantiser()
{
    StopChild();
}

int M2VRequantiser::Start(char const* toolsFolder, char const* inputFile, char const* outputFile,
                          char const* factorText, char const* sizeText)
{
    // The two numbers stand outside quotes: escaped, each stays one argument whatever it holds.
    return RunCommand(CommandLine("\"%s/dvdcompress\" %s 3 %s \"%s\" \"%s\"", QuotedPath(toolsFolder).c_str(),
                                  WordPath(factorText).c_str(), WordPath(sizeText).c_str(),
                                  QuotedPath(inputFile).c_str(), QuotedPath(outputFile).c_str()));
}

std::string M2VRequantiser::FactorText(double factor)
{
    char buffer[64];
    // std::to_chars ignores the locale, where printf could write a decimal comma. A factor of 2
    // gives "2.0".
    auto const result = std::to_chars(buffer, buffer + sizeof buffer, factor, std::chars_format::fixed, 1);
    // to_chars writes no terminating null, so the end comes from result.ptr. A factor too long for
    // the buffer, such as 1e70, gives an empty string.
    return result.ec == std::errc() ? std::string(buffer, result.ptr) : std::string();
}

std::string M2VRequantiser::SizeText(unsigned long long bytes)
{
    char buffer[32];
    // A 64-bit number has at most 20 digits, so the buffer always suffices and the error code
    // needs no look.
    auto const result = std::to_chars(buffer, buffer + sizeof buffer, bytes);
    return std::string(buffer, result.ptr);
}

void M2VRequantiser::OnChildStdOutWrite(wxString const&, int) {}

// The base has already checked the piece for a full disk, so for this tool IsSucceed rests on that
// check and the exit code.
void M2VRequantiser::OnChildStdErrWrite(wxString const&, int) {}
