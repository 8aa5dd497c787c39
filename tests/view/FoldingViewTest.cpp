// Folding in an editor pane on the headless platform: the fold commands by
// id with their menu states and the option they write, the gutter's fold
// boxes, caret moves over collapsed folds, navigation that opens the fold
// hiding its target, and the window keeping its place.
#include <gtest/gtest.h>

#include "app/Directories.h"
#include "app/IniFiles.h"
#include "support/TempDir.h"
#include "text/Folding.h"
#include "view/ViewTestSupport.h"

namespace kastrell::test {
namespace {

struct AnswerServices final : ViewServices {
  std::optional<std::int64_t> answer;
  std::optional<std::int64_t> AskNumber(std::uint32_t, const std::string&, std::int64_t, std::int64_t,
                                        std::int64_t) override {
    return answer;
  }
};

class FoldingViewTest : public ViewTest {
 protected:
  FoldingViewTest() { savedOption_ = AppOptions().folding; }
  ~FoldingViewTest() override { AppOptions().folding = savedOption_; }

  CMyEditView& Pane(std::int32_t height = 5 + 10 * kLine) {
    CMyEditView& v = AddView(400, height);
    v.SetServices(&services);
    return v;
  }
  // The lines that have rows, in order.
  std::vector<std::int32_t> ShownLines() {
    std::vector<std::int32_t> out;
    for (const RowEntry& e : Rows())
      if (out.empty() || out.back() != e.line) out.push_back(e.line);
    return out;
  }
  // The client point inside the fold box of a row on screen.
  std::pair<std::int32_t, std::int32_t> BoxPoint(const CMyEditView& v, std::int64_t row) {
    return {v.GutterRight() - 4, v.RulerHeight() + std::int32_t(row - v.FirstRow()) * kLine + kLine / 2};
  }
  void FoldingOn(CMyEditView& v) {
    ASSERT_TRUE(v.OnCommand(kCmdFolding));
    ASSERT_TRUE(session.Doc().Folds().Active());
  }

