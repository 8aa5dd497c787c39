#include "platform/headless/RecordingCanvas.h"

#include <gtest/gtest.h>

namespace kastrell {
namespace {

TEST(RecordingCanvasTest, RowUnitsKeepTheLastDrawAndHonourTheClip) {
  RecordingCanvas c(8, 16);
  const char16_t text[] = u"abcd";
  const std::int32_t xs[] = {10, 18, 26, 34};
  c.FillRect({0, 0, 100, 16}, 0xFFFFFF);
  c.DrawUnits(0, text, xs, 4, 0x000000, CanvasFont::Editor, {0, 0, 100, 16});
  // Redrawn in another colour, clipped to the middle two cells.
  c.DrawUnits(0, text, xs, 4, 0x0000FF, CanvasFont::Editor, {18, 0, 34, 16});
  EXPECT_EQ(c.RowText(0), u"abcd");
  EXPECT_EQ(c.UnitOfRow(0, 0)->colour, 0x000000u);
  EXPECT_EQ(c.UnitOfRow(0, 1)->colour, 0x0000FFu);
  EXPECT_EQ(c.UnitOfRow(0, 2)->colour, 0x0000FFu);
  EXPECT_EQ(c.UnitOfRow(0, 3)->colour, 0x000000u);
  EXPECT_FALSE(c.UnitOfRow(0, 4));
  EXPECT_TRUE(c.RowText(16).empty());

  EXPECT_EQ(c.At(20, 5)->unit, u'b');
  EXPECT_EQ(c.At(20, 5)->colour, 0x0000FFu);
  EXPECT_EQ(c.At(40, 5)->unit, u'd');  // the last unit's cell is the given width
  EXPECT_EQ(c.At(50, 5)->kind, CanvasOpKind::Fill);
  EXPECT_EQ(c.BackgroundAt(20, 5), 0xFFFFFFu);  // behind the text
  EXPECT_FALSE(c.At(50, 20));
}

TEST(RecordingCanvasTest, PixelQuestionsForShapes) {
  RecordingCanvas c;
  c.DrawRectangle({0, 0, 9, 9}, 0x111111, 0x222222);
  c.DrawLine(4, 0, 4, 8, 0x333333);
  c.InvertRect({0, 0, 2, 2});
  EXPECT_EQ(c.At(0, 5)->colour, 0x111111u);   // the outline
  EXPECT_EQ(c.At(2, 5)->colour, 0x222222u);   // the brush
  EXPECT_EQ(c.At(4, 8)->colour, 0x333333u);   // both line ends are drawn
  EXPECT_TRUE(c.At(1, 1)->inverted);
  EXPECT_FALSE(c.At(3, 3)->inverted);
  EXPECT_EQ(c.Count(CanvasOpKind::Line), 1u);
}

}  // namespace
}  // namespace kastrell
