// Conversions between UTF-8 (paths, messages, settings) and UTF-16 (document text).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kastrell {

inline bool IsHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
inline bool IsLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Ill-formed input becomes U+FFFD; never fails.
std::u16string Utf8ToUtf16(std::string_view in);
// Decodes n bytes into dest, which must hold n units (UTF-16 never needs more
// units than UTF-8 has bytes). Ill-formed input (overlong forms, surrogates,
// values above U+10FFFF, cut sequences) fails when strict, else becomes one
// U+FFFD per offending byte. written is the number of units produced.
bool Utf8ToUtf16(const char* bytes, std::size_t n, char16_t* dest, bool strict, std::size_t& written);
// The line break bytes of a text: every CR, every LF, every CR directly
// followed by an LF (so a pair counts in all three) and every NUL.
struct BreakCounts {
  std::int64_t cr = 0, lf = 0, crlf = 0, nul = 0;
};
// A strict Utf8ToUtf16 that also counts the line break bytes (valid only
// when it succeeds): a load learns its line style in the decoding pass.
bool Utf8ToUtf16Counting(const char* bytes, std::size_t n, char16_t* dest, std::size_t& written,
                         BreakCounts& counts);
// Where the counting decoder notes the line feeds it meets, for a caller
// that cuts the text into lines without reading its units again: each as
// first + its unit's index in dest, with kAfterCr set when a CR comes right
// before it (a CR at bytes[-1] is not seen). Noting a line feed also writes 0
// over the first unit of its break (the CR of a CR LF, else the LF), where a
// line's terminator most likely goes; the notes tell the caller what to put
// back. Noting stops when count reaches capacity (the decoding goes on).
struct LineFeedNotes {
  static constexpr std::uint32_t kAfterCr = 0x80000000u;
  std::uint32_t* notes = nullptr;
  std::size_t capacity = 0;
  std::size_t count = 0;
  std::uint32_t first = 0;
};
bool Utf8ToUtf16Counting(const char* bytes, std::size_t n, char16_t* dest, std::size_t& written,
                         BreakCounts& counts, LineFeedNotes& notes);
// The well-formed UTF-8 sequence at s[i]: its length (1-4) with its code
// point in c, or 0 when the bytes there are not one (a stray continuation
// byte, a cut, overlong or surrogate form, a value above U+10FFFF).
std::size_t Utf8SequenceAt(std::string_view s, std::size_t i, char32_t& c);
// The number of leading bytes below 0x80.
std::size_t AsciiPrefixLength(const char* bytes, std::size_t n);
// Unpaired surrogates become U+FFFD; never fails.
std::string Utf16ToUtf8(std::u16string_view in);
// The same, appended to out.
void AppendUtf8(std::string& out, std::u16string_view in);

}  // namespace kastrell
