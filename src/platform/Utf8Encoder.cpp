#include "platform/Utf8Encoder.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kastrell {

namespace {

constexpr std::size_t kBlock = 16;

bool IsHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

#if defined(__SSE2__)
// Whether the sixteen units at u are all below 0x80.
bool AsciiBlock(const char16_t* u, __m128i& a, __m128i& b) {
  a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(u));
  b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(u + 8));
  const __m128i notAscii = _mm_and_si128(_mm_or_si128(a, b), _mm_set1_epi16(static_cast<short>(0xFF80)));
  return _mm_movemask_epi8(_mm_cmpeq_epi16(notAscii, _mm_setzero_si128())) == 0xFFFF;
}
#endif

}  // namespace

std::size_t EncodeUtf8(const char16_t* in, std::size_t n, char* dest, bool& lone) {
  auto* out = reinterpret_cast<unsigned char*>(dest);
  std::size_t i = 0;
  while (i < n) {
#if defined(__SSE2__)
    __m128i a, b;
    while (i + kBlock <= n && AsciiBlock(in + i, a, b)) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(a, b));
      i += kBlock;
      out += kBlock;
    }
#endif
    // One block's worth unit by unit, then try the fast path again.
    const std::size_t stop = i + kBlock < n ? i + kBlock : n;
    while (i < stop) {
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
  }
  return std::size_t(out - reinterpret_cast<unsigned char*>(dest));
}

void MeasureUtf8(const char16_t* in, std::size_t n, Utf8Measure& m) {
  std::size_t bytes = n;
  std::size_t i = 0;
  while (i < n) {
#if defined(__SSE2__)
    __m128i a, b;
    while (i + kBlock <= n && AsciiBlock(in + i, a, b)) i += kBlock;
#endif
    const std::size_t stop = i + kBlock < n ? i + kBlock : n;
    while (i < stop) {
      const char16_t c = in[i++];
      if (c < 0x80) continue;
      m.nonAscii = true;
      if (c < 0x800) {
        bytes += 1;
      } else if (c < 0xD800 || c > 0xDFFF) {
        bytes += 2;
      } else if (IsHigh(c) && i < n && IsLow(in[i])) {
        ++i;
        bytes += 2;  // four bytes for two units
      } else {
        bytes += 2;
        m.lone = true;
      }
    }
  }
  m.bytes += bytes;
}

}  // namespace kastrell
