// The converter's quality settings and the video bit rate each one encodes at.
#pragma once

enum _VIDEO_QUALITY {
    VIDEO_QUALITY_HIGH = 1,
    VIDEO_QUALITY_MEDIUM = 2,
    VIDEO_QUALITY_LOW = 3,
};

// Video bit rates of the qualities, in bits per second.
constexpr int kVideoBitRateHigh = 10485760;
constexpr int kVideoBitRateMedium = 6291456;
constexpr int kVideoBitRateLow = 3145728;

// The bit rate of a quality in bits per second; anything but medium and low encodes as high.
constexpr int VideoQualityBitRate(_VIDEO_QUALITY quality)
{
    switch (quality) {
    case VIDEO_QUALITY_MEDIUM:
        return kVideoBitRateMedium;
    case VIDEO_QUALITY_LOW:
        return kVideoBitRateLow;
    default:
        return kVideoBitRateHigh;
    }
}

// The finest quantiser the converter's encoder may use at a quality; anything but medium and low
// encodes as high.
constexpr int VideoQualityFinestQuantiser(_VIDEO_QUALITY quality)
{
    switch (quality) {
    case VIDEO_QUALITY_MEDIUM:
        return 3;
    case VIDEO_QUALITY_LOW:
        return 5;
    default:
        return 2;
    }
}
