// The preferences store: where the application bundle lies, its folders, the disc engine's
// exchange paths and one-key access to the settings. One instance, g_pref.
#pragma once

#include "AppInfo.h"
#include "IniFile.h"

#include <wx/string.h>

#include <functional>
#include <mutex>
#include <string>

constexpr std::size_t APP_PATH_BUFFER = 512; // bytes of each exchange path, with its NUL

// The shipped settings (the defaults, never written), relative to the application folder.
extern char const APP_CONFIG_FILE_NAME[];
// The user's settings file inside UserConfigFolder().
extern char const APP_USER_CONFIG_NAME[];
// The bundle name used when the executable's path names no bundle.
extern char const APP_DEFAULT_BUNDLE_NAME[];

// Exchange paths of the disc engine, filled by the first CAppPref::GetAppDir (empty before; a
// path that would not fit its buffer stays empty): the engine in Contents/MacOS, every other file
// in the user's private exchange folder (RozUderToolsExchangeDir).
extern char gpcbEXEC_FILENAME[APP_PATH_BUFFER];
extern char gpcbPARAM_FILENAME[APP_PATH_BUFFER];
extern char gpcbOUTPUT_FILENAME[APP_PATH_BUFFER];
extern char gpcbSHRMEM_STRING_FILE[APP_PATH_BUFFER];
extern char gpcbALL_DVD_INFO_OUTPUT_FILE[APP_PATH_BUFFER];
extern char gpcbDVD_SRC_INFO_OUTPUT_FILE[APP_PATH_BUFFER];
extern char gpcbDVD_DST_OUTPUT_FILE[APP_PATH_BUFFER];
extern char gpcbGET_SIZE_FILE[APP_PATH_BUFFER];
extern char gpcbIFO_ASSIT_FILE[APP_PATH_BUFFER];
extern char gpcbDVD_SELECTED_INFO_FILE[APP_PATH_BUFFER];
extern char gpcbDVD_SRC_OUTPUT_FILE[APP_PATH_BUFFER];
extern char gpcbLOCK_FILE[APP_PATH_BUFFER];
// The current log names (Palodrem_ui_<n>.log and Palodrem_Cmd_<n>.log in UserStateFolder();
// empty, with one line on standard error, when MakeUserFolder refuses that folder).
extern char gpcbLOG_FILE_NAME_UI[APP_PATH_BUFFER];
extern char gpcbLOG_FILE_NAME_CMD[APP_PATH_BUFFER];

// Points every exchange path but the engine's at the files of that folder (GetAppDir passes the
// user's private exchange folder; tests pass folders of their own).
void AppPrefFillExchangePaths(std::string const& folder);

// Largest value PutBinary stores.
constexpr int APP_BINARY_MAX = 64 * 1024;

class CAppPref
{
  public:
    // exePath: the executable's path; null or empty takes the running program's own path
    // (/proc/self/exe), which start-up should pass so that the bundle is found from any
    // working directory.
    explicit CAppPref(char const* exePath);
    virtual ~CAppPref();

    // The running program's absolute path, from /proc/self/exe (empty when unreadable).
    static wxString SelfExePath();

    // The bundle folder, without a trailing "/". An executable path inside
    // "<name>.app/Contents/MacOS" gives that bundle's absolute path; any other gives the
    // current working directory, "/" and "Palodrem.app". The first call also picks the log
    // names (advancing the log counter) and fills the exchange paths.
    wxString GetAppDir();
    wxString GetAppResourcesDir(); // GetAppDir() + "/Contents/Resources"
    wxString GetAppLangDir();      // the same folder; the language tables add "/lang"
    wxString GetAppSkinDir();      // GetAppDir() + "/Contents/Resources/skin"
    wxString GetAppMenuTplDir();   // GetAppDir() + "/Contents/Resources/MenuTpl"
    wxString GetAppProfileDir();   // GetAppDir() + "/Contents/Resources/profile"
    wxString GetAppHelpDir();      // GetAppDir() + "/help"
    void PutAppDir() {}            // the folder is only ever computed

    // The bundle name, such as "Palodrem.app".
    char const* GetBundleName() const { return m_bundleName; }

