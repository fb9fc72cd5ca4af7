// The menu editor as a user drives it: the template list, the choices, the preview, and a whole
// run over the real tools that authors the chosen menu.
#include "AButton.h"
#include "DialogPrompts.h"
#include "MenuEditDialog.h"
#include "VeskListCtrl.h"
#include "dialog_fixture.h"
#include "media.h"
#include "disc_run.h"
#include "wxtest.h"

#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/textctrl.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace
{

constexpr unsigned long kRed = 0xFF0000;
constexpr int kPalWidth = 720, kPalHeight = 576;
// Where the shipped template "01_ocean" centres its title (x 360, y 36 on the PAL canvas).
wxRect const kTitleArea(120, 20, 480, 100);
wxRect const kBelowButtons(0, 545, 720, 31); // only the background shows there

class MenuEdit : public testing::Test
{
  protected:
    void SetUp() override { SetDialogPrompts({}); }
    void TearDown() override
    {
        if (m_dialog) m_dialog->Destroy();
        wxtest::Pump();
        SetDialogPrompts({});
    }

    CMenuEditDialog* Make(int firstIndex = -1)
    {
        if (m_dialog) m_dialog->Destroy();
        m_dialog = new CMenuEditDialog(nullptr, -1, "Edit Menu", wxPoint(20, 20), wxSize(50, 50),
                                       wxDEFAULT_DIALOG_STYLE, firstIndex);
        return m_dialog;
    }
    void Click(int id)
    {
        wxCommandEvent event(wxEVT_BUTTON, id);
        event.SetEventObject(m_dialog->FindWindow(id));
        m_dialog->GetEventHandler()->ProcessEvent(event);
    }
    void Check(int id, bool on)
    {
        auto* box = static_cast<wxCheckBox*>(m_dialog->FindWindow(id));
        box->SetValue(on);
        wxCommandEvent event(wxEVT_CHECKBOX, id);
        event.SetEventObject(box);
        event.SetInt(on);
        m_dialog->GetEventHandler()->ProcessEvent(event);
    }
    // Marks a list entry selected, as a click does.
    void Select(long index)
    {
        m_dialog->GetTemplateList()->SetItemState(index, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                                                  wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    }
    std::string Template(char const* stem) { return m_bundle.menus() + "/" + stem + ".menu"; }
    bool Enabled(int id) { return m_dialog->FindWindow(id)->IsEnabled(); }

    DialogBundle m_bundle;
    CMenuEditDialog* m_dialog = nullptr;
};

TEST_F(MenuEdit, ListsTheNoMenuEntryThenEveryTemplateAndStartsWithoutMenu)
{
    Make();
    wxArrayString const& stems = m_dialog->GetTemplateStems();
    ASSERT_EQ(stems.size(), 5u);
    EXPECT_EQ(m_dialog->GetTemplateLabels()[0], "no menu");
    EXPECT_EQ(stems[0], "");
    EXPECT_EQ(stems[1], "01_ocean");
    EXPECT_EQ(m_dialog->GetTemplateLabels()[1], "Ocean Blue");
    EXPECT_EQ(m_dialog->GetTemplateList()->GetItemCount(), 5);
    EXPECT_FALSE(m_dialog->IsMenuOn());
    for (int id : {ID_MENUEDIT_TEXT_TITLE, ID_MENUEDIT_CHECK_MUSIC, ID_MENUEDIT_CHECK_PICTURE})
        EXPECT_FALSE(Enabled(id)) << id;
    EXPECT_EQ(m_dialog->GetStripBitmap().GetSize(), wxSize(kMenuStripWidth, kMenuStripHeight));

    // A click on a template switches the menu on with that template's path and the controls.
    Select(3);
    EXPECT_TRUE(m_dialog->IsMenuOn());
    EXPECT_EQ(m_dialog->GetTemplatePath(), Template("03_forest"));
    for (int id : {ID_MENUEDIT_TEXT_TITLE, ID_MENUEDIT_CHECK_MUSIC, ID_MENUEDIT_CHECK_PICTURE})
        EXPECT_TRUE(Enabled(id)) << id;
    // The title box shows one blank until a title is set.
    EXPECT_EQ(static_cast<wxTextCtrl*>(m_dialog->FindWindow(ID_MENUEDIT_TEXT_TITLE))->GetValue(), " ");
}

TEST_F(MenuEdit, FirstIndexIsAppliedOnceThenClicksCount)
{
    Make(2);
    EXPECT_EQ(m_dialog->GetTemplatePath(), Template("02_sunset"));
    Select(4);
    EXPECT_EQ(m_dialog->GetTemplatePath(), Template("04_cinema"));
    Select(0);
    EXPECT_FALSE(m_dialog->IsMenuOn());
    EXPECT_EQ(m_dialog->GetTemplatePath(), "");
}

TEST_F(MenuEdit, WithoutTemplatesOnlyTheNoMenuEntryIsListed)
{
    m_bundle.UseEmptyTemplateFolder();
    Make();
    EXPECT_EQ(m_dialog->GetTemplateStems().size(), 1u);
    EXPECT_EQ(m_dialog->GetTemplateList()->GetItemCount(), 1);
    EXPECT_FALSE(Enabled(ID_MENUEDIT_TEXT_TITLE));
}

TEST_F(MenuEdit, SetMenusMarksTheTemplateOrNoneWhenItsNameMatchesNoEntry)
{
    Make();
    m_dialog->SetMenus(true, Template("02_sunset"), false, "", "Trip", false, 0, false, "");
    auto* list = m_dialog->GetTemplateList();
    EXPECT_EQ(list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED), 2);
    EXPECT_EQ(m_dialog->GetTemplatePath(), Template("02_sunset"));
    EXPECT_EQ(static_cast<wxTextCtrl*>(m_dialog->FindWindow(ID_MENUEDIT_TEXT_TITLE))->GetValue(), "Trip");

    Make();
    m_dialog->SetMenus(true, "/elsewhere/99_gone.menu", false, "", "", false, 0, false, "");
    list = m_dialog->GetTemplateList();
    EXPECT_EQ(list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED), -1);
    EXPECT_TRUE(m_dialog->IsMenuOn());
    EXPECT_EQ(m_dialog->GetTemplatePath(), "/elsewhere/99_gone.menu");
}

