// The main window's title list driven as a user would, with the choosers scripted.
#include "AButton.h"
#include "AboutDlg.h"
#include "AppPref.h"
#include "CusterEvent.h"
#include "Language.h"
#include "ListDataTile.h"
#include "ROZUderConfig.h"
#include "LogDialog.h"
#include "MainDialog.h"
#include "Skin.h"
#include "StaticLink.h"
#include "Prompter.h"
#include "Settings.h"
#include "TitleFile.h"
#include "app_fixture.h"
#include "main_dialog_view.h"
#include "media.h"
#include "mp4_rotation.h"
#include "player/avplayer.h"
#include "modal_script.h"
#include "MediaDialog.h"
#include "treelist/TreeListCtrl.h"
#include "wxtest.h"

#include <gtest/gtest.h>

#include <wx/combobox.h>
#include <wx/dcmemory.h>
#include <wx/imaglist.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// Answers the choosers from queues and notes every message and "Log" list.
class ScriptedPrompter : public CPrompter
{
  public:
    wxArrayString files;
    wxString folder;
    std::vector<wxString> messages;
    std::vector<wxArrayString> logs;

    wxArrayString ChooseFiles(wxWindow*, wxString const&, wxString const&) override { return files; }
    wxString ChooseFolder(wxWindow*, wxString const&) override { return folder; }
    void ShowMessage(wxWindow*, wxString const& text, wxString const& caption) override
    {
        messages.push_back(caption + ": " + text);
    }
    void ShowLog(wxWindow*, wxArrayString const& lines) override { logs.push_back(lines); }
};

// Titles without a file: a path "fail*" cannot be opened, for the reason "refused"; every title
// made is kept with an extra reference, so the test can see which references the window gave back.
class FakeOpener
{
  public:
    ~FakeOpener()
    {
        for (TitleFile* title : made)
            title->Release();
    }
    TitleFile* operator()(std::string const& path, std::string& reason)
    {
        if (path.rfind("fail", 0) == 0) {
            reason = "refused";
            return nullptr;
        }
        auto* title = new TitleFile;
        title->filePath = path.c_str();
        title->fileTitle = path.c_str();
        title->avInfo.v_width = 64;
        title->avInfo.v_height = 48;
        title->avInfo.duration = 3725000000ULL;
        title->avInfo.file_size = 1ull << 30;
        title->SetThumbnail(new wxImage(64, 48));
        title->AddRef();
        std::lock_guard<std::mutex> hold(lock);
        made.push_back(title);
        return title;
    }
    std::mutex lock;
    std::vector<TitleFile*> made;
};

wxArrayString Paths(std::initializer_list<char const*> names)
{
    wxArrayString paths;
    for (char const* name : names)
        paths.Add(name);
    return paths;
}

} // namespace

class TitleList : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        window = bundle.Start();
        window->SetPrompter(&prompter);
        wxtest::ShowAndWait(window);
    }
    void TearDown() override
    {
        if (window) window->Destroy();
        wxtest::Pump();
    }

    void UseFakeOpener()
    {
        window->SetTitleOpener([this](std::string const& path, std::atomic<bool> const&,
                                      std::string& reason) { return opener(path, reason); });
    }
    // Runs an add command and waits until its rows are in, at most limitMs.
    void Add(int id, int mode = 0, int limitMs = 60000)
    {
        wxCommandEvent event(wxEVT_BUTTON, id);
        event.SetInt(mode);
        window->GetEventHandler()->ProcessEvent(event);
        ASSERT_TRUE(wxtest::WaitFor([&] { return !window->IsAddingTitles(); }, limitMs));
    }
    void AddNames(std::initializer_list<char const*> names)
    {
        prompter.files = Paths(names);
        Add(ID_BUTTON_ADDFILE);
    }
    void Command(int id)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        window->GetEventHandler()->ProcessEvent(event);
    }
    bool Enabled(int id)
    {
        wxUpdateUIEvent event(id);
        window->GetEventHandler()->ProcessEvent(event);
        return event.GetEnabled();
    }
    wxString Names()
    {
        wxString names;
        for (wxTreeItemId const& row : window->GetTitleRows())
            names += View(window).TitleList()->GetItemText(row, 2);
        return names;
    }
    void Select(wxString const& names)
    {
        View(window).TitleList()->UnselectAll();
        for (wxTreeItemId const& row : window->GetTitleRows())
            if (names.Contains(View(window).TitleList()->GetItemText(row, 2)))
                View(window).TitleList()->SelectItem(row, wxTreeItemId(), false);
    }

    AppBundle bundle{"English"};
    CMainDialog* window = nullptr;
    ScriptedPrompter prompter;
    FakeOpener opener;
};

