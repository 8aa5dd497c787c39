// Shared by the tests of the Qt backends: one QApplication for the process
// (offscreen), the editor font, and questions about the ink of a rendered image.
#pragma once
#include <QFont>
#include <QImage>
#include <QString>
#include <ostream>
#include <vector>

// Readable QStrings in test failures.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace kastrell::test {

// The font the tests measure and draw with: DejaVu Sans Mono at 16 pixels.
QFont EditorTestFont();

// A white image of w x h device-independent pixels at the given device pixel ratio.
QImage WhiteImage(int w, int h, qreal ratio = 1);

// The box of the non-white pixels of image within [x0, x1) x [y0, y1) in
// device pixels (the whole image by default); empty when there are none.
struct InkBox {
  int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive
  bool Empty() const { return right <= left; }
};
InkBox InkOf(const QImage& image, int x0 = 0, int y0 = 0, int x1 = -1, int y1 = -1);

// Each pixel the darker of the two (text drawn apart on white combines so).
QImage Darker(const QImage& a, const QImage& b);

}  // namespace kastrell::test
