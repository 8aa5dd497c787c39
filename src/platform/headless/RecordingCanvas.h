// A canvas that records every drawing call, for tests of the painter. Besides
// the raw list it answers the questions the tests ask: which units were drawn
// on a row and in which colour, and what covers a given pixel last.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/Canvas.h"

namespace kastrell {

enum class CanvasOpKind { Fill, Units, Line, Rectangle, Invert };

struct CanvasOp {
  CanvasOpKind kind = CanvasOpKind::Fill;
  PixelRect rect;            // Fill, Rectangle, Invert; the clip of Units
  Colour colour = 0;         // fill colour, text colour, line colour or rectangle pen
  Colour brush = 0;          // Rectangle only
  std::int32_t top = 0;      // Units: the cell's top
  std::u16string units;      // Units
  std::vector<std::int32_t> xs;  // Units: the left edge of each unit
  CanvasFont font = CanvasFont::Editor;
  std::int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // Line
};

// One unit as it shows: where it was drawn and how.
struct DrawnUnit {
  char16_t unit = 0;
  std::int32_t x = 0;
  std::int32_t top = 0;
  Colour colour = 0;
  CanvasFont font = CanvasFont::Editor;
  std::size_t op = 0;  // index of the call that drew it
  friend bool operator==(const DrawnUnit&, const DrawnUnit&) = default;
};

// What is seen at a pixel: the last call that covered it.
struct PixelContent {
  CanvasOpKind kind = CanvasOpKind::Fill;
  Colour colour = 0;       // the fill, text, line or pen colour (the brush inside a rectangle)
  char16_t unit = 0;       // Units: the unit whose cell holds the pixel
  std::size_t op = 0;
  bool inverted = false;   // an Invert covered it after that call
};

class RecordingCanvas final : public Canvas {
 public:
  // Cell size for the pixel questions: a unit's cell is cellHeight tall and
  // reaches to the next unit's x (the last unit of a call: cellWidth wide).
  explicit RecordingCanvas(std::int32_t cellWidth = 8, std::int32_t cellHeight = 16)
      : cellWidth_(cellWidth), cellHeight_(cellHeight) {}

  void FillRect(const PixelRect& r, Colour c) override;
  void DrawUnits(std::int32_t top, const char16_t* units, const std::int32_t* xs, std::int32_t count, Colour colour,
                 CanvasFont font, const PixelRect& clip) override;
  void DrawLine(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, Colour c) override;
  void DrawRectangle(const PixelRect& r, Colour pen, Colour brush) override;
  void InvertRect(const PixelRect& r) override;

  const std::vector<CanvasOp>& Ops() const { return ops_; }
  void Clear() { ops_.clear(); }
  std::size_t Count(CanvasOpKind kind) const;

  // The units drawn with their cell at top whose x lies inside the call's clip,
  // ordered by x; where several calls drew at one x the last one counts (a
  // selection drawn over the text).
  std::vector<DrawnUnit> RowUnits(std::int32_t top) const;
  // The visible text of that row (RowUnits' units in order).
  std::u16string RowText(std::int32_t top) const;
  // The k-th unit of RowUnits(top), if there is one.
  std::optional<DrawnUnit> UnitOfRow(std::int32_t top, std::size_t k) const;
  // The last call covering pixel (x, y); nothing when no call did.
  std::optional<PixelContent> At(std::int32_t x, std::int32_t y) const;
  // The colour the last fill or rectangle gave pixel (x, y), text and lines
  // left out; nothing when none covered it.
  std::optional<Colour> BackgroundAt(std::int32_t x, std::int32_t y) const;
  // Every call of one kind, in order.
  std::vector<CanvasOp> OpsOf(CanvasOpKind kind) const;

 private:
  std::int32_t cellWidth_;
  std::int32_t cellHeight_;
  std::vector<CanvasOp> ops_;
};

}  // namespace kastrell
