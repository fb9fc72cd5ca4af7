// Every key of config.ini, declared once with its section, type and the value the bundle ships,
// and the typed reads and writes of them through g_pref. No other file names a key or a section
// of config.ini (a test keeps it so).
//
// Every read is of the user's file, then the shipped one (CAppPref). A key in neither file, or
// no g_pref, reads as the empty text, false or 0, not as the shipped value: the shipped value
// only comes through the shipped file. Flags and numbers are read from the text's leading
// decimal digits (0 without any); a flag is on when that number is 1 and is written "1" or "0";
// numbers are written as decimal text. Writes go to the user's file; each returns true when the
// value was written and the file saved, and the value holds for the session either way. Any
// thread may call them (the store reads both files once and keeps them in memory).
#pragma once

#include <wx/string.h>

#include <span>

namespace settings
{

enum class Type {
    Text,
    Flag,   // "1" on, "0" off
    Number, // decimal text
};

struct Key {
    char const* section;
    char const* name; // compared without regard to case ("language" and "Language" are one key)
    Type type;
    char const* shipped; // the value of the bundle's config.ini
};

// Section "DVDConfig": the user's choices, written by the preferences dialog.
extern Key const kLanguage;       // the language file's name without ".lang"
extern Key const kVideoFormat;    // "NTSC" or "PAL"
extern Key const kVideoQuality;   // "High", "Medium" or "Low"
extern Key const kAspectRatio;    // "4:3" or "16:9"
extern Key const kResizeMethod;   // "Letterbox", "Pan and Scan" or "Full Screen"
extern Key const kAddChapter;     // chapter marks every kChapterMinutes
extern Key const kChapterMinutes; // minutes between chapter marks
extern Key const kSkipMenu;       // the disc starts with its first title
extern Key const kVideoMiniature; // moving menu thumbnails of kDurationSeconds
extern Key const kDurationSeconds;
extern Key const kTemp;       // the temporary root folder; "" or a relative path: the default one
extern Key const kDeleteTemp; // the work folders go when the progress dialog closes
// Section "LinkStuff": the about dialog's and the help menu's texts and links, never written.
extern Key const kCompanyLongName;
extern Key const kCompanyUrl;
extern Key const kCopyRight;
extern Key const kProductVersion;
extern Key const kHtmlHelp; // the help page's file name in Contents/Resources
extern Key const kFeedBack;

// Every key above, in the shipped file's order.
std::span<Key const* const> AllKeys();

// Any key by its record (the preferences dialog shows some as the stored text).
wxString Text(Key const& key);
bool Flag(Key const& key);
int Number(Key const& key);
bool SetText(Key const& key, wxString const& value);
bool SetFlag(Key const& key, bool on);
bool SetNumber(Key const& key, int value);

// The same by name.
inline wxString Language()
{
    return Text(kLanguage);
}
inline bool SetLanguage(wxString const& name)
{
    return SetText(kLanguage, name);
}
inline wxString VideoFormat()
{
    return Text(kVideoFormat);
}
inline bool SetVideoFormat(wxString const& value)
{
    return SetText(kVideoFormat, value);
}
inline wxString VideoQuality()
{
    return Text(kVideoQuality);
}
inline bool SetVideoQuality(wxString const& value)
{
    return SetText(kVideoQuality, value);
}
inline wxString AspectRatio()
{
    return Text(kAspectRatio);
}
inline bool SetAspectRatio(wxString const& value)
{
    return SetText(kAspectRatio, value);
}
inline wxString ResizeMethod()
{
    return Text(kResizeMethod);
}
inline bool SetResizeMethod(wxString const& value)
{
    return SetText(kResizeMethod, value);
}
inline bool AddChapter()
{
    return Flag(kAddChapter);
}
inline bool SetAddChapter(bool on)
{
    return SetFlag(kAddChapter, on);
}
inline int ChapterMinutes()
{
    return Number(kChapterMinutes);
}
inline bool SetChapterMinutes(int minutes)
{
    return SetNumber(kChapterMinutes, minutes);
}
inline bool SkipMenu()
{
    return Flag(kSkipMenu);
}
inline bool SetSkipMenu(bool on)
{
    return SetFlag(kSkipMenu, on);
}
inline bool VideoMiniature()
{
    return Flag(kVideoMiniature);
}
inline bool SetVideoMiniature(bool on)
{
    return SetFlag(kVideoMiniature, on);
}
inline int DurationSeconds()
{
    return Number(kDurationSeconds);
}
inline bool SetDurationSeconds(int seconds)
{
    return SetNumber(kDurationSeconds, seconds);
}
inline wxString Temp()
{
    return Text(kTemp);
}
inline bool SetTemp(wxString const& path)
{
    return SetText(kTemp, path);
}
inline bool DeleteTemp()
{
    return Flag(kDeleteTemp);
}
inline bool SetDeleteTemp(bool on)
{
    return SetFlag(kDeleteTemp, on);
}

inline wxString CompanyLongName()
{
    return Text(kCompanyLongName);
}
inline wxString CompanyUrl()
{
    return Text(kCompanyUrl);
}
inline wxString CopyRight()
{
    return Text(kCopyRight);
}
inline wxString ProductVersion()
{
    return Text(kProductVersion);
}
inline wxString HtmlHelp()
{
    return Text(kHtmlHelp);
}
inline wxString FeedBack()
{
    return Text(kFeedBack);
}

} // namespace settings
