// Rendering of a loaded menu template into kit pictures, and the template's picture loaders.
// Only kit pictures and the text effects are used here (no toolkit drawing contexts), so it is
// safe on the generation thread.
#include "MenuTpl.h"

#include "EffectText.h"
#include "MemFileSystem.h"
#include "xmlHelpers.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <cairo.h>

#include <sys/stat.h>

#include <wx/image.h>
#include <wx/log.h>
#include <wx/mstream.h>

namespace
{

// Copies text into a buffer of size bytes, cut to size - 1 characters and zero-ended.
void CopyCut(char* buffer, int size, char const* text)
{
    const size_t room = static_cast<size_t>(size) - 1;
    const size_t length = std::min(strlen(text), room);
    memcpy(buffer, text, length);
    buffer[length] = 0;
}

struct Released {
    void operator()(IMemFileSystem* fs) const
    {
        if (fs) fs->Release();
    }
};

struct TreeFreed {
    void operator()(xmlnode_t* node) const { xmlnode_free(node); }
};

} // namespace

CxImage* HelpLoadImage(IMemFileSystem* fs, char const* name)
{
    if (!fs || !name) return nullptr;
    const unsigned long type = CxImage::FindFileType(name);
    if (type == CXIMAGE_FORMAT_UNKNOWN) return nullptr;
    unsigned int size = 0;
    char* bytes = fs->ReadFile(name, &size);
    if (!bytes || size == 0) {
        free(bytes);
        return nullptr;
    }
    auto* image = new CxImage(reinterpret_cast<uint8_t*>(bytes), size, type);
    free(bytes);
    return image;
}

xmlnode_t* HelpLoadNode(IMemFileSystem* fs, char const*)
{
    if (!fs) return nullptr;
    unsigned int size = 0;
    char* bytes = fs->ReadFile("Menu.xml", &size);
    if (!bytes || size == 0) {
        free(bytes);
        return nullptr;
    }
    // The file system's buffer already ends with a zero byte after the data.
    xmlnode_t* root = xmlnode_str(bytes, static_cast<int>(size));
    free(bytes);
    return root;
}

void CMenuTpl::loadBackground(xmlnode_t* node, BackGround* bg, bool useStyle, SELFDEF_MENU_STYLE* style)
{
    if (!bg) return;
    bg->file = node ? xmlnode_get_attrib(node, "file") : nullptr;
    bg->cropLeft = xmlnode_get_attrib_int(node, "left", 0);
    bg->cropTop = xmlnode_get_attrib_int(node, "top", 0);
    bg->cropRight = xmlnode_get_attrib_int(node, "right", -1);
    bg->cropBottom = xmlnode_get_attrib_int(node, "bottom", -1);
    bg->width = m_width;
    bg->height = m_height;

    std::unique_ptr<CxImage> picture;
    if (useStyle && style && style->backgroundOn && style->backgroundPath[0]) {
        // The user's own picture lies outside the template: read it from its own path.
        char path[sizeof style->backgroundPath];
        CopyCut(path, sizeof path, style->backgroundPath);
        bg->file = path;
        picture.reset(CxImage::load_file(path));
    } else if (!bg->file.empty()) {
        picture.reset(HelpLoadImage(m_fileSystem, bg->file.c_str()));
    }
    if (!picture || !picture->IsValid()) {
        picture = std::make_unique<CxImage>(bg->width, bg->height, 24);
        picture->FillSolid(0x000000);
    }

    delete bg->picture;
    bg->picture = new CxImage(bg->width, bg->height, 24);
    const tagRECT whole = {0, 0, bg->width, bg->height};
    if (bg->cropLeft == 0 && bg->cropTop == 0 && bg->cropRight == -1 && bg->cropBottom == -1) {
        picture->StretchImage(bg->picture, whole);
        return;
    }
    const tagRECT crop =
        HelpCropRect({bg->cropLeft, bg->cropTop, bg->cropRight, bg->cropBottom},
                     static_cast<long>(picture->GetWidth()), static_cast<long>(picture->GetHeight()));
    CxImage cropped(crop.right - crop.left, crop.bottom - crop.top, 24);
    cropped.MixNormal(*picture, CxImage::OpScreen, -crop.left, -crop.top, false);
    cropped.StretchImage(bg->picture, whole);
}

// The effect drawn on a transparent surface into a kit picture with an alpha channel, in the
// colour order of CEffectText::CreateImage (red and blue trading places). Drawing on the
// effect's magenta and skipping that one colour would leave magenta-tinted edges wherever the
// text is smoothed; the alpha channel blends those edges with the page instead.
static CxImage* CreateTitlePicture(CEffectText& effect)
{
    int width = 0, height = 0;
    effect.GetSize(&width, &height, nullptr);
    if (width <= 0 || height <= 0) return nullptr;
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height), cairo_surface_destroy);
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
    {
        std::unique_ptr<cairo_t, decltype(&cairo_destroy)> cr(cairo_create(surface.get()), cairo_destroy);
        effect.Draw(cr.get(), 0, 0, 1);
        if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
    }
    cairo_surface_flush(surface.get());
    // ARGB32 pixels are premultiplied native words 0xAARRGGBB, rows top-down.
    std::vector<uint8_t> rows(static_cast<size_t>(width) * height * 4);
    const unsigned char* data = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    for (int y = 0; y < height; ++y) {
        const auto* in = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
        uint8_t* out = rows.data() + static_cast<size_t>(y) * width * 4;
        for (int x = 0; x < width; ++x, out += 4) {
            const unsigned a = in[x] >> 24;
            auto straight = [a](unsigned c) { return static_cast<uint8_t>(a ? (c * 255 + a / 2) / a : 0); };
            out[0] = straight((in[x] >> 16) & 0xFF); // the drawing's red in the kit's blue byte
            out[1] = straight((in[x] >> 8) & 0xFF);
            out[2] = straight(in[x] & 0xFF);
            out[3] = static_cast<uint8_t>(a);
        }
    }
    auto picture = std::make_unique<CxImage>();
    if (!picture->CreateFromArray(rows.data(), width, height, 32, static_cast<unsigned long>(width) * 4,
                                  true))
        return nullptr;
    return picture.release();
}

