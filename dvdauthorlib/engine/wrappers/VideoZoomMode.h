// How a title's picture is fitted to the DVD frame.
#pragma once

#include <cstdint>

enum VIDEO_ZOOM_MODE : int32_t {
    VIDEO_ZOOM_NONE = 0,       // not chosen yet (a new title record)
    VIDEO_ZOOM_LETTERBOX = 1,  // whole picture, black bars added
    VIDEO_ZOOM_PANSCAN = 2,    // frame filled, the overhanging part cut off
    VIDEO_ZOOM_FULLSCREEN = 3, // stretched to the frame
    VIDEO_ZOOM_PADCROP = 4,    // pad and crop
};