TEST_F(TitleList, OneAddTakesAtMost99TitlesAndGivesTheRestBack)
{
    UseFakeOpener();
    wxArrayString paths;
    paths.Add("fail-early"); // met before the limit: not listed
    for (int i = 0; i < 150; ++i)
        paths.Add(wxString::Format("t%03d", i));
    prompter.files = paths;
    Add(ID_BUTTON_ADDFILE);
    std::vector<wxTreeItemId> rows = window->GetTitleRows();
    ASSERT_EQ(99u, rows.size());
    EXPECT_EQ("t000", View(window).TitleList()->GetItemText(rows.front(), 2));
    EXPECT_EQ("t098", View(window).TitleList()->GetItemText(rows.back(), 2));
    ASSERT_EQ(1u, prompter.messages.size());
    EXPECT_EQ("Message: " + g_language->GetString(30146), prompter.messages[0]);
    EXPECT_TRUE(prompter.logs.empty());
    // Rows hold one reference each; the 100th title and any opened after it were given back.
    std::vector<TitleFile*> inRows;
    for (wxTreeItemId const& row : rows)
        inRows.push_back(window->GetRowData(row)->m_pTitle);
    for (TitleFile* title : opener.made) {
        bool hasRow = std::find(inRows.begin(), inRows.end(), title) != inRows.end();
        EXPECT_EQ(hasRow ? 2 : 1, title->GetRefCount()) << title->fileTitle.c_str();
    }
    EXPECT_GE(opener.made.size(), 100u);
    // A further add starts counting again.
    AddNames({"again"});
    EXPECT_EQ(100u, window->GetTitleRows().size());
    // Removing every row gives back every reference and the total is exactly 0.
    Command(ID_MENU_CLEAR);
    for (TitleFile* title : opener.made)
        EXPECT_EQ(1, title->GetRefCount());
    EXPECT_EQ(0.0, View(window).TotalMB());
}

// Files in the work folder, which every run empties, are not opened: the "Log" list says why, and
// the other files of the add come in as rows. An add of such files alone shows the list at once.
TEST_F(TitleList, FilesInTheWorkFolderAreNotAdded)
{
    UseFakeOpener();
    testsupport::TempDir root;
    CROZUderConfig::g_config.SetTempDirectory(root.path().c_str());
    std::string const work = root / "temp"; // made by the add's refresh of the folders
    AddNames({"outside"});
    struct stat st;
    ASSERT_EQ(stat(work.c_str(), &st), 0);
    testsupport::write_file(work + "/title0_holiday.mp4", "mine");
    testsupport::write_file(work + "/menu_0_plan.mp4", "mine");
    wxString const inWork = wxString::FromUTF8(work + "/title0_holiday.mp4");
    prompter.files = Paths({"before"});
    prompter.files.Add(inWork);
    prompter.files.Add("after");
    Add(ID_BUTTON_ADDFILE);
    EXPECT_EQ(Names(), "outsidebeforeafter");
    ASSERT_EQ(prompter.logs.size(), 1u);
    EXPECT_EQ(prompter.logs[0], wxArrayString(1, lang_FillConversion(g_language->GetString(30192), inWork)));

    prompter.files = wxArrayString(1, wxString::FromUTF8(work + "/menu_0_plan.mp4"));
    Add(ID_BUTTON_ADDFILE);
    EXPECT_EQ(window->GetTitleRows().size(), 3u);
    ASSERT_EQ(prompter.logs.size(), 2u);
    for (TitleFile* title : opener.made)
        EXPECT_EQ(std::string(title->filePath.c_str()).find(work), std::string::npos) << "opened";
}

// Without a work folder (its default place is a file here) nothing lies in it: files are added.
TEST_F(TitleList, WithoutAWorkFolderFilesAreAdded)
{
    UseFakeOpener();
    testsupport::TempDir cache;
    testsupport::write_file(cache / "palodrem", "not a folder");
    std::string const saved = getenv("XDG_CACHE_HOME") ? getenv("XDG_CACHE_HOME") : "";
    setenv("XDG_CACHE_HOME", cache.path().c_str(), 1);
    CROZUderConfig::g_config.SetTempDirectory("");
    AddNames({"holiday", "plan"});
    EXPECT_EQ(CROZUderConfig::g_config.GetAvcDirectory(), "");
    EXPECT_EQ(Names(), "holidayplan");
    EXPECT_TRUE(prompter.logs.empty());
    setenv("XDG_CACHE_HOME", saved.c_str(), 1);
}

// The Path column takes the width that the other shown columns leave: the columns end at the
// list's edge with few rows and with many, with the cut-marker column hidden and after the
// layout is made again; the list never scrolls sideways.
TEST_F(TitleList, PathColumnTakesTheWidthThatIsLeft)
{
    UseFakeOpener();
    auto* list = View(window).TitleList();
    wxWindow* items = list->GetMainWindow();
    auto check = [&](char const* when) {
        wxtest::Pump();
        int shown = 0;
        for (int column = 0; column < list->GetColumnCount(); ++column)
            if (list->IsColumnShown(column)) shown += list->GetColumnWidth(column);
        EXPECT_EQ(items->GetClientSize().x - 2, shown) << when;
        EXPECT_GE(list->GetColumnWidth(6), 40) << when;
        EXPECT_LE(items->GetVirtualSize().x, items->GetClientSize().x) << when;
    };
    check("empty");
    AddNames({"A", "B"});
    check("two rows");
    std::vector<std::string> names;
    for (int i = 0; i < 20; ++i)
        names.push_back("t" + std::to_string(i));
    prompter.files.Clear();
    for (std::string const& name : names)
        prompter.files.Add(name);
    Add(ID_BUTTON_ADDFILE);
    check("more rows than the list shows");
    wxCommandEvent toggle(wxEVT_BUTTON, ID_BUTTON_MODEL);
    window->GetEventHandler()->ProcessEvent(toggle);
    ASSERT_FALSE(list->IsColumnShown(0));
    check("column 0 hidden");
    window->GetEventHandler()->ProcessEvent(toggle);
    ASSERT_TRUE(list->IsColumnShown(0));
    View(window).ReSetCortlPos();
    check("layout again");
}

