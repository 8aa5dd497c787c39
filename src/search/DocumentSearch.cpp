#include "search/DocumentSearch.h"

#include <algorithm>
#include <array>
#include <memory>
#include <unordered_map>

#include "text/CharTables.h"
#include "text/UnitScan.h"

namespace kastrell {

namespace {

constexpr char16_t kCR = u'\r';
constexpr char16_t kLF = u'\n';
// A window of lines for patterns that stay inside one line: large enough that
// the per-window work vanishes, small enough to stay in the cache.
constexpr std::size_t kWindowUnits = std::size_t(1) << 18;
// Lines searched one by one between two questions whether the search goes on.
constexpr std::int32_t kLinesBetweenQuestions = 4096;

// The upper case of every unit, built once from UpperUnit.
const char16_t* UpperAll() {
  static const std::unique_ptr<char16_t[]> table = [] {
    auto t = std::make_unique<char16_t[]>(0x10000);
    for (std::uint32_t u = 0; u < 0x10000; ++u) t[u] = UpperUnit(char16_t(u));
    return t;
  }();
  return table.get();
}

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
  const char16_t* upper = UpperAll();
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

// Maps offsets of a window's text back to document positions, moving from the
// last place it was asked about (matches come in order).
struct LineCursor {
  const TextBuffer& buf;
  std::int32_t line;
  std::size_t start = 0;  // offset of the line's first unit

