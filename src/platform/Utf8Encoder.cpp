#include "platform/Utf8Encoder.h"

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kastrell {

namespace {

bool IsHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

#if defined(__SSE2__)
// Whether the eight units in v are all below 0x80.
bool Ascii(__m128i v) {
  const __m128i notAscii = _mm_and_si128(v, _mm_set1_epi16(static_cast<short>(0xFF80)));
  return _mm_movemask_epi8(_mm_cmpeq_epi16(notAscii, _mm_setzero_si128())) == 0xFFFF;
}
__m128i Load(const char16_t* u) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(u)); }
// One bit for each of the sixteen units in a and b that is below 0x80.
unsigned AsciiMask(__m128i a, __m128i b) {
  const __m128i notAscii = _mm_set1_epi16(static_cast<short>(0xFF80));
  const __m128i zero = _mm_setzero_si128();
  return unsigned(_mm_movemask_epi8(_mm_packs_epi16(_mm_cmpeq_epi16(_mm_and_si128(a, notAscii), zero),
                                                    _mm_cmpeq_epi16(_mm_and_si128(b, notAscii), zero))));
}
#endif

// Encodes the unit at in[i] (with its partner when it starts a pair) at out.
inline void EncodeOne(const char16_t* in, std::size_t n, std::size_t& i, unsigned char*& out, bool& lone) {
  const char16_t c = in[i++];
  if (c < 0x80) {
    *out++ = static_cast<unsigned char>(c);
  } else if (c < 0x800) {
    out[0] = static_cast<unsigned char>(0xC0 | (c >> 6));
    out[1] = static_cast<unsigned char>(0x80 | (c & 0x3F));
    out += 2;
  } else if (c < 0xD800 || c > 0xDFFF) {
    out[0] = static_cast<unsigned char>(0xE0 | (c >> 12));
    out[1] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
    out[2] = static_cast<unsigned char>(0x80 | (c & 0x3F));
    out += 3;
  } else if (IsHigh(c) && i < n && IsLow(in[i])) {
    const char32_t v = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(in[i++]) - 0xDC00);
    out[0] = static_cast<unsigned char>(0xF0 | (v >> 18));
    out[1] = static_cast<unsigned char>(0x80 | ((v >> 12) & 0x3F));
    out[2] = static_cast<unsigned char>(0x80 | ((v >> 6) & 0x3F));
    out[3] = static_cast<unsigned char>(0x80 | (v & 0x3F));
    out += 4;
  } else {
    out[0] = 0xEF;
    out[1] = 0xBF;
    out[2] = 0xBD;
    out += 3;
    lone = true;
  }
}

}  // namespace

std::size_t EncodeUtf8(const char16_t* in, std::size_t n, char* dest, bool& lone) {
  auto* out = reinterpret_cast<unsigned char*>(dest);
  std::size_t i = 0;
  while (i < n) {
#if defined(__SSE2__)
    // ASCII sixteen and eight units at a time.
    while (i + 16 <= n) {
      const __m128i a = Load(in + i), b = Load(in + i + 8);
      const unsigned ascii = AsciiMask(a, b);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(a, b));
      if (ascii != 0xFFFF) {
        // The ASCII units before the first that is not were written with the
        // block; the bytes after them are written over by the rest, which
        // takes at least as many bytes as it has units.
        const unsigned p = unsigned(__builtin_ctz(~ascii));
        i += p;
        out += p;
        break;
      }
      i += 16;
      out += 16;
    }
    if (i + 8 <= n) {
      const __m128i a = Load(in + i);
      if (Ascii(a)) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(a, a));
        i += 8;
        out += 8;
        continue;
      }
    }
#endif
    // Runs of units that take three bytes (most CJK text) in a loop of their
    // own: one test a unit, and no turn through the ASCII tests between them.
    while (i < n) {
      const char16_t c = in[i];
      if (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF)) break;
      out[0] = static_cast<unsigned char>(0xE0 | (c >> 12));
      out[1] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
      out[2] = static_cast<unsigned char>(0x80 | (c & 0x3F));
      out += 3;
      ++i;
    }
    // Eight units one by one, then the fast path again.
    const std::size_t stop = i + 8 < n ? i + 8 : n;
    while (i < stop) EncodeOne(in, n, i, out, lone);
  }
  return std::size_t(out - reinterpret_cast<unsigned char*>(dest));
}

#if defined(__SSE2__)
// Reads past the units are within their memory page, which the address
// checker cannot know: it does not watch this function.
__attribute__((no_sanitize_address)) std::size_t EncodeUtf8Line(const char16_t* in, std::size_t n, char* dest,
                                                                 bool& lone) {
  constexpr std::uintptr_t kPage = 4096;
  std::size_t i = 0;
  while (i < n) {
    const char16_t* at = in + i;
    // A block that runs past the line must stay in the page of its first unit.
    if (i + 16 > n && (reinterpret_cast<std::uintptr_t>(at) & (kPage - 1)) > kPage - 32) break;
    // The intrinsics themselves, not Load: a helper would be instrumented.
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 8));
    const unsigned ascii = AsciiMask(a, b);  // touches no memory: no check is lost
    // Units past the line do not count.
    const unsigned wanted = n - i >= 16 ? 0xFFFFu : (1u << (n - i)) - 1;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dest + i), _mm_packus_epi16(a, b));
    if ((ascii & wanted) != wanted) {
      // The line's ASCII units before the first that is not were written
      // with the block.
      i += unsigned(__builtin_ctz(~ascii & wanted));
      break;
    }
    i += 16;
  }
  if (i >= n) return n;
  return i + EncodeUtf8(in + i, n - i, dest + i, lone);
}
#else
std::size_t EncodeUtf8Line(const char16_t* in, std::size_t n, char* dest, bool& lone) {
  return EncodeUtf8(in, n, dest, lone);
}
#endif

std::size_t AsciiUnitPrefix(const char16_t* in, std::size_t n) {
  std::size_t i = 0;
#if defined(__SSE2__)
  while (i + 8 <= n && Ascii(Load(in + i))) i += 8;
#endif
  while (i < n && in[i] < 0x80) ++i;
  return i;
}

}  // namespace kastrell