TEST_F(TitleList, RowsShowTheTitleAndAThumbnailOfTheImageListsSize)
{
    UseFakeOpener();
    int imagesBefore = View(window).TitleImages()->GetImageCount();
    AddNames({"A", "fail-B", "C"});
    ASSERT_EQ("AC", Names());
    ASSERT_EQ(1u, prompter.logs.size());
    EXPECT_EQ(Paths({"fail-B: refused"}), prompter.logs[0]); // the opener's reason after the path
    wxTreeItemId row = window->GetTitleRows()[1];
    auto* list = View(window).TitleList();
    EXPECT_EQ("64*48", list->GetItemText(row, 3));
    EXPECT_EQ("Letterbox", list->GetItemLabelText(row)); // resizemethod is missing
    EXPECT_EQ("01:02:05", list->GetItemText(row, 5));
    EXPECT_EQ("C", list->GetItemText(row, 6));
    ASSERT_EQ(imagesBefore + 2, View(window).TitleImages()->GetImageCount());
    EXPECT_EQ(imagesBefore + 1, list->GetItemImage(row, 1));
    int w = 0, h = 0;
    View(window).TitleImages()->GetSize(imagesBefore + 1, w, h);
    EXPECT_EQ(wxSize(40, 30), wxSize(w, h));
    EXPECT_EQ(wxSize(40, 30), View(window).TitleImages()->GetBitmap(imagesBefore + 1).GetSize());
    EXPECT_DOUBLE_EQ(2 * window->CalcGByteSize(dvdSimpleProject::CaculateTitleSize(
                             View(window).GetVideoQuality(), window->GetRowData(row)->m_pTitle)),
                     View(window).TotalMB());

    g_pref->PutString("resizemethod", "Pan and Scan", "DVDConfig");
    AddNames({"D"});
    EXPECT_EQ("Pan and Scan", list->GetItemLabelText(window->GetTitleRows()[2]));
}

TEST_F(TitleList, MovingSelectingAndRemovingRows)
{
    UseFakeOpener();
    struct Move {
        char const* selected;
        int command;
        char const* after;
    } const moves[] = {
        {"AC", ID_MENU_UP, "ACB"},
        {"BC", ID_MENU_UP, "BCA"}, // a selected block moves whole
        {"AB", ID_MENU_DOWN, "CAB"},
        {"A", ID_BUTTON_DOWN, "BAC"},
    };
    for (Move const& m : moves) {
        Command(ID_MENU_CLEAR);
        AddNames({"A", "B", "C"});
        Select(m.selected);
        wxCommandEvent event(m.command < ID_MENU_ADDFILE ? wxEVT_BUTTON : wxEVT_MENU, m.command);
        window->GetEventHandler()->ProcessEvent(event);
        EXPECT_EQ(m.after, Names()) << m.selected;
    }

    Command(ID_MENU_CLEAR);
    AddNames({"A", "B", "C"});
    Select("BC");
    EXPECT_TRUE(Enabled(ID_MENU_UP));
    EXPECT_FALSE(Enabled(ID_MENU_DOWN));
    EXPECT_FALSE(Enabled(ID_BUTTON_DOWN));
    Select("AB");
    EXPECT_FALSE(Enabled(ID_BUTTON_UP));
    EXPECT_TRUE(Enabled(ID_BUTTON_DOWN));
    EXPECT_TRUE(Enabled(ID_BUTTON_DELETE));
    EXPECT_TRUE(Enabled(ID_MENU_EDIT));

    Select("B");
    Command(ID_MENU_INVERT);
    EXPECT_EQ(2u, window->GetSelectedRows().size());
    EXPECT_FALSE(View(window).TitleList()->IsSelected(window->GetTitleRows()[1]));

    Select("");
    EXPECT_FALSE(Enabled(ID_MENU_REMOVE));
    EXPECT_TRUE(Enabled(ID_MENU_SELECTALL));
    View(window).StartViewButton()->Enable(true);
    Command(ID_MENU_REMOVE); // nothing selected: nothing removed, the preview buttons go off
    EXPECT_EQ("ABC", Names());
    EXPECT_FALSE(View(window).StartViewButton()->IsButtonEnabled());
    EXPECT_FALSE(View(window).StopViewButton()->IsButtonEnabled());

    Command(ID_MENU_SELECTALL);
    EXPECT_EQ(3u, window->GetSelectedRows().size());
    Select("AC");
    double one = View(window).TotalMB() / 3;
    Command(ID_MENU_REMOVE);
    EXPECT_EQ("B", Names());
    EXPECT_DOUBLE_EQ(one, View(window).TotalMB());
    Command(ID_MENU_CLEAR);
    EXPECT_EQ(0.0, View(window).TotalMB());
    EXPECT_FALSE(Enabled(ID_MENU_SELECTALL));
    EXPECT_FALSE(Enabled(ID_BUTTON_CLEAR));
    EXPECT_FALSE(Enabled(ID_MENU_INVERT));
}

