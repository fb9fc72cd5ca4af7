/*
 * Looks a text up in the loaded language first and falls back to the English table, with separate
 * lookups for plain and dialog texts.
 */
#include "DiscTexts.h"

#include "LangIds.h"
#include "Language.h"

namespace
{

wxString Builtin(unsigned long id, LangTextKind kind)
{
    LangTextInfo const* info = lang_FindText(id, kind);
    return info ? wxString::FromUTF8(info->english) : wxString();
}

} // namespace

wxString DiscText(unsigned long id)
{
    wxString const text = g_language ? g_language->GetString(id) : wxString();
    // An empty translation counts as missing; an id the table lacks too gives an empty string.
    return text.empty() ? Builtin(id, LANG_STRING) : text;
}

wxString DiscDialogText(unsigned long id)
{
    wxString const text = g_language ? g_language->GetDialogString(id) : wxString();
    return text.empty() ? Builtin(id, LANG_DIALOG) : text;
}
