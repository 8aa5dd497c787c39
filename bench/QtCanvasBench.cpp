// The cost of painting one frame of text with the Qt canvas: 60 rows of 200
// columns on an offscreen image of the size such a window has, each row
// filled and drawn the way the view's painter does it. Variants: one colour
// per row, rows cut into the short colour runs of highlighted code, rows
// with CJK text from the fallback font, and a screen with two device pixels
// to the pixel; and, as the peer, Qt drawing the same rows itself. The target
// is well under 5 ms a frame.
#include <benchmark/benchmark.h>

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <string>
#include <vector>

#include "platform/qt/QtCanvas.h"
#include "platform/qt/QtFontMeasurer.h"

namespace kastrell {
namespace {

constexpr int kRows = 60, kColumns = 200;

struct Frame {
  QtCanvasFonts fonts;
  QtFontMeasurer measurer{fonts.Editor()};
  std::int32_t lineHeight = measurer.Metrics().height;
  std::vector<std::u16string> rows;
  std::vector<std::vector<std::int32_t>> xs;
  QImage image;

  Frame(const std::u16string& pattern, qreal ratio) : fonts(EditorFont()) {
    for (int r = 0; r < kRows; ++r) {
      std::u16string row;
      while (row.size() < std::size_t(kColumns)) row += pattern;
      row.resize(kColumns);
      std::vector<std::int32_t> x(row.size());
      std::int32_t pen = 40;
      for (std::size_t i = 0; i < row.size(); ++i) {
        x[i] = pen;
        pen += measurer.CharWidth(row[i]);
      }
      rows.push_back(std::move(row));
      xs.push_back(std::move(x));
    }
    const int width = xs.front().back() + 40, height = kRows * lineHeight;
    image = QImage(qRound(width * ratio), qRound(height * ratio), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
  }

  static QFont EditorFont() {
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPixelSize(16);
    return font;
  }

  // Paints every row: its background, then its units in runs of `run` units
  // (the whole row when run is 0) in alternating colours.
  void Paint(std::size_t run) {
    QPainter painter(&image);
    QtCanvas canvas(painter, fonts);
    const std::int32_t width = std::int32_t(image.width() / image.devicePixelRatio());
    const Colour colours[] = {0x000000, 0x800000, 0x008000, 0x0000FF};
    for (int r = 0; r < kRows; ++r) {
      const std::int32_t top = r * lineHeight;
      const PixelRect rowRect{0, top, width, top + lineHeight};
      canvas.FillRect(rowRect, 0xFFFFFF);
      const std::u16string& row = rows[std::size_t(r)];
      const std::size_t step = run == 0 ? row.size() : run;
      for (std::size_t i = 0, k = 0; i < row.size(); i += step, ++k) {
        const std::size_t n = std::min(step, row.size() - i);
        canvas.DrawUnits(top, row.data() + i, xs[std::size_t(r)].data() + i, std::int32_t(n), colours[k % 4],
                         CanvasFont::Editor, rowRect);
      }
    }
  }
};

const std::u16string kCode = u"    for (std::int32_t i = 0; i < count; ++i) total += values[i] * weight;  // sum ";
const std::u16string kCjk = u"    编辑器的文字 = \"中文和English混排\";  // 注释 ";

void Run(benchmark::State& state, const std::u16string& pattern, std::size_t run, qreal ratio) {
  Frame frame(pattern, ratio);
  frame.Paint(run);  // the glyph caches fill once, as in the first paint of a window
  for (auto _ : state) frame.Paint(run);
  state.counters["units"] = kRows * kColumns;
}

// The peer: the same rows filled and drawn with QPainter::drawText, one call
// per row, Qt placing the glyphs itself (no positions given).
void BM_QtDrawTextPerRow(benchmark::State& state) {
  Frame frame(kCode, 1);
  const QFont font = Frame::EditorFont();
  const std::int32_t ascent = frame.fonts.Editor()->Ascent();
  std::vector<QString> rows;
  for (const std::u16string& row : frame.rows)
    rows.emplace_back(reinterpret_cast<const QChar*>(row.data()), qsizetype(row.size()));
  for (auto _ : state) {
    QPainter painter(&frame.image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    for (int r = 0; r < kRows; ++r) {
      const int top = r * frame.lineHeight;
      painter.fillRect(QRect(0, top, frame.image.width(), frame.lineHeight), Qt::white);
      painter.drawText(QPointF(40, top + ascent), rows[std::size_t(r)]);
    }
  }
  state.counters["units"] = kRows * kColumns;
}

void BM_FrameOneRunPerRow(benchmark::State& state) { Run(state, kCode, 0, 1); }
void BM_FrameHighlighted(benchmark::State& state) { Run(state, kCode, 5, 1); }
void BM_FrameCjk(benchmark::State& state) { Run(state, kCjk, 5, 1); }
void BM_FrameHighlightedHiDpi(benchmark::State& state) { Run(state, kCode, 5, 2); }

BENCHMARK(BM_QtDrawTextPerRow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameOneRunPerRow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameHighlighted)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameCjk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameHighlightedHiDpi)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kastrell

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
