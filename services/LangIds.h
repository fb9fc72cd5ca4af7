// The one table of every language text the program uses: its id, kind, meaning, built-in
// English text and the printf conversions callers pass (in order). Every language file carries
// each of them with the same conversions.
#pragma once

#include <cstddef>

enum LangTextKind {
    LANG_STRING = 0, // plain text: KVXLanguage::GetString, written "#<hex>#" in the files
    LANG_MENU = 1,   // menu text: KVXLanguage::GetSubMenuItem, written "#M<hex>#"
    LANG_DIALOG = 2, // dialog text: KVXLanguage::GetDialogString, written "#D<hex>#"
};

struct LangTextInfo {
    unsigned long id;
    LangTextKind kind;
    char const* meaning;
    char const* english;     // the built-in text, also the fallback of a bad translation
    char const* conversions; // the conversions, as in a format: "" none, "%s%d" a text then an int
};

// The table, in id order within each kind.
LangTextInfo const* lang_TextTable(std::size_t* count);
// The entry of the id and kind, or null.
LangTextInfo const* lang_FindText(unsigned long id, LangTextKind kind);
