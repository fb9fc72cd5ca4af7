// The mjpegtools YUV4MPEG2 library, with C linkage for C++.
#pragma once

extern "C" {
#include <yuv4mpeg.h>
}
