// An editor pane on the headless platform: caret placement at wrap points,
// clicks, vertical moves keeping their column, virtual space, scrolling,
// the wheel, deferred re-wrapping, coupled panes and Shift moves.
#include <gtest/gtest.h>

#include "view/ViewTestSupport.h"

namespace kastrell::test {
namespace {

// With the fixed font, the text area of a pane starts at
// gutter (20 + one digit) + gap (16 / 5 = 3).
constexpr std::int32_t kTextLeft = 20 + kCell + 3;

// With a wrap at 4, column 4 is both the end of row 0 and the start of row 1. SetCaretPos shows it
// at row 1 x 0, but End from row 0 keeps it at row 0 x 4 cells. Down then keeps that row-end x and
// lands at column 8.
TEST_F(ViewTest, APositionAtASoftWrapShowsOnTheNextRowExceptAfterEnd) {
  WrapAt(4);
  SetText({u"abcdefgh"});
  CMyEditView& v = AddView();
  v.SetCaretPos({0, 4});
  EXPECT_EQ(v.CaretRow(), 1);
  EXPECT_EQ(v.CaretX(), 0);
  v.SetCaretPos({0, 1});
  v.MoveCaret(cmd::kEnd);
  EXPECT_EQ(v.CaretPos(), (TextPos{0, 4}));
  EXPECT_EQ(v.CaretRow(), 0);
  EXPECT_EQ(v.CaretX(), 4 * kCell);
  v.MoveCaret(cmd::kDown);  // desiredX stays at the row's end
  EXPECT_EQ(v.CaretPos(), (TextPos{0, 8}));
}

// x is measured from the text area's left edge. line picks the line whose first row is clicked.
// virtualCols is the expected count of columns past the line end.
struct ClickCase {
  const char* name;
  std::int32_t x;  // from the text area's left edge
  bool virtualSpace;
  std::int32_t line;
  TextPos caret;
  std::int32_t virtualCols;
};

class ClickTest : public ViewTest, public ::testing::WithParamInterface<ClickCase> {};

// The click's y is one pixel below the top of the line's first row. Wrapping at 6 splits the
// second line into "abcdef" and "ghij".
TEST_P(ClickTest, PlacesTheCaretAtTheNearestBoundary) {
  const ClickCase& c = GetParam();
  options.virtualSpace = c.virtualSpace;
  WrapAt(6);
  SetText({u"abcd", u"abcdefghij"});
  CMyEditView& v = AddView();
  const std::int64_t row = v.Session().Layout().LocateRow({c.line, 0}).row;
  v.HitTest(kTextLeft + c.x, std::int32_t(row * kLine + 1), c.virtualSpace);
  EXPECT_EQ(v.CaretPos(), c.caret) << c.name;
  EXPECT_EQ(v.VirtualCols(), c.virtualCols) << c.name;
}

// With virtual space, a click 8 cells plus 2 pixels in lies 4 whole cells past "abcd", giving 4
// virtual columns; the extra 2 pixels add none. On the wrapped row "abcdef" a click past the end
// stops at column 6 with none.
INSTANTIATE_TEST_SUITE_P(
    Clicks, ClickTest,
    ::testing::Values(ClickCase{"LeftHalfOfAUnitGoesBeforeIt", 11, false, 0, {0, 1}, 0},
                      ClickCase{"RightHalfOfAUnitGoesAfterIt", 13, false, 0, {0, 2}, 0},
                      ClickCase{"LeftOfTheTextGoesToTheRowStart", -5, false, 0, {0, 0}, 0},
                      ClickCase{"RightOfTheLineEndGoesToTheEnd", 200, false, 0, {0, 4}, 0},
                      ClickCase{"VirtualSpaceCountsWholeSpaces", 8 * kCell + 2, true, 0, {0, 4}, 4},
                      ClickCase{"NoVirtualSpaceOnAWrappedRow", 12 * kCell, true, 1, {1, 6}, 0}),
    [](const ::testing::TestParamInfo<ClickCase>& i) { return std::string(i.param.name); });

// Column 8 is remembered through the short line, where the caret sits at 2, and is restored on the
// next long line.
TEST_F(ViewTest, VerticalMovesKeepTheirColumnAcrossShortLines) {
  SetText({u"abcdefghij", u"ab", u"abcdefghij"});
  CMyEditView& v = AddView();
  v.SetCaretPos({0, 8});
  v.MoveCaret(cmd::kDown);
  EXPECT_EQ(v.CaretPos(), (TextPos{1, 2}));
  v.MoveCaret(cmd::kDown);
  EXPECT_EQ(v.CaretPos(), (TextPos{2, 8}));
  v.MoveCaret(cmd::kDown);  // the last row: nothing moves
  EXPECT_EQ(v.CaretPos(), (TextPos{2, 8}));
}

// Right past the end of "ab" keeps the caret at column 2 and counts virtual columns, so x = (2 +
// 2) cells.
TEST_F(ViewTest, VirtualSpaceKeepsTheCaretOnItsLine) {
  options.virtualSpace = true;
  SetText({u"ab", u"cd"});
  CMyEditView& v = AddView();
  v.SetCaretPos({0, 2});
  v.MoveCaret(cmd::kRight);
  v.MoveCaret(cmd::kRight);
  EXPECT_EQ(v.CaretPos(), (TextPos{0, 2}));
  EXPECT_EQ(v.VirtualCols(), 2);
  EXPECT_EQ(v.CaretX(), 4 * kCell);
  v.MoveCaret(cmd::kLeft);
  EXPECT_EQ(v.VirtualCols(), 1);
  v.SetCaretPos({1, 0});
  v.MoveCaret(cmd::kLeft);  // column 0 does not leave the line
  EXPECT_EQ(v.CaretPos(), (TextPos{1, 0}));
}

// The emoji takes units 1 and 2 and two cells, so Right from 1 lands on 3 at x = 3 cells.
TEST_F(ViewTest, CaretMovesStepOverSurrogatePairs) {
  SetText({u"a\U0001F600b"});
  CMyEditView& v = AddView();
  v.SetCaretPos({0, 1});
  v.MoveCaret(cmd::kRight);
  EXPECT_EQ(v.CaretPos(), (TextPos{0, 3}));
  EXPECT_EQ(v.CaretX(), 3 * kCell);
  v.MoveCaret(cmd::kLeft);
  EXPECT_EQ(v.CaretPos(), (TextPos{0, 1}));
  v.SetCaretPos({0, 2});  // between the halves: taken to the pair's start
  EXPECT_EQ(v.CaretPos(), (TextPos{0, 1}));
}

TEST_F(ViewTest, ScrollLimitsLetTheLastRowReachMidWindow) {
  SetText(std::vector<std::u16string>(100, u"x"));
  // The 5 spare pixels are less than a row, so exactly ten rows fit.
  CMyEditView& v = AddView(400, 5 + 10 * kLine);  // ten visible rows
  EXPECT_EQ(v.VisibleRows(), 10);
  EXPECT_EQ(v.MaxFirstRow(), 95);
  EXPECT_EQ(hosts[0]->vbar.maximum, 95);
  EXPECT_EQ(hosts[0]->vbar.page, 10);
  v.MoveCaret(cmd::kDocEnd);  // the caret comes into view at the bottom
  EXPECT_EQ(v.FirstRow(), 90);
  EXPECT_EQ(v.CaretY(), 9 * kLine);
  v.OnVScroll(CMyEditView::ScrollAction::Bottom);
  EXPECT_EQ(v.FirstRow(), 95);
  v.MoveCaret(cmd::kDocStart);
  EXPECT_EQ(v.FirstRow(), 0);
}

// A page is visible rows - 1 = 9. The first row moves 0 to 9 and the caret 3 to 12, keeping its
// place in the window.
TEST_F(ViewTest, PageMovesKeepTheCaretsPlaceInTheWindow) {
  SetText(std::vector<std::u16string>(100, u"x"));
  CMyEditView& v = AddView(400, 5 + 10 * kLine);
  v.SetCaretPos({3, 0});
  v.MoveCaret(cmd::kPageDown);
  EXPECT_EQ(v.FirstRow(), 9);
  EXPECT_EQ(v.CaretPos().line, 12);
  v.MoveCaret(cmd::kPageUp);
  EXPECT_EQ(v.FirstRow(), 0);
  EXPECT_EQ(v.CaretPos().line, 3);
  v.MoveCaret(cmd::kPageUp);  // already at the top: to the first row
  EXPECT_EQ(v.CaretPos().line, 0);
}

// Visible rows - 1 would be zero here, so a page is one row.
TEST_F(ViewTest, APageIsOneRowWhenFewerThanTwoRowsFit) {
  SetText(std::vector<std::u16string>(10, u"x"));
  CMyEditView& v = AddView(400, 5 + kLine);
  EXPECT_EQ(v.VisibleRows(), 1);
  v.OnVScroll(CMyEditView::ScrollAction::PageDown);
  EXPECT_EQ(v.FirstRow(), 1);
}

// One notch (120) scrolls 3 rows and the deltas add up. -40 twice gives -80, which is not yet a
// notch, and the third -40 scrolls 3 rows. Ctrl scrolls a page of VisibleRows - 1, and Shift
// scrolls sideways, leaving FirstRow unchanged.
TEST_F(ViewTest, WheelDeltasAddUpIntoNotches) {
  SetText(std::vector<std::u16string>(100, u"x"));
  CMyEditView& v = AddView();
  v.SetWheelSteps(3, 1);
  v.OnWheel(-40, false, {});
  v.OnWheel(-40, false, {});
  EXPECT_EQ(v.FirstRow(), 0);
  v.OnWheel(-40, false, {});
  EXPECT_EQ(v.FirstRow(), 3);
  v.OnWheel(-120, false, KeyMods{false, true, false});  // Ctrl: a page
  EXPECT_EQ(v.FirstRow(), 3 + v.VisibleRows() - 1);
  v.OnWheel(120, false, KeyMods{true, false, false});  // Shift: sideways
  EXPECT_EQ(v.FirstRow(), 3 + v.VisibleRows() - 1);
}

// Forget clears the recorded host calls, so only this scroll is seen. Scrolling 2 rows down moves
// the pixels up by 2 rows and the caret's y from 5 rows to 3. The long scroll up clamps at row 0,
// and the next one moves nothing and returns false.
TEST_F(ViewTest, ScrollingMovesPixelsAndTheCaret) {
  SetText(std::vector<std::u16string>(100, u"x"));
  CMyEditView& v = AddView();
  v.SetCaretPos({5, 0});
  hosts[0]->Forget();
  ASSERT_TRUE(v.ScrollBy(0, 2));
  ASSERT_EQ(hosts[0]->scrolls.size(), 1u);
  EXPECT_EQ(hosts[0]->scrolls[0].dy, -2 * kLine);
  EXPECT_EQ(v.CaretY(), 3 * kLine);
  EXPECT_FALSE(v.ScrollBy(0, -5000) && v.ScrollBy(0, -1));
  EXPECT_EQ(v.FirstRow(), 0);
}

// A resize only arms kTimerRewrap. The timer handler re-wraps to the narrower width, giving more
// rows, and kills the timer.
TEST_F(ViewTest, ResizingRewrapsOnlyAfterTheTimer) {
  values.wordWrap = true;
  ApplyValues();
  SetText({std::u16string(100, u'a')});
  CMyEditView& v = AddView(400, 200);
  session.SetWordWrap(true);
  const std::size_t before = Rows().size();
  v.OnSize(200, 200);
  EXPECT_EQ(Rows().size(), before);
  EXPECT_EQ(hosts[0]->timers.count(kTimerRewrap), 1u);
  v.OnTimer(kTimerRewrap);
  EXPECT_GT(Rows().size(), before);
  EXPECT_EQ(hosts[0]->timers.count(kTimerRewrap), 0u);
}

// Only 3 pixels are left for text, less than a cell. The re-wrap is skipped rather than cutting
// the 100 units into one row each.
TEST_F(ViewTest, ANarrowPaneDoesNotRewrapIntoOneRowPerUnit) {
  values.wordWrap = true;
  ApplyValues();
  SetText({std::u16string(100, u'a')});
  CMyEditView& v = AddView(400, 200);
  session.SetWordWrap(true);
  const std::size_t before = Rows().size();
  v.OnSize(kTextLeft + 3, 200);
  v.OnTimer(kTimerRewrap);
  EXPECT_EQ(Rows().size(), before);
}

// The anchor is (0,2); Shift-Right and then Shift-Down put the end at (1,3). A plain Right then
// drops the selection and leaves the caret at its later end (0,2) without stepping further.
TEST_F(ViewTest, ShiftMovesExtendTheSelectionFromItsAnchor) {
  SetText({u"abcdef", u"ghij"});
  CMyEditView& v = AddView();
  v.SetCaretPos({0, 2});
  v.MoveCaret(cmd::kShiftRight);
  v.MoveCaret(cmd::kShiftDown);
  const Selection& s = session.Doc().Sel();
  ASSERT_TRUE(s.IsStream());
  EXPECT_EQ(s.start, (TextPos{0, 2}));
  EXPECT_EQ(s.end, (TextPos{1, 3}));
  v.MoveCaret(cmd::kShiftDocStart);  // past the anchor: the selection turns round
  EXPECT_EQ(s.start, (TextPos{0, 0}));
  EXPECT_EQ(s.end, (TextPos{0, 2}));
  EXPECT_FALSE(s.forward);
  v.MoveCaret(cmd::kRight);  // a plain move drops it and starts from its end
  EXPECT_TRUE(s.Empty());
  EXPECT_EQ(v.CaretPos(), (TextPos{0, 2}));
}

// Row 1 is drawn after the 4-cell indent, so column 10 shows in the same ruler cell 5 as column 4
// on row 0.
TEST_F(ViewTest, TheRulerHighlightsTheCaretColumnOfContinuationRowsToo) {
  values.autoIndent = true;
  WrapAt(10);
  SetText({u"    abcdefghijkl"});
  CMyEditView& v = AddView();
  v.SetCaretPos({0, 4});
  EXPECT_EQ(v.RulerCell(), 5);
  v.SetCaretPos({0, 10});  // the first unit of the continuation row
  ASSERT_EQ(v.CaretRow(), 1);
  EXPECT_EQ(v.RulerCell(), 5);
}

// Acts as the pane group. A vertical scroll in one pane is copied to every other pane, and the
// active pane is tracked by address.
class TwoPanes : public ViewTest, public PaneGroup {
 protected:
  void PaneScrolled(CMyEditView& from, bool vertical, bool) override {
    for (auto& v : views)
      if (v.get() != &from && vertical) v->ScrollToRow(from.FirstRow());
  }
  bool IsActivePane(const CMyEditView& v) const override { return &v == active; }
  void SetActivePane(CMyEditView& v) override { active = &v; }
  const CMyEditView* active = nullptr;
};

// CopyPlaceFrom gives the new pane the same caret and first row. The 7-row scroll of a reaches b
// through PaneScrolled, and OnSetFocus marks a active through SetActivePane.
TEST_F(TwoPanes, PanesOfOneRowScrollTogetherAndANewPaneStartsWhereTheFirstIs) {
  SetText(std::vector<std::u16string>(100, u"x"));
  CMyEditView& a = AddView();
  a.SetPaneGroup(this, 0, 0);
  a.SetCaretPos({40, 0});
  CMyEditView& b = AddView();
  b.SetPaneGroup(this, 0, 1);
  b.CopyPlaceFrom(a);
  EXPECT_EQ(b.CaretPos(), a.CaretPos());
  EXPECT_EQ(b.FirstRow(), a.FirstRow());
  a.ScrollBy(0, 7);
  EXPECT_EQ(b.FirstRow(), a.FirstRow());
  a.OnSetFocus();
  EXPECT_TRUE(a.MakeFrame().activePane);
  EXPECT_FALSE(b.MakeFrame().activePane);
  // A pane outside the first column shows a 10-pixel gutter without numbers.
  EXPECT_EQ(b.GutterRight(), 10);
  EXPECT_FALSE(b.MakeFrame().showLineNumbers);
}

TEST_F(ViewTest, APaneRepaintsTheRowsAnEditChanged) {
  SetText({u"abc", u"def", u"ghi", u"jkl"});
  AddView();
  hosts[0]->Forget();
  session.Doc().Edits().InsertText({1, 1}, u"X", kUndoUser);
  ASSERT_FALSE(hosts[0]->invalidated.empty());
  const PixelRect r = hosts[0]->invalidated.front();
  EXPECT_LE(r.top, 1 * kLine);
  EXPECT_GE(r.bottom, 2 * kLine);
  EXPECT_LE(r.bottom, 3 * kLine);
}

}  // namespace
}  // namespace kastrell::test
