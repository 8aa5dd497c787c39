// Drawing for the editor view, the ruler and printing. The view computes the x
// of every unit itself (from its width cache) and hands positioned units to the
// canvas, so the caret, the selection and mouse clicks never drift from the
// text. Coordinates are client pixels; the view clips its 64-bit layout values
// to the visible area before it draws.
#pragma once
#include <cstdint>

namespace kastrell {

// A colour as 0x00BBGGRR (the form stored in the settings files).
using Colour = std::uint32_t;

constexpr Colour MakeColour(int r, int g, int b) {
  return Colour(r & 0xFF) | (Colour(g & 0xFF) << 8) | (Colour(b & 0xFF) << 16);
}
constexpr int RedOf(Colour c) { return int(c & 0xFF); }
constexpr int GreenOf(Colour c) { return int((c >> 8) & 0xFF); }
constexpr int BlueOf(Colour c) { return int((c >> 16) & 0xFF); }

struct PixelRect {
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive
  bool Empty() const { return right <= left || bottom <= top; }
  std::int32_t Width() const { return right - left; }
  std::int32_t Height() const { return bottom - top; }
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// The fonts a view draws with. Symbol is the fallback for invisibles and
// line-break marks when the editor font lacks them; Ruler is a small interface
// font for the ruler's digits.
enum class CanvasFont { Editor, EditorUnderlined, Symbol, Ruler };

class Canvas {
 public:
  virtual ~Canvas() = default;
  virtual void FillRect(const PixelRect& r, Colour c) = 0;
  // Draws count units, unit i with its left edge at xs[i] and the cell's top
  // at top (the baseline is top + the font's ascent), clipped to clip. The
  // second unit of a surrogate pair and combining marks are drawn with the
  // unit before them as one cluster at that unit's x; their own xs entries
  // are ignored.
  virtual void DrawUnits(std::int32_t top, const char16_t* units, const std::int32_t* xs, std::int32_t count,
                         Colour colour, CanvasFont font, const PixelRect& clip) = 0;
  // A one-pixel line from (x1, y1) to (x2, y2), both ends included.
  virtual void DrawLine(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, Colour c) = 0;
  // A rectangle outlined with pen and filled with brush.
  virtual void DrawRectangle(const PixelRect& r, Colour pen, Colour brush) = 0;
  // Inverts the pixels of r (the band of a column selection being dragged).
  virtual void InvertRect(const PixelRect& r) = 0;
};

}  // namespace kastrell
