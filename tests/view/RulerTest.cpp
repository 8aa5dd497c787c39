#include "view/Ruler.h"

#include <gtest/gtest.h>

#include "platform/headless/RecordingCanvas.h"
#include "view/ColourSlots.h"

namespace kastrell {
namespace {

RulerGeometry Geometry() {
  RulerGeometry g;
  g.textLeft = 40;
  g.clientRight = 40 + 30 * 8;
  g.rulerHeight = 17;
  g.averageWidth = 8;
  g.cellHeight = 16;
  return g;
}

TEST(RulerTest, CellsDigitsAndTicks) {
  const ColourSlots colours = DefaultColourSlots(nullptr);
  RulerGeometry g = Geometry();
  g.hScroll = 3;  // the first cell shown is cell 4
  RecordingCanvas c;
  DrawRuler(c, g, colours, PixelRect{0, 0, 1000, 1000});
  ASSERT_GE(c.Ops().size(), 2u);
  EXPECT_EQ(c.Ops()[0].kind, CanvasOpKind::Fill);
  EXPECT_EQ(c.Ops()[0].rect, (PixelRect{0, 0, g.clientRight, 17}));
  EXPECT_EQ(c.Ops()[0].colour, colours.Bg(ColourSlot::Ruler));
  // Digits at cells 10, 20, 30: the tens digit at the cell's left edge.
  std::vector<DrawnUnit> digits = c.RowUnits(0);
  ASSERT_EQ(digits.size(), 3u);
  EXPECT_EQ(digits[0].unit, u'1');
  EXPECT_EQ(digits[0].x, 40 + (10 - 4) * 8);
  EXPECT_EQ(digits[0].font, CanvasFont::Ruler);
  EXPECT_EQ(digits[2].unit, u'3');
  // Cell 5 (shown at index 1) has the half-band stroke and a centred tick.
  const std::int32_t left5 = 40 + 8;
  EXPECT_EQ(c.At(left5, 8)->kind, CanvasOpKind::Line);
  EXPECT_EQ(c.At(left5 + 4, 4)->kind, CanvasOpKind::Line);
  EXPECT_EQ(c.At(left5 + 1, 4)->kind, CanvasOpKind::Fill);
  // Cell 6 has no tick.
  EXPECT_EQ(c.At(left5 + 8 + 4, 4)->kind, CanvasOpKind::Fill);
  // No vertical line at textLeft unless cell 1 is shown.
  EXPECT_EQ(c.At(40, 2)->kind, CanvasOpKind::Fill);
  // Digits wrap at 100: cell 100 shows 0.
  g.hScroll = 95;
  RecordingCanvas c2;
  DrawRuler(c2, g, colours, PixelRect{0, 0, 1000, 1000});
  EXPECT_EQ(c2.RowText(0), u"012");
}

TEST(RulerTest, CaretCellAndRepaintRect) {
  const ColourSlots colours = DefaultColourSlots(nullptr);
  RulerGeometry g = Geometry();
  g.caretCell = 5;
  RecordingCanvas c;
  DrawRuler(c, g, colours, PixelRect{0, 0, 1000, 1000});
  const PixelRect cell = RulerCellRect(g, 5);
  EXPECT_EQ(cell, (PixelRect{40 + 32, 0, 40 + 40, 17}));
  EXPECT_EQ(c.At(cell.left + 1, 2)->colour, colours.Bg(ColourSlot::CursorIndicator));
  EXPECT_EQ(c.At(cell.left + 4, 4)->colour, colours.Fg(ColourSlot::CursorIndicator));  // its tick
  // Cell 1 has the vertical line at textLeft.
  EXPECT_EQ(c.At(40, 2)->kind, CanvasOpKind::Line);
  // Only the cells inside the update rectangle are drawn.
  RecordingCanvas part;
  DrawRuler(part, g, colours, cell);
  EXPECT_EQ(part.Ops()[0].rect, cell);
  for (const CanvasOp& op : part.OpsOf(CanvasOpKind::Line)) EXPECT_LT(op.x1, cell.right);
  // Cells scrolled out or past the right edge have no rectangle.
  g.hScroll = 5;
  EXPECT_TRUE(RulerCellRect(g, 5).Empty());
  EXPECT_TRUE(RulerCellRect(g, 5 + 31).Empty());
  g.rulerHeight = 0;
  RecordingCanvas none;
  DrawRuler(none, g, colours, PixelRect{0, 0, 1000, 1000});
  EXPECT_TRUE(none.Ops().empty());
}

}  // namespace
}  // namespace kastrell
