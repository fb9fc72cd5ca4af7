// The engine's stage texts and questions, from the language tables.
#pragma once

#include <cstdint>
#include <string>

// The text of the id (UTF-8), or its built-in English text when no tables are loaded, the id is
// missing or the text does not take the arguments the engine passes. Any thread.
std::string dvdEngineText(unsigned long id);

// The text of the id used as a printf format with the arguments the id is known to take (the
// language table's conversions, checked before formatting). Any thread.
std::string dvdEngineFormat(unsigned long id, ...);

// The texts give sizes in MB of a million bytes, as the disc's capacity is set.
inline constexpr int64_t kBytesPerMillion = 1000000;

// Whole MB, rounded up: what is over a limit never reads as within it.
inline unsigned long long millionsAbove(uint64_t bytes)
{
    return static_cast<unsigned long long>((bytes + kBytesPerMillion - 1) / kBytesPerMillion);
}