// Music: the chooser's filter lists WAV and FLAC properly; a cancelled chooser and unchecking
// without music change nothing; unchecking with music drops it; the button follows the box.
TEST_F(MenuEdit, MusicFollowsItsCheckBoxAndChooser)
{
    wxString wildcard, answer;
    DialogPrompts prompts;
    prompts.chooseFile = [&](wxWindow*, wxString const&, wxString const& w) {
        wildcard = w;
        return answer;
    };
    SetDialogPrompts(prompts);
    Make(1);
    m_dialog->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    auto* button = static_cast<AButton*>(m_dialog->FindWindow(ID_MENUEDIT_BUTTON_MUSIC));
    EXPECT_FALSE(button->IsButtonEnabled());
    Check(ID_MENUEDIT_CHECK_MUSIC, true);
    m_dialog->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    EXPECT_TRUE(button->IsButtonEnabled());

    Click(ID_MENUEDIT_BUTTON_MUSIC); // cancelled
    EXPECT_NE(wildcard.Find("|*.au;*.wav|"), wxNOT_FOUND);
    EXPECT_NE(wildcard.Find("|*.flac|"), wxNOT_FOUND);
    EXPECT_FALSE(m_dialog->IsMusicOn());
    Check(ID_MENUEDIT_CHECK_MUSIC, false);
    EXPECT_FALSE(m_dialog->IsMusicOn());

    Check(ID_MENUEDIT_CHECK_MUSIC, true);
    answer = "/music/song.mp3";
    Click(ID_MENUEDIT_BUTTON_MUSIC);
    EXPECT_TRUE(m_dialog->IsMusicOn());
    EXPECT_EQ(m_dialog->GetMusicPath(), "/music/song.mp3");
    EXPECT_EQ(static_cast<wxTextCtrl*>(m_dialog->FindWindow(ID_MENUEDIT_TEXT_MUSIC))->GetValue(),
              "/music/song.mp3");
    Check(ID_MENUEDIT_CHECK_MUSIC, false);
    EXPECT_FALSE(m_dialog->IsMusicOn());
    EXPECT_EQ(m_dialog->GetMusicPath(), "");
    m_dialog->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    EXPECT_FALSE(button->IsButtonEnabled());
}

