// What a QuickTime or MP4 file's own headers say of its length and its pictures, read without
// FFmpeg: a clip that is short and progressive for certain is converted in one pass without
// loading FFmpeg's libraries here.
#pragma once

#include <optional>
#include <string>

namespace ctt
{

// Microseconds that no track of the movie at path outlasts: the longest of the movie header's and
// the tracks' stated durations, plus a second. Nothing when the file is not a QuickTime or MP4
// movie with its index in one movie box (a fragmented movie tells its length only in its
// fragments), or a duration is missing.
std::optional<long long> movieDurationBoundUs(const std::string& path);

// True when the headers of the QuickTime or MP4 movie at path say that every video track of it
// (one at least) is progressive: its codec configuration says so (H.264 sequence parameters that
// code frames alone, HEVC parameters that promise progressive frames) and no field box of it,
// wherever it lies, tells two fields. False when they say otherwise or nothing, or the file is no
// such movie.
bool movieIsProgressive(const std::string& path);

} // namespace ctt
