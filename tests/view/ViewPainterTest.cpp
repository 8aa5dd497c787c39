#include "view/ViewPainter.h"

#include <gtest/gtest.h>

#include "app/Directories.h"
#include "app/IniFiles.h"
#include "support/TempDir.h"
#include "text/TextBufferTestUtil.h"
#include "view/PaintTestSupport.h"

namespace kastrell::test {
namespace {

constexpr Colour kDefaultFg = 0x000000;  // classic window text

class ViewPainterTest : public PaintTest {};

TEST_F(ViewPainterTest, HighlightedRowsTakeTheirRunColoursAtTheirX) {
  SetText({u"int a; /* c */", u"return \"s\";"});
  Highlight();
  Paint();
  EXPECT_EQ(Text(0), u"int a; /* c */");
  const std::vector<Colour> row0 = RowColours(0);
  const Colour k = SyntaxSlot(0), d = kDefaultFg, c = SyntaxSlot(7);
  // A blank has no run of its own: it keeps the colour before it.
  EXPECT_EQ(row0, (std::vector<Colour>{k, k, k, k, d, d, d, c, c, c, c, c, c, c}));
  EXPECT_EQ(RowXs(0)[7], X(7));
  const std::vector<Colour> row1 = RowColours(1);
  EXPECT_EQ(row1[0], SyntaxSlot(0));
  EXPECT_EQ(row1[7], SyntaxSlot(9));  // the string
  EXPECT_EQ(row1[10], kDefaultFg);
  // The row background is the Text slot's, from the gutter on.
  EXPECT_EQ(canvas.At(X(20), Top(0) + 2)->colour, colours.Bg(ColourSlot::Text));
}

TEST_F(ViewPainterTest, DefaultMarkerIsTheTextForeground) {
  SetText({u"int a"});
  Highlight();
  syntax->colors[0] = 0xFFFFFF;  // a keyword colour of pure white
  highlighter->Configure(HighlightSyntaxes{syntax.get()});
  ClearDisplayCache(buffer.MutableLine(0));
  colours[ColourSlot::Text].foreground = 0x334455;
  Paint();
  for (Colour c : RowColours(0)) EXPECT_EQ(c, 0x334455u);
}

TEST_F(ViewPainterTest, RowWithoutARunAtItsStartUsesTheDefaultColour) {
  SetText({u"abcdef"});
  frame.highlighted = true;  // runs come from the cache alone
  LineRecord& rec = buffer.MutableLine(0);
  rec.displayCache = static_cast<ColourRun*>(std::malloc(sizeof(ColourRun)));
  rec.displayCache[0] = ColourRun{0x0000FF, 3};
  rec.displayCacheCount = 1;
  Paint();
  EXPECT_EQ(RowColours(0), (std::vector<Colour>{kDefaultFg, kDefaultFg, kDefaultFg, 0x0000FF, 0x0000FF, 0x0000FF}));
}

TEST_F(ViewPainterTest, ActiveLineOnlyWhenItsColoursDiffer) {
  SetText({u"one", u"two"});
  frame.caretRow = 1;
  Paint();
  EXPECT_EQ(canvas.At(X(10), Top(1) + 1)->colour, colours.Bg(ColourSlot::Text));

  colours[ColourSlot::ActiveLine] = {0x00AA00, 0xEEFFFF, false};
  Derive();
  Paint();
  EXPECT_EQ(canvas.At(X(10), Top(1) + 1)->colour, 0xEEFFFFu);
  EXPECT_EQ(canvas.At(X(10), Top(0) + 1)->colour, colours.Bg(ColourSlot::Text));
  EXPECT_EQ(RowColours(1), (std::vector<Colour>{0x00AA00, 0x00AA00, 0x00AA00}));
  EXPECT_EQ(RowColours(0), (std::vector<Colour>{kDefaultFg, kDefaultFg, kDefaultFg}));
}

TEST_F(ViewPainterTest, StreamSelectionInTheActivePaneOnly) {
  SetText({u"abcdef", u"ghij", u"klm"});
  frame.selection.kind = SelectionExtent::Kind::Stream;
  frame.selection.start = {0, 2};
  frame.selection.end = {1, 3};
  const Colour s = colours.Fg(ColourSlot::TextSelection), n = kDefaultFg;
  const Colour selBg = colours.Bg(ColourSlot::TextSelection);
  Paint();
  EXPECT_EQ(RowColours(0), (std::vector<Colour>{n, n, s, s, s, s}));
  EXPECT_EQ(RowColours(1), (std::vector<Colour>{s, s, s, n}));
  EXPECT_EQ(RowColours(2), (std::vector<Colour>{n, n, n}));
  EXPECT_EQ(canvas.BackgroundAt(X(1), Top(0) + 1), colours.Bg(ColourSlot::Text));
  EXPECT_EQ(canvas.BackgroundAt(X(2) + 1, Top(0) + 1), selBg);
  EXPECT_EQ(canvas.BackgroundAt(X(6) + 4, Top(0) + 1), selBg);  // the line end is selected too
  EXPECT_EQ(canvas.BackgroundAt(X(7) + 1, Top(0) + 1), colours.Bg(ColourSlot::Text));
  EXPECT_EQ(canvas.BackgroundAt(X(4) + 1, Top(1) + 1), colours.Bg(ColourSlot::Text));

  frame.activePane = false;
  Paint();
  EXPECT_EQ(RowColours(0), (std::vector<Colour>{n, n, n, n, n, n}));
}

TEST_F(ViewPainterTest, ColumnSelectionBandAndItsDrag) {
  SetText({u"abcdef", u"gh", u"klmnop"});
  frame.selection.kind = SelectionExtent::Kind::Column;
  frame.selection.start = {0, 0};
  frame.selection.end = {2, 0};
  frame.selection.leftX = 1 * kUnit;
  frame.selection.rightX = 4 * kUnit;
  const Colour s = colours.Fg(ColourSlot::TextSelection), n = kDefaultFg;
  Paint();
  EXPECT_EQ(RowColours(0), (std::vector<Colour>{n, s, s, s, n, n}));
  EXPECT_EQ(RowColours(1), (std::vector<Colour>{n, s}));
  EXPECT_EQ(canvas.At(X(3) + 1, Top(1) + 1)->colour, colours.Bg(ColourSlot::TextSelection));  // past the short line
  frame.selection.dragging = true;
  Paint();
  EXPECT_EQ(canvas.Count(CanvasOpKind::Invert), 3u);
  EXPECT_TRUE(canvas.At(X(2), Top(2) + 1)->inverted);
  EXPECT_FALSE(canvas.At(X(5), Top(2) + 1)->inverted);
}

TEST_F(ViewPainterTest, InvisiblesAndTabStops) {
  SetText({u"a\tb c"});
  Paint();
  // Without invisibles a tab only moves the pen to the next stop.
  EXPECT_EQ(Text(0), u"ab c");
  EXPECT_EQ(RowXs(0), (std::vector<std::int32_t>{X(0), X(4), X(5), X(6)}));

  frame.options.invisibles = true;
  Paint();
  EXPECT_EQ(Text(0), u"a\u00BBb\u00B7c");
  EXPECT_EQ(RowXs(0), (std::vector<std::int32_t>{X(0), X(1), X(4), X(5), X(6)}));
  const Colour sym = colours.Fg(ColourSlot::TabsAndSpaces);
  EXPECT_EQ(RowColours(0), (std::vector<Colour>{kDefaultFg, sym, kDefaultFg, sym, kDefaultFg}));
  // A font without the symbols draws them with the fallback font.
  frame.ansiCharset = false;
  Paint();
  EXPECT_EQ(Unit(0, 1).font, CanvasFont::Symbol);
  // Inside a selection the symbols take the selection colour.
  frame.selection = {SelectionExtent::Kind::Stream, {0, 0}, {0, 5}};
  Paint();
  EXPECT_EQ(Unit(0, 1).colour, colours.Fg(ColourSlot::TextSelection));
}

TEST_F(ViewPainterTest, LineBreakMarks) {
  SetText({u"abcdefghij", u"", u"xy"});
  WrapRows(buffer, 4);  // abcd efgh ij | (empty) | xy
  frame.wordWrap = true;
  frame.options.lineBreaks = true;
  Paint();
  const std::u16string rows[] = {u"abcd", u"efgh", u"ij\u00B6", u"\u00B6", u"xy\u00A4"};
  for (int r = 0; r < 5; ++r) EXPECT_EQ(Text(r), rows[r]) << r;
  const DrawnUnit mark = Unit(2, 2);
  EXPECT_EQ(mark.x, X(2));
  EXPECT_EQ(mark.colour, colours.Fg(ColourSlot::LineBreak));
  frame.options.lineBreaks = false;
  Paint();
  EXPECT_EQ(Text(4), u"xy");
}

TEST_F(ViewPainterTest, LongRowsAreDrawnInChunks) {
  struct Case {
    const char* name;
    std::u16string text;
    std::vector<std::size_t> sizes;
  };
  std::u16string pair(5000, u'x');
  pair[2047] = 0xD83D;
  pair[2048] = 0xDE00;
  std::u16string blanks(6000, u'x');
  blanks[3000] = u' ';
  const Case cases[] = {
      {"no blanks", std::u16string(10000, u'x'), {2048, 2048, 2048, 3856}},
      {"surrogate pair at the cut", pair, {2049, 2951}},
      {"after the last blank", blanks, {3001, 2999}},
  };
  frame.clientWidth = 100000;
  for (const Case& c : cases) {
    SetText({c.text});
    painter.DropCaches();
    Paint();
    std::vector<std::size_t> sizes;
    for (const CanvasOp& op : canvas.OpsOf(CanvasOpKind::Units))
      if (op.xs[0] >= frame.textLeft) sizes.push_back(op.units.size());
    EXPECT_EQ(sizes, c.sizes) << c.name;
  }
}

TEST_F(ViewPainterTest, OnlyTheVisiblePartOfALongLineReachesTheCanvas) {
  std::u16string line(2000000, u'x');
  for (std::size_t i = 0; i < line.size(); i += 7) line[i] = u' ';
  line[line.size() - 1] = u'E';
  SetText({line});
  frame.hScroll = std::int64_t(line.size()) - 40;  // the line's end in view
  Paint();
  std::size_t units = 0;
  for (const CanvasOp& op : canvas.OpsOf(CanvasOpKind::Units)) {
    units += op.units.size();
    for (std::int32_t x : op.xs) {
      EXPECT_GT(x, -2 * kUnit);
      EXPECT_LT(x, frame.clientWidth + 2 * kUnit);
    }
  }
  EXPECT_LT(units, 60u);
  const std::vector<DrawnUnit> shown = Units(0);
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back().unit, u'E');
  EXPECT_EQ(shown.back().x, frame.textLeft + 39 * kUnit);
  // The first unit drawn is the first one at or right of textLeft.
  EXPECT_EQ(shown.front().x, frame.textLeft);
}

// A long highlighted line is coloured only as far as frames reach along it,
// and a frame shows the colours of the whole scan wherever it lies; the x of
// a unit far beyond what was drawn is measured when asked for.
TEST_F(ViewPainterTest, LongHighlightedLinesAreColouredAsFarAsShown) {
  std::u16string line;
  while (line.size() < 300000) line += u"int a; /* c */ \"s\" return ";
  const std::int32_t n = std::int32_t(line.size());
  SetText({line});
  Highlight();
  RunList whole;
  highlighter->LineRuns(0, whole);
  auto expectWholeScanColours = [&](const char* where) {
    const std::vector<DrawnUnit> shown = Units(0);
    ASSERT_FALSE(shown.empty()) << where;
    for (const DrawnUnit& u : shown) {
      const std::int64_t i = (u.x - frame.textLeft) / kUnit + frame.hScroll;
      auto run = std::upper_bound(whole.begin(), whole.end(), i,
                                  [](std::int64_t k, const ColourRun& r) { return k < r.start; });
      const bool plain = run == whole.begin() || (run - 1)->colour == kDefaultTextColour;
      const Colour want = plain ? kDefaultFg : (run - 1)->colour;
      ASSERT_EQ(u.colour, want) << where << ", unit " << i;
    }
  };
  Paint();
  expectWholeScanColours("at the start");
  EXPECT_LT(CachedRunsEnd(buffer.Line(0)), kPartialRunsFrom + 100);
  EXPECT_EQ(painter.UnitX(frame, layout.Row(0), 200000), 200000 * kUnit);

  frame.hScroll = 150000;
  Paint();
  expectWholeScanColours("in the middle");
  EXPECT_GE(CachedRunsEnd(buffer.Line(0)), 150000 + 50);
  EXPECT_LT(CachedRunsEnd(buffer.Line(0)), n);

  frame.hScroll = n - 40;
  Paint();
  expectWholeScanColours("at the end");
  EXPECT_EQ(CachedRunsEnd(buffer.Line(0)), INT32_MAX);
  EXPECT_EQ(painter.UnitX(frame, layout.Row(0), n), std::int64_t(n) * kUnit);
}

TEST_F(ViewPainterTest, UrlsAndAddressesAreUnderlined) {
  SetText({u"a http://x.y/z. HTTP://q xhttp://r me@host.org"});
  Paint();
  const Colour url = colours.Fg(ColourSlot::Url);
  const std::vector<Colour> got = RowColours(0);
  std::u16string drawn = Text(0);
  ASSERT_EQ(drawn, u"a http://x.y/z. HTTP://q xhttp://r me@host.org");
  auto colourAt = [&](std::size_t i) { return got[i]; };
  EXPECT_EQ(colourAt(2), url);    // h of http
  EXPECT_EQ(colourAt(13), url);   // z
  EXPECT_EQ(colourAt(14), kDefaultFg);  // the full stop after it
  EXPECT_EQ(colourAt(16), kDefaultFg);  // HTTP
  EXPECT_EQ(colourAt(26), kDefaultFg);  // xhttp
  EXPECT_EQ(colourAt(35), url);   // me@host.org
  EXPECT_EQ(colourAt(45), url);
  // Drawn underlines: one per link, at the row's underline y.
  const std::vector<CanvasOp> lines = canvas.OpsOf(CanvasOpKind::Line);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].x1, X(2));
  EXPECT_EQ(lines[0].x2, X(14) - 1);
  EXPECT_EQ(lines[0].y1, Top(0) + derived.urlUnderlineY);
  EXPECT_EQ(lines[1].x1, X(35));
  // With "URL Hilite" off nothing is a link; a font whose underline lies
  // below its descent underlines by font.
  frame.options.urlHilite = false;
  Paint();
  EXPECT_EQ(RowColours(0)[2], kDefaultFg);
  frame.options.urlHilite = true;
  derived.drawnUrlUnderline = false;
  Paint();
  EXPECT_EQ(Unit(0, 2).font, CanvasFont::EditorUnderlined);
  EXPECT_EQ(canvas.Count(CanvasOpKind::Line), 0u);
}

