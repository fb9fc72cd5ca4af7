// The menus step: pages, buttons and their commands, subpicture descriptions and layers, menu
// audio, aborts (with fake tools that log their arguments), and one real menu VOB (read by
// ffprobe).
#include "dvdSimpleProject.h"

#include "KVXRedirect.h"
#include "fake_tools.h"
#include "libxode.h"
#include "media.h"
#include "menu_fixtures.h"
#include "project_fixtures.h"
#include "testsupport.h"
#include "ximage.h"

#include <gtest/gtest.h>
#include <wx/image.h>
#include <wx/string.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

using namespace menu_test;
using project_test::exists;
using project_test::TempDir;

namespace
{

// Fake tools that leave the outputs the next step needs. The subpicture muxer keeps a copy of
// each page's description and layers in the tools folder.
void WriteWorkingTools(FakeTools const& tools)
{
    tools.Write("dvdencoder");
    tools.Write("dvdmaker", R"sh(while [ $# -gt 0 ]; do [ "$1" = -o ] && echo vob > "$2"; shift; done)sh");
    tools.Write("dvdmux", R"sh(d="$(dirname "$0")"; for a in "$@"; do last="$a"; done
while [ $# -gt 0 ]; do [ "$1" = -o ] && echo vob > "$2"; shift; done
cp "$last" "$d/"; cp "${last%_spu.xml}"_*.png "$d/")sh");
    tools.Write("ctt",
                R"sh(prev=; for a in "$@"; do [ "$a" = "-@" ] && echo ac3 > "$prev"; prev="$a"; done)sh");
}

std::string Slurp(std::string const& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::string Text(xmlnode_t* node)
{
    char* text = xmlnode2str(node);
    return text ? text : "";
}

// A project of `titles` titles (all the same small clip) with the test template, ready for the
// menus step.
struct MenuRun {
    FakeTools tools;
    TempDir work, tpl, sources; // a run refuses sources in its work folder
    dvdSimpleProject project;
    RecordingSink sink;

    MenuRun(int titles, int videoButtons, bool withNav, std::string const& toolsFolder = "")
    {
        WriteTemplate(tpl.path(), videoButtons, withNav);
        const std::string clip = sources / "clip.avi";
        EXPECT_TRUE(MakeSolidClip("green", 1, clip));
        EXPECT_TRUE(project.SetTempFolder(work.path().c_str()));
        project.m_cmdFolder = toolsFolder.empty() ? tools.Folder().c_str() : toolsFolder.c_str();
        project.m_silenceFile = "/bundle/silence.ac3";
        project.m_menuOn = 1;
        project.m_menuVideoSeconds = 1;
        project.m_sink = &sink;
        project.SetMenuTplPath(tpl.path().c_str());
        for (int i = 0; i < titles; ++i) {
            auto* title = new TitleFile();
            title->filePath = clip.c_str();
            project.AddTitle(title);
            title->Release();
        }
    }
    ~MenuRun() { project.DeleteAllVideo(); }

    // LoadMenu_selfdef, then the menus step; the menus part as text ("" for null).
    std::string Run()
    {
        EXPECT_EQ(project.LoadMenu_selfdef(), 0);
        xmlnode_t* menus = project.GenerateMenus();
        if (!menus) return "";
        std::string text = Text(menus);
        xmlnode_free(menus);
        return text;
    }
};

std::string VideoButtons(int first, int count)
{
    std::string out;
    for (int i = 0; i < count; ++i)
        out += "<button name='" + std::to_string(i + 1) + "'>jump  title " + std::to_string(first + i) +
               ";</button>";
    return out;
}

std::string SpuButton(int number, int left, int top, int w, int h)
{
    std::ostringstream out;
    out << "<button name='" << number << "' x0='" << left << "' y0='" << top << "' x1='" << left + w
        << "' y1='" << top + h << "'/>";
    return out.str();
}

// Kit colour of top-down pixel (x, y) and its alpha.
unsigned long Pixel(CxImage& image, long x, long y)
{
    const RGBQUAD c = image.GetPixelColor(x, static_cast<long>(image.GetHeight()) - 1 - y);
    return c.rgbRed | c.rgbGreen << 8 | static_cast<unsigned long>(c.rgbBlue) << 16;
}
int Alpha(CxImage& image, long x, long y)
{
    return image.AlphaGet(x, static_cast<long>(image.GetHeight()) - 1 - y);
}

} // namespace

// 7 titles, 4 video buttons: two pages; page 2 shows titles 5 to 7, and its navigation buttons
// are numbered from 4; "first" and "last" buttons are hidden on their pages.
TEST(MenuPages, SevenTitlesOnTwoPages)
{
    MenuRun run(7, 4, true);
    WriteWorkingTools(run.tools);
    run.project.m_sideBySide = 1; // the last page's tool runs are checked
    const std::string menus = run.Run();
    const std::string w = run.work.path();
    EXPECT_EQ(menus, "<menus><video format='pal'/>"
                     "<pgc>" +
                         VideoButtons(1, 4) +
                         "<button name='5'>jump  title 1;</button><button name='6'>jump menu 2;</button>"
                         "<vob file='menu_0_01.vob'/><post>jump cell 1;</post></pgc>"
                         "<pgc>" +
                         VideoButtons(5, 3) +
                         "<button name='4'>jump menu 1;</button><button name='5'>jump  title 1;</button>"
                         "<vob file='menu_0_02.vob'/><post>jump cell 1;</post></pgc></menus>");

    const std::string t = run.tools.Folder();
    const std::string vob2 = w + "/menu_0_02.vob";
    std::string spu2 = "<subpictures><stream><spu start='00:00:00.00' image='menu_0_02.vob_back.png' "
                       "highlight='menu_0_02.vob_high.png' select='menu_0_02.vob_sel.png' "
                       "transparent='080808' force='yes'>";
    for (int i = 0; i < 3; ++i)
        spu2 += SpuButton(i + 1, VideoButtonLeft(i), VideoButtonTop(i), kButtonWidth, kButtonHeight);
    spu2 += SpuButton(4, NavButtonLeft(0), kNavTop, kNavWidth, kNavHeight) +
            SpuButton(5, NavButtonLeft(1), kNavTop, kNavWidth, kNavHeight) + "</spu></stream></subpictures>";
    EXPECT_EQ(Slurp(t + "/menu_0_02.vob_spu.xml"), spu2);
    EXPECT_NE(Slurp(t + "/menu_0_01.vob_spu.xml")
                  .find(SpuButton(6, NavButtonLeft(2), kNavTop, kNavWidth, kNavHeight)),
              std::string::npos);

    // The page VOBs stay (listed for deletion); the other work files of a page are gone.
    for (std::string vob : {w + "/menu_0_01.vob", vob2}) {
        EXPECT_TRUE(exists(vob));
        for (char const* suffix : {".tmp", ".m2v", "_back.png", "_high.png", "_sel.png", "_spu.xml"})
            EXPECT_FALSE(exists(vob + suffix)) << vob << suffix;
        EXPECT_NE(std::find(run.project.m_deleteList.begin(), run.project.m_deleteList.end(), vob),
                  run.project.m_deleteList.end());
    }

    // The menu audio is the silence, repeated as needed and cut to the menu's length, in the work
    // folder.
    const std::vector<std::string> ctt = run.tools.Args("ctt");
    const std::vector<std::string> cttExpected = {
        "-loop", "-t", "1.000", "-y",  "-i",    "/bundle/silence.ac3",     "-f", "ac3", "-ac",
        "2",     "-r", "25",    "-ar", "48000", w + "/menu_0_silence.ac3", "-@"};
    EXPECT_EQ(ctt, cttExpected);
    const std::vector<std::string> mux = run.tools.Args("dvdmaker");
    ASSERT_FALSE(mux.empty());
    EXPECT_EQ(mux.back(), w + "/menu_0_silence.ac3");
    EXPECT_EQ(run.tools.Args("dvdencoder"),
              (std::vector<std::string>{w + "/temp_yuv_file_name.yuv", "-b", "3000", "-f", "3", "-o",
                                        vob2 + ".m2v"}));

    EXPECT_EQ(run.sink.Tasks(), std::vector<std::string>{"Creating menus"});
    EXPECT_EQ(run.sink.SubTasks(),
              (std::vector<std::string>{"Creating menu page 1", "Creating menu page 2"}));
    EXPECT_EQ(run.sink.LastCurrentPos(), 100);
}

// Pages made side by side: the menus of one page at a time, the sub-tasks in page order, and of
// the pages' work files only their VOBs left.
TEST(MenuPages, PagesSideBySide)
{
    std::string menus[2];
    for (int run = 0; run < 2; ++run) {
        MenuRun r(13, 4, true);
        WriteWorkingTools(r.tools);
        r.project.m_sideBySide = run == 0 ? 1 : 4;
        menus[run] = r.Run();
        const std::string w = r.work.path();
        for (size_t at = menus[run].find(w); at != std::string::npos; at = menus[run].find(w, at))
            menus[run].replace(at, w.size(), "WORK");
        EXPECT_EQ(r.sink.SubTasks(),
                  (std::vector<std::string>{"Creating menu page 1", "Creating menu page 2",
                                            "Creating menu page 3", "Creating menu page 4"}));
        std::vector<std::string> left;
        for (auto const& entry : std::filesystem::directory_iterator(w))
            if (entry.path().filename().string().rfind("menu_0_0", 0) == 0 ||
                entry.path().extension() == ".yuv")
                left.push_back(entry.path().filename().string());
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, (std::vector<std::string>{"menu_0_01.vob", "menu_0_02.vob", "menu_0_03.vob",
                                                  "menu_0_04.vob"}));
    }
    EXPECT_FALSE(menus[0].empty());
    EXPECT_EQ(menus[0], menus[1]);
}

// The layers after colouring: highlight blue and select red at alpha 125 inside the drawn buttons
// and the grown video windows, key colour elsewhere (buttons not shown on a page included).
TEST(MenuPages, SubpictureLayers)
{
    MenuRun run(7, 4, true);
    WriteWorkingTools(run.tools);
    ASSERT_FALSE(run.Run().empty());
    const std::string t = run.tools.Folder();
    struct {
        char const* file;
        unsigned long colour;
    } const layers[] = {{"menu_0_01.vob_high.png", kKitBlue}, {"menu_0_01.vob_sel.png", kKitRed}};
    for (auto const& layer : layers) {
        CxImage* image = CxImage::load_file((t + "/" + layer.file).c_str());
        ASSERT_NE(image, nullptr) << layer.file;
        ASSERT_EQ(image->GetWidth(), 720u);
        const int left = VideoButtonLeft(0), top = VideoButtonTop(0);
        EXPECT_EQ(Pixel(*image, left + 50, top + 40), layer.colour) << layer.file; // video window
        EXPECT_EQ(Pixel(*image, left + 2, top + 2), layer.colour);                 // button picture
        EXPECT_EQ(Alpha(*image, left + 2, top + 2), 125);
        EXPECT_EQ(Pixel(*image, left + kTransparentFromX + 2, top + 40),
                  kMenuLayerKeyColour); // its clear part
        EXPECT_EQ(Pixel(*image, 700, 300), kMenuLayerKeyColour);
        EXPECT_EQ(Pixel(*image, NavButtonLeft(0) + 30, kNavTop + 20), kMenuLayerKeyColour); // hidden "first"
        EXPECT_EQ(Pixel(*image, NavButtonLeft(2) + 30, kNavTop + 20), layer.colour);
        CxImage::destroy_loaded_image(image);
    }
    CxImage* page2 = CxImage::load_file((t + "/menu_0_02.vob_high.png").c_str());
    ASSERT_NE(page2, nullptr);
    EXPECT_EQ(Pixel(*page2, VideoButtonLeft(3) + 50, VideoButtonTop(3) + 40),
              kMenuLayerKeyColour); // no title 8
    EXPECT_EQ(Pixel(*page2, NavButtonLeft(0) + 30, kNavTop + 20), kKitBlue);
    EXPECT_EQ(Pixel(*page2, NavButtonLeft(2) + 30, kNavTop + 20), kMenuLayerKeyColour); // hidden "last"
    CxImage::destroy_loaded_image(page2);
    CxImage* back = CxImage::load_file((t + "/menu_0_01.vob_back.png").c_str());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(Pixel(*back, VideoButtonLeft(0) + 50, VideoButtonTop(0) + 40), kMenuLayerKeyColour);
    CxImage::destroy_loaded_image(back);
}

TEST(MenuPages, PageCountsAndNoMenu)
{
    struct {
        int titles, buttons;
        bool menuOn;
        int pages;
        char const* expectedStart;
    } const cases[] = {
        {4, 4, true, 1, "<menus><video format='pal'/><pgc><button name='1'>"},
        {5, 4, true, 2, "<menus><video format='pal'/><pgc><button name='1'>"},
        {3, 0, true, 0,
         "<menus><video format='pal'/><pgc><post>jump titleset 1 title 1;</post></pgc></menus>"},
        {3, 4, false, 1,
         "<menus><video format='pal'/><pgc><post>jump titleset 1 title 1;</post></pgc></menus>"},
    };
    for (auto const& c : cases) {
        MenuRun run(c.titles, c.buttons, true);
        WriteWorkingTools(run.tools);
        run.project.m_menuOn = c.menuOn ? 1 : 0;
        const std::string menus = run.Run();
        EXPECT_EQ(run.project.GetFrames(), c.pages) << c.titles << "/" << c.buttons;
        EXPECT_EQ(menus.rfind(c.expectedStart, 0), 0u) << menus;
        EXPECT_EQ(run.tools.Ran("dvdencoder"), c.pages > 0 && c.menuOn);
    }
    // One page of 4: both "first" and "last" buttons hidden, play is button 5. Without animated
    // thumbnails the titles play 1 second in that run only: their records keep their own length
    // for a later run with moving thumbnails.
    MenuRun one(4, 4, true);
    WriteWorkingTools(one.tools);
    one.project.m_animatedThumbnails = 0;
    const std::string menus = one.Run();
    EXPECT_NE(menus.find(VideoButtons(1, 4) + "<button name='5'>jump  title 1;</button><vob "),
              std::string::npos)
        << menus;
    for (TitleFile* title : one.project.m_titles)
        EXPECT_EQ(title->titlePicSeconds, 5);
}

// The menu music goes whole through the converter into the work folder; an empty music path or a
// failed conversion gives the silence (cut to the menu's length, or plain), also when the
// converter found no room: that fails no page, nor the run.
TEST(MenuPages, MenuAudio)
{
    char const* const noRoom = "echo \"ctt: $PWD/x.ac3: No space left on device\" >&2; exit 3";
    struct {
        bool musicOn;
        char const* music;
        char const* converter;     // the fake converter's body; null: one that works
        char const* expectedInput; // of the converter
        char const* expectedAudio; // of the muxer, in the work folder when it starts with "/menu_0"
    } const cases[] = {
        {true, "/music/song one.mp3", nullptr, "/music/song one.mp3", "/menu_0_music.ac3"},
        {true, "", nullptr, "/bundle/silence.ac3", "/menu_0_silence.ac3"},
        {false, "/music/song.mp3", nullptr, "/bundle/silence.ac3", "/menu_0_silence.ac3"},
        {true, "/music/song.mp3", "exit 3", "/bundle/silence.ac3", "/bundle/silence.ac3"},
        {true, "/music/song.mp3", noRoom, "/bundle/silence.ac3", "/bundle/silence.ac3"},
    };
    for (auto const& c : cases) {
        MenuRun run(1, 4, false);
        WriteWorkingTools(run.tools);
        if (c.converter) run.tools.Write("ctt", c.converter);
        run.project.SetMenuMusic(c.musicOn, c.music);
        ASSERT_FALSE(run.Run().empty()) << c.music;
        EXPECT_EQ(run.project.NoRoomFailure(), "");
        const std::vector<std::string> ctt = run.tools.Args("ctt");
        auto const input = std::find(ctt.begin(), ctt.end(), "-i");
        auto const length = std::find(ctt.begin(), ctt.end(), "-t");
        ASSERT_TRUE(input != ctt.end() && input + 1 != ctt.end());
        EXPECT_EQ(input[1], c.expectedInput);
        if (std::string(c.expectedInput) == "/bundle/silence.ac3") {
            ASSERT_TRUE(length != ctt.end() && length + 1 != ctt.end());
            EXPECT_EQ(std::stod(length[1]), 1.0);
        } else {
            EXPECT_TRUE(length == ctt.end()) << "the music is cut";
        }
        std::string audio = c.expectedAudio;
        if (audio.rfind("/menu_0", 0) == 0) audio = run.work.path() + audio;
        EXPECT_EQ(run.tools.Args("dvdmaker").back(), audio) << c.music;
    }

    MenuRun run(1, 4, false);
    wxString out;
    run.project.SetMenuMusic(true, "/music/a.mp3");
    EXPECT_EQ(run.project.create_menu_music("/music/a.mp3", out), 0); // no converter in the tools folder
    EXPECT_EQ(std::string(out.fn_str().data()), run.work.path() + "/menu_0_music.ac3");
}

// An abort while any tool of a page runs kills it and fails the step quickly.
TEST(MenuPages, AbortDuringTheMenuStep)
{
    for (char const* tool : {"dvdencoder", "ctt", "dvdmaker", "dvdmux"}) {
        MenuRun run(5, 4, true);
        WriteWorkingTools(run.tools);
        run.tools.Write(tool, "sleep 30");
        ASSERT_EQ(run.project.LoadMenu_selfdef(), 0);
        std::thread stopper([&run] {
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            run.project.Abort();
        });
        testsupport::Stopwatch const start;
        xmlnode_t* menus = run.project.GenerateMenus();
        testsupport::Took const took = start.took();
        stopper.join();
        EXPECT_EQ(menus, nullptr) << tool;
        if (menus) xmlnode_free(menus);
        EXPECT_LT(took.own(), std::chrono::seconds(10)) << tool << ": " << took.figures();
        EXPECT_FALSE(exists(run.work / "menu_0_02.vob")) << tool;
    }
}

TEST(MenuPages, FailingToolFailsTheStep)
{
    for (char const* tool : {"dvdencoder", "dvdmaker", "dvdmux"}) {
        MenuRun run(2, 4, true);
        WriteWorkingTools(run.tools);
        run.tools.Write(tool, "exit 3");
        EXPECT_EQ(run.Run(), "") << tool;
    }
    MenuRun empty(2, 4, true);
    WriteWorkingTools(empty.tools);
    empty.tools.Write("dvdmux"); // exits 0 but writes no VOB
    EXPECT_EQ(empty.Run(), "");
}

// A page that fails makes the whole generation fail with the menus step's code.
TEST(MenuPages, FailedPageFailsTheGeneration)
{
    MenuRun run(2, 4, true);
    WriteWorkingTools(run.tools);
    run.tools.Write("ctt",
                    R"sh(for a in "$@"; do case "$a" in *.m2v|*.ac3) echo data > "$a";; esac; done)sh");
    run.tools.Write("dvdburner", R"sh(mkdir -p "$2/VIDEO_TS")sh");
    run.tools.Write("dvdencoder", "exit 3");
    TempDir dvd;
    ASSERT_TRUE(run.project.SetDvdFolder(dvd.path().c_str()));
    EXPECT_EQ(run.project.Generate(&run.sink, nullptr), -17);
    EXPECT_FALSE(exists(dvd / "VIDEO_TS"));
}

// The editor preview draws at most four video buttons, keeps its background for the title
// refresh, and the refresh draws the title on it.
TEST(MenuPages, EditorPreview)
{
    MenuRun run(1, 6, false);
    EXPECT_EQ(run.project.RefreshMenuTitle("Hello"), nullptr);
    run.project.SetMenuTitle(nullptr);
    std::unique_ptr<wxImage> preview(run.project.create_sefdef_bg());
    ASSERT_TRUE(preview && preview->IsOk());
    ASSERT_EQ(preview->GetWidth(), 720);
    auto rgb = [](wxImage& image, int x, int y) {
        return static_cast<unsigned long>(image.GetRed(x, y)) << 16 | image.GetGreen(x, y) << 8 |
               image.GetBlue(x, y);
    };
    EXPECT_EQ(rgb(*preview, VideoButtonLeft(3) + 50, VideoButtonTop(3) + 40), 0xFF8000u); // orange
    EXPECT_EQ(rgb(*preview, VideoButtonLeft(4) + 50, VideoButtonTop(4) + 40), 0x102040u); // background
    ASSERT_NE(run.project.m_previewBg, nullptr);

    std::unique_ptr<wxImage> titled(run.project.RefreshMenuTitle("Hello"));
    ASSERT_TRUE(titled && titled->IsOk());
    EXPECT_STREQ(run.project.m_menuTpl.GetTitleText(), "Hello");
    int changed = 0;
    for (int y = 10; y < 50; ++y)
        for (int x = 300; x < 420; ++x)
            changed += rgb(*titled, x, y) != rgb(*preview, x, y);
    EXPECT_GT(changed, 50);
}

// A template that cannot be read leaves no buttons of the previous one behind.
TEST(MenuPages, UnreadableTemplateGivesNoPages)
{
    MenuRun run(3, 4, true);
    ASSERT_EQ(run.project.LoadMenu_selfdef(), 0);
    EXPECT_EQ(run.project.GetFrames(), 1);
    run.project.SetMenuTplPath((run.work / "missing").c_str());
    EXPECT_EQ(run.project.LoadMenu_selfdef(), -1);
    EXPECT_EQ(run.project.GetFrames(), 0);
}

// A real menu VOB from the bundle's encoder, muxer and subpicture muxer: ffprobe finds the
// MPEG-2 video, the AC-3 audio and the subpicture stream, and the menu lasts about its video.
TEST(MenuPages, RealMenuVob)
{
    const std::string bundle = PALODREM_TEST_BUNDLE_DIR "/Contents";
    MenuRun run(2, 4, true, bundle + "/MacOS");
    run.project.m_silenceFile = (bundle + "/Resources/MenuTpl/silence.ac3").c_str();
    run.project.SetMenuTitle("Holiday");
    const std::string menus = run.Run();
    ASSERT_FALSE(menus.empty());
    const std::string vob = run.work / "menu_0_01.vob";
    const std::string streams =
        testsupport::output_of({"ffprobe", "-v", "error", "-show_entries",
                                "stream=codec_type,codec_name,width,height", "-of", "csv=p=0", vob});
    EXPECT_NE(streams.find("mpeg2video,video,720,576"), std::string::npos) << streams;
    EXPECT_NE(streams.find("ac3,audio"), std::string::npos) << streams;
    EXPECT_NE(streams.find("dvd_subtitle,subtitle"), std::string::npos) << streams;
    const std::string duration = testsupport::output_of(
        {"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", vob});
    ASSERT_FALSE(duration.empty());
    EXPECT_LT(std::stod(duration), 3.0) << duration; // not the 60 s of the silence file
}
