#include "text/LineTransforms.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cstring>

#include "text/CharTables.h"

namespace kastrell {

namespace {

constexpr std::u16string_view kCrLf = u"\r\n";

bool IsHigh(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLow(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// The units of the character at i: a surrogate pair is one character.
std::int32_t CharUnits(std::u16string_view text, std::int32_t i) {
  return IsHigh(text[std::size_t(i)]) && i + 1 < std::int32_t(text.size()) && IsLow(text[std::size_t(i + 1)]) ? 2 : 1;
}

std::int32_t TrimmedEnd(std::u16string_view line) {
  std::int32_t e = std::int32_t(line.size());
  while (e > 0 && IsBlank(line[std::size_t(e - 1)])) --e;
  return e;
}

std::int32_t FirstNonBlank(std::u16string_view line, std::int32_t from = 0) {
  std::int32_t i = from;
  while (i < std::int32_t(line.size()) && IsBlank(line[std::size_t(i)])) ++i;
  return i;
}

bool IsBlankLine(std::u16string_view line) { return FirstNonBlank(line) == std::int32_t(line.size()); }

// Adds lines to a text with CR LF between them.
class LineWriter {
 public:
  explicit LineWriter(std::u16string& out) : out_(out) {}
  void StartLine() {
    if (any_) out_ += kCrLf;
    any_ = true;
  }

 private:
  std::u16string& out_;
  bool any_ = false;
};

// ---- Sort comparisons

char16_t Fold(char16_t u, const char16_t* upper) { return u < 256 ? upper[u] : UpperUnit(u); }

int CompareFolded(std::u16string_view a, std::u16string_view b, const char16_t* upper) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const char16_t x = Fold(a[i], upper), y = Fold(b[i], upper);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

int CompareOrdinal(std::u16string_view a, std::u16string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// Units [depth, depth + 4) of a key packed so that packed order is the order
// of the units (a missing unit packs as 0, so equal packs need a look at the
// lengths or at the units after them).
std::uint64_t KeyPrefix(std::u16string_view key, std::size_t depth, const char16_t* upper) {
  std::uint64_t p = 0;
  for (std::size_t i = depth; i < depth + 4; ++i) {
    const char16_t u = i < key.size() ? (upper ? Fold(key[i], upper) : key[i]) : 0;
    p = (p << 16) | u;
  }
  return p;
}

struct SortEntry {
  std::uint64_t prefix;
  std::uint32_t index;
};

// Sorts entries by their keys, stably, four units at a time (a most
// significant digit first radix sort with a merge sort per digit): the
// entries are ordered by units [depth, depth + 4); each run that ties there
// and holds a longer key is ordered by the next four units, the others by
// length. An explicit stack, not recursion: a run can split off one entry
// per level. Ordinal comparison, folded to upper case when upper is given;
// descending reverses the order of unequal keys only.
void SortByUnits(std::vector<SortEntry>& entries, const std::vector<std::u16string_view>& keys,
                 const char16_t* upper, bool descending) {
  struct Run {
    std::size_t begin, end, depth;
  };
  std::vector<Run> work{{0, entries.size(), 0}};
  auto byPrefix = [](const SortEntry& a, const SortEntry& b) { return a.prefix < b.prefix; };
  while (!work.empty()) {
    Run run = work.back();
    work.pop_back();
    const auto first = entries.begin() + std::ptrdiff_t(run.begin), last = entries.begin() + std::ptrdiff_t(run.end);
    // Keys that tie on every unit so far go deeper together without a sort.
    bool same = true, longer = false;
    do {
      same = true;
      longer = false;
      for (auto e = first; e != last; ++e) {
        const std::u16string_view key = keys[e->index];
        const std::uint64_t p = KeyPrefix(key, run.depth, upper);
        e->prefix = descending ? ~p : p;
        same = same && e->prefix == first->prefix;
        longer = longer || key.size() > run.depth + 4;
      }
      if (same && longer) run.depth += 4;
    } while (same && longer);
    if (!same) std::stable_sort(first, last, byPrefix);
    for (auto i = first; i != last;) {
      auto j = i + 1;
      while (j != last && j->prefix == i->prefix) ++j;
      if (j - i > 1) {
        bool deeper = false;
        for (auto e = i; e != j && !deeper; ++e) deeper = keys[e->index].size() > run.depth + 4;
        if (deeper) {
          work.push_back(Run{std::size_t(i - entries.begin()), std::size_t(j - entries.begin()), run.depth + 4});
        } else {
          // Equal but for missing units against U+0000: the shorter key first.
          std::stable_sort(i, j, [&](const SortEntry& a, const SortEntry& b) {
            const std::size_t la = keys[a.index].size(), lb = keys[b.index].size();
            return descending ? la > lb : la < lb;
          });
        }
      }
      i = j;
    }
  }
}

}  // namespace

// ---------------------------------------------------------------- widths

std::int32_t ColumnMeasure::Advance(const char16_t* text, std::int32_t i, std::int32_t n, std::int64_t col) const {
  const char16_t u = text[i];
  if (u == u'\t') return TabAdvance(col);
  if (u < 0x1100) return IsLow(u) && i > 0 && IsHigh(text[i - 1]) ? 0 : 1;
  if (IsLow(u) && i > 0 && IsHigh(text[i - 1])) return 0;
  if (IsHigh(u) && i + 1 < n && IsLow(text[i + 1]))
    return IsWideCodePoint(0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00)) ? 2 : 1;
  return IsWideCodePoint(u) ? 2 : 1;
}

bool ColumnMeasure::IsWideCodePoint(char32_t cp) {
  const int w = u_getIntPropertyValue(UChar32(cp), UCHAR_EAST_ASIAN_WIDTH);
  return w == U_EA_WIDE || w == U_EA_FULLWIDTH;
}

std::int64_t ColumnMeasure::ColumnAfter(std::u16string_view text, std::int32_t from, std::int32_t to,
                                        std::int64_t col) const {
  const std::int32_t n = std::int32_t(text.size());
  for (std::int32_t i = from; i < to; ++i) col += Advance(text.data(), i, n, col);
  return col;
}

// ---------------------------------------------------------------- sort

std::int32_t SortKeyStart(std::u16string_view line, std::int32_t startColumn, std::int32_t tabSize) {
  const std::int64_t stop = std::max(tabSize, 1);
  std::int64_t col = 0;
  std::int32_t i = 0;
  while (col < startColumn && i < std::int32_t(line.size())) {
    col += line[std::size_t(i)] == u'\t' ? stop - col % stop : 1;
    ++i;
  }
  return col < startColumn ? std::int32_t(line.size()) : i;
}

SortedLines SortLineTexts(const std::vector<std::u16string_view>& lines,
                          const std::vector<std::u16string_view>& keys, const SortOptions& options,
                          const LineCollator* collator) {
  const bool locale = options.localeOrder && collator;
  const char16_t* upper = options.caseSensitive ? nullptr : UpperTable();
  auto compare = [&](std::u16string_view a, std::u16string_view b) {
    if (locale) return collator->Compare(a, b);
    return upper ? CompareFolded(a, b, upper) : CompareOrdinal(a, b);
  };
  std::vector<SortEntry> order(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) order[i] = SortEntry{0, std::uint32_t(i)};
  if (locale) {
    // A stable sort in both directions: equal keys keep the order they had.
    std::stable_sort(order.begin(), order.end(), [&](const SortEntry& a, const SortEntry& b) {
      const int c = collator->Compare(keys[a.index], keys[b.index]);
      return options.ascending ? c < 0 : c > 0;
    });
  } else {
    SortByUnits(order, keys, upper, !options.ascending);
  }

  SortedLines out;
  std::size_t units = 0;
  for (std::u16string_view l : lines) units += l.size() + 2;
  out.text.reserve(units);
  std::u16string_view previous;
  for (const SortEntry& e : order) {
    const std::u16string_view line = lines[e.index];
    if (options.removeDuplicates && out.kept > 0 && compare(previous, line) == 0) continue;
    if (out.kept > 0) out.text += kCrLf;
    out.text += line;
    previous = line;
    ++out.kept;
  }
  return out;
}

// ---------------------------------------------------------------- reformat

namespace {

class Filler {
 public:
  Filler(std::u16string& out, const ReformatRules& rules, const ColumnMeasure& measure)
      : out_(out), wrap_(std::max(rules.wrapColumn, 1)), autoIndent_(rules.autoIndent), measure_(measure) {}

  // The first line of a paragraph, starting a new output line.
  void StartParagraph(std::u16string_view line) {
    const std::int32_t lead = FirstNonBlank(line);
    const std::u16string_view indent = line.substr(0, std::size_t(lead));
    const std::int64_t width = measure_.ColumnAfter(indent, 0, lead, 0);
    out_ += indent;
    col_ = width;
    lineHasText_ = false;
    lineStart_ = width == 0;
    // Continuation lines repeat the indentation only when a character fits
    // after it; otherwise each would hold one character.
    const bool repeat = autoIndent_ && width < wrap_;
    contIndent_ = repeat ? indent : std::u16string_view();
    contWidth_ = repeat ? width : 0;
    Walk(line, lead);
  }

  // A further line of the paragraph: joined to the output by one blank.
  void Continue(std::u16string_view line) {
    if (!out_.empty() && !IsBlank(out_.back()) && out_.back() != u'\n') {
      out_ += u' ';
      col_ += 1;
      lineStart_ = false;
    }
    Walk(line, FirstNonBlank(line));
  }

 private:
  void NewLine() {
    out_ += kCrLf;
    out_ += contIndent_;
    col_ = contWidth_;
    lineHasText_ = false;
  }

  void Walk(std::u16string_view line, std::int32_t i) {
    const char16_t* text = line.data();
    const std::int32_t n = std::int32_t(line.size()), end = n;
    while (i < end) {
      if (lineStart_) {
        // Words are written a character at a time here, so a word wider
        // than the line is cut at the column (never inside a pair).
        if (IsBlank(text[i])) {
          lineStart_ = false;
          continue;
        }
        const std::int32_t units = CharUnits(line, i);
        if (measure_.ColumnAfter(line, i, i + units, col_) > wrap_ && lineHasText_) NewLine();
        out_.append(line.substr(std::size_t(i), std::size_t(units)));
        col_ = measure_.ColumnAfter(line, i, i + units, col_);
        lineHasText_ = true;
        i += units;
        continue;
      }
      while (i < end && IsBlank(text[i])) {
        col_ += measure_.Advance(text, i, n, col_);
        out_ += text[i++];
      }
      // Blanks that end the line stay where they are: breaking after them
      // would give the next line no indentation.
      if (i == end) break;
      std::int32_t j = i;
      while (j < end && !IsBlank(text[j])) ++j;
      const std::int64_t after = measure_.ColumnAfter(line, i, j, col_);
      if (after > wrap_) {
        if (lineHasText_) {
          if (!IsBlank(out_.back())) out_ += u' ';
          NewLine();
          lineStart_ = true;  // the word follows through the rule above
          continue;
        }
        // A word too wide for any line is cut; one that would fit on the
        // next line stays on this one, which holds no more than its indentation.
        if (contWidth_ + (after - col_) > wrap_) {
          lineStart_ = true;
          continue;
        }
      }
      out_.append(line.substr(std::size_t(i), std::size_t(j - i)));
      col_ = after;
      lineHasText_ = true;
      i = j;
    }
  }

  std::u16string& out_;
  const std::int64_t wrap_;
  const bool autoIndent_;
  const ColumnMeasure& measure_;
  std::u16string_view contIndent_;
  std::int64_t contWidth_ = 0;
  std::int64_t col_ = 0;
  bool lineStart_ = true;
  bool lineHasText_ = false;
};

// Calls paragraph(first, last) for each run of non-blank lines and blank(line)
// for the others, in order.
template <typename Paragraph, typename Blank>
void ForParagraphs(const std::vector<std::u16string_view>& lines, Paragraph paragraph, Blank blank) {
  std::size_t i = 0;
  while (i < lines.size()) {
    if (IsBlankLine(lines[i])) {
      blank(lines[i++]);
      continue;
    }
    std::size_t j = i + 1;
    while (j < lines.size() && !IsBlankLine(lines[j])) ++j;
    paragraph(i, j);
    i = j;
  }
}

std::size_t TotalUnits(const std::vector<std::u16string_view>& lines) {
  std::size_t n = 0;
  for (std::u16string_view l : lines) n += l.size() + 2;
  return n;
}

}  // namespace

std::u16string ReformatLineTexts(const std::vector<std::u16string_view>& lines, const ReformatRules& rules,
                                 const ColumnMeasure& measure) {
  std::u16string out;
  out.reserve(TotalUnits(lines) + TotalUnits(lines) / 8);
  LineWriter writer(out);
  Filler filler(out, rules, measure);
  ForParagraphs(
      lines,
      [&](std::size_t first, std::size_t last) {
        writer.StartLine();
        filler.StartParagraph(lines[first]);
        for (std::size_t k = first + 1; k < last; ++k) filler.Continue(lines[k]);
      },
      [&](std::u16string_view blank) {
        writer.StartLine();
        out += blank;
      });
  return out;
}

std::u16string JoinParagraphTexts(const std::vector<std::u16string_view>& lines) {
  std::u16string out;
  out.reserve(TotalUnits(lines));
  LineWriter writer(out);
  ForParagraphs(
      lines,
      [&](std::size_t first, std::size_t last) {
        writer.StartLine();
        const std::size_t lineStart = out.size();
        for (std::size_t k = first; k < last; ++k) {
          const std::u16string_view text = lines[k].substr(std::size_t(FirstNonBlank(lines[k])));
          if (out.size() > lineStart && !IsBlank(out.back())) out += u' ';
          out += text;
        }
      },
      [&](std::u16string_view blank) {
        writer.StartLine();
        out += blank;
      });
  return out;
}

// ---------------------------------------------------------------- align

namespace {

bool HasTab(std::u16string_view text) { return text.find(u'\t') != text.npos; }

// The text [s, e) of line with its tabs made spaces, written from column col.
void AppendExpanded(std::u16string& out, std::u16string_view line, std::int32_t s, std::int32_t e, std::int64_t col,
                    const ColumnMeasure& measure) {
  const std::int32_t n = std::int32_t(line.size());
  for (std::int32_t i = s; i < e; ++i) {
    const std::int32_t w = measure.Advance(line.data(), i, n, col);
    if (line[std::size_t(i)] == u'\t') out.append(std::size_t(w), u' ');
    else out += line[std::size_t(i)];
    col += w;
  }
}

}  // namespace

std::u16string AlignLine(std::u16string_view line, AlignKind kind, std::int64_t target, const ColumnMeasure& measure) {
  const std::int32_t e = TrimmedEnd(line), s = FirstNonBlank(line);
  std::u16string out;
  if (s >= e) return out;
  // The column where the text ends when it starts at p: it never falls as p
  // grows, and grows by a tab size when p does.
  const std::u16string_view text = line.substr(0, std::size_t(e));
  auto endAt = [&](std::int64_t p) { return measure.ColumnAfter(text, s, e, p); };
  const std::int64_t width = endAt(0);
  std::int64_t pad = 0;
  if (kind == AlignKind::Center) {
    pad = (target - width) / 2;
  } else if (kind == AlignKind::Right) {
    pad = target - width;
    if (pad > 0 && HasTab(line.substr(std::size_t(s), std::size_t(e - s)))) {
      while (pad > 0 && endAt(pad) > target) --pad;
      while (endAt(pad + 1) <= target) ++pad;
    }
  }
  if (pad < 1) pad = 0;
  out.reserve(std::size_t(pad) + std::size_t(e - s));
  out.append(std::size_t(pad), u' ');
  AppendExpanded(out, line, s, e, pad, measure);
  return out;
}

std::u16string AlignLineTexts(const std::vector<std::u16string_view>& lines, AlignKind kind, std::int64_t target,
                              const ColumnMeasure& measure) {
  std::u16string out;
  out.reserve(TotalUnits(lines));
  LineWriter writer(out);
  for (std::u16string_view l : lines) {
    writer.StartLine();
    out += AlignLine(l, kind, target, measure);
  }
  return out;
}

std::u16string AlignBlockRows(const std::vector<std::u16string_view>& rows, const std::vector<bool>& padRight,
                              AlignKind kind, const ColumnMeasure& measure) {
  std::u16string out;
  out.reserve(TotalUnits(rows));
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const std::u16string_view row = rows[r];
    // The block's width: the row's leading blanks a full tab each, then the rest.
    const std::int32_t s = FirstNonBlank(row);
    std::int64_t lead = 0;
    for (std::int32_t i = 0; i < s; ++i) lead += row[std::size_t(i)] == u'\t' ? measure.TabSize() : 1;
    const std::int64_t target = measure.ColumnAfter(row, s, std::int32_t(row.size()), lead);
    const std::u16string aligned = AlignLine(row, kind, target, measure);
    out += aligned;
    if (r < padRight.size() && padRight[r]) {
      const std::int64_t width = measure.ColumnAfter(aligned, 0, std::int32_t(aligned.size()), 0);
      if (width < target) out.append(std::size_t(target - width), u' ');
    }
    out += kCrLf;
  }
  return out;
}

// ---------------------------------------------------------------- tabs and spaces

namespace {

// Rewrites the blanks text[i, j) that start at column c with the fewest
// units: tabs while a whole tab fits, then spaces. Returns the end column.
std::int64_t WriteBlankRun(std::u16string& out, std::u16string_view text, std::int32_t i, std::int32_t j,
                           std::int64_t c, const ColumnMeasure& measure, bool& changed) {
  const std::int64_t t = measure.ColumnAfter(text, i, j, c);
  const std::size_t from = out.size();
  const std::int64_t stop = measure.TabSize();
  while (stop - c % stop <= t - c) {
    out += u'\t';
    c += stop - c % stop;
  }
  out.append(std::size_t(t - c), u' ');
  if (!changed) changed = std::u16string_view(out).substr(from) != text.substr(std::size_t(i), std::size_t(j - i));
  return t;
}

}  // namespace

std::optional<std::u16string> ConvertBlanks(const std::vector<LineSlice>& slices, BlankConversion conversion,
                                            const ColumnMeasure& measure) {
  std::u16string out;
  std::size_t units = 0;
  for (const LineSlice& s : slices) units += std::size_t(s.end - s.begin) + 2;
  out.reserve(units + units / 4);
  bool changed = false;
  for (std::size_t k = 0; k < slices.size(); ++k) {
    if (k) out += kCrLf;
    const LineSlice& s = slices[k];
    const std::u16string_view text = s.text;
    const char16_t* p = text.data();
    const std::int32_t n = std::int32_t(text.size());
    std::int64_t col = measure.ColumnAfter(text, 0, s.begin, 0);
    std::int32_t i = s.begin;
    if (conversion == BlankConversion::LeadingSpacesToTabs) {
      const std::int32_t lead = FirstNonBlank(text);
      if (lead > 0 && i < lead) {
        const std::int32_t j = std::min(lead, s.end);
        col = WriteBlankRun(out, text, i, j, col, measure, changed);
        i = j;
      }
      out.append(text.substr(std::size_t(i), std::size_t(s.end - i)));
      continue;
    }
    while (i < s.end) {
      if (conversion == BlankConversion::SpacesToTabs && IsBlank(p[i])) {
        std::int32_t j = i;
        while (j < s.end && IsBlank(p[j])) ++j;
        col = WriteBlankRun(out, text, i, j, col, measure, changed);
        i = j;
        continue;
      }
      const std::int32_t w = measure.Advance(p, i, n, col);
      if (p[i] == u'\t') {
        out.append(std::size_t(w), u' ');
        changed = true;
      } else {
        out += p[i];
      }
      col += w;
      ++i;
    }
  }
  if (!changed) return std::nullopt;
  return out;
}

}  // namespace kastrell
