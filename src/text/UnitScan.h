// Fast searches over UTF-16 units: the passes of a load over a whole file,
// the scanner's runs and the regular expression engine's first-unit search.
#pragma once
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kastrell {

// Index of the first unit of p[0, n) equal to one of units[0, count) (one to
// four units), n when none. Eight units are tested at a time under SSE2.
inline std::size_t FindAnyUnit(const char16_t* p, std::size_t n, const char16_t* units, int count) {
  char16_t u[4];
  for (int k = 0; k < 4; ++k) u[k] = units[k < count ? k : 0];
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i v0 = _mm_set1_epi16(short(u[0])), v1 = _mm_set1_epi16(short(u[1]));
  const __m128i v2 = _mm_set1_epi16(short(u[2])), v3 = _mm_set1_epi16(short(u[3]));
  for (; i + 8 <= n; i += 8) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(v, v0), _mm_cmpeq_epi16(v, v1)),
                               _mm_or_si128(_mm_cmpeq_epi16(v, v2), _mm_cmpeq_epi16(v, v3)));
    if (int mask = _mm_movemask_epi8(hit)) return i + std::size_t(__builtin_ctz(unsigned(mask))) / 2;
  }
#endif
  for (; i < n; ++i)
    if (p[i] == u[0] || p[i] == u[1] || p[i] == u[2] || p[i] == u[3]) return i;
  return n;
}

// Index of the first unit from p[0] equal to a, b or c; n when none.
inline std::size_t FindAnyOf(const char16_t* p, std::size_t n, char16_t a, char16_t b, char16_t c) {
  const char16_t units[3] = {a, b, c};
  return FindAnyUnit(p, n, units, 3);
}

// Index of the first unit from p[0] equal to u; n when none.
inline std::size_t FindUnit(const char16_t* p, std::size_t n, char16_t u) { return FindAnyUnit(p, n, &u, 1); }

}  // namespace kastrell
