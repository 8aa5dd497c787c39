// Where the painter cuts a long row into the pieces it draws one at a time: at
// most 4096 units, ending after the last space or tab among units 2049..4096
// of the remaining text, or after unit 2048 when there is none. A cut never
// falls between the two units of a surrogate pair.
#pragma once
#include <cstdint>

#include "platform/Utf.h"

namespace kastrell {

inline constexpr std::int32_t kMaxChunkUnits = 4096;
inline constexpr std::int32_t kChunkBlankFrom = 2048;  // 0-based index of unit 2049

// The length of the chunk that starts at text[0] when `remaining` units are left.
inline std::int32_t ChunkLength(const char16_t* text, std::int32_t remaining) {
  if (remaining <= kMaxChunkUnits) return remaining;
  for (std::int32_t i = kMaxChunkUnits - 1; i >= kChunkBlankFrom; --i) {
    if (text[i] == u' ' || text[i] == u'\t') return i + 1;
  }
  std::int32_t n = kChunkBlankFrom;
  if (IsHighSurrogate(text[n - 1]) && IsLowSurrogate(text[n])) ++n;
  return n;
}

}  // namespace kastrell
