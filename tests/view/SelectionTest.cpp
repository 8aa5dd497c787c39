// Selection and clipboard of an editor pane on the headless platform: the
// ranges of column bands (tabs, wide units, pairs, virtual space), the
// clipboard texts and their line breaks, paste results, the mouse, the
// keyboard column band, drag and drop, the primary selection, the clipboard
// monitor and the marked-line commands.
#include <gtest/gtest.h>

#include "support/AddressSpaceLimit.h"
#include "support/TempDir.h"
#include "view/SelectionCommands.h"
#include "view/SelectionText.h"
#include "view/ViewTestSupport.h"

namespace kastrell::test {
namespace {

// Adds to the view fixture a pane factory, converters from cell columns and rows to client
// coordinates, readers for the document's lines and selection, and a reference to the platform's
// fake clipboard, which the tests both preset and inspect.
class SelectionTest : public ViewTest {
 protected:
  // The default height is ten full rows plus five pixels, so a pane shows ten lines and the
  // scrolling tests can push the caret out of view.
  CMyEditView& Pane(std::int32_t height = 5 + 10 * kLine) { return AddView(400, height); }
  // The client x of a column boundary (8-pixel units) and the y inside a row.
  std::int32_t X(const CMyEditView& v, std::int32_t column) const { return v.TextLeft() + column * kCell; }
  // Picks the middle of the row (row * kLine + kLine / 2), so a hit test never lands on the
  // boundary between two rows.
  static std::int32_t Y(std::int32_t row) { return row * kLine + kLine / 2; }
  // Copies each buffer line into an owned string, so the result can be compared after later edits
  // change the buffer.
  std::vector<std::u16string> Lines() {
    std::vector<std::u16string> out;
    const TextBuffer& b = session.Doc().Buffer();
    for (std::int32_t l = 0; l < b.LineCount(); ++l) out.emplace_back(b.LineView(l));
    return out;
  }
  const Selection& Sel() { return session.Doc().Sel(); }
  std::u16string Selected(const CMyEditView& v) { return v.GetSelectedText(); }
  // Bound to the fixture's clipboard, so writes made by the view and by the test are seen through
  // the same object.
  FakeClipboard& clip = hp.clipboard;
};

// ---------------------------------------------------------------- column bands

struct BandCase {
  // Used as the test-name suffix once its spaces are replaced.
  const char* name;
  std::u16string line;
  std::int32_t from, to;  // band columns (8-pixel cells)
  // Start unit, end unit, then the band cells that lie past the line's end; for "abcd" with band
  // 2..6 that gives {2, 4, 2}.
  ColumnRange expected;
};

// Each BandCase runs on a fresh document whose first line is the case's line.
class BandTest : public SelectionTest, public ::testing::WithParamInterface<BandCase> {};

TEST_P(BandTest, TakesTheUnitsInsideTheBand) {
  const BandCase& c = GetParam();
  // The second line gives the pane a full-width line below, while the band stays on row 0.
  SetText({c.line, u"0123456789"});
  CMyEditView& v = Pane();
  // Both corners use Y(0), so the band covers one row and the selection has exactly one range.
  v.SelectColumnRange(X(v, c.from), Y(0), X(v, c.to), Y(0));
  ASSERT_TRUE(Sel().IsColumn()) << c.name;
  ASSERT_EQ(Sel().ranges.size(), 1u) << c.name;
  EXPECT_EQ(Sel().ranges[0], c.expected) << c.name;
  // The caret never ends beyond its line.
  EXPECT_LE(v.CaretPos().column, std::int32_t(c.line.size())) << c.name;
}

// As these cases show, a unit whose left edge falls in the band is taken, while a band lying
// wholly inside one tab or wide unit takes that unit. The two units of a surrogate pair are never
// split: {1, 3} covers both.
INSTANTIATE_TEST_SUITE_P(
    Ranges, BandTest,
    ::testing::Values(BandCase{"inside", u"abcdefgh", 2, 5, {2, 5, 0}},
                      BandCase{"past the end", u"abcd", 2, 6, {2, 4, 2}},
                      // An empty range holds the band's left edge as a column index and its width.
                      BandCase{"ends at the band", u"ab", 2, 5, {2, 2, 3}},
                      BandCase{"ends before the band", u"a", 3, 5, {3, 3, 2}},
                      BandCase{"empty line", u"", 4, 5, {4, 4, 1}},
                      BandCase{"tab before", u"\tb", 2, 5, {1, 2, 0}},
                      BandCase{"narrow band inside a tab", u"\tb", 1, 2, {0, 1, 0}},
                      BandCase{"narrow band in a wide unit", u"中文字", 1, 2, {0, 1, 0}},
                      BandCase{"wide units", u"中文字", 1, 3, {1, 2, 0}},
                      BandCase{"a pair stays whole", u"a\U0001F600b", 1, 3, {1, 3, 0}}),
    [](const ::testing::TestParamInfo<BandCase>& i) {
      // Parameter names may only hold letters, digits and underscores, so each space becomes an
      // underscore.
      std::string n = i.param.name;
      for (char& ch : n)
        if (ch == ' ') ch = '_';
      return n;
    });

// Walks a column block from the Alt drag through Copy, where rows are padded and end with LF, to a
// paste that appends lines and undoes as a single step.
TEST_F(SelectionTest, AltDragMakesAColumnBlockThatCopiesPaddedRowsWithLineFeeds) {
  SetText({u"abcdef", u"ab", u"abcdefgh"});
  CMyEditView& v = Pane();
  // KeyMods fields are, in order, Shift, Ctrl and Alt, as the other tests here use them.
  const KeyMods alt{false, false, true};
  v.OnLButtonDown(X(v, 1), Y(0), alt);
  v.OnMouseMove(X(v, 4), Y(2), alt, true);
  EXPECT_TRUE(Sel().band.active);
  // While the button is still down, the paint frame marks the selection as being dragged.
  EXPECT_TRUE(v.MakeFrame().selection.dragging);
  v.OnLButtonUp(X(v, 4), Y(2), alt);
  ASSERT_TRUE(Sel().IsColumn());
  EXPECT_EQ(Sel().firstLine, 0);
  EXPECT_EQ(Sel().lastLine, 2);
  // Row 1 is "ab": the band 1..4 takes unit 1 ("b") and leaves 2 cells past the end of the line.
  EXPECT_EQ(Sel().ranges[1], (ColumnRange{1, 2, 2}));
  const PaintFrame f = v.MakeFrame();
  EXPECT_EQ(f.selection.kind, SelectionExtent::Kind::Column);
  EXPECT_EQ(f.selection.leftX, kCell);
  EXPECT_EQ(f.selection.rightX, 4 * kCell);
  EXPECT_EQ(f.selection.end.line, 2);
  EXPECT_EQ(v.CaretPos(), (TextPos{2, 4}));
  ASSERT_TRUE(v.OnCommand(cmd::kCopy));
  // On the clipboard the short row is padded with spaces to the band's width of 3, and every row,
  // including the last, ends in LF.
  EXPECT_EQ(clip.text, u"bcd\nb  \nbcd\n");
  EXPECT_TRUE(clip.columnBlock);
  EXPECT_EQ(Selected(v), u"bcd\r\nb\r\nbcd\r\n");  // inside the program: CR LF, no padding

  // Pasted at the end of the last line: the block makes the lines it lacks.
  v.ClearSelection();
  // Column 8 is the end of "abcdefgh", so the first block row is appended there and the later rows
  // fall on lines that do not exist yet.
  v.SetCaretPos({2, 8});
  ASSERT_TRUE(v.OnCommand(cmd::kPaste));
  // The new lines are filled with tabs up to the paste column, and the padding spaces from the
  // clipboard row "b  " are kept. The caret ends after "bcd" on the last new line, at {4, 5}.
  EXPECT_EQ(Lines(), (std::vector<std::u16string>{u"abcdef", u"ab", u"abcdefghbcd", u"\t\tb  ", u"\t\tbcd"}));
  EXPECT_EQ(v.CaretPos(), (TextPos{4, 5}));
  ASSERT_TRUE(session.Doc().Edits().Undo());  // one step
  EXPECT_EQ(Lines(), (std::vector<std::u16string>{u"abcdef", u"ab", u"abcdefgh"}));
}

// Alt with Shift also starts a band, and a later Shift click without Alt extends the band instead
// of making a stream selection.
TEST_F(SelectionTest, AltShiftDragAlsoMakesABandAndShiftClickContinuesIt) {
  SetText({u"0123456789", u"0123456789", u"0123456789"});
  CMyEditView& v = Pane();
  const KeyMods altShift{true, false, true};
  v.OnLButtonDown(X(v, 2), Y(0), altShift);
  v.OnMouseMove(X(v, 5), Y(1), altShift, true);
  v.OnLButtonUp(X(v, 5), Y(1), altShift);
  ASSERT_TRUE(Sel().IsColumn());
  // Columns 2..5 on rows 0 and 1 of identical lines give two equal ranges.
  EXPECT_EQ(Sel().ranges, (std::vector<ColumnRange>{{2, 5, 0}, {2, 5, 0}}));
  // Shift+click keeps the anchor corner (top left) and moves the other one.
  v.OnLButtonDown(X(v, 7), Y(2), KeyMods{true, false, false});
  // The top-left corner at column 2, row 0 stays put, so the block grows to rows 0..2 and columns
  // 2..7.
  v.OnLButtonUp(X(v, 7), Y(2), KeyMods{true, false, false});
  EXPECT_EQ(Sel().ranges, (std::vector<ColumnRange>{{2, 7, 0}, {2, 7, 0}, {2, 7, 0}}));
}

// Alt+C mode is checked as a menu command, shows the cross cursor, extends by arrow keys into
// virtual space, and ends with Enter, Escape or a refusal under word wrap.
TEST_F(SelectionTest, KeyboardColumnSelectionExtendsWithArrowsAndEndsInsideTheLine) {
  SetText({u"abcdef", u"ab"});
  CMyEditView& v = Pane();
  v.SetCaretPos({0, 1});
  ASSERT_TRUE(v.OnCommand(cmd::kColumnSelect));
  EXPECT_TRUE(v.KeyboardColumnSelection());
  EXPECT_TRUE(v.UpdateCommand(cmd::kColumnSelect)->checked);
  EXPECT_EQ(hosts.back()->cursor, WindowCursor::Cross);
  EXPECT_TRUE(v.OnCommand(cmd::kDown));
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(v.OnCommand(cmd::kRight));
  EXPECT_EQ(v.VirtualCols(), 2);  // past the end of "ab"
  // The block exists while the keys move its corner, not only after Enter.
  EXPECT_EQ(Sel().ranges, (std::vector<ColumnRange>{{1, 4, 0}, {1, 2, 2}}));
  // Enter ends the mode but keeps the block as a column selection.
  EXPECT_TRUE(v.OnKeyDown(vk::kReturn, {}));
  EXPECT_FALSE(v.KeyboardColumnSelection());
  ASSERT_TRUE(Sel().IsColumn());
  EXPECT_EQ(Sel().ranges, (std::vector<ColumnRange>{{1, 4, 0}, {1, 2, 2}}));
  // On leaving the mode the caret is pulled back to the end of "ab" and its virtual columns drop
  // to zero.
  EXPECT_EQ(v.CaretPos(), (TextPos{1, 2}));
  EXPECT_EQ(v.VirtualCols(), 0);
  // Escape drops a band; word wrap refuses the command with its message.
  v.OnCommand(cmd::kColumnSelect);
  // A new block is started so that Escape has one to drop.
  v.OnCommand(cmd::kUp);
  v.OnKeyDown(vk::kEscape, {});
  EXPECT_TRUE(Sel().Empty());
  // With word wrap on, Alt+C is refused: the expected box is answered Ok, and the mode stays off.
  WrapAt(40);
  hp.boxes.Expect(ids::kRefusedInWordWrap, Answer::Ok);
  v.OnCommand(cmd::kColumnSelect);
  EXPECT_FALSE(v.KeyboardColumnSelection());
}

// Alt+C, then Shift+arrows: the block drawn is the block Copy, Cut and
// Delete take, without Enter first.
TEST_F(SelectionTest, KeyboardColumnBlockIsWhatCopyCutAndDeleteTake) {
  // One command per case, with the clipboard text and document lines expected after it.
  struct Case {
    const char* name;
    CommandId command;
    std::u16string clipboard;
    std::vector<std::u16string> lines;
  };
  const std::vector<Case> cases = {
      {"copy", cmd::kCopy, u"bcd\nfgh\n", {u"abcde", u"efghi", u"ijk"}},
      {"cut", cmd::kCut, u"bcd\nfgh\n", {u"ae", u"ei", u"ijk"}},
      {"delete", cmd::kDeleteSelection, u"", {u"ae", u"ei", u"ijk"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetText({u"abcde", u"efghi", u"ijk"});
    // Cleared each time, so the Delete case shows that nothing was written.
    clip.text.clear();
    CMyEditView& v = Pane();
    v.SetCaretPos({0, 1});
    ASSERT_TRUE(v.OnCommand(cmd::kColumnSelect));
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(v.OnCommand(cmd::kShiftRight));
    ASSERT_TRUE(v.OnCommand(cmd::kShiftDown));
    // The command must already be enabled while the block exists only as an open Alt+C band.
    ASSERT_TRUE(v.UpdateCommand(c.command)->enabled);
    ASSERT_TRUE(v.OnCommand(c.command));
    EXPECT_FALSE(v.KeyboardColumnSelection());
    EXPECT_EQ(std::u16string_view(clip.text), c.clipboard);
    EXPECT_EQ(Lines(), c.lines);
  }
}

// A selection whose copy for the clipboard does not fit in memory: the
// out-of-memory message, the clipboard and the document as they were (a Cut
// keeps its text), and the program goes on. Without the limit it copies.
TEST_F(SelectionTest, CopyAndCutWithoutMemoryForTheCopyChangeNothing) {
  // 4,096 lines of 8,192 units: 64 MiB of UTF-16 for the clipboard.
  SetText(std::vector<std::u16string>(4096, std::u16string(8192, u'x')));
  // Each of the four commands runs against the same pane and the same full selection.
  CMyEditView& v = Pane();
  struct Case {
    const char* name;
    CommandId command;
  } cases[] = {{"copy", cmd::kCopy}, {"cut", cmd::kCut}, {"append copy", cmd::kAppendCopy},
               {"append cut", cmd::kAppendCut}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A known prior clipboard content, so a partial or failed write would show as a change.
    clip.text = u"before";
    clip.hasText = true;
    // Select All again before each command, so every case copies the whole 64 MiB document.
    v.OnCommand(cmd::kSelectAll);
    // The command runs with the limit at 24 MiB, below the 64 MiB its UTF-16 copy needs, and the
    // lambda reports whether everything stayed as it was.
    EXPECT_TRUE(HoldsUnderLimit(24 * kMiB, [&] {
      // Expects exactly one out-of-memory box, answered Ok, with the Stop icon.
      hp.boxes.Expect({ids::kOutOfMemory, Answer::Ok, false, Buttons::Ok, Icon::Stop, {}});
      v.OnCommand(c.command);
      const TextBuffer& b = session.Doc().Buffer();
      // True only if the box came as expected, the clipboard still holds "before", and the
      // document kept all 4,096 full lines without being marked modified.
      return hp.boxes.Failures().empty() && clip.text == u"before" && b.LineCount() == 4096 &&
             b.LineLength(4095) == 8192 && !session.Doc().IsModified();
    }));
  }
  // Outside the limit the same selection copies.
  ASSERT_TRUE(v.OnCommand(cmd::kCopy));
  // There are 4,096 lines of 8,192 units plus 4,095 LFs between them, with none after the last
  // line: 4,096 × 8,193 − 1.
  EXPECT_EQ(clip.text.size(), 4096u * 8193u - 1);
}

// The first use of the command stores a place and checks the command. The second use selects from
// that place to the caret.
TEST_F(SelectionTest, BeginEndCommandsSelectFromTheStoredPlace) {
  std::vector<std::u16string> lines(40, u"0123456789");
  SetText(lines);
  CMyEditView& v = Pane();
  v.SetCaretPos({1, 2});
  // Stores {1, 2}; nothing is selected yet.
  v.OnCommand(cmd::kBeginEndSelection);
  EXPECT_TRUE(v.UpdateCommand(cmd::kBeginEndSelection)->checked);
  v.SetCaretPos({3, 4});
  v.OnCommand(cmd::kBeginEndSelection);
  EXPECT_EQ(Selected(v), u"23456789\r\n0123456789\r\n0123");
  EXPECT_FALSE(v.UpdateCommand(cmd::kBeginEndSelection)->checked);
  // The column form survives scrolling between its two uses.
  v.SetCaretPos({2, 1});
  v.OnCommand(cmd::kBeginEndColumnSelection);
  v.SetCaretPos({30, 3});
  // This confirms that a scroll really happened between the two uses.
  EXPECT_GT(v.FirstRow(), 0);
  v.OnCommand(cmd::kBeginEndColumnSelection);
  ASSERT_TRUE(Sel().IsColumn());
  EXPECT_EQ(Sel().firstLine, 2);
  EXPECT_EQ(Sel().lastLine, 30);
  // Each row takes columns 1..3, the stored column and the caret's column.
  EXPECT_EQ(Sel().ranges.front(), (ColumnRange{1, 3, 0}));
}

// ---------------------------------------------------------------- the mouse

TEST_F(SelectionTest, ClicksSelectCharactersWordsAndLines) {
  // Covers character drags, Shift extension, word selection by double click and word drag, triple
  // click, gutter line selection, and Ctrl+click.
  SetText({u"alpha beta, gamma", u"second line", u"third"});
  CMyEditView& v = Pane();
  v.OnLButtonDown(X(v, 2), Y(0), {});
  v.OnMouseMove(X(v, 8), Y(0), {}, true);
  v.OnLButtonUp(X(v, 8), Y(0), {});
  // Columns 2..8 of "alpha beta, gamma" are units 2..8.
  EXPECT_EQ(Selected(v), u"pha be");
  v.OnLButtonDown(X(v, 3), Y(1), KeyMods{true, false, false});  // Shift extends from the anchor
  v.OnLButtonUp(X(v, 3), Y(1), KeyMods{true, false, false});
  // The anchor at {0, 2} is kept, and the end moves to {1, 3}.
  EXPECT_EQ(Selected(v), u"pha beta, gamma\r\nsec");
  EXPECT_TRUE(Sel().forward);
  // A double click takes the word and a drag grows by words; a delimiter is a word alone.
  v.OnLButtonDown(X(v, 7), Y(0), {});
  v.OnLButtonUp(X(v, 7), Y(0), {});
  v.OnLButtonDblClk(X(v, 7), Y(0), {});
  EXPECT_EQ(Selected(v), u"beta");
  // Column 14 lies inside "gamma", so the end snaps to that word's end at unit 17.
  v.OnMouseMove(X(v, 14), Y(0), {}, true);
  EXPECT_EQ(Selected(v), u"beta, gamma");
  // Dragging left of the anchor word keeps all of "beta" and grows back to the start of "alpha",
  // so the selection turns backward.
  v.OnMouseMove(X(v, 1), Y(0), {}, true);
  EXPECT_EQ(Selected(v), u"alpha beta");
  EXPECT_FALSE(Sel().forward);
  v.OnLButtonUp(X(v, 1), Y(0), {});
  // The third press of a triple click takes the whole line with its break.
  hp.clock.Advance(100);
  // The earlier double click was on row 0, so this press on row 1 only places the caret.
  v.OnLButtonDown(X(v, 3), Y(1), {});
  EXPECT_EQ(Selected(v), u"");  // not a triple click: the double click was elsewhere
  v.OnLButtonUp(X(v, 3), Y(1), {});
  v.OnLButtonDblClk(X(v, 3), Y(1), {});
  hp.clock.Advance(100);
  v.OnLButtonDown(X(v, 3), Y(1), {});
  v.OnLButtonUp(X(v, 3), Y(1), {});
  EXPECT_EQ(Selected(v), u"second line\r\n");
  // In the gutter a press selects the line and a drag extends by lines.
  v.OnLButtonDown(2, Y(0), {});
  EXPECT_EQ(Selected(v), u"alpha beta, gamma\r\n");
  // x = 2 lies in the gutter left of TextLeft. The drag takes whole lines, and the last line adds
  // no break because it has none.
  v.OnMouseMove(2, Y(2), {}, true);
  v.OnLButtonUp(2, Y(2), {});
  EXPECT_EQ(Selected(v), u"alpha beta, gamma\r\nsecond line\r\nthird");
  // A plain click outside drops the selection; Ctrl+click selects the word.
  v.SelectRange({0, 0}, {0, 3});
  // The click outside the selected "alp" clears the selection.
  v.OnLButtonDown(X(v, 1), Y(2), {});
  v.OnLButtonUp(X(v, 1), Y(2), {});
  EXPECT_TRUE(Sel().Empty());
  v.OnLButtonDown(X(v, 1), Y(1), KeyMods{false, true, false});
  v.OnLButtonUp(X(v, 1), Y(1), KeyMods{false, true, false});
  EXPECT_EQ(Selected(v), u"second");
}

// Dragging below the client area starts a scroll timer. Each tick scrolls one row and moves the
// selection's end with it, and releasing the button stops the timer.
TEST_F(SelectionTest, DraggingBelowTheWindowScrollsAndExtends) {
  std::vector<std::u16string> lines;
  for (int i = 0; i < 50; ++i) lines.push_back(u"line");
  SetText(lines);
  CMyEditView& v = Pane();
  RecordingWindowHost& host = *hosts.back();
  v.OnLButtonDown(X(v, 1), Y(0), {});
  // The y value is 10 pixels under the client area.
  v.OnMouseMove(X(v, 2), host.ClientHeight() + 10, {}, true);
  ASSERT_TRUE(host.timers.count(kTimerScrollDown));
  const std::int32_t before = Sel().end.line;
  // Two ticks give two rows of scrolling and two more lines of selection.
  v.OnTimer(kTimerScrollDown);
  v.OnTimer(kTimerScrollDown);
  EXPECT_EQ(v.FirstRow(), 2);
  EXPECT_EQ(Sel().end.line, before + 2);
  // Releasing the button must kill the timer. A tick arriving later must not scroll.
  v.OnLButtonUp(X(v, 2), host.ClientHeight() + 10, {});
  EXPECT_FALSE(host.timers.count(kTimerScrollDown));
  v.OnTimer(kTimerScrollDown);  // a late tick does nothing
  EXPECT_EQ(v.FirstRow(), 2);
}

// Without a selection, the menu offers Paste, Paste Column, link commands when the press is on a
// URL, selection commands, and Alt+C. Under word wrap the link part is absent in the menu-key case
// tested here, and Alt+C is absent too.
TEST_F(SelectionTest, ContextMenuFollowsTheSelectionTheLinkAndWordWrap) {
  SetText({u"see http://example.org here", u"plain"});
  CMyEditView& v = Pane();
  v.SetCaretPos({1, 2});
  // Column 6 is inside the URL that starts at unit 4.
  v.OnRButtonDown(X(v, 6), Y(0));  // no selection: the caret goes to the press
  EXPECT_EQ(v.CaretPos(), (TextPos{0, 6}));
  CMyEditView::ContextMenuPlace m = v.ContextMenu(X(v, 6), Y(0));
  // A default-constructed CommandId stands for a separator in the menu list.
  constexpr CommandId kSeparator{};
  // The press on the link adds Go To URL and Copy URL between separators.
  EXPECT_EQ(m.commands, (std::vector<CommandId>{cmd::kPaste, cmd::kPasteColumn, kSeparator, cmd::kGoToUrl,
                                                cmd::kCopyUrl, kSeparator, cmd::kSelectWord, cmd::kSelectLine,
                                                cmd::kSelectAll, kSeparator, cmd::kColumnSelect}));
  EXPECT_EQ(m.x, X(v, 6));
  v.SetCaretPos({1, 2});
  // The caret is on "plain", so no link commands appear. Wrapping removes Alt+C and its separator.
  WrapAt(60);
  m = v.ContextMenu(-1, -1);  // the menu key: below the caret
  EXPECT_EQ(m.commands, (std::vector<CommandId>{cmd::kPaste, cmd::kPasteColumn, kSeparator, cmd::kSelectWord,
                                                cmd::kSelectLine, cmd::kSelectAll}));
  // (−1, −1) places the menu at the bottom of the caret's row 1: Y(1) − kLine / 2 + kLine = 2 ×
  // kLine.
  EXPECT_EQ(m.y, Y(1) - kLine / 2 + kLine);
  v.OnCommand(cmd::kSelectAll);
  v.OnRButtonDown(X(v, 1), Y(0));  // with a selection the caret stays
  // With a selection, the menu opens with Cut.
  EXPECT_EQ(v.ContextMenu(0, 0).commands.front(), cmd::kCut);
}

// ---------------------------------------------------------------- clipboard

TEST_F(SelectionTest, CopyCutAndAppendFollowTheSelection) {
  // Copy does nothing without a selection. An Append Cut after a column copy drops the column
  // marker, and a refused clipboard write keeps the text of a Cut.
  SetText({u"one two", u"three"});
  CMyEditView& v = Pane();
  // With no selection, Copy is disabled and a direct call writes nothing.
  EXPECT_FALSE(v.UpdateCommand(cmd::kCopy)->enabled);
  v.OnCommand(cmd::kCopy);  // no selection: nothing
  EXPECT_EQ(clip.writes, 0);
  v.SelectRange({0, 4}, {1, 2});
  v.OnCommand(cmd::kCopy);
  // The stream copy uses LF and has no trailing break.
  EXPECT_EQ(clip.text, u"two\nth");
  EXPECT_FALSE(clip.columnBlock);
  // Append after a column copy: plain text without the marker.
  v.SelectColumnRange(X(v, 0), Y(0), X(v, 2), Y(1));
  // The band covers columns 0..2 on both lines: "on" and "th".
  v.OnCommand(cmd::kCopy);
  EXPECT_TRUE(clip.columnBlock);
  v.SelectRange({1, 0}, {1, 5});
  v.OnCommand(cmd::kAppendCut);
  EXPECT_EQ(clip.text, u"on\nth\nthree");
  EXPECT_FALSE(clip.columnBlock);
  EXPECT_EQ(Lines(), (std::vector<std::u16string>{u"one two", u""}));
  // A clipboard that cannot be written keeps the text of a cut.
  clip.refuse = true;
  v.SelectRange({0, 0}, {0, 3});
  // The clipboard refuses the write, so "one" must stay in the document.
  v.OnCommand(cmd::kCut);
  EXPECT_EQ(Lines()[0], u"one two");
}

// One paste scenario: clipboard text, column flag, word wrap, and the lines and caret expected
// afterwards.
struct PasteCase {
  const char* name;
  std::u16string clipboard;
  bool column;
  bool wrap;
  std::vector<std::u16string> expected;
  // The caret expected after the paste.
  TextPos caret;
};

// Each PasteCase pastes into "abc", "de" at caret {0, 1} and then undoes.
class PasteTest : public SelectionTest, public ::testing::WithParamInterface<PasteCase> {};

// Checks the lines and caret after the paste, and that one Undo restores the original two lines.
TEST_P(PasteTest, InsertsAtTheCaret) {
  const PasteCase& c = GetParam();
  SetText({u"abc", u"de"});
  if (c.wrap) WrapAt(40);
  CMyEditView& v = Pane();
  v.SetCaretPos({0, 1});
  // The text arrives as if another program copied it, marked as a column block when c.column is
  // set.
  clip.CopiedElsewhere(c.clipboard, c.column);
  ASSERT_TRUE(v.OnCommand(cmd::kPaste)) << c.name;
  EXPECT_EQ(Lines(), c.expected) << c.name;
  EXPECT_EQ(v.CaretPos(), c.caret) << c.name;
  // A single Undo must remove the whole paste.
  session.Doc().Edits().Undo();
  EXPECT_EQ(Lines(), (std::vector<std::u16string>{u"abc", u"de"})) << c.name;
}

// LF, CR LF and a lone CR all break lines, and a trailing CR makes one more line. A column block
// inserts "XY" and "Z" at column 1 of successive lines. Under word wrap the same block goes in as
// plain lines, ending at {2, 0}.
INSTANTIATE_TEST_SUITE_P(
    Results, PasteTest,
    ::testing::Values(PasteCase{"lf", u"X\nY", false, false, {u"aX", u"Ybc", u"de"}, {1, 1}},
                      PasteCase{"cr lf", u"X\r\nY", false, false, {u"aX", u"Ybc", u"de"}, {1, 1}},
                      PasteCase{"cr", u"X\rY\r", false, false, {u"aX", u"Y", u"bc", u"de"}, {2, 0}},
                      PasteCase{"column", u"XY\nZ\n", true, false, {u"aXYbc", u"dZe"}, {1, 2}},
                      PasteCase{"column under word wrap", u"XY\nZ\n", true, true, {u"aXY", u"Z", u"bc", u"de"}, {2, 0}}),
    [](const ::testing::TestParamInfo<PasteCase>& i) {
      std::string n = i.param.name;
      for (char& ch : n)
        if (ch == ' ') ch = '_';
      return n;
    });

// With virtual space, the paste fills the gap, and a column block replaces a band's units row by
// row. Paste Column also replaces a stream selection, and an empty clipboard or a read-only buffer
// makes every paste and cut do nothing.
TEST_F(SelectionTest, PasteFillsVirtualSpaceAndReplacesSelections) {
  options.virtualSpace = true;
  SetText({u"ab", u"0123456789"});
  CMyEditView& v = Pane();
  // Column 6 is four cells past the end of "ab", so the caret takes 4 virtual columns.
  v.OnLButtonDown(X(v, 6), Y(0), {});
  v.OnLButtonUp(X(v, 6), Y(0), {});
  EXPECT_EQ(v.VirtualCols(), 4);
  clip.CopiedElsewhere(u"Z");
  v.OnCommand(cmd::kPaste);
  EXPECT_EQ(Lines()[0], u"ab\t  Z");  // blanks by the tab rules; blanks and text in one step
  session.Doc().Edits().Undo();
  EXPECT_EQ(Lines()[0], u"ab");
  // A column block over a column selection replaces the band's units row by row.
  v.SelectColumnRange(X(v, 2), Y(1), X(v, 4), Y(1));
  ASSERT_TRUE(Sel().IsColumn());
  // Columns 2..4 of "0123456789" are units 2..4 ("23").
  EXPECT_EQ(Sel().ranges, (std::vector<ColumnRange>{{2, 4, 0}}));
  // The block "XY" replaces "23".
  clip.CopiedElsewhere(u"XY\n", true);
  v.OnCommand(cmd::kPaste);
  EXPECT_EQ(Lines()[1], u"01XY456789");
  // Paste Column replaces the stream selection "01" with the block that is still on the clipboard.
  v.SelectRange({1, 0}, {1, 2});
  v.OnCommand(cmd::kPasteColumn);
  EXPECT_EQ(Lines()[1], u"XYXY456789");
  // Nothing on the clipboard, or a read-only document: nothing happens.
  clip.CopiedNonText();
  // A clipboard holding only non-text data disables Paste, and a direct call does nothing.
  EXPECT_FALSE(v.UpdateCommand(cmd::kPaste)->enabled);
  EXPECT_FALSE(v.Paste(false));
  clip.CopiedElsewhere(u"Q");
  // With text available again, a read-only buffer still blocks Paste and Cut.
  session.Doc().Buffer().SetEditingPrevented(true);
  EXPECT_FALSE(v.UpdateCommand(cmd::kPaste)->enabled);
  EXPECT_FALSE(v.Paste(false));
  EXPECT_FALSE(v.CutSelection(false));
  EXPECT_EQ(Lines()[1], u"XYXY456789");
}

// Select All puts the caret at the document's end, and its copy has no trailing break. Replacing a
// selection is one undo step and leaves the new text selected, and word and line commands select
// from the caret.
TEST_F(SelectionTest, SelectAllCopiesAndTheSelectionRequestsReplaceAsOneStep) {
  SetText({u"first", u"second"});
  CMyEditView& v = Pane();
  v.OnCommand(cmd::kSelectAll);
  // The end of "second" is {1, 6}.
  EXPECT_EQ(v.CaretPos(), (TextPos{1, 6}));
  v.OnCommand(cmd::kCopy);
  // The lines are joined by LF, with no break after the last one.
  EXPECT_EQ(clip.text, u"first\nsecond");
  v.SelectRange({0, 1}, {0, 4});
  EXPECT_EQ(v.GetSelectedText(), u"irs");
  // The replacement ends up selected, as the next check shows, and undoes as one step.
  ASSERT_TRUE(v.ReplaceSelection(u"IRST", false, true));
  EXPECT_EQ(Lines()[0], u"fIRSTt");
  // The inserted "IRST" is now the selection.
  EXPECT_EQ(v.GetSelectedText(), u"IRST");
  // One Undo restores "first".
  session.Doc().Edits().Undo();
  EXPECT_EQ(Lines()[0], u"first");
  v.SetCaretPos({1, 2});
  v.OnCommand(cmd::kSelectWord);
  EXPECT_EQ(v.GetSelectedText(), u"second");
  v.OnCommand(cmd::kSelectLine);
  EXPECT_EQ(v.GetSelectedText(), u"second");  // the last line: its text only
  v.ClearSelection(-1);
  EXPECT_EQ(v.CaretPos(), (TextPos{1, 0}));
}

// The marked-line commands work on lines flagged with SetMark. Each copied line ends in LF, and a
// cut removes the lines and their marks in one undo step.
TEST_F(SelectionTest, MarkedLinesAreCopiedCutAndDeletedAsOneStep) {
  SetText({u"a", u"b", u"c", u"d"});
  CMyEditView& v = Pane();
  TextBuffer& b = session.Doc().Buffer();
  EXPECT_FALSE(v.UpdateCommand(cmd::kCopyMarkedLines)->enabled);
  // Lines "b" and "d" are marked.
  b.SetMark(1, true);
  b.SetMark(3, true);
  v.OnCommand(cmd::kCopyMarkedLines);
  // Each marked line is copied with its own LF, including the last one.
  EXPECT_EQ(clip.text, u"b\nd\n");
  v.OnCommand(cmd::kCutMarkedLines);
  // Removing "b" and "d" leaves "a", "c" and an empty last line.
  EXPECT_EQ(Lines(), (std::vector<std::u16string>{u"a", u"c", u""}));
  // Cut clears the marks of the removed lines.
  EXPECT_EQ(b.MarkedLineCount(), 0);
  session.Doc().Edits().Undo();
  EXPECT_EQ(Lines(), (std::vector<std::u16string>{u"a", u"b", u"c", u"d"}));
}

// Copy URL needs the caret inside a link.
TEST_F(SelectionTest, CopyUrlTakesTheLinkAtTheCaretOrBeeps) {
  SetText({u"go to https://example.org/x now"});
  CMyEditView& v = Pane();
  // Column 2 is in "go to", not in the URL, so the command only beeps.
  v.SetCaretPos({0, 2});
  v.OnCommand(cmd::kCopyUrl);
  EXPECT_EQ(hp.boxes.Beeps().size(), 1u);
  // Column 12 is inside the URL that starts at unit 6.
  v.SetCaretPos({0, 12});
  v.OnCommand(cmd::kCopyUrl);
  EXPECT_EQ(clip.text, u"https://example.org/x");
}

// While the listener is registered, text copied by others is appended as new lines. The pane's own
// copies and non-text data add nothing, and removing the listener stops the appending.
TEST_F(SelectionTest, MonitorAppendsWhatOthersCopyButNotItsOwnOrNonText) {
  SetText({u"log"});
  CMyEditView& v = Pane();
  // The listener passes on the origin of each change, which is how the pane can tell its own copy
  // from another program's.
  const std::int32_t id = clip.AddListener([&v](const void* origin) { v.ClipboardChangedWhileMonitored(origin); });
  // "one\ntwo" becomes two new lines after "log".
  clip.CopiedElsewhere(u"one\ntwo");
  EXPECT_EQ(Lines(), (std::vector<std::u16string>{u"log", u"one", u"two"}));
  v.SelectRange({0, 0}, {0, 3});
  v.OnCommand(cmd::kCopy);  // its own copy
  clip.CopiedNonText();     // an image: no empty line is added
  // Neither the pane's own copy nor the image added a line.
  EXPECT_EQ(Lines(), (std::vector<std::u16string>{u"log", u"one", u"two"}));
  session.Doc().Edits().Undo();  // one step
  EXPECT_EQ(Lines(), (std::vector<std::u16string>{u"log"}));
  // Once the listener is removed, later copies leave the document alone.
  clip.RemoveListener(id);
  clip.CopiedElsewhere(u"x");
  EXPECT_EQ(Lines(), (std::vector<std::u16string>{u"log"}));
}

// Dragging only offers a primary selection, and its text is made when a paste asks for it. Once
// the panes are gone, reading it fails.
TEST_F(SelectionTest, ThePrimarySelectionIsMadeOnlyWhenAskedAndMiddleClickPastesIt) {
  SetText({u"alpha beta", u"gamma"});
  CMyEditView& v = Pane();
  v.OnLButtonDown(X(v, 0), Y(0), {});
  // The drag passes through each cell from 1 to 5, selecting "alpha".
  for (int c = 1; c <= 5; ++c) v.OnMouseMove(X(v, c), Y(0), {}, true);
  v.OnLButtonUp(X(v, 5), Y(0), {});
  // At least one offer was made, yet primaryMade stays 0 until a reader asks for the text.
  EXPECT_GE(clip.offers, 1);
  EXPECT_EQ(clip.primaryMade, 0);  // nothing copied while dragging
  // Middle click at the end of "gamma" pastes the primary selection there, making its text once.
  v.OnMButtonDown(X(v, 5), Y(1));
  EXPECT_EQ(Lines()[1], u"gammaalpha");
  EXPECT_EQ(clip.primaryMade, 1);
  // A pane that is gone gives nothing.
  views.clear();
  // No pane is left to supply the text, so the read reports failure.
  bool read = clip.ReadPrimarySelection([](std::u16string_view, bool) {});
  EXPECT_FALSE(read);
}

// ---------------------------------------------------------------- drag and drop

// Plays the window system's drag loop: the drop lands where the test says.
class FakeDragHost final : public CMyEditView::DragHost {
 public:
  // Stands for the drop target. It gets the dragged text, whether it is a column block, and
  // whether a move is allowed, and returns the effect the drop had.
  std::function<CMyEditView::DropEffect(std::u16string_view, bool, bool)> drop;
  std::u16string dragged;
  bool allowedMove = false;
  // Records what was dragged and whether a move was allowed, then lets the test's drop decide the
  // effect.
  CMyEditView::DropEffect DoDragDrop(const ClipboardFill& fill, bool column, bool allowMove) override {
    dragged = FillText(fill);
    allowedMove = allowMove;
    // With no drop set, the drag ends with no effect.
    return drop ? drop(dragged, column, allowMove) : CMyEditView::DropEffect::None;
  }
};

// Drags go through FakeDragHost, and drops come from Data, which marks them as coming from this
// document.
class DragTest : public SelectionTest {
 protected:
  // Press, move 10 pixels and release. In these tests that is what makes the view hand the
  // selection to the host, as host.dragged shows.
  void Drag(CMyEditView& v, std::int32_t fromColumn, std::int32_t row) {
    v.SetDragHost(&host);
    v.OnLButtonDown(X(v, fromColumn), Y(row), {});
    // The move is along the same row, 10 pixels to the right of the press.
    v.OnMouseMove(X(v, fromColumn) + 10, Y(row), {}, true);
    v.OnLButtonUp(X(v, fromColumn) + 10, Y(row), {});
  }
  // Builds a drop whose source document is this one, so the view treats it as a drag within the
  // same document.
  CMyEditView::DropData Data(std::u16string_view text, bool column = false) {
    CMyEditView::DropData d;
    d.text = text;
    d.columnBlock = column;
    // Pointing at this document is what tells a drop that it comes from inside the document.
    d.sourceDoc = &session.Doc();
    return d;
  }
  FakeDragHost host;
};

// A move within the document undoes as one step and leaves the moved text selected. A drop on the
// selection itself changes nothing, and a click in the selection without a drag only places the
// caret.
TEST_F(DragTest, MovingTextInsideTheDocumentIsOneStepAndDroppingOnItselfDoesNothing) {
  SetText({u"one two three"});
  CMyEditView& v = Pane();
  v.SelectRange({0, 4}, {0, 7});
  // Drops at column 13, the end of the line.
  host.drop = [&](std::u16string_view text, bool column, bool) {
    return v.OnDrop(X(v, 13), Y(0), {}, Data(text, column));
  };
  Drag(v, 5, 0);
  EXPECT_EQ(host.dragged, u"two");
  // "two" leaves its place, so a double space remains, and it is appended at the end.
  EXPECT_EQ(Lines()[0], u"one  threetwo");
  EXPECT_EQ(v.GetSelectedText(), u"two");
  // One Undo brings back both the deletion and the insertion.
  session.Doc().Edits().Undo();
  EXPECT_EQ(Lines()[0], u"one two three");
  // Onto its own selection (or its edges): no change and no deletion.
  v.SelectRange({0, 4}, {0, 7});
  // Column 6 lies inside the selected "two" (units 4..7).
  host.drop = [&](std::u16string_view text, bool column, bool) {
    return v.OnDrop(X(v, 6), Y(0), {}, Data(text, column));
  };
  Drag(v, 5, 0);
  EXPECT_EQ(Lines()[0], u"one two three");
  // A click inside the selection without a drag places the caret.
  v.SelectRange({0, 4}, {0, 7});
  // A press and release at the same place starts no drag.
  v.OnLButtonDown(X(v, 5), Y(0), {});
  v.OnLButtonUp(X(v, 5), Y(0), {});
  EXPECT_TRUE(Sel().Empty());
  EXPECT_EQ(v.CaretPos(), (TextPos{0, 5}));
}

// With Ctrl, the drop copies. A column block is inserted row by row at the drop column and stays
// selected as a block.
TEST_F(DragTest, CopyWithCtrlAndColumnBlocksDropAsBlocks) {
  SetText({u"abcd", u"efgh", u"ijkl"});
  CMyEditView& v = Pane();
  v.SelectColumnRange(X(v, 1), Y(0), X(v, 3), Y(1));
  host.drop = [&](std::u16string_view text, bool column, bool) {
    return v.OnDrop(X(v, 4), Y(1), KeyMods{false, true, false}, Data(text, column));
  };
  Drag(v, 2, 0);
  // The dragged text keeps the block's LF-terminated rows.
  EXPECT_EQ(host.dragged, u"bc\nfg\n");
  EXPECT_EQ(Lines(), (std::vector<std::u16string>{u"abcd", u"efghbc", u"ijklfg"}));
  ASSERT_TRUE(Sel().IsColumn());
  EXPECT_EQ(Sel().firstLine, 1);
  EXPECT_EQ(Sel().ranges.front(), (ColumnRange{4, 6, 0}));
}

// A Move effect deletes the source, unless the document changed during the drag. A read-only
// document only offers copies and refuses any drop.
TEST_F(DragTest, TheSourceIsDeletedOnlyWhenUnchangedAndNeverInAReadOnlyDocument) {
  SetText({u"keep this"});
  CMyEditView& v = Pane();
  // Dropped elsewhere as a move: the source goes.
  v.SelectRange({0, 0}, {0, 5});
  // Reports a move without inserting anything, as a drop into another window would.
  host.drop = [](std::u16string_view, bool, bool) { return CMyEditView::DropEffect::Move; };
  Drag(v, 1, 0);
  EXPECT_EQ(Lines()[0], u"this");
  // The document changed during the drag's loop: nothing is deleted.
  v.SelectRange({0, 0}, {0, 2});
  // Edits the document inside the drag loop. Afterwards the view must keep "th", which was
  // selected before the drag.
  host.drop = [&](std::u16string_view, bool, bool) {
    session.Doc().Edits().InsertText({0, 4}, u"!", kUndoUser);
    return CMyEditView::DropEffect::Move;
  };
  Drag(v, 1, 0);
  EXPECT_EQ(Lines()[0], u"this!");
  // A read-only document only gives copies, and takes no drop.
  session.Doc().Buffer().SetEditingPrevented(true);
  // With editing prevented, the drag may offer only a copy.
  v.SelectRange({0, 0}, {0, 2});
  // Returns Move only if the view allowed it, so a wrongly allowed move would show as a deletion.
  host.drop = [](std::u16string_view, bool, bool allowMove) {
    return allowMove ? CMyEditView::DropEffect::Move : CMyEditView::DropEffect::Copy;
  };
  Drag(v, 1, 0);
  // The read-only view did not allow a move.
  EXPECT_FALSE(host.allowedMove);
  EXPECT_EQ(Lines()[0], u"this!");
  CMyEditView::DropData d = Data(u"x");
  // No source document means the drop comes from outside. A read-only document takes neither the
  // drag-over nor the drop.
  d.sourceDoc = nullptr;
  EXPECT_EQ(v.OnDragOver(X(v, 1), Y(0), {}, d), CMyEditView::DropEffect::None);
  EXPECT_EQ(v.OnDrop(X(v, 1), Y(0), {}, d), CMyEditView::DropEffect::None);
  EXPECT_EQ(Lines()[0], u"this!");
}

// A drop from outside shows a drop caret while hovering. Leaving hides it, and the drop inserts
// the text, selects it and hides the caret.
TEST_F(DragTest, ADropFromAnotherProgramIsInsertedAndSelectedWithTheDropCaretShownMeanwhile) {
  SetText({u"ab", u"cd"});
  CMyEditView& v = Pane();
  // A default DropData has no source document, as a drop from another program would.
  CMyEditView::DropData d;
  d.text = u"X\nY";
  // A drop from outside is offered as a move.
  EXPECT_EQ(v.OnDragOver(X(v, 1), Y(1), {}, d), CMyEditView::DropEffect::Move);
  ASSERT_TRUE(v.DropCaretRect());
  EXPECT_EQ(v.DropCaretRect()->left, X(v, 1));
  // Leaving hides the drop caret.
  v.OnDragLeave();
  EXPECT_FALSE(v.DropCaretRect());
  // "X\nY" is inserted at {1, 1}, splitting "cd".
  EXPECT_EQ(v.OnDrop(X(v, 1), Y(1), {}, d), CMyEditView::DropEffect::Move);
  EXPECT_EQ(Lines(), (std::vector<std::u16string>{u"ab", u"cX", u"Yd"}));
  // The inserted text is selected and reads back with CR LF.
  EXPECT_EQ(v.GetSelectedText(), u"X\r\nY");
  EXPECT_FALSE(v.DropCaretRect());
}

// A dropped image becomes an IMG tag with a path relative to the document and with its pixel size.
// A dropped text file is not taken.
TEST_F(DragTest, AnImageFileBecomesATagAndOtherFilesAreNotTaken) {
  TempDir dir;
  std::filesystem::create_directories(dir.Path() + "/img");
  // 24 bytes reach the end of the PNG header's width and height fields.
  std::string png(24, '\0');
  png.replace(0, 8, "\x89PNG\r\n\x1a\n");
  png[18] = 0x01;  // 300 × 200
  png[19] = 0x2C;
  png[23] = char(200);
  // The upper-case name checks that the tag keeps the file name's case.
  WriteBytes(dir.Path() + "/img/Logo.PNG", png);
  WriteBytes(dir.Path() + "/notes.txt", "text");
  SetText({u"<p></p>"});
  // The document is in the temporary folder, so the image's path relative to it is "img/Logo.PNG".
  session.Doc().SetPathName(dir.Path() + "/page.html");
  CMyEditView& v = Pane();
  CMyEditView::DropData d;
  d.files = true;
  // For a file drop the tag is built from d.file; this text does not appear in the result.
  d.text = u"file:///ignored";
  d.file = dir.Path() + "/notes.txt";
  // A text file is not taken as a file drop.
  EXPECT_FALSE(v.TakesFileDrop(d.file));
  EXPECT_EQ(v.OnDrop(X(v, 3), Y(0), {}, d), CMyEditView::DropEffect::None);
  d.file = dir.Path() + "/img/Logo.PNG";
  // The image is taken as a copy.
  EXPECT_EQ(v.OnDragOver(X(v, 3), Y(0), {}, d), CMyEditView::DropEffect::Copy);
  EXPECT_EQ(v.OnDrop(X(v, 3), Y(0), {}, d), CMyEditView::DropEffect::Copy);
  // The tag is inserted at column 3, between <p> and </p>, with the size read from the file: 300
  // by 200.
  EXPECT_EQ(Lines()[0], u"<p><IMG SRC=\"img/Logo.PNG\" ALT=\"\" WIDTH=\"300\" HEIGHT=\"200\"></p>");
}

// ---------------------------------------------------------------- texts

TEST(SelectionTextTest, LineBreaksRowsAndWords) {
  // LF, CR LF and a lone CR each become CR LF, and a trailing CR becomes a final CR LF.
  EXPECT_EQ(ToCrLf(u"a\nb\r\nc\rd\r"), u"a\r\nb\r\nc\r\nd\r\n");
  // LF followed by CR is two breaks, not one pair.
  EXPECT_EQ(ToCrLf(u"\n\r"), u"\r\n\r\n");
  // The trailing break ends the last row without adding an empty one.
  EXPECT_EQ(BlockRows(u"a\r\nb\r\n"), (std::vector<std::u16string_view>{u"a", u"b"}));
  EXPECT_EQ(BlockRows(u"a\r\n\r\nb"), (std::vector<std::u16string_view>{u"a", u"", u"b"}));
  // An empty text has no rows.
  EXPECT_TRUE(BlockRows(u"").empty());
  // These delimiters stand alone as words, as in "f(x)".
  const std::u16string_view delims = u",.()";
  struct Case {
    const char* name;
    std::u16string_view line;
    std::int32_t unit;
    UnitSpan span;
  };
  // A run of blanks is one span. At the line end, the word before is taken. CJK units join the
  // following Latin letters into one word, and an empty line gives the empty span {0, 0}.
  for (const Case& c : {Case{"word", u"ab cd", 4, {3, 5}}, Case{"blank run", u"ab   cd", 3, {2, 5}},
                        Case{"delimiter alone", u"f(x)", 1, {1, 2}}, Case{"line end", u"ab cd", 5, {3, 5}},
                        Case{"cjk joins latin", u"中文abc d", 1, {0, 5}}, Case{"empty", u"", 0, {0, 0}}})
    EXPECT_EQ(WordSpanAt(c.line, c.unit, delims), c.span) << c.name;
}

}  // namespace
}  // namespace kastrell::test
