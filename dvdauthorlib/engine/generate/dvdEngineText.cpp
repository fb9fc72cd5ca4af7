/*
 * Looks a text up by id in the loaded language, falls back to the built-in English, and formats it
 * on request. dvdEngineFormat takes its format from dvdEngineText, so a translation reaches
 * vsnprintf only after its conversions matched the known ones.
 */
#include "dvdEngineText.h"

#include "LangIds.h"
#include "Language.h"

#include <cstdarg>
#include <cstdio>

namespace
{

constexpr size_t kTextBytes = 2048; // longest formatted stage text or question

} // namespace

std::string dvdEngineText(unsigned long id)
{
    LangTextInfo const* known = lang_FindText(id, LANG_STRING);
    if (g_language) {
        wxString const text = g_language->GetString(id);
        if (!text.empty() && (!known || lang_ConversionsMatch(text, known->conversions)))
            return std::string(text.utf8_str());
    }
    return known && known->english ? known->english : "";
}

std::string dvdEngineFormat(unsigned long id, ...)
{
    std::string const format = dvdEngineText(id);
    if (!lang_FindText(id, LANG_STRING)) return format; // arguments unknown: never used as a format
    char text[kTextBytes];
    va_list args;
    va_start(args, id);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    int const written = vsnprintf(text, sizeof text, format.c_str(), args);
#pragma GCC diagnostic pop
    va_end(args);
    // A result that does not fit is cut to 2047 bytes; a formatting error gives an empty text.
    return written < 0 ? std::string() : std::string(text);
}