  AnswerServices services;
  bool savedOption_ = false;
};

// "top" heads a fold of two lines; "end" is the last line.
const std::vector<std::u16string> kSmall = {u"top {", u"  inner (a)", u"  more", u"end"};

TEST_F(FoldingViewTest, CommandsRunByIdWithTheirMenuStatesAndWriteTheOption) {
  TempDir dir;
  const std::string oldIni = AppDirectories().ini;
  AppDirectories().ini = dir.Path();
  SetText(kSmall);
  CMyEditView& v = Pane();
  const std::int32_t narrowGutter = v.GutterRight();
  EXPECT_EQ(v.UpdateCommand(kCmdFolding), (CommandState{true, false}));
  for (CommandId id : {kCmdCollapseAll, kCmdExpandAll, kCmdCollapseOneLevel, kCmdExpandOneLevel, kCmdCollapseFold,
                 kCmdExpandFold, kCmdToggleFold}) {
    EXPECT_EQ(v.UpdateCommand(id), (CommandState{false, false})) << RawId(id);
    EXPECT_TRUE(v.OnCommand(id)) << RawId(id);  // does nothing while folding is off
  }
  EXPECT_EQ(ShownLines(), (std::vector<std::int32_t>{0, 1, 2, 3}));

  FoldingOn(v);
  EXPECT_EQ(v.UpdateCommand(kCmdFolding), (CommandState{true, true}));
  EXPECT_EQ(v.UpdateCommand(kCmdCollapseAll), (CommandState{true, false}));
  EXPECT_TRUE(session.Layout().FoldingActive());
  EXPECT_GT(v.GutterRight(), narrowGutter);  // room for the fold boxes
  EXPECT_TRUE(AppOptions().folding);
  EXPECT_EQ(GetIniInt(kMainIni, kFoldingSection, kFoldingKey, -1), 1);

  v.OnCommand(kCmdCollapseAll);
  EXPECT_EQ(ShownLines(), (std::vector<std::int32_t>{0, 3}));
  v.OnCommand(kCmdExpandAll);
  EXPECT_EQ(ShownLines(), (std::vector<std::int32_t>{0, 1, 2, 3}));
  v.OnCommand(kCmdCollapseOneLevel);  // down to level 0: the only header is not indented
  EXPECT_EQ(ShownLines(), (std::vector<std::int32_t>{0, 3}));

  // Off: every fold opens, the boxes go, the option follows.
  v.OnCommand(kCmdFolding);
  EXPECT_FALSE(session.Layout().FoldingActive());
  EXPECT_EQ(ShownLines(), (std::vector<std::int32_t>{0, 1, 2, 3}));
  for (std::int32_t l = 0; l < 4; ++l) EXPECT_EQ(session.Doc().Buffer().Line(l).fold, 0) << l;
  EXPECT_EQ(v.GutterRight(), narrowGutter);
  EXPECT_FALSE(AppOptions().folding);
  EXPECT_EQ(GetIniInt(kMainIni, kFoldingSection, kFoldingKey, -1), 0);
  AppDirectories().ini = oldIni;
}

TEST_F(FoldingViewTest, TheFileTypeAppliesTheFoldingOption) {
  SetText(kSmall);
  CMyEditView& v = Pane();
  options.folding = true;
  ApplyValues();
  session.SetWordWrap(false, true);
  EXPECT_TRUE(session.Doc().Folds().Active());
  EXPECT_EQ(session.Doc().Buffer().Line(0).fold, -1);
  EXPECT_EQ(v.UpdateCommand(kCmdFolding), (CommandState{true, true}));
  options.folding = false;
  ApplyValues();
  session.SetWordWrap(false, true);
  EXPECT_FALSE(session.Doc().Folds().Active());
  EXPECT_EQ(session.Doc().Buffer().Line(0).fold, 0);
}

TEST_F(FoldingViewTest, AClickOnAFoldBoxTogglesThatFoldOnly) {
  SetText(kSmall);
  CMyEditView& v = Pane();
  FoldingOn(v);
  auto [x, y] = BoxPoint(v, 0);
  EXPECT_EQ(v.FoldBoxAt(x, y), 0);
  EXPECT_EQ(v.FoldBoxAt(x, y + kLine), -1);  // "  inner" heads nothing
  EXPECT_EQ(v.FoldBoxAt(v.GutterRight() - 13, y), -1);  // left of the box's area
  v.OnLButtonDown(x, y, {});
  v.OnLButtonUp(x, y, {});
  EXPECT_EQ(ShownLines(), (std::vector<std::int32_t>{0, 3}));
  EXPECT_TRUE(session.Doc().Sel().Empty());  // no line selected by the click
  v.OnLButtonDown(x, y, {});
  v.OnLButtonUp(x, y, {});
  EXPECT_EQ(ShownLines(), (std::vector<std::int32_t>{0, 1, 2, 3}));
  // Elsewhere in the gutter a click still selects the line.
  auto [x2, y2] = BoxPoint(v, 1);
  v.OnLButtonDown(x2, y2, {});
  v.OnLButtonUp(x2, y2, {});
  EXPECT_FALSE(session.Doc().Sel().Empty());
}

struct MoveCase {
  const char* name;
  TextPos from;
  CommandId command;
  TextPos to;
};

class FoldMoveTest : public FoldingViewTest, public ::testing::WithParamInterface<MoveCase> {};

// Line 1 heads a collapsed fold hiding lines 2-4; line 7 heads one hiding
// the last two lines.
const std::vector<std::u16string> kMoves = {
    u"first line", u"head {", u"    a", u"    b", u"    c", u"after the fold", u"x", u"tail", u"  t1", u"  t2"};

TEST_P(FoldMoveTest, CaretMovesPassOverCollapsedFolds) {
  const MoveCase& c = GetParam();
  SetText(kMoves);
  CMyEditView& v = Pane();
  FoldingOn(v);
  ASSERT_TRUE(session.Doc().Folds().CollapseFold(1));
  ASSERT_TRUE(session.Doc().Folds().CollapseFold(7));
  ASSERT_EQ(ShownLines(), (std::vector<std::int32_t>{0, 1, 5, 6, 7}));
  v.SetCaretPos(c.from);
  v.MoveCaret(c.command);
  EXPECT_EQ(v.CaretPos(), c.to);
  EXPECT_EQ(ShownLines(), (std::vector<std::int32_t>{0, 1, 5, 6, 7})) << "a move opened a fold";
}

INSTANTIATE_TEST_SUITE_P(
    Folds, FoldMoveTest,
    ::testing::Values(MoveCase{"DownFromTheHeader", {1, 3}, cmd::kDown, {5, 3}},
                      MoveCase{"UpOntoTheHeader", {5, 2}, cmd::kUp, {1, 2}},
                      MoveCase{"RightAtTheHeadersEnd", {1, 6}, cmd::kRight, {5, 0}},
                      MoveCase{"LeftAtTheStartAfterTheFold", {5, 0}, cmd::kLeft, {1, 6}},
                      MoveCase{"WordRightAtTheHeadersEnd", {1, 6}, cmd::kWordRight, {5, 0}},
                      MoveCase{"WordLeftAfterTheFold", {5, 0}, cmd::kWordLeft, {1, 6}},
                      MoveCase{"ShiftDownExtendsOverTheFold", {1, 0}, cmd::kShiftDown, {5, 0}},
                      MoveCase{"DocumentEndIsTheLastShownLine", {0, 0}, cmd::kDocEnd, {7, 4}},
                      MoveCase{"DocumentStart", {7, 2}, cmd::kDocStart, {0, 0}},
                      MoveCase{"RightAtTheLastShownLinesEnd", {7, 4}, cmd::kRight, {7, 4}}),
    [](const ::testing::TestParamInfo<MoveCase>& i) { return std::string(i.param.name); });

TEST_F(FoldingViewTest, DownAndUpKeepTheirHorizontalPlaceAcrossAFold) {
  SetText({u"0123456789", u"ab {", u"    hidden line", u"0123456789", u"xy"});
  CMyEditView& v = Pane();
  FoldingOn(v);
  ASSERT_TRUE(session.Doc().Folds().CollapseFold(1));
  v.SetCaretPos({0, 8});
  v.MoveCaret(cmd::kDown);  // the short header
  EXPECT_EQ(v.CaretPos(), (TextPos{1, 4}));
  v.MoveCaret(cmd::kDown);  // past the hidden line, back to column 8
  EXPECT_EQ(v.CaretPos(), (TextPos{3, 8}));
  v.MoveCaret(cmd::kUp);
  v.MoveCaret(cmd::kUp);
  EXPECT_EQ(v.CaretPos(), (TextPos{0, 8}));
}

TEST_F(FoldingViewTest, NavigationOpensTheFoldThatHidesItsTarget) {
  SetText({u"start", u"block (", u"  <div>", u"  ) </div>", u"end"});
  CMyEditView& v = Pane();
  FoldingOn(v);
  Folding& folds = session.Doc().Folds();
  auto collapse = [&] {
    v.SetCaretPos({0, 0});
    ASSERT_TRUE(folds.CollapseFold(1));
    ASSERT_EQ(ShownLines(), (std::vector<std::int32_t>{0, 1, 4}));
  };

  collapse();
  services.answer = 3;
  v.OnCommand(cmd::kGoToLine);
  EXPECT_EQ(v.CaretPos(), (TextPos{2, 0}));
  EXPECT_EQ(ShownLines(), (std::vector<std::int32_t>{0, 1, 2, 3, 4}));

  collapse();
  session.Doc().Buffer().SetMark(3, true);
  v.OnCommand(cmd::kNextMark);
  EXPECT_EQ(v.CaretPos(), (TextPos{3, 0}));
  EXPECT_EQ(v.CaretRow(), 3);
  EXPECT_EQ(ShownLines().size(), 5u);

  collapse();
  v.SetCaretPos({1, 6});  // on "("
  v.OnCommand(cmd::kMatchBracket);
  EXPECT_EQ(v.CaretPos(), (TextPos{3, 2}));
  EXPECT_EQ(ShownLines().size(), 5u);

  collapse();
  v.SetCaretPos({1, 0});
  v.SetCaretPos({2, 3}, false, false);  // stays on the header: the line is hidden
  EXPECT_EQ(v.CaretPos(), (TextPos{1, 0}));
  folds.ExpandFold(1);
  v.SetCaretPos({2, 3});  // inside "<div>"
  folds.CollapseFold(1);
  EXPECT_EQ(v.CaretPos(), (TextPos{1, 0})) << "a collapse puts a hidden caret on the header";
  folds.ExpandFold(1);
  v.SetCaretPos({2, 3});
  v.OnCommand(cmd::kMatchTag);  // from the caret's <div> to its </div>
  EXPECT_EQ(v.CaretPos(), (TextPos{3, 4}));
  EXPECT_EQ(hp.boxes.Beeps().size(), 0u);
}

TEST_F(FoldingViewTest, FoldChangesKeepTheTopLineAndCollapseAtTheCaretKeepsItsScreenRow) {
  std::vector<std::u16string> lines;
  for (int i = 0; i < 60; ++i) lines.push_back(i % 10 == 0 ? u"head" : u"    body");
  SetText(lines);
  CMyEditView& v = Pane();
  FoldingOn(v);
  Folding& folds = session.Doc().Folds();
  v.ScrollToRow(22);
  v.SetCaretPos({25, 0});
  // A fold above the window closes: the top line stays at the top.
  ASSERT_TRUE(folds.CollapseFold(10));
  EXPECT_EQ(v.Layout().Row(v.FirstRow()).line, 22);
  // A fold below the window: nothing moves.
  ASSERT_TRUE(folds.CollapseFold(40));
  EXPECT_EQ(v.Layout().Row(v.FirstRow()).line, 22);
  ASSERT_TRUE(folds.ExpandFold(10));
  EXPECT_EQ(v.Layout().Row(v.FirstRow()).line, 22);

  // Collapse at the caret, inside the fold headed by line 20 above the
  // window: the header comes to the caret's row of the window.
  v.SetCaretPos({25, 4});
  const std::int64_t screenRow = v.CaretRow() - v.FirstRow();
  ASSERT_TRUE(v.OnCommand(kCmdCollapseFold));
  EXPECT_EQ(session.Doc().Buffer().Line(20).fold, 9);
  EXPECT_EQ(v.CaretPos(), (TextPos{20, 0}));
  EXPECT_EQ(v.CaretRow() - v.FirstRow(), screenRow);

  // Toggle at the header expands it again; toggle again collapses it.
  v.OnCommand(kCmdToggleFold);
  EXPECT_EQ(session.Doc().Buffer().Line(20).fold, -1);
  v.OnCommand(kCmdToggleFold);
  EXPECT_EQ(session.Doc().Buffer().Line(20).fold, 9);
  v.OnCommand(kCmdExpandFold);
  EXPECT_EQ(session.Doc().Buffer().Line(20).fold, -1);
}

TEST_F(FoldingViewTest, WithWordWrapFoldsHideEveryRowAndSwitchingOffKeepsTheWrappedRows) {
  SetText({u"head line", u"  a body line that wraps", u"end"});
  WrapAt(10);
  CMyEditView& v = Pane();
  const std::size_t wrapped = Rows().size();
  ASSERT_GT(wrapped, 3u);
  FoldingOn(v);
  EXPECT_EQ(Rows().size(), wrapped);
  ASSERT_TRUE(session.Doc().Folds().CollapseFold(0));
  EXPECT_EQ(ShownLines(), (std::vector<std::int32_t>{0, 2}));
  v.SetCaretPos({0, 0});
  v.MoveCaret(cmd::kDown);
  EXPECT_EQ(v.CaretPos().line, 2);
  v.OnCommand(kCmdFolding);
  EXPECT_EQ(Rows().size(), wrapped);
  EXPECT_EQ(ShownLines(), (std::vector<std::int32_t>{0, 1, 2}));
}

}  // namespace
}  // namespace kastrell::test