TEST_F(TitleList, SelectingARowEnablesThePreviewButtons)
{
    UseFakeOpener();
    AddNames({"A", "B"});
    wxtest::Pump();
    wxRect rect = View(window).TitleList()->GetItemRect(window->GetTitleRows()[1], 2);
    wxWindow* area = View(window).TitleList()->GetMainWindow();
    wxtest::ClickAt(area, rect.GetPosition() + wxPoint(5, rect.height / 2));
    ASSERT_TRUE(wxtest::WaitFor([&] { return View(window).StartViewButton()->IsButtonEnabled(); }));
    EXPECT_EQ(1u, window->GetSelectedRows().size());
    // Stop follows the preview's state at every idle: no preview runs.
    wxtest::Pump();
    EXPECT_FALSE(View(window).StopViewButton()->IsButtonEnabled());
}

TEST_F(TitleList, ColumnZeroToggles)
{
    auto* list = View(window).TitleList();
    ASSERT_TRUE(list->IsColumnShown(0));
    wxCommandEvent toggle(wxEVT_BUTTON, ID_BUTTON_MODEL);
    window->GetEventHandler()->ProcessEvent(toggle);
    EXPECT_FALSE(list->IsColumnShown(0));
    window->GetEventHandler()->ProcessEvent(toggle);
    EXPECT_TRUE(list->IsColumnShown(0));
}

// Real clips through the bundle's picture extractor and the engine's probe.
class RealTitles : public TitleList
{
  protected:
    void SetUp() override
    {
        bundle.LinkTool("extractpic");
        TitleList::SetUp();
    }
    std::string Clip(std::string const& name, char const* size = "640x480")
    {
        std::string path = media / name;
        EXPECT_TRUE(testsupport::make_clip(path, testsupport::Clip()
                                                     .of("testsrc")
                                                     .sized(size)
                                                     .lasting(2)
                                                     .encoded({"-c:v", "mpeg4"})
                                                     .plus({"-f", "avi"})));
        return path;
    }
    // 2.35:1 for 4 s, detailed at its sides and plain in its middle (H.264, x264 on one thread):
    // ffmpeg -f lavfi -i testsrc2=size=640x272 -vf drawbox=x=160:w=320:...
    std::string WideClip(std::string const& name)
    {
        std::string path = media / name;
        EXPECT_TRUE(testsupport::make_clip(
            path, testsupport::Clip()
                      .sized("640x272")
                      .lasting(4)
                      .encoded({"-c:v", "libx264", "-threads", "1", "-preset", "ultrafast", "-crf", "18",
                                "-pix_fmt", "yuv420p"})
                      .plus({"-vf", "drawbox=x=160:y=0:w=320:h=272:color=gray:t=fill"})));
        return path;
    }
    // Adds the file as the one title of a letterboxed NTSC 4:3 disc; its row.
    wxTreeItemId AddLetterboxedNtscTitle(std::string const& path)
    {
        settings::SetResizeMethod(QUORVANE::kZoomLetterbox);
        settings::SetVideoFormat("NTSC");
        settings::SetAspectRatio("4:3");
        prompter.files = Paths({path.c_str()});
        Add(ID_BUTTON_ADDFILE);
        std::vector<wxTreeItemId> const rows = window->GetTitleRows();
        EXPECT_EQ(1u, rows.size());
        return rows.size() == 1 ? rows[0] : wxTreeItemId();
    }
    // Chooses the zoom mode in the row's box, as the user does.
    void ChooseZoomMode(wxTreeItemId const& row, wxString const& mode)
    {
        auto* list = View(window).TitleList();
        list->SelectItem(row);
        wxComboBox* box = list->GetMainWindow()->GetZoomBox();
        ASSERT_TRUE(box->IsShown());
        box->SetValue(mode);
        wxCommandEvent chosen(wxEVT_COMBOBOX, QUORVANE::kTreeListZoomBoxId);
        chosen.SetEventObject(box);
        box->GetEventHandler()->ProcessEvent(chosen);
    }
    // Closes the window, which has to be gone within a second.
    void CloseWithinASecond()
    {
        wxWeakRef<CMainDialog> alive(window);
        testsupport::Stopwatch const closed;
        window->Close();
        ASSERT_TRUE(wxtest::WaitFor([&] { return !alive; }, 30000));
        window = nullptr;
        testsupport::Took const took = closed.took();
        EXPECT_LT(took.own(), std::chrono::seconds(1)) << took.figures();
    }
    testsupport::TempDir media;
};

