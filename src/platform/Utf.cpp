#include "platform/Utf.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kastrell {

namespace {

// Bytes at the start of s, up to n, that are all below 0x80.
std::size_t AsciiRun(const unsigned char* s, std::size_t n) {
  std::size_t i = 0;
#if defined(__SSE2__)
  for (; i + 16 <= n; i += 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    if (_mm_movemask_epi8(v) != 0) break;
  }
#endif
  while (i < n && s[i] < 0x80) ++i;
  return i;
}

}  // namespace

std::size_t AsciiPrefixLength(const char* bytes, std::size_t n) {
  return AsciiRun(reinterpret_cast<const unsigned char*>(bytes), n);
}

namespace {


// The decoder behind both entry points; with kCount it also counts the line
// break bytes (all ASCII, so they are counted in the ASCII paths only), which
// saves a load a second pass over the decoded text.
template <bool kCount, bool kNotes = false>
bool DecodeUtf8(const char* bytes, std::size_t n, char16_t* dest, bool strict, std::size_t& written,
                BreakCounts* counts, LineFeedNotes* notes = nullptr) {
  const auto* s = reinterpret_cast<const unsigned char*>(bytes);
  std::size_t o = 0;
  // Notes the line feed at bytes[at], decoded at dest[unit].
  [[maybe_unused]] std::uint32_t* noteAt = kNotes ? notes->notes + notes->count : nullptr;
  [[maybe_unused]] std::uint32_t* const notesEnd = kNotes ? notes->notes + notes->capacity : nullptr;
  [[maybe_unused]] auto note = [&](std::size_t at, std::size_t unit) {
    if (noteAt == notesEnd) return;
    const unsigned pair = at > 0 && s[at - 1] == '\r';
    *noteAt++ = (notes->first + std::uint32_t(unit)) | (pair ? LineFeedNotes::kAfterCr : 0u);
    dest[unit - pair] = 0;
  };
  // A CR LF pair is counted at its CR, so no state crosses a step.
  std::int64_t cr = 0, lf = 0, crlf = 0, nul = 0;
  auto countByte = [&](std::size_t at) {
    const unsigned char c = s[at];
    cr += c == '\r';
    lf += c == '\n';
    nul += c == 0;
    crlf += c == '\r' && at + 1 < n && s[at + 1] == '\n';
  };
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  [[maybe_unused]] const __m128i vcr = _mm_set1_epi8('\r'), vlf = _mm_set1_epi8('\n');
  // The counts of the vector steps, one per byte lane, without a branch:
  // each compare adds 0 or 1 to a lane, so the lanes are added up before
  // 255 steps can overflow one.
  [[maybe_unused]] __m128i crs = zero, lfs = zero, nuls = zero, pairs = zero;
  [[maybe_unused]] int steps = 0;
  [[maybe_unused]] auto addLanes = [&] {
    auto sum = [&](__m128i lanes) {
      __m128i s2 = _mm_sad_epu8(lanes, zero);
      return std::int64_t(_mm_cvtsi128_si32(s2)) + std::int64_t(_mm_cvtsi128_si32(_mm_srli_si128(s2, 8)));
    };
    cr += sum(crs);
    lf += sum(lfs);
    nul += sum(nuls);
    crlf += sum(pairs);
    crs = lfs = nuls = pairs = zero;
    steps = 0;
  };
  // A counting step also looks at the byte after its sixteen (a CR LF pair
  // may end there), so it needs one byte more.
  constexpr std::size_t kStep = kCount ? 17 : 16;
#endif
  for (std::size_t i = 0; i < n;) {
    if (s[i] < 0x80) {
#if defined(__SSE2__)
      // Sixteen ASCII bytes at a time, widened as they are tested.
      while (i + kStep <= n) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        std::size_t advance = 16;
        if (const unsigned high = unsigned(_mm_movemask_epi8(v)); high != 0) {
          // The ASCII bytes before the first that is not (as in a line of
          // text followed by CJK) go the same way: the bytes after them are
          // made a neutral 'a' in the vector, and their units are written
          // over by what follows. Enough text must follow for that (at most
          // three bytes a unit), else the bytes go one by one below.
          const unsigned p = unsigned(__builtin_ctz(high));
          if (p == 0 || i + p + 48 > n) break;
          const __m128i lanes = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
          const __m128i keep = _mm_cmplt_epi8(lanes, _mm_set1_epi8(static_cast<char>(p)));
          v = _mm_or_si128(_mm_and_si128(keep, v), _mm_andnot_si128(keep, _mm_set1_epi8('a')));
          advance = p;
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dest + o), _mm_unpacklo_epi8(v, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dest + o + 8), _mm_unpackhi_epi8(v, zero));
        if constexpr (kCount) {
          const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 1));
          const __m128i isCr = _mm_cmpeq_epi8(v, vcr);
          const __m128i isLf = _mm_cmpeq_epi8(v, vlf);
          crs = _mm_sub_epi8(crs, isCr);
          lfs = _mm_sub_epi8(lfs, isLf);
          if constexpr (kNotes) {
            unsigned m = unsigned(_mm_movemask_epi8(isLf));
            if (notesEnd - noteAt >= 16) [[likely]] {
              // The first line feed without a branch (most steps have none
              // or one, at no foreseeable place): without one, the note is
              // not kept and the 0 goes to the unit after the sixteen, which
              // the decoding writes later.
              const unsigned has = m != 0;
              const unsigned k = unsigned(__builtin_ctz(m | 0x10000u));
              const unsigned crBefore =
                  (unsigned(_mm_movemask_epi8(isCr)) << 1) | unsigned(i > 0 && s[i - 1] == '\r');
              const unsigned pair = (crBefore >> k) & has;
              *noteAt = (notes->first + std::uint32_t(o + k)) | (pair ? LineFeedNotes::kAfterCr : 0u);
              dest[o + k - pair] = 0;
              noteAt += has;
              m &= m - 1;
            }
            for (; m != 0; m &= m - 1) {
              const unsigned k = unsigned(__builtin_ctz(m));
              note(i + k, o + k);
            }
          }
          nuls = _mm_sub_epi8(nuls, _mm_cmpeq_epi8(v, zero));
          pairs = _mm_sub_epi8(pairs, _mm_and_si128(isCr, _mm_cmpeq_epi8(next, vlf)));
          if (++steps == 255) addLanes();
        }
        i += advance;
        o += advance;
      }
