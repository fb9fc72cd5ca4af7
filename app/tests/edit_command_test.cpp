// The main window's clip editor command over a real title, the editor scripted from inside its
// modal loop.
#include "AppPref.h"
#include "CusterEvent.h"
#include "ListDataTile.h"
#include "MainDialog.h"
#include "MediaDialog.h"
#include "TitleFile.h"
#include "TitleRules.h"
#include "VeskSlider.h"
#include "dvdSimpleProject.h"
#include "main_dialog_view.h"
#include "media.h"
#include "player/avplayer.h"
#include "app_fixture.h"
#include "modal_script.h"
#include "preview_clips.h"
#include "treelist/TreeListCtrl.h"
#include "wxtest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace
{

// A minute of small MPEG-2, long enough for its size estimate to exceed the small-title floor.
std::string MinuteClip()
{
    std::string const path = preview_test::folder() / "minute.mpg";
    bool const made = testsupport::make_clip(
        path,
        testsupport::Clip().sized("160x120").lasting(60).with_sound("mp2").encoded({"-c:v", "mpeg2video"}));
    return made ? path : std::string();
}

class EditCommand : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        bundle.LinkTool("extractpic");
        bundle.LinkTool("dvdinformation");
        window = bundle.Start();
        wxtest::ShowAndWait(window);
        std::string const clip = MinuteClip();
        ASSERT_FALSE(clip.empty());
        ListOnly(clip);
    }
    // The list holds the one title of the file, selected.
    void ListOnly(std::string const& clip)
    {
        wxCommandEvent clear(wxEVT_MENU, ID_MENU_CLEAR);
        window->GetEventHandler()->ProcessEvent(clear);
        Add({clip});
        ASSERT_EQ(window->GetTitleRows().size(), 1u);
        row = window->GetTitleRows()[0];
        data = window->GetRowData(row);
        View(window).TitleList()->SelectItem(row, wxTreeItemId(), true);
        wxtest::Pump();
    }
    void TearDown() override
    {
        window->Destroy();
        wxtest::Pump();
    }
    // Runs the edit command; in the editor `act` runs, then `button` ends it.
    void Edit(std::function<void(CMediaDialog&)> act, int button)
    {
        wxtest::ModalScript script;
        script.Add([act, button](wxDialog* dialog) {
            dialog->CallAfter([dialog, act, button] {
                auto* editor = dynamic_cast<CMediaDialog*>(dialog);
                ASSERT_NE(editor, nullptr);
                act(*editor);
                wxCommandEvent click(wxEVT_BUTTON, button);
                editor->GetEventHandler()->ProcessEvent(click);
            });
            return wxID_NONE;
        });
        wxCommandEvent command(wxEVT_MENU, ID_MENU_EDIT);
        window->GetEventHandler()->ProcessEvent(command);
        EXPECT_EQ(script.Seen(), std::vector<std::string>{"[CMediaDialog]"});
    }
    // ... marking the range from second `begin` to `end`, as the slider's marks do.
    static std::function<void(CMediaDialog&)> Marking(int begin, int end)
    {
        return [begin, end](CMediaDialog& editor) {
            editor.m_pClipSlider->AddSelStartPos(begin * 10);
            editor.m_pClipSlider->AddSelEndPos(end * 10, wxString::Format("00:00:%02d-00:00:%02d", begin, end),
                                               begin, end);
            editor.InitWithIconItems();
        };
    }
    void EditMarking2To5(int button) { Edit(Marking(2, 5), button); }
    // Adds the files as the add command does and waits for their rows.
    void Add(std::vector<std::string> const& paths)
    {
        wxArrayString files;
        for (std::string const& path : paths)
            files.Add(wxString::FromUTF8(path));
        window->StartAddingTitles(files);
        ASSERT_TRUE(wxtest::WaitFor([&] { return !window->IsAddingTitles(); }, 60000));
    }
    int cutMarker() { return View(window).TitleList()->GetItemImage(row, 0); }

    AppBundle bundle;
    CMainDialog* window = nullptr;
    wxTreeItemId row;
    ListDataTile* data = nullptr;
};

// Exit and OK both take the range as edited; a session without a snapshot keeps the title's
// picture second.
TEST_F(EditCommand, ExitAndOkTakeTheEditedRange)
{
    double const before = View(window).TotalMB();
    ASSERT_GT(before, 0);
    for (int const button : {ID_MEDIA_EXIT, ID_MEDIA_OK}) {
        SCOPED_TRACE(button == ID_MEDIA_EXIT ? "Exit" : "OK");
        data->m_lstRanges.clear();
        data->m_pTitle->ClearSegment();
        View(window).TitleList()->SetItemImage(row, 0, -1);
        View(window).TotalMB() = before;
        data->m_pTitle->titlePicStart = 7;

        EditMarking2To5(button);
        EXPECT_EQ(data->m_pTitle->titlePicStart, 7);
        ASSERT_EQ(data->m_lstRanges.size(), 1u);
        EXPECT_EQ(data->m_lstRanges.front().startTime, 2);
        EXPECT_EQ(data->m_lstRanges.front().endTime, 5);
        ASSERT_EQ(data->m_pTitle->GetSegments().ranges.size(), 1u);
        EXPECT_EQ(data->m_pTitle->GetTotalSegmentSeconds(), 3);
        EXPECT_EQ(cutMarker(), 0);
        // 3 of the clip's 60 seconds are kept; the total is the one title's new estimate.
        EXPECT_LT(View(window).TotalMB(), before);
        EXPECT_DOUBLE_EQ(View(window).TotalMB(),
                         CMainDialog::CalcGByteSize(dvdSimpleProject::CaculateTitleSize(
                             View(window).GetVideoQuality(), data->m_pTitle)));
    }
}

