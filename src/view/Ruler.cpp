/*
 * Places and draws the column ruler. RulerCellRect gives the pixel rectangle of one 1-based cell
 * under horizontal scroll. DrawRuler paints the band's background, baseline, the mark of each cell
 * and the highlighted caret cell, only inside the update rectangle.
 */
#include "view/Ruler.h"

#include <algorithm>

#include "view/ColourSlots.h"
#include "view/PixelRects.h"

namespace kastrell {

PixelRect RulerCellRect(const RulerGeometry& g, std::int64_t cell) {
  // Cells at or left of the scroll position are hidden. Example: textLeft 40, width 8, no scroll:
  // cell 3 starts at 56.
  if (g.rulerHeight <= 0 || cell <= g.hScroll) return PixelRect{};
  const std::int64_t left = g.textLeft + (cell - 1 - g.hScroll) * std::int64_t(std::max(g.averageWidth, 1));
  if (left >= g.clientRight) return PixelRect{};
  return PixelRect{std::int32_t(left), 0, std::int32_t(std::min<std::int64_t>(left + g.averageWidth, g.clientRight)),
                   g.rulerHeight};
}

void DrawRuler(Canvas& canvas, const RulerGeometry& g, const ColourSlots& colours, const PixelRect& update) {
  if (g.rulerHeight <= 0) return;
  const PixelRect band{0, 0, g.clientRight, g.rulerHeight};
  const PixelRect clip = Intersect(band, update);
  if (clip.Empty()) return;
  const Colour fg = colours.Fg(ColourSlot::Ruler), bg = colours.Bg(ColourSlot::Ruler);
  const Colour caretFg = colours.Fg(ColourSlot::CursorIndicator), caretBg = colours.Bg(ColourSlot::CursorIndicator);
  canvas.FillRect(clip, bg);
  const std::int32_t bottom = g.rulerHeight - 1;
  canvas.DrawLine(clip.left, bottom, clip.right - 1, bottom, fg);

  const std::int32_t w = std::max(g.averageWidth, 1);
  const std::int32_t mid = bottom / 2;
  const std::int32_t tick = std::max(g.cellHeight / 2, 1);
  const std::int32_t tickTop = std::max((bottom - tick) / 2, 0);
  // Only the cells that reach into the update rectangle.
  const std::int64_t firstVisible = std::max<std::int64_t>(0, (clip.left - g.textLeft) / w);
  for (std::int64_t k = firstVisible;; ++k) {
    const std::int64_t left64 = g.textLeft + k * w;
    if (left64 >= clip.right || left64 >= g.clientRight) break;
    const std::int32_t left = std::int32_t(left64);
    // Cells are numbered from 1 after the scrolled-off ones.
    const std::int64_t cell = g.hScroll + k + 1;
    Colour ink = fg;
    if (cell == g.caretCell) {
      canvas.FillRect(Intersect(PixelRect{left, 0, left + w, bottom}, clip), caretBg);
      ink = caretFg;
    }
    // Every tenth cell shows its tens digit (cell 120 shows 2); the others show a middle line,
    // with a tick on every fifth.
    if (cell % 10 == 0) {
      const char16_t digit = char16_t(u'0' + (cell / 10) % 10);
      canvas.DrawUnits(0, &digit, &left, 1, ink, CanvasFont::Ruler, clip);
    } else {
      canvas.DrawLine(left, mid, left + w - 1, mid, ink);
      if (cell % 5 == 0) canvas.DrawLine(left + w / 2, tickTop, left + w / 2, tickTop + tick - 1, ink);
    }
    // A vertical line marks where the text starts.
    if (cell == 1) canvas.DrawLine(g.textLeft, 0, g.textLeft, bottom, ink);
  }
}

}  // namespace kastrell