#endif
      while (i < n && s[i] < 0x80) {
        if constexpr (kCount) countByte(i);
        dest[o] = char16_t(s[i]);
        if constexpr (kNotes)
          if (s[i] == '\n') note(i, o);
        ++o;
        ++i;
      }
      continue;
    }
    // Runs of three-byte characters (most CJK text) in a loop of their own;
    // anything else, or anything ill-formed, goes the general way below.
    while (i + 3 <= n && (s[i] & 0xF0) == 0xE0 && (s[i + 1] & 0xC0) == 0x80 && (s[i + 2] & 0xC0) == 0x80) {
      const char32_t cp = char32_t((s[i] & 0x0F) << 12) | char32_t((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F);
      if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)) break;
      dest[o++] = char16_t(cp);
      i += 3;
    }
    if (i >= n || s[i] < 0x80) continue;
    unsigned c = s[i];
    int len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
    char32_t cp = len == 4 ? c & 0x07 : len == 3 ? c & 0x0F : c & 0x1F;
    bool ok = len > 0 && i + std::size_t(len) <= n;
    for (int k = 1; ok && k < len; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) ok = false;
      else cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    if (ok) {
      static const char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
      ok = cp >= kMin[len] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
    }
    if (!ok) {
      if (strict) {
        written = o;
        return false;
      }
      dest[o++] = u'\uFFFD';
      ++i;
      continue;
    }
    if (cp >= 0x10000) {
      cp -= 0x10000;
      dest[o++] = char16_t(0xD800 + (cp >> 10));
      dest[o++] = char16_t(0xDC00 + (cp & 0x3FF));
    } else {
      dest[o++] = char16_t(cp);
    }
    i += std::size_t(len);
  }
  written = o;
#if defined(__SSE2__)
  if constexpr (kCount) addLanes();
#endif
  if constexpr (kCount) *counts = BreakCounts{cr, lf, crlf, nul};
  if constexpr (kNotes) notes->count = std::size_t(noteAt - notes->notes);
  return true;
}

}  // namespace

bool Utf8ToUtf16(const char* bytes, std::size_t n, char16_t* dest, bool strict, std::size_t& written) {
  return DecodeUtf8<false>(bytes, n, dest, strict, written, nullptr);
}

bool Utf8ToUtf16Counting(const char* bytes, std::size_t n, char16_t* dest, std::size_t& written,
                         BreakCounts& counts) {
  return DecodeUtf8<true>(bytes, n, dest, true, written, &counts);
}

bool Utf8ToUtf16Counting(const char* bytes, std::size_t n, char16_t* dest, std::size_t& written,
                         BreakCounts& counts, LineFeedNotes& notes) {
  return DecodeUtf8<true, true>(bytes, n, dest, true, written, &counts, &notes);
}

std::u16string Utf8ToUtf16(std::string_view in) {
  std::u16string out(in.size(), u'\0');
  std::size_t n = 0;
  Utf8ToUtf16(in.data(), in.size(), out.data(), false, n);
  out.resize(n);
  return out;
}

void AppendUtf8(std::string& out, std::u16string_view in) {
  for (size_t i = 0; i < in.size(); ++i) {
    char32_t c = in[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < in.size() && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (in[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += char(0xE0 | (c >> 12));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xF0 | (c >> 18));
      out += char(0x80 | ((c >> 12) & 0x3F));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
}

std::string Utf16ToUtf8(std::u16string_view in) {
  std::string out;
  out.reserve(in.size());
  AppendUtf8(out, in);
  return out;
}

std::size_t Utf8SequenceAt(std::string_view s, std::size_t i, char32_t& c) {
  auto b = static_cast<unsigned char>(s[i]);
  if (b < 0x80) {
    c = b;
    return 1;
  }
  std::size_t len = (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
  if (len == 0 || i + len > s.size()) return 0;
  char32_t v = len == 2 ? b & 0x1F : len == 3 ? b & 0x0F : b & 0x07;
  for (std::size_t k = 1; k < len; ++k) {
    auto cb = static_cast<unsigned char>(s[i + k]);
    if ((cb & 0xC0) != 0x80) return 0;
    v = (v << 6) | (cb & 0x3F);
  }
  static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  if (v < kMin[len] || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return 0;
  c = v;
  return len;
}

}  // namespace kastrell
