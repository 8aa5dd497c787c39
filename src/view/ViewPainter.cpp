/*
 * Paints one pane's text area from a PaintFrame the view fills for each paint. PaintRows is the
 * entry point: it first brings the highlighter's colour runs of all visible lines up to date, then
 * draws the gutter, the text rows, the area below the document, the selection and the brace
 * highlight, in that order, so later layers overdraw earlier ones. Every x along a row comes from
 * ChunksOf, which measures rows chunk by chunk and keeps the marks of long rows in two slots
 * between paints. The DocWatcher callbacks clear those slots when lines change. DrawRowUnits draws
 * both the normal rows and the selection's overlay, told apart by the RowStyle it is given.
 */
#include "view/ViewPainter.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <string>

#include "app/IniFiles.h"
#include "app/IniStore.h"
#include "lang/Highlighter.h"
#include "platform/CombiningMarks.h"
#include "text/TextBuffer.h"
#include "view/PixelRects.h"
#include "view/RowChunks.h"
#include "view/UrlScanner.h"

namespace kastrell {

namespace {

// Rows longer than this keep their chunk marks between paints.
constexpr std::int32_t kLongRow = 16384;

constexpr char16_t kMiddleDot = 0x00B7;       // a space, with "Invisibles"
constexpr char16_t kRightGuillemet = 0x00BB;  // a tab, with "Invisibles"
constexpr char16_t kCurrencySign = 0x00A4;    // the end of the document, with "Line Breaks"
constexpr char16_t kPilcrow = 0x00B6;         // the end of a line, with "Line Breaks"

// The settings section that ReadPaintOptions reads every switch from.
constexpr std::u16string_view kOptions = u"Options";

// A cut of the units handed to the canvas never starts at a low surrogate
// or a combining mark: the canvas draws those with the unit before them.
bool GoesWithPrevious(char16_t u) { return IsLowSurrogate(u) || IsCombiningMark(u); }

// Client coordinates of what is drawn lie near the clip; this keeps a stray
// value from wrapping around.
std::int32_t ToClient(std::int64_t x) {
  // 2^30 is far beyond any client size but leaves room in 32 bits, so sums of a clamped x and a
  // width stay in range.
  constexpr std::int64_t kLimit = std::int64_t(1) << 30;
  return std::int32_t(std::clamp(x, -kLimit, kLimit));
}

// Without the editor font's own symbols, invisibles and line-end marks are drawn in the symbol
// font.
CanvasFont SymbolFont(const PaintFrame& f) { return f.ansiCharset ? CanvasFont::Editor : CanvasFont::Symbol; }

// Example: rulerHeight 20, firstRow 2, row 5, lineHeight 16 gives 20 + 3 * 16 = 68. Rows above
// firstRow get tops above the ruler; a line height of 0 counts as 1.
std::int32_t RowTop(const PaintFrame& f, std::int64_t row) {
  return ToClient(f.rulerHeight + (row - f.firstRow) * std::max(f.lineHeight, 1));
}

}  // namespace

// Any nonzero value switches an option on; a missing key gives the default, so only "URL Hilite"
// and "Indicator" start on.
PaintOptions ReadPaintOptions(const IniBuffer* ini) {
  PaintOptions o;
  o.invisibles = IniStore::GetInt(ini, kOptions, u"Invisibles", 0) != 0;
  o.lineBreaks = IniStore::GetInt(ini, kOptions, u"Line Breaks", 0) != 0;
  o.urlHilite = IniStore::GetInt(ini, kOptions, u"URL Hilite", 1) != 0;
  o.matchingBrace = IniStore::GetInt(ini, kOptions, u"Matching Brace", 0) != 0;
  o.indicator = IniStore::GetInt(ini, kOptions, u"Indicator", 1) != 0;
  return o;
}

// The file is closed before returning; the options are plain values read out of it.
PaintOptions ReadPaintOptions() {
  std::unique_ptr<IniBuffer> ini = IniStore::Open(IniPath(kMainIni));
  PaintOptions o = ReadPaintOptions(ini.get());
  IniStore::Close(std::move(ini));
  return o;
}

// Lines out of range have no mark. A positive fold field means collapsed, -1 means expanded, and
// every other value means no mark.
FoldMark FoldMarkOf(const TextBuffer& buffer, std::int32_t line) {
  if (line < 0 || line >= buffer.LineCount()) return FoldMark::None;
  const std::int32_t fold = buffer.Line(line).fold;
  return fold > 0 ? FoldMark::Collapsed : fold == -1 ? FoldMark::Expanded : FoldMark::None;
}

// How the units of a row get their colours.
struct ViewPainter::RowStyle {
  // Runs colours units from the line's display cache, Links shows URL spans in the URL colour and
  // font, and Plain draws every unit in fg.
  enum class Mode { Runs, Links, Plain };
  Mode mode = Mode::Plain;
  Colour fg = 0;        // the default colour (0xFFFFFF in a run means this)
  Colour symbolFg = 0;  // invisible-character symbols
};

// Registers in the painting order of the buffer's watchers so changed lines reach RescanLines and
// the kept marks are dropped; the destructor unregisters.
ViewPainter::ViewPainter(TextBuffer& buffer) : buffer_(buffer) { buffer_.Watchers().Add(this, WatchOrder::Painting); }

ViewPainter::~ViewPainter() { buffer_.Watchers().Remove(this); }

// A slot with line -1 matches no row in ChunksOf, so the next frame measures afresh.
void ViewPainter::DropCaches() {
  for (RowChunks& k : kept_) k.line = -1;
}

// Only kept slots whose line lies in [first, last] are dropped; marks of other lines stay valid.
void ViewPainter::RescanLines(TextBuffer&, std::int32_t first, std::int32_t last) {
  for (RowChunks& k : kept_)
    if (k.line >= first && k.line <= last) k.line = -1;
}

// The returned reference points into kept_ or scratch_. A later call may overwrite scratch_, so
// callers use the marks before asking again.
const ViewPainter::RowChunks& ViewPainter::ChunksOf(const PaintFrame& f, const RowEntry& row, std::int64_t startX,
                                                    std::int64_t untilX, std::int32_t untilUnit) {
  const LineRecord& rec = buffer_.Line(row.line);
  const char16_t* text = rec.text;
  const std::int32_t n = rec.VisibleLength();
  // A short row is measured whole each time; a long row's marks are kept
  // and measured further as far as asked.
  const bool keep = row.count > kLongRow;
  // A long row reuses a kept slot only when the line, the row's span, the text pointer, the
  // visible length, the start x and the layout stamp all match. A moved or resized text buffer,
  // another indent or another font each force a new measurement.
  RowChunks* slot = nullptr;
  if (keep) {
    for (RowChunks& k : kept_) {
      if (k.line == row.line && k.start == row.start && k.count == row.count && k.text == text && k.length == n &&
          k.startX == startX && k.stamp == f.layoutStamp)
        slot = &k;
    }
  } else {
    // Short rows are measured to their end on every call, so the limits are lifted.
    untilX = std::numeric_limits<std::int64_t>::max();
    untilUnit = std::numeric_limits<std::int32_t>::max();
  }
  // The row may reach past the visible length; measuring stops there.
  const std::int32_t end = std::min(row.start + row.count, n);
  if (!slot) {
    // New long rows take the two kept slots in turn, replacing the older one. Short rows always go
    // to scratch_, marked line -1 so that no later search matches them.
    slot = keep ? &kept_[nextKept_] : &scratch_;
    if (keep) nextKept_ = (nextKept_ + 1) % kept_.size();
    slot->line = keep ? row.line : -1;
    slot->start = row.start;
    slot->count = row.count;
    slot->length = n;
    slot->text = text;
    slot->startX = startX;
    slot->stamp = f.layoutStamp;
    slot->marks.clear();
    // An empty row is complete at once, with its single mark at the row's start. Example: start
    // 10, count 0 gives end 10 and the mark {10, startX}.
    const std::int32_t first = std::max(row.start, 0);
    slot->complete = first >= end;
    slot->marks.push_back(ChunkMark{slot->complete ? std::max(end, row.start) : first, startX});
  }
  // Measures one chunk at a time from the last mark.
  while (!slot->complete && slot->marks.back().x < untilX && slot->marks.back().unit <= untilUnit) {
    const std::int32_t u = slot->marks.back().unit;
    std::int64_t x = slot->marks.back().x;
    const std::int32_t len = ChunkLength(text + u, end - u);
    // Advances are summed with the running pen x, so a tab's width depends on where it stands.
    for (std::int32_t i = u; i < u + len; ++i) x += f.layout->Advance(text, i, n, x);
    slot->complete = u + len >= end;
    // The final mark of a complete row is the row's end, so its x is the x after the last unit.
    slot->marks.push_back(ChunkMark{slot->complete ? std::max(end, row.start) : u + len, x});
  }
  return *slot;
}

std::int32_t ViewPainter::DrawnEnd(const PaintFrame& f, const RowEntry& row, std::int64_t right) {
  // Measured only as far as right, so a frame near a long line's start measures a chunk or two.
  const std::vector<ChunkMark>& marks = ChunksOf(f, row, f.layout->RowStartX(row), right).marks;
  // The first mark at or right of right ends what is drawn. Example: marks at x 0, 30000 and 61000
  // with right 40000 give the unit of the third mark. If no mark lies that far, the row was
  // measured to its end and the last mark is the row's end.
  auto it = std::lower_bound(marks.begin(), marks.end(), right,
                             [](const ChunkMark& m, std::int64_t x) { return m.x < x; });
  return it == marks.end() ? marks.back().unit : it->unit;
}

std::int64_t ViewPainter::UnitX(const PaintFrame& f, const RowEntry& row, std::int32_t unit) {
  // untilUnit makes ChunksOf measure until a mark lies after unit, or to the row's end.
  const std::vector<ChunkMark>& marks =
      ChunksOf(f, row, f.layout->RowStartX(row), std::numeric_limits<std::int64_t>::max(), unit).marks;
  // Units at or past the row's end get the end x; units before the row's start get the start x.
  if (unit >= marks.back().unit) return marks.back().x;
  if (unit <= marks.front().unit) return marks.front().x;
  // The mark before the first mark after unit starts the chunk holding unit. Example: marks at
  // units 0, 4096 and 8192 with unit 5000 walk 904 advances from the 4096 mark.
  auto it = std::upper_bound(marks.begin(), marks.end(), unit,
                             [](std::int32_t u, const ChunkMark& m) { return u < m.unit; });
  const ChunkMark& m = *(it - 1);
  const LineRecord& rec = buffer_.Line(row.line);
  std::int64_t x = m.x;
  for (std::int32_t i = m.unit; i < unit; ++i) x += f.layout->Advance(rec.text, i, rec.VisibleLength(), x);
  return x;
}

PixelRect ViewPainter::RowRect(const PaintFrame& f, std::int64_t row) const {
  // Rows above the first shown row, or starting at or below the client's bottom, have no
  // rectangle. The bottom is cut at the client height, so the last row may be partial.
  if (row < f.firstRow) return PixelRect{};
  const std::int64_t top = f.rulerHeight + (row - f.firstRow) * std::int64_t(std::max(f.lineHeight, 1));
  if (top >= f.clientHeight) return PixelRect{};
  return PixelRect{0, std::int32_t(top), f.clientWidth,
                   std::int32_t(std::min<std::int64_t>(top + f.lineHeight, f.clientHeight))};
}

PixelRect ViewPainter::CaretCellRect(const PaintFrame& f, std::int64_t row) const {
  PixelRect r = RowRect(f, row);
  // The arrow cell is the row's left kCaretCellWidth pixels; canonical empty when the row is not
  // shown.
  r.right = std::min(r.right, kCaretCellWidth);
  return r.Empty() ? PixelRect{} : r;
}

PixelRect ViewPainter::UnitRect(const PaintFrame& f, TextPos pos) {
  if (pos.line < 0 || pos.line >= buffer_.LineCount()) return PixelRect{};
  const std::int64_t row = f.layout->RowOf(pos);
  PixelRect r = RowRect(f, row);
  if (r.Empty()) return r;
  const RowEntry e = f.layout->Row(row);
  const LineRecord& rec = buffer_.Line(e.line);
  // The row origin in client x: textLeft shifted left by the scroll. Example: textLeft 12, hScroll
  // 3, averageWidth 8 gives -12.
  const std::int64_t originX = f.textLeft - f.hScroll * std::int64_t(f.averageWidth);
  const std::int64_t x = UnitX(f, e, pos.column);
  // A position at or past the visible end, such as a caret after the last unit, gets the width of
  // a space.
  const std::int32_t w = pos.column < rec.VisibleLength() ? f.layout->Advance(rec.text, pos.column, rec.VisibleLength(), x)
                                                          : f.layout->UnitWidth(u' ');
  // Cut to the text area, so a unit scrolled partly under the gutter never covers it.
  r.left = ToClient(std::max<std::int64_t>(originX + x, f.textLeft));
  r.right = ToClient(std::min<std::int64_t>(originX + x + w, f.clientWidth));
  return r.Empty() ? PixelRect{} : r;
}

PixelRect ViewPainter::PaintRows(Canvas& canvas, const PaintFrame& f, const PixelRect& update) {
  // Nothing is drawn and nothing reported until all objects painting needs are in the frame.
  if (!f.paintingAllowed || !f.buffer || !f.layout || !f.colours || !f.derived) return PixelRect{};
  const PixelRect area{0, f.rulerHeight, f.clientWidth, f.clientHeight};
  const PixelRect clip = Intersect(update, area);
  if (clip.Empty()) return PixelRect{};
  const std::int32_t lh = std::max(f.lineHeight, 1);
  const std::int64_t rowCount = f.layout->RowCount();
  // Example: rulerHeight 20, lh 16, firstRow 100, clip rows 52 to 99 give rows 100 + 32 / 16 = 102
  // to 100 + 79 / 16 = 104.
  const std::int64_t firstPainted = f.firstRow + (clip.top - f.rulerHeight) / lh;
  const std::int64_t lastPainted = f.firstRow + (clip.bottom - 1 - f.rulerHeight) / lh;

  // The colour runs of every visible line, before anything is drawn. Lines
  // whose start state changed meanwhile are painted again when they lie
  // outside this update.
  PixelRect again;
  // Colours are brought up to date for the whole client height, not only the clip, so a scroll
  // reveals already coloured lines.
  const std::int64_t lastVisible = std::min(rowCount - 1, f.firstRow + (f.clientHeight - f.rulerHeight - 1) / lh);
  if (f.highlighted && f.highlighter && f.firstRow <= lastVisible) {
    const std::int32_t firstLine = f.layout->Row(f.firstRow).line;
    const std::int32_t lastLine = f.layout->Row(lastVisible).line;
    std::vector<std::int32_t> before;
    before.reserve(std::size_t(lastLine - firstLine + 1));
    // Scan states from before the update; a line whose state changes is reported for repainting.
    for (std::int32_t l = firstLine; l <= lastLine; ++l) before.push_back(buffer_.Line(l).scanState);
    // How far along its line each visible line's rows are drawn: a long line
    // needs its colours only that far.
    std::vector<std::int32_t> reach(std::size_t(lastLine - firstLine + 1), 0);
    // The client's right edge in row coordinates, the limit of what any row can show.
    const std::int64_t right = f.clientWidth - (f.textLeft - f.hScroll * std::int64_t(f.averageWidth));
    for (std::int64_t r = f.firstRow; r <= lastVisible; ++r) {
      const RowEntry e = f.layout->Row(r);
      std::int32_t& lineReach = reach[std::size_t(e.line - firstLine)];
      // Several rows of one line take the farthest reach. A long row reaches only as far as
      // DrawnEnd finds, and a short row reaches its end.
      lineReach = std::max(lineReach, e.count > kLongRow ? DrawnEnd(f, e, right) : e.start + e.count);
    }
    f.highlighter->UpdateDisplayCaches(firstLine, lastLine,
                                       [&](std::int32_t l) { return reach[std::size_t(l - firstLine)]; });
    for (std::int32_t l = firstLine; l <= lastLine; ++l) {
      if (buffer_.Line(l).scanState == before[std::size_t(l - firstLine)]) continue;
      const std::int64_t top = f.layout->RowOf(TextPos{l, 0});
      const std::int64_t bottom = f.layout->RowOf(TextPos{l, buffer_.LineLength(l)});
      // Rows of a changed line that are not shown add empty rectangles.
      for (std::int64_t r = top; r <= bottom; ++r) again = Union(again, RowRect(f, r));
    }
  }

  // The gutter is drawn only when the clip reaches into it.
  if (clip.left < f.gutterRight) PaintGutter(canvas, f, clip, firstPainted, lastPainted);
  const PixelRect textClip = Intersect(clip, PixelRect{f.gutterRight, area.top, area.right, area.bottom});
  if (!textClip.Empty()) {
    // Rows past the document are not drawn as text; the space under the last row is filled with
    // the text background instead.
    const std::int64_t lastRow = std::min(lastPainted, rowCount - 1);
    for (std::int64_t row = firstPainted; row <= lastRow; ++row) PaintTextRow(canvas, f, textClip, row);
    if (lastPainted > lastRow && !f.printPass) {
      const PixelRect below{textClip.left, std::max(textClip.top, RowTop(f, lastRow + 1)), textClip.right,
                            textClip.bottom};
      if (!below.Empty()) {
        canvas.FillRect(below, f.colours->Bg(ColourSlot::Text));
        if (f.showColumnMarkers) DrawColumnMarkers(canvas, f, below.top, below.bottom, below);
      }
    }
    // The selection overdraws rows already drawn and is shown only in the active pane, never on
    // paper.
    if (f.activePane && !f.printPass && !f.selection.Empty()) PaintSelection(canvas, f, textClip, firstPainted, lastRow);
    if (f.braces && !f.printPass) PaintBraces(canvas, f, textClip);
  }
  return again;
}

void ViewPainter::PaintGutter(Canvas& canvas, const PaintFrame& f, const PixelRect& clip, std::int64_t firstRow,
                              std::int64_t lastRow) {
  const ColourSlots& c = *f.colours;
  const DerivedPaintObjects& d = *f.derived;
  const std::int32_t lh = std::max(f.lineHeight, 1);
  // The cell without the extra spacing, used to centre the fold box on the text.
  const std::int32_t cellHeight = std::max(lh - f.extraSpacing, 1);
  const std::int64_t rowCount = f.layout->RowCount();
  const Colour numberFg = c.Fg(ColourSlot::LineNumber), gutterBg = c.Bg(ColourSlot::LineNumber);
  auto drawBookmark = [&](std::int32_t top) {
    // The box is given relative to a row's top and moved down to each row.
    if (d.bookmarkBox.Empty()) return;
    PixelRect r = d.bookmarkBox;
    r.top += top;
    r.bottom += top;
    canvas.DrawRectangle(r, kBookmarkPen, kBookmarkFill);
  };
  std::u16string digits;
  std::vector<std::int32_t> xs;
  for (std::int64_t row = firstRow; row <= lastRow; ++row) {
    const std::int32_t top = RowTop(f, row);
    const PixelRect cell{0, top, f.gutterRight, top + lh};
    const PixelRect shown = Intersect(cell, clip);
    if (shown.Empty()) continue;
    if (!f.printPass) canvas.FillRect(shown, gutterBg);
    // Rows past the document get only the gutter background.
    if (row >= rowCount) continue;
    const RowEntry e = f.layout->Row(row);
    const bool firstOfLine = e.start == 0;
    // A bookmark shows on the first row of its line only.
    const bool marked = firstOfLine && buffer_.IsMarked(e.line) && !f.printPass;
    const bool arrow = row == f.caretRow && f.options.indicator && f.focused && !f.printPass;
    if (arrow) {
      if (marked) drawBookmark(top);
      // On a bookmarked line the arrow takes a colour of its own, drawn over the bookmark.
      const Colour ink = marked ? kMarkedCaretArrow : c.Bg(ColourSlot::CursorIndicator);
      for (const VerticalStroke& s : d.caretArrow) canvas.DrawLine(s.x, top + s.top, s.x, top + s.bottom, ink);
    } else if (marked) {
      drawBookmark(top);
    }
    // Blank rows that fill a printed page after a form feed continue a line with no units.
    const bool pageFill = f.printPass && e.start > 0 && e.count == 0;
    // Under word wrap only a line's first row is numbered; without it, rows that start later in a
    // line are numbered too.
    if (f.showLineNumbers && !(f.wordWrap && e.start > 0) && !pageFill) {
      const std::string number = std::to_string(std::int64_t(e.line) + 1);
      digits.assign(number.begin(), number.end());
      xs.resize(digits.size());
      std::int32_t x = f.gutterWidth - 10;
      for (std::size_t i = digits.size(); i-- > 0;) {
        x -= f.layout->UnitWidth(digits[i]);
        xs[i] = x;
      }
      // On paper the numbers share one page-high clip, as the text does.
      PixelRect numberClip = f.printPass ? PixelRect{shown.left, 0, shown.right, f.clientHeight} : shown;
      // Digits never draw into the arrow's cell.
      if (arrow) numberClip.left = std::max(numberClip.left, kCaretCellWidth);
      if (!numberClip.Empty())
        canvas.DrawUnits(top, digits.data(), xs.data(), std::int32_t(digits.size()), numberFg, CanvasFont::Editor,
                         numberClip);
    }
    // The document's last line gets no fold box.
    if (f.folding && !f.printPass && firstOfLine && e.line < buffer_.LineCount() - 1) {
      const FoldMark mark = FoldMarkOf(buffer_, e.line);
      if (mark != FoldMark::None) {
        const ColourSlot slot = mark == FoldMark::Collapsed ? ColourSlot::FoldingPlus : ColourSlot::FoldingMinus;
        const Colour pen = c.Fg(slot);
        // A 9-pixel box centred in the cell: cellHeight 16 gives boxTop = top + 3. The horizontal
        // stroke is the minus; a collapsed fold adds the vertical stroke of a plus.
        const std::int32_t boxTop = top + (cellHeight - 9) / 2;
        const std::int32_t left = f.gutterRight - 9;
        canvas.DrawRectangle(PixelRect{left, boxTop, f.gutterRight, boxTop + 9}, pen, c.Bg(slot));
        canvas.DrawLine(left + 2, boxTop + 4, f.gutterRight - 3, boxTop + 4, pen);
        if (mark == FoldMark::Collapsed) canvas.DrawLine(f.gutterRight - 5, boxTop + 2, f.gutterRight - 5, boxTop + 6, pen);
      }
    }
  }
}

void ViewPainter::PaintTextRow(Canvas& canvas, const PaintFrame& f, const PixelRect& clip, std::int64_t row) {
  const ColourSlots& c = *f.colours;
  const std::int32_t top = RowTop(f, row);
  const std::int32_t bottom = top + std::max(f.lineHeight, 1);
  const PixelRect rowClip = Intersect(clip, PixelRect{f.gutterRight, top, f.clientWidth, bottom});
  if (rowClip.Empty()) return;
  const RowEntry e = f.layout->Row(row);
  // The active line colours apply only when enabled, on the caret's row, off paper.
  const bool active = row == f.caretRow && f.derived->activeLineEnabled && !f.printPass;
  const ColourSlot slot = active ? ColourSlot::ActiveLine : ColourSlot::Text;
  if (!f.printPass) canvas.FillRect(rowClip, c.Bg(slot));

  RowStyle style;
  style.fg = c.Fg(slot);
  style.symbolFg = c.Fg(ColourSlot::TabsAndSpaces);
  // Colour runs win over URL highlighting; links are found only when the rows carry no runs.
  style.mode = f.highlighted ? RowStyle::Mode::Runs : f.options.urlHilite ? RowStyle::Mode::Links : RowStyle::Mode::Plain;
  const std::int64_t originX = f.textLeft - f.hScroll * std::int64_t(f.averageWidth);
  // The strip between gutterRight and textLeft gets the background but no text.
  PixelRect textClip = Intersect(rowClip, PixelRect{f.textLeft, top, f.clientWidth, bottom});
  // On paper nothing is drawn between the rows: one clip for the page's
  // text lets the canvas hand a colour's glyphs of many rows over at once.
  if (f.printPass && !textClip.Empty()) textClip = PixelRect{textClip.left, 0, textClip.right, f.clientHeight};
  if (!textClip.Empty()) {
    DrawRowUnits(canvas, f, e, top, originX, textClip, style);
    if (f.options.lineBreaks && !f.printPass) {
      // A row measured only up to the clip's right edge ends beyond it.
      const RowChunks& chunks = ChunksOf(f, e, f.layout->RowStartX(e), textClip.right - originX);
      if (chunks.complete)
        DrawLineBreakMark(canvas, f, e, row, top, originX + chunks.marks.back().x, textClip,
                          c.Fg(ColourSlot::LineBreak));
    }
  }
  if (f.showColumnMarkers && !f.printPass) DrawColumnMarkers(canvas, f, top, bottom, rowClip);
}

void ViewPainter::DrawLineBreakMark(Canvas& canvas, const PaintFrame& f, const RowEntry& row, std::int64_t rowIndex,
                                    std::int32_t top, std::int64_t endX, const PixelRect& clip, Colour colour) {
  char16_t mark;
  // The layout's last row ends the document; a row reaching its line's length ends a line; any
  // other row is a soft wrap and gets no mark.
  if (rowIndex == f.layout->RowCount() - 1) {
    mark = kCurrencySign;
  } else if (row.start + row.count >= buffer_.LineLength(row.line)) {
    mark = kPilcrow;
  } else {
    return;  // a soft wrap
  }
  // Skipped when the mark lies wholly outside the clip.
  if (endX >= clip.right || endX + f.layout->UnitWidth(mark) <= clip.left) return;
  const std::int32_t x = ToClient(endX);
  canvas.DrawUnits(top, &mark, &x, 1, colour, SymbolFont(f), clip);
}

void ViewPainter::DrawColumnMarkers(Canvas& canvas, const PaintFrame& f, std::int32_t top, std::int32_t bottom,
                                    const PixelRect& clip) {
  for (std::int32_t column : f.columnMarkers) {
    // Zero and negative columns stand for unused slots; the array starts all zeros.
    if (column <= 0) continue;
    // Example: column 80, hScroll 0, averageWidth 8, textLeft 12 give x = 652.
    const std::int64_t x = f.textLeft + (column - f.hScroll) * std::int64_t(f.averageWidth);
    if (x < f.textLeft || x < clip.left || x >= clip.right) continue;
    canvas.DrawLine(std::int32_t(x), top, std::int32_t(x), bottom - 1, f.derived->columnMarkerPen);
  }
}

void ViewPainter::DrawRowUnits(Canvas& canvas, const PaintFrame& f, const RowEntry& row, std::int32_t top,
                               std::int64_t originX, const PixelRect& clip, const RowStyle& style) {
  const LineRecord& rec = buffer_.Line(row.line);
  const char16_t* text = rec.text;
  const std::int32_t n = rec.VisibleLength();
  // The clip's edges in row coordinates, the same coordinates as the chunk marks.
  const std::int64_t left = clip.left - originX, right = clip.right - originX;  // in row coordinates
  const std::vector<ChunkMark>& marks = ChunksOf(f, row, f.layout->RowStartX(row), right).marks;
  // At least two marks are needed to bound one chunk.
  if (marks.size() < 2 || !text) return;

  const ColourRun* runs = rec.displayCache;
  const std::int32_t runCount = style.mode == RowStyle::Mode::Runs && runs ? rec.displayCacheCount : 0;
  const Colour urlFg = f.colours->Fg(ColourSlot::Url);
  const CanvasFont symbolFont = SymbolFont(f);
  // When the underline is drawn as lines below, links use the plain font; otherwise the underlined
  // font.
  const CanvasFont linkFont = f.derived->drawnUrlUnderline ? CanvasFont::Editor : CanvasFont::EditorUnderlined;
  std::vector<LinkSpan> links;

  // The last mark at or left of left starts the first chunk that can reach into the clip.
  auto first = std::upper_bound(marks.begin(), marks.end(), left, [](std::int64_t x, const ChunkMark& m) { return x < m.x; });
  std::size_t k = first == marks.begin() ? 0 : std::size_t(first - marks.begin() - 1);
  for (; k + 1 < marks.size() && marks[k].x < right; ++k) {
    const std::int32_t a = marks[k].unit, b = marks[k + 1].unit;
    // Chunks ending at or left of the clip's left edge are skipped.
    if (marks[k + 1].x <= left && b > a) continue;
    // The x of every unit of the chunk plus the x after its last unit, so X(i + 1) is unit i's
    // right edge.
    xs64_.resize(std::size_t(b - a + 1));
    std::int64_t x = marks[k].x;
    for (std::int32_t i = a; i < b; ++i) {
      xs64_[std::size_t(i - a)] = x;
      x += f.layout->Advance(text, i, n, x);
    }
    xs64_[std::size_t(b - a)] = x;
    auto X = [&](std::int32_t i) { return xs64_[std::size_t(i - a)]; };
    // The units that reach into the clip, with a pair or a mark kept whole.
    std::int32_t i0 = a;
    while (i0 < b && X(i0 + 1) <= left) ++i0;
    while (i0 > a && GoesWithPrevious(text[i0])) --i0;
    std::int32_t i1 = i0;
    while (i1 < b && X(i1) < right) ++i1;
    while (i1 < b && GoesWithPrevious(text[i1])) ++i1;
    if (i0 >= i1) continue;

    links.clear();
    if (style.mode == RowStyle::Mode::Links) {
      LinkSpan span;
      // Links are searched within the chunk's units only; spans are turned into line units,
      // keeping those that overlap [i0, i1).
      for (std::int32_t from = 0; FindNextLink(text + a, b - a, from, span); from = span.end) {
        if (a + span.start >= i1) break;
        if (a + span.end > i0) links.push_back(LinkSpan{a + span.start, a + span.end});
      }
    }
    std::int32_t run = -1;  // the run holding the current unit; -1: before the first run
    if (runCount > 0) {
      // The last run starting at or before i0; -1 when i0 lies before the first run.
      auto it = std::upper_bound(runs, runs + runCount, i0, [](std::int32_t u, const ColourRun& r) { return u < r.start; });
      run = std::int32_t(it - runs) - 1;
    }
    std::size_t link = 0;

    // Units of one colour, font and kind go to the canvas in one call.
    units_.clear();
    xs_.clear();
    Colour pendingColour = 0;
    CanvasFont pendingFont = CanvasFont::Editor;
    // Draws the pending units with their x positions in one canvas call and empties both buffers.
    auto flush = [&] {
      if (!units_.empty())
        canvas.DrawUnits(top, units_.data(), xs_.data(), std::int32_t(units_.size()), pendingColour, pendingFont, clip);
      units_.clear();
      xs_.clear();
    };
    for (std::int32_t i = i0; i < i1; ++i) {
      char16_t u = text[i];
      Colour colour = style.fg;
      CanvasFont font = CanvasFont::Editor;
      bool symbol = false;
      // Tabs are always handled here; spaces only when invisibles are shown.
      if (u == u'\t' || (u == u' ' && f.options.invisibles)) {
        // A hidden tab is not drawn, but its advance is already in the x positions of the units
        // after it.
        if (!f.options.invisibles) continue;  // a tab only moves the pen
        u = u == u'\t' ? kRightGuillemet : kMiddleDot;
        colour = style.symbolFg;
        font = symbolFont;
        symbol = true;
      }
      if (!symbol) {
        if (runCount > 0) {
          while (run + 1 < runCount && runs[run + 1].start <= i) ++run;
          // A run in kDefaultTextColour takes the row style's fg, so selection and active-line
          // colours replace it.
          if (run >= 0) colour = runs[run].colour == kDefaultTextColour ? style.fg : runs[run].colour;
        } else if (!links.empty()) {
          while (link < links.size() && links[link].end <= i) ++link;
          if (link < links.size() && links[link].start <= i) {
            colour = urlFg;
            font = linkFont;
          }
        }
      }
      // A change of colour or font closes the current batch before the unit is added.
      if (!units_.empty() && (colour != pendingColour || font != pendingFont)) flush();
      pendingColour = colour;
      pendingFont = font;
      units_.push_back(u);
      xs_.push_back(ToClient(originX + X(i)));
    }
    flush();
    if (f.derived->drawnUrlUnderline) {
      const std::int32_t y = top + f.derived->urlUnderlineY;
      for (const LinkSpan& s : links) {
        // Each underline is cut to the drawn units and the clip; x1 - 1 keeps the line off the
        // next unit.
        const std::int64_t x0 = std::max<std::int64_t>(originX + X(std::max(s.start, i0)), clip.left);
        const std::int64_t x1 = std::min<std::int64_t>(originX + X(std::min(s.end, i1)), clip.right);
        if (x1 > x0) canvas.DrawLine(std::int32_t(x0), y, std::int32_t(x1 - 1), y, urlFg);
      }
    }
  }
}

void ViewPainter::PaintSelection(Canvas& canvas, const PaintFrame& f, const PixelRect& clip, std::int64_t firstRow,
                                 std::int64_t lastRow) {
  const ColourSlots& c = *f.colours;
  const SelectionExtent& sel = f.selection;
  const std::int32_t lh = std::max(f.lineHeight, 1);
  const std::int64_t originX = f.textLeft - f.hScroll * std::int64_t(f.averageWidth);
  RowStyle style;
  // The selection draws its units plainly, in the selection's foreground, symbols included.
  style.mode = RowStyle::Mode::Plain;
  style.fg = c.Fg(ColourSlot::TextSelection);
  style.symbolFg = style.fg;
  const Colour selBg = c.Bg(ColourSlot::TextSelection);
  // A band of one row between two row-origin x values, cut to the clip and to the text area right
  // of textLeft.
  auto band = [&](std::int32_t top, std::int64_t x0, std::int64_t x1) {
    return Intersect(PixelRect{ToClient(x0), top, ToClient(x1), top + lh},
                     Intersect(clip, PixelRect{f.textLeft, clip.top, clip.right, clip.bottom}));
  };

  if (sel.kind == SelectionExtent::Kind::Column) {
    // A column selection covers the rows from its first line's start to its last line's start.
    const std::int64_t from = std::max(firstRow, f.layout->RowOf(TextPos{sel.start.line, 0}));
    const std::int64_t to = std::min(lastRow, f.layout->RowOf(TextPos{sel.end.line, 0}));
    for (std::int64_t row = from; row <= to; ++row) {
      const std::int32_t top = RowTop(f, row);
      const PixelRect r = band(top, originX + sel.leftX, originX + sel.rightX);
      if (r.Empty()) continue;
      // While a column selection is dragged, its band is inverted instead of redrawn.
      if (sel.dragging) {
        canvas.InvertRect(r);
        continue;
      }
      canvas.FillRect(r, selBg);
      // The units are redrawn clipped to the band, so outside it the row keeps its normal colours.
      DrawRowUnits(canvas, f, f.layout->Row(row), top, originX, r, style);
    }
    return;
  }

  const std::int64_t from = std::max(firstRow, f.layout->RowOf(sel.start));
  const std::int64_t to = std::min(lastRow, f.layout->RowOf(sel.end));
  for (std::int64_t row = from; row <= to; ++row) {
    const RowEntry e = f.layout->Row(row);
    const std::int32_t rowEnd = e.start + e.count;
    const TextPos rowFirst{e.line, e.start}, rowLast{e.line, rowEnd};
    // Rows ending before the selection's start, or starting at or after its end, are skipped.
    if (rowLast < sel.start || !(rowFirst < sel.end)) continue;
    const std::int32_t s = sel.start.line == e.line ? std::max(sel.start.column, e.start) : e.start;
    const std::int32_t en = sel.end.line == e.line ? std::min(sel.end.column, rowEnd) : rowEnd;
    const bool lastOfLine = rowEnd >= buffer_.LineLength(e.line);
    const bool takesBreak = lastOfLine && sel.end.line > e.line;
    const std::int64_t x0 = originX + UnitX(f, e, s);
    const std::int64_t x1 = originX + UnitX(f, e, en) + (takesBreak ? f.layout->UnitWidth(u' ') : 0);
    const std::int32_t top = RowTop(f, row);
    const PixelRect r = band(top, x0, x1);
    if (r.Empty()) continue;
    canvas.FillRect(r, selBg);
    DrawRowUnits(canvas, f, e, top, originX, r, style);
    // The line-break mark of a selected line end is drawn in the selection's colour.
    if (takesBreak && f.options.lineBreaks)
      DrawLineBreakMark(canvas, f, e, row, top, originX + UnitX(f, e, rowEnd), r, style.fg);
  }
}

void ViewPainter::PaintBraces(Canvas& canvas, const PaintFrame& f, const PixelRect& clip) {
  const Colour fg = f.colours->Fg(ColourSlot::MatchingBrace), bg = f.colours->Bg(ColourSlot::MatchingBrace);
  const std::int64_t originX = f.textLeft - f.hScroll * std::int64_t(f.averageWidth);
  for (TextPos pos : {f.braces->bracket, f.braces->partner}) {
    const PixelRect r = Intersect(UnitRect(f, pos), clip);
    // A brace position at or past its line's end has no unit to draw.
    if (r.Empty() || pos.column >= buffer_.LineLength(pos.line)) continue;
    canvas.FillRect(r, bg);
    const char16_t unit = buffer_.LineView(pos.line)[std::size_t(pos.column)];
    // The unit's x comes from the row holding the position, so braces on continuation rows land
    // right.
    const std::int32_t x = ToClient(originX + UnitX(f, f.layout->Row(f.layout->RowOf(pos)), pos.column));
    canvas.DrawUnits(RowTop(f, f.layout->RowOf(pos)), &unit, &x, 1, fg, CanvasFont::Editor, r);
  }
}

}  // namespace kastrell
