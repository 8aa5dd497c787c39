/*
 * Finds a bracket near the caret and its partner while skipping brackets that a syntax scan places
 * in comments or strings. A CodeProbe copies the highlighter's scan syntaxes, overwrites each
 * colour slot with a marked slot number, and rescans each visited line from its stored start
 * state, so the resulting runs tell per unit whether it lies in a comment or string. FindBracePair
 * serves the caret highlight and charges scanned units against a budget. FindMatchingBracket
 * serves the bracket commands, has no budget and can fall back to the nearest enclosing opening
 * bracket. The probe holds runs for the last scanned line only, so each line is scanned before
 * Ignored is asked about it.
 */
#include "view/BraceMatch.h"

#include <algorithm>
#include <array>
#include <memory>

#include "lang/Highlighter.h"
#include "text/TextBuffer.h"

namespace kastrell {

namespace {

// Probe colours: the slot number in the low byte, a top byte no real colour has.
constexpr std::uint32_t kProbeMark = 0x7F000000;
// For example, slot 7 becomes kProbeMark | 7, and IsCommentOrStringRun reads 7 back from the low
// byte.
constexpr std::uint32_t ProbeColour(int slot) { return kProbeMark | std::uint32_t(slot); }

// Slots 5..10: line comments, block comments, quotations (and here-documents,
// HTML comments and attribute values, which use the same slots).
bool IsCommentOrStringRun(std::uint32_t colour) {
  // A run whose top byte lacks the mark did not come from a probe slot, so it never counts as
  // comment or string.
  if ((colour & 0xFF000000) != kProbeMark) return false;
  const std::uint32_t slot = colour & 0xFF;
  return slot >= 5 && slot <= 10;
}

// Only the probe's copies are marked, so the highlighter's own syntaxes keep their real colours.
void MarkSlots(ScanSyntax& s) {
  for (int i = 0; i < kScanSlotCount; ++i) s.colours[std::size_t(i)] = ProbeColour(i);
}

// Returns 0 for any unit that is not one of the six brackets; FindMatchingBracket uses that
// non-zero test as its bracket check.
char16_t PartnerOf(char16_t u) {
  switch (u) {
    case u'(': return u')';
    case u')': return u'(';
    case u'[': return u']';
    case u']': return u'[';
    case u'{': return u'}';
    case u'}': return u'{';
    default: return 0;
  }
}
bool IsOpening(char16_t u) { return u == u'(' || u == u'[' || u == u'{'; }
bool IsClosing(char16_t u) { return u == u')' || u == u']' || u == u'}'; }

// One pass over a line tells which of its units lie in comments or strings.
class CodeProbe {
 public:
  // With no highlighter, or one that is not scanning, scanning_ stays false: every Scan leaves
  // runs_ empty, Ignored answers false, and every bracket counts as code.
  CodeProbe(const TextBuffer& buffer, const Highlighter* h) : buffer_(buffer), h_(h) {
    if (!h || !h->Scanning()) return;
    scanning_ = true;
    html_ = h->UsesHtmlScanner();
    if (html_) {
      HtmlContext cx = h->HtmlScanContext(false);
      // A null syntax stays null; each other one gets its own copy owned through unique_ptr, so
      // the raw pointers stored in htmlCx_ keep pointing at live copies even when copies_ grows.
      auto copy = [this](const ScanSyntax* s) -> const ScanSyntax* {
        if (!s) return nullptr;
        copies_.push_back(std::make_unique<ScanSyntax>(*s));
        MarkSlots(*copies_.back());
        return copies_.back().get();
      };
      // own and html may be one syntax: copy it once so both stay one.
      const ScanSyntax* own = copy(cx.own);
      htmlCx_ = cx;
      htmlCx_.own = own;
      htmlCx_.html = cx.html == cx.own ? own : copy(cx.html);
      htmlCx_.js = copy(cx.js);
      htmlCx_.vbs = copy(cx.vbs);
      htmlCx_.css = copy(cx.css);
    } else {
      // Embedded blocks get slot 4, which lies outside 5..10, so text in them counts as code.
      ScanContext cx = h->OrdinaryContext(false);
      copies_.push_back(std::make_unique<ScanSyntax>(*cx.syntax));
      MarkSlots(*copies_.back());
      cx_ = cx;
      cx_.syntax = copies_.back().get();
      cx_.embeddedColour = ProbeColour(4);
    }
  }

  // Scans units [0, n) of line from its stored start state.
  void Scan(std::int32_t line, std::int32_t n) {
    // Cleared before the scanning check, so a probe that does not scan never answers from an
    // earlier line.
    runs_.clear();
    if (!scanning_) return;
    // The highlighter is asked about the line before its stored scanState is read as the start
    // state.
    h_->EnsureKnown(line);
    const LineRecord& rec = buffer_.Line(line);
    const ScanState s = ScanState(rec.scanState);
    if (html_) {
      ScanHtmlLine(htmlCx_, rec.text, n, 0, s, runs_);
    } else {
      ScanLine(cx_, rec.text, n, 0, 0, s, runs_);
    }
  }

