// The shipped menu templates, read back from the bundle with the template model: each loads for
// both standards with its thumbnails, navigation and title, and has a preview. Each one's PAL
// page and highlight layer are written to rendered/ beside the test program for looking at.
#include "MenuTpl.h"

#include <gtest/gtest.h>
#include <wx/image.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{

const fs::path kMenuTplDir = fs::path(PALODREM_TEST_BUNDLE_DIR) / "Contents/Resources/MenuTpl";

// Sorted because a directory is listed in no particular order; this keeps the test output the same
// from run to run.
std::vector<fs::path> ShippedTemplates()
{
    std::vector<fs::path> paths;
    for (auto const& entry : fs::directory_iterator(kMenuTplDir / "menus"))
        if (entry.path().extension() == ".menu") paths.push_back(entry.path());
    std::sort(paths.begin(), paths.end());
    return paths;
}

// The rectangle comes from the position and the size of the loaded picture, not from m_right and
// m_bottom, which the test compares separately. Right and bottom lie just outside the button.
tagRECT Bounds(CMenuTplItemImgBt* b)
{
    return {b->m_left, b->m_top, b->m_left + b->GetWidth(), b->m_top + b->GetHeight()};
}

// Buttons that only touch don't overlap: one ending at 100 and another starting at 100 give false.
bool Overlap(tagRECT a, tagRECT b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The first page of a run with more pages: what the page builder draws.
void RenderPage(CMenuTpl& tpl, CxImage& page, CxImage& highlight)
{
    // The key colour marks pixels that nothing has drawn on. The last step of this function swaps
    // what is left of it for the template's highlight colour.
    highlight.FillSolid(kMenuLayerKeyColour);
    auto draw = [&](CMenuTplItemImgBt* b) {
        b->Draw(&page, DRAW_TYPE_NORMAL);
        b->Draw(&highlight, DRAW_TYPE_HIGHLIGHT);
    };
    for (int i = 0; CMenuTplItemImgBt* b = tpl.GetVideoButton(i); ++i) {
        draw(b);
        // The window moved to page coordinates and grown by 3 pixels on each side. It is filled
        // white after the button's highlight is drawn, since the other order would let the
        // highlight cover it.
        tagRECT grown = {b->m_left + b->m_vLeft - 3, b->m_top + b->m_vTop - 3, b->m_left + b->m_vRight + 3,
                         b->m_top + b->m_vBottom + 3};
        highlight.FillSolid(0xFFFFFF, &grown);
    }
    for (int i = 0; CMenuTplItemImgBt* b = tpl.GetNavButton(i); ++i)
        if (b->m_autohide.c_str() != std::string("first")) draw(b);
    tpl.drawItems(&page);
    tpl.drawTitle(&page);
    highlight.ReplaceClr(kMenuLayerKeyColour, tpl.m_highlightColour, false);
}

} // namespace

