/*
 * Loads one language file at a time and answers lookups of its texts by id. Init lists the files
 * and calls SetLanguage, which empties the tables and sends the chosen file through
 * ParseLanguageFile to ParseLanguageText. That sorts each entry line into the string, menu or
 * dialog array, which the getters then search. While loading, a text whose id is in the built-in
 * table must take the same printf arguments as the table says, or the English text replaces it.
 * ScanConversion does the reading of conversions for this check and for lang_FillConversion, which
 * inserts a value without calling printf.
 */
#include "Language.h"

#include "LangIds.h"

#include <wx/arrimpl.cpp>
#include <wx/dir.h>
#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/tokenzr.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string>
#include <vector>

// These macros must follow both wx/arrimpl.cpp and the full definition of the element class,
// because the code they generate copies and deletes elements.
WX_DEFINE_OBJARRAY(ElementArray);
WX_DEFINE_OBJARRAY(myStringArray);

KVXLanguage* g_language = nullptr;

wxString const KVXLanguage::m_strLangFileExt = ".lang";
wxString const KVXLanguage::DEFAULT_LANG_SELECTION = "english";
wxString const KVXLanguage::CODEPAGETAG = "CODEPAGE=";
wxString const KVXLanguage::LANGTAG = "LANGUAGE=";
wxString const KVXLanguage::SUBLANGTAG = "SUBLANG=";
wxString const KVXLanguage::LANGCODETAG = "LANGCODE=";
wxString const KVXLanguage::REVISIONTAG = "REVISION=";

// The row with locale 0 ends the scan in GetLangTable, so new rows go above it with a non-zero
// locale. The first row doubles as the result for an unknown name. Locale numbers are not unique
// (1028 stands twice).
tag_LangTable const KVXLanguage::s_langTable[] = {
    {"us", 1033, 33, "windows-1252", "", "enu"},
    {"hongkong", 1028, 30, "big5", "hk", "cht"},
    {"taiwan", 1028, 30, "big5", "tw", "cht"},
    {"china", 2052, 28, "bg2312", "cn", "chs"},
    {"france", 1036, 33, "windows-1252", "fr", "fra"},
    {"german", 1031, 33, "windows-1252", "de", "deu"},
    {"italy", 1040, 33, "windows-1252", "it", "ita"},
    {"japan", 1041, 27, "shift_jis", "jp", "jpn"},
    {"korea", 1042, 29, "ks_c_5601-1987", "kr", "kor"},
    {"spain", 3082, 33, "windows-1252", "es", "esn"},
    {"russia", 1049, 32, "windows-1251", "ru", "rus"},
    {"hungary", 1038, 31, "windows-1250", "hu", "hun"},
    {"esthonia", 1061, 31, "windows-1250", "ee", "eti"},
    {"greece", 1032, 34, "windows-1253", "gr", "ell"},
    {"", 0, 0, "", "", ""},
};

