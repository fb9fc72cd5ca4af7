// The volume name of an ISO image file.
#pragma once

#include <cstddef>

constexpr std::size_t ISO_VOLUME_NAME_MIN_BUFFER = 100; // what the callers supply at least

// Reads the ISO 9660 volume identifier (trailing blanks removed) and, when the image carries a
// UDF primary volume descriptor in "OSTA Compressed Unicode", replaces it by the UDF volume
// identifier. The result is UTF-8, cut at a character boundary to fit nameSize - 1 bytes.
// 0 when the ISO 9660 name was read; -1 otherwise (for bad arguments or an image that cannot
// be examined the buffer is left as it was).
int RozUderToolsGetISOVolumnName(char const* path, char* name,
                                 std::size_t nameSize = ISO_VOLUME_NAME_MIN_BUFFER);
