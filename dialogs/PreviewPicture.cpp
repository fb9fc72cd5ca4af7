/*
 * Copies the preview player's current frame into wxWidgets pictures and formats its position.
 * UpdatePreviewBitmap builds on CopyPreviewPicture, which swaps the colour order while it holds
 * the player's lock.
 */
#include "PreviewPicture.h"

#include "player/avplayer.h"

#include <cstdlib>

void BgrRowsToRgb(unsigned char const* pixels, int width, int height, int pitch, unsigned char* rgb)
{
    for (int y = 0; y < height; ++y) {
        unsigned char const* in = pixels + static_cast<size_t>(y) * pitch;
        unsigned char* out = rgb + static_cast<size_t>(y) * width * 3;
        for (int x = 0; x < width; ++x, in += 3, out += 3) {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
        }
    }
}

wxImage CopyPreviewPicture(int width, int height, double* shownPos)
{
    if (width <= 0 || height <= 0) return wxImage();
    // wxImage owns a malloc'd buffer.
    auto* rgb = static_cast<unsigned char*>(malloc(static_cast<size_t>(width) * height * 3));
    if (!rgb) return wxImage();
    unsigned char const* pixels = avp_lock();
    // avp_unlock also follows a null picture, so every path after avp_lock releases the lock.
    if (!pixels) {
        avp_unlock();
        free(rgb);
        return wxImage();
    }
    // The rows come padded: at width 5 a row holds 15 bytes but the next starts 16 bytes on.
    BgrRowsToRgb(pixels, width, height, PreviewPitch(width), rgb);
    if (shownPos) *shownPos = avp_get_shown_pos();
    avp_unlock();
    // The image takes over rgb and frees it, so there is no free on this path.
    return wxImage(width, height, rgb);
}

bool UpdatePreviewBitmap(wxBitmap& bitmap, int width, int height, double* shownPos)
{
    double shown = 0;
    wxImage picture = CopyPreviewPicture(width, height, &shown);
    if (!picture.IsOk()) return false;
    if (shownPos) *shownPos = shown;
    bitmap = wxBitmap(picture);
    return bitmap.IsOk();
}

wxString FormatPreviewClock(uint64_t seconds)
{
    // 3725 seconds give "01:02:05".
    return wxString::Format("%02llu:%02d:%02d", static_cast<unsigned long long>(seconds / 3600),
                            static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
}