TEST_F(ViewPainterTest, GutterNumbersContinuationRowsArrowAndBookmarks) {
  std::vector<std::u16string> lines(12, u"x");
  lines[0] = u"abcdefgh";
  SetText(lines);
  WrapRows(buffer, 4);  // line 1 takes rows 0 and 1
  frame.wordWrap = true;
  buffer.SetMark(0, true);
  buffer.SetMark(1, true);
  frame.caretRow = 2;  // the row of line 2 (1-based), a marked line
  frame.focused = true;
  Paint();
  const std::int32_t right = frame.gutterWidth - 10;
  auto gutter = [&](std::int64_t row) {
    std::u16string s;
    for (const DrawnUnit& u : canvas.RowUnits(Top(row)))
      if (u.x < frame.gutterRight) s.push_back(u.unit);
    return s;
  };
  EXPECT_EQ(gutter(0), u"1");
  EXPECT_EQ(canvas.UnitOfRow(Top(0), 0)->x, right - kUnit);
  EXPECT_EQ(canvas.UnitOfRow(Top(0), 0)->colour, colours.Fg(ColourSlot::LineNumber));
  EXPECT_EQ(gutter(1), u"");  // a continuation row
  EXPECT_EQ(gutter(2), u"2");
  EXPECT_EQ(gutter(9), u"9");
  frame.firstRow = 5;
  Paint();
  EXPECT_EQ(gutter(12), u"12");
  EXPECT_EQ(canvas.UnitOfRow(Top(12), 0)->x, right - 2 * kUnit);
  frame.firstRow = 0;
  Paint();
  // Row 0 is the first row of a marked line: its bookmark box.
  const PixelRect box = derived.bookmarkBox;
  EXPECT_EQ(canvas.At(box.left + 2, Top(0) + box.top + 2)->colour, kBookmarkFill);
  EXPECT_EQ(canvas.At(box.left + 2, Top(1) + box.top + 2)->colour, colours.Bg(ColourSlot::LineNumber));
  // The caret's row (marked too): bookmark box and a magenta arrow.
  const VerticalStroke first = derived.caretArrow.front();
  EXPECT_EQ(canvas.At(first.x, Top(2) + first.top)->colour, kMarkedCaretArrow);
  frame.caretRow = 3;
  Paint();
  EXPECT_EQ(canvas.At(first.x, Top(3) + first.top)->colour, colours.Bg(ColourSlot::CursorIndicator));
  EXPECT_EQ(canvas.At(box.left + 2, Top(2) + box.top + 2)->colour, kBookmarkFill);
  // Without focus, or with the indicator off, no arrow.
  frame.focused = false;
  Paint();
  EXPECT_EQ(canvas.At(first.x, Top(3) + first.top)->colour, colours.Bg(ColourSlot::LineNumber));
  // No numbers when they are off; rows past the end are only filled.
  frame.showLineNumbers = false;
  Paint();
  EXPECT_EQ(gutter(0), u"");
  EXPECT_EQ(canvas.At(2, Top(9) + 2)->colour, colours.Bg(ColourSlot::LineNumber));
}