// The capacity bar's figure follows the kept seconds of a short title, whose whole estimate is
// under a hundredth of 2^30 bytes: a range takes the rest off, clearing it brings the whole title
// back, a quality change counts the kept seconds at the new quality, and a second title adds its
// own estimate to the kept one.
TEST_F(EditCommand, TheCapacityBarFollowsAKeptRange)
{
    std::string const twelve = preview_test::folder() / "twelve.mp4";
    ASSERT_TRUE(testsupport::make_clip(twelve, testsupport::Clip().sized("160x120").lasting(12).with_sound()));
    ListOnly(twelve);
    auto estimate = [&](TitleFile* title) {
        return CMainDialog::CalcGByteSize(
            dvdSimpleProject::CaculateTitleSize(View(window).GetVideoQuality(), title));
    };
    double const whole = View(window).TotalMB();
    ASSERT_GT(whole, 0);
    ASSERT_DOUBLE_EQ(whole, estimate(data->m_pTitle));

    Edit(Marking(3, 9), ID_MEDIA_OK);
    ASSERT_EQ(data->m_pTitle->GetTotalSegmentSeconds(), 6);
    double const kept = View(window).TotalMB();
    EXPECT_DOUBLE_EQ(kept, estimate(data->m_pTitle));
    EXPECT_LT(kept, 0.75 * whole);

    Edit(
        [](CMediaDialog& editor) {
            wxCommandEvent reset(wxEVT_BUTTON, ID_MEDIA_RESET);
            editor.GetEventHandler()->ProcessEvent(reset);
        },
        ID_MEDIA_OK);
    EXPECT_EQ(data->m_pTitle->GetTotalSegmentSeconds(), 0);
    EXPECT_DOUBLE_EQ(View(window).TotalMB(), whole);

    Edit(Marking(3, 9), ID_MEDIA_OK);
    EXPECT_DOUBLE_EQ(View(window).TotalMB(), kept);
    g_pref->PutString("videoquality", "Low", "DVDConfig");
    wxCusterEvent quality(wxEVT_COMMAND_CUSTEREVENT, CUSTER_QUALITY_CHANGED);
    window->GetEventHandler()->ProcessEvent(quality);
    double const keptLow = View(window).TotalMB();
    EXPECT_DOUBLE_EQ(keptLow, estimate(data->m_pTitle));
    EXPECT_LT(keptLow, kept);

    Add({twelve});
    ASSERT_EQ(window->GetTitleRows().size(), 2u);
    TitleFile* second = window->GetRowData(window->GetTitleRows()[1])->m_pTitle;
    EXPECT_DOUBLE_EQ(View(window).TotalMB(), keptLow + estimate(second));
    EXPECT_GT(estimate(second), keptLow);
}

// The editor's title picture: the row's thumbnail becomes that picture, and the title's picture
// time, from which the menu's button picture is made, is the moment it was taken. The snapshot is
// the picture as stored: a title shown turned gets it upright and pillarboxed, as its first one.
TEST_F(EditCommand, TitlePictureBecomesTheThumbnailAndTheMenuPictureTime)
{
    constexpr int kThumbnailColumn = 1;
    data->m_pTitle->avInfo.v_rotation = 90;
    int const thumbnailBefore = View(window).TitleList()->GetItemImage(row, kThumbnailColumn);
    int taken = -1;
    wxtest::ModalScript script;
    script.Add([&taken](wxDialog* dialog) {
        dialog->CallAfter([dialog, &taken] {
            auto press = [dialog](int id) {
                wxCommandEvent click(wxEVT_BUTTON, id);
                dialog->GetEventHandler()->ProcessEvent(click);
            };
            press(ID_MEDIA_PLAY);
            EXPECT_TRUE(wxtest::WaitFor([] { return avp_get_shown_pos() >= 2.0; }, 30000));
            press(ID_MEDIA_PLAY); // paused: the picture and the time stay where they are
            taken = static_cast<int>(avp_get_shown_pos());
            press(ID_MEDIA_SET_TITLE);
            press(ID_MEDIA_OK);
        });
        return wxID_NONE;
    });
    wxCommandEvent command(wxEVT_MENU, ID_MENU_EDIT);
    window->GetEventHandler()->ProcessEvent(command);
    ASSERT_EQ(script.Seen(), std::vector<std::string>{"[CMediaDialog]"});

    EXPECT_GE(taken, 2);
    EXPECT_EQ(data->m_pTitle->titlePicStart, taken);
    ASSERT_TRUE(wxFileExists(data->m_szTitlePicture)) << data->m_szTitlePicture;
    wxImage picture;
    ASSERT_TRUE(picture.LoadFile(data->m_szTitlePicture, wxBITMAP_TYPE_BMP));

    int const thumbnail = View(window).TitleList()->GetItemImage(row, kThumbnailColumn);
    EXPECT_NE(thumbnail, thumbnailBefore);
    ASSERT_EQ(thumbnail, View(window).TitleImages()->GetImageCount() - 1);
    wxImage const shown = View(window).TitleImages()->GetBitmap(thumbnail).ConvertToImage();
    wxImage const expected = TitleFitPicture(picture.Rotate90(true), 120, 160, shown.GetSize());
    long difference = 0;
    for (int y = 0; y < shown.GetHeight(); ++y)
        for (int x = 0; x < shown.GetWidth(); ++x)
            difference += std::abs(shown.GetRed(x, y) - expected.GetRed(x, y)) +
                          std::abs(shown.GetGreen(x, y) - expected.GetGreen(x, y)) +
                          std::abs(shown.GetBlue(x, y) - expected.GetBlue(x, y));
    EXPECT_LT(difference / (3.0 * shown.GetWidth() * shown.GetHeight()), 2.0);
}

} // namespace
