// The length of a file's sound, counted from its packets.
#pragma once

#include <cstdint>

// The length of the file's first sound stream in microseconds, counted from its packets as
// av_counted_duration counts a video's (a packet without a duration lasts one frame of its codec);
// 0 when the file cannot be opened, has no sound or none of it could be read, or when interrupted
// (given) returns nonzero for opaque.
uint64_t av_counted_sound_duration(const char* s_file, int (*interrupted)(void*) = nullptr,
                                   void* opaque = nullptr);
