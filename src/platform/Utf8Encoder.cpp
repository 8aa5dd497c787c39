#include "platform/Utf8Encoder.h"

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

// The bytes beyond one that the unit at in[i] (with its partner) needs.
inline std::size_t MeasureOne(const char16_t* in, std::size_t n, std::size_t& i, Utf8Measure& m) {
  const char16_t c = in[i++];
  if (c < 0x80) return 0;
  m.nonAscii = true;
  if (c < 0x800) return 1;
  if (c < 0xD800 || c > 0xDFFF) return 2;
  if (IsHigh(c) && i < n && IsLow(in[i])) {
    ++i;
    return 2;  // four bytes for two units
  }
  m.lone = true;
  return 2;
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
      if (!Ascii(_mm_or_si128(a, b))) break;
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(a, b));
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
    // Eight units one by one, then the fast path again.
    const std::size_t stop = i + 8 < n ? i + 8 : n;
    while (i < stop) EncodeOne(in, n, i, out, lone);
  }
  return std::size_t(out - reinterpret_cast<unsigned char*>(dest));
}

void MeasureUtf8(const char16_t* in, std::size_t n, Utf8Measure& m) {
  std::size_t bytes = n;
  std::size_t i = 0;
#if defined(__SSE2__)
  // Eight units at a time while no surrogate is among them: one byte more
  // for each unit from 0x80 on, another from 0x800 on.
  const __m128i below80 = _mm_set1_epi16(0x7F), below800 = _mm_set1_epi16(0x7FF);
  const __m128i surrogateBits = _mm_set1_epi16(static_cast<short>(0xF800));
  const __m128i surrogate = _mm_set1_epi16(static_cast<short>(0xD800)), zero = _mm_setzero_si128();
  while (i + 8 <= n) {
    const __m128i v = Load(in + i);
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(v, surrogateBits), surrogate)) != 0) {
      const std::size_t stop = i + 8;
      while (i < stop) bytes += MeasureOne(in, n, i, m);
      continue;
    }
    const unsigned ascii = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_subs_epu16(v, below80), zero)));
    if (ascii == 0xFFFF) {
      i += 8;
      continue;
    }
    const unsigned small = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_subs_epu16(v, below800), zero)));
    m.nonAscii = true;
    bytes += std::size_t(32 - __builtin_popcount(ascii) - __builtin_popcount(small)) / 2;
    i += 8;
  }
#endif
  while (i < n) bytes += MeasureOne(in, n, i, m);
  m.bytes += bytes;
}

}  // namespace kastrell