TEST_F(ViewPainterTest, FoldBoxesOnFirstRowsOfFoldHeaders) {
  SetText({u"abcdefgh {", u"}", u"{", u"}", u"last {"});
  buffer.MutableLine(0).fold = -1;  // expanded
  buffer.MutableLine(2).fold = 1;   // collapsed
  buffer.MutableLine(4).fold = -1;  // the last line never shows a box
  frame.folding = true;
  frame.gutterRight = frame.gutterWidth + 4;
  Paint();
  const std::int32_t left = frame.gutterRight - 9;
  std::vector<CanvasOp> boxes;
  for (const CanvasOp& op : canvas.OpsOf(CanvasOpKind::Rectangle)) boxes.push_back(op);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].rect, (PixelRect{left, Top(0) + 3, frame.gutterRight, Top(0) + 12}));
  EXPECT_EQ(boxes[0].colour, colours.Fg(ColourSlot::FoldingMinus));
  EXPECT_EQ(boxes[1].rect.top, Top(2) + 3);
  EXPECT_EQ(boxes[1].brush, colours.Bg(ColourSlot::FoldingPlus));
  // The plus sign's vertical stroke only on the collapsed one.
  EXPECT_EQ(canvas.At(frame.gutterRight - 5, Top(2) + 5)->kind, CanvasOpKind::Line);
  EXPECT_NE(canvas.At(frame.gutterRight - 5, Top(0) + 5)->kind, CanvasOpKind::Line);
}