  // Whether unit u of the last scanned part lies in a comment or string.
  bool Ignored(std::int32_t u) const {
    // upper_bound finds the first run starting after u; the run before it is the one holding u.
    // With runs starting at 0 (code), 4 (slot 9) and 10 (code), u = 6 lands on the run at 4 and
    // counts as ignored; a unit before the first run counts as code.
    auto it = std::upper_bound(runs_.begin(), runs_.end(), u,
                               [](std::int32_t v, const ColourRun& r) { return v < r.start; });
    if (it == runs_.begin()) return false;
    return IsCommentOrStringRun((it - 1)->colour);
  }

 private:
  const TextBuffer& buffer_;
  const Highlighter* h_;
  bool scanning_ = false;
  bool html_ = false;
  ScanContext cx_;
  HtmlContext htmlCx_;
  // Owns the marked copies that cx_ and htmlCx_ point into.
  std::vector<std::unique_ptr<ScanSyntax>> copies_;
  RunList runs_;
};

}  // namespace

// Every scanned unit is added to spent: the caret line's scanned prefix first, then each later or
// earlier line, an empty line costing one unit.
std::optional<BracePair> FindBracePair(const TextBuffer& buffer, const Highlighter* highlighter, TextPos caret,
                                       std::int64_t budget) {
  if (caret.line < 0 || caret.line >= buffer.LineCount()) return std::nullopt;
  const std::u16string_view caretLine = buffer.LineView(caret.line);
  const std::int32_t len = std::int32_t(caretLine.size());
  const std::int32_t c = std::clamp(caret.column, 0, len);
  CodeProbe probe(buffer, highlighter);
  std::int64_t spent = 0;

  // The caret's line is scanned up to what the chosen direction needs.
  bool forward;
  std::int32_t at;
  // The caret line is scanned to c + 1 + budget units, capped at its length, so the forward walk
  // can go on past the bracket within the budget; when c + 1 alone exceeds the budget there is no
  // answer, e.g. budget 4 and c 5.
  if (c < len && IsOpening(caretLine[std::size_t(c)])) {
    const std::int32_t cut = std::int32_t(std::min<std::int64_t>(len, std::int64_t(c) + 1 + budget));
    if (c + 1 > budget) return std::nullopt;
    probe.Scan(caret.line, cut);
    spent += cut;
    forward = !probe.Ignored(c);
    at = c;
    // An opening bracket inside a comment or string gives way to a closing bracket just before the
    // caret, which must itself be code; the scan already made covers it.
    if (!forward) {
      if (c == 0 || !IsClosing(caretLine[std::size_t(c - 1)]) || probe.Ignored(c - 1)) return std::nullopt;
      at = c - 1;
    }
  } else if (c > 0 && IsClosing(caretLine[std::size_t(c - 1)])) {
    // A backward walk needs only the prefix before the caret, so exactly c units are scanned.
    if (c > budget) return std::nullopt;
    probe.Scan(caret.line, c);
    spent += c;
    if (probe.Ignored(c - 1)) return std::nullopt;
    forward = false;
    at = c - 1;
  } else {
    return std::nullopt;
  }

  const char16_t self = caretLine[std::size_t(at)];
  const char16_t partner = PartnerOf(self);
  // Depth starts at 1 for the bracket itself; the same bracket adds one and its partner takes one
  // away. For "(a(b)c)" from unit 0: the inner "(" makes 2, its ")" 1, and the final ")" at unit 6
  // makes 0.
  std::int32_t depth = 1;
  if (forward) {
    // The caret line was scanned up to its cut; later lines whole (or cut by
    // what is left of the budget).
    std::int32_t line = caret.line;
    std::int32_t from = at + 1;
    // Matches the cut used for the caret line's scan, so the walk stops where the scanned runs
    // stop.
    std::int32_t end = std::int32_t(std::min<std::int64_t>(len, std::int64_t(at) + 1 + budget));
    for (;;) {
      const std::u16string_view text = buffer.LineView(line);
      for (std::int32_t u = from; u < end; ++u) {
        const char16_t x = text[std::size_t(u)];
        if (x != self && x != partner) continue;
        if (probe.Ignored(u)) continue;
        depth += x == self ? 1 : -1;
        if (depth == 0) return BracePair{TextPos{caret.line, at}, TextPos{line, u}};
      }
      // A line walked only in part was scanned only in part because the budget ran out, so no
      // later line may be tried.
      if (end < std::int32_t(text.size())) return std::nullopt;  // out of budget inside the line
      if (++line >= buffer.LineCount()) return std::nullopt;
      const std::int64_t left = budget - spent;
      if (left <= 0) return std::nullopt;
      const std::int32_t n = buffer.LineLength(line);
      // A later line is scanned only as far as the budget left; a partial scan makes end shorter
      // than the line, which ends the search at the check above.
      end = std::int32_t(std::min<std::int64_t>(n, left));
      probe.Scan(line, end);
      // An empty line gives end 0 yet still costs one unit, so a long run of empty lines also uses
      // up the budget.
      spent += std::max<std::int32_t>(end, 1);
      from = 0;
    }
  }
  // The backward walk starts on the bracket and pre-decrements, so the bracket itself is not
  // counted twice.
  std::int32_t line = caret.line;
  std::int32_t u = at;
  for (;;) {
    const std::u16string_view text = buffer.LineView(line);
    while (--u >= 0) {
      const char16_t x = text[std::size_t(u)];
      if (x != self && x != partner) continue;
      if (probe.Ignored(u)) continue;
      depth += x == self ? 1 : -1;
      if (depth == 0) return BracePair{TextPos{caret.line, at}, TextPos{line, u}};
    }
    if (--line < 0) return std::nullopt;
    const std::int32_t n = buffer.LineLength(line);
    // Going backward, the whole line is charged before it is scanned and the search stops once
    // spent passes the budget; lines are never scanned in part here.
    spent += std::max<std::int32_t>(n, 1);
    if (spent > budget) return std::nullopt;
    probe.Scan(line, n);
    u = n;
  }
}

// Unlike FindBracePair, any bracket at the caret is taken, opening or closing, and the caret line
// is scanned whole because there is no budget.
std::optional<BracePair> FindMatchingBracket(const TextBuffer& buffer, const Highlighter* highlighter, TextPos caret) {
  if (caret.line < 0 || caret.line >= buffer.LineCount()) return std::nullopt;
  CodeProbe probe(buffer, highlighter);
  const auto isBracket = [](char16_t u) { return PartnerOf(u) != 0; };
  std::u16string_view text = buffer.LineView(caret.line);
  std::int32_t len = std::int32_t(text.size());
  const std::int32_t c = std::clamp(caret.column, 0, len);
  probe.Scan(caret.line, len);
  TextPos at{-1, -1};
  if (c < len && isBracket(text[std::size_t(c)]) && !probe.Ignored(c)) {
    at = TextPos{caret.line, c};
  } else if (c > 0 && isBracket(text[std::size_t(c - 1)]) && !probe.Ignored(c - 1)) {
    at = TextPos{caret.line, c - 1};
  } else {
    // The nearest unmatched opening bracket before the caret.
    std::array<std::int32_t, 3> open{};  // closings met per pair: () [] {}
    const auto pairIndex = [](char16_t u) { return u == u'(' || u == u')' ? 0 : u == u'[' || u == u']' ? 1 : 2; };
    std::int32_t line = caret.line, u = c;
    for (;;) {
      while (--u >= 0) {
        const char16_t x = text[std::size_t(u)];
        if (!isBracket(x) || probe.Ignored(u)) continue;
        std::int32_t& count = open[std::size_t(pairIndex(x))];
        if (IsClosing(x)) ++count;
        else if (count > 0) --count;
        else {
          at = TextPos{line, u};
          break;
        }
      }
      if (at.line >= 0 || --line < 0) break;
      text = buffer.LineView(line);
      len = std::int32_t(text.size());
      probe.Scan(line, len);
      u = len;
    }
    if (at.line < 0) return std::nullopt;
  }
  // Its partner, counting the nesting of the same pair.
  text = buffer.LineView(at.line);
  // Rescanned because the fallback walk may have left the probe holding runs of an earlier line.
  probe.Scan(at.line, std::int32_t(text.size()));
  const char16_t self = text[std::size_t(at.column)];
  const char16_t partner = PartnerOf(self);
  // The direction follows the bracket itself: an opening bracket searches forward, a closing one
  // backward.
  const bool forward = IsOpening(self);
  std::int32_t depth = 1;
  std::int32_t line = at.line, u = at.column;
  for (;;) {
    const std::int32_t n = std::int32_t(text.size());
    if (forward) {
      while (++u < n) {
        const char16_t x = text[std::size_t(u)];
        if ((x != self && x != partner) || probe.Ignored(u)) continue;
        depth += x == self ? 1 : -1;
        if (depth == 0) return BracePair{at, TextPos{line, u}};
      }
      if (++line >= buffer.LineCount()) return std::nullopt;
      // -1 so that the pre-increment starts the next line at unit 0.
      u = -1;
    } else {
      while (--u >= 0) {
        const char16_t x = text[std::size_t(u)];
        if ((x != self && x != partner) || probe.Ignored(u)) continue;
        depth += x == self ? 1 : -1;
        if (depth == 0) return BracePair{at, TextPos{line, u}};
      }
      if (--line < 0) return std::nullopt;
    }
    text = buffer.LineView(line);
    probe.Scan(line, std::int32_t(text.size()));
    // A backward walk starts one past the last unit of the new line, the forward one already holds
    // -1.
    if (!forward) u = std::int32_t(text.size());
  }
}

}  // namespace kastrell
