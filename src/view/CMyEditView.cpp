/*
 * An editor pane over a DocumentSession: it keeps its scroll position (firstRow_ in layout rows,
 * hScroll_ in average-width columns), the caret as a text position, a layout row and pixel offsets
 * within the text area, and the geometry of gutter, ruler and text. Caret moves go through
 * SetCaretPos or SetCaretRow, which end in CaretPlaced to scroll the caret into view, place the
 * host caret, invalidate changed rows and ruler cells and refresh the brace highlight. Scrolling
 * shifts caretX_ and caretY_ by the distance scrolled, so they stay relative to the visible text.
 * Painting hands the painter a PaintFrame snapshot of this state; layout rebuilds come as a
 * RowsWillChange, RowsChanged pair.
 */
#include "view/CMyEditView.h"

#include <algorithm>

#include "app/GlobalOptions.h"
#include "lang/Highlighter.h"
#include "platform/Canvas.h"
#include "text/CMyEditDoc.h"
#include "view/DocumentSession.h"
#include "view/FontMetrics.h"
#include "view/PixelRects.h"
#include "view/Ruler.h"
#include "view/SelectionCommands.h"

namespace kastrell {

namespace {

// Floor division for pixel offsets that may be negative (above the text area).
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// Clamping to plus or minus 2^30 instead of truncating keeps the offset of a far-off row on its
// side of the window when narrowed to 32 bits.
std::int32_t ToInt(std::int64_t v) {
  constexpr std::int64_t kLimit = std::int64_t(1) << 30;
  return std::int32_t(std::clamp(v, -kLimit, kLimit));
}


}  // namespace

// With firstUpdateDone_ still false, RecalcMargins here only sets the geometry and neither rewraps
// nor moves the caret.
CMyEditView::CMyEditView(DocumentSession& session, WindowHost& host, const GlobalOptions& options)
    : session_(session), host_(host), options_(options), painter_(session.Doc().Buffer()) {
  session_.AddView(this);
  Doc().Watchers().Add(this, WatchOrder::Painting);
  RecalcMargins(false);
}

// Unregisters in the reverse order of the constructor.
CMyEditView::~CMyEditView() {
  Doc().Watchers().Remove(this);
  session_.RemoveView(this);
}

CMyEditDoc& CMyEditView::Doc() { return session_.Doc(); }
DocumentLayout& CMyEditView::Layout() { return session_.Layout(); }
const DocumentLayout& CMyEditView::Layout() const { return session_.Layout(); }

void CMyEditView::SetPaneGroup(PaneGroup* group, std::int32_t paneRow, std::int32_t paneColumn) {
  group_ = group;
  paneRow_ = paneRow;
  paneColumn_ = paneColumn;
  RecalcMargins(false);
}

// A pane that wraps at the window never scrolls sideways, so its hScroll_ stays 0. SetCaretPos
// resets virtualCols_ and desiredX_, so the other pane's values are copied after it.
void CMyEditView::CopyPlaceFrom(const CMyEditView& other) {
  firstRow_ = other.firstRow_;
  hScroll_ = WrapsAtWindow() ? 0 : other.hScroll_;
  SetCaretPos(other.caret_);
  virtualCols_ = other.virtualCols_;
  desiredX_ = other.desiredX_;
  host_.InvalidateAll();
}

// Never below 1, since rows, columns and scroll steps are divided by these.
std::int32_t CMyEditView::LineHeight() const { return std::max(AppEditorFont().Metrics().lineHeight, 1); }
std::int32_t CMyEditView::AverageWidth() const { return std::max(AppEditorFont().Metrics().averageWidth, 1); }
bool CMyEditView::WrapsAtWindow() const { return Layout().WrapsAtWindow(); }
bool CMyEditView::VirtualSpaceOn() const { return options_.virtualSpace; }

// Whole rows in the text height less 5 pixels, at least 1: height 405 with line height 20 gives
// 20.
std::int64_t CMyEditView::VisibleRows() const { return std::max<std::int64_t>(1, (textHeight_ - 5) / LineHeight()); }
std::int64_t CMyEditView::VisibleColumns() const { return std::max<std::int64_t>(1, textWidth_ / AverageWidth()); }

PixelRect CMyEditView::TextArea() const { return PixelRect{0, rulerHeight_, clientWidth_, clientHeight_}; }

// ---------------------------------------------------------------- margins and size

void CMyEditView::RecalcMargins(bool rewrap) {
  const FontMetrics& m = AppEditorFont().Metrics();
  const DocumentLayout& layout = Layout();
  // Only the first pane column shows line numbers; other columns get a fixed 10-pixel strip.
  // Folding adds 12 pixels, or 4 when line numbers already widen the gutter.
  const std::int32_t lineNumberPart = paneColumn_ > 0 ? 10 : layout.GutterWidth();
  std::int32_t gutterRight = lineNumberPart;
  if (layout.FoldingActive()) gutterRight += paneColumn_ > 0 ? 12 : layout.ShowLineNumbers() ? 4 : 12;
  // The gap is a fifth of the line height, at least 1: with line height 20, text starts 4 pixels
  // right of the gutter.
  const std::int32_t gap = std::max(LineHeight() / 5, 1);
  const std::int32_t oldLeft = textLeft_;
  gutterRight_ = gutterRight;
  textLeft_ = gutterRight + gap;
  rulerHeight_ = options_.ruler ? m.cellHeight + 1 : 0;
  textWidth_ = std::max(clientWidth_ - textLeft_, 0);
  textHeight_ = std::max(clientHeight_ - rulerHeight_, 0);
  // Nothing more is needed when the text's left edge has not moved.
  if (textLeft_ == oldLeft) return;
  // A wider or narrower text area rewraps the active wrapping pane; any other pane after its first
  // update re-places the caret so its pixels follow the new left edge.
  if (rewrap && firstUpdateDone_ && WrapsAtWindow() && session_.ActiveView() == this) {
    Layout().SetWrapWidth(textWidth_, false);
  } else if (firstUpdateDone_) {
    SetCaretPos(caret_);
  }
  host_.InvalidateAll();
}

// Set first, so the calls below do their full work; until then painting only fills the background.
void CMyEditView::OnInitialUpdate() {
  firstUpdateDone_ = true;
  RecalcMargins(false);
  if (WrapsAtWindow() && session_.ActiveView() == this) Layout().SetWrapWidth(textWidth_, false);
  SetCaretPos(caret_);
  UpdateScrollBars();
  host_.InvalidateAll();
}

void CMyEditView::OnSize(std::int32_t width, std::int32_t height) {
  clientWidth_ = std::max(width, 0);
  clientHeight_ = std::max(height, 0);
  textWidth_ = std::max(clientWidth_ - textLeft_, 0);
  textHeight_ = std::max(clientHeight_ - rulerHeight_, 0);
  if (WrapsAtWindow() && session_.ActiveView() == this) {
    // Re-wrapping follows the last size of a drag, not every step of it.
    if (firstUpdateDone_) host_.StartTimer(kTimerRewrap, 100);
    else Layout().SetWrapWidth(textWidth_, false);
  }
  UpdateScrollBars();
  PlaceHostCaret();
}

// ---------------------------------------------------------------- painting

PaintFrame CMyEditView::MakeFrame() const {
  const FontMetrics& m = AppEditorFont().Metrics();
  const ViewStyle& style = AppViewStyle();
  const DocumentLayout& layout = Layout();
  PaintFrame f;
  f.buffer = const_cast<TextBuffer*>(&session_.Doc().Buffer());
  f.highlighter = const_cast<Highlighter*>(&session_.Highlight());
  f.highlighted = session_.Highlight().Scanning() || session_.Doc().descriptionFile;
  f.layout = &layout;
  f.colours = &style.colours;
  f.derived = &style.derived;
  f.options.invisibles = options_.invisibles;
  f.options.lineBreaks = options_.lineBreaks;
  f.options.urlHilite = options_.urlHilite;
  f.options.matchingBrace = options_.matchingBrace;
  f.options.indicator = options_.indicator;
  f.lineHeight = LineHeight();
  f.extraSpacing = m.extraSpacing;
  f.averageWidth = AverageWidth();
  f.ansiCharset = m.ansiCharset;
  f.clientWidth = clientWidth_;
  f.clientHeight = clientHeight_;
  f.rulerHeight = rulerHeight_;
  // Mirrors the gutter width chosen in RecalcMargins.
  f.gutterWidth = paneColumn_ > 0 ? 10 : layout.GutterWidth();
  f.gutterRight = gutterRight_;
  f.textLeft = textLeft_;
  f.firstRow = firstRow_;
  f.hScroll = hScroll_;
  f.wordWrap = layout.WordWrap();
  f.folding = layout.FoldingActive();
  f.showLineNumbers = layout.ShowLineNumbers() && paneColumn_ == 0;
  f.paintingAllowed = firstUpdateDone_;
  f.focused = focused_;
  f.activePane = !group_ || group_->IsActivePane(*this);
  f.caretRow = caretRow_;
  const Selection& sel = session_.Doc().Sel();
  // A stream selection passes its two positions; a column selection or a band being dragged passes
  // a line range and the band's x bounds.
  if (sel.IsStream()) {
    f.selection.kind = SelectionExtent::Kind::Stream;
    f.selection.start = sel.start;
    f.selection.end = sel.end;
  } else if (sel.band.active || sel.IsColumn()) {
    f.selection.kind = SelectionExtent::Kind::Column;
    f.selection.start = TextPos{sel.band.active ? 0 : sel.firstLine, 0};
    f.selection.end = TextPos{sel.band.active ? 0 : sel.lastLine, 0};
    f.selection.leftX = sel.band.x1;
    f.selection.rightX = sel.band.x2;
    f.selection.dragging = sel.band.active;
    if (sel.band.active) {
      const std::int32_t lh = LineHeight();
      // During a drag the lines come from the band's y pixels: rows y1 / lh through y2 / lh - 1,
      // the last clamped at 0, so with lh 20, y1 0 and y2 60 rows 0 to 2 are covered.
      f.selection.start.line = Layout().Row(sel.band.y1 / lh).line;
      f.selection.end.line = Layout().Row(std::max<std::int64_t>(sel.band.y2 / lh - 1, 0)).line;
    }
  }
  f.braces = braces_;
  f.showColumnMarkers = layout.ShowColumnMarkers();
  f.columnMarkers = layout.ColumnMarkers();
  // Xor-ing the font generation into the high 32 bits makes a font change alter the stamp even
  // when the layout's own stamp is unchanged.
  f.layoutStamp = layout.Stamp() ^ (AppEditorFont().Generation() << 32);
  return f;
}

RulerGeometry CMyEditView::Ruler() const {
  const FontMetrics& m = AppEditorFont().Metrics();
  RulerGeometry g;
  g.textLeft = textLeft_;
  g.clientRight = textLeft_ + textWidth_;
  g.rulerHeight = rulerHeight_;
  g.averageWidth = AverageWidth();
  g.cellHeight = m.cellHeight;
  g.hScroll = hScroll_;
  g.caretCell = RulerCell();
  return g;
}

// 0 means no cell, as when the indicator is off or the pane is unfocused; a real cell is the
// caret's display column within its row plus virtual columns plus 1, so the first cell is 1.
std::int64_t CMyEditView::RulerCell() const {
  if (!options_.indicator || !focused_) return 0;
  const DocumentLayout& layout = Layout();
  // Between an edit that removed rows and the caret's new place, the old
  // row may be gone: its cell is no longer on screen.
  if (caretRow_ >= layout.RowCount() || caret_.line >= session_.Doc().Buffer().LineCount()) return 0;
  // On a continuation row of a wrapped, auto-indented line the leading indent columns are added
  // back, since that row is drawn indented.
  const RowEntry row = layout.Row(caretRow_);
  std::int64_t column = layout.DisplayColumn(caret_) - layout.DisplayColumn(TextPos{row.line, row.start});
  if (row.start > 0 && row.line == caret_.line && layout.AutoIndent() && layout.WordWrap())
    column += layout.LeadingColumns(row.line);
  return column + virtualCols_ + 1;
}

// Before the first update only the background is filled.
void CMyEditView::OnPaint(Canvas& canvas, const PixelRect& update) {
  if (!firstUpdateDone_) {
    canvas.FillRect(update, AppViewStyle().colours.Bg(ColourSlot::Text));
    return;
  }
  if (rulerHeight_ > 0 && update.top < rulerHeight_) {
    DrawRuler(canvas, Ruler(), AppViewStyle().colours, update);
    // Right of the ruler's band (the part of the window past the text width).
    const PixelRect rest = Intersect(update, PixelRect{textLeft_ + textWidth_, 0, clientWidth_, rulerHeight_});
    if (!rest.Empty()) canvas.FillRect(rest, AppViewStyle().colours.Bg(ColourSlot::Ruler));
  }
  // PaintRows returns the area still to paint; invalidating it asks for another paint pass.
  const PixelRect again = painter_.PaintRows(canvas, MakeFrame(), update);
  if (!again.Empty()) host_.Invalidate(again);
}

void CMyEditView::InvalidateRow(std::int64_t row) {
  const PixelRect r = painter_.RowRect(MakeFrame(), row);
  if (!r.Empty()) host_.Invalidate(r);
}

void CMyEditView::InvalidateCaretCell(std::int64_t row) {
  const PixelRect r = painter_.CaretCellRect(MakeFrame(), row);
  if (!r.Empty()) host_.Invalidate(r);
}

void CMyEditView::InvalidateRulerCell(std::int64_t cell) {
  if (cell <= 0) return;
  const PixelRect r = RulerCellRect(Ruler(), cell);
  if (!r.Empty()) host_.Invalidate(r);
}

// Repaints from the row of the first changed line to the row ending the later of repaintEnd and
// the last line whose scan state changed, clamped to the last line; a repaintEnd line below 0
// repaints to the bottom. With ruler 0, line height 20 and firstRow_ 10, a change on row 12 starts
// at y 40.
void CMyEditView::TextChanged(CMyEditDoc& doc, const ChangeReport& report) {
  if (&doc != &Doc()) return;
  const DocumentLayout& layout = Layout();
  const std::int64_t firstRow = layout.LocateRow(TextPos{report.first.line, 0}).row;
  std::int64_t lastRow = -1;  // to the bottom
  if (report.repaintEnd.line >= 0) {
    std::int32_t lastLine = std::max(report.repaintEnd.line, session_.LastStateChanged());
    lastLine = std::min(lastLine, Doc().Buffer().LineCount() - 1);
    lastRow = layout.LocateRow(TextPos{lastLine, Doc().Buffer().LineLength(lastLine)}).row;
  }
  const std::int32_t lh = LineHeight();
  const std::int64_t top = rulerHeight_ + (firstRow - firstRow_) * lh;
  const std::int64_t bottom = lastRow < 0 ? clientHeight_ : rulerHeight_ + (lastRow - firstRow_ + 1) * lh;
  const PixelRect r = Intersect(PixelRect{0, ToInt(top), clientWidth_, ToInt(bottom)}, TextArea());
  if (!r.Empty()) host_.Invalidate(r);
  UpdateScrollBars();
}

// Invalidates every row of a wrapped line.
void CMyEditView::RepaintLine(TextBuffer& b, std::int32_t line) {
  if (line < 0 || line >= b.LineCount()) return;
  const std::int64_t first = Layout().LocateRow(TextPos{line, 0}).row;
  const std::int64_t last = Layout().LocateRow(TextPos{line, b.LineLength(line)}).row;
  for (std::int64_t r = first; r <= last; ++r) InvalidateRow(r);
}

// ---------------------------------------------------------------- caret

void CMyEditView::SetCaretPos(TextPos pos, bool preferPreviousRow, bool openFolds) {
  TextBuffer& b = Doc().Buffer();
  const std::int64_t oldRow = caretRow_, oldCell = RulerCell();
  pos.line = std::clamp(pos.line, 0, b.LineCount() - 1);
  const std::u16string_view text = b.LineView(pos.line);
  const std::int32_t n = std::int32_t(text.size());
  pos.column = std::clamp(pos.column, 0, n);
  // In "a" followed by an emoji, column 2 falls between the emoji's two units and becomes 1.
  if (pos.column > 0 && pos.column < n && IsLowSurrogateUnit(text[std::size_t(pos.column)]) &&
      IsHighSurrogateUnit(text[std::size_t(pos.column - 1)]))
    --pos.column;  // never between the halves of a pair
  virtualCols_ = 0;
  DocumentLayout& layout = Layout();
  DocumentLayout::RowOfResult r = layout.LocateRow(pos);
  if (!r.visible) {
    // Opens every collapsed fold that hides the line; only their rows are
    // made, and every pane hears of it.
    if (openFolds && Doc().Folds().RevealLine(pos.line)) r = layout.LocateRow(pos);
    if (!r.visible) {
      const RowEntry e = layout.Row(r.row);
      pos = TextPos{e.line, e.start};
    }
  }
  std::int64_t row = r.row;
  // At a wrap boundary the same column ends one row and starts the next; only when the caret moves
  // down onto such a column does it stay at the end of the previous row.
  if (preferPreviousRow && row > 0 && row > oldRow) {
    const RowEntry e = layout.Row(row);
    if (e.line == pos.line && e.start > 0 && pos.column == e.start) --row;
  }
  caret_ = pos;
  caretRow_ = row;
  const std::int64_t x = layout.UnitX(layout.Row(row), pos.column);
  desiredX_ = x;
  caretX_ = x - hScroll_ * AverageWidth();
  // A pane wrapping at the window keeps the caret x within 0 to textWidth_ - 2, so the caret stays
  // inside the text area.
  if (WrapsAtWindow()) caretX_ = std::clamp<std::int64_t>(caretX_, 0, std::max(textWidth_ - 2, 0));
  caretY_ = (row - firstRow_) * LineHeight();
  // Widens the layout's widest row so the horizontal scroll range includes the caret.
  layout.GrowRowWidth(x);
  CaretPlaced(oldRow, oldCell);
}

// Walks the row's units from its start x until x reaches desiredX_, leaving desiredX_ unchanged so
// vertical moves keep their column. Virtual columns, one space width each, are added only past the
// end of a line's last row and only when allowVirtual is set.
void CMyEditView::SetCaretRow(std::int64_t row, bool allowVirtual) {
  const DocumentLayout& layout = Layout();
  const std::int64_t oldRow = caretRow_, oldCell = RulerCell();
  row = std::clamp<std::int64_t>(row, 0, std::max<std::int64_t>(layout.RowCount() - 1, 0));
  const RowEntry e = layout.Row(row);
  const std::u16string_view view = Doc().Buffer().LineView(e.line);
  const char16_t* text = view.data();
  const std::int32_t n = std::int32_t(view.size());
  const std::int32_t end = std::min(e.start + e.count, n);
  std::int64_t x = layout.RowStartX(e);
  std::int32_t unit = e.start;
  std::int32_t vcols = 0;
  std::int64_t lastStep = 0;
  std::int32_t lastUnits = 0;
  while (unit < end && x < desiredX_) {
    lastStep = layout.Advance(text, unit, n, x);
    // A surrogate pair advances as one character of two units.
    lastUnits = (IsHighSurrogateUnit(text[unit]) && unit + 1 < n && IsLowSurrogateUnit(text[unit + 1])) ? 2 : 1;
    x += lastStep;
    unit += lastUnits;
  }
  const bool lastRowOfLine = e.start + e.count >= n;
  if (x < desiredX_ && unit >= end && allowVirtual && lastRowOfLine) {
    const std::int32_t space = AppEditorFont().Metrics().spaceWidth;
    while (x < desiredX_) {
      x += space;
      ++vcols;
      lastStep = space;
      lastUnits = 0;
    }
  }
  // Rounds to the nearer boundary: an overshoot of more than half the last
  // step takes it back.
  if (lastStep > 0 && x - desiredX_ > lastStep / 2 - 1 && x > desiredX_) {
    x -= lastStep;
    if (lastUnits == 0) --vcols;
    else unit -= lastUnits;
  }
  caret_ = TextPos{e.line, unit};
  caretRow_ = row;
  virtualCols_ = vcols;
  caretX_ = x - hScroll_ * AverageWidth();
  if (WrapsAtWindow()) caretX_ = std::clamp<std::int64_t>(caretX_, 0, std::max(textWidth_ - 2, 0));
  caretY_ = (row - firstRow_) * LineHeight();
  Layout().GrowRowWidth(x);
  CaretPlaced(oldRow, oldCell);
}

// FloorDiv rounds y above the text area down, so a point one pixel above it gives firstRow_ - 1
// before the row is clamped into the layout.
void CMyEditView::HitTest(std::int32_t x, std::int32_t y, bool allowVirtual) {
  const DocumentLayout& layout = Layout();
  const std::int32_t lh = LineHeight();
  std::int64_t row = FloorDiv(std::int64_t(y) - rulerHeight_, lh) + firstRow_;
  row = std::clamp<std::int64_t>(row, 0, std::max<std::int64_t>(layout.RowCount() - 1, 0));
  std::int64_t xText = std::int64_t(x) - textLeft_;
  const std::int64_t scroll = hScroll_ * AverageWidth();
  // Without virtual space a click past the end of the row lands on that end, but no further right
  // than the text width.
  if (!allowVirtual) {
    const std::int64_t end = std::min<std::int64_t>(layout.RowEndX(layout.Row(row)) - scroll, textWidth_);
    xText = std::min(xText, end);
  }
  if (WrapsAtWindow()) xText = std::clamp<std::int64_t>(xText, 0, std::max(textWidth_ - 2, 0));
  // desiredX_ is stored in row coordinates, scroll added, and SetCaretRow picks the unit boundary
  // nearest to it.
  desiredX_ = std::max<std::int64_t>(0, scroll + xText);
  SetCaretRow(row, allowVirtual);
}

// Places the caret at the end of the line, then adds the virtual columns; the second CaretPlaced
// updates the ruler cell for them, since the row does not change.
void CMyEditView::SetVirtualCols(std::int32_t columns) {
  const std::int32_t space = AppEditorFont().Metrics().spaceWidth;
  SetCaretPos(TextPos{caret_.line, Doc().Buffer().LineLength(caret_.line)});
  if (columns <= 0) return;
  const std::int64_t oldCell = RulerCell();
  virtualCols_ = columns;
  const std::int64_t add = std::int64_t(columns) * space;
  caretX_ += add;
  desiredX_ += add;
  Layout().GrowRowWidth(desiredX_);
  CaretPlaced(caretRow_, oldCell);
}

// Puts the row half a page below the top; ScrollBy clamps the result to the scroll range.
void CMyEditView::CentreRow(std::int64_t row) {
  const std::int64_t target = std::max<std::int64_t>(0, row - VisibleRows() / 2);
  ScrollBy(0, target - firstRow_);
}

// EnsureCaretVisible returns true only when it scrolled, and ScrollBy then updates the bars
// itself. A changed row repaints whole rows with the active-line colour, else only the caret cells
// when the indicator shows.
void CMyEditView::CaretPlaced(std::int64_t oldRow, std::int64_t oldCell, bool scroll) {
  if (!scroll || !EnsureCaretVisible()) UpdateScrollBars();
  PlaceHostCaret();
  if (caretRow_ != oldRow) {
    if (AppViewStyle().derived.activeLineEnabled) {
      InvalidateRow(oldRow);
      InvalidateRow(caretRow_);
    } else if (options_.indicator && focused_) {
      InvalidateCaretCell(oldRow);
      InvalidateCaretCell(caretRow_);
    }
  }
  const std::int64_t cell = RulerCell();
  if (cell != oldCell) {
    InvalidateRulerCell(oldCell);
    InvalidateRulerCell(cell);
  }
  RefreshBraces();
  if (observer_) observer_->CaretMoved(*this);
}

// The host caret is hidden when the pane is unfocused, the caret lies outside the text area, or
// the first update has not happened.
void CMyEditView::PlaceHostCaret() {
  const FontMetrics& m = AppEditorFont().Metrics();
  const bool inside = caretX_ >= 0 && caretX_ < textWidth_ && caretY_ >= 0 && caretY_ < textHeight_;
  host_.SetCaret(ToInt(textLeft_ + caretX_), ToInt(rulerHeight_ + caretY_), CaretWidth(), std::max(m.cellHeight, 1),
                 focused_ && inside && firstUpdateDone_);
}

// Matching runs only when it is on, the pane is focused, the first update is done and nothing is
// selected; the units of both the old and the new pair are invalidated so the old highlight is
// removed and the new one drawn.
void CMyEditView::RefreshBraces() {
  std::optional<BracePair> next;
  if (options_.matchingBrace && focused_ && firstUpdateDone_ && session_.Doc().Sel().Empty())
    next = FindBracePair(Doc().Buffer(), &session_.Highlight(), caret_);
  if (next == braces_) return;
  const PaintFrame f = MakeFrame();
  for (const std::optional<BracePair>& p : {braces_, next}) {
    if (!p) continue;
    for (TextPos pos : {p->bracket, p->partner}) {
      const PixelRect r = painter_.UnitRect(f, pos);
      if (!r.Empty()) host_.Invalidate(r);
    }
  }
  braces_ = next;
}

// Jumps by j = min(half the text width, 32 average widths) past the edge. With average width 8,
// text width 800 and maxWidth 16, caret x 790 scrolls (790 + 256 - 800) / 8 = 30 columns. Near the
// bottom, caret y 400 with line height 20 and text height 405 scrolls (400 + 20 - 405 + 4) / 20 +
// 1 = 1 row.
bool CMyEditView::EnsureCaretVisible() {
  const FontMetrics& m = AppEditorFont().Metrics();
  const std::int64_t avg = AverageWidth(), lh = LineHeight();
  std::int64_t columns = 0, rows = 0;
  if (!WrapsAtWindow()) {
    const std::int64_t j = std::min<std::int64_t>(textWidth_ / 2, 32 * avg);
    if (caretX_ < m.maxWidth && hScroll_ > 0) columns = FloorDiv(caretX_ - j, avg);
    else if (caretX_ > textWidth_ - m.maxWidth) columns = (caretX_ + j - textWidth_) / avg;
  }
  if (caretY_ < 0) rows = FloorDiv(caretY_, lh);
  else if (caretY_ > textHeight_ - lh - 5) rows = (caretY_ + lh - textHeight_ + 4) / lh + 1;
  if (columns == 0 && rows == 0) return false;
  return ScrollBy(columns, rows);
}

// ---------------------------------------------------------------- scrolling

void CMyEditView::UpdateScrollBars() {
  const std::int64_t rows = Layout().RowCount();
  const std::int64_t visibleRows = VisibleRows(), visibleColumns = VisibleColumns();
  maxFirstRow_ = std::max<std::int64_t>(0, rows - visibleRows / 2);
  maxHScroll_ = WrapsAtWindow() ? 0 : std::max<std::int64_t>(0, Layout().MaxRowWidth() / AverageWidth() - visibleColumns + 1);
  // When the range shrinks under the current position, the view is pulled back and the caret's
  // pixels move by the same amount.
  if (firstRow_ > maxFirstRow_ || hScroll_ > maxHScroll_) {
    // The text got shorter (or narrower): the window follows.
    const std::int64_t dr = std::min<std::int64_t>(firstRow_, maxFirstRow_) - firstRow_;
    const std::int64_t dc = std::min<std::int64_t>(hScroll_, maxHScroll_) - hScroll_;
    firstRow_ += dr;
    hScroll_ += dc;
    caretY_ -= dr * LineHeight();
    caretX_ -= dc * AverageWidth();
    host_.InvalidateAll();
  }
  host_.SetScrollBar(true, ScrollBarState{0, maxFirstRow_, visibleRows, firstRow_, true});
  host_.SetScrollBar(false, ScrollBarState{0, maxHScroll_, visibleColumns, hScroll_, !WrapsAtWindow()});
}

// Returns false when the clamped target equals the current position. Moving a page or more, or to
// or from column 0, repaints all; smaller moves shift pixels and repaint only what is uncovered.
bool CMyEditView::ScrollBy(std::int64_t columns, std::int64_t rows) {
  UpdateScrollBars();
  const std::int64_t newFirst = std::clamp(firstRow_ + rows, std::int64_t(0), maxFirstRow_);
  const std::int64_t newH = WrapsAtWindow() ? 0 : std::clamp(hScroll_ + columns, std::int64_t(0), maxHScroll_);
  const std::int64_t dr = newFirst - firstRow_, dc = newH - hScroll_;
  if (dr == 0 && dc == 0) return false;
  const std::int64_t oldH = hScroll_;
  firstRow_ = newFirst;
  hScroll_ = newH;
  caretX_ -= dc * AverageWidth();
  caretY_ -= dr * LineHeight();
  if ((oldH == 0) != (newH == 0) || std::abs(dr) >= VisibleRows() || std::abs(dc) >= VisibleColumns()) {
    host_.InvalidateAll();
  } else {
    if (dr != 0) host_.ScrollPixels(0, ToInt(-dr * LineHeight()), TextArea());
    if (dc != 0) {
      // A sideways shift starts at textLeft_ so the gutter stays put, and the ruler band is
      // repainted because its marks move with the text.
      host_.ScrollPixels(ToInt(-dc * AverageWidth()), 0, PixelRect{textLeft_, rulerHeight_, clientWidth_, clientHeight_});
      if (rulerHeight_ > 0) host_.Invalidate(PixelRect{0, 0, clientWidth_, rulerHeight_});
    }
  }
  host_.SetScrollBar(true, ScrollBarState{0, maxFirstRow_, VisibleRows(), firstRow_, true});
  host_.SetScrollBar(false, ScrollBarState{0, maxHScroll_, VisibleColumns(), hScroll_, !WrapsAtWindow()});
  PlaceHostCaret();
  // The pane group hears which axes moved.
  if (group_) group_->PaneScrolled(*this, dr != 0, dc != 0);
  return true;
}

// Unlike ScrollBy, repaints the whole pane and does not notify the pane group.
void CMyEditView::ScrollToRow(std::int64_t row) {
  UpdateScrollBars();
  row = std::clamp<std::int64_t>(row, 0, maxFirstRow_);
  if (row == firstRow_) return;
  caretY_ -= (row - firstRow_) * LineHeight();
  firstRow_ = row;
  host_.InvalidateAll();
  UpdateScrollBars();
  PlaceHostCaret();
}

void CMyEditView::ScrollToColumn(std::int64_t column) {
  UpdateScrollBars();
  column = WrapsAtWindow() ? 0 : std::clamp<std::int64_t>(column, 0, maxHScroll_);
  if (column == hScroll_) return;
  caretX_ -= (column - hScroll_) * AverageWidth();
  hScroll_ = column;
  host_.InvalidateAll();
  UpdateScrollBars();
  PlaceHostCaret();
}

void CMyEditView::OnVScroll(ScrollAction action, std::int64_t trackPos) {
  // A page keeps one row of overlap; the horizontal page is a quarter of the visible columns.
  const std::int64_t page = std::max<std::int64_t>(VisibleRows() - 1, 1);
  switch (action) {
    case ScrollAction::LineUp: ScrollBy(0, -1); break;
    case ScrollAction::LineDown: ScrollBy(0, 1); break;
    case ScrollAction::PageUp: ScrollBy(0, -page); break;
    case ScrollAction::PageDown: ScrollBy(0, page); break;
    case ScrollAction::Track: ScrollBy(0, trackPos - firstRow_); break;
    case ScrollAction::Top: ScrollBy(0, -firstRow_); break;
    case ScrollAction::Bottom: ScrollBy(0, maxFirstRow_ - firstRow_); break;
  }
}

void CMyEditView::OnHScroll(ScrollAction action, std::int64_t trackPos) {
  const std::int64_t page = std::max<std::int64_t>(VisibleColumns() / 4, 1);
  switch (action) {
    case ScrollAction::LineUp: ScrollBy(-1, 0); break;
    case ScrollAction::LineDown: ScrollBy(1, 0); break;
    case ScrollAction::PageUp: ScrollBy(-page, 0); break;
    case ScrollAction::PageDown: ScrollBy(page, 0); break;
    case ScrollAction::Track: ScrollBy(trackPos - hScroll_, 0); break;
    case ScrollAction::Top: ScrollBy(-hScroll_, 0); break;
    case ScrollAction::Bottom: ScrollBy(maxHScroll_ - hScroll_, 0); break;
  }
}

// Deltas add up until a whole notch of 120 is reached and the rest is kept: three deltas of 50
// give one notch with 30 left. A positive delta scrolls up or left.
void CMyEditView::OnWheel(std::int32_t delta, bool horizontal, KeyMods mods) {
  constexpr std::int32_t kNotch = 120;
  if (horizontal) {
    hWheelAccumulated_ += delta;
    const std::int32_t notches = hWheelAccumulated_ / kNotch;
    hWheelAccumulated_ -= notches * kNotch;
    if (notches != 0) ScrollBy(-std::int64_t(notches) * wheelChars_, 0);
    return;
  }
  wheelAccumulated_ += delta;
  const std::int32_t notches = wheelAccumulated_ / kNotch;
  wheelAccumulated_ -= notches * kNotch;
  if (notches == 0) return;
  if (mods.ctrl && mods.alt) return;  // the function list's jump, when it exists
  // A negative wheelLines_ or Ctrl scrolls a page per notch; Shift moves that amount in columns
  // instead of rows.
  const std::int64_t amount =
      (wheelLines_ < 0 || mods.ctrl) ? std::max<std::int64_t>(VisibleRows() - 1, 1) : std::int64_t(wheelLines_);
  if (mods.shift) ScrollBy(-notches * amount, 0);
  else ScrollBy(0, -notches * amount);
}

// ---------------------------------------------------------------- focus, timers

void CMyEditView::OnSetFocus() {
  focused_ = true;
  session_.SetActiveView(this);
  if (group_) group_->SetActivePane(*this);
  PlaceHostCaret();
  InvalidateCaretCell(caretRow_);
  InvalidateRulerCell(RulerCell());
  // The brace highlight is refreshed by the timer, not at once.
  host_.StartTimer(kTimerBraces, 100);
  if (observer_) observer_->ViewFocused(*this);
}

void CMyEditView::OnKillFocus() {
  // Read before focused_ is cleared, since RulerCell returns 0 for an unfocused pane;
  // RefreshBraces then clears the highlight because focused_ is false.
  const std::int64_t cell = RulerCell();
  focused_ = false;
  PlaceHostCaret();
  InvalidateCaretCell(caretRow_);
  InvalidateRulerCell(cell);
  RefreshBraces();
}

void CMyEditView::OnTimer(std::int32_t id) {
  switch (id) {
    case kTimerRewrap:
      // Each timer is stopped when it fires, so it acts once per start.
      host_.StopTimer(kTimerRewrap);
      if (WrapsAtWindow()) Layout().SetWrapWidth(textWidth_, false);
      break;
    case kTimerBraces:
      host_.StopTimer(kTimerBraces);
      RefreshBraces();
      break;
    case kTimerScrollDown:
    case kTimerScrollUp: DragScrollTimer(id); break;
    default: break;
  }
}

// Keeps the caret's distance from the top across a rebuild: caret row 50 with firstRow_ 40 gives
// 10, and a caret moved to row 70 then puts firstRow_ at 60.
void CMyEditView::RowsWillChange() { caretOffsetBeforeRebuild_ = caretRow_ - firstRow_; }

void CMyEditView::RowsChanged() {
  const DocumentLayout::RowOfResult r = Layout().LocateRow(caret_);
  const std::int64_t rows = Layout().RowCount();
  firstRow_ = std::clamp<std::int64_t>(r.row - caretOffsetBeforeRebuild_, 0, std::max<std::int64_t>(rows - 1, 0));
  if (WrapsAtWindow()) hScroll_ = 0;
  UpdateScrollBars();
  // The caret is re-placed only after the first update, when its pixels and the pane size mean
  // something.
  if (firstUpdateDone_) SetCaretPos(caret_);
  host_.InvalidateAll();
}

// ---------------------------------------------------------------- commands

bool CMyEditView::OnCommand(CommandId id) {
  // A command other than a caret move ends a keyboard column selection,
  // keeping its block.
  if (keyboardColumn_ && id != cmd::kColumnSelect && ColumnSelectionMove(id)) return true;
  if (keyboardColumn_ && id != cmd::kColumnSelect) EndDrag(true);
  if (id == cmd::kWordWrap) {
    session_.SetWordWrap(!Layout().WordWrap());
    return true;
  }
  // The handlers are tried in turn, and the first one that returns true takes the command.
  return OnNavigationCommand(id) || OnFoldCommand(id) || OnEditCommand(id) || OnTransformCommand(id) ||
         OnSelectionCommand(id) || OnCompletionCommand(id);
}

// The first handler that answers for the id gives its state.
std::optional<CommandState> CMyEditView::UpdateCommand(CommandId id) const {
  if (id == cmd::kWordWrap) return CommandState{true, Layout().WordWrap()};
  if (auto s = UpdateNavigationCommand(id)) return s;
  if (auto s = UpdateFoldCommand(id)) return s;
  if (auto s = UpdateEditCommand(id)) return s;
  if (auto s = UpdateCompletionCommand(id)) return s;
  if (auto s = UpdateTransformCommand(id)) return s;
  return UpdateSelectionCommand(id);
}

}  // namespace kastrell
