/*
 * Covers the language tables from parsing to use: texts go in by id, either from a string through
 * Parsed or from .lang files through Init and SetLanguage, and come out of separate tables for
 * strings, menus and dialogs. A translation whose printf conversions differ from those of the
 * built-in table is replaced by the English text, because callers pass arguments to match that
 * table. The last tests hold the shipped files and the built-in table itself to the same rule.
 */
#include "Language.h"

#include "LangIds.h"
#include "testsupport.h"

#include <filesystem>
#include <gtest/gtest.h>

#include <wx/init.h>

#include <string>

using testsupport::TempDir;

namespace
{

std::string Str(wxString const& s)
{
    return s.utf8_string();
}

// Fills the tables from memory without Init, so no language folder is involved. The length is
// passed along with the bytes.
KVXLanguage Parsed(std::string const& text)
{
    KVXLanguage tables;
    tables.ParseLanguageText(text.data(), text.size());
    return tables;
}

// Found from the source folder set at build time, so the tests read the real resources whatever
// the working directory is.
std::string const kResources = std::string(PALODREM_TEST_SOURCE_DIR) + "/../../resources";

} // namespace

TEST(LanguageParser, IdLinesAndTheirEdgeCases)
{
    // Ids are hexadecimal: 75CD is 30157 and 7000 is 28672. A leading M or D sends the text to the
    // menu or dialog table. The text runs from the first quote to the last one on the line, or to
    // the line's end if none closes it. A one-digit id is not taken, and of two lines with the
    // same id the first stays.
    KVXLanguage t = Parsed("#75CD# \"About\"\n"
                           "#M7000# \"Add\"\n"
                           "#D860418# \"Checking\"\n"
                           "#5# \"single digit\"\n"
                           "#15# \"two digits\"\n"
                           "#75CE# \"line/nbreak and/ttab\"\n"
                           "#75CF# \"keeps\\nbackslash\"\n"
                           "#75D0# \"say \"hi\" now\" trailing\n"
                           "#75D1# \"open to the end\n"
                           "#75D2# no quotes\n"
                           "#zz# \"no hex id\"\n"
                           "#75CD# \"second copy\"\n"
                           "#  75D3 # \"blank before the id\"\n");
    struct Case {
        unsigned long id;
        char const* text;
    } const strings[] = {
        {30157, "About"},
        {5, ""},
        {0x15, "two digits"},
        {0x75CE, "line\nbreak and\ttab"},
        {0x75CF, "keeps\\nbackslash"},
        {0x75D0, "say \"hi\" now"},
        {0x75D1, "open to the end"},
        {0x75D2, ""},
        {0x75D3, "blank before the id"},
        {99999, ""},
    };
    for (Case const& c : strings)
        EXPECT_EQ(c.text, Str(t.GetString(c.id))) << c.id;
    EXPECT_EQ("Add", Str(t.GetSubMenuItem(28672)));
    // The same id asked of another table gives an empty text, so the three kinds do not mix.
    EXPECT_EQ("", Str(t.GetString(28672)));
    EXPECT_EQ("Checking", Str(t.GetDialogString(0x860418)));
    EXPECT_EQ("", Str(t.GetString(0x860418)));
    EXPECT_EQ("", Str(t.GetDialogString(30157)));
}

TEST(LanguageParser, HeadersAndLineEnds)
{
    // Mixes CRLF, CR and LF in one text and leaves the last line without an end. The second,
    // lower-case codepage line must not change the 65001 read before.
    KVXLanguage t = Parsed("CODEPAGE=65001\r\nLANGUAGE=7\rSUBLANG=1\r\nLANGCODE=de\nREVISION=3\n"
                           "codepage=9\n#75CD# \"crlf\"\r\n#75CE# \"cr\"\r#75CF# \"last\"");
    EXPECT_EQ(65001, t.GetCodePage());
    EXPECT_EQ(7, t.GetLangNumber());
    EXPECT_EQ(1, t.GetSubLang());
    EXPECT_EQ("de", Str(t.GetLangCode()));
    EXPECT_EQ("crlf", Str(t.GetString(0x75CD)));
    EXPECT_EQ("cr", Str(t.GetString(0x75CE)));
    EXPECT_EQ("last", Str(t.GetString(0x75CF)));
}

