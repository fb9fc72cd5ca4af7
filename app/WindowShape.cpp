/*
 * Starts from the full rectangle and lets the eraser call back with runs of key-coloured pixels,
 * each cut out as a strip one pixel high.
 */
#include "WindowShape.h"

#include "RegionErase.h"

int StaticRegionCBack(void* context, int first, int end, int row)
{
    static_cast<wxRegion*>(context)->Subtract(wxRect(first, row, end - first, 1));
    return 0;
}

wxRegion shape_FromBackground(wxImage const& background, int width, int height, int top, int bandWidth)
{
    wxRegion region(0, 0, width, height);
    if (background.IsOk() && width > 0 && height > 0 && background.GetWidth() >= width &&
        background.GetHeight() >= height) {
        wxImage part = background.GetSubImage(wxRect(0, 0, width, height));
        unsigned char const key[3] = {SHAPE_KEY_RED, SHAPE_KEY_GREEN, SHAPE_KEY_BLUE};
        VeskRegionErase(part.GetData(), width, height, key, StaticRegionCBack, &region);
    }
    if (top > 0) {
        // Move first, then add the band, or the band would move too: with height 200 and top 20
        // the picture covers rows 20 to 219 and the band rows 0 to 19.
        region.Offset(0, top);
        if (bandWidth > 0) region.Union(wxRect(0, 0, bandWidth, top));
    }
    return region;
}
