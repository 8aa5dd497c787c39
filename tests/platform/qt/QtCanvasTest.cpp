#include "platform/qt/QtCanvas.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QPainter>
#include <string>
#include <vector>

#include "platform/qt/QtFontMeasurer.h"
#include "platform/qt/QtTestSupport.h"

namespace kastrell {
namespace {

using test::InkBox;
using test::InkOf;

constexpr Colour kBlack = 0x000000;
constexpr int kWidth = 200, kHeight = 40;
constexpr PixelRect kAll{0, 0, kWidth, kHeight};

QRgb At(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFF; }

class QtCanvasTest : public ::testing::Test {
 protected:
  // Draws units at xs on a white image (top 10 unless given) and returns it.
  QImage Draw(const std::u16string& units, const std::vector<std::int32_t>& xs, const PixelRect& clip = kAll,
              CanvasFont font = CanvasFont::Editor, Colour colour = kBlack, std::int32_t top = 10) {
    QImage image = test::WhiteImage(kWidth, kHeight);
    QPainter painter(&image);
    QtCanvas canvas(painter, fonts);
    canvas.DrawUnits(top, units.data(), xs.data(), std::int32_t(units.size()), colour, font, clip);
    return image;
  }
  // The same image with each drawn unit (or cluster) drawn alone, combined.
  QImage Apart(const std::vector<std::pair<std::u16string, std::int32_t>>& pieces) {
    QImage out = test::WhiteImage(kWidth, kHeight);
    for (const auto& [units, x] : pieces) out = test::Darker(out, Draw(units, std::vector<std::int32_t>(units.size(), x)));
    return out;
  }

