// Limits a DVD-Video player holds every stream and table to, and the values our tools encode with.
#pragma once

namespace dvd
{

// Highest video bit rate a DVD player must take (MPEG-2 MP@ML on DVD), in bits per second.
inline constexpr long long kVideoPeakBitsPerSecond = 9'800'000;
// Peak rate we encode video at: below the limit, leaving room for audio and pack overhead.
inline constexpr long long kVideoMaxRateBitsPerSecond = 9'000'000;
// Highest program-stream (mux) rate of a DVD, in the muxer's units of 1000 bits per second.
inline constexpr long long kMuxRateKbps = 10'080;
// Video buffering verifier size of MP@ML, in bits (224 KiB).
inline constexpr long long kVbvBufferBits = 1'835'008;
// The muxer decodes a VOB's first picture this many frame intervals after its first pack, so at
// that picture the video buffer holds what arrived meanwhile: at our peak rate, this many frames'
// worth (about half the buffer).
inline constexpr int kMuxStartFrames = 3;
// Longest group of pictures, in frames.
inline constexpr int kGopFramesPal = 15;
inline constexpr int kGopFramesNtsc = 18;
// B-pictures between reference pictures.
inline constexpr int kBFrames = 2;

// Frame sizes of the two standards, in pixels.
inline constexpr int kFrameWidth = 720;
inline constexpr int kFrameHeightPal = 576;
inline constexpr int kFrameHeightNtsc = 480;

// Audio: AC-3 stereo at 48 kHz.
inline constexpr int kAudioSampleRateHz = 48'000;
inline constexpr int kAudioChannels = 2;

// Titles of a disc, and of a title set.
inline constexpr int kMaxTitles = 99;
// Chapters of a title: its program chain's programs are numbered below 100.
inline constexpr int kMaxChaptersPerTitle = 99;
// Cells of a program chain: numbered in one byte.
inline constexpr int kMaxCellsPerPgc = 255;
// Commands of a program chain (its pre, post and cell commands together).
inline constexpr int kMaxPgcCommands = 128;

// A DVD-Video folder's files: sectors of this many bytes, title sets VTS_01 to VTS_99, and the
// title VOBs of a set in VTS_nn_1.VOB to VTS_nn_9.VOB.
inline constexpr int kSectorBytes = 2048;
inline constexpr int kMaxTitleSets = 99;
inline constexpr int kMaxTitleVobFiles = 9;

} // namespace dvd