// The files that are no titles are listed each with its reason, in the order chosen.
TEST_F(RealTitles, FilesAndAFolder)
{
    std::string a = Clip("one.avi"), b = Clip("two.mp4", "320x240"), text = media / "notes.txt",
                empty = media / "empty.avi", locked = Clip("locked.avi"), pipe = media / "pipe.avi",
                photo = media / "photo.png", gone = media / "gone.avi";
    testsupport::write_file(text, "not a video\n");
    testsupport::write_file(empty, "");
    ASSERT_EQ(0, chmod(locked.c_str(), 0));
    ASSERT_EQ(0, mkfifo(pipe.c_str(), 0600));
    ASSERT_EQ(0, testsupport::run_program({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                           "testsrc=size=320x240", "-frames:v", "1", photo}));
    std::vector<std::string> chosen = {a, text, empty, pipe, photo, b, gone};
    std::vector<std::string> expected = {text + ": it holds no video that can be read", empty + ": the file is empty",
                                         pipe + ": it is not a regular file",
                                         photo + ": it holds a single picture, not a moving video",
                                         gone + ": it cannot be read: No such file or directory"};
    // An account that reads every file (root) would open the locked one: not tried then.
    if (access(locked.c_str(), R_OK) != 0) {
        chosen.insert(chosen.begin() + 3, locked);
        expected.insert(expected.begin() + 2, locked + ": it cannot be read: Permission denied");
    }
    prompter.files.Clear();
    for (std::string const& path : chosen)
        prompter.files.Add(wxString::FromUTF8(path));
    Add(ID_BUTTON_ADDFILE);
    ASSERT_EQ(1u, prompter.logs.size());
    std::string wanted;
    for (std::string const& line : expected)
        wanted += line + "\n";
    EXPECT_EQ(wanted, wxJoin(prompter.logs[0], '\n').utf8_string() + "\n");
    std::vector<wxTreeItemId> rows = window->GetTitleRows();
    ASSERT_EQ(2u, rows.size());
    auto* list = View(window).TitleList();
    EXPECT_EQ("one", list->GetItemText(rows[0], 2));
    EXPECT_EQ("640*480", list->GetItemText(rows[0], 3));
    EXPECT_EQ("00:00:02", list->GetItemText(rows[0], 5));
    EXPECT_EQ(a, list->GetItemText(rows[0], 6));
    EXPECT_EQ("two", list->GetItemText(rows[1], 2));
    EXPECT_EQ("320*240", list->GetItemText(rows[1], 3));

    // The folder: a name without a dot is taken, a hidden file and a subfolder are not; its
    // readme, which FFmpeg would draw as pictures of text, is listed as not added.
    testsupport::TempDir folder;
    ASSERT_EQ(0, rename(Clip("a.avi").c_str(), (folder / "a.avi").c_str()));
    ASSERT_EQ(0, rename(Clip("b").c_str(), (folder / "b").c_str()));
    ASSERT_EQ(0, rename(Clip(".hidden.avi").c_str(), (folder / ".hidden.avi").c_str()));
    ASSERT_EQ(0, mkdir((folder / "c.d").c_str(), 0700));
    testsupport::write_file(folder / "readme.txt", testsupport::readme_text());
    prompter.folder = folder.path();
    Add(ID_BUTTON_ADDFOLDER);
    wxString names;
    for (wxTreeItemId const& row : window->GetTitleRows())
        names += list->GetItemText(row, 2) + ";";
    EXPECT_TRUE(names == "one;two;a;b;" || names == "one;two;b;a;") << names; // directory order
    ASSERT_EQ(2u, prompter.logs.size());
    EXPECT_EQ(Paths({(folder / "readme.txt: it is text, not a video").c_str()}), prompter.logs[1]);
    // Each thumbnail is a real picture of the clip (test pattern: not one flat colour).
    wxImage thumb = View(window)
                        .TitleImages()
                        ->GetBitmap(list->GetItemImage(window->GetTitleRows()[2], 1))
                        .ConvertToImage();
    ASSERT_EQ(wxSize(40, 30), thumb.GetSize());
    EXPECT_NE(thumb.GetRed(2, 2) + thumb.GetGreen(2, 2), thumb.GetRed(37, 27) + thumb.GetGreen(37, 27));
}

// A phone clip stored landscape and shown turned: its thumbnail is upright and pillarboxed.
TEST_F(RealTitles, TurnedClipsThumbnailIsUprightAndPillarboxed)
{
    // White above black, stored 320x240: shown a quarter clockwise, the white is on the right.
    std::string const turned = media / "turned.mp4";
    ASSERT_TRUE(
        testsupport::make_clip(turned, testsupport::Clip()
                                           .of("color=c=black")
                                           .sized("320x240")
                                           .plus({"-vf", "drawbox=x=0:y=0:w=320:h=120:color=white:t=fill"})));
    ASSERT_TRUE(testsupport::set_mp4_quarter_turn(turned, true));
    prompter.files = Paths({turned.c_str()});
    Add(ID_BUTTON_ADDFILE);
    ASSERT_EQ(1u, window->GetTitleRows().size());
    auto* list = View(window).TitleList();
    wxImage const thumb = View(window)
                              .TitleImages()
                              ->GetBitmap(list->GetItemImage(window->GetTitleRows()[0], 1))
                              .ConvertToImage();
    ASSERT_EQ(wxSize(40, 30), thumb.GetSize());
    // Shown 240x320: 23x30 in the middle of the cell; the bars at the sides are black.
    for (int y : {2, 15, 27}) {
        EXPECT_LT(thumb.GetGreen(3, y), 40) << y;
        EXPECT_LT(thumb.GetGreen(36, y), 40) << y;
        EXPECT_LT(thumb.GetGreen(12, y), 60) << y;  // the black half, left
        EXPECT_GT(thumb.GetGreen(27, y), 200) << y; // the white half, right
    }
}

