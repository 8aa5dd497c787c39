// The time to the first page of a print preview: the file loaded, then the
// job laid out for an A4 PDF printer at high resolution (every print row of
// the document) and page 1 drawn at a screen scale, as the preview window
// does before it shows. Runs on Qt's offscreen platform.
//   print_preview_bench FILE
#include <QApplication>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <chrono>
#include <cstdio>

#include "platform/qt/QtCanvas.h"
#include "platform/qt/QtPlatform.h"
#include "platform/qt/QtPrintDevice.h"
#include "text/DocumentEnvironment.h"
#include "view/DocumentSession.h"
#include "view/PrintJob.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv) {
  using namespace kastrell;
  if (argc != 2) {
    std::fprintf(stderr, "usage: print_preview_bench FILE\n");
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QtPlatform qt;
  ScopedPlatform installed(qt.platform);
  DocumentSession session;
  DocumentEnvironment env;
  auto start = std::chrono::steady_clock::now();
  if (!session.Doc().OnOpenDocument(argv[1], env)) {
    std::fprintf(stderr, "cannot open %s\n", argv[1]);
    return 1;
  }
  session.Layout().RebuildRows();
  std::printf("loaded %d lines in %.2f s\n", session.Doc().Buffer().LineCount(), Seconds(start));

  QFont font(QStringLiteral("DejaVu Sans Mono"));
  font.setPixelSize(13);
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setPageSize(QPageSize(QPageSize::A4));
  start = std::chrono::steady_clock::now();
  QtPrintDevice device(printer, font, 96);
  PrintJob job(session, PrintSettings{}, ColourSlots{}, 96, 0);
  job.BeginPrintJob(device.Caps(), device.Measurer(), false);
  const double laidOut = Seconds(start);
  const double scale = 900.0 / device.Caps().physicalHeight;
  QImage image(int(device.Caps().physicalWidth * scale) + 1, 901, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    painter.scale(scale, scale);
    QtCanvas canvas(painter, device.Fonts());
    job.PrintPage(canvas, 1, true);
  }
  std::printf("first preview page: %.3f s (laying out %d pages: %.3f s)\n", Seconds(start), job.PageCount(), laidOut);
  return 0;
}
