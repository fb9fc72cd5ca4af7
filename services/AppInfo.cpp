/*
 * Fills a record with the company texts from the settings and the fixed title for g_pref, and
 * turns language names into codes.
 */
#include "AppInfo.h"

#include "AppPref.h"
#include "Settings.h"

char const APP_PRODUCT_TITLE[] = "Quorvane Palodrome";

unsigned int AppLangCode(wxString const& languageName)
{
    wxString name = languageName.Lower();
    if (name.StartsWith("chinese")) return APP_LANG_CHINESE;
    if (name.StartsWith("japanese")) return APP_LANG_JAPANESE;
    if (name.StartsWith("deutsch")) return APP_LANG_DEUTSCH;
    return APP_LANG_OTHER;
}

void InitAppInfo(unsigned int /*languageCode*/)
{
    // g_pref has to be set before this call, or nothing is stored.
    if (g_pref == nullptr) return;
    _AppInfo info;
    info.m_strCompanyName = settings::CompanyLongName();
    info.m_strCompanyUrl = settings::CompanyUrl();
    info.m_strFeedBack = settings::FeedBack();
    info.m_strCopyRight = settings::CopyRight();
    info.m_strProductVersion = settings::ProductVersion();
    info.m_strHtmlHelp = settings::HtmlHelp();
    info.m_strProductTitle = APP_PRODUCT_TITLE;
    // Passing a local is enough, because SetAppInfo copies the record.
    g_pref->SetAppInfo(&info);
}