    // The settings are the user's file (UserConfigFolder()/config.ini), made from the bundle's
    // config.ini by the first read or write; a key missing from it takes the bundle's value.
    // Both files are read once, by the first read or write (ini_ReadFile), and every read and
    // write after it works on that text in memory. A user's file that is there but cannot be
    // read (a folder, a FIFO, a device, too big, unreadable) or whose lines do not parse is
    // logged once on standard error; the session then reads the shipped values (and every line
    // that parsed). Any thread may call these.
    // Reads: (key, section, default). Key and section names compare without regard to case;
    // a key in neither file gives the default. Numbers are parsed locale-independently
    // from their leading digits; text without a number gives the default.
    wxString GetString(wxString key, wxString section, wxString def);
    int GetInt(wxString key, wxString section, int def);
    long GetDWord(wxString key, wxString section, long def);
    double GetDouble(wxString key, wxString section, double def);
    // Out: a new array (free with ReleaseBinay) with the bytes stored by PutBinary; the result is
    // its size, 0 (out untouched) when the key is missing or holds no such value.
    int GetBinary(wxString key, wxString section, void** out);

    // Writes go to the user's file only: (key, value, section); the section is made when
    // missing. The value holds for the rest of the session in any case; true only when the file
    // was saved as well. A user's file that is there but could not be read is never saved over,
    // and nothing is made or saved in a settings folder that is another account's, is a link to a
    // folder that is not the user's alone, or lies where only a privilege lets this one write
    // (MakeUserFolder, ini_ReplaceFile); standard error says why once.
    bool PutString(wxString key, wxString value, wxString section);
    bool PutInt(wxString key, int value, wxString section);
    bool PutDWord(wxString key, long value, wxString section);
    bool PutDouble(wxString key, double value, wxString section);
    // Stores size bytes (1 to APP_BINARY_MAX) as hexadecimal text.
    bool PutBinary(wxString key, void* data, int size, wxString section);

    // Called once per store, on the thread that found it, when the session's settings cannot be
    // saved: the user's file was there but could not be read, or a save failed. file: the user's
    // settings file. Set it before the first read; it must not call back into the store.
    void SetUnsavedHandler(std::function<void(wxString const& file)> handler);

    static void* AllocBinary(int size);
    static void ReleaseBinay(void* data);

    // The record held by the store (not a copy); SetAppInfo copies every field into it.
    _AppInfo* GetAppInfo() { return &m_appInfo; }
    void SetAppInfo(_AppInfo* info);

  private:
    // What is known of the user's file.
    enum class UserFile {
        None,    // no settings folder (no home): nothing is saved
        Missing, // not there, and could not be made from the shipped file
        Read,    // read, or made by this store
        Refused, // there, but not read: never saved over
    };

    wxString ShippedConfigPath();
    // Reads both files the first time; under m_settingsLock.
    void LoadSettings();
    bool ReadKey(wxString const& key, wxString const& section, wxString& value);
    // Calls the unsaved handler when a notice is due and none was given yet; not under the lock.
    void TellUnsaved();
    // Writes the user's file with bytes, in the settings folder as MakeUserFolder makes and
    // resolves it; false when it refuses the folder (*refused, when given, says why) or the write
    // fails. Under m_settingsLock.
    bool ReplaceUserFile(std::string const& bytes, std::string* refused);

    wxString m_appDir;
    _AppInfo m_appInfo;
    char m_bundleName[APP_PATH_BUFFER];
    wxString m_exePath;        // absolute, resolved at construction
    std::mutex m_settingsLock; // the two texts and what is known of the user's file
    bool m_settingsLoaded = false;
    IniText m_shipped;
    IniText m_user; // the user's file with the session's changes
    UserFile m_userFile = UserFile::None;
    std::string m_userConfigDir; // the user's settings folder, and the file in it
    std::string m_userConfig;
    std::function<void(wxString const&)> m_onUnsaved;
    bool m_unsavedDue = false;  // a notice is due
    bool m_unsavedTold = false; // and was given
};

extern CAppPref* g_pref;
