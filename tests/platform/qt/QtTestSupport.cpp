/*
 * Creates one QApplication for the whole test program through a gtest global environment, which is
 * set up before any test and torn down after all of them. Also provides the helpers the Qt tests
 * draw and inspect with: the editor font, white images at a device pixel ratio, the bounding box
 * of the non-white pixels in a window of an image, and a per-channel darker merge of two images.
 */
#include "platform/qt/QtTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <algorithm>

namespace kastrell::test {

namespace {

// The application lives for the whole test program: fonts, palettes and the
// wheel settings all need one.
class QtApplicationEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // QApplication keeps references to argc and argv, so both are static and outlive the
    // application.
    static int argc = 1;
    static char name[] = "test_platform_qt";
    static char* argv[] = {name, nullptr};
    // Made in SetUp rather than at static initialisation, so it exists only while tests run;
    // TearDown destroys it after the last test.
    app_ = std::make_unique<QApplication>(argc, argv);
  }
  void TearDown() override { app_.reset(); }

 private:
  std::unique_ptr<QApplication> app_;
};

// Registering at static initialisation means any test program linking this file gets the
// application without calling anything; gtest takes ownership of the environment.
[[maybe_unused]] ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

}  // namespace

QFont EditorTestFont() {
  QFont font(QStringLiteral("DejaVu Sans Mono"));
  font.setPixelSize(16);
  return font;
}

QImage WhiteImage(int w, int h, qreal ratio) {
  // The buffer is sized in device pixels: 80 x 24 at ratio 2 gives 160 x 48, while painting still
  // uses the w x h coordinates.
  QImage image(qRound(w * ratio), qRound(h * ratio), QImage::Format_RGB32);
  image.setDevicePixelRatio(ratio);
  image.fill(Qt::white);
  return image;
}

InkBox InkOf(const QImage& image, int x0, int y0, int x1, int y1) {
  if (x1 < 0) x1 = image.width();
  if (y1 < 0) y1 = image.height();
  // The box starts inverted, with left at x1 and right at x0, so the first ink pixel sets every
  // edge; if no pixel is found, right stays at or below left and an all-zero box is returned.
  InkBox box{x1, y1, x0, y0};
  // The scan is clipped to the image, so a window reaching past its edges is accepted.
  for (int y = std::max(y0, 0); y < std::min(y1, image.height()); ++y) {
    for (int x = std::max(x0, 0); x < std::min(x1, image.width()); ++x) {
      // Alpha is masked off and only the RGB bits are compared, so any pixel not exactly white
      // counts as ink.
      if ((image.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF) continue;
      box.left = std::min(box.left, x);
      box.top = std::min(box.top, y);
      box.right = std::max(box.right, x + 1);
      box.bottom = std::max(box.bottom, y + 1);
    }
  }
  if (box.right <= box.left) return InkBox{};
  return box;
}

QImage Darker(const QImage& a, const QImage& b) {
  QImage out = a;
  for (int y = 0; y < out.height(); ++y) {
    for (int x = 0; x < out.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      // Each channel is taken separately, so pure red over pure blue gives (0, 0, 0), black, where
      // each image has a 0.
      out.setPixel(x, y, qRgb(std::min(qRed(p), qRed(q)), std::min(qGreen(p), qGreen(q)), std::min(qBlue(p), qBlue(q))));
    }
  }
  return out;
}

}  // namespace kastrell::test