namespace
{

// Reads the number at the very start of text: "1252 x" gives 1252. Blanks are not skipped, and
// with no digits or a value too large for int the result is 0.
int LeadingNumber(wxString const& text)
{
    std::string s = text.utf8_string();
    int value = 0;
    std::from_chars(s.data(), s.data() + s.size(), value);
    return value;
}

// Reads a hexadecimal id after leading blanks; false when there is no digit or it exceeds 32 bits.
bool ParseHexId(wxString const& text, unsigned long& id)
{
    std::size_t i = 0;
    while (i < text.length() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    unsigned long value = 0;
    std::size_t digits = 0;
    for (; i < text.length(); ++i, ++digits) {
        wxUniChar c = text[i];
        int d;
        if (c >= '0' && c <= '9')
            d = static_cast<int>(c.GetValue() - '0');
        else if (c >= 'a' && c <= 'f')
            d = static_cast<int>(c.GetValue() - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            d = static_cast<int>(c.GetValue() - 'A' + 10);
        else
            break;
        value = value << 4 | static_cast<unsigned long>(d);
        // Tested after each digit, so value never needs more than 36 bits; this relies on an
        // unsigned long wider than 32 bits.
        if (value > 0xFFFFFFFFul) return false;
    }
    if (digits == 0) return false;
    id = value;
    return true;
}

// Appends the argument tokens of one conversion starting after its "%"; returns the index after it.
std::size_t ScanConversion(wxString const& f, std::size_t i, std::vector<std::string>& tokens)
{
    std::size_t const n = f.length();
    auto at = [&](std::size_t k) -> wxUniChar { return k < n ? f[k] : wxUniChar(0); };
    if (at(i) == '%') return i + 1;
    // A positional argument ("%1$s") cannot be checked against the callers' order.
    std::size_t k = i;
    while (at(k) >= '0' && at(k) <= '9')
        ++k;
    if (k > i && at(k) == '$') {
        tokens.push_back("!");
        return k + 1;
    }
    while (at(i) == '-' || at(i) == '+' || at(i) == ' ' || at(i) == '#' || at(i) == '0' || at(i) == '\'' ||
           at(i) == 'I')
        ++i;
    // A "*" takes an argument of its own. The "!" token makes lang_ConversionsMatch reject the
    // whole text, so the rest of the conversion is not read.
    if (at(i) == '*') {
        tokens.push_back("!");
        return i + 1;
    }
    while (at(i) >= '0' && at(i) <= '9')
        ++i;
    if (at(i) == '.') {
        ++i;
        if (at(i) == '*') {
            tokens.push_back("!");
            return i + 1;
        }
        while (at(i) >= '0' && at(i) <= '9')
            ++i;
    }
    // Length modifiers, by the size of the argument on this platform.
    std::string length;
    // h and hh leave length empty because such arguments are promoted to int: "%hd" and "%d" both
    // give "i", while "%ld", "%lld" and "%zu" all give "l".
    if (at(i) == 'h') {
        ++i;
        if (at(i) == 'h') ++i;
    } else if (at(i) == 'l') {
        length = "l";
        ++i;
        if (at(i) == 'l') ++i;
    } else if (at(i) == 'q' || at(i) == 'j' || at(i) == 'z' || at(i) == 't') {
        length = "l";
        ++i;
    } else if (at(i) == 'L') {
        length = "L";
        ++i;
    }
    wxUniChar c = at(i);
    if (c == 0) {
        tokens.push_back("!");
        return i;
    }
    // Characters beyond ASCII become "?" so that the narrowing cast cannot turn them into one of
    // the letters below.
    switch (static_cast<char>(c.GetValue() < 128 ? c.GetValue() : '?')) {
    case 'd':
    case 'i':
    case 'o':
    case 'u':
    case 'x':
    case 'X':
        tokens.push_back(length == "l" ? "l" : length.empty() ? "i" : "!");
        break;
    case 'c':
        tokens.push_back(length.empty() ? "i" : "!");
        break;
    case 'f':
    case 'F':
    case 'e':
    case 'E':
    case 'g':
    case 'G':
    case 'a':
    case 'A':
        tokens.push_back(length == "L" ? "Lf" : "f");
        break;
    case 's':
        tokens.push_back(length.empty() ? "s" : length == "l" ? "ls" : "!");
        break;
    case 'p':
        tokens.push_back("p");
        break;
    case 'm':
        break; // the error text, no argument
    default:
        tokens.push_back("!"); // %n and anything unknown
        break;
    }
    return i + 1;
}

} // namespace

wxString lang_FormatConversions(wxString const& format)
{
    std::vector<std::string> tokens;
    for (std::size_t i = 0; i < format.length();) {
        // ScanConversion never returns less than the index it was given, so the loop always
        // advances. "%s: %5.1f%%" yields "s,f".
        if (format[i] == '%')
            i = ScanConversion(format, i + 1, tokens);
        else
            ++i;
    }
    std::string joined;
    for (std::string const& t : tokens) {
        if (!joined.empty()) joined += ",";
        joined += t;
    }
    return wxString::FromUTF8(joined);
}

wxString lang_FillConversion(wxString const& text, wxString const& value)
{
    wxString out;
    bool filled = false;
    for (std::size_t i = 0; i < text.length();) {
        if (text[i] != '%') {
            out += text[i++];
            continue;
        }
        if (i + 1 < text.length() && text[i + 1] == '%') {
            out += '%';
            i += 2;
            continue;
        }
        std::vector<std::string> tokens;
        std::size_t const end = ScanConversion(text, i + 1, tokens);
        // Only the first conversion receives the value and later ones are dropped: "%d of %d" with
        // "3" gives "3 of ". The value itself is not scanned, so a "%" in a path stays as it is.
        if (!filled) {
            out += value;
            filled = true;
        }
        i = end;
    }
    if (!filled) out += (out.empty() ? "" : " ") + value;
    return out;
}

bool lang_ConversionsMatch(wxString const& text, char const* conversions)
{
    // Both sides go through the same scanner, so flags, width and precision make no difference:
    // "%5.1f" matches "%f". The extra test for "!" is needed because two unusable formats could
    // compare equal.
    wxString have = lang_FormatConversions(text);
    wxString want = lang_FormatConversions(wxString::FromUTF8(conversions != nullptr ? conversions : ""));
    return have == want && !have.Contains("!");
}

KVXLanguage::KVXLanguage() = default;
KVXLanguage::~KVXLanguage() = default;

bool KVXLanguage::Init(wxString const& baseFolder, wxString const& name)
{
    // The order matters: SearchLanguageFiles reads the base folder and appends to the list, which
    // is therefore cleared first, and SetLanguage accepts only listed names.
    m_strBaseFolder = baseFolder;
    m_arrLanguages.Clear();
    SearchLanguageFiles();
    SetLanguage(name);
    return true;
}

void KVXLanguage::SearchLanguageFiles()
{
    wxString folder = m_strBaseFolder + "/lang";
    std::vector<std::string> names;
    if (wxDir::Exists(folder)) {
        wxDir dir(folder);
        wxString file;
        for (bool more = dir.IsOpened() && dir.GetFirst(&file, "*" + m_strLangFileExt, wxDIR_FILES); more;
             more = dir.GetNext(&file)) {
            // Drops a file named just ".lang", whose language name would be empty, and one whose
            // extension differs in case.
            if (file.length() <= m_strLangFileExt.length() || !file.EndsWith(m_strLangFileExt)) continue;
            names.push_back(file.Left(file.length() - m_strLangFileExt.length()).utf8_string());
        }
    }
    std::sort(names.begin(), names.end());
    for (std::string const& n : names)
        m_arrLanguages.Add(wxString::FromUTF8(n));
}

bool KVXLanguage::SetLanguage(wxString const& name)
{
    m_arrMenus.Empty();
    m_arrStrings.Empty();
    m_arrDialogs.Empty();
    m_nFallbacks = 0;
    // A name of no file found (a stored value from elsewhere, or the unset one) takes the default
    // language's file, so that no text is left empty.
    wxString file;
    for (std::size_t i = 0; i < m_arrLanguages.GetCount() && file.empty(); ++i)
        if (m_arrLanguages[i] == name) file = name;
    // Takes the name as the list spells it, since ParseLanguageFile builds the path from it and
    // the file system may distinguish case.
    for (std::size_t i = 0; i < m_arrLanguages.GetCount() && file.empty(); ++i)
        if (m_arrLanguages[i].CmpNoCase(DEFAULT_LANG_SELECTION) == 0) file = m_arrLanguages[i];
    m_strLanguage = file.empty() ? DEFAULT_LANG_SELECTION : file;
    if (!file.empty()) ParseLanguageFile(file);
    return true;
}

void KVXLanguage::ParseLanguageFile(wxString const& name)
{
    wxString path = m_strBaseFolder + "/lang/" + name + m_strLangFileExt;
    if (!wxFileName::FileExists(path)) return;
    wxLogNull quiet;
    wxFFile file(path, "rb");
    if (!file.IsOpened()) return;
    std::string data;
    char chunk[8192];
    for (;;) {
        std::size_t n = file.Read(chunk, sizeof chunk);
        data.append(chunk, n);
        // A short read means the end of the file or an error; whatever was read up to then is
        // parsed.
        if (n < sizeof chunk) break;
    }
    ParseLanguageText(data.data(), data.size());
}

void KVXLanguage::ParseLanguageText(char const* data, std::size_t length)
{
    std::size_t start = 0;
    while (start < length) {
        std::size_t end = start;
        while (end < length && data[end] != '\n' && data[end] != '\r')
            ++end;
        std::string raw(data + start, end - start);
        start = end;
        if (start < length && data[start] == '\r') ++start; // CR or CR LF
        if (start < length && data[start] == '\n') ++start;

        wxString line = wxString::FromUTF8(raw.data(), raw.size());
        // FromUTF8 returns an empty string for invalid UTF-8; the line is then taken byte by byte
        // as characters 0 to 255 instead of being lost.
        if (line.empty() && !raw.empty()) line = wxString::From8BitData(raw.data(), raw.size());
        // Runs after the line ends were found, so a line feed made from "/n" stays inside its
        // text. There is no escape for a literal "/n".
        TranslateTab(line);

        int hash = line.Find('#');
        if (hash == wxNOT_FOUND) {
            if (line.StartsWith(CODEPAGETAG))
                m_nCodePage = LeadingNumber(line.Mid(CODEPAGETAG.length()));
            else if (line.StartsWith(LANGTAG))
                m_nLanguage = LeadingNumber(line.Mid(LANGTAG.length()));
            else if (line.StartsWith(SUBLANGTAG))
                m_nSubLang = LeadingNumber(line.Mid(SUBLANGTAG.length()));
            else if (line.StartsWith(LANGCODETAG))
                m_strLangCode = line.Mid(LANGCODETAG.length());
            continue;
        }

        LangTextKind kind = LANG_STRING;
        // The letter must directly follow the first "#": #M1F# is menu text 31, #1F# is string 31.
        // As "D" is also a hexadecimal digit, a string id beginning with it has to be written in
        // lower case or with a leading zero, or it is read as a dialog id.
        if (line.Find('M') == hash + 1)
            kind = LANG_MENU;
        else if (line.Find('D') == hash + 1)
            kind = LANG_DIALOG;
        int lastHash = line.Find('#', true);
        if (lastHash <= 2) continue;
        int idStart = hash + (kind == LANG_STRING ? 1 : 2);
        // The last "#" may lie in the text itself: #M1F# "File#Edit" gives 1F# "File here, and
        // ParseHexId still reads 1F because it stops at the first character that is no digit.
        wxString idText = lastHash > hash ? line.Mid(idStart, lastHash - idStart) : line.Mid(idStart);
        unsigned long id = 0;
        if (!ParseHexId(idText, id)) continue;

        int firstQuote = line.Find('"');
        int lastQuote = line.Find('"', true);
        if (lastQuote <= 2) continue;
        // Runs from the first to the last quote, so quotes inside the text survive; with a single
        // quote the text goes to the end of the line.
        wxString text = firstQuote == lastQuote ? line.Mid(firstQuote + 1)
                                                : line.Mid(firstQuote + 1, lastQuote - firstQuote - 1);

        // An id absent from the built-in table is stored unchecked. For a known one, a mismatch
        // would make a printf read arguments of the wrong type or number.
        if (LangTextInfo const* known = lang_FindText(id, kind)) {
            if (!lang_ConversionsMatch(text, known->conversions)) {
                fprintf(
                    stderr,
                    "\nlanguage text %lu does not take the arguments \"%s\"; the built-in text is used.\n",
                    id, known->conversions);
                text = wxString::FromUTF8(known->english);
                ++m_nFallbacks;
            }
        }
        ElementArray& target = kind == LANG_MENU     ? m_arrMenus
                               : kind == LANG_DIALOG ? m_arrDialogs
                                                     : m_arrStrings;
        // Repeated ids are all added; Lookup returns the first match, so the earliest line wins.
        target.Add(CLangElement(id, text));
    }
}

wxString KVXLanguage::Lookup(ElementArray const& array, unsigned long id)
{
    // Builds a new string from the characters instead of copying the wxString, so the result
    // shares no storage with the table even where copies share a buffer. Two threads may be
    // looking up at once.
    for (std::size_t i = 0; i < array.GetCount(); ++i)
        if (array[i].m_id == id) return wxString(array[i].m_text.wc_str(), array[i].m_text.length());
    return wxString();
}

wxString KVXLanguage::GetString(unsigned long id) const
{
    return Lookup(m_arrStrings, id);
}
wxString KVXLanguage::GetSubMenuItem(unsigned long id) const
{
    return Lookup(m_arrMenus, id);
}
wxString KVXLanguage::GetDialogString(unsigned long id) const
{
    return Lookup(m_arrDialogs, id);
}

wxString KVXLanguage::GetMainMenuItem(unsigned long id, unsigned long field) const
{
    // The '\0' turns off wxSplit's backslash escape, so every "#" separates. Empty fields keep
    // their place: in "File##Burn" field 2 is "Burn".
    wxArrayString fields = wxSplit(GetSubMenuItem(id), '#', '\0');
    return field < fields.GetCount() ? fields[field] : wxString();
}

wxString KVXLanguage::GetLanguageString(unsigned long index) const
{
    return index < m_arrLanguages.GetCount() ? m_arrLanguages[index] : wxString();
}

wxString KVXLanguage::GetLangFilename(KVXLanguage* tables, wxString name, bool /*flag*/)
{
    wxString code = tables != nullptr ? tables->GetLangCode() : wxString();
    if (code.empty()) return name;
    int slash = name.Find('/', true);
    int dot = name.Find('.', true);
    // A dot before the last slash belongs to a folder. With code "fra", "Help.html" becomes
    // "Help_fra.html" and "a.b/readme" becomes "a.b/readme_fra".
    if (dot == wxNOT_FOUND || dot < slash) return name + "_" + code;
    return name.Left(dot) + "_" + code + name.Mid(dot);
}

wxString KVXLanguage::MakeLangString(KVXLanguage& tables, wxString text)
{
    // Unlike GetLangFilename, this adds the "_" even when the code is empty.
    return text + "_" + tables.GetLangCode();
}

void KVXLanguage::TranslateTab(wxString& text)
{
    text.Replace("/t", "\t");
    text.Replace("/n", "\n");
    text.Replace("/r", "\r");
}

void KVXLanguage::EncodeTab(wxString& text) const
{
    text.Replace("\t", "/t");
    text.Replace("\n", "/n");
    text.Replace("\r", "/r");
}

wxString KVXLanguage::GetRevisionLevel(wxString const& name)
{
    wxLogNull quiet;
    wxFFile file(m_strBaseFolder + "/lang/" + name + m_strLangFileExt, "rb");
    return "0.0";
}

bool KVXLanguage::GetLangTable(wxString name, tag_LangTable& row)
{
    for (tag_LangTable const* r = s_langTable; r->locale != 0; ++r) {
        // The comparison respects case. row is written on both paths, so only the return value
        // tells a match from the default.
        if (name == r->name) {
            row = *r;
            return true;
        }
    }
    row = s_langTable[0];
    return false;
}
