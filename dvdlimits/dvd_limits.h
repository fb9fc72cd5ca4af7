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
// A VOBU (from one navigation pack to the next) lasts this long at least, but for the last of a
// cell, and at most, in milliseconds.
inline constexpr int kVobuLeastMilliseconds = 400;
inline constexpr int kVobuMostMilliseconds = 1000;
// B-pictures between reference pictures.
inline constexpr int kBFrames = 2;

// A VOB file holds at most this many sectors of this many bytes: the authoring tool cuts a title's
// VOB there, and refuses menus that go past it (all the menus of the disc share one VOB).
inline constexpr long long kSectorBytes = 2048;
inline constexpr long long kMostVobSectors = 524'272;

// Menus: the menu encoder's video rate, in bits per second; the most bytes its held I-picture
// takes, whatever the picture: the video buffer's (each held GOP adds skipped P-pictures of a few
// hundred bytes); and the rate of the menu sound (the converter's AC-3 default), in bits per
// second.
inline constexpr long long kMenuVideoBitsPerSecond = 3'000'000;
inline constexpr long long kMenuHeldPictureMostBytes = kVbvBufferBits / 8;
inline constexpr long long kMenuSoundBitsPerSecond = 192'000;
// The menu encoder's peak video rate, in bits per second: what the menus' mux rate (9000 kbit/s)
// leaves the video beside their sound and the packs' headers.
inline constexpr long long kMenuVideoPeakBitsPerSecond = 8'000'000;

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

// A DVD-Video folder's files: title sets VTS_01 to VTS_99, and the title VOBs of a set in
// VTS_nn_1.VOB to VTS_nn_9.VOB (of kSectorBytes sectors).
inline constexpr int kMaxTitleSets = 99;
inline constexpr int kMaxTitleVobFiles = 9;

} // namespace dvd