void CMenuTpl::drawTitle(CxImage* target)
{
    if (!target || m_titleText.empty() || strcmp(m_titleEffect.c_str(), "shadow") != 0) return;
    CEffectTextShadow effect(m_titleText.c_str());
    effect.SetFontHeight(m_titleFontSize);
    effect.SetTextColour(EffectColour::FromKitColour(m_titleColour));
    effect.SetShadowColour(EffectColour::FromKitColour(m_titleShadowColour));
    std::unique_ptr<CxImage> picture(CreateTitlePicture(effect));
    if (!picture) return;
    const long width = static_cast<long>(picture->GetWidth());
    long x = m_titleX;
    if (m_titleAlign == 0)
        x -= width / 2;
    else if (m_titleAlign == 2)
        x -= width;
    if (x < 0) x = 0;
    target->MixNormal(*picture, CxImage::OpScreen, x, m_titleY, false);
}

void CMenuTpl::drawItems(CxImage* target)
{
    for (CMenuTplItem* item : m_items)
        item->Draw(target, DRAW_TYPE_NORMAL);
}

void CMenuTpl::Redraw()
{
    if (!m_canvas) return;
    if (m_background.picture) m_canvas->MixNormal(*m_background.picture, CxImage::OpScreen, 0, 0, false);
    drawTitle(m_canvas);
    drawItems(m_canvas);
    for (CMenuTplItemImgBt* button : m_videoButtons)
        button->Draw(m_canvas, DRAW_TYPE_NORMAL);
    for (CMenuTplItemImgBt* button : m_navButtons)
        button->Draw(m_canvas, DRAW_TYPE_NORMAL);
}

void CMenuTpl::Draw(CxImage* target, tagRECT* rect, dvdMenuDrawType)
{
    if (!m_canvas || !target || !rect) return;
    m_canvas->StretchImage(target, *rect);
}

void CMenuTplItemImgBt::Draw(CxImage* target, DRAW_TYPE type)
{
    if (!target || !m_picture) return;
    if (type == DRAW_TYPE_NORMAL) {
        target->MixNormal(*m_picture, CxImage::OpScreen, m_left, m_top, false);
        return;
    }
    if (type != DRAW_TYPE_HIGHLIGHT && type != DRAW_TYPE_SELECT) return;
    // The shape on the key colour: transparent parts are skipped when the copy is pasted (its
    // alpha is the picture's), translucent parts blend with the key colour.
    CxImage shape(*m_picture, true, true, true);
    shape.FillSolid(kMenuLayerKeyColour);
    shape.MixNormal(*m_picture, CxImage::OpScreen, 0, 0, false);
    target->MixNormal(shape, CxImage::OpScreen, m_left, m_top, false);
}

wxImage* CMenuTpl::LoadwxImage(wxString, IMemFileSystem* fs, char const* name)
{
    if (!fs || !name) return nullptr;
    unsigned int size = 0;
    char* bytes = fs->ReadFile(name, &size);
    if (!bytes || size == 0) {
        free(bytes);
        return nullptr;
    }
    auto* image = new wxImage();
    {
        wxLogNull quiet; // a picture that does not decode is a null result, not a message
        wxMemoryInputStream stream(bytes, size);
        if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) || wxImage::FindHandler(wxBITMAP_TYPE_JPEG))
            image->LoadFile(stream, wxBITMAP_TYPE_ANY);
    }
    if (!image->IsOk()) {
        // Without the toolkit's handlers (or for a picture they refuse) the kit decodes it.
        delete image;
        image = nullptr;
        const unsigned long type = CxImage::FindFileType(name);
        if (type != CXIMAGE_FORMAT_UNKNOWN) {
            CxImage decoded(reinterpret_cast<uint8_t*>(bytes), size, type);
            if (decoded.IsValid()) image = CxImage2wxImage(&decoded);
        }
    }
    free(bytes);
    return image;
}

wxImage* CMenuTpl::GetPreviewImage(wxString folder, char const* path, char* nameBuffer, int nameSize,
                                   char* volumeBuffer, int volumeSize)
{
    if (folder.empty()) return nullptr;
    struct stat info;
    if (stat(folder.fn_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return nullptr;
    std::unique_ptr<IMemFileSystem, Released> fs(OpenFileSystem(path ? path : ""));
    if (!fs) return nullptr;
    std::unique_ptr<xmlnode_t, TreeFreed> root(HelpLoadNode(fs.get(), "Menu.xml"));
    if (!root) return nullptr;
    wxImage* image = nullptr;
    char const* preview = xmlnode_get_attrib(root.get(), "preview");
    if (preview && *preview) image = LoadwxImage(folder, fs.get(), preview);
    char const* name = xmlnode_get_attrib(root.get(), "name");
    if (nameBuffer && nameSize > 0 && name) CopyCut(nameBuffer, nameSize, name);
    char const* volume = xmlnode_get_attrib(xmlnode_get_tag(root.get(), "TITLE"), "volume");
    if (volumeBuffer && volumeSize > 0 && volume && *volume) CopyCut(volumeBuffer, volumeSize, volume);
    return image;
}