// A FIFO no writer opens and a device, named or through a link, as the background picture: the
// choice returns at once, the preview shows the plain black background a missing picture gives,
// and the dialog's loop goes on.
TEST_F(MenuEdit, APictureThatIsNoFileIsNeverWaitedFor)
{
    std::string const fifo = m_bundle.file("pipe.jpg");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_symlink(fifo, m_bundle.file("to-pipe.png"));
    std::filesystem::create_symlink("/dev/urandom", m_bundle.file("urandom.jpg"));
    std::filesystem::create_symlink("/dev/zero", m_bundle.file("zero.png"));
    std::string nextFile;
    DialogPrompts prompts;
    prompts.chooseFile = [&](wxWindow*, wxString const&, wxString const&) { return wxString(nextFile); };
    SetDialogPrompts(prompts);
    Make();
    m_dialog->SetMenus(true, Template("01_ocean"), false, "", "", false, 0, false, "");
    wxtest::ShowAndWait(m_dialog);
    Check(ID_MENUEDIT_CHECK_PICTURE, true);
    auto isBlack = [](unsigned char r, unsigned char g, unsigned char b) {
        return r < 16 && g < 16 && b < 16;
    };
    wxRect const below(kBelowButtons.x * kMenuStripWidth / kPalWidth,
                       kBelowButtons.y * kMenuStripHeight / kPalHeight,
                       kBelowButtons.width * kMenuStripWidth / kPalWidth,
                       kBelowButtons.height * kMenuStripHeight / kPalHeight);
    for (std::string const& picture :
         {fifo, m_bundle.file("to-pipe.png"), m_bundle.file("urandom.jpg"), m_bundle.file("zero.png")}) {
        SCOPED_TRACE(picture);
        nextFile = picture;
        Click(ID_MENUEDIT_BUTTON_PICTURE);
        EXPECT_TRUE(m_dialog->IsPictureOn());
        EXPECT_EQ(m_dialog->GetPicturePath(), picture);
        wxImage const strip = m_dialog->GetStripBitmap().ConvertToImage();
        EXPECT_EQ(CountPixels(strip, below, isBlack), below.width * below.height);
        bool looped = false;
        m_dialog->CallAfter([&] { looped = true; });
        EXPECT_TRUE(wxtest::WaitFor([&] { return looped; }));
    }
}

TEST_F(MenuEdit, OkAndCancelEndTheModalLoop)
{
    for (auto [id, result] :
         {std::pair{ID_MENUEDIT_OK, wxID_OK}, std::pair{ID_MENUEDIT_CANCEL, wxID_CANCEL}}) {
        Make();
        m_dialog->CallAfter([this, id = id] { Click(id); });
        EXPECT_EQ(m_dialog->ShowModal(), result);
        m_dialog->Destroy();
        m_dialog = nullptr;
    }
}