TEST_F(ViewPainterTest, ColumnMarkersRunThroughRowsAndTheSpaceBelow) {
  SetText({u"abcdefgh", u"ij"});
  frame.showColumnMarkers = true;
  frame.columnMarkers = {4, 0, -3, 60};
  Paint();
  const std::vector<CanvasOp> lines = canvas.OpsOf(CanvasOpKind::Line);
  ASSERT_EQ(lines.size(), 3u);  // two rows and the area below them; column 60 is off the window
  for (const CanvasOp& l : lines) {
    EXPECT_EQ(l.x1, frame.textLeft + 4 * kUnit);
    EXPECT_EQ(l.colour, colours.Fg(ColourSlot::ColumnMarker));
  }
  EXPECT_EQ(lines[2].y2, frame.clientHeight - 1);
  frame.hScroll = 5;  // scrolled past the marker
  Paint();
  EXPECT_EQ(canvas.Count(CanvasOpKind::Line), 0u);
}

TEST_F(ViewPainterTest, BraceHighlightCells) {
  SetText({u"f(a[1])"});
  frame.braces = BracePair{{0, 1}, {0, 6}};
  Paint();
  const Colour fg = colours.Fg(ColourSlot::MatchingBrace), bg = colours.Bg(ColourSlot::MatchingBrace);
  EXPECT_EQ(Unit(0, 1).colour, fg);
  EXPECT_EQ(Unit(0, 6).colour, fg);
  EXPECT_EQ(Unit(0, 3).colour, kDefaultFg);
  EXPECT_EQ(canvas.BackgroundAt(X(1) + 1, Top(0) + 15), bg);
  EXPECT_EQ(painter.UnitRect(frame, {0, 6}), (PixelRect{X(6), 0, X(7), kRow}));
  // Only what lies in the update rectangle is drawn.
  Paint(PixelRect{X(5), 0, X(7), kRow});
  EXPECT_EQ(Text(0), u"])");
}

