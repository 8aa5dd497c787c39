/*
 * Builds the text of a stream selection, a column selection or the marked lines as a
 * ClipboardFill: a length computed first, and a writer that later puts that many units into a
 * buffer the caller provides. The counting pass and the writer walk the same rows in the same
 * order through RowUnits and Put, so the length matches what is written when the buffer and
 * selection are unchanged between the two. FillText runs a fill into a string. ToCrLf and
 * BlockRows normalise and split text that comes in. WordSpanAt picks the word around a unit.
 */
#include "view/SelectionText.h"

#include <algorithm>
#include <functional>

namespace kastrell {

namespace {

// Copies s to d with no terminator and returns the position just past it, so calls chain:
// Put(Put(d, line), br) writes a line and then its break.
char16_t* Put(char16_t* d, std::u16string_view s) {
  std::char_traits<char16_t>::copy(d, s.data(), s.size());
  return d + s.size();
}

// The units of a column row that exist in the line as it is now.
std::u16string_view RowUnits(const TextBuffer& b, std::int32_t line, const ColumnRange& r) {
  // A line outside the buffer, or an empty or inverted range, gives no units. Both ends are
  // clamped to the line's current length, so a range 3..10 on a 5-unit line gives units 3..5, and
  // a negative start counts as 0.
  if (line < 0 || line >= b.LineCount() || r.start >= r.end) return {};
  const std::u16string_view text = b.LineView(line);
  const std::size_t from = std::min<std::size_t>(std::size_t(std::max(r.start, 0)), text.size());
  const std::size_t to = std::min<std::size_t>(std::size_t(r.end), text.size());
  return text.substr(from, to > from ? to - from : 0);
}

}  // namespace

ClipboardFill SelectionFill(const TextBuffer& b, const Selection& sel, LineStyle breaks, bool padColumns) {
  if (sel.IsStream()) {
    const TextPos start = sel.start, end = sel.end;
    // A null destination makes GetText return only the size. The writer later calls it again with
    // the same positions, break style and wrap handling.
    const std::int64_t n = b.GetText(nullptr, start, end, breaks, WrapPoints::Joined) - 1;
    // GetText ends with a NUL: the backend's buffer holds one unit more.
    return ClipboardFill{n, [&b, start, end, breaks](char16_t* d) { b.GetText(d, start, end, breaks, WrapPoints::Joined); }};
  }
  // Neither stream nor column: a zero-length fill whose writer writes nothing.
  if (!sel.IsColumn()) return ClipboardFill{0, [](char16_t*) {}};
  const std::u16string_view br = SeparatorUnits(breaks);
  const std::int32_t first = sel.firstLine;
  const std::vector<ColumnRange>* ranges = &sel.ranges;
  std::int64_t n = 0;
  for (std::size_t i = 0; i < ranges->size(); ++i) {
    // Each row counts its existing units plus one break, and with padColumns also its virtual
    // columns, with negative counts taken as 0. Example: rows of 4 and 2 units, CR LF breaks, and
    // 3 virtual columns on the second row give 4+2 + 2+2 + 3 = 13.
    n += std::int64_t(RowUnits(b, first + std::int32_t(i), (*ranges)[i]).size()) + std::int64_t(br.size());
    if (padColumns) n += std::max((*ranges)[i].virtualCols, 0);
  }
  // The range vector is captured by pointer, so the writer reads the selection's rows as they are
  // when it runs. It writes them in the counting order: the units, then the padding spaces, then
  // the break.
  return ClipboardFill{n, [&b, first, ranges, br, padColumns](char16_t* d) {
                         for (std::size_t i = 0; i < ranges->size(); ++i) {
                           const ColumnRange& r = (*ranges)[i];
                           d = Put(d, RowUnits(b, first + std::int32_t(i), r));
                           if (padColumns && r.virtualCols > 0) d = std::fill_n(d, r.virtualCols, u' ');
                           d = Put(d, br);
                         }
                       }};
}

std::u16string FillText(const ClipboardFill& fill) {
  // One unit more than the length is allocated, so a writer that ends with a NUL, as GetText does,
  // stays inside the string. The resize then drops that extra unit.
  std::u16string s(std::size_t(fill.length) + 1, u'\0');
  fill.write(s.data());
  s.resize(std::size_t(fill.length));
  return s;
}

std::u16string SelectionText(const TextBuffer& b, const Selection& sel, LineStyle breaks, bool padColumns) {
  return FillText(SelectionFill(b, sel, breaks, padColumns));
}

ClipboardFill MarkedLinesFill(const TextBuffer& b, LineStyle breaks) {
  const std::u16string_view br = SeparatorUnits(breaks);
  // The first pass sums each marked line's length plus one break. The writer repeats the same scan
  // over the buffer's lines and marks.
  std::int64_t n = 0;
  for (std::int32_t l = 0; l < b.LineCount(); ++l)
    if (b.IsMarked(l)) n += b.LineLength(l) + std::int64_t(br.size());
  return ClipboardFill{n, [&b, br](char16_t* d) {
                         for (std::int32_t l = 0; l < b.LineCount(); ++l)
                           if (b.IsMarked(l)) d = Put(Put(d, b.LineView(l)), br);
                       }};
}

std::u16string ToCrLf(std::u16string_view text) {
  // Counts the breaks that grow by one unit: a CR not followed by LF, and an LF not preceded by
  // CR. This makes the reserve exact: "\r\n" adds nothing, and "a\rb\nc" adds 2.
  std::size_t extra = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\r' && !(i + 1 < text.size() && text[i + 1] == u'\n')) ++extra;
    else if (text[i] == u'\n' && !(i > 0 && text[i - 1] == u'\r')) ++extra;
  }
  std::u16string out;
  out.reserve(text.size() + extra);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t u = text[i];
    if (u == u'\r') {
      out.append(u"\r\n");
      // A CR, whether alone or the start of a CR LF pair, becomes CR LF. The LF of a pair is
      // skipped so the pair is not doubled.
      if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    } else if (u == u'\n') {
      out.append(u"\r\n");
    } else {
      out.push_back(u);
    }
  }
  return out;
}