// "Holiday" in red over a blue background picture with music: the preview shows the title in
// red over the picture in every refresh, and a run over the real tools authors a menu whose
// first frame shows the same and whose sound is the music.
TEST_F(MenuEdit, HolidayInRedOverAPictureReachesTheAuthoredMenu)
{
    std::string const picture = m_bundle.file("blue.jpg"), music = m_bundle.file("tone.wav");
    ASSERT_TRUE(testsupport::run_ffmpeg(
        {"-f", "lavfi", "-i", "color=c=0x0000ff:s=720x576", "-frames:v", "1", picture}));
    ASSERT_TRUE(testsupport::run_ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=8", music}));
    std::string nextFile;
    DialogPrompts prompts;
    prompts.chooseFile = [&](wxWindow*, wxString const&, wxString const&) { return wxString(nextFile); };
    prompts.chooseColour = [](wxWindow*) { return std::optional<wxColour>(wxColour(255, 0, 0)); };
    SetDialogPrompts(prompts);
    Make();
    m_dialog->SetMenus(true, Template("01_ocean"), false, "", "", false, 0, false, "");
    wxtest::ShowAndWait(m_dialog);

    static_cast<wxTextCtrl*>(m_dialog->FindWindow(ID_MENUEDIT_TEXT_TITLE))->SetValue("Holiday");
    EXPECT_EQ(m_dialog->GetMenuTitle(), "Holiday");
    Click(ID_MENUEDIT_BUTTON_COLOUR);
    EXPECT_TRUE(m_dialog->IsColourOn());
    EXPECT_EQ(m_dialog->GetColour(), kRed);
    Check(ID_MENUEDIT_CHECK_PICTURE, true);
    nextFile = picture;
    Click(ID_MENUEDIT_BUTTON_PICTURE);
    Check(ID_MENUEDIT_CHECK_MUSIC, true);
    nextFile = music;
    Click(ID_MENUEDIT_BUTTON_MUSIC);

    // The strip at 227 x 171 and the view at the preview area's size, in canvas proportions.
    auto scaled = [](wxRect r, wxSize size) {
        double sx = size.x / double(kPalWidth), sy = size.y / double(kPalHeight);
        return wxRect(r.x * sx, r.y * sy, r.width * sx, r.height * sy);
    };
    wxImage strip = m_dialog->GetStripBitmap().ConvertToImage();
    ASSERT_EQ(strip.GetSize(), wxSize(kMenuStripWidth, kMenuStripHeight));
    EXPECT_GT(CountPixels(strip, scaled(kTitleArea, strip.GetSize()), IsRed), 60);
    EXPECT_GT(CountPixels(strip, scaled(kBelowButtons, strip.GetSize()), IsBlue), 500);
    // On screen: the painted preview.
    wxRect const area = m_dialog->GetPreviewRect();
    int const viewRed =
        CountPixels(m_dialog->GetViewBitmap().ConvertToImage(), scaled(kTitleArea, area.GetSize()), IsRed);
    EXPECT_GT(viewRed, 200);
    int shownRed = 0;
    EXPECT_TRUE(wxtest::WaitForScreen(m_dialog,
                                      [&](wxImage const& screen) {
                                          wxImage const shown =
                                              screen.GetSubImage(area.Intersect(wxRect(screen.GetSize())));
                                          shownRed =
                                              CountPixels(shown, scaled(kTitleArea, area.GetSize()), IsRed);
                                          return shownRed == viewRed;
                                      }))
        << shownRed << " red pixels shown of " << viewRed;
    // Another template keeps the chosen colour and picture.
    Select(2);
    strip = m_dialog->GetStripBitmap().ConvertToImage();
    EXPECT_GT(CountPixels(strip, wxRect(0, 0, kMenuStripWidth, kMenuStripHeight / 3), IsRed), 60);
    Select(1);

    // The run: the choices as the burn command hands them to the project.
    disc_test::DiscSettings settings;
    settings.quality = VIDEO_QUALITY_LOW;
    settings.menuTemplate = m_dialog->GetTemplatePath().utf8_string();
    settings.menuTitle = m_dialog->GetMenuTitle().utf8_string();
    settings.work = m_bundle.file("work");
    settings.dvd = m_bundle.file("dvd");
    settings.silence = m_bundle.file("silence.ac3");
    std::string const clip = m_bundle.file("clip.mp4");
    ASSERT_TRUE(
        testsupport::make_clip(clip, testsupport::Clip().of("color=c=green").lasting(2).with_sound()));
    dvdSimpleProject project;
    std::string error;
    ASSERT_TRUE(disc_test::FillProject(project, m_bundle.bundle(), settings, {clip}, error)) << error;
    project.SetMenuFontCustom(m_dialog->IsColourOn(), m_dialog->GetColour(), kMenuTitleFontSize);
    project.SetMenuBackPictureCustom(m_dialog->IsPictureOn(), m_dialog->GetPicturePath().utf8_str());
    project.SetMenuMusic(m_dialog->IsMusicOn(), m_dialog->GetMusicPath().utf8_str());
    disc_test::PrintingSink sink(stderr, false);
    ASSERT_EQ(project.Generate(&sink, nullptr), 0);
    project.DeleteAllVideo();

    // The menu is the first VOB of VIDEO_TS that holds a menu: the title set's menu or the disc's.
    std::string menu;
    for (char const* name : {"VTS_01_0.VOB", "VIDEO_TS.VOB"})
        if (menu.empty() && std::filesystem::exists(settings.dvd + "/VIDEO_TS/" + name) &&
            std::filesystem::file_size(settings.dvd + "/VIDEO_TS/" + name) > 0)
            menu = settings.dvd + "/VIDEO_TS/" + name;
    ASSERT_FALSE(menu.empty());
    std::string const frameFile = m_bundle.file("frame.ppm");
    ASSERT_TRUE(testsupport::run_ffmpeg({"-i", menu, "-frames:v", "1", "-vf", "scale=720:576", frameFile}));
    wxImage frame(frameFile, wxBITMAP_TYPE_PNM);
    ASSERT_TRUE(frame.IsOk());
    EXPECT_GT(CountPixels(frame, kTitleArea, IsRed), 600);
    EXPECT_GT(CountPixels(frame, kBelowButtons, IsBlue), kBelowButtons.width * kBelowButtons.height / 2);

    // Its sound: the tone, not silence (root mean square of 8 kHz mono samples).
    std::string const samples = m_bundle.file("menu.pcm");
    ASSERT_TRUE(
        testsupport::run_ffmpeg({"-i", menu, "-vn", "-ac", "1", "-ar", "8000", "-f", "s16le", samples}));
    std::string const pcm = testsupport::read_file(samples);
    ASSERT_GE(pcm.size(), 8000u);
    double sum = 0;
    auto const* values = reinterpret_cast<int16_t const*>(pcm.data());
    size_t const count = pcm.size() / 2;
    for (size_t i = 0; i < count; ++i)
        sum += double(values[i]) * values[i];
    EXPECT_GT(std::sqrt(sum / count), 1000.0);
}

} // namespace
