// The ruler band above the text: one cell per average character width,
// numbered from the first visible column, a digit every ten cells, ticks every
// five, and the caret's cell highlighted. Drawn only from the paint handler;
// a caret move invalidates the old and the new cell (RulerCellRect).
#pragma once
#include <cstdint>

#include "platform/Canvas.h"

namespace kastrell {

struct ColourSlots;

struct RulerGeometry {
  std::int32_t textLeft = 0;
  std::int32_t clientRight = 0;   // textLeft + textWidth
  std::int32_t rulerHeight = 0;   // 0: no ruler
  std::int32_t averageWidth = 1;  // one cell
  std::int32_t cellHeight = 1;    // line height less the extra spacing
  std::int64_t hScroll = 0;       // cells scrolled out on the left
  // The cell to highlight, 1-based (the caret's column + 1); 0 when the caret
  // indicator is off or the view has no focus.
  std::int64_t caretCell = 0;
};

// The client rectangle of ruler cell `cell` (1-based); empty when it is not
// in the visible band.
PixelRect RulerCellRect(const RulerGeometry& g, std::int64_t cell);

// Paints the part of the ruler band inside update.
void DrawRuler(Canvas& canvas, const RulerGeometry& g, const ColourSlots& colours, const PixelRect& update);

}  // namespace kastrell
