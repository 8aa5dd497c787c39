// A position in a document: zero-based line and a column counted in UTF-16 units.
#pragma once
#include <compare>
#include <cstdint>

namespace kastrell {

struct TextPos {
  std::int32_t line = 0;
  std::int32_t column = 0;
  friend constexpr auto operator<=>(const TextPos&, const TextPos&) = default;
};

// A range of a document, start before end.
struct TextRange {
  TextPos start, end;
  friend constexpr bool operator==(const TextRange&, const TextRange&) = default;
};

}  // namespace kastrell