// A long raw stream is counted for its length while it is added (its file open twice: the
// picture's handle and the count's). The window's close then ends the count and goes within a
// second, with no title kept and the file let go.
TEST_F(RealTitles, ClosingTheWindowEndsARawStreamsCountAtOnce)
{
    std::string const raw = media / "long.h264";
    ASSERT_TRUE(testsupport::make_long_raw_stream(raw, 40));
    window->StartAddingTitles(Paths({raw.c_str()}));
    ASSERT_TRUE(wxtest::WaitFor([&] { return testsupport::open_descriptors_on(raw) == 2; }, 30000))
        << "the count was over before it was seen";
    CloseWithinASecond();
    EXPECT_EQ(testsupport::open_descriptors_on(raw), 0);
}

// A title's estimate follows how the run will frame it: a zoom mode chosen in its row's box, and
// the disc's standard changed in the preferences (told as the preferences dialog tells it),
// measure it again off the GUI thread, and the capacity bar's figure follows. A 2.35:1 clip,
// detailed at its sides and plain in its middle, costs more in Full Screen than letterboxed.
TEST_F(RealTitles, TheEstimateFollowsTheRowsZoomModeAndTheDiscsStandard)
{
    std::string const wide = WideClip("wide.mp4");
    wxTreeItemId const row = AddLetterboxedNtscTitle(wide);
    ASSERT_TRUE(row.IsOk());
    TitleFile* title = window->GetRowData(row)->m_pTitle;
    auto estimate = [&] {
        return CMainDialog::CalcGByteSize(
            dvdSimpleProject::CaculateTitleSize(View(window).GetVideoQuality(), title));
    };
    auto expectRates = [&](TitleFraming const& framing, char const* name) {
        EXPECT_TRUE(title->codingRates.framing == framing) << name;
        std::optional<TitleCodingRates> const rates =
            dvdSimpleProject::MeasureFileCodingRates(wide.c_str(), title->avInfo, framing);
        ASSERT_TRUE(rates.has_value()) << name;
        EXPECT_NEAR(title->codingRates.atFinest[0] / rates->atFinest[0], 1.0, 0.01) << name;
        EXPECT_NEAR(View(window).TotalMB(), estimate(), 1e-9) << name;
    };
    TitleFraming const letterbox{VIDEO_FORMAT_NTSC, 0, VIDEO_ZOOM_LETTERBOX};
    expectRates(letterbox, "added");
    double const boxed = View(window).TotalMB();

    ChooseZoomMode(row, QUORVANE::kZoomFullScreen);
    EXPECT_EQ(QUORVANE::kZoomFullScreen, View(window).TitleList()->GetItemLabelText(row));
    TitleFraming const full{VIDEO_FORMAT_NTSC, 0, VIDEO_ZOOM_FULLSCREEN};
    ASSERT_TRUE(wxtest::WaitFor(
        [&] { return title->codingRates.framing == full && !window->IsMeasuringTitles(); }, 60000));
    expectRates(full, "Full Screen");
    EXPECT_GT(View(window).TotalMB(), boxed * 1.15);

    settings::SetVideoFormat("PAL");
    wxCusterEvent changed(wxEVT_COMMAND_CUSTEREVENT, CUSTER_QUALITY_CHANGED);
    window->GetEventHandler()->ProcessEvent(changed);
    EXPECT_TRUE(window->IsMeasuringTitles());
    ASSERT_TRUE(wxtest::WaitFor([&] { return !window->IsMeasuringTitles(); }, 60000));
    expectRates({VIDEO_FORMAT_PAL, 0, VIDEO_ZOOM_FULLSCREEN}, "PAL");

    // Measured for the framing asked: nothing to measure again.
    window->GetEventHandler()->ProcessEvent(changed);
    EXPECT_FALSE(window->IsMeasuringTitles());
}

// A measure again that fails (the file moved away meanwhile) keeps the rates the title had, and
// the capacity bar's figure with them; the next ask, the file back, measures it for the framing
// its row asks.
TEST_F(RealTitles, AFailedMeasureAgainKeepsTheRatesAndIsTriedAgain)
{
    std::string const wide = WideClip("wide.mp4"), away = media / "away.mp4";
    wxTreeItemId const row = AddLetterboxedNtscTitle(wide);
    ASSERT_TRUE(row.IsOk());
    TitleFile* title = window->GetRowData(row)->m_pTitle;
    TitleCodingRates const boxed = title->codingRates;
    ASSERT_GT(boxed.atFinest[0], 0);
    double const boxedMB = View(window).TotalMB();

    ASSERT_EQ(rename(wide.c_str(), away.c_str()), 0);
    ChooseZoomMode(row, QUORVANE::kZoomFullScreen);
    wxtest::Pump(); // the measure is asked after the row takes the mode; it fails at once
    ASSERT_TRUE(wxtest::WaitFor([&] { return !window->IsMeasuringTitles(); }, 60000));
    EXPECT_TRUE(title->codingRates.framing == boxed.framing);
    EXPECT_EQ(title->codingRates.atFinest[0], boxed.atFinest[0]);
    EXPECT_EQ(View(window).TotalMB(), boxedMB);

    ASSERT_EQ(rename(away.c_str(), wide.c_str()), 0);
    wxCusterEvent changed(wxEVT_COMMAND_CUSTEREVENT, CUSTER_QUALITY_CHANGED);
    window->GetEventHandler()->ProcessEvent(changed);
    EXPECT_TRUE(window->IsMeasuringTitles());
    ASSERT_TRUE(wxtest::WaitFor([&] { return !window->IsMeasuringTitles(); }, 60000));
    TitleFraming const full{VIDEO_FORMAT_NTSC, 0, VIDEO_ZOOM_FULLSCREEN};
    EXPECT_TRUE(title->codingRates.framing == full);
    std::optional<TitleCodingRates> const rates =
        dvdSimpleProject::MeasureFileCodingRates(wide.c_str(), title->avInfo, full);
    ASSERT_TRUE(rates.has_value());
    EXPECT_NEAR(title->codingRates.atFinest[0] / rates->atFinest[0], 1.0, 0.01);
    EXPECT_GT(View(window).TotalMB(), boxedMB);
}

