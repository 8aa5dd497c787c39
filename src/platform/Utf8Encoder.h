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

// EncodeUtf8 for the many short lines of a document: a line of ASCII goes
// sixteen units at a time to its very end, without a unit-by-unit tail, so
// lines of any length take the same few branches. For that it writes up to
// sixteen bytes past the encoded bytes (dest must hold 3 bytes a unit plus
// 16) and reads past the last unit, but never beyond the memory page that
// holds it.
std::size_t EncodeUtf8Line(const char16_t* units, std::size_t n, char* dest, bool& lone);
constexpr std::size_t kEncodeUtf8LineSlack = 16;

// The number of leading units below 0x80.
std::size_t AsciiUnitPrefix(const char16_t* units, std::size_t n);

}  // namespace kastrell
