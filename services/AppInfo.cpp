#include "AppInfo.h"

#include "AppPref.h"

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
    if (g_pref == nullptr) return;
    _AppInfo info;
    wxString const section = "LinkStuff";
    info.m_strCompanyName = g_pref->GetString("CompanyLongName", section, "");
    info.m_strCompanyUrl = g_pref->GetString("CompanyUrl", section, "");
    info.m_strFeedBack = g_pref->GetString("FeedBack", section, "");
    info.m_strCopyRight = g_pref->GetString("CopyRight", section, "");
    info.m_strProductVersion = g_pref->GetString("ProductVersion", section, "");
    info.m_strHtmlHelp = g_pref->GetString("HtmlHelp", section, "");
    info.m_strProductTitle = APP_PRODUCT_TITLE;
    g_pref->SetAppInfo(&info);
}
