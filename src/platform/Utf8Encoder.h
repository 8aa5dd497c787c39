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

// The number of leading units below 0x80.
std::size_t AsciiUnitPrefix(const char16_t* units, std::size_t n);

}  // namespace kastrell
