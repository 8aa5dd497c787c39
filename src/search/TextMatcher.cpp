#include "search/TextMatcher.h"

#include <algorithm>
#include <memory>
#include <unordered_map>

#include "text/CharTables.h"
#include "text/UnitScan.h"

namespace kastrell {

namespace {

constexpr char16_t kCR = u'\r';
constexpr char16_t kLF = u'\n';

}  // namespace

// The upper case of every unit, built once from UpperUnit.
const char16_t* UpperCaseTable() {
  static const std::unique_ptr<char16_t[]> table = [] {
    auto t = std::make_unique<char16_t[]>(0x10000);
    for (std::uint32_t u = 0; u < 0x10000; ++u) t[u] = UpperUnit(char16_t(u));
    return t;
  }();
  return table.get();
}

namespace {

// The units that equal u under the case rule, up to four; 0 when there are
// more (none in practice), which makes the search compare unit by unit.
int Variants(char16_t u, bool matchCase, char16_t (&out)[4]) {
  out[0] = u;
  if (matchCase) return 1;
  // Finding them scans the whole upper-case table; a search repeated many
  // times (a keystroke recording played 100,000 times) asks for the same
  // units again, so each unit's answer is kept (per thread: searches run on
  // several threads).
  struct Known {
    char16_t units[4];
    int count;
  };
  thread_local std::unordered_map<char16_t, Known> known;
  if (const auto it = known.find(u); it != known.end()) {
    std::copy(std::begin(it->second.units), std::end(it->second.units), out);
    return it->second.count;
  }
  const char16_t* upper = UpperCaseTable();
  int n = 0;
  for (std::uint32_t v = 0; v < 0x10000 && n >= 0; ++v) {
    if (upper[v] != upper[u]) continue;
    if (n == 4) n = -1;
    else out[n++] = char16_t(v);
  }
  if (n < 0) n = 0;
  Known k{};
  std::copy(out, out + 4, k.units);
  k.count = n;
  known.emplace(u, k);
  return n;
}

// What a regular expression search that found nothing means for the document search.
SearchStatus StatusOf(RegexStatus s) {
  switch (s) {
    case RegexStatus::TooComplex: return SearchStatus::TooComplex;
    case RegexStatus::BadPattern: return SearchStatus::BadPattern;
    case RegexStatus::Stopped: return SearchStatus::Stopped;
    default: return SearchStatus::NotFound;
  }
}

}  // namespace

TextMatcher::TextMatcher(SearchQuery query, RegexProgram& program) : query_(query), program_(program) {}

bool TextMatcher::Prepare() {
  if (prepared_) return usable_;
  prepared_ = true;
  if (query_.text.empty()) return usable_ = false;
  if (query_.regex) {
    if (!program_.compiled() || program_.source() != query_.text) {
      if (!RegexCompile(program_, query_.text, true)) return usable_ = false;
    }
    spanning_ = program_.matchesLineBreak();
    return usable_ = true;
  }
  spanning_ = query_.text.find_first_of(u"\r\n") != std::u16string_view::npos;
  firstCount_ = Variants(query_.text.front(), query_.matchCase, firsts_);
  lastCount_ = Variants(query_.text.back(), query_.matchCase, lasts_);
  for (char16_t u : query_.delimiters) {
    if (u < 256) delimiterBits_[u >> 6] |= std::uint64_t(1) << (u & 63);
  }
  return usable_ = true;
}

RegexBudget& TextMatcher::Budget() {
  if (!budget_) {
    budget_.emplace(program_);
    if (keepGoing_) budget_->keepGoing = keepGoing_;
  }
  return *budget_;
}

bool TextMatcher::IsBlankOrDelimiter(char16_t u) const {
  if (u == u'\t' || u == kLF || u == kCR || u == u' ') return true;
  return u < 256 && ((delimiterBits_[u >> 6] >> (u & 63)) & 1);
}

bool TextMatcher::MatchesAt(std::u16string_view text, std::size_t p) const {
  const std::u16string_view needle = query_.text;
  if (query_.matchCase) {
    if (text.compare(p, needle.size(), needle) != 0) return false;
  } else {
    const char16_t* upper = UpperCaseTable();
    for (std::size_t i = 0; i < needle.size(); ++i)
      if (upper[text[p + i]] != upper[needle[i]]) return false;
  }
  if (!query_.wholeWord) return true;
  // A word starts at the text start, at a blank or delimiter, or right after
  // one; it ends at the text end or before a blank or delimiter.
  const std::size_t end = p + needle.size();
  const bool startOk = p == 0 || IsBlankOrDelimiter(text[p - 1]) || IsBlankOrDelimiter(text[p]);
  return startOk && (end == text.size() || IsBlankOrDelimiter(text[end]));
}

TextHit TextMatcher::FindIn(std::u16string_view text, std::size_t from, std::size_t limit) {
  TextHit hit;
  if (query_.regex) {
    for (std::size_t at = from; at <= limit;) {
      RegexResult r = RegexFind(program_, text, at, query_.text, query_.matchCase, true, &Budget());
      if (r.status == RegexStatus::TooComplex || r.status == RegexStatus::BadPattern ||
          r.status == RegexStatus::Stopped) {
        hit.status = StatusOf(r.status);
        return hit;
      }
      if (!r.found() || r.start > limit) return hit;
      if (r.start + r.length <= limit) {
        hit = TextHit{SearchStatus::Found, r.start, r.length, r.lineEnd};
        return hit;
      }
      // It runs past the limit; a later start may still end in time.
      at = r.start + 1;
    }
    return hit;
  }
  const std::size_t n = query_.text.size();
  for (std::size_t p = from; p + n <= limit; ++p) {
    p = FindPlain(text, p, limit);
    if (p + n > limit) break;
    if (MatchesAt(text, p)) return TextHit{SearchStatus::Found, p, n, false};
  }
  return hit;
}

// The first position from `from` on where the find text's first and last
// units (under the case rule) stand at the right distance, or limit: eight
// positions at a time under SSE2, which leaves few places to compare in full.
std::size_t TextMatcher::FindPlain(std::u16string_view text, std::size_t from, std::size_t limit) const {
  const std::size_t n = query_.text.size();
  const char16_t* t = text.data();
  if (n > limit || from > limit - n) return limit;
  const std::size_t lastStart = limit - n;  // the last position a match can start at
  if (firstCount_ == 0 || lastCount_ == 0) {
    const char16_t* upper = UpperCaseTable();
    for (std::size_t p = from; p <= lastStart; ++p)
      if (upper[t[p]] == upper[query_.text[0]]) return p;
    return limit;
  }
  if (n == 1) {
    std::size_t p = from + FindAnyUnit(t + from, lastStart + 1 - from, firsts_, firstCount_);
    return p <= lastStart ? p : limit;
  }
  std::size_t p = from;
#if defined(__SSE2__)
  if (lastStart + 1 - from >= 8) {
    // Units beyond four variants repeat the first; a find text that matches
    // case has one variant at each end, so two comparisons do.
    const bool single = firstCount_ == 1 && lastCount_ == 1;
    __m128i f[4], l[4];
    for (int k = 0; k < 4; ++k) {
      f[k] = _mm_set1_epi16(short(firsts_[k < firstCount_ ? k : 0]));
      l[k] = _mm_set1_epi16(short(lasts_[k < lastCount_ ? k : 0]));
    }
    // Bit pairs of the positions q .. q + 7 where both ends fit.
    auto hits = [&](std::size_t q) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + q));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + q + n - 1));
      __m128i ma = _mm_cmpeq_epi16(a, f[0]), mb = _mm_cmpeq_epi16(b, l[0]);
      if (!single) {
        ma = _mm_or_si128(_mm_or_si128(ma, _mm_cmpeq_epi16(a, f[1])),
                          _mm_or_si128(_mm_cmpeq_epi16(a, f[2]), _mm_cmpeq_epi16(a, f[3])));
        mb = _mm_or_si128(_mm_or_si128(mb, _mm_cmpeq_epi16(b, l[1])),
                          _mm_or_si128(_mm_cmpeq_epi16(b, l[2]), _mm_cmpeq_epi16(b, l[3])));
      }
      return unsigned(_mm_movemask_epi8(_mm_and_si128(ma, mb)));
    };
    for (; p + 8 <= lastStart + 1; p += 8) {
      if (unsigned mask = hits(p)) return p + std::size_t(__builtin_ctz(mask)) / 2;
    }
    if (p <= lastStart) {
      // The last positions: one more block that ends at lastStart, without
      // the positions already looked at.
      const std::size_t q = lastStart - 7;
      const unsigned mask = hits(q) & ~((1u << (2 * (p - q))) - 1);
      return mask ? q + std::size_t(__builtin_ctz(mask)) / 2 : limit;
    }
    return limit;
  }
#endif
  auto in = [](char16_t u, const char16_t* set, int count) {
    for (int k = 0; k < count; ++k)
      if (u == set[k]) return true;
    return false;
  };
  for (; p <= lastStart; ++p)
    if (in(t[p], firsts_, firstCount_) && in(t[p + n - 1], lasts_, lastCount_)) return p;
  return limit;
}

TextHit TextMatcher::FindLastIn(std::u16string_view text, std::size_t from, std::size_t limit) {
  TextHit hit;
  if (query_.regex) {
    RegexResult r = RegexFindLast(program_, text, from, query_.text, query_.matchCase, true, &Budget(), limit);
    if (r.found()) return TextHit{SearchStatus::Found, r.start, r.length, r.lineEnd};
    hit.status = StatusOf(r.status);
    return hit;
  }
  const std::size_t n = query_.text.size();
  if (limit < n + from) return hit;
  const char16_t* upper = UpperCaseTable();
  const char16_t first = upper[query_.text[0]];
  for (std::size_t p = limit - n + 1; p-- > from;) {
    if (upper[text[p]] == first && MatchesAt(text, p)) return TextHit{SearchStatus::Found, p, n, false};
  }
  return hit;
}


}  // namespace kastrell