TEST(LanguageFormats, ConversionSignatures)
{
    // The signature has one letter per argument: i for int, l for the longer integers, s for text
    // and f for floating point. Anything not accepted gives "!", such as %n, which writes through
    // a pointer, or a star, which takes an extra argument.
    struct Case {
        char const* format;
        char const* conversions;
    } const cases[] = {
        {"plain", ""},
        {"100%% sure", ""},
        {"%d of %d", "i,i"},
        {"%s needs %5.1f MB", "s,f"},
        {"%-3ld %llu %zu", "l,l,l"},
        {"%c%hhd", "i,i"},
        {"%n", "!"},
        {"%*d", "!"},
        {"%.*s", "!"},
        {"%1$s", "!"},
        {"ends in %", "!"},
        {"%y", "!"},
    };
    for (Case const& c : cases)
        EXPECT_EQ(c.conversions, Str(lang_FormatConversions(c.format))) << c.format;
    EXPECT_TRUE(lang_ConversionsMatch("Seite %d", "%d"));
    // %i and %d have the same signature, and the plain text around the conversions does not
    // matter; their order does, as the next check shows.
    EXPECT_TRUE(lang_ConversionsMatch("%s: %i MB", "%s%d"));
    EXPECT_FALSE(lang_ConversionsMatch("%d: %s MB", "%s%d"));
    EXPECT_FALSE(lang_ConversionsMatch("only %s", "%s%d"));
    EXPECT_FALSE(lang_ConversionsMatch("%n", ""));
}

TEST(LanguageFormats, BadTranslationFallsBackToTheBuiltInText)
{
    // 30136 takes two ints, 30137 one text, 30157 none.
    KVXLanguage t = Parsed("#75B8# \"Titel %s von %d\"\n#75B9# \"fehlt: %s\"\n#75CD# \"100% %n\"\n");
    LangTextInfo const* info = lang_FindText(30136, LANG_STRING);
    ASSERT_NE(nullptr, info);
    EXPECT_EQ(info->english, Str(t.GetString(30136)));
    EXPECT_EQ("fehlt: %s", Str(t.GetString(30137)));
    EXPECT_EQ(lang_FindText(30157, LANG_STRING)->english, Str(t.GetString(30157)));
    // Two of the three texts were replaced: the first had %s where an int is due, the last had a
    // conversion where none belongs. The middle one fits and stays German.
    EXPECT_EQ(2u, t.GetFallbackCount());
    // Format gets two ints here, which would not suit the %s of the rejected translation.
    EXPECT_EQ("Converting title 3 of 7", Str(wxString::Format(t.GetString(30136), 3, 7)));
}