TEST_F(ViewPainterTest, UpdateRectangleLimitsTheWork) {
  std::vector<std::u16string> lines(10, u"abc");
  SetText(lines);
  Paint(PixelRect{X(1), Top(3), X(2), Top(5)});
  EXPECT_EQ(Text(2), u"");
  EXPECT_EQ(Text(3), u"b");
  EXPECT_EQ(Text(4), u"b");
  for (const CanvasOp& op : canvas.OpsOf(CanvasOpKind::Fill)) {
    EXPECT_GE(op.rect.left, X(1));
    EXPECT_LE(op.rect.right, X(2));
  }
  // Nothing at all before the first update.
  frame.paintingAllowed = false;
  Paint();
  EXPECT_TRUE(canvas.Ops().empty());
}

TEST_F(ViewPainterTest, ScanStateChangesFoundWhilePaintingAreRepaintedBelow) {
  SetText({u"a", u"b", u"c", u"d"});
  Highlight();
  // An edit that opened a comment on line 1 without carrying the state on.
  buffer.MutableLine(1).text[0] = u'/';
  ASSERT_TRUE(buffer.InsertUnits(1, 1, u"*", 1));
  ClearDisplayCache(buffer.MutableLine(1));
  const PixelRect again = Paint(PixelRect{0, Top(1), frame.clientWidth, Top(2)});
  EXPECT_EQ(again, (PixelRect{0, Top(2), frame.clientWidth, Top(4)}));
  EXPECT_EQ(buffer.Line(3).scanState, 4);
  // Nothing changed since: no further repaint.
  EXPECT_TRUE(Paint().Empty());
  EXPECT_EQ(RowColours(3), (std::vector<Colour>{SyntaxSlot(7)}));
}

