// UTF-16 to UTF-8 for saving: a whole document's text goes through here, so
// runs of ASCII are packed sixteen units at a time.
#pragma once
#include <cstddef>

namespace kastrell {

// Encodes n units into dest, which must hold 3 bytes a unit, and returns the
// bytes written. A surrogate pair becomes one four-byte sequence; a surrogate
// without its partner becomes U+FFFD (EF BF BD) and sets lone. A pair cut
// between two calls counts as two lone surrogates.
std::size_t EncodeUtf8(const char16_t* units, std::size_t n, char* dest, bool& lone);

// What EncodeUtf8 would give for the same units, without writing: the bytes,
// whether a surrogate is lone, and whether any unit is not ASCII.
struct Utf8Measure {
  std::size_t bytes = 0;
  bool lone = false;
  bool nonAscii = false;
};
void MeasureUtf8(const char16_t* units, std::size_t n, Utf8Measure& m);

}  // namespace kastrell