TEST(ShippedTemplates, EachLoadsForBothStandardsWithThumbnailsNavigationAndTitle)
{
    const std::vector<fs::path> templates = ShippedTemplates();
    // Without this minimum an empty folder would let the loops below pass without checking
    // anything.
    ASSERT_GE(templates.size(), 4u);
    EXPECT_TRUE(fs::file_size(kMenuTplDir / "menus" / "000_nonemenu.jpg") > 0);
    // 60 s of 192 kbit/s AC-3 is 1.44 MB.
    EXPECT_GE(fs::file_size(kMenuTplDir / "silence.ac3"), 1440000u);

    std::vector<std::string> names;
    for (fs::path const& path : templates) {
        for (VideoFormat format : {VIDEO_FORMAT_PAL, VIDEO_FORMAT_NTSC}) {
            SCOPED_TRACE(path.filename().string() + (format == VIDEO_FORMAT_NTSC ? " NTSC" : " PAL"));
            CMenuTpl tpl;
            SELFDEF_MENU_STYLE style;
            // Asserted rather than expected, because everything after it reads the loaded
            // template.
            ASSERT_EQ(tpl.LoadMenu(path.c_str(), "", format, false, &style, false), 1);
            // Taken from one standard only, so a template adds a single name and the check for
            // repeats at the end stays valid.
            if (format == VIDEO_FORMAT_PAL) names.push_back(tpl.m_templateName.c_str());
            ASSERT_NE(tpl.m_background.picture, nullptr);
            EXPECT_EQ(static_cast<int>(tpl.m_background.picture->GetHeight()), tpl.GetHeight());
            EXPECT_STREQ(tpl.m_titleEffect.c_str(), "shadow");
            const tagRECT canvas = {0, 0, tpl.GetWidth(), tpl.GetHeight()};

            std::vector<tagRECT> placed;
            const int videos = tpl.GetVideoButtonCount();
            EXPECT_TRUE(videos == 4 || videos == 6) << videos;
            for (int i = 0; i < videos; ++i) {
                CMenuTplItemImgBt* b = tpl.GetVideoButton(i);
                EXPECT_NE(b->m_showVideo, 0);
                EXPECT_EQ(b->m_right - b->m_left, b->GetWidth());
                EXPECT_EQ(b->m_bottom - b->m_top, b->GetHeight());
                EXPECT_GT(b->m_vRight - b->m_vLeft, 100);
                EXPECT_GT(b->m_vBottom - b->m_vTop, 80);
                // The video window has to lie inside its button; these four checks cover one edge
                // each.
                EXPECT_GE(b->m_vLeft, 0);
                EXPECT_GE(b->m_vTop, 0);
                EXPECT_LE(b->m_vRight, b->GetWidth());
                EXPECT_LE(b->m_vBottom, b->GetHeight());
                placed.push_back(Bounds(b));
            }
            std::string actions;
            for (int i = 0; CMenuTplItemImgBt* b = tpl.GetNavButton(i); ++i) {
                // Joins action and autohide of each button in order, so one comparison checks
                // their number, sequence and hiding rule. PLAY has an empty autohide and is
                // therefore followed directly by a space.
                actions += std::string(b->m_action.c_str()) + "/" + b->m_autohide.c_str() + " ";
                placed.push_back(Bounds(b));
            }
            EXPECT_EQ(actions, "premenu/first PLAY/ nextmenu/last ");
            // Every button keeps 16 pixels from the left, top and right edges and 12 from the
            // bottom. The inner loop looks only at earlier buttons, so each pair is compared once.
            for (size_t i = 0; i < placed.size(); ++i) {
                EXPECT_GE(placed[i].left, canvas.left + 16);
                EXPECT_GE(placed[i].top, canvas.top + 16);
                EXPECT_LE(placed[i].right, canvas.right - 16);
                EXPECT_LE(placed[i].bottom, canvas.bottom - 12);
                for (size_t j = 0; j < i; ++j)
                    EXPECT_FALSE(Overlap(placed[i], placed[j])) << "buttons " << j << " and " << i;
            }
        }

        char name[64] = "";
        char volume[32] = "";
        std::unique_ptr<wxImage> preview(CMenuTpl::GetPreviewImage(
            wxString::FromUTF8(kMenuTplDir.c_str()), path.c_str(), name, sizeof name, volume, sizeof volume));
        ASSERT_NE(preview, nullptr) << path;
        EXPECT_TRUE(preview->IsOk());
        // A 4:3 test in whole numbers: 240 * 3 and 180 * 4 are both 720.
        EXPECT_EQ(preview->GetWidth() * 3, preview->GetHeight() * 4);
        // The last name stored is the one this same template gave when loaded for PAL.
        EXPECT_EQ(name, names.back());
        EXPECT_STRNE(volume, "");
    }
    // std::unique finds only neighbouring repeats, so the names are sorted first. It returns the
    // end when there are none.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(std::unique(names.begin(), names.end()), names.end()) << "template names repeat";
}

TEST(ShippedTemplates, WritesEachPalPageAndHighlightLayer)
{
    const fs::path out = fs::path(PALODREM_TEST_BINARY_DIR) / "rendered";
    // Does nothing if the folder exists, so repeated runs write over the earlier pictures.
    fs::create_directories(out);
    for (fs::path const& path : ShippedTemplates()) {
        SCOPED_TRACE(path.filename().string());
        CMenuTpl tpl;
        SELFDEF_MENU_STYLE style;
        ASSERT_EQ(tpl.LoadMenu(path.c_str(), "", VIDEO_FORMAT_PAL, false, &style, false), 1);
        tpl.SetTitleText("Summer Holiday 2024");
        CxImage page(*tpl.m_background.picture);
        // The layer has the template's own size and 24 bits per pixel; RenderPage fills it before
        // drawing, so it needs no clearing here.
        CxImage highlight(tpl.GetWidth(), tpl.GetHeight(), 24);
        RenderPage(tpl, page, highlight);
        const std::string stem = path.stem().string();
        EXPECT_TRUE(page.Save((out / (stem + "_pal.png")).c_str(), CXIMAGE_FORMAT_PNG));
        EXPECT_TRUE(highlight.Save((out / (stem + "_pal_highlight.png")).c_str(), CXIMAGE_FORMAT_PNG));
    }
}