  QtCanvasFonts fonts{test::EditorTestFont()};
};

// Each unit is put at its own x whatever the font's advances are: the row
// drawn at once is exactly the units drawn one by one.
TEST_F(QtCanvasTest, EveryUnitIsDrawnAtItsX) {
  const std::vector<std::int32_t> xs = {3, 29, 58, 101};
  const QImage row = Draw(u"HiWl", xs);
  EXPECT_EQ(row, Apart({{u"H", 3}, {u"i", 29}, {u"W", 58}, {u"l", 101}}));
  // And a unit drawn at x is the unit drawn at 0 moved by x pixels.
  const InkBox at0 = InkOf(Draw(u"H", {0})), at37 = InkOf(Draw(u"H", {37}));
  ASSERT_FALSE(at0.Empty());
  EXPECT_EQ(at37.left, at0.left + 37);
  EXPECT_EQ(at37.right, at0.right + 37);
}

TEST_F(QtCanvasTest, AGlyphFromAFallbackFontIsDrawnAtItsX) {
  ASSERT_TRUE(QFontDatabase::hasFamily(QStringLiteral("Noto Sans Mono CJK SC")));
  const QImage row = Draw(u"a中b", {0, 12, 32});
  EXPECT_EQ(row, Apart({{u"a", 0}, {u"中", 12}, {u"b", 32}}));
  // The ideograph (16 pixels) is centred in its two cells [12, 32).
  const InkBox cjk = InkOf(row, 11, 0, 32, kHeight);
  ASSERT_FALSE(cjk.Empty());
  EXPECT_NEAR(cjk.left - 12, 32 - cjk.right, 2);
  EXPECT_GE(cjk.left, 12 + 2);
}

TEST_F(QtCanvasTest, ASurrogatePairIsOneClusterAtItsFirstUnitsX) {
  // The second unit's x (150) is not used; nothing is drawn there.
  const QImage row = Draw(u"\U0001F600H", {5, 150, 40});
  EXPECT_EQ(row, Apart({{u"\U0001F600", 5}, {u"H", 40}}));
  EXPECT_TRUE(InkOf(row, 60, 0, kWidth, kHeight).Empty());
  const InkBox face = InkOf(row, 0, 0, 30, kHeight);
  ASSERT_FALSE(face.Empty());
  EXPECT_LE(face.left, 5 + 4);
  // Not the missing-glyph box, also where the editor font has the code point itself.
  const QImage box = Draw(u"\xD800", {5});
  EXPECT_NE(Draw(u"\U0001F600", {5, 5}), box);
  QFont sans(QStringLiteral("DejaVu Sans"));
  sans.setPixelSize(16);
  QtCanvasFonts own(sans);
  QImage image = test::WhiteImage(kWidth, kHeight);
  {
    QPainter painter(&image);
    QtCanvas canvas(painter, own);
    const std::int32_t xs[2] = {5, 5};
    canvas.DrawUnits(10, u"\U0001F600", xs, 2, kBlack, CanvasFont::Editor, kAll);
  }
  EXPECT_NE(image, box);
  EXPECT_GE(InkOf(image).right - InkOf(image).left, 14);  // the face, 16.67 pixels wide
}

// A combining mark goes with its base: e + U+0301 inks where the precomposed
// é does, and nothing shows at the mark's own x.
TEST_F(QtCanvasTest, ACombiningMarkIsDrawnWithItsBase) {
  const QImage combined = Draw(u"e\u0301x", {10, 120, 40});
  EXPECT_TRUE(InkOf(combined, 60, 0, kWidth, kHeight).Empty());
  const InkBox cluster = InkOf(combined, 0, 0, 35, kHeight);
  const InkBox precomposed = InkOf(Draw(u"é", {10}));
  const InkBox plain = InkOf(Draw(u"e", {10}));
  ASSERT_FALSE(cluster.Empty());
  EXPECT_NEAR(cluster.left, precomposed.left, 1);
  EXPECT_NEAR(cluster.right, precomposed.right, 1);
  EXPECT_NEAR(cluster.top, precomposed.top, 1);
  EXPECT_LT(cluster.top, plain.top - 2);  // the accent stands above the e
  EXPECT_EQ(cluster.bottom, plain.bottom);
  // The x after the cluster is drawn as usual.
  EXPECT_EQ(InkOf(combined, 35, 0, 60, kHeight).left, InkOf(Draw(u"x", {40})).left);
}

TEST_F(QtCanvasTest, InkStaysInsideTheClip) {
  struct Row {
    const char* name;
    PixelRect clip;
  } rows[] = {{"columns", {15, 0, 35, kHeight}}, {"upper half", {0, 0, kWidth, 18}}, {"a corner", {12, 16, 27, 40}}};
  const std::vector<std::int32_t> xs = {0, 10, 20, 30, 40, 50};
  const QImage full = Draw(u"HHHHHH", xs);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const QImage clipped = Draw(u"HHHHHH", xs, row.clip);
    const InkBox ink = InkOf(clipped);
    ASSERT_FALSE(ink.Empty());
    EXPECT_GE(ink.left, row.clip.left);
    EXPECT_LE(ink.right, row.clip.right);
    EXPECT_GE(ink.top, row.clip.top);
    EXPECT_LE(ink.bottom, row.clip.bottom);
    // Inside the clip it is the unclipped drawing.
    EXPECT_EQ(clipped.copy(row.clip.left, row.clip.top, row.clip.Width(), row.clip.Height()),
              full.copy(row.clip.left, row.clip.top, row.clip.Width(), row.clip.Height()));
  }
  EXPECT_TRUE(InkOf(Draw(u"HH", {0, 10}, PixelRect{30, 0, 30, kHeight})).Empty());
}

TEST_F(QtCanvasTest, TheBaselineIsTopPlusAscent) {
  const std::int32_t ascent = fonts.Face(CanvasFont::Editor).Ascent();
  for (std::int32_t top : {0, 3, 17}) {
    const InkBox h = InkOf(Draw(u"H", {4}, kAll, CanvasFont::Editor, kBlack, top));
    EXPECT_EQ(h.bottom, top + ascent) << top;  // H stands on the baseline
  }
}

TEST_F(QtCanvasTest, TextHasItsColour) {
  QFont big = test::EditorTestFont();
  big.setPixelSize(40);
  QtCanvasFonts bigFonts(big);
  QImage image = test::WhiteImage(kWidth, 60);
  {
    QPainter painter(&image);
    QtCanvas canvas(painter, bigFonts);
    const std::int32_t x = 5;
    canvas.DrawUnits(0, u"H", &x, 1, MakeColour(0x20, 0x40, 0xC0), CanvasFont::Editor, {0, 0, kWidth, 60});
  }
  int exact = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) exact += (image.pixel(x, y) & 0xFFFFFF) == 0x2040C0;
  EXPECT_GT(exact, 40);  // the stems, fully covered
}

TEST_F(QtCanvasTest, TheUnderlinedFontUnderlinesTheDrawnCells) {
  QtFontFace& face = fonts.Face(CanvasFont::EditorUnderlined);
  const int y = 10 + face.Ascent() + face.UnderlinePosition();
  const QImage plain = Draw(u"HH", {20, 30});
  const QImage underlined = Draw(u"HH", {20, 30}, kAll, CanvasFont::EditorUnderlined);
  EXPECT_TRUE(InkOf(plain, 0, y, kWidth, y + 1).Empty());
  const InkBox line = InkOf(underlined, 0, y, kWidth, y + face.LineWidth());
  EXPECT_EQ(line.left, 20);
  EXPECT_EQ(line.right, 40);
  EXPECT_EQ(underlined.pixel(25, y) & 0xFFFFFF, 0u);
  // Clipped like the glyphs.
  const InkBox clipped = InkOf(Draw(u"HH", {20, 30}, {25, 0, 33, kHeight}, CanvasFont::EditorUnderlined), 0, y,
                               kWidth, y + 1);
  EXPECT_EQ(clipped.left, 25);
  EXPECT_EQ(clipped.right, 33);
}

