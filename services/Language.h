// The language tables: one language file of the bundle's "lang" folder, answering lookups of
// plain strings, menu texts and dialog texts by id. One instance, g_language.
//
// Lookups may come from the GUI thread and the generation thread; the tables change only in
// Init and SetLanguage, on the GUI thread, while no run goes on. Each lookup returns its own copy.
#pragma once

#include "TextIds.h" // the ids, by name

#include <wx/dynarray.h>
#include <wx/object.h>
#include <wx/string.h>

class wxMenu;
class wxMenuBar;
class wxWindow;

class CLangElement
{
  public:
    CLangElement(unsigned long id = 0, wxString const& text = wxString()) : m_id(id), m_text(text) {}
    unsigned long m_id; // 32-bit id
    wxString m_text;
};

WX_DECLARE_OBJARRAY(CLangElement, ElementArray);
WX_DECLARE_OBJARRAY(wxString, myStringArray);

// A locale record of the built-in table.
struct tag_LangTable {
    char name[256];
    int locale;   // Windows locale number
    int encoding; // the toolkit's font-encoding number
    char charset[256];
    char country[256];
    char abbreviation[8];
};

class KVXLanguage : public wxObject
{
  public:
    static wxString const m_strLangFileExt;       // ".lang"
    static wxString const DEFAULT_LANG_SELECTION; // "english"
    static wxString const CODEPAGETAG;            // "CODEPAGE="
    static wxString const LANGTAG;                // "LANGUAGE="
    static wxString const SUBLANGTAG;             // "SUBLANG="
    static wxString const LANGCODETAG;            // "LANGCODE="
    static wxString const REVISIONTAG;            // "REVISION="
    static tag_LangTable const s_langTable[];     // 14 rows, then a row with locale 0

    KVXLanguage();
    ~KVXLanguage() override;

    // Sets the base folder (the resources folder), lists its "lang/*.lang" files, then
    // SetLanguage(name). Returns true.
    bool Init(wxString const& baseFolder, wxString const& name);
    // Fills the language list, sorted byte-wise.
    void SearchLanguageFiles();
    // Empties the tables, then parses the file of name when it is in the list (names compare
    // with case), else the file of the default language (the list's "english", in any case).
    // The current name becomes that of the file parsed; "english" when there is none. Returns true.
    bool SetLanguage(wxString const& name);
    // Adds the entries of "<base>/lang/<name>.lang"; a file that cannot be opened adds nothing.
    // A text whose printf conversions differ from the built-in table's is replaced by the
    // built-in English text.
    void ParseLanguageFile(wxString const& name);
    // Adds the entries of the lines of one language file (UTF-8 bytes).
    void ParseLanguageText(char const* data, std::size_t length);

    // The text of the first element with the id; empty when there is none.
    wxString GetString(unsigned long id) const;
    wxString GetSubMenuItem(unsigned long id) const;
    wxString GetDialogString(unsigned long id) const;
    // Field `field` (from 0) of the menu text of the id, between "#" separators; empty when absent.
    wxString GetMainMenuItem(unsigned long id, unsigned long field) const;

    wxString GetLanguage() const { return m_strLanguage; }
    wxString GetLangCode() const { return m_strLangCode; }
    // The index-th name of the language list; empty for an index beyond it.
    wxString GetLanguageString(unsigned long index) const;
    // The number of languages found by Init.
    std::size_t GetLanguageCount() const { return m_arrLanguages.GetCount(); }
    int GetCodePage() const { return m_nCodePage; }
    int GetSubLang() const { return m_nSubLang; }
    int GetLangNumber() const { return m_nLanguage; }
    // Texts of the loaded file replaced by their built-in English text since the last SetLanguage.
    std::size_t GetFallbackCount() const { return m_nFallbacks; }

    // The language variant of a file name: "_" and the code before its last "." (appended when it
    // has none); the name unchanged when the code is empty or tables is null. flag: no effect.
    static wxString GetLangFilename(KVXLanguage* tables, wxString name, bool flag = false);
    // text + "_" + code.
    static wxString MakeLangString(KVXLanguage& tables, wxString text);
    // "/t", "/n", "/r" become tab, line feed, carriage return; EncodeTab does the reverse.
    static void TranslateTab(wxString& text);
    void EncodeTab(wxString& text) const;
    wxString GetRevisionLevel(wxString const& name);
    static wxString AsciiToUnicode(wxString const& text) { return text; }
    void ReportMissingID(int, wxString const&, int) const {}

    // The window half, in services_gui (LanguageWindows.cpp): GUI thread only.
    // Gives the window, then every child depth first, the string whose id equals its id, when
    // that string is not empty. Returns true.
    bool InitDialogStrings(wxWindow* window, long flag = 0);
    // Relabels every item with an id of 0 or more (submenus first) from the menu texts, unless the
    // text is empty or the id lies in 33006 to 33020.
    void SetLangMenu(wxMenu* menu, int = 0, int = 0);
    // Titles of the top menus 0..4 from the menu texts txt::kMenuBarAdd, kMenuBarEdit,
    // kMenuBarBurn, kMenuBarSettings and kMenuBarHelp, each followed by SetLangMenu.
    void SetMenuBar(wxMenuBar* menuBar);
    bool TranslateMenu(wxMenu*, int, bool) { return true; }
    // Copies the row named exactly `name`; with none, the first row and false.
    static bool GetLangTable(wxString name, tag_LangTable& row);

  private:
    static wxString Lookup(ElementArray const& array, unsigned long id);

    wxString m_strLanguage;
    myStringArray m_arrLanguages;
    ElementArray m_arrMenus;
    ElementArray m_arrStrings;
    ElementArray m_arrDialogs;
    wxString m_strBaseFolder;
    int m_nCodePage = 0;
    int m_nSubLang = 0;
    int m_nLanguage = 0;
    wxString m_strLangCode;
    std::size_t m_nFallbacks = 0;
};

// The printf conversions of a format, one token per argument it consumes ("s", "i", "li",
// "lli", "f", ...), joined by ","; "!" when the format holds a conversion that is never safe
// with a translated text (%n, "*" widths, positional arguments, unknown letters).
wxString lang_FormatConversions(wxString const& format);

// True when text consumes the same arguments, in the same order, as the conversions "%s%d"-style
// specification.
bool lang_ConversionsMatch(wxString const& text, char const* conversions);

// text with its first conversion ("%d", "%s", "%5.1f", ...) replaced by value; every "%%" becomes
// "%". A translated text with a number or a path goes through this, never through a printf.
// Text without a conversion comes back with value appended after a space.
wxString lang_FillConversion(wxString const& text, wxString const& value);

extern KVXLanguage* g_language;