  // The position of offset o; inBreak tells that o lies between the CR and
  // the LF of a line break, which no position can express.
  TextPos At(std::size_t o, bool& inBreak) {
    while (o < start) {
      --line;
      start -= std::size_t(buf.LineLength(line)) + 2;
    }
    for (;;) {
      const std::size_t len = std::size_t(buf.LineLength(line));
      if (o < start + len + 2 || line + 1 >= buf.LineCount()) {
        inBreak = o == start + len + 1;
        return TextPos{line, std::int32_t(std::min(o - start, len))};
      }
      start += len + 2;
      ++line;
    }
  }
};

// What a regular expression search that found nothing means for the document search.
SearchStatus StatusOf(RegexStatus s) {
  switch (s) {
    case RegexStatus::TooComplex: return SearchStatus::TooComplex;
    case RegexStatus::BadPattern: return SearchStatus::BadPattern;
    case RegexStatus::Stopped: return SearchStatus::Stopped;
    default: return SearchStatus::NotFound;
  }
}

// Where the search goes on after a match: at its end, or one unit later after
// an empty one (over the whole line break at a line end).
std::size_t NextFrom(const TextBuffer& buf, TextPos start, std::size_t offset, std::size_t length) {
  if (length > 0) return offset + length;
  return start.column < buf.LineLength(start.line) ? offset + 1 : offset + 2;
}

}  // namespace

DocumentSearch::DocumentSearch(const TextBuffer& buffer, SearchQuery query, RegexProgram& program)
    : buf_(buffer), query_(query), program_(program) {}

bool DocumentSearch::Prepare() {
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
  lineByLine_ = !spanning_;
  firstCount_ = Variants(query_.text.front(), query_.matchCase, firsts_);
  lastCount_ = Variants(query_.text.back(), query_.matchCase, lasts_);
  for (char16_t u : query_.delimiters) {
    if (u < 256) delimiterBits_[u >> 6] |= std::uint64_t(1) << (u & 63);
  }
  return usable_ = true;
}

bool DocumentSearch::Spanning() {
  Prepare();
  return spanning_;
}

RegexBudget& DocumentSearch::Budget() {
  if (!budget_) {
    budget_.emplace(program_);
    // A long line is many start positions: the engine asks between them.
    if (query_.progress) budget_->keepGoing = [this] { return query_.progress->Continue(done_); };
  }
  return *budget_;
}

bool DocumentSearch::KeepGoing(std::int32_t line) {
  if (!query_.progress) return true;
  const double span = double(rangeLast_ - rangeFirst_) + 1;
  const double at = down_ ? double(line - rangeFirst_) : double(rangeLast_ - line);
  done_ = std::clamp(at / span, 0.0, 1.0);
  return query_.progress->Continue(done_);
}

bool DocumentSearch::IsBlankOrDelimiter(char16_t u) const {
  if (u == u'\t' || u == kLF || u == kCR || u == u' ') return true;
  return u < 256 && ((delimiterBits_[u >> 6] >> (u & 63)) & 1);
}

bool DocumentSearch::MatchesAt(std::u16string_view text, std::size_t p) const {
  const std::u16string_view needle = query_.text;
  if (query_.matchCase) {
    if (text.compare(p, needle.size(), needle) != 0) return false;
  } else {
    const char16_t* upper = UpperAll();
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

DocumentSearch::Hit DocumentSearch::FindIn(std::u16string_view text, std::size_t from, std::size_t limit) {
  Hit hit;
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
        hit = Hit{SearchStatus::Found, r.start, r.length, r.lineEnd};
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
    if (MatchesAt(text, p)) return Hit{SearchStatus::Found, p, n, false};
  }
  return hit;
}

// The first position from `from` on where the find text's first and last
// units (under the case rule) stand at the right distance, or limit: eight
// positions at a time under SSE2, which leaves few places to compare in full.
std::size_t DocumentSearch::FindPlain(std::u16string_view text, std::size_t from, std::size_t limit) const {
  const std::size_t n = query_.text.size();
  const char16_t* t = text.data();
  if (n > limit || from > limit - n) return limit;
  const std::size_t lastStart = limit - n;  // the last position a match can start at
  if (firstCount_ == 0 || lastCount_ == 0) {
    const char16_t* upper = UpperAll();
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

DocumentSearch::Hit DocumentSearch::FindLastIn(std::u16string_view text, std::size_t from, std::size_t limit) {
  Hit hit;
  if (query_.regex) {
    RegexResult r = RegexFindLast(program_, text, from, query_.text, query_.matchCase, true, &Budget(), limit);
    if (r.found()) return Hit{SearchStatus::Found, r.start, r.length, r.lineEnd};
    hit.status = StatusOf(r.status);
    return hit;
  }
  const std::size_t n = query_.text.size();
  if (limit < n + from) return hit;
  const char16_t* upper = UpperAll();
  const char16_t first = upper[query_.text[0]];
  for (std::size_t p = limit - n + 1; p-- > from;) {
    if (upper[text[p]] == first && MatchesAt(text, p)) return Hit{SearchStatus::Found, p, n, false};
  }
  return hit;
}

std::int32_t DocumentSearch::WindowEnd(std::int32_t first, std::int32_t bound) {
  if (spanning_) return bound;
  std::size_t units = 0;
  std::int32_t l = first;
  for (; l < bound; ++l) {
    units += std::size_t(buf_.LineLength(l)) + 2;
    if (units >= kWindowUnits) break;
  }
  // An empty last line alone would be an empty text, in which the engine
  // finds nothing; with the line before it, "^" finds its start.
  if (l + 1 == bound && bound + 1 == buf_.LineCount() && buf_.LineLength(bound) == 0) ++l;
  return l;
}

std::int32_t DocumentSearch::WindowStart(std::int32_t last, std::int32_t bound) {
  if (spanning_) return bound;
  std::size_t units = 0;
  std::int32_t l = last;
  for (; l > bound; --l) {
    units += std::size_t(buf_.LineLength(l)) + 2;
    if (units >= kWindowUnits) break;
  }
  return l;
}

bool DocumentSearch::Extract(std::int32_t first, std::int32_t last, Window& w) {
  w = Window{first, last, {}};
  TextPos end = last + 1 < buf_.LineCount() ? TextPos{last + 1, 0} : TextPos{last, buf_.LineLength(last)};
  if (!buf_.ExtractText(window_, TextPos{first, 0}, end, LineStyle::Pc, WrapPoints::Joined)) return false;
  w.text = std::u16string_view(window_.units.get(), std::size_t(window_.length));
  return true;
}

namespace {

// Positions clamped into the document.
TextPos Clamp(const TextBuffer& b, TextPos p) {
  p.line = std::clamp(p.line, 0, b.LineCount() - 1);
  p.column = std::clamp(p.column, 0, b.LineLength(p.line));
  return p;
}

// The offset of `pos` (on the window's last line) in a window's text.
std::size_t LastLineOffset(const TextBuffer& b, std::u16string_view text, std::int32_t last, TextPos pos) {
  const std::size_t trailing = last + 1 < b.LineCount() ? 2 : 0;
  return text.size() - trailing - std::size_t(b.LineLength(last) - pos.column);
}

}  // namespace

SearchStatus DocumentSearch::ForEach(TextPos from, TextPos limit, const std::function<bool(const DocMatch&)>& visit) {
  if (!Prepare()) return query_.text.empty() ? SearchStatus::NotFound : SearchStatus::BadPattern;
  from = Clamp(buf_, from);
  limit = Clamp(buf_, limit);
  if (limit < from) return SearchStatus::NotFound;
  rangeFirst_ = from.line;
  rangeLast_ = limit.line;
  down_ = true;
  bool any = false;
  if (lineByLine_) {
    for (std::int32_t l = from.line; l <= limit.line; ++l) {
      if ((l - from.line) % kLinesBetweenQuestions == 0 && !KeepGoing(l)) return SearchStatus::Stopped;
      const std::u16string_view text = buf_.LineView(l);
      const std::size_t end = l == limit.line ? std::size_t(limit.column) : text.size();
      for (std::size_t at = l == from.line ? std::size_t(from.column) : 0;;) {
        Hit h = FindIn(text, at, end);
        if (h.status != SearchStatus::Found) break;
        any = true;
        const std::int32_t start = std::int32_t(h.start);
        if (!visit(DocMatch{{l, start}, {l, start + std::int32_t(h.length)}, false})) return SearchStatus::Found;
        at = h.start + h.length;
      }
    }
    return any ? SearchStatus::Found : SearchStatus::NotFound;
  }
  std::size_t col = std::size_t(from.column);
  for (std::int32_t line = from.line; line <= limit.line;) {
    if (!KeepGoing(line)) return SearchStatus::Stopped;
    Window w;
    if (!Extract(line, WindowEnd(line, limit.line), w)) return SearchStatus::OutOfMemory;
    const std::size_t limitOff =
        w.last == limit.line ? LastLineOffset(buf_, w.text, w.last, limit) : w.text.size();
    // A match must begin on one of the window's lines; one that begins after
    // the last line's break belongs to the next window.
    const std::size_t startBound = LastLineOffset(buf_, w.text, w.last, TextPos{w.last, buf_.LineLength(w.last)});
    LineCursor cursor{buf_, w.first, 0};
    for (std::size_t at = col; at <= limitOff;) {
      Hit h = FindIn(w.text, at, limitOff);
      if (h.status != SearchStatus::Found) {
        if (h.status != SearchStatus::NotFound) return h.status;
        break;
      }
      if (h.start > startBound) break;
      bool startInBreak = false, endInBreak = false;
      DocMatch m;
      m.start = cursor.At(h.start, startInBreak);
      m.end = cursor.At(h.start + h.length, endInBreak);
      m.lineEnd = h.lineEnd;
      if (startInBreak || endInBreak) {
        // A raw CR or LF in the pattern met half of a line break.
        at = h.start + 1;
        continue;
      }
      any = true;
      if (!visit(m)) return SearchStatus::Found;
      at = NextFrom(buf_, m.start, h.start, h.length);
      if (at > startBound) break;
    }
    line = w.last + 1;
    col = 0;
  }
  return any ? SearchStatus::Found : SearchStatus::NotFound;
}

SearchStatus DocumentSearch::First(TextPos from, TextPos limit, DocMatch& match) {
  return ForEach(from, limit, [&](const DocMatch& m) {
    match = m;
    return false;
  });
}

SearchStatus DocumentSearch::Last(TextPos from, TextPos limit, DocMatch& match) {
  if (!Prepare()) return query_.text.empty() ? SearchStatus::NotFound : SearchStatus::BadPattern;
  from = Clamp(buf_, from);
  limit = Clamp(buf_, limit);
  if (limit < from) return SearchStatus::NotFound;
  rangeFirst_ = from.line;
  rangeLast_ = limit.line;
  down_ = false;
  if (lineByLine_) {
    for (std::int32_t l = limit.line; l >= from.line; --l) {
      if ((limit.line - l) % kLinesBetweenQuestions == 0 && !KeepGoing(l)) return SearchStatus::Stopped;
      const std::u16string_view text = buf_.LineView(l);
      const std::size_t end = l == limit.line ? std::size_t(limit.column) : text.size();
      Hit h = FindLastIn(text, l == from.line ? std::size_t(from.column) : 0, end);
      if (h.status == SearchStatus::Found) {
        const std::int32_t start = std::int32_t(h.start);
        match = DocMatch{{l, start}, {l, start + std::int32_t(h.length)}, false};
        return SearchStatus::Found;
      }
    }
    return SearchStatus::NotFound;
  }
  for (std::int32_t line = limit.line; line >= from.line;) {
    if (!KeepGoing(line)) return SearchStatus::Stopped;
    Window w;
    if (!Extract(WindowStart(line, from.line), line, w)) return SearchStatus::OutOfMemory;
    const std::size_t fromOff = w.first == from.line ? std::size_t(from.column) : 0;
    std::size_t limitOff = w.last == limit.line ? LastLineOffset(buf_, w.text, w.last, limit) : w.text.size();
    LineCursor cursor{buf_, w.first, 0};
    for (;;) {
      Hit h = FindLastIn(w.text, fromOff, limitOff);
      if (h.status != SearchStatus::Found) {
        if (h.status != SearchStatus::NotFound) return h.status;
        break;
      }
      bool startInBreak = false, endInBreak = false;
      match.start = cursor.At(h.start, startInBreak);
      match.end = cursor.At(h.start + h.length, endInBreak);
      match.lineEnd = h.lineEnd;
      if (!startInBreak && !endInBreak) return SearchStatus::Found;
      limitOff = h.start;  // half of a line break: look before it
    }
    line = w.first - 1;
  }
  return SearchStatus::NotFound;
}

}  // namespace kastrell