namespace
{

std::atomic<int> g_heldTrials{0};

// Holds every trial coding at its first ask whether to stop until it is told to, at most a minute.
void holdTheTrialUntilStopped(std::atomic<bool> const* stop)
{
    if (!stop) return;
    ++g_heldTrials;
    auto const limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!stop->load() && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// The trial coding held while the test runs.
struct HeldTrials {
    HeldTrials()
    {
        g_heldTrials = 0;
        dvdSimpleProject::SetTrialCheckHook(holdTheTrialUntilStopped);
    }
    ~HeldTrials() { dvdSimpleProject::SetTrialCheckHook(nullptr); }
};

} // namespace

// The window's close in the middle of a title's trial coding, as it is added (the trial held
// until it is told to stop): the trial stops and the window goes within a second, with no title
// kept and the file let go.
TEST_F(RealTitles, ClosingTheWindowEndsTheTrialOfAnAddAtOnce)
{
    std::string const wide = WideClip("wide.mp4");
    HeldTrials held;
    window->StartAddingTitles(Paths({wide.c_str()}));
    ASSERT_TRUE(wxtest::WaitFor([] { return g_heldTrials > 0; }, 30000));
    CloseWithinASecond();
    EXPECT_EQ(testsupport::open_descriptors_on(wide), 0);
}

// The same as the title is measured again for the zoom mode chosen in its row's box.
TEST_F(RealTitles, ClosingTheWindowEndsATrialOfAMeasureAgainAtOnce)
{
    std::string const wide = WideClip("wide.mp4");
    prompter.files = Paths({wide.c_str()});
    Add(ID_BUTTON_ADDFILE);
    ASSERT_EQ(1u, window->GetTitleRows().size());
    HeldTrials held;
    ChooseZoomMode(window->GetTitleRows()[0], QUORVANE::kZoomPanScan);
    ASSERT_TRUE(wxtest::WaitFor([] { return g_heldTrials > 0; }, 30000));
    EXPECT_TRUE(window->IsMeasuringTitles());
    CloseWithinASecond();
    EXPECT_EQ(testsupport::open_descriptors_on(wide), 0);
}

// Added whole, a long raw stream's title has the length of its pictures. The preview and the clip
// editor take the title's length instead of counting the file again: told a second less here, so
// that a count of their own would show.
TEST_F(RealTitles, PreviewAndClipEditorTakeTheTitlesCountedLength)
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    std::string const raw = media / "long.h264";
    ASSERT_TRUE(testsupport::make_long_raw_stream(raw, 40));
    prompter.files = Paths({raw.c_str()});
    Add(ID_BUTTON_ADDFILE, 0, 240000); // the whole count, which a sanitizer build makes slow
    ASSERT_EQ(1u, window->GetTitleRows().size());
    wxTreeItemId const row = window->GetTitleRows()[0];
    EXPECT_EQ("13:20:00", View(window).TitleList()->GetItemText(row, 5));
    TitleFile* title = window->GetRowData(row)->m_pTitle;
    EXPECT_EQ(title->avInfo.duration, 48000ull * 1000000);
    title->avInfo.duration -= 1000000;

    View(window).TitleList()->SelectItem(row, wxTreeItemId(), true);
    wxtest::Pump();
    auto press = [](wxWindow* target, int id) {
        wxCommandEvent click(wxEVT_BUTTON, id);
        target->GetEventHandler()->ProcessEvent(click);
    };
    press(window, ID_BUTTON_STARTVIEW);
    EXPECT_TRUE(wxtest::WaitFor([] { return avp_get_length() > 0; }, 30000));
    EXPECT_EQ(avp_get_length(), 47999.0);
    press(window, ID_BUTTON_STOPVIEW);

    double editorLength = 0;
    wxtest::ModalScript script;
    script.Add([&](wxDialog* dialog) {
        dialog->CallAfter([&, dialog] {
            press(dialog, ID_MEDIA_PLAY);
            EXPECT_TRUE(wxtest::WaitFor([] { return avp_get_length() > 0; }, 30000));
            editorLength = avp_get_length();
            press(dialog, ID_MEDIA_EXIT);
        });
        return wxID_NONE;
    });
    wxCommandEvent edit(wxEVT_MENU, ID_MENU_EDIT);
    window->GetEventHandler()->ProcessEvent(edit);
    EXPECT_EQ(script.Seen(), std::vector<std::string>{"[CMediaDialog]"});
    EXPECT_EQ(editorLength, 47999.0);
}

