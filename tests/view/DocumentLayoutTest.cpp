// Cutting lines into rows: the break rules, CJK, blanks, indented
// continuation rows, surrogate pairs, tabs and form feeds, in window and
// column mode.
#include <gtest/gtest.h>

#include "view/ViewTestSupport.h"

namespace kastrell::test {
namespace {

struct CutCase {
  const char* name;
  std::u16string text;
  bool columnMode;
  std::int64_t limit;  // columns, or pixels in window mode
  bool autoIndent;
  std::vector<std::u16string> rows;
};

class CutLineTest : public ViewTest, public ::testing::WithParamInterface<CutCase> {};

TEST_P(CutLineTest, CutsAsExpected) {
  const CutCase& c = GetParam();
  SetText({c.text});
  WrapRules rules;
  rules.columnMode = c.columnMode;
  rules.limit = c.limit;
  rules.autoIndent = c.autoIndent;
  std::vector<RowEntry> rows;
  session.Layout().CutLine(0, rules, rows);
  std::vector<std::u16string> got;
  for (const RowEntry& r : rows) {
    EXPECT_EQ(r.line, 0);
    got.push_back(c.text.substr(std::size_t(r.start), std::size_t(r.count)));
  }
  EXPECT_EQ(got, c.rows) << c.name;
  // The rows tile the line.
  std::int32_t next = 0;
  for (const RowEntry& r : rows) {
    EXPECT_EQ(r.start, next);
    next += r.count;
  }
  EXPECT_EQ(next, std::int32_t(c.text.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Rules, CutLineTest,
    ::testing::Values(
        CutCase{"EmptyLineIsOneEmptyRow", u"", false, 32, false, {u""}},
        CutCase{"SingleBlankStaysOnTheRow", u"abc def", false, 4 * kCell, false, {u"abc ", u"def"}},
        CutCase{"OnlyTheFirstOfSeveralBlanksEndsTheRow", u"abc   de", false, 4 * kCell, false, {u"abc ", u"  de"}},
        CutCase{"LongWordIsCutWhereItStopsFitting", u"abcdefghij", false, 4 * kCell, false, {u"abcd", u"efgh", u"ij"}},
        CutCase{"BreaksAfterTheLastBlankThatFits", u"one two three", false, 9 * kCell, false, {u"one two ", u"three"}},
        CutCase{"BlanksOnlyBeforeTheBreakCutAtTheFit", u"    abcdef", false, 6 * kCell, false, {u"    ab", u"cdef"}},
        CutCase{"AtLeastOneUnitPerRow", u"ab", false, 3, false, {u"a", u"b"}},
        CutCase{"CjkBreaksAnywhere", u"中文字符", false, 5 * kCell, false, {u"中文", u"字符"}},
        CutCase{"CjkKeepsAFollowingFullStop", u"ab中文.cd", false, 6 * kCell, false, {u"ab中", u"文.cd"}},
        CutCase{"CjkRunThenLatinBreaksAfterTheCjk", u"中文abcdef", false, 6 * kCell, false, {u"中文", u"abcdef"}},
        CutCase{"SurrogatePairIsNeverSplit", u"\U0001F600\U0001F600", false, kCell, false, {u"\U0001F600", u"\U0001F600"}},
        // Surrogates lie in the ideograph range of the break rule: a row may
        // end after a pair as after a CJK character.
        CutCase{"SurrogatePairMovesWhole", u"ab\U0001F600cd", false, 3 * kCell, false, {u"ab", u"\U0001F600", u"cd"}},
        CutCase{"TabAdvancesToItsStop", u"a\tbcdefg", false, 6 * kCell, false, {u"a\t", u"bcdefg"}},
        CutCase{"ContinuationRowsLoseTheIndentInPixels", u"    abcdefgh", false, 8 * kCell, true,
                {u"    abcd", u"efgh"}},
        CutCase{"ContinuationRowsLoseTheIndentInColumns", u"  abcdefghij", true, 6, true,
                {u"  abcd", u"efgh", u"ij"}},
        CutCase{"IndentAsWideAsTheLimitIsIgnored", u"        abcdefgh", false, 8 * kCell, true,
                {u"        ", u"abcdefgh"}},
        CutCase{"ColumnModeCountsWideUnitsTwice", u"中文字符", true, 5, false, {u"中文", u"字符"}}),
    [](const ::testing::TestParamInfo<CutCase>& i) { return std::string(i.param.name); });

TEST_F(ViewTest, FormFeedsFillThePageWithBlankRows) {
  SetText({u"ab\fcd"});
  WrapRules rules;
  rules.limit = 40 * kCell;
  rules.formFeeds = true;
  rules.linesPerPage = 4;
  std::vector<RowEntry> rows{{9, 0, 0}};  // one row already on the page
  session.Layout().CutLine(0, rules, rows);
  // "ab" ends at the form feed, then two blank rows fill the page of four,
  // and "cd" starts the next page.
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[1], (RowEntry{0, 0, 2}));
  EXPECT_EQ(rows[2], (RowEntry{0, 1, 0}));
  EXPECT_EQ(rows[3], (RowEntry{0, 1, 0}));
  EXPECT_EQ(rows[4], (RowEntry{0, 3, 2}));
}

TEST_F(ViewTest, ContinuationRowsStartAtTheIndentWithAutoIndent) {
  values.autoIndent = true;
  WrapAt(8);
  SetText({u"    abcdefgh"});
  std::vector<RowEntry> rows = Rows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(session.Layout().RowStartX(rows[0]), 0);
  EXPECT_EQ(session.Layout().RowStartX(rows[1]), 4 * kCell);
}

TEST_F(ViewTest, ColumnRulesCountTabsAndWideUnits) {
  SetText({u"\tx中y"});
  const DocumentLayout& l = session.Layout();
  EXPECT_EQ(l.DisplayColumn({0, 1}), 4);
  EXPECT_EQ(l.DisplayColumn({0, 2}), 5);
  EXPECT_EQ(l.DisplayColumn({0, 3}), 7);
  EXPECT_EQ(l.DisplayColumn({0, 4}), 8);
}

TEST_F(ViewTest, GutterWidthFollowsTheDigitsOfTheLineCount) {
  SetText(std::vector<std::u16string>(9, u"x"));
  EXPECT_EQ(session.Layout().GutterWidth(), 20 + kCell);
  session.Doc().Edits().InsertText({8, 1}, u"\r\n", kUndoUser);
  EXPECT_EQ(session.Layout().GutterWidth(), 20 + 2 * kCell);
  session.Layout().SetShowLineNumbers(false);
  EXPECT_EQ(session.Layout().GutterWidth(), 10);
}

// The tenth line widens the gutter and so re-wraps everything; inside the
// edit that rebuilt the rows before the edit added those of its own lines,
// and a paste of nine lines under word wrap left every new line twice (a
// later paint read past the last line).
TEST_F(ViewTest, AnEditThatWidensTheGutterUnderWordWrapKeepsOneRowPerLine) {
  SetText({u""});
  CMyEditView& v = AddView();
  session.SetWordWrap(true);
  session.Doc().Edits().InsertText({0, 0}, u"1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n", kUndoUser);
  ASSERT_EQ(session.Doc().Buffer().LineCount(), 10);
  EXPECT_EQ(session.Layout().GutterWidth(), 20 + 2 * kCell);
  EXPECT_EQ(Rows().size(), 10u);
  EXPECT_EQ(Rows().back().line, 9);
  EXPECT_TRUE(session.Doc().Edits().Undo());
  EXPECT_EQ(Rows().size(), 1u);
  EXPECT_EQ(session.Layout().GutterWidth(), 20 + kCell);
  (void)v;
}

TEST_F(ViewTest, EditsRecutTheRowsOfTheChangedLine) {
  WrapAt(4);
  SetText({u"abcd", u"xy"});
  ASSERT_EQ(Rows().size(), 2u);
  session.Doc().Edits().InsertText({0, 2}, u"123", kUndoUser);
  EXPECT_EQ(Rows(), (std::vector<RowEntry>{{0, 0, 4}, {0, 4, 3}, {1, 0, 2}}));
}

}  // namespace
}  // namespace kastrell::test

namespace kastrell::test {
namespace {

// Positions on a line of 40,000 units (tabs, CJK, pairs) equal a walk from
// its start, also after an edit inside the line changed the widths.
TEST_F(ViewTest, LongLinePositionsEqualAWalkFromTheStart) {
  std::u16string line;
  for (int i = 0; i < 20000; ++i) line += (i % 7 == 0) ? u"\t中" : (i % 11 == 0) ? u"\U0001F600" : u"ab";
  SetText({line});
  DocumentLayout& l = session.Layout();
  auto walk = [&](std::int32_t column) {
    const std::u16string_view t = session.Doc().Buffer().LineView(0);
    std::int64_t x = 0, col = 0;
    for (std::int32_t i = 0; i < column; ++i) {
      x += l.Advance(t.data(), i, std::int32_t(t.size()), x);
      col += l.ColumnAdvance(t.data(), i, std::int32_t(t.size()), col);
    }
    return std::pair{x, col};
  };
  for (int round = 0; round < 2; ++round) {
    const RowEntry row = l.Row(0);
    for (std::int32_t column : {0, 1, 4095, 4096, 4097, 17000, 30001, row.count}) {
      EXPECT_EQ(l.UnitX(row, column), walk(column).first) << column;
      EXPECT_EQ(l.DisplayColumn({0, column}), walk(column).second) << column;
    }
    session.Doc().Edits().InsertText({0, 100}, u"\t\t中", kUndoUser);
  }
}

}  // namespace
}  // namespace kastrell::test