TEST_F(QtCanvasTest, UnitsFarOutsideTheClipAreLeftOut) {
  const std::int32_t far = std::int32_t(1) << 30;
  const QImage image = Draw(u"HHH", {-far, 10, far});
  EXPECT_EQ(image, Draw(u"H", {10}));
}

// On a screen with two device pixels to the pixel, units still sit at their
// (scaled) x.
TEST_F(QtCanvasTest, AHighDpiSurfaceScalesThePositions) {
  const InkBox at1 = InkOf(Draw(u"H", {0}));
  for (std::int32_t x : {7, 50}) {
    QImage image = test::WhiteImage(kWidth, kHeight, 2);
    {
      QPainter painter(&image);
      QtCanvas canvas(painter, fonts);
      canvas.DrawUnits(0, u"H", &x, 1, kBlack, CanvasFont::Editor, kAll);
    }
    const InkBox ink = InkOf(image);
    EXPECT_NEAR(ink.left, 2 * (x + at1.left), 2) << x;
  }
}

TEST_F(QtCanvasTest, FillsLinesAndRectanglesHitExactPixels) {
  QImage image = test::WhiteImage(60, 60);
  {
    QPainter painter(&image);
    QtCanvas canvas(painter, fonts);
    canvas.FillRect({2, 3, 10, 8}, MakeColour(0x12, 0x34, 0x56));
    canvas.DrawRectangle({20, 2, 30, 12}, MakeColour(0xFF, 0, 0), MakeColour(0, 0xFF, 0));
    canvas.DrawLine(1, 20, 9, 20, kBlack);   // horizontal
    canvas.DrawLine(9, 22, 1, 22, kBlack);   // the same, reversed
    canvas.DrawLine(40, 20, 40, 29, kBlack);  // vertical
    canvas.DrawLine(0, 40, 6, 46, kBlack);   // slanted
    canvas.FillRect({50, 50, 50, 60}, kBlack);  // empty
  }
  struct Row {
    const char* name;
    int x, y;
    QRgb rgb;
  } rows[] = {
      {"fill inside", 2, 3, 0x123456},      {"fill last", 9, 7, 0x123456},       {"fill right", 10, 7, 0xFFFFFF},
      {"fill below", 9, 8, 0xFFFFFF},       {"pen corner", 20, 2, 0xFF0000},     {"pen far corner", 29, 11, 0xFF0000},
      {"brush", 21, 3, 0x00FF00},           {"brush last", 28, 10, 0x00FF00},    {"outside", 30, 11, 0xFFFFFF},
      {"line start", 1, 20, 0},             {"line end", 9, 20, 0},              {"before", 0, 20, 0xFFFFFF},
      {"after", 10, 20, 0xFFFFFF},          {"reversed start", 1, 22, 0},        {"reversed end", 9, 22, 0},
      {"vertical top", 40, 20, 0},          {"vertical bottom", 40, 29, 0},      {"below it", 40, 30, 0xFFFFFF},
      {"slant start", 0, 40, 0},            {"slant middle", 3, 43, 0},          {"slant end", 6, 46, 0},
      {"past slant", 7, 47, 0xFFFFFF},      {"empty fill", 50, 55, 0xFFFFFF},
  };
  for (const Row& row : rows) EXPECT_EQ(At(image, row.x, row.y), row.rgb) << row.name;
}

TEST_F(QtCanvasTest, InvertingFlipsEveryChannelExactly) {
  for (QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
    QImage image(40, 10, format);
    const QRgb colours[] = {0xFF000000, 0xFFFFFFFF, 0xFF123456, 0xFF808080, 0xFFFE01A0};
    for (int x = 0; x < 40; ++x)
      for (int y = 0; y < 10; ++y) image.setPixel(x, y, colours[x % 5]);
    const QImage before = image;
    {
      QPainter painter(&image);
      QtCanvas canvas(painter, fonts);
      canvas.InvertRect({0, 0, 30, 10});
    }
    for (int x = 0; x < 40; ++x) {
      const QRgb expected = x < 30 ? (0xFF000000 | (~colours[x % 5] & 0xFFFFFF)) : colours[x % 5];
      ASSERT_EQ(image.pixel(x, 5), expected) << "format " << format << " x " << x;
    }
    {
      QPainter painter(&image);
      QtCanvas canvas(painter, fonts);
      canvas.InvertRect({0, 0, 30, 10});
    }
    EXPECT_EQ(image, before) << "format " << format;
  }
}