std::vector<std::u16string_view> BlockRows(std::u16string_view text) {
  std::vector<std::u16string_view> rows;
  std::size_t from = 0;
  // Empty text gives no rows. Each CR LF ends a row, and after a final CR LF the loop stops with
  // no empty row. So "ab\r\ncd\r\n" gives "ab" and "cd", while "ab\r\n\r\ncd" keeps its empty
  // middle row.
  while (from < text.size()) {
    const std::size_t br = text.find(u"\r\n", from);
    if (br == std::u16string_view::npos) {
      rows.push_back(text.substr(from));
      break;
    }
    rows.push_back(text.substr(from, br - from));
    from = br + 2;
  }
  return rows;
}

UnitSpan WordSpanAt(std::u16string_view line, std::int32_t unit, std::u16string_view delimiters) {
  const std::int32_t n = std::int32_t(line.size());
  if (n == 0) return {};
  // A unit at or past the end is moved onto the last unit, so a position at the line's end picks
  // the word before it.
  unit = std::clamp(unit, 0, n - 1);
  auto blank = [](char16_t u) { return u == u' ' || u == u'\t'; };
  auto single = [&](char16_t u) {
    // The delimiter list only counts for units below U+0100. CR and LF always stand alone.
    return u == u'\r' || u == u'\n' || (u < 0x100 && delimiters.find(u) != std::u16string_view::npos);
  };
  auto word = [&](char16_t u) { return !blank(u) && !single(u); };
  const char16_t u = line[std::size_t(unit)];
  UnitSpan s{unit, unit + 1};
  if (single(u)) return s;
  // The span grows both ways over units of the same class as the starting unit: blanks join only
  // blanks, and word units only word units. In "ab  cd", unit 2 gives 2..4 and unit 4 gives 4..6.
  const auto same = blank(u) ? std::function<bool(char16_t)>(blank) : std::function<bool(char16_t)>(word);
  while (s.start > 0 && same(line[std::size_t(s.start - 1)])) --s.start;
  while (s.end < n && same(line[std::size_t(s.end)])) ++s.end;
  return s;
}

}  // namespace kastrell