TEST(LogDialog, ShowsEachLineAfterOneBlank)
{
    AppBundle bundle;
    bundle.Start()->Destroy();
    CLogDialog three(nullptr, wxID_ANY, "Log", wxPoint(20, 20), wxSize(50, 50), wxDEFAULT_DIALOG_STYLE,
                     Paths({"a", "b", "c"}));
    EXPECT_EQ(" a\nb\nc\n", three.m_pText->GetValue());
    EXPECT_EQ(wxSize(400, 450), three.GetSize());
    EXPECT_EQ(g_language->GetString(30143), three.m_pHeading->GetLabel());
    CLogDialog none(nullptr, wxID_ANY, "Log", wxPoint(20, 20), wxSize(50, 50), wxDEFAULT_DIALOG_STYLE,
                    wxArrayString());
    EXPECT_EQ(" ", none.m_pText->GetValue());
    wxtest::Pump();
}

TEST(AboutDialog, TextsComeFromTheApplicationRecord)
{
    AppBundle bundle;
    CMainDialog* window = bundle.Start();
    _AppInfo& info = *g_pref->GetAppInfo();
    info.m_strProductVersion = "";
    info.m_strCopyRight = "(c) the makers";
    info.m_strCompanyName = "The Makers";
    info.m_strCompanyUrl = "example.org";
    {
        CAboutDlg about(window, g_skinInfo->m_strSkinPath + "/aboutdlg.png", View(window).DialogFont());
        EXPECT_EQ(g_language->GetString(30157) + " Quorvane Palodrome", about.GetTitle());
        EXPECT_EQ("Quorvane Palodrome ", about.m_pVersionText->GetLabel()); // an empty version
        EXPECT_EQ("(c) the makers", about.m_pCompanyText->GetLabel());
        EXPECT_EQ("The Makers", about.m_pLink->GetLabel());
        EXPECT_EQ("http://example.org", about.m_pLink->GetTarget());
        EXPECT_TRUE(about.m_pLink->GetFont().GetUnderlined());
        EXPECT_EQ(wxSize(g_skinInfo->GetInt("AboutDlgSizeW", 0, "PopUp"),
                         g_skinInfo->GetInt("AboutDlgSizeH", 0, "PopUp")),
                  about.GetSize());
        EXPECT_EQ(wxPoint(g_skinInfo->GetInt("AboutDlgCompanylnkX", 0, "PopUp"),
                          g_skinInfo->GetInt("AboutDlgCompanyLnkY", 0, "PopUp")),
                  about.m_pLink->GetPosition());
    }
    window->Destroy();
    wxtest::Pump();
}

TEST(CapacityBar, ColumnsPastTheDiscSizeShowTheOverPicture)
{
    AppBundle bundle;
    CMainDialog* window = bundle.Start();
    int width = View(window).CapacityFrame().GetWidth();
    int capacity = width - View(window).Marker4700().GetWidth();
    wxPoint gauge = View(window).GaugeOrigin();
    int row = gauge.y + View(window).CapacityFrame().GetHeight() - 5; // below the "%dMB" text
    wxImage normal = View(window).CapacityNormal().ConvertToImage(),
            over = View(window).CapacityOver().ConvertToImage();
    auto same = [&](wxImage const& shot, int x, wxImage const& tile) {
        int y = row - gauge.y;
        return shot.GetRed(x, row) == tile.GetRed(0, y) && shot.GetGreen(x, row) == tile.GetGreen(0, y) &&
               shot.GetBlue(x, row) == tile.GetBlue(0, y);
    };
    struct Case {
        bool d5;
        double total;
    } const cases[] = {{true, 4700 * 1.05}, {false, 8500 * 1.05}};
    for (Case const& c : cases) {
        View(window).D5() = c.d5;
        wxBitmap canvas(window->GetClientSize());
        {
            wxMemoryDC dc(canvas);
            dc.SetBackground(*wxWHITE_BRUSH);
            dc.Clear();
            dc.DrawBitmap(View(window).CapacityFrame(), gauge);
            View(window).SetSizeProgress(c.total, dc);
        }
        wxImage shot = canvas.ConvertToImage();
        // 5 % over the size: the columns run past L by 5 % of the width L stands for.
        int count = static_cast<int>(
            std::floor(c.total * 100.0 / (width * (c.d5 ? 4700 : 8500) / capacity) * width * 0.01));
        ASSERT_GT(count, capacity + 2);
        EXPECT_TRUE(same(shot, gauge.x + capacity - 1, normal)) << c.d5; // (the marker's tick is at L)
        EXPECT_TRUE(same(shot, gauge.x + capacity + 1, over)) << c.d5;
        EXPECT_TRUE(same(shot, gauge.x + count - 1, over)) << c.d5;
        EXPECT_FALSE(same(shot, gauge.x + count, over)) << c.d5;
    }
    window->Destroy();
    wxtest::Pump();
}
