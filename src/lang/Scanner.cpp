/*
 * Colours one line, or the part of it from a start unit, and works out the ScanState the next line
 * begins in, reading only a ScanSyntax. Scan holds every rule. It runs either with a sink that
 * appends colour runs and may stop at a ScanLimit, or with an empty sink whose work is compiled
 * out; ScanLine and ScanLineState pick the sink. Each pass of its loop first finishes the
 * construct the carried state is in, then applies the line-start rules, then takes a word or one
 * delimiter unit. Runs are emitted only where a token starts.
 */
#include "lang/Scanner.h"

#include <algorithm>

#include "text/CharTables.h"
#include "text/UnitScan.h"

namespace kastrell {

// Callers must already have checked that text holds marker.size() units, as MarkerAt does. With
// this rule "rem" matches "REM".
bool MarkerAtIgnoringCase(std::u16string_view marker, const char16_t* text) {
  for (std::size_t i = 0; i < marker.size(); ++i) {
    if (marker[i] != text[i] && UpperUnit(marker[i]) != UpperUnit(text[i])) return false;
  }
  return true;
}

// A marker longer than [from, end) also gives -1, since last then falls below from and the loop
// never runs. The fast path uses FindAnyOf to jump to the next unit equal to the first marker unit
// or to its upper or lower form. The slow path tests the upper-cased unit at each position.
// MarkerAt confirms every candidate.
std::int32_t FindMarker(std::u16string_view marker, const char16_t* text, std::int32_t from, std::int32_t end,
                        bool caseSensitive) {
  if (marker.empty()) return -1;
  std::int32_t last = end - std::int32_t(marker.size());
  char16_t first = marker[0];
  char16_t upper = caseSensitive ? first : UpperUnit(first);
  char16_t lower = caseSensitive ? first : LowerUnit(first);
  // Units above 255 can upper-case to the marker's first unit only through
  // the platform mapping; such markers take the slow walk.
  bool fast = caseSensitive || (first < 128 && upper < 128 && lower < 128);
  for (std::int32_t i = from; i <= last; ++i) {
    if (fast) {
      i += std::int32_t(FindAnyOf(text + i, std::size_t(last - i + 1), first, upper, lower));
      if (i > last) break;
    } else if (UpperUnit(text[i]) != upper) {
      continue;
    }
    if (MarkerAt(marker, text + i, end - i, caseSensitive)) return i;
  }
  return -1;
}

// With marker "REM", "REMARK" is no comment, since neither 'M' nor 'A' is a delimiter, while "REM
// x" is one.
bool LineCommentDelimited(const ScanSyntax& sx, std::int32_t k, const char16_t* text, std::int32_t p,
                          std::int32_t end) {
  if (k == 1) return true;
  if (sx.Delimiter(text[p + k - 1]) != 0) return true;
  return p + k >= end || sx.Delimiter(text[p + k]) != 0;
}

namespace {

bool IsDigit(char16_t u) { return u >= u'0' && u <= u'9'; }
bool IsHexDigit(char16_t u) {
  u = UpperUnit(u);
  return IsDigit(u) || (u >= u'A' && u <= u'F');
}
bool IsAsciiLetter(char16_t u) { return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z'); }

}  // namespace

// Up to two suffix units are stripped first: "10UL" and "10LU" leave "10". F or D is stripped only
// outside hex, where they are digits, so "0x1F" keeps its F. A leading zero needs octal digits
// ("017" passes, "019" fails) unless afterDot. Any other word must be digits, then 'e' or 'E',
// then digits, as "1e10" with i = 1.
bool IsCppNumber(const char16_t* w, std::int32_t n, bool afterDot) {
  if (n <= 0 || !IsDigit(w[0])) return false;
  bool hex = n > 2 && w[0] == u'0' && (w[1] == u'x' || w[1] == u'X');
  if (n > 1) {
    char16_t last = UpperUnit(w[n - 1]);
    char16_t prev = n >= 3 ? UpperUnit(w[n - 2]) : 0;
    if (last == u'L') n -= prev == u'U' ? 2 : 1;
    else if (last == u'U') n -= prev == u'L' ? 2 : 1;
    else if (!hex && (last == u'F' || last == u'D')) n -= 1;
  }
  if (hex) return std::all_of(w + 2, w + std::max(n, 2), IsHexDigit);
  if (std::all_of(w, w + n, IsDigit)) {
    if (n == 1 || w[0] != u'0') return true;
    return afterDot || std::all_of(w + 1, w + n, [](char16_t u) { return u >= u'0' && u <= u'7'; });
  }
  std::int32_t i = 0;
  while (i < n && IsDigit(w[i])) ++i;
  if (i == 0 || i >= n || (w[i] != u'e' && w[i] != u'E')) return false;
  return std::all_of(w + i + 1, w + n, IsDigit);
}

namespace {

// Where the runs go: a list, or nowhere for the state-only twin (the colour
// work is then compiled out).
template <bool kRuns>
struct Sink;
template <>
struct Sink<true> {
  RunList& runs;
  ScanLimit* limit;
  void Emit(std::uint32_t colour, std::int32_t start) { EmitRun(runs, colour, start); }
  bool StopsAt(std::int32_t p) { return limit && limit->StopsAt(p); }
};
template <>
struct Sink<false> {
  void Emit(std::uint32_t, std::int32_t) {}
  static constexpr bool StopsAt(std::int32_t) { return false; }
};

template <bool kRuns>
ScanState Scan(const ScanContext& cx, const char16_t* t, std::int32_t end, std::int32_t p, std::int32_t lineStart,
               ScanState s, Sink<kRuns> out) {
  const ScanSyntax& sx = *cx.syntax;
  // The embedded bits of the incoming state choose which quotation and here-document bits this
  // scan sets and tests, and which plain colour it uses.
  const bool embedded = (s & kEmbeddedBits) != 0;
  const ScanState q1 = embedded ? kInEmbeddedQuote1 : kInQuote1;
  const ScanState q2 = embedded ? kInEmbeddedQuote2 : kInQuote2;
  const ScanState hd = embedded ? kInEmbeddedHeredoc : kInHeredoc;
  const std::uint32_t plain = embedded ? cx.embeddedColour : kDefaultTextColour;
  const auto& slot = sx.colours;
  // An unclosed quotation at the end of the part: it goes on only with
  // "CONTINUE_QUOTE", or when the part ends at a position inside the line.
  const ScanState dropAtEnd = sx.continueQuote || cx.toPosition ? 0 : (q1 | q2);
  // A line comment bit is reported only for a position query, so a line comment never carries into
  // the next line.
  const ScanState commentAtEnd[2] = {cx.toPosition ? kInLineComment1 : 0, cx.toPosition ? kInLineComment2 : 0};
  int pending = -1;  // keyword group of a prefix unit just before p

  while (p < end) {
    if (out.StopsAt(p)) return s;
    // 1. Inside a block comment.
    if (s & (kInBlockComment1 | kInBlockComment2)) {
      int k = (s & kInBlockComment1) ? 0 : 1;
      // In Perl, "=cut" at a line start closes the second block comment, the one that a line-start
      // "=" plus a letter opens. The "=cut" takes slot 8.
      if (k == 1 && sx.perl && p == lineStart && end - p >= 4 && t[p] == u'=' && t[p + 1] == u'c' &&
          t[p + 2] == u'u' && t[p + 3] == u't') {
        out.Emit(slot[8], p);
        s &= ~(kInBlockComment1 | kInBlockComment2);
        p += 4;
        continue;
      }
      out.Emit(slot[std::size_t(7 + k)], p);
      const std::u16string& off = sx.commentOff[k];
      // When the rest of the part has no close marker, the comment's bit carries into the next
      // line.
      std::int32_t at = FindMarker(off, t, p, end, sx.caseSensitive);
      if (at < 0) return s;
      s &= ~(kInBlockComment1 | kInBlockComment2);
      p = at + std::int32_t(off.size());
      continue;
    }
    // 2. Inside a line comment (never carried between lines).
    if (s & (kInLineComment1 | kInLineComment2)) {
      int k = (s & kInLineComment1) ? 0 : 1;
      out.Emit(slot[std::size_t(5 + k)], p);
      return (s & ~(kInLineComment1 | kInLineComment2)) | commentAtEnd[k];
    }
    // 3. Inside a quotation or a here-document.
    if (s & (q1 | q2 | hd)) {
      if (s & hd) {
        out.Emit(slot[10], p);
        // For heredoc "<<EOF" the body ends where "EOF" starts a line. Any other line is wholly
        // heredoc text and keeps the state.
        if (p == lineStart && MarkerAt(sx.heredocEnd, t + p, end - p, sx.caseSensitive)) {
          s &= ~hd;
          p += std::int32_t(sx.heredocEnd.size());
          continue;
        }
        return s;
      }
      int k = (s & q1) ? 0 : 1;
      char16_t close = sx.quote[k];
      out.Emit(slot[std::size_t(9 + k)], p);
      std::int32_t i = p;
      bool closed = false;
      // When no escape is set, esc is the close unit itself, so the first close unit found ends
      // the quotation.
      const char16_t esc = sx.escape ? sx.escape : close;
      while (close != 0 && i < end) {
        i += std::int32_t(FindAnyOf(t + i, std::size_t(end - i), close, esc, esc));
        if (i >= end) break;
        if (t[i] == close) {
          ++i;
          closed = true;
          break;
        }
        i += i + 1 < end ? 2 : 1;  // the escape makes the next unit ordinary
      }
      if (!closed) return s & ~dropAtEnd;
      s &= ~(q1 | q2);
      p = i;
      continue;
    }
    // 4. Plain text: first the rules of a line start.
    if (p == lineStart) {
      bool begins1 = MarkerAt(sx.lineComment[0], t + p, end - p, sx.caseSensitive);
      for (int k = 0; k < 2; ++k) {
        // Only line-start-only markers count here. When marker 1 lies at the line start, marker 2
        // is not tried, so marker 1 wins.
        if (!sx.lineStartOnly[k] || (k == 1 && begins1)) continue;
        if ((k == 0 ? begins1 : MarkerAt(sx.lineComment[1], t + p, end - p, sx.caseSensitive)) &&
            LineCommentDelimited(sx, std::int32_t(sx.lineComment[k].size()), t, p, end)) {
          out.Emit(slot[std::size_t(5 + k)], p);
          return s | commentAtEnd[k];
        }
      }
      if (sx.perl && t[p] == u'=' && p + 1 < end && IsAsciiLetter(t[p + 1])) {
        out.Emit(slot[8], p);
        return s | kInBlockComment2;
      }
    }
    if constexpr (!kRuns) {
      // Only the state-only twin skips units, because words must still get runs. FastPlainText
      // holds only when the skipped units cannot change the state.
      if (sx.FastPlainText()) {
        while (p < end && !sx.StopsPlainText(t[p])) ++p;
        if (p >= end) break;
      }
    }
    std::int32_t n = 0;
    while (p + n < end && sx.Delimiter(t[p + n]) == 0) ++n;

    // 5. A word.
    if (n > 0) {
      // A marker made of word units, such as "REM", can begin a word if it fits inside it and is
      // delimited. A line-start-only marker found here leaves the word an ordinary word.
      int lc = -1;
      for (int k = 0; k < 2 && lc < 0; ++k) {
        const std::u16string& m = sx.lineComment[k];
        if (!m.empty() && std::int32_t(m.size()) <= n && MarkerAt(m, t + p, n, sx.caseSensitive) &&
            LineCommentDelimited(sx, std::int32_t(m.size()), t, p, end)) {
          lc = k;
        }
      }
      if (lc >= 0 && !sx.lineStartOnly[lc]) {
        out.Emit(slot[std::size_t(5 + lc)], p);
        return s | commentAtEnd[lc];
      }
      // Without runs the lookup is needed only for CSS, where a property name followed by ':' sets
      // kInCssValue.
      if (kRuns || sx.css) {
        // The group comes from a prefix unit just before the word, else from the word itself, else
        // from a suffix unit right after it.
        int g = pending;
        if (g < 0) {
          g = sx.FindKeyword(t + p, n);
          if (g < 0 && p + n < end) g = sx.SuffixGroup(t[p + n]);
        }
        // In C++ mode group 1 is coloured only after "#", so a group-1 word elsewhere stays plain.
        if (sx.cpp && g == 1) g = -1;
        std::uint32_t colour = plain;
        // A CSS group-0 word is a property name only when ':' follows after optional blanks; its
        // run then reaches through the ':'. Without the ':' the word stays plain.
        if (sx.css && g == 0) {
          std::int32_t j = p + n;
          while (j < end && (t[j] == u' ' || t[j] == u'\t')) ++j;
          if (j < end && t[j] == u':') {
            out.Emit(slot[0], p);
            s |= kInCssValue;
            pending = -1;
            p = j + 1;
            continue;
          }
        } else if (sx.css && g == 1) {
          if (s & kInCssValue) colour = slot[1];
        } else if (g >= 0) {
          colour = sx.GroupColour(g);
        } else if (sx.numbers && IsCppNumber(t + p, n, p > 0 && t[p - 1] == u'.')) {
          colour = slot[16];
        }
        out.Emit(colour, p);
      }
      pending = -1;
      p += n;
      continue;
    }

    // 6. A delimiter or a blank.
    char16_t u = t[p];
    // A run of blanks emits nothing and keeps the colour of the run before it. Other units that
    // cannot start a marker fall to the single-unit case below.
    if (!sx.MayStartMarker(u)) {
      if (u == u' ' || u == u'\t') {
        pending = -1;
        do ++p;
        while (p < end && (t[p] == u' ' || t[p] == u'\t'));
        continue;
      }
    } else {
      if (u == sx.escape) {
        out.Emit(plain, p);
        p += p + 1 < end ? 2 : 1;
        continue;
      }
      if ((s & kInCssValue) && (u == u';' || u == u'}')) s &= ~kInCssValue;
      bool opened = false;
      for (int k = 0; k < 2 && !opened; ++k) {
        if (MarkerAt(sx.commentOn[k], t + p, end - p, sx.caseSensitive)) {
          out.Emit(slot[std::size_t(7 + k)], p);
          s |= k == 0 ? kInBlockComment1 : kInBlockComment2;
          p += std::int32_t(sx.commentOn[k].size());
          opened = true;
        }
      }
      if (opened) continue;
      int lc = -1;
      for (int k = 0; k < 2 && lc < 0; ++k) {
        const std::u16string& m = sx.lineComment[k];
        if (!sx.lineStartOnly[k] && MarkerAt(m, t + p, end - p, sx.caseSensitive) &&
            LineCommentDelimited(sx, std::int32_t(m.size()), t, p, end)) {
          lc = k;
        }
      }
      // After a prefix unit, the marker does not open a comment. With prefix "$" and marker "#",
      // "$#x" colours the "#" by the prefix group, and because pending stays set, "x" gets that
      // group too.
      if (lc >= 0) {
        if (pending < 0) {
          out.Emit(slot[std::size_t(5 + lc)], p);
          return s | commentAtEnd[lc];
        }
        out.Emit(sx.GroupColour(pending), p);
        ++p;
        continue;
      }
      if (u != 0 && (u == sx.quote[0] || u == sx.quote[1]) && !(sx.perl && pending >= 0)) {
        int k = u == sx.quote[0] ? 0 : 1;
        out.Emit(slot[std::size_t(9 + k)], p);
        s |= k == 0 ? q1 : q2;
        // Returning here applies dropAtEnd; leaving the loop instead would keep the quotation bit.
        if (p + 1 >= end) return s & ~dropAtEnd;
        ++p;
        continue;
      }
      if (MarkerAt(sx.heredoc, t + p, end - p, sx.caseSensitive)) {
        out.Emit(slot[10], p);
        return s | hd;
      }
      // For "# define x", one run covers "# define". It takes slot 1 when "define" is in group 1,
      // and p moves to the blank after "define".
      if (sx.cpp && u == u'#') {
        std::int32_t j = p + 1;
        while (j < end && (t[j] == u' ' || t[j] == u'\t')) ++j;
        std::int32_t m = 0;
        while (j + m < end && sx.Delimiter(t[j + m]) == 0) ++m;
        if constexpr (kRuns) out.Emit(m > 0 && sx.FindKeyword(t + j, m, 1) == 1 ? slot[1] : plain, p);
        p = j + m;
        continue;
      }
      if (u == u' ' || u == u'\t') {
        pending = -1;
        ++p;
        continue;
      }
    }
    // Any other unit: a keyword by itself, or plain; it may be a prefix.
    if constexpr (kRuns) {
      int g = sx.UnitKeyword(u);
      out.Emit(g >= 0 ? sx.GroupColour(g) : plain, p);
    }
    // pending is -1 unless u is a prefix unit, so only the token right after a prefix takes its
    // group.
    pending = sx.PrefixGroup(u);
    ++p;
  }
  return s;
}

}  // namespace

ScanState ScanLine(const ScanContext& cx, const char16_t* text, std::int32_t length, std::int32_t start,
                   std::int32_t lineStart, ScanState state, RunList& runs, ScanLimit* limit) {
  // leftOff starts at the end of the part, so a scan that never stops early reports the end. With
  // no loaded syntax the state passes through unchanged and no runs are made.
  if (limit) limit->leftOff = length;
  if (!cx.syntax || !cx.syntax->Loaded()) return state;
  return Scan<true>(cx, text, length, start, lineStart, state, Sink<true>{runs, limit});
}

ScanState ScanLineState(const ScanContext& cx, const char16_t* text, std::int32_t length, std::int32_t start,
                        std::int32_t lineStart, ScanState state) {
  if (!cx.syntax || !cx.syntax->Loaded()) return state;
  return Scan<false>(cx, text, length, start, lineStart, state, Sink<false>{});
}

}  // namespace kastrell