TEST(LanguageTables, InitListsSetsAndFallsBack)
{
    TempDir tmp;
    std::filesystem::create_directories(tmp / "lang");
    testsupport::write_file(tmp / "lang/English.lang", "LANGCODE=en\n#75CD# \"About\"\n");
    testsupport::write_file(tmp / "lang/Deutsch.lang", "LANGCODE=de\n#75CD# \"\xC3\x9C"
                                                       "ber\"\n#M7000# \"A#B#C\"\n");
    testsupport::write_file(tmp / "lang/Chinese(Simplified).lang",
                            "LANGCODE=zh\n#75CD# \"\xE5\x85\xB3\xE4\xBA\x8E\"\n");
    // Not a .lang file, so it must not appear among the three languages, which are listed by name
    // in sorted order.
    testsupport::write_file(tmp / "lang/notes.txt", "");
    KVXLanguage t;
    ASSERT_TRUE(t.Init(tmp.path(), "Deutsch"));
    ASSERT_EQ(3u, t.GetLanguageCount());
    EXPECT_EQ("Chinese(Simplified)", Str(t.GetLanguageString(0)));
    EXPECT_EQ("Deutsch", Str(t.GetLanguageString(1)));
    EXPECT_EQ("English", Str(t.GetLanguageString(2)));
    EXPECT_EQ("", Str(t.GetLanguageString(3)));
    EXPECT_EQ("Deutsch", Str(t.GetLanguage()));
    EXPECT_EQ("\xC3\x9C"
              "ber",
              Str(t.GetString(30157)));
    // The parts of a menu text are split at # and counted from 0, so index 1 of A#B#C is B. An
    // index past the end gives an empty text.
    EXPECT_EQ("B", Str(t.GetMainMenuItem(28672, 1)));
    EXPECT_EQ("", Str(t.GetMainMenuItem(28672, 5)));

    // A name of no file takes the default language's texts, never none; so does the unset one.
    for (char const* name : {"Klingon", "deutsch", "Undifined", "", "../lang/Deutsch"}) {
        // Goes back to German before every name, so that the English texts found afterwards come
        // from the fallback and not from the round before. The names include one in the wrong case
        // and one that would lead to a real file if used as a path.
        EXPECT_TRUE(t.SetLanguage("Deutsch"));
        EXPECT_TRUE(t.SetLanguage(name));
        EXPECT_EQ("English", Str(t.GetLanguage())) << name;
        EXPECT_EQ("About", Str(t.GetString(30157))) << name;
        EXPECT_EQ("en", Str(t.GetLangCode())) << name;
        // English has no such menu text here, so the German one must be gone after the switch and
        // not shine through.
        EXPECT_EQ("", Str(t.GetMainMenuItem(28672, 1))) << name;
    }

    KVXLanguage none;
    none.Init(tmp / "nothing", "English");
    EXPECT_EQ(0u, none.GetLanguageCount());
    EXPECT_EQ("english", Str(none.GetLanguage()));
}

TEST(LanguageTables, LanguageVariantsOfFileNames)
{
    KVXLanguage de = Parsed("LANGCODE=de\n");
    KVXLanguage plain;
    EXPECT_EQ("skin_de.ini", Str(KVXLanguage::GetLangFilename(&de, "skin.ini")));
    EXPECT_EQ("/a.b/skin/skin_de.ini", Str(KVXLanguage::GetLangFilename(&de, "/a.b/skin/skin.ini")));
    // The code goes before the extension of the last path part only; the dot here belongs to a
    // folder.
    EXPECT_EQ("/a.b/skin_de", Str(KVXLanguage::GetLangFilename(&de, "/a.b/skin")));
    EXPECT_EQ("README_de", Str(KVXLanguage::GetLangFilename(&de, "README")));
    EXPECT_EQ("skin.ini", Str(KVXLanguage::GetLangFilename(&plain, "skin.ini")));
    EXPECT_EQ("skin.ini", Str(KVXLanguage::GetLangFilename(nullptr, "skin.ini")));
    EXPECT_EQ("text_de", Str(KVXLanguage::MakeLangString(de, "text")));
    // Without a language code this leaves a bare underscore, whereas GetLangFilename returns the
    // name unchanged.
    EXPECT_EQ("text_", Str(KVXLanguage::MakeLangString(plain, "text")));
    wxString s = "a\tb\nc\rd";
    plain.EncodeTab(s);
    EXPECT_EQ("a/tb/nc/rd", Str(s));
    // Undoes EncodeTab; both change the string in place.
    KVXLanguage::TranslateTab(s);
    EXPECT_EQ("a\tb\nc\rd", Str(s));
}

TEST(LanguageTables, LocaleTable)
{
    tag_LangTable row;
    EXPECT_TRUE(KVXLanguage::GetLangTable("japan", row));
    EXPECT_EQ(1041, row.locale);
    EXPECT_STREQ("shift_jis", row.charset);
    EXPECT_FALSE(KVXLanguage::GetLangTable("Japan", row));
    // Even a failed lookup fills the row, with the entry named us, so the return value is the only
    // sign of a miss. Names are matched with their case.
    EXPECT_STREQ("us", row.name);
    int rows = 0;
    // The table has no stored length here; a row with locale 0 ends it.
    while (KVXLanguage::s_langTable[rows].locale != 0)
        ++rows;
    EXPECT_EQ(14, rows);
}

