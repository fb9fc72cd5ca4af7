// The application-information record: product title and the texts and links of config.ini
// (settings::kCompanyLongName and the keys after it).
#pragma once

#include <wx/string.h>

// The product title shown in window titles and message boxes.
extern char const APP_PRODUCT_TITLE[];

struct _AppInfo {
    _AppInfo() = default;
    _AppInfo& operator=(_AppInfo const&) = default;
    ~_AppInfo() = default;

    wxString m_strCompanyName;    // CompanyLongName: the about dialog's link text
    wxString m_strCompanyUrl;     // CompanyUrl: the address that link opens
    wxString m_strProductTitle;   // always APP_PRODUCT_TITLE once filled
    wxString m_strFeedBack;       // FeedBack: the feedback link
    wxString m_strCopyRight;      // CopyRight: a line of the about dialog
    wxString m_strProductVersion; // ProductVersion
    wxString m_strHtmlHelp;       // HtmlHelp: the help page's file name in Contents/Resources
};

// Language codes passed to InitAppInfo (derived from the stored language name).
enum {
    APP_LANG_OTHER = 0,
    APP_LANG_JAPANESE = 1,
    APP_LANG_CHINESE = 2,
    APP_LANG_DEUTSCH = 3,
};

// The language code of a language name: 2 for a name beginning with "Chinese", 1 "Japanese",
// 3 "Deutsch", 0 any other (case-insensitive prefixes).
unsigned int AppLangCode(wxString const& languageName);

// Builds a fresh record from the links of config.ini and the fixed product title and
// stores it in g_pref. The code does not change the record.
void InitAppInfo(unsigned int languageCode);
