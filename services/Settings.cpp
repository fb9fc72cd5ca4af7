/*
 * Defines the records of the settings and reads and writes them as text in the g_pref store. Every
 * typed access ends in Text or SetText: Flag goes through Number, which parses what Text returns,
 * and SetFlag and SetNumber format their value for SetText. None of them looks at the record's
 * type, so the caller must pick the function that fits the key.
 */
#include "Settings.h"

#include "AppPref.h"

#include <charconv>
#include <string>

namespace settings
{

namespace
{

constexpr char kUserChoices[] = "DVDConfig";
constexpr char kLinks[] = "LinkStuff";

} // namespace

// These constants are visible to other files only because Settings.h declares them extern first. A
// new key needs that declaration, a definition here and an entry in AllKeys.
Key const kLanguage{kUserChoices, "language", Type::Text, "Undifined"};
Key const kVideoFormat{kUserChoices, "videoformat", Type::Text, "NTSC"};
Key const kVideoQuality{kUserChoices, "videoquality", Type::Text, "High"};
Key const kAspectRatio{kUserChoices, "aspectration", Type::Text, "4:3"};
Key const kResizeMethod{kUserChoices, "resizemethod", Type::Text, "Letterbox"};
Key const kAddChapter{kUserChoices, "addchapter", Type::Flag, "1"};
Key const kChapterMinutes{kUserChoices, "chapterminutes", Type::Number, "5"};
Key const kSkipMenu{kUserChoices, "skipmenu", Type::Flag, "0"};
Key const kVideoMiniature{kUserChoices, "videominiature", Type::Flag, "0"};
Key const kDurationSeconds{kUserChoices, "durationseconds", Type::Number, "5"};
Key const kTemp{kUserChoices, "temp", Type::Text, ""};
Key const kDeleteTemp{kUserChoices, "deletetemp", Type::Flag, "1"};
Key const kCompanyLongName{kLinks, "CompanyLongName", Type::Text, "The Palodrem Project"};
Key const kCompanyUrl{kLinks, "CompanyUrl", Type::Text, "https://palodrem.example.org/"};
Key const kCopyRight{kLinks, "CopyRight", Type::Text,
                     "Copyright (C) 2026 The Palodrem Project. Free to use and share."};
Key const kProductVersion{kLinks, "ProductVersion", Type::Text, "1.0"};
Key const kHtmlHelp{kLinks, "HtmlHelp", Type::Text, "Palodrem_Help.html"};
Key const kFeedBack{kLinks, "FeedBack", Type::Text, "https://palodrem.example.org/feedback"};

std::span<Key const* const> AllKeys()
{
    // Static because the returned span only points at the array and does not own it.
    static Key const* const keys[] = {
        &kLanguage,        &kVideoFormat, &kVideoQuality,   &kAspectRatio,     &kResizeMethod, &kAddChapter,
        &kChapterMinutes,  &kSkipMenu,    &kVideoMiniature, &kDurationSeconds, &kTemp,         &kDeleteTemp,
        &kCompanyLongName, &kCompanyUrl,  &kCopyRight,      &kProductVersion,  &kHtmlHelp,     &kFeedBack,
    };
    return keys;
}

wxString Text(Key const& key)
{
    return g_pref ? g_pref->GetString(key.name, key.section, wxString()) : wxString();
}

int Number(Key const& key)
{
    std::string const text = Text(key).utf8_string();
    std::size_t digits = 0;
    // Only digits are passed on, so "5 min" reads as 5, while "-3" has no leading digit and reads
    // as 0. A number too large for int also gives 0.
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9')
        ++digits;
    int value = 0;
    auto const [end, ec] = std::from_chars(text.data(), text.data() + digits, value);
    return ec == std::errc() && end != text.data() ? value : 0;
}

bool Flag(Key const& key)
{
    return Number(key) == 1;
}

bool SetText(Key const& key, wxString const& value)
{
    return g_pref && g_pref->PutString(key.name, value, key.section);
}

bool SetFlag(Key const& key, bool on)
{
    return SetText(key, on ? "1" : "0");
}

bool SetNumber(Key const& key, int value)
{
    return SetText(key, wxString::Format("%d", value));
}

} // namespace settings
