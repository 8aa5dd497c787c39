/*
 * Implements the line store that every document sits on. Lines are LineRecords in one array
 * (linesBlock_) whose free records form a movable gap, and each access goes through Slot, which
 * skips that gap. Unit edits work inside one line's store and clear its display cache first.
 * Extraction joins lines with a separator and can also add separators at wrap points. Row mappings
 * read rows_ or printRows_, and marks are counted in markedCount_. Any change to the line count
 * reaches the watchers through LinesChanged.
 */
#include "text/TextBuffer.h"

#include <algorithm>
#include <cstring>

#include "platform/Diagnostics.h"
#include "platform/Memory.h"
#include "platform/MessageBoxes.h"
#include "platform/Platform.h"
#include "platform/PlatformInteraction.h"
#include "platform/Strings.h"

namespace kastrell {

namespace {
// ExtractText consults this through AllocationAllowed before it allocates; it stays null until a
// test sets it.
testing_hooks::UnitAllocator g_extractAlloc = nullptr;

// One unit for Unix and Mac, two for Pc; the sizing pass of GetText multiplies by this.
std::int32_t SeparatorLength(LineStyle separator) { return std::int32_t(SeparatorUnits(separator).size()); }

// Returns the position after the written units; the caller must have sized dest with the same
// separator.
char16_t* WriteSeparator(char16_t* p, LineStyle separator) {
  for (char16_t unit : SeparatorUnits(separator)) *p++ = unit;
  return p;
}
}  // namespace

void testing_hooks::SetExtractAllocator(UnitAllocator alloc) { g_extractAlloc = alloc; }

TextBuffer::TextBuffer() {
  LineRecord empty;
  // AppendUnit(0, 0) gives the one line its terminating 0 unit. The unit edits keep that unit past
  // the visible length.
  AppendLine(std::move(empty));
  AppendUnit(0, 0);
}

TextBuffer::~TextBuffer() {
  watchers_.Clear();  // parties hear nothing of a buffer that is going away
  // Releases every line's store and the array block. The watchers were cleared first, so the
  // LinesChanged this triggers reaches no one.
  SetLineCount(0);
}

void TextBuffer::ReportUnexpected(std::string_view text) const {
  CurrentPlatform().diagnostics->UnexpectedError(text);
}

// ---------------------------------------------------------------- line array

bool TextBuffer::ReserveLines(std::int64_t n) {
  // Growth with an empty spare, so the array is always made fresh.
  LargeBuffer none;
  return ReserveLines(n, none);
}

bool TextBuffer::ReserveLines(std::int64_t n, LargeBuffer& spare) {
  // A request that already fits is a no-op.
  if (n <= allocation_) return true;
  // Lines are indexed with int32, so larger counts are refused outright.
  if (n > INT32_MAX) return false;
  std::int64_t allocation = allocation_;
  if (!lines_) {
    // A first array gets exactly n records, which suits a load that knows its line count.
    allocation = n;
  } else {
    // Grows in steps of a quarter of the current size, at least 1024 records. For example, 8000
    // records asked for 8001 grow to 10000.
    std::int64_t step = std::max<std::int64_t>(allocation / 4, 1024);
    while (allocation < n) allocation += step;
    allocation = std::min<std::int64_t>(allocation, INT32_MAX);
  }
  const std::size_t bytes = std::size_t(allocation) * sizeof(LineRecord);
  // The spare is only used when there is no array yet, since an existing array's records would
  // otherwise be lost.
  const bool fromSpare = !lines_ && !spare.Empty();
  if (fromSpare) linesBlock_ = std::move(spare);
  if (!linesBlock_.Resize(bytes)) {
    // On failure the spare goes back, so the caller still owns it.
    if (fromSpare) spare = std::move(linesBlock_);
    return false;
  }
  LineRecord* grown = linesBlock_.As<LineRecord>();
  // The lines after the gap move to the new end; the gap takes the new room.
  // Free records are written by whoever makes them lines (SetLineCount,
  // AppendLine, InsertLines), so the new room is left as it is: a load of
  // millions of lines does not write its line array twice.
  const std::int32_t after = count_ - gapStart_;
  if (after > 0) {
    std::memmove(static_cast<void*>(grown + allocation - after), grown + allocation_ - after,
                 std::size_t(after) * sizeof(LineRecord));
  }
  lines_ = grown;
  allocation_ = std::int32_t(allocation);
  return true;
}

void TextBuffer::MoveGap(std::int32_t at) {
  const std::int32_t gap = allocation_ - count_;
  // Lines [at, gapStart_) shift up by the gap width to sit after it.
  if (gap > 0 && at < gapStart_) {
    std::memmove(static_cast<void*>(lines_ + at + gap), lines_ + at, std::size_t(gapStart_ - at) * sizeof(LineRecord));
  } else if (gap > 0 && at > gapStart_) {
    std::memmove(static_cast<void*>(lines_ + gapStart_), lines_ + gapStart_ + gap,
                 std::size_t(at - gapStart_) * sizeof(LineRecord));
  }
  gapStart_ = at;
}

bool TextBuffer::SetLineCount(std::int32_t n) {
  if (n <= 0) {
    // MutableLine goes through Slot, so the gap's free records are never released.
    for (std::int32_t i = 0; i < count_; ++i) ReleaseLineStore(MutableLine(i));
    linesBlock_.Release();
    lines_ = nullptr;
    bool changed = count_ != 0;
    count_ = allocation_ = gapStart_ = 0;
    markedCount_ = 0;
    // Drops this buffer's references to adopted store blocks, after the lines pointing into them
    // are released.
    blocks_.clear();
    if (changed) LinesChanged();
    return true;
  }
  // Only growth reserves; shrinking cannot fail.
  if (n > count_ && !ReserveLines(n)) return false;
  // With the gap at the end, logical index equals slot, so lines_[i] can be used directly below.
  MoveGap(count_);
  if (n > count_) {
    for (std::int32_t i = count_; i < n; ++i) lines_[i] = LineRecord();
  } else {
    for (std::int32_t i = n; i < count_; ++i) {
      // Marks of dropped lines leave the count before their stores go.
      markedCount_ -= lines_[i].marked ? 1 : 0;
      ReleaseLineStore(lines_[i]);
    }
  }
  bool changed = count_ != n;
  count_ = gapStart_ = n;
  if (changed) LinesChanged();
  return true;
}

void TextBuffer::SwapLines(TextBuffer& other) {
  // Only the line storage is exchanged. Flags, tab metrics and watchers stay with each buffer.
  std::swap(linesBlock_, other.linesBlock_);
  std::swap(lines_, other.lines_);
  std::swap(count_, other.count_);
  std::swap(allocation_, other.allocation_);
  std::swap(gapStart_, other.gapStart_);
  std::swap(blocks_, other.blocks_);
  std::swap(markedCount_, other.markedCount_);
  for (TextBuffer* b : {this, &other}) {
    // The row tables described the other buffer's lines. They are rebuilt only where wrap or
    // folding uses them.
    b->rows_.Clear();
    b->printRows_.Clear();
    if (b->wordWrap_ || b->folding_) b->watchers_.RebuildRows(*b);
    b->LinesChanged();
  }
}

bool TextBuffer::AppendLine(LineRecord&& rec) {
  if (!ReserveLines(std::int64_t(count_) + 1)) return false;
  MoveGap(count_);
  markedCount_ += rec.marked ? 1 : 0;
  // The record is copied in and rec is reset, so the store now belongs to this buffer alone.
  lines_[gapStart_++] = rec;
  ++count_;
  rec = LineRecord();
  LinesChanged();
  return true;
}

bool TextBuffer::InsertLines(std::int32_t index, LineRecord* recs, std::int32_t n) {
  if (n <= 0) return true;
  // An index past either end inserts at that end.
  index = std::clamp(index, 0, count_);
  if (!ReserveLines(std::int64_t(count_) + n)) return false;
  // After this, lines_[index + i] are gap slots, so nothing after index is overwritten.
  MoveGap(index);
  for (std::int32_t i = 0; i < n; ++i) {
    markedCount_ += recs[i].marked ? 1 : 0;
    lines_[index + i] = recs[i];
    recs[i] = LineRecord();
  }
  gapStart_ += n;
  count_ += n;
  LinesChanged();
  return true;
}

LineRecord* TextBuffer::AppendUnwrittenLines(std::int32_t n) {
  // A negative n or failed growth gives null. An n of 0 returns a pointer without changing
  // anything or notifying.
  if (n < 0 || !ReserveLines(std::int64_t(count_) + n)) return nullptr;
  MoveGap(count_);
  // The new records are contiguous because the gap sits at the end.
  LineRecord* first = lines_ + count_;
  gapStart_ += n;
  count_ += n;
  if (n > 0) LinesChanged();
  return first;
}

void TextBuffer::RemoveLines(std::int32_t index, std::int32_t n) {
  if (n <= 0 || index < 0 || index >= count_) return;
  n = std::min(n, count_ - index);
  bool anyMarked = false;
  // Puts the removed lines directly before the gap at slots index..index+n-1, so they can be
  // released and absorbed by resetting gapStart_.
  MoveGap(index + n);
  for (std::int32_t i = index; i < index + n; ++i) {
    if (lines_[i].marked) {
      anyMarked = true;
      --markedCount_;
    }
    ReleaseLineStore(lines_[i]);
  }
  // The removed records join the gap.
  gapStart_ = index;
  count_ -= n;
  if (anyMarked) {
    std::int32_t target = index > 0 ? index - 1 : 0;
    if (target < count_ && !Line(target).marked) {
      MutableLine(target).marked = 1;
      ++markedCount_;
    }
  }
  LinesChanged();
}

// ---------------------------------------------------------------- line units

bool TextBuffer::SetLineLength(std::int32_t line, std::int32_t n) {
  if (line < 0 || line >= count_) return false;
  ClearCache(line);
  return SetLineStoreLength(MutableLine(line), n);
}

bool TextBuffer::InsertUnits(std::int32_t line, std::int32_t at, const char16_t* units, std::int32_t n) {
  if (n <= 0) return true;
  if (line < 0 || line >= count_) return false;
  LineRecord& rec = MutableLine(line);
  std::int32_t oldLength = rec.length;
  // An insertion point past the visible text would land after the terminating unit, so it is
  // clamped.
  at = std::clamp(at, 0, rec.VisibleLength());
  // The units may come from this very line, whose store may move.
  std::unique_ptr<void, void (*)(void*)> copy(nullptr, std::free);
  // SetLineStoreLength may reallocate rec.text, which would leave units dangling, so such units
  // are copied first.
  if (rec.text && units >= rec.text && units < rec.text + rec.capacity) {
    copy.reset(AllocateBytes(std::size_t(n) * sizeof(char16_t)));
    if (!copy) return false;
    std::memcpy(copy.get(), units, std::size_t(n) * sizeof(char16_t));
    units = static_cast<const char16_t*>(copy.get());
  }
  ClearCache(line);
  if (!SetLineStoreLength(rec, oldLength + n)) return false;
  // The tail moves with its terminator. Example: length 4 ("abc" plus the 0), at 1, n 2 gives a
  // new length of 6; units 1..3 move to 3..5, then the new units go to 1..2.
  if (oldLength > at) {
    std::memmove(rec.text + at + n, rec.text + at, std::size_t(oldLength - at) * sizeof(char16_t));
  }
  std::memcpy(rec.text + at, units, std::size_t(n) * sizeof(char16_t));
  return true;
}

void TextBuffer::DeleteUnits(std::int32_t line, std::int32_t at, std::int32_t n) {
  if (n <= 0 || line < 0 || line >= count_) return;
  LineRecord& rec = MutableLine(line);
  std::int32_t visible = rec.VisibleLength();
  at = std::clamp(at, 0, visible);
  // The deletion stops at the visible end, so the terminator is never removed.
  n = std::min(n, visible - at);
  if (n <= 0) return;
  ClearCache(line);
  // The moved tail includes the terminator, which ends up at the new length minus one.
  std::memmove(rec.text + at, rec.text + at + n, std::size_t(rec.length - at - n) * sizeof(char16_t));
  SetLineStoreLength(rec, rec.length - n);  // shrinking in place cannot fail
}

bool TextBuffer::AppendUnit(std::int32_t line, char16_t unit) {
  if (line < 0 || line >= count_) return false;
  LineRecord& rec = MutableLine(line);
  // Writes at rec.length with no clamp, after any existing terminator; it is meant for building a
  // line unit by unit.
  std::int32_t at = rec.length;
  ClearCache(line);
  if (!SetLineStoreLength(rec, at + 1)) return false;
  rec.text[at] = unit;
  return true;
}

void TextBuffer::SetUnit(std::int32_t line, std::int32_t column, char16_t unit) {
  // Only existing visible units can be overwritten; anything else is ignored without a change
  // report.
  if (line < 0 || line >= count_ || column < 0 || column >= LineLength(line)) return;
  ClearCache(line);
  MutableLine(line).text[column] = unit;
  // Reports a one-unit change for repaint.
  change_.first = change_.end = TextPos{line, column};
  change_.repaintEnd = TextPos{line, column + 1};
  // A unit in the indentation may change the line's fold header or the one above.
  if (folding_ && watchers_.UpdateFoldsAfterEdit(*this, change_.first, line, false)) change_.first.column = 0;
}

// ---------------------------------------------------------------- extraction

std::int64_t TextBuffer::CountRowBreaks(TextPos start, TextPos end) const {
  std::int64_t breaks = 0;
  // FirstRowOfLine gives the first row of the start line; the loop ends past the rows of the end
  // line.
  for (std::int32_t i = rows_.FirstRowOfLine(start.line); i < rows_.Size() && rows_[i].line <= end.line; ++i) {
    TextPos at{rows_[i].line, rows_[i].start};
    // Only wrap starts inside the line (start > 0) and strictly between start and end count. This
    // is the same test the write loop of GetText uses, so both passes agree.
    if (rows_[i].start > 0 && start < at && at < end) ++breaks;
  }
  return breaks;
}

std::int64_t TextBuffer::GetText(char16_t* dest, TextPos start, TextPos end, LineStyle separator,
                                 WrapPoints wrapPoints) const {
  auto clampPos = [this](TextPos p) {
    p.line = std::clamp(p.line, 0, count_ - 1);
    p.column = std::clamp(p.column, 0, LineLength(p.line));
    return p;
  };
  // With no lines or a reversed range only the NUL is written, giving a count of 1.
  if (count_ == 0 || end < start) {
    if (dest) dest[0] = 0;
    return 1;
  }
  start = clampPos(start);
  end = clampPos(end);
  if (end < start) end = start;
  // Wrap separators need word wrap on and a laid-out row table; otherwise Separated acts like
  // Joined.
  bool rowBreaks = wrapPoints == WrapPoints::Separated && wordWrap_ && !rows_.Empty();
  std::int32_t sepLength = SeparatorLength(separator);

  if (!dest) {
    std::int64_t total;
    if (start.line == end.line) {
      total = end.column - start.column;
    } else {
      // Example: start {0,2}, end {2,3}, line lengths 5, 7, 4, Pc separator. That gives 3 + 3 + 7
      // + 2 × 2 = 17 units, and 18 with the NUL.
      total = LineLength(start.line) - start.column + end.column;
      for (std::int32_t l = start.line + 1; l < end.line; ++l) total += LineLength(l);
      total += std::int64_t(sepLength) * (end.line - start.line);
    }
    if (rowBreaks) total += sepLength * CountRowBreaks(start, end);
    return total + 1;
  }

  char16_t* p = dest;
  for (std::int32_t l = start.line; l <= end.line; ++l) {
    std::int32_t from = l == start.line ? start.column : 0;
    std::int32_t to = l == end.line ? end.column : LineLength(l);
    const char16_t* text = Line(l).text;
    if (rowBreaks) {
      for (std::int32_t i = rows_.FirstRowOfLine(l); i < rows_.Size() && rows_[i].line == l; ++i) {
        std::int32_t s = rows_[i].start;
        TextPos at{l, s};
        // Text up to each inner wrap start is copied, then a separator is written, and copying
        // resumes from the wrap start.
        if (s > 0 && start < at && at < end) {
          std::memcpy(p, text + from, std::size_t(s - from) * sizeof(char16_t));
          p += s - from;
          p = WriteSeparator(p, separator);
          from = s;
        }
      }
    }
    if (to > from) {
      std::memcpy(p, text + from, std::size_t(to - from) * sizeof(char16_t));
      p += to - from;
    }
    if (l != end.line) p = WriteSeparator(p, separator);
  }
  *p++ = 0;
  // Counts the NUL, as the sizing pass does.
  return p - dest;
}

std::u16string TextBuffer::GetTextString(TextPos start, TextPos end, LineStyle separator,
                                         WrapPoints wrapPoints) const {
  // A sizing pass, then a write pass into a string that has room for the NUL, which resize then
  // drops.
  std::int64_t n = GetText(nullptr, start, end, separator, wrapPoints);
  std::u16string out(std::size_t(n), u'\0');
  GetText(out.data(), start, end, separator, wrapPoints);
  out.resize(std::size_t(n - 1));
  return out;
}

ExtractedText TextBuffer::GetAllText(LineStyle separator, WrapPoints wrapPoints) const {
  ExtractedText result;
  // EndPos would read line -1 with no lines, so an empty buffer passes an empty range.
  ExtractText(result, TextPos{}, count_ > 0 ? EndPos() : TextPos{}, separator, wrapPoints);
  return result;
}

bool TextBuffer::ExtractText(ExtractedText& into, TextPos start, TextPos end, LineStyle separator,
                             WrapPoints wrapPoints) const {
  // Failure leaves ok false and length 0 even when into held an earlier result.
  into.ok = false;
  into.length = 0;
  std::int64_t n = GetText(nullptr, start, end, separator, wrapPoints);
  // Refuses a count whose byte size would overflow size_t.
  if (std::uint64_t(n) > SIZE_MAX / sizeof(char16_t)) return false;
  const std::size_t bytes = std::size_t(n) * sizeof(char16_t);
  // A block that is large enough is reused as is, possibly larger than needed; length gives the
  // valid units.
  if (into.units.block.Size() < bytes) {
    into.units.block.Release();
    if (!AllocationAllowed(g_extractAlloc, bytes) || !into.units.block.Allocate(bytes)) return false;
  }
  GetText(into.units.get(), start, end, separator, wrapPoints);
  into.length = n - 1;
  into.ok = true;
  return true;
}

bool TextBuffer::HasFormFeed() const {
  for (std::int32_t l = 0; l < count_; ++l) {
    if (LineView(l).find(u'\f') != std::u16string_view::npos) return true;
  }
  return false;
}

// ---------------------------------------------------------------- measures

void TextBuffer::SetTabMetrics(std::int32_t tabColumns, std::int32_t spacePixels, std::int32_t tabPixels) {
  // Tab stops are kept at least 1 because LeadingWidth divides by them.
  tabColumns_ = std::max(tabColumns, 1);
  spacePixels_ = std::max(spacePixels, 0);
  tabPixels_ = std::max(tabPixels, 1);
}

std::int32_t TextBuffer::LeadingWidth(std::int32_t line, bool inColumns) const {
  if (line < 0 || line >= count_ || !Line(line).text) {
    ReportUnexpected(FormatString(unexpected::kLineWithoutStore, {std::to_string(line)}));
    return 0;
  }
  std::int32_t width = 0;
  for (char16_t c : LineView(line)) {
    if (c == u' ') {
      width += inColumns ? 1 : spacePixels_;
    } else if (c == u'\t') {
      std::int32_t stop = inColumns ? tabColumns_ : tabPixels_;
      // A tab always moves to the next stop. With stop 4, width 5 becomes 8 and width 8 becomes
      // 12.
      width = (width / stop + 1) * stop;
    } else {
      break;
    }
  }
  return width;
}

// ---------------------------------------------------------------- rows

void TextBuffer::SetWordWrap(bool on) {
  wordWrap_ = on;
  // The row table is kept while either wrap or folding still uses it.
  if (!wordWrap_ && !folding_) rows_.Clear();
}

void TextBuffer::SetFolding(bool on) {
  folding_ = on;
  if (!wordWrap_ && !folding_) rows_.Clear();
}

std::int32_t TextBuffer::RowCount() const {
  // A printing layout takes precedence over the screen rows.
  if (printing_) return printRows_.Size();
  if (wordWrap_ || folding_) return rows_.Size();
  return count_;
}

RowEntry TextBuffer::RowToLine(std::int32_t row) const {
  if (printing_) {
    if (row >= 0 && row < printRows_.Size()) return printRows_[row];
    // An out-of-range print row silently maps to the whole first line.
    return RowEntry{0, 0, count_ > 0 ? LineLength(0) : 0};
  }
  if (wordWrap_ || folding_) {
    if (row >= 0 && row < rows_.Size()) return rows_[row];
  } else if (row >= 0 && row < count_) {
    return RowEntry{row, 0, LineLength(row)};
  }
  // An out-of-range screen row is reported, then falls back to the first row.
  ReportUnexpected(unexpected::kRowPastEnd);
  if ((wordWrap_ || folding_) && !rows_.Empty()) return rows_[0];
  return RowEntry{0, 0, count_ > 0 ? LineLength(0) : 0};
}

RowLookup TextBuffer::LineToRow(std::int32_t line, std::int32_t column) {
  // Without a row table each line is one row, and the column stays the same.
  if (!printing_ && !wordWrap_ && !folding_) return RowLookup{line, column, true};
  RowTable& table = printing_ ? printRows_ : rows_;
  if (table.Empty()) {
    if (!printing_) {
      ReportUnexpected(unexpected::kEmptyRowTable);
      // Only the screen table is rebuilt on demand; an empty print table just gives not found.
      watchers_.RebuildRows(*this);
    }
    if (table.Empty()) return RowLookup{0, 0, false};
  }
  // The rows of a line are contiguous and ordered by start, so the walk of the
  // row table reduces to two binary searches.
  std::int32_t last = table.Size() - 1;
  std::int32_t first = table.FirstRowOfLine(line);
  if (first > last || table[first].line != line) {
    // A line with no rows maps to the row before it, at column 0, as not found.
    return RowLookup{std::clamp(first - 1, 0, last), 0, false};
  }
  std::int32_t endOfLine = table.FirstRowOfLine(line + 1);
  // The last row of the line that starts at or before column.
  std::int32_t lo = first + 1, hi = endOfLine;
  while (lo < hi) {
    std::int32_t mid = lo + (hi - lo) / 2;
    // Upper bound on start over the line's later rows. With rows starting at 0, 40 and 80, column
    // 50 gives the row at 40 and column 10 in that row.
    if (table[mid].start <= column) lo = mid + 1;
    else hi = mid;
  }
  std::int32_t row = lo - 1;
  return RowLookup{row, column - table[row].start, true};
}

// ---------------------------------------------------------------- marks, guard

void TextBuffer::ToggleMark(std::int32_t line) {
  if (line < 0 || line >= count_) return;
  LineRecord& rec = MutableLine(line);
  rec.marked = rec.marked ? 0 : 1;
  // The count follows each toggle, so it matches the marked records.
  markedCount_ += rec.marked ? 1 : -1;
  watchers_.RepaintLine(*this, line);
}

void TextBuffer::SetMark(std::int32_t line, bool on) {
  // Returns early when the mark is already in that state, since a toggle would flip it and count
  // wrongly.
  if (line < 0 || line >= count_ || bool(Line(line).marked) == on) return;
  ToggleMark(line);
}

TextPos TextBuffer::ClampPos(TextPos pos) const {
  TextPos p;
  p.line = std::clamp(pos.line, 0, count_ - 1);
  const std::u16string_view line = LineView(p.line);
  p.column = std::clamp(pos.column, 0, std::int32_t(line.size()));
  const std::size_t c = std::size_t(p.column);
  // A column between a high and a low surrogate moves back before the pair. For a, D83D, DE00,
  // column 2 becomes 1.
  if (c > 0 && c < line.size() && line[c - 1] >= 0xD800 && line[c - 1] <= 0xDBFF && line[c] >= 0xDC00 &&
      line[c] <= 0xDFFF)
    --p.column;
  return p;
}

bool TextBuffer::CheckEditable() const {
  // False means editing may go ahead; callers stop on true.
  if (!editingPrevented_) return false;
  UserInteraction().Beep(BeepKind::Information);
  return true;
}

}  // namespace kastrell
