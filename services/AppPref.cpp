/*
 * Finds the application's bundle from the program's path and keeps the settings, a user file laid
 * over shipped defaults. The first GetAppDir call also fills the global path buffers. Settings
 * load on the first read or write, under m_settingsLock; reads try the user's values before the
 * shipped ones, and writes change them in memory and then replace the whole user file. The typed
 * getters and setters all pass through ReadKey and PutString. Both report unsaved settings through
 * TellUnsaved, which takes the lock itself and so runs after they have released it.
 */
#include "AppPref.h"

#include "DiscTransport.h"
#include "IniFile.h"
#include "LogNames.h"
#include "UserDirs.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <system_error>

#include <unistd.h>

char const APP_CONFIG_FILE_NAME[] = "/Contents/Resources/config.ini";
char const APP_DEFAULT_BUNDLE_NAME[] = "Palodrem.app";
char const APP_USER_CONFIG_NAME[] = "config.ini";

char gpcbEXEC_FILENAME[APP_PATH_BUFFER];
char gpcbPARAM_FILENAME[APP_PATH_BUFFER];
char gpcbOUTPUT_FILENAME[APP_PATH_BUFFER];
char gpcbSHRMEM_STRING_FILE[APP_PATH_BUFFER];
char gpcbALL_DVD_INFO_OUTPUT_FILE[APP_PATH_BUFFER];
char gpcbDVD_SRC_INFO_OUTPUT_FILE[APP_PATH_BUFFER];
char gpcbDVD_DST_OUTPUT_FILE[APP_PATH_BUFFER];
char gpcbGET_SIZE_FILE[APP_PATH_BUFFER];
char gpcbIFO_ASSIT_FILE[APP_PATH_BUFFER];
char gpcbDVD_SELECTED_INFO_FILE[APP_PATH_BUFFER];
char gpcbDVD_SRC_OUTPUT_FILE[APP_PATH_BUFFER];
char gpcbLOCK_FILE[APP_PATH_BUFFER];
char gpcbLOG_FILE_NAME_UI[APP_PATH_BUFFER];
char gpcbLOG_FILE_NAME_CMD[APP_PATH_BUFFER];

CAppPref* g_pref = nullptr;

namespace
{

// Both users of the marker add 4 to its position to keep the ".app" in front of "/Contents", so
// that 4 depends on this text.
constexpr char kBundleMarker[] = ".app/Contents/MacOS";
constexpr unsigned int kLogCount = 4; // numbered logs kept in the state folder

struct ExchangePath {
    char* buffer;
    char const* name; // inside the disc engine's private exchange folder
};

constexpr char kEngineName[] = "dvdinformation"; // inside Contents/MacOS

ExchangePath const kExchangePaths[] = {
    {gpcbPARAM_FILENAME, "interface.par"},
    {gpcbOUTPUT_FILENAME, "interface.out"},
    {gpcbSHRMEM_STRING_FILE, "share.shm"},
    {gpcbALL_DVD_INFO_OUTPUT_FILE, "allinformation.out"},
    {gpcbDVD_SRC_INFO_OUTPUT_FILE, "sourchinfo.out"},
    {gpcbDVD_DST_OUTPUT_FILE, "target.out"},
    {gpcbGET_SIZE_FILE, "dvdsize.out"},
    {gpcbIFO_ASSIT_FILE, "information.out"},
    {gpcbDVD_SELECTED_INFO_FILE, "select.par"},
    {gpcbDVD_SRC_OUTPUT_FILE, "source.out"},
    {gpcbLOCK_FILE, "lock.lock"},
};

std::string CurrentDir()
{
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd) == nullptr) return std::string();
    return cwd;
}

// The text of value after leading blanks, as UTF-8.
std::string Trimmed(wxString const& value)
{
    std::string text = value.utf8_string();
    std::string::size_type first = text.find_first_not_of(" \t");
    return first == std::string::npos ? std::string() : text.substr(first);
}

