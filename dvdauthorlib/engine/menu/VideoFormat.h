// The video standard of a disc.
#pragma once

// 1 NTSC (720 x 480); every other value is PAL (720 x 576).
enum VideoFormat {
    VIDEO_FORMAT_PAL = 0,
    VIDEO_FORMAT_NTSC = 1,
};
