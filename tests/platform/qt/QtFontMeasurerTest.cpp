#include "platform/qt/QtFontMeasurer.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>

#include "platform/qt/QtCanvas.h"
#include "platform/qt/QtTestSupport.h"

namespace kastrell {
namespace {

using test::EditorTestFont;

// The advance Qt gives one code point in a font of the given family at 16 pixels.
std::int32_t QtAdvance(const char* family, char32_t c) {
  QFont font{QString::fromLatin1(family)};
  font.setPixelSize(16);
  return qRound(QFontMetricsF(font).horizontalAdvance(QString::fromUcs4(&c, 1)));
}

TEST(QtFontMeasurer, MetricsOfAMonospacedFont) {
  QtFontMeasurer m(EditorTestFont());
  const FontCell cell = m.Metrics();
  EXPECT_EQ(cell.height, cell.ascent + cell.descent);
  EXPECT_GE(cell.ascent, 12);
  EXPECT_GE(cell.descent, 1);
  EXPECT_EQ(cell.averageWidth, m.CharWidth(U'x'));
  EXPECT_GE(cell.maxWidth, cell.averageWidth);
  EXPECT_EQ(cell.overhang, 0);
  EXPECT_GE(cell.underlinePosition, 1);
  EXPECT_LE(cell.underlinePosition, cell.descent);
  EXPECT_FALSE(cell.variablePitch);
  EXPECT_TRUE(cell.ansiCharset);

  QFont proportional(QStringLiteral("DejaVu Sans"));
  proportional.setPixelSize(16);
  EXPECT_TRUE(QtFontMeasurer(proportional).Metrics().variablePitch);
  EXPECT_NE(QtFontMeasurer(proportional).CharWidth(U'i'), QtFontMeasurer(proportional).CharWidth(U'W'));
}

TEST(QtFontMeasurer, PrintableAsciiHasOneWidth) {
  QtFontMeasurer m(EditorTestFont());
  const std::int32_t w = m.CharWidth(U' ');
  EXPECT_EQ(w, 10);  // 9.63 pixels, rounded to the nearest
  for (char32_t c = 0x20; c < 0x7F; ++c) EXPECT_EQ(m.CharWidth(c), w) << "U+" << std::hex << std::uint32_t(c);
  // Text is as wide as the canvas draws it, its glyphs on whole pixels (Qt's
  // own run of "ab" is 19.25 pixels).
  EXPECT_EQ(m.TextWidth(u"ab"), 2 * w);
  EXPECT_EQ(m.TextWidth(u"e\u0301b"), 2 * w);
  EXPECT_EQ(m.TextWidth(u""), 0);
}

// What the editor font lacks is measured in the fallback font it is drawn
// with, CJK from Noto Sans Mono CJK SC. In a fixed-pitch font it takes whole
// cells: an ideograph (16 pixels) two cells of 10, so columns stay aligned;
// in a proportional font it keeps its own advance.
TEST(QtFontMeasurer, CjkComesFromTheFallbackFontAndTakesTwoCells) {
  ASSERT_TRUE(QFontDatabase::hasFamily(QStringLiteral("Noto Sans Mono CJK SC")))
      << "fonts-noto-cjk is not installed (packages.txt)";
  QtFontMeasurer mono(EditorTestFont());
  QFont sans(QStringLiteral("DejaVu Sans"));
  sans.setPixelSize(16);
  QtFontMeasurer proportional(sans);
  const std::int32_t cell = mono.CharWidth(U'x');
  struct Row {
    const char* name;
    char32_t c;
  } rows[] = {{"ideograph", U'中'}, {"hiragana", U'あ'}, {"hangul", U'한'}, {"fullwidth comma", U'，'}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_FALSE(mono.HasGlyph(row.c));
    EXPECT_EQ(mono.CharWidth(row.c), 2 * cell);
    EXPECT_EQ(proportional.CharWidth(row.c), QtAdvance("Noto Sans Mono CJK SC", row.c));
  }
  EXPECT_EQ(QtAdvance("Noto Sans Mono CJK SC", U'中'), 16);
}

// A surrogate pair is one code point: one cell for a narrow letter, where
// its two units alone would be two missing-glyph boxes.
TEST(QtFontMeasurer, ASurrogatePairIsMeasuredByItsCodePoint) {
  QtFontMeasurer m(EditorTestFont());
  const std::int32_t cell = m.CharWidth(U'x');
  const std::int32_t missing = m.CharWidth(0xD800);  // a lone surrogate: the missing-glyph box
  EXPECT_EQ(missing, m.CharWidth(0xDF00));
  EXPECT_EQ(missing, cell);
  EXPECT_FALSE(m.HasGlyph(0x10300));  // OLD ITALIC LETTER A, 12 pixels in DejaVu Sans
  EXPECT_EQ(m.CharWidth(0x10300), cell);
  EXPECT_EQ(m.TextWidth(u"\U00010300"), cell);
  // U+1F600 from DejaVu Sans (16.67 pixels): two cells, or its own width in a
  // proportional font.
  EXPECT_EQ(m.CharWidth(0x1F600), 2 * cell);
  QFont sans(QStringLiteral("DejaVu Sans"));
  sans.setPixelSize(16);
  EXPECT_EQ(QtFontMeasurer(sans).CharWidth(0x1F600), QtAdvance("DejaVu Sans", 0x1F600));
  EXPECT_EQ(QtFontMeasurer(sans).CharWidth(0x1F600), 17);
}

TEST(QtFontMeasurer, WidthsOfMarksControlsAndTheUnknown) {
  QtFontMeasurer m(EditorTestFont());
  const std::int32_t box = m.CharWidth(0xD800);
  struct Row {
    const char* name;
    char32_t c;
    std::int32_t width;  // -1: the missing-glyph box
  } rows[] = {
      {"combining acute", 0x0301, 0},   {"combining ring above", 0x030A, 0},
      {"tab", U'\t', -1},               {"carriage return", U'\r', -1},
      {"start of heading", 0x0001, -1}, {"beyond Unicode", 0x110000, -1},
      {"a noncharacter", 0xFFFF, -1},   {"zero width space", 0x200B, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(m.CharWidth(row.c), row.width < 0 ? box : row.width);
  }
  for (char32_t c = 0; c < 0x400; ++c) ASSERT_GE(m.CharWidth(c), 0) << std::hex << std::uint32_t(c);
}

TEST(QtFontMeasurer, HasGlyphAsksTheFontItself) {
  QtFontMeasurer m(EditorTestFont());
  struct Row {
    const char* name;
    char32_t c;
    bool has;
  } rows[] = {{"letter", U'a', true},          {"currency sign", 0xA4, true},    {"pilcrow", 0xB6, true},
              {"middle dot", 0xB7, true},       {"guillemet", 0xBB, true},        {"ideograph", U'中', false},
              {"emoji", 0x1F600, false},        {"lone surrogate", 0xD800, false}, {"beyond Unicode", 0x110000, false}};
  for (const Row& row : rows) EXPECT_EQ(m.HasGlyph(row.c), row.has) << row.name;
}

// The widths the view lays out with hold the glyphs the canvas draws: each
// code point drawn alone at x inks only [x, x + width) (a pixel of
// antialiasing either side allowed).
TEST(QtFontMeasurer, WhatIsDrawnFitsWhatWasMeasured) {
  QtCanvasFonts fonts(EditorTestFont());
  QtFontMeasurer m(fonts.Editor());
  struct Row {
    const char* name;
    std::u16string units;
    char32_t c;
  } rows[] = {{"W", u"W", U'W'},         {"ideograph", u"中", U'中'}, {"hangul", u"한", U'한'},
              {"emoji", u"\U0001F600", 0x1F600}, {"e acute", u"é", U'é'}, {"box", u"\u0001", 1}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    QImage image = test::WhiteImage(80, 24);
    {
      QPainter painter(&image);
      QtCanvas canvas(painter, fonts);
      const std::int32_t xs[2] = {20, 20};
      canvas.DrawUnits(0, row.units.data(), xs, std::int32_t(row.units.size()), 0, CanvasFont::Editor, {0, 0, 80, 24});
    }
    const test::InkBox ink = test::InkOf(image);
    ASSERT_FALSE(ink.Empty());
    EXPECT_GE(ink.left, 20 - 1);
    EXPECT_LE(ink.right, 20 + m.CharWidth(row.c) + 1);
  }
}

TEST(QtFontMeasurer, SharesItsGlyphsWithTheCanvasFonts) {
  QtCanvasFonts fonts(EditorTestFont());
  QtFontMeasurer m(fonts.Editor());
  EXPECT_EQ(&m.Face(), &fonts.Face(CanvasFont::Editor));
  EXPECT_EQ(&m.Face(), &fonts.Face(CanvasFont::EditorUnderlined));
  EXPECT_EQ(m.Metrics().ascent, fonts.Face(CanvasFont::Editor).Ascent());
}

}  // namespace
}  // namespace kastrell