// Text is handed to Qt in batches, yet what comes later covers what came
// before: a selection filled over a row and its text drawn again.
TEST_F(QtCanvasTest, LaterCallsCoverEarlierText) {
  QImage image = test::WhiteImage(kWidth, kHeight);
  {
    QPainter painter(&image);
    QtCanvas canvas(painter, fonts);
    const std::int32_t xs[3] = {0, 10, 20};
    canvas.DrawUnits(0, u"HHH", xs, 3, kBlack, CanvasFont::Editor, kAll);
    canvas.DrawUnits(0, u"HHH", xs, 3, MakeColour(0xFF, 0, 0), CanvasFont::Editor, {10, 0, 20, kHeight});
    canvas.FillRect({20, 0, 30, kHeight}, MakeColour(0, 0, 0xFF));
    canvas.DrawUnits(0, u"H", xs + 2, 1, MakeColour(0xFF, 0xFF, 0xFF), CanvasFont::Editor, {20, 0, 30, kHeight});
  }
  int black = 0, red = 0, blue = 0, white = 0, other = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 10; x < 30; ++x) {
      const QRgb p = At(image, x, y);
      (p == 0 ? black : p == 0xFF0000 ? red : p == 0x0000FF ? blue : p == 0xFFFFFF && x >= 20 ? white : other) += 1;
    }
  }
  EXPECT_EQ(black, 0);  // the middle H is red, the last one white on blue
  EXPECT_GT(red, 10);
  EXPECT_GT(blue, 200);
  EXPECT_GT(white, 10);
  EXPECT_FALSE(InkOf(image, 0, 0, 10, kHeight).Empty());
}

// The canvas leaves the painter as it found it.
TEST_F(QtCanvasTest, ThePaintersStateIsRestored) {
  QImage image = test::WhiteImage(kWidth, kHeight);
  QPainter painter(&image);
  painter.setPen(Qt::red);
  painter.setClipRect(QRect(0, 0, 100, 20));
  {
    QtCanvas canvas(painter, fonts);
    const std::int32_t xs[2] = {0, 10};
    canvas.DrawUnits(0, u"HH", xs, 2, kBlack, CanvasFont::Editor, {0, 0, 150, 30});
    canvas.InvertRect({0, 0, 5, 5});
    // A clip of the painter's own still holds.
    const std::int32_t x = 120;
    canvas.DrawUnits(0, u"H", &x, 1, kBlack, CanvasFont::Editor, kAll);
  }
  EXPECT_EQ(painter.pen().color(), QColor(Qt::red));
  EXPECT_EQ(painter.clipBoundingRect(), QRectF(0, 0, 100, 20));
  EXPECT_EQ(painter.compositionMode(), QPainter::CompositionMode_SourceOver);
  painter.end();
  EXPECT_TRUE(InkOf(image, 100, 0, kWidth, kHeight).Empty());
}

TEST(QtCanvasFonts, TheSymbolFontIsChosenByCoverage) {
  const QFont editor = test::EditorTestFont();
  // DejaVu Sans Mono has the four symbols: invisibles use the editor face.
  QtCanvasFonts fonts(editor);
  EXPECT_EQ(&fonts.Face(CanvasFont::Symbol), &fonts.Face(CanvasFont::Editor));
  EXPECT_EQ(SymbolFontFor(editor).family(), editor.family());
  // For what it lacks, the font that has it, at the editor's size.
  const QFont cjk = FontCovering(editor, U"中文");
  EXPECT_EQ(cjk.family(), QStringLiteral("Noto Sans Mono CJK SC"));
  EXPECT_EQ(cjk.pixelSize(), 16);
  // The fallback has both, the editor font only one.
  EXPECT_EQ(FontCovering(editor, U"a中").family(), QStringLiteral("Noto Sans Mono CJK SC"));
  EXPECT_EQ(FontCovering(editor, U"ab").family(), editor.family());
  EXPECT_EQ(FontCovering(editor, U"").family(), editor.family());
}

TEST(QtCanvasFonts, TheRulerFontFitsTheRulerBand) {
  const QFont editor = test::EditorTestFont();
  QtCanvasFonts fonts(editor);
  const QtFontFace& ruler = fonts.Face(CanvasFont::Ruler);
  EXPECT_LT(QFontMetrics(ruler.Font()).height(), QFontMetrics(editor).height());
  EXPECT_GT(ruler.Ascent(), 0);
}

}  // namespace
}  // namespace kastrell