// from_chars skips no blanks and ignores the locale, so leading blanks go first and a point is the
// decimal mark. Text after the number is passed over: "12px" gives 12. "abc", "+5" or a number too
// large for T returns false and leaves out as it was.
template <typename T> bool ParseNumber(wxString const& value, T& out)
{
    std::string text = Trimmed(value);
    T number{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (ec != std::errc() || end == text.data()) return false;
    out = number;
    return true;
}

// to_chars ignores the locale too, so ParseNumber can read back what this writes. For a double it
// gives the shortest text that yields the same value: 0.1 becomes "0.1".
template <typename T> wxString FormatNumber(T value)
{
    char text[64];
    auto [end, ec] = std::to_chars(text, text + sizeof text, value);
    return ec == std::errc() ? wxString::FromUTF8(text, end - text) : wxString();
}

void FillPath(char* buffer, std::string const& folder, char const* name)
{
    // snprintf returns the length it needed, so a result of APP_PATH_BUFFER or more means the path
    // was cut. Such a path is emptied, not used in part; so is one with an empty folder, which
    // would otherwise point into the root.
    int n = std::snprintf(buffer, APP_PATH_BUFFER, "%s/%s", folder.c_str(), name);
    if (folder.empty() || n < 0 || static_cast<std::size_t>(n) >= APP_PATH_BUFFER) {
        buffer[0] = '\0';
        std::fprintf(stderr, "\nno room for the path of %s.\n", name);
    }
}

void LogBadLines(std::string const& path, IniText const& text)
{
    if (text.BadLines() == 0) return;
    std::fprintf(stderr,
                 "\nsettings file %s: %zu lines do not parse and are passed over (the first is line %zu).\n",
                 path.c_str(), text.BadLines(), text.FirstBadLine());
}

int HexDigit(int c)
{
    if (c >= '0' && c <= '9') return c - '0';
    c = std::tolower(c);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

} // namespace

void AppPrefFillExchangePaths(std::string const& folder)
{
    for (ExchangePath const& p : kExchangePaths)
        FillPath(p.buffer, folder, p.name);
}

CAppPref::CAppPref(char const* exePath)
{
    std::string path =
        exePath != nullptr && exePath[0] != '\0' ? std::string(exePath) : std::string(SelfExePath().fn_str());
    // A relative path is fixed to the current directory now, so a later change of directory does
    // not move it.
    if (!path.empty() && path[0] != '/') path = CurrentDir() + "/" + path;
    m_exePath = wxString(path.c_str(), *wxConvFileName);

    std::strcpy(m_bundleName, APP_DEFAULT_BUNDLE_NAME);
    std::string::size_type marker = path.find(kBundleMarker);
    if (marker != std::string::npos) {
        // For "/opt/X.app/Contents/MacOS/x" the marker is at 6 and the slash before it at 4, so
        // the name runs from 5 up to 10: "X.app". A name too long for the buffer leaves the
        // default in place.
        std::string::size_type nameEnd = marker + 4; // up to the "/" of "/Contents/MacOS"
        std::string::size_type slash = path.rfind('/', marker);
        std::string::size_type nameStart = slash == std::string::npos ? 0 : slash + 1;
        std::string name = path.substr(nameStart, nameEnd - nameStart);
        if (name.size() < APP_PATH_BUFFER) std::strcpy(m_bundleName, name.c_str());
    }
}

CAppPref::~CAppPref() = default;

wxString CAppPref::SelfExePath()
{
    char path[PATH_MAX];
    // readlink adds no terminating zero, so one byte is kept free for the one written below.
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return wxString();
    path[n] = '\0';
    return wxString(path, *wxConvFileName);
}

wxString CAppPref::GetAppDir()
{
    // m_appDir is set last and doubles as the sign that the work below is done, so logs and paths
    // are set up once.
    if (!m_appDir.empty()) return m_appDir;

    std::string exe(m_exePath.fn_str());
    std::string::size_type marker = exe.find(kBundleMarker);
    std::string dir =
        marker != std::string::npos ? exe.substr(0, marker + 4) : CurrentDir() + "/" + m_bundleName;

    // The logs are the user's, never the bundle's: without a state folder there are none.
    std::string const state = UserStateFolder();
    std::string refused, resolved;
    if (MakeUserFolder(state, &refused, &resolved)) {
        ROZUderLogMgrGetNames(resolved.c_str(), kLogCount, gpcbLOG_FILE_NAME_UI, gpcbLOG_FILE_NAME_CMD);
    } else {
        gpcbLOG_FILE_NAME_UI[0] = gpcbLOG_FILE_NAME_CMD[0] = '\0';
        if (!state.empty()) std::fprintf(stderr, "\nno logs are kept: %s.\n", refused.c_str());
    }

    FillPath(gpcbEXEC_FILENAME, dir + "/Contents/MacOS", kEngineName);
    AppPrefFillExchangePaths(RozUderToolsExchangeDir());
    m_appDir = wxString(dir.c_str(), *wxConvFileName);
    return m_appDir;
}

wxString CAppPref::GetAppResourcesDir()
{
    return GetAppDir() + "/Contents/Resources";
}
wxString CAppPref::GetAppLangDir()
{
    return GetAppDir() + "/Contents/Resources";
}
wxString CAppPref::GetAppSkinDir()
{
    return GetAppDir() + "/Contents/Resources/skin";
}
wxString CAppPref::GetAppMenuTplDir()
{
    return GetAppDir() + "/Contents/Resources/MenuTpl";
}
wxString CAppPref::GetAppProfileDir()
{
    return GetAppDir() + "/Contents/Resources/profile";
}
wxString CAppPref::GetAppHelpDir()
{
    return GetAppDir() + "/help";
}

wxString CAppPref::ShippedConfigPath()
{
    return GetAppDir() + APP_CONFIG_FILE_NAME;
}

// The caller holds m_settingsLock. The flag is set before any reading, so a failed load is not
// tried again.
void CAppPref::LoadSettings()
{
    if (m_settingsLoaded) return;
    m_settingsLoaded = true;
    std::string const shipped(ShippedConfigPath().fn_str());
    std::string shippedBytes, reason;
    IniRead const shippedRead = ini_ReadFile(shipped, shippedBytes, reason);
    if (shippedRead == IniRead::Refused)
        std::fprintf(stderr, "\nshipped settings %s are not read: %s.\n", shipped.c_str(), reason.c_str());
    m_shipped = IniText(shippedBytes);
    LogBadLines(shipped, m_shipped);

    m_userConfigDir = UserConfigFolder();
    if (m_userConfigDir.empty()) return;
    m_userConfig = m_userConfigDir + "/" + APP_USER_CONFIG_NAME;
    std::string bytes;
    switch (ini_ReadFile(m_userConfig, bytes, reason)) {
    case IniRead::Done:
        m_user = IniText(bytes);
        m_userFile = UserFile::Read;
        LogBadLines(m_userConfig, m_user);
        break;
    case IniRead::Missing:
        // The first start makes the user's file from the shipped defaults.
        m_user = m_shipped;
        // If the shipped file was not read or the copy cannot be written, the state is Missing,
        // and the next PutString tries to write the file again.
        m_userFile = shippedRead == IniRead::Done && ReplaceUserFile(shippedBytes, nullptr) ? UserFile::Read
                                                                                            : UserFile::Missing;
        break;
    case IniRead::Refused:
        std::fprintf(stderr,
                     "\nsettings file %s is not read: %s. The session runs on the shipped settings and "
                     "saves none.\n",
                     m_userConfig.c_str(), reason.c_str());
        // m_user is left unfilled, so reads fall back to m_shipped. PutString checks for Refused,
        // because writing m_user would replace the user's unread file with just this session's
        // values.
        m_userFile = UserFile::Refused;
        m_unsavedDue = true;
        break;
    }
}

bool CAppPref::ReadKey(wxString const& key, wxString const& section, wxString& value)
{
    std::string text;
    bool found = false;
    {
        std::lock_guard<std::mutex> lock(m_settingsLock);
        LoadSettings();
        std::string const name = key.utf8_string(), group = section.utf8_string();
        // The shipped text answers for keys the user's file lacks; value stays untouched when
        // neither has the key.
        found = m_user.Find(group, name, text) || m_shipped.Find(group, name, text);
    }
    TellUnsaved();
    if (found) value = wxString::FromUTF8(text);
    return found;
}

void CAppPref::TellUnsaved()
{
    std::function<void(wxString const&)> handler;
    std::string file;
    {
        std::lock_guard<std::mutex> lock(m_settingsLock);
        // Without a home there is no file to name: the log line says it.
        if (!m_unsavedDue || m_unsavedTold || !m_onUnsaved || m_userConfig.empty()) return;
        // Set under the lock, so that two threads cannot both tell. With no handler yet the
        // function returns before this, and the news waits for the first read or write after
        // SetUnsavedHandler.
        m_unsavedTold = true;
        handler = m_onUnsaved;
        file = m_userConfig;
    }
    // Called after the lock is released: m_settingsLock is not recursive, so a handler that reads
    // or writes a setting would otherwise block forever.
    handler(wxString(file.c_str(), *wxConvFileName));
}

void CAppPref::SetUnsavedHandler(std::function<void(wxString const& file)> handler)
{
    std::lock_guard<std::mutex> lock(m_settingsLock);
    m_onUnsaved = std::move(handler);
}

wxString CAppPref::GetString(wxString key, wxString section, wxString def)
{
    wxString value;
    return ReadKey(key, section, value) ? value : def;
}

// def comes back for a missing key and also for text that is no number or does not fit:
// "99999999999" is too large for a 32-bit int.
int CAppPref::GetInt(wxString key, wxString section, int def)
{
    wxString value;
    int number = def;
    if (ReadKey(key, section, value)) ParseNumber(value, number);
    return number;
}

long CAppPref::GetDWord(wxString key, wxString section, long def)
{
    wxString value;
    long number = def;
    if (ReadKey(key, section, value)) ParseNumber(value, number);
    return number;
}

double CAppPref::GetDouble(wxString key, wxString section, double def)
{
    wxString value;
    double number = def;
    if (ReadKey(key, section, value)) ParseNumber(value, number);
    return number;
}

// Returns the number of bytes and puts a new buffer in out, which the caller frees with
// ReleaseBinay. On 0 out is left as it was. The text is two hex digits per byte, so an odd length
// is refused, and so is more than APP_BINARY_MAX bytes.
int CAppPref::GetBinary(wxString key, wxString section, void** out)
{
    wxString value;
    if (out == nullptr || !ReadKey(key, section, value)) return 0;
    std::string hex = value.utf8_string();
    if (hex.empty() || hex.size() % 2 != 0 || hex.size() / 2 > static_cast<std::size_t>(APP_BINARY_MAX))
        return 0;
    int size = static_cast<int>(hex.size() / 2);
    auto* bytes = static_cast<unsigned char*>(AllocBinary(size));
    if (bytes == nullptr) return 0;
    for (int i = 0; i < size; ++i) {
        int high = HexDigit(hex[2 * i]);
        int low = HexDigit(hex[2 * i + 1]);
        if (high < 0 || low < 0) {
            ReleaseBinay(bytes);
            return 0;
        }
        bytes[i] = static_cast<unsigned char>(high << 4 | low);
    }
    *out = bytes;
    return size;
}

bool CAppPref::ReplaceUserFile(std::string const& bytes, std::string* refused)
{
    std::string folder;
    return MakeUserFolder(m_userConfigDir, refused, &folder) &&
           ini_ReplaceFile(folder + "/" + APP_USER_CONFIG_NAME, bytes);
}

bool CAppPref::PutString(wxString key, wxString value, wxString section)
{
    bool saved = false;
    {
        std::lock_guard<std::mutex> lock(m_settingsLock);
        LoadSettings();
        // The value is set in memory first, so this session reads it back even when saving fails
        // and false is returned. As the whole of m_user is written, a later save that succeeds
        // also stores earlier values that failed.
        m_user.Set(section.utf8_string(), key.utf8_string(), value.utf8_string());
        std::string refused;
        if (m_userFile == UserFile::Refused) {
            // Whatever this session sets, the file stays as it was found.
        } else if (m_userFile != UserFile::None && ReplaceUserFile(m_user.Bytes(), &refused)) {
            m_userFile = UserFile::Read;
            saved = true;
        } else if (!m_unsavedDue) {
            if (m_userFile == UserFile::None)
                std::fputs("\nsettings cannot be saved: there is no settings folder.\n", stderr);
            else
                std::fprintf(stderr, "\nsettings cannot be saved to %s: %s.\n", m_userConfig.c_str(),
                             refused.empty() ? std::strerror(errno) : refused.c_str());
            m_unsavedDue = true;
        }
    }
    TellUnsaved();
    return saved;
}

bool CAppPref::PutInt(wxString key, int value, wxString section)
{
    return PutString(key, FormatNumber(value), section);
}

bool CAppPref::PutDWord(wxString key, long value, wxString section)
{
    return PutString(key, FormatNumber(value), section);
}

bool CAppPref::PutDouble(wxString key, double value, wxString section)
{
    return PutString(key, FormatNumber(value), section);
}

// Takes the sizes GetBinary accepts, 1 to APP_BINARY_MAX, and writes lower-case digits, upper half
// first: byte 95 becomes "5f".
bool CAppPref::PutBinary(wxString key, void* data, int size, wxString section)
{
    if (data == nullptr || size <= 0 || size > APP_BINARY_MAX) return false;
    static char const digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(static_cast<std::size_t>(size) * 2);
    for (int i = 0; i < size; ++i) {
        unsigned char byte = static_cast<unsigned char*>(data)[i];
        hex += digits[byte >> 4];
        hex += digits[byte & 0xF];
    }
    return PutString(key, wxString::FromUTF8(hex), section);
}

// Returns null for a size of zero or less and when memory runs out, so callers test for null
// instead of catching an exception.
void* CAppPref::AllocBinary(int size)
{
    if (size <= 0) return nullptr;
    return new (std::nothrow) unsigned char[static_cast<std::size_t>(size)];
}

void CAppPref::ReleaseBinay(void* data)
{
    delete[] static_cast<unsigned char*>(data);
}

void CAppPref::SetAppInfo(_AppInfo* info)
{
    if (info != nullptr) m_appInfo = *info;
}
