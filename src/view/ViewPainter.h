// Painting of an editor pane's text area: the gutter (caret arrow, line
// numbers, fold boxes, bookmarks), the rows in the colours of the highlighter,
// invisibles, line-break marks, URL underlining, column markers, the active
// line, the selection and the matching-brace highlight.
//
// Everything is drawn from the paint handler; transient highlights (the
// matching braces, the caret arrow) are state in the PaintFrame plus an
// invalidation of their cells by the view.
//
// Costs: only the rows inside the update rectangle are drawn, and of each row
// only the chunks (at most 4096 units) that reach into it, trimmed to the
// units inside it; the canvas never gets text far outside the clip. The x of
// a chunk start is measured when a frame first reaches that far along the
// row, and the marks of a long row are kept until its line changes, so a
// frame at the start of a 10 MB line measures a chunk or two and a frame at
// its end walks one or two chunks once the line was measured. A long line is
// coloured only as far as the frame reaches (see Highlighter).
#pragma once
#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "platform/Canvas.h"
#include "text/DocWatcher.h"
#include "text/RowTable.h"
#include "text/TextPos.h"
#include "view/BraceMatch.h"
#include "view/ColourSlots.h"

namespace kastrell {

class Highlighter;
class TextBuffer;
struct IniBuffer;

// The display switches of section "Options" that painting reads.
struct PaintOptions {
  bool invisibles = false;     // "Invisibles": tabs and spaces shown
  bool lineBreaks = false;     // "Line Breaks": line ends shown
  bool urlHilite = true;       // "URL Hilite"
  bool matchingBrace = false;  // "Matching Brace"
  bool indicator = true;       // "Indicator": caret arrow and ruler cell
  friend bool operator==(const PaintOptions&, const PaintOptions&) = default;
};
PaintOptions ReadPaintOptions(const IniBuffer* ini);
PaintOptions ReadPaintOptions();  // from the main settings file

// The document's selection as painting needs it; the selection commands fill
// it. Empty until there is one.
struct SelectionExtent {
  enum class Kind { None, Stream, Column };
  Kind kind = Kind::None;
  TextPos start, end;  // Stream: [start, end) in document order; Column: the first and last line
  // Column: the band in pixels from the row origin, the horizontal scroll added back.
  std::int64_t leftX = 0, rightX = 0;
  bool dragging = false;  // a keyboard column selection being dragged: the band is inverted
  bool Empty() const {
    return kind == Kind::None || (kind == Kind::Stream && !(start < end)) ||
           (kind == Kind::Column && (leftX >= rightX && !dragging));
  }
};

enum class FoldMark { None, Expanded, Collapsed };
// The gutter mark of a line: from its fold field (no folds until folding is
// built; the field is then always 0).
FoldMark FoldMarkOf(const TextBuffer& buffer, std::int32_t line);

// What painting asks the layout of the pane.
class PaintLayout {
 public:
  virtual ~PaintLayout() = default;
  virtual std::int64_t RowCount() const = 0;
  virtual RowEntry Row(std::int64_t row) const = 0;
  // The row showing pos (the row table's rule for row boundaries).
  virtual std::int64_t RowOf(TextPos pos) const = 0;
  // The x of the row's first unit from the row origin (a continuation row's indent).
  virtual std::int64_t RowStartX(const RowEntry& row) const = 0;
  // The advance of text[i] (of a line of n units) at pen x from the row
  // origin: a tab to the next stop, a surrogate pair's width on its first
  // unit and 0 on its second.
  virtual std::int32_t Advance(const char16_t* text, std::int32_t i, std::int32_t n, std::int64_t x) const = 0;
  // The width of one unit drawn alone.
  virtual std::int32_t UnitWidth(char16_t unit) const = 0;
};

// One pane as painting sees it, filled by the view for each paint.
struct PaintFrame {
  TextBuffer* buffer = nullptr;
  Highlighter* highlighter = nullptr;
  // Rows are drawn from their colour runs: the file type has highlighting on
  // (and it is not switched off globally), or the document is a description file.
  bool highlighted = false;
  const PaintLayout* layout = nullptr;
  const ColourSlots* colours = nullptr;
  const DerivedPaintObjects* derived = nullptr;
  PaintOptions options;

  std::int32_t lineHeight = 16;  // with the extra spacing
  std::int32_t extraSpacing = 0;
  std::int32_t averageWidth = 8;
  bool ansiCharset = true;  // the editor font has the symbols of invisibles and line ends

  std::int32_t clientWidth = 0, clientHeight = 0;
  std::int32_t rulerHeight = 0;
  std::int32_t gutterWidth = 10, gutterRight = 10, textLeft = 12;
  std::int64_t firstRow = 0;
  std::int64_t hScroll = 0;  // in average widths
  bool wordWrap = false;
  bool folding = false;
  bool showLineNumbers = true;  // false also in panes outside the first pane column