// Every id of the table, in every shipped language file, with the table's conversions.
TEST(BundleLanguageFiles, CarryEveryTextWithMatchingConversions)
{
    wxInitializer init;
    std::size_t count = 0;
    LangTextInfo const* table = lang_TextTable(&count);
    // Keeps the loops below from passing on an empty or nearly empty table.
    ASSERT_GT(count, 100u);
    for (char const* language : {"English", "Deutsch", "Japanese", "Chinese(Simplified)"}) {
        KVXLanguage t;
        t.Init(wxString::FromUTF8(kResources), wxString::FromUTF8(language));
        // A language whose file is missing would quietly become the default one, and the checks
        // below would then test the wrong texts.
        ASSERT_EQ(language, Str(t.GetLanguage()));
        // A replaced translation would still pass the conversion check below, since the English
        // text fits, so the count has to be 0 as well.
        EXPECT_EQ(0u, t.GetFallbackCount()) << language;
        EXPECT_FALSE(t.GetLangCode().empty()) << language;
        for (std::size_t i = 0; i < count; ++i) {
            LangTextInfo const& e = table[i];
            wxString text = e.kind == LANG_MENU     ? t.GetSubMenuItem(e.id)
                            : e.kind == LANG_DIALOG ? t.GetDialogString(e.id)
                                                    : t.GetString(e.id);
            EXPECT_FALSE(text.empty()) << language << " lacks " << e.id;
            EXPECT_TRUE(lang_ConversionsMatch(text, e.conversions)) << language << " " << e.id;
            // The English file has to repeat the built-in texts exactly, so a change to one must
            // be made in the other.
            if (std::string(language) == "English") {
                EXPECT_EQ(e.english, Str(text)) << e.id;
            }
        }
    }
}

TEST(LanguageIdTable, ConversionsOfTheBuiltInTexts)
{
    std::size_t count = 0;
    LangTextInfo const* table = lang_TextTable(&count);
    // The built-in texts stand in for bad translations, so they must themselves fit the
    // conversions listed beside them.
    for (std::size_t i = 0; i < count; ++i)
        EXPECT_TRUE(lang_ConversionsMatch(wxString::FromUTF8(table[i].english), table[i].conversions))
            << table[i].id;
    EXPECT_STREQ("%d%d", lang_FindText(30136, LANG_STRING)->conversions);
    EXPECT_STREQ("%s%d", lang_FindText(30139, LANG_STRING)->conversions);
    EXPECT_NE(nullptr, lang_FindText(0x860418, LANG_DIALOG));
    // Texts are found by id and kind together; this id exists for a dialog but not as a string.
    EXPECT_EQ(nullptr, lang_FindText(0x860418, LANG_STRING));
}

TEST(LanguageFill, ReplacesTheFirstConversionOnly)
{
    // The value goes in as it is: a %n inside it stays text, and the width and precision of the
    // conversion are ignored. Later conversions are dropped and %% becomes a single percent sign.
    // A text without a conversion gets the value appended after a blank, and an empty text becomes
    // the value alone.
    struct Case {
        const char* text;
        const char* value;
        const char* filled;
    } const cases[] = {
        {"Closing in %d seconds", "31", "Closing in 31 seconds"},
        {"Cannot find %s.", "/media/a %n b.mp4", "Cannot find /media/a %n b.mp4."},
        {"%5.1f%% done", "42.0", "42.0% done"},
        {"%s then %d", "x", "x then "},
        {"Ready", "7", "Ready 7"},
        {"", "7", "7"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.filled, Str(lang_FillConversion(wxString::FromUTF8(c.text), wxString::FromUTF8(c.value))))
            << c.text;
}