TEST_F(ViewPainterTest, DescriptionFilesUseTheirOwnColouring) {
  SetText({u"#KEYWORD=x", u"; note", u"a ^! b"});
  syntax = TestSyntax(u"#SPECIAL_STX=html\n");
  highlighter = std::make_unique<Highlighter>(buffer);
  highlighter->Configure(HighlightSyntaxes{nullptr, syntax.get()});
  highlighter->SetDescriptionFile(true);
  frame.highlighter = highlighter.get();
  frame.highlighted = true;
  Paint();
  EXPECT_EQ(RowColours(0)[0], SyntaxSlot(0));
  EXPECT_EQ(RowColours(0)[9], SyntaxSlot(9));
  EXPECT_EQ(RowColours(1)[0], SyntaxSlot(7));
  EXPECT_EQ(RowColours(2)[2], SyntaxSlot(1));
  EXPECT_EQ(RowColours(2)[0], kDefaultFg);
}

class PaintOptionsTest : public PlatformTest {
 protected:
  PaintOptionsTest() { AppDirectories().ini = dir.Path(); }
  ~PaintOptionsTest() override { AppDirectories().ini.clear(); }
  TempDir dir;
};

TEST_F(PaintOptionsTest, ReadFromTheOptionsSection) {
  EXPECT_EQ(ReadPaintOptions(), PaintOptions{});
  EXPECT_TRUE(ReadPaintOptions().urlHilite && ReadPaintOptions().indicator);
  ASSERT_TRUE(SetIniInt(kMainIni, u"Options", u"Invisibles", 1));
  ASSERT_TRUE(SetIniInt(kMainIni, u"Options", u"Line Breaks", 1));
  ASSERT_TRUE(SetIniInt(kMainIni, u"Options", u"URL Hilite", 0));
  ASSERT_TRUE(SetIniInt(kMainIni, u"Options", u"Matching Brace", 1));
  ASSERT_TRUE(SetIniInt(kMainIni, u"Options", u"Indicator", 0));
  EXPECT_EQ(ReadPaintOptions(), (PaintOptions{true, true, false, true, false}));
}

}  // namespace
}  // namespace kastrell::test