  bool paintingAllowed = true;  // after the first update, while the frame allows drawing
  bool focused = false;
  bool activePane = true;  // the splitter's active pane: the only one that shows the selection
  std::int64_t caretRow = 0;
  SelectionExtent selection;
  std::optional<BracePair> braces;  // the matching-brace highlight
  bool showColumnMarkers = false;
  std::array<std::int32_t, 10> columnMarkers{};
  // Changes whenever unit widths or tab stops change (font, tab size).
  std::uint64_t layoutStamp = 0;
  // A printed page: the text only, on the paper as it is. No background is
  // filled and no caret arrow, active line, bookmark, fold box, column
  // marker or line-break mark is drawn; the blank rows that fill a page
  // after a form feed get no number.
  bool printPass = false;
};

class ViewPainter final : public DocWatcher {
 public:
  // Registers with the buffer's change reports to forget what it kept of
  // changed lines.
  explicit ViewPainter(TextBuffer& buffer);
  ~ViewPainter() override;
  ViewPainter(const ViewPainter&) = delete;
  ViewPainter& operator=(const ViewPainter&) = delete;

  // Paints the text area's part of update: brings the colour runs of the
  // visible lines up to date, draws gutter and rows, the selection (active
  // pane) and the brace highlight. Returns the area whose lines changed their
  // scan state meanwhile and must be painted again (empty when none).
  PixelRect PaintRows(Canvas& canvas, const PaintFrame& f, const PixelRect& update);

  // The client rectangle of a row (full width), of the 10-pixel caret-arrow
  // cell of a row, and of one unit's cell (the brace highlight); empty when
  // not visible.
  PixelRect RowRect(const PaintFrame& f, std::int64_t row) const;
  PixelRect CaretCellRect(const PaintFrame& f, std::int64_t row) const;
  PixelRect UnitRect(const PaintFrame& f, TextPos pos);
  // The x of a unit from its row's origin (the pen of the row's units).
  std::int64_t UnitX(const PaintFrame& f, const RowEntry& row, std::int32_t unit);

  // Forgets the kept chunk positions (after a font or tab change when the
  // frame's stamp is not used).
  void DropCaches();

  // ---- DocWatcher
  void RescanLines(TextBuffer&, std::int32_t first, std::int32_t last) override;
  void LineCountChanged(TextBuffer&) override { DropCaches(); }
  void RebuildRows(TextBuffer&) override { DropCaches(); }

 private:
  // The start of a chunk: its first unit within the line and the pen x there,
  // from the row origin.
  struct ChunkMark {
    std::int32_t unit;
    std::int64_t x;
  };
  // The chunk starts of a row measured so far, in order. Once the row is
  // measured to its end (complete), the last mark is the row's end.
  struct RowChunks {
    std::int32_t line = -1, start = 0, count = 0, length = 0;
    const char16_t* text = nullptr;
    std::int64_t startX = 0;
    std::uint64_t stamp = 0;
    bool complete = false;
    std::vector<ChunkMark> marks;
  };
  struct RowStyle;

  // The chunk marks of the row, measured at least until a chunk starts at or
  // right of untilX and after unit untilUnit, or to the row's end.
  const RowChunks& ChunksOf(const PaintFrame& f, const RowEntry& row, std::int64_t startX,
                            std::int64_t untilX = std::numeric_limits<std::int64_t>::max(),
                            std::int32_t untilUnit = std::numeric_limits<std::int32_t>::max());
  // The unit before which lie all units of the row that a frame draws left of
  // right (row coordinates): the start of the first chunk that starts there
  // or beyond, else the row's end.
  std::int32_t DrawnEnd(const PaintFrame& f, const RowEntry& row, std::int64_t right);
  void PaintGutter(Canvas& canvas, const PaintFrame& f, const PixelRect& clip, std::int64_t firstRow,
                   std::int64_t lastRow);
  void PaintTextRow(Canvas& canvas, const PaintFrame& f, const PixelRect& clip, std::int64_t row);
  // Draws the units of the row that reach into clip.
  void DrawRowUnits(Canvas& canvas, const PaintFrame& f, const RowEntry& row, std::int32_t top,
                    std::int64_t originX, const PixelRect& clip, const RowStyle& style);
  void DrawLineBreakMark(Canvas& canvas, const PaintFrame& f, const RowEntry& row, std::int64_t rowIndex,
                         std::int32_t top, std::int64_t endX, const PixelRect& clip, Colour colour);
  void PaintSelection(Canvas& canvas, const PaintFrame& f, const PixelRect& clip, std::int64_t firstRow,
                      std::int64_t lastRow);
  void PaintBraces(Canvas& canvas, const PaintFrame& f, const PixelRect& clip);
  void DrawColumnMarkers(Canvas& canvas, const PaintFrame& f, std::int32_t top, std::int32_t bottom,
                         const PixelRect& clip);

  TextBuffer& buffer_;
  // Long rows keep their chunk marks; short rows are measured into scratch_.
  std::array<RowChunks, 2> kept_;
  std::size_t nextKept_ = 0;
  RowChunks scratch_;
  // Per paint: reused buffers for the units handed to the canvas.
  std::vector<std::int64_t> xs64_;
  std::vector<std::int32_t> xs_;
  std::u16string units_;
};

}  // namespace kastrell
