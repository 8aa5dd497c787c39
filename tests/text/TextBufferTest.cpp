/*
 * Exercises the line store of a text buffer, whose line records count the terminating NUL in their
 * length, so a record of length 0 has no store at all. The tests cover line-array growth, unit
 * edits that drop a line's display cache, and marks that move when their lines are removed. They
 * also cover watcher hooks for repaints and line-count changes, and text extraction with line
 * separators, wrap points, sizes past 32 bits and a failing allocator. The rest covers leading
 * blank width, and the mapping between lines and display rows, which is checked against a plain
 * reference walk on random row tables. The last test covers the beep given when editing is
 * prevented.
 */
#include <gtest/gtest.h>

#include <random>

#include "support/PlatformTest.h"
#include "text/TextBuffer.h"
#include "text/TextBufferTestUtil.h"

namespace kastrell {
namespace {

using test::Fill;
using test::Lines;
using test::WrapRows;

// Every test runs on the platform test fixture and adds no state of its own.
class TextBufferTest : public test::PlatformTest {};

// A fresh buffer is one empty line whose store holds only the terminator, so both its length and
// capacity are 1.
TEST_F(TextBufferTest, NewBufferHoldsOneEmptyLine) {
  TextBuffer b;
  ASSERT_EQ(b.LineCount(), 1);
  EXPECT_EQ(b.Line(0).length, 1);
  EXPECT_EQ(b.Line(0).capacity, 1);
  EXPECT_EQ(b.Line(0).text[0], 0);
  // With no wrapping the single line is also a single row.
  EXPECT_EQ(b.RowCount(), 1);
}

// The first allocation is exactly the count asked for; later growth adds the larger of a quarter
// of the allocation and 1024 until the count fits, and a smaller count never gives memory back.
TEST_F(TextBufferTest, LineArrayGrowsInSteps) {
  TextBuffer b;
  b.SetLineCount(0);
  EXPECT_EQ(b.LineAllocation(), 0);
  b.SetLineCount(10);  // no array yet: exactly n
  EXPECT_EQ(b.LineAllocation(), 10);
  b.SetLineCount(11);  // step max(10 / 4, 1024)
  EXPECT_EQ(b.LineAllocation(), 1034);
  b.SetLineCount(3000);  // 1034 + 1024 + 1024
  EXPECT_EQ(b.LineAllocation(), 3082);
  b.SetLineCount(5);  // shrinking keeps the allocation
  EXPECT_EQ(b.LineAllocation(), 3082);
  EXPECT_EQ(b.LineCount(), 5);
  // Records exposed by growth are released records with length 0, unlike an empty line, which has
  // length 1.
  EXPECT_EQ(b.Line(4).length, 0);
  // A display cache count of -1 means the record has no display cache.
  EXPECT_EQ(b.Line(4).displayCacheCount, -1);
}

// A released record has no terminator, so appending a unit and then a 0 unit is what turns it into
// a proper one-unit line.
TEST_F(TextBufferTest, AppendUnitZeroMakesAFreshRecordAnEmptyLine) {
  TextBuffer b;
  b.SetLineCount(2);
  ASSERT_EQ(b.Line(1).length, 0);
  b.AppendUnit(1, u'x');
  b.AppendUnit(1, 0);
  // The view leaves out the terminator, while the length counted at the next check includes it.
  EXPECT_EQ(b.LineView(1), u"x");
  EXPECT_EQ(b.Line(1).length, 2);
}

// The counts given to InsertUnits and DeleteUnits are in units; the line always stays terminated.
TEST_F(TextBufferTest, UnitOperations) {
  TextBuffer b;
  Fill(b, {u"hello"});
  b.InsertUnits(0, 5, u" world", 6);
  EXPECT_EQ(b.LineView(0), u"hello world");
  // The source points into the line being changed; the expected text shows that the five units
  // "world" are read as they stood before the insertion.
  b.InsertUnits(0, 0, b.Line(0).text + 6, 5);  // from the line itself
  EXPECT_EQ(b.LineView(0), u"worldhello world");
  b.DeleteUnits(0, 0, 5);
  EXPECT_EQ(b.LineView(0), u"hello world");
  b.DeleteUnits(0, 5, 100);  // clamped to the line
  EXPECT_EQ(b.LineView(0), u"hello");
  // The terminator moves down with the deleted tail and stays at index 5.
  EXPECT_EQ(b.Line(0).text[5], 0);
  // A zero-count insertion and a negative-count deletion both leave the line as it was.
  b.InsertUnits(0, 1, u"x", 0);
  b.DeleteUnits(0, 1, -3);
  EXPECT_EQ(b.LineView(0), u"hello");
}

// Each of InsertUnits, DeleteUnits and SetUnit drops the line's display cache, so stale colour
// runs never outlive the text they describe.
TEST_F(TextBufferTest, UnitChangesFreeTheDisplayCache) {
  TextBuffer b;
  Fill(b, {u"abc"});
  // Attaches a one-run cache from malloc before each edit so that every edit has a cache to drop.
  auto cache = [&] {
    LineRecord& r = b.MutableLine(0);
    r.displayCache = static_cast<ColourRun*>(std::malloc(sizeof(ColourRun)));
    r.displayCacheCount = 1;
  };
  cache();
  b.InsertUnits(0, 1, u"z", 1);
  EXPECT_EQ(b.Line(0).displayCacheCount, -1);
  cache();
  b.DeleteUnits(0, 0, 1);
  // This check reads the cache pointer, while the other two read the count, so both fields are
  // seen to be reset.
  EXPECT_EQ(b.Line(0).displayCache, nullptr);
  cache();
  b.SetUnit(0, 0, u'Q');
  EXPECT_EQ(b.Line(0).displayCacheCount, -1);
  // Traced: "abc" gains z at 1 to give "azbc", loses unit 0 to give "zbc", and then unit 0 becomes
  // Q.
  EXPECT_EQ(b.LineView(0), u"Qbc");
}

// SetUnit records the changed span as the first position plus a repaint end one unit further on.
TEST_F(TextBufferTest, SetUnitReportsTheChangeAndIgnoresTheEnd) {
  TextBuffer b;
  Fill(b, {u"ab", u"cd"});
  b.SetUnit(1, 1, u'X');
  EXPECT_EQ(b.LineView(1), u"cX");
  EXPECT_EQ(b.LastChange().first, (TextPos{1, 1}));
  EXPECT_EQ(b.LastChange().repaintEnd, (TextPos{1, 2}));
  b.SetUnit(1, 2, u'Y');  // the terminating NUL is not a unit to overwrite
  // Index 2 of "cd" is the terminator, and it is still 0 after the call.
  EXPECT_EQ(b.Line(1).text[2], 0);
}

TEST_F(TextBufferTest, RemovingAMarkedLineMovesTheMarkUp) {
  TextBuffer b;
  Fill(b, {u"0", u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8"});
  b.ToggleMark(6);
  ASSERT_EQ(b.MarkedLineCount(), 1);
  // RemoveLines takes a first line and a count.
  b.RemoveLines(5, 3);
  EXPECT_EQ(Lines(b), (std::vector<std::u16string>{u"0", u"1", u"2", u"3", u"4", u"8"}));
  EXPECT_TRUE(b.Line(4).marked);
  EXPECT_EQ(b.MarkedLineCount(), 1);
}

// Marks move up when their lines go, and marks that meet on one line merge, so the marked count
// can drop by more than the number of lines removed.
TEST_F(TextBufferTest, RemoveLinesMarkEdgeCases) {
  TextBuffer b;
  Fill(b, {u"0", u"1", u"2", u"3"});
  b.ToggleMark(0);
  b.ToggleMark(1);
  b.ToggleMark(2);
  b.RemoveLines(1, 2);  // two marked lines go, line 0 is already marked
  EXPECT_EQ(b.MarkedLineCount(), 1);
  b.RemoveLines(0, 1);  // removing at index 0 marks the new line 0
  EXPECT_EQ(Lines(b), (std::vector<std::u16string>{u"3"}));
  EXPECT_TRUE(b.Line(0).marked);
  EXPECT_EQ(b.MarkedLineCount(), 1);
  // A zero count, a negative first line, and a first line equal to the line count are all ignored.
  b.RemoveLines(0, 0);
  b.RemoveLines(-1, 1);
  b.RemoveLines(1, 1);
  EXPECT_EQ(b.LineCount(), 1);
}

// Out-of-range indices are ignored without any repaint, and each real toggle asks for exactly one
// repaint of its line.
TEST_F(TextBufferTest, ToggleMarkChecksBothBoundsAndAsksForRepaint) {
  // This watcher overrides only RepaintLine and records each line it is asked to repaint.
  struct Hooks : DocWatcher {
    std::vector<int> repainted;
    void RepaintLine(TextBuffer&, std::int32_t line) override { repainted.push_back(line); }
  } hooks;
  TextBuffer b;
  // The watcher is registered with the buffer for the scope of the test, in the Layout order.
  ScopedDocWatcher watch(b.Watchers(), hooks, WatchOrder::Layout);
  Fill(b, {u"a", u"b"});
  b.ToggleMark(-1);
  b.ToggleMark(2);
  EXPECT_EQ(b.MarkedLineCount(), 0);
  b.ToggleMark(1);
  b.ToggleMark(1);
  EXPECT_EQ(b.MarkedLineCount(), 0);
  // There are only two entries, both from the valid toggles, so the calls at -1 and 2 asked for
  // nothing.
  EXPECT_EQ(hooks.repainted, (std::vector<int>{1, 1}));
}

// Each of AppendLine, InsertLines and RemoveLines fires LineCountChanged once, whatever the number
// of lines it moves.
TEST_F(TextBufferTest, LineCountHookFollowsEveryLineChange) {
  struct Hooks : DocWatcher {
    int calls = 0;
    void LineCountChanged(TextBuffer&) override { ++calls; }
  } hooks;
  TextBuffer b;
  ScopedDocWatcher watch(b.Watchers(), hooks, WatchOrder::Layout);
  b.AppendLine(MakeLineRecord(u"x", 1));
  LineRecord recs[2] = {MakeLineRecord(u"y", 1), MakeLineRecord(u"z", 1)};
  b.InsertLines(0, recs, 2);
  b.RemoveLines(0, 1);
  EXPECT_EQ(hooks.calls, 3);
  // Traced: the starting empty line gets "x" appended, then "y" and "z" go in front, and then "y"
  // is removed.
  EXPECT_EQ(Lines(b), (std::vector<std::u16string>{u"z", u"", u"x"}));
  // InsertLines takes over the records' stores, so the caller's array no longer points at the
  // text.
  EXPECT_EQ(recs[0].text, nullptr);  // moved in
}

// The separator code is cast to LineStyle: 0 gives LF, 1 gives CR LF, 2 gives CR, and any other
// code also gives CR.
TEST_F(TextBufferTest, GetTextSeparatorsAndRanges) {
  TextBuffer b;
  Fill(b, {u"ab", u"cd", u""});
  struct Row {
    const char* name;
    TextPos start, end;
    int separator;
    std::u16string expected;
  } rows[] = {
      {"all PC", {0, 0}, {2, 0}, 1, u"ab\r\ncd\r\n"},
      {"all UNIX", {0, 0}, {2, 0}, 0, u"ab\ncd\n"},
      {"all MAC", {0, 0}, {2, 0}, 2, u"ab\rcd\r"},
      {"other codes are CR", {0, 0}, {2, 0}, 7, u"ab\rcd\r"},
      {"inside one line", {0, 1}, {0, 2}, 1, u"b"},
      {"empty range", {1, 1}, {1, 1}, 1, u""},
      {"across a break", {0, 1}, {1, 1}, 1, u"b\r\nc"},
      {"end before start", {1, 1}, {0, 0}, 1, u""},
      {"clamped past the end", {0, 5}, {9, 9}, 0, u"\ncd\n"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // With a null destination, GetText only returns the size needed, counting a terminator.
    std::int64_t n = b.GetText(nullptr, r.start, r.end, static_cast<LineStyle>(r.separator), WrapPoints::Joined);
    EXPECT_EQ(n, std::int64_t(r.expected.size()) + 1);
    // The buffer is filled with '#' so any unit the copy fails to write would show up in the
    // comparison.
    std::u16string out(std::size_t(n), u'#');
    // The copying call must write the same number of units the size query predicted, the
    // terminator included.
    EXPECT_EQ(b.GetText(out.data(), r.start, r.end, static_cast<LineStyle>(r.separator), WrapPoints::Joined), n);
    EXPECT_EQ(out.back(), 0);
    out.pop_back();
    EXPECT_EQ(out, r.expected);
  }
}

TEST_F(TextBufferTest, GetAllTextGivesBackTheFileItCameFrom) {
  // a CR LF b CR LF: three lines, the last one empty.
  TextBuffer b;
  Fill(b, {u"a", u"b", u""});
  // The length in the result leaves out the terminator, which is stored just past it.
  ExtractedText t = b.GetAllText(LineStyle::Pc, WrapPoints::Joined);
  ASSERT_TRUE(t.ok);
  EXPECT_EQ(std::u16string(t.units.get(), std::size_t(t.length)), u"a\r\nb\r\n");
  EXPECT_EQ(t.units[t.length], 0);
}

// A failing allocator makes GetAllText give back a result with ok false and no units.
TEST_F(TextBufferTest, GetAllTextReportsAllocationFailure) {
  TextBuffer b;
  Fill(b, {u"some text"});
  testing_hooks::SetExtractAllocator([](std::size_t) -> void* { return nullptr; });
  ExtractedText t = b.GetAllText(LineStyle::Pc, WrapPoints::Joined);
  // The normal allocator is put back before the checks, so the rest of the run extracts with real
  // memory.
  testing_hooks::SetExtractAllocator(nullptr);
  EXPECT_FALSE(t.ok);
  EXPECT_EQ(t.units, nullptr);
}

TEST_F(TextBufferTest, ExtractedSizeIsNotLimitedTo32Bits) {
  // 2,200 lines of a million units share one store: 2.2 G units plus breaks.
  const std::int32_t kUnits = 1000000;
  // A single shared store of a million units plus a terminator is referenced by every record, so
  // the test needs about 2 MB rather than gigabytes.
  auto block = std::shared_ptr<char16_t[]>(new char16_t[kUnits + 1]);
  std::fill(block.get(), block.get() + kUnits, u'a');
  block[kUnits] = 0;
  TextBuffer b;
  // Dropping the starting empty line leaves the 2,200 appended lines as the whole buffer.
  b.SetLineCount(0);
  for (int i = 0; i < 2200; ++i) {
    LineRecord rec;
    rec.text = block.get();
    // Length and capacity both count the terminator at index kUnits.
    rec.length = rec.capacity = kUnits + 1;
    // The flag marks the record's text as lying inside a block and not in a store of its own.
    rec.storeInBlock = 1;
    b.AppendLine(std::move(rec));
  }
  // The buffer is given a share of the block that all the records point into.
  b.AdoptStoreBlock(block);
  std::int64_t n = b.GetText(nullptr, {0, 0}, b.EndPos(), LineStyle::Pc, WrapPoints::Joined);
  // This is 2,200,000,000 units, plus a CR LF between each of the 2,199 pairs of lines, plus the
  // terminator, for 2,200,004,399 in total.
  EXPECT_EQ(n, std::int64_t(2200) * kUnits + 2 * 2199 + 1);
  // The total is above 2,147,483,647, so the count could not be held in a 32-bit signed integer.
  EXPECT_GT(n, std::int64_t(INT32_MAX));
}

// Separated puts a line separator at each row boundary inside the range, while Joined gives the
// logical lines unchanged.
TEST_F(TextBufferTest, GetTextAsDisplayedBreaksAtRowBoundaries) {
  TextBuffer b;
  Fill(b, {u"abcdefg", u"hi"});
  WrapRows(b, 3);  // abc|def|g, hi
  EXPECT_EQ(b.GetTextString({0, 0}, {1, 2}, LineStyle::Unix, WrapPoints::Separated), u"abc\ndef\ng\nhi");
  EXPECT_EQ(b.GetTextString({0, 0}, {1, 2}, LineStyle::Unix, WrapPoints::Joined), u"abcdefg\nhi");
  // A range that starts or ends exactly on a boundary does not add one there.
  EXPECT_EQ(b.GetTextString({0, 3}, {0, 6}, LineStyle::Pc, WrapPoints::Separated), u"def");
  EXPECT_EQ(b.GetTextString({0, 2}, {0, 4}, LineStyle::Pc, WrapPoints::Separated), u"c\r\nd");
  // The size query agrees with the text "c", CR LF, "d" plus a terminator, which makes 5.
  EXPECT_EQ(b.GetText(nullptr, {0, 2}, {0, 4}, LineStyle::Pc, WrapPoints::Separated), 5);
  // With wrapping off there are no row boundaries, so Separated gives the same text as Joined.
  b.SetWordWrap(false);
  EXPECT_EQ(b.GetTextString({0, 0}, {0, 7}, LineStyle::Unix, WrapPoints::Separated), u"abcdefg");
}

TEST_F(TextBufferTest, HasFormFeed) {
  TextBuffer b;
  Fill(b, {u"a", u"b"});
  EXPECT_FALSE(b.HasFormFeed());
  // Fill replaces the whole content, so the second check sees only the new lines.
  Fill(b, {u"a", u"x\fy"});
  EXPECT_TRUE(b.HasFormFeed());
}

// LeadingWidth measures the blanks before the first other character, in columns when its flag is
// true and in pixels when it is false.
TEST_F(TextBufferTest, LeadingWidthInColumnsAndPixels) {
  TextBuffer b;
  Fill(b, {u"  x", u"\tx", u" \t x", u"x  ", u"    ", u""});
  b.SetTabMetrics(4, 7, 28);
  struct Row {
    int line, columns, pixels;
  } rows[] = {{0, 2, 14}, {1, 4, 28}, {2, 5, 35}, {3, 0, 0}, {4, 4, 28}, {5, 0, 0}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.line);
    EXPECT_EQ(b.LeadingWidth(r.line, true), r.columns);
    EXPECT_EQ(b.LeadingWidth(r.line, false), r.pixels);
  }
}

// On a released record LeadingWidth gives 0 and files one report, whose second line is the index
// of the line.
TEST_F(TextBufferTest, LeadingWidthOfALineWithoutStoreReportsAndGivesZero) {
  TextBuffer b;
  b.SetLineCount(3);  // lines 1 and 2 are released records
  EXPECT_EQ(b.LeadingWidth(2, true), 0);
  EXPECT_EQ(TakeReports(), (std::vector<std::string>{"Unexpected Error GRLIE\n2"}));
}

TEST_F(TextBufferTest, RowCountFollowsTheActiveTable) {
  TextBuffer b;
  Fill(b, {u"abcdef", u"x"});
  // Unwrapped, there is one row for each line.
  EXPECT_EQ(b.RowCount(), 2);
  WrapRows(b, 2);
  // Wrapped at 2, "abcdef" takes three rows and "x" takes one.
  EXPECT_EQ(b.RowCount(), 4);
  // Row entries hold a line, the start column and the length in units.
  b.PrintRows().Append({0, 0, 6});
  b.SetPrintingLayout(true);
  // In printing layout the print table is counted instead of the screen table.
  EXPECT_EQ(b.RowCount(), 1);
  b.SetPrintingLayout(false);
  b.SetWordWrap(false);
  EXPECT_EQ(b.RowCount(), 2);
  EXPECT_TRUE(b.Rows().Empty());  // neither wrap nor folding: the table is emptied
}

// Without a row table each row is a whole line; with one, the entry is read from the table.
TEST_F(TextBufferTest, RowToLine) {
  TextBuffer b;
  Fill(b, {u"abcdef", u"x"});
  EXPECT_EQ(b.RowToLine(1), (RowEntry{1, 0, 1}));
  WrapRows(b, 4);
  EXPECT_EQ(b.RowToLine(1), (RowEntry{0, 4, 2}));
  EXPECT_EQ(b.RowToLine(2), (RowEntry{1, 0, 1}));
  EXPECT_TRUE(TakeReports().empty());

  EXPECT_EQ(b.RowToLine(3).line, 0);  // equal to the table size
  EXPECT_EQ(b.RowToLine(-1).line, 0);
  EXPECT_EQ(TakeReports(), (std::vector<std::string>{"Unexpected Error GRP", "Unexpected Error GRP"}));

  b.SetPrintingLayout(true);  // past the end of the print table: line 0, no message
  EXPECT_EQ(b.RowToLine(0).line, 0);
  EXPECT_TRUE(TakeReports().empty());
}

// A column that lies exactly on a wrap point belongs to the next row, while the end of a line
// stays in that line's last row.
TEST_F(TextBufferTest, LineToRowAtAWrapPointGivesTheNextRow) {
  TextBuffer b;
  Fill(b, {u"abcdefgh", u"ij"});
  WrapRows(b, 3);  // rows: abc def gh ij
  struct Row {
    int line, column, row, inRow;
  } rows[] = {{0, 0, 0, 0}, {0, 2, 0, 2}, {0, 3, 1, 0}, {0, 6, 2, 0}, {0, 8, 2, 2}, {1, 0, 3, 0}, {1, 2, 3, 2}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.line << ":" << r.column);
    RowLookup got = b.LineToRow(r.line, r.column);
    EXPECT_TRUE(got.found);
    EXPECT_EQ(got.row, r.row);
    EXPECT_EQ(got.columnInRow, r.inRow);
  }
}

// With folding on, the row table survives turning wrapping off, and hidden lines have no rows.
TEST_F(TextBufferTest, LineToRowOfAHiddenLineIsNotFound) {
  TextBuffer b;
  Fill(b, {u"a", u"b", u"c", u"d"});
  b.SetFolding(true);
  WrapRows(b, 10, {false, true, true, false});
  b.SetWordWrap(false);
  RowLookup got = b.LineToRow(2, 0);
  // A hidden line is not found, and the row given back is the last row before it.
  EXPECT_FALSE(got.found);
  EXPECT_EQ(got.row, 0);
  EXPECT_EQ(b.LineToRow(3, 0).row, 1);
}

// When wrapping is on but the table is empty, LineToRow files a report, asks the watchers to
// rebuild the rows, and then answers from the new table.
TEST_F(TextBufferTest, LineToRowWithAnEmptyTableReportsAndRebuilds) {
  struct Hooks : DocWatcher {
    void RebuildRows(TextBuffer& b) override { WrapRows(b, 2); }
  } hooks;
  TextBuffer b;
  ScopedDocWatcher watch(b.Watchers(), hooks, WatchOrder::Layout);
  Fill(b, {u"abcd"});
  b.SetWordWrap(true);
  // Column 3 of "abcd" lies in the second row, "cd", at offset 1.
  RowLookup got = b.LineToRow(0, 3);
  EXPECT_EQ(TakeReports(), (std::vector<std::string>{"Unexpected Error GLP"}));
  EXPECT_TRUE(got.found);
  EXPECT_EQ(got.row, 1);
  EXPECT_EQ(got.columnInRow, 1);
}

// The lookup as a walk from row = line, stepping back and then forward.
RowLookup WalkLineToRow(const RowTable& t, std::int32_t line, std::int32_t column) {
  // The walk needs at least one row, since clamping to the range 0 to last assumes last is not
  // negative.
  std::int32_t last = t.Size() - 1;
  // The walk starts at row index equal to the line number and first moves back to the first row of
  // the line, or of the nearest later line.
  std::int32_t i = std::min(last, line);
  while (i > 0) {
    // The walk stops just past the last row of an earlier line, so index i is the first row of
    // this line or of a later one.
    if (t[i].line < line) {
      ++i;
      break;
    }
    --i;
  }
  while (i <= last) {
    if (t[i].line < line) {
      ++i;
      continue;
    }
    // A row of a later line means the wanted line has no rows, because it is hidden or lies past
    // the end.
    if (t[i].line > line) break;
    while (i < last && t[i + 1].line == line && t[i + 1].start <= column) ++i;
    // The walk moves forward through the line's own rows while the next row starts at or before
    // the column, so a column on a wrap point lands in the next row.
    return RowLookup{i, column - t[i].start, true};
  }
  // A missing line gets the row before where it would be; running off the end gives the last row.
  return RowLookup{std::clamp(i - 1, 0, last), 0, false};
}

// Each round builds up to 40 lines of 0 to 11 units, with wrap widths of 1 to 5. The queries go up
// to two lines past the end and to columns beyond any line end.
TEST_F(TextBufferTest, LineToRowAgreesWithTheWalkOnRandomTables) {
  const unsigned seed = 20261210;
  std::mt19937 rng(seed);
  for (int round = 0; round < 300; ++round) {
    int lines = 1 + int(rng() % 40);
    std::vector<std::u16string> text;
    std::vector<bool> hidden;
    for (int l = 0; l < lines; ++l) {
      text.emplace_back(rng() % 12, u'x');
      hidden.push_back(l > 0 && rng() % 4 == 0);
    }
    TextBuffer b;
    Fill(b, text);
    b.SetFolding(true);
    WrapRows(b, 1 + int(rng() % 5), hidden);
    for (int q = 0; q < 50; ++q) {
      int line = int(rng() % (lines + 2));
      int column = int(rng() % 14);
      RowLookup want = WalkLineToRow(b.Rows(), line, column);
      RowLookup got = b.LineToRow(line, column);
      // The seed and round go into each message so that a failure can be reproduced.
      ASSERT_EQ(got.row, want.row) << "seed " << seed << " round " << round << " line " << line << " col " << column;
      ASSERT_EQ(got.columnInRow, want.columnInRow) << "seed " << seed << " round " << round;
      ASSERT_EQ(got.found, want.found) << "seed " << seed << " round " << round;
    }
  }
}

// CheckEditable returns true when editing is blocked, and beeps once with the Information kind; an
// editable buffer returns false and stays silent.
TEST_F(TextBufferTest, CheckEditableBeepsWhenEditingIsPrevented) {
  TextBuffer b;
  EXPECT_FALSE(b.CheckEditable());
  EXPECT_TRUE(hp.boxes.Beeps().empty());
  b.SetEditingPrevented(true);
  EXPECT_TRUE(b.CheckEditable());
  ASSERT_EQ(hp.boxes.Beeps().size(), 1u);
  EXPECT_EQ(hp.boxes.Beeps()[0], BeepKind::Information);
}

}  // namespace
}  // namespace kastrell
