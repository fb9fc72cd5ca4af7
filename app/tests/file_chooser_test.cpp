// The add dialog's filters as the toolkit's own file chooser applies them: the wildcard of the
// title list goes into the real file dialog of the program's chooser, and GTK's filters of that
// dialog are asked which names they show (the filter function the chooser runs on each name of a
// folder).
#include "Choosers.h"
#include "TitleRules.h"

#include <gtest/gtest.h>

#include <wx/filedlg.h>

#include <dlfcn.h>

#include <optional>
#include <string>
#include <vector>

namespace
{

// GTK 3's filter records, declared here: the test build has the toolkit's library, not its headers.
extern "C" {
struct GtkFileFilterInfo {
    int contains; // GtkFileFilterFlags
    char const* filename;
    char const* uri;
    char const* display_name;
    char const* mime_type;
};
struct GSList {
    void* data;
    GSList* next;
};
}
constexpr int kFilterDisplayName = 1 << 2; // GTK_FILE_FILTER_DISPLAY_NAME

// The filters of a GTK file chooser, in order, through the library the toolkit loaded.
class ChooserFilters
{
  public:
    explicit ChooserFilters(void* chooser)
    {
        auto list = Symbol<GSList* (*)(void*)>("gtk_file_chooser_list_filters");
        auto free = Symbol<void (*)(GSList*)>("g_slist_free");
        m_filter = Symbol<int (*)(void*, GtkFileFilterInfo const*)>("gtk_file_filter_filter");
        m_name = Symbol<char const* (*)(void*)>("gtk_file_filter_get_name");
        if (!list || !free || !m_filter || !m_name || !chooser) return;
        GSList* all = list(chooser);
        for (GSList* item = all; item; item = item->next)
            m_filters.push_back(item->data);
        free(all);
    }
    std::size_t Count() const { return m_filters.size(); }
    std::string Name(std::size_t index) const { return m_name(m_filters.at(index)); }
    // Whether the filter shows a file of that name.
    bool Shows(std::size_t index, char const* name) const
    {
        GtkFileFilterInfo const info{kFilterDisplayName, nullptr, nullptr, name, nullptr};
        return m_filter(m_filters.at(index), &info) != 0;
    }

  private:
    template <class F> static F Symbol(char const* name)
    {
        return reinterpret_cast<F>(dlsym(RTLD_DEFAULT, name));
    }
    std::vector<void*> m_filters;
    int (*m_filter)(void*, GtkFileFilterInfo const*) = nullptr;
    char const* (*m_name)(void*) = nullptr;
};

} // namespace

// Camera cards hold upper-case names and transport streams; the default filter shows them, and
// only video names.
TEST(TitleChooser, FiltersShowNamesInAnyCase)
{
    vesk_SetChooserHook(nullptr);
    std::optional<ChooserFilters> seen;
    wxArrayString const chosen = vesk_ChooseFiles(nullptr, "titles", "open", "", titles_FileWildcard(),
                                                  wxFD_OPEN | wxFD_MULTIPLE, [&](wxDialog& dialog) {
                                                      seen.emplace(dialog.GetHandle());
                                                      return wxID_CANCEL;
                                                  });
    EXPECT_TRUE(chosen.empty());
    ASSERT_TRUE(seen);
    ChooserFilters const& filters = *seen;
    ASSERT_GE(filters.Count(), 3u) << "the toolkit's file chooser functions were not found";
    ASSERT_EQ(filters.Name(0), "Supported Files");
    struct Case {
        char const* name;
        bool shown;
    } const cases[] = {
        {"MVI_0001.AVI", true}, {"MOV_0001.MP4", true},   {"00001.MTS", true},   {"00002.m2ts", true},
        {"CLIP.M2TS", true},    {"record.ts", true},      {"Holiday.Mkv", true}, {"clip.M4v", true},
        {"HDV_0001.M2T", true}, {"TAPE.DV", true},        {"m.MOV", true},       {"IMG_0001.JPG", false},
        {"notes.txt", false},   {"movie.avi.txt", false}, {"trailermp4", false}, {"README", false},
    };
    for (Case const& c : cases)
        EXPECT_EQ(filters.Shows(0, c.name), c.shown) << c.name;

    // Each kind shows its own extension in any case; "All Files" every name, one without a dot too.
    std::size_t const last = filters.Count() - 1;
    EXPECT_EQ(filters.Name(last), "All Files(*.*)");
    for (char const* name : {"README", "notes.txt", "MVI_0001.AVI"})
        EXPECT_TRUE(filters.Shows(last, name)) << name;
    for (std::size_t i = 1; i < last; ++i) {
        std::string const name = filters.Name(i);
        std::string const first =
            name.substr(name.find("(*.") + 3, name.find_first_of(";)") - name.find("(*.") - 3);
        std::string upper = "CLIP." + first, lower = "clip." + first;
        for (char& c : upper)
            c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        EXPECT_TRUE(filters.Shows(i, upper.c_str())) << name << " " << upper;
        EXPECT_TRUE(filters.Shows(i, lower.c_str())) << name << " " << lower;
        EXPECT_FALSE(filters.Shows(i, "notes.txt")) << name;
    }
}
