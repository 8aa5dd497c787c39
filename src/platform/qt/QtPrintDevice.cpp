/*
 * Prints through a QPrinter, with one QPainter held for the whole job and the editor's QtCanvas
 * drawing through it. The constructor records the printer's page geometry in device pixels and
 * scales the screen font to the printer's vertical resolution; the measurer shares that font's
 * editor face. A job runs BeginJob, then NewPage for each page, then EndJob. A failed step leaves
 * a message in error_ naming either the printer or the output file.
 */
#include "platform/qt/QtPrintDevice.h"

#include <QFileInfo>
#include <QPrinter>
#include <algorithm>
#include <cmath>

namespace kastrell {

// Example: a 13-pixel font at 96 dpi printed at 600 dpi gives lround(13 * 600 / 96) =
// lround(81.25) = 81 pixels; a 10-point font at 600 dpi gives 83.3, so 83. A screen dpi of 0 or
// less counts as 1, a font with neither size as 10 points, and any result is at least 1 pixel.
QFont FontForDevice(const QFont& screenFont, int screenDpi, int deviceDpi) {
  QFont f(screenFont);
  screenDpi = std::max(screenDpi, 1);
  if (screenFont.pixelSize() > 0) {
    f.setPixelSize(std::max(1, int(std::lround(double(screenFont.pixelSize()) * deviceDpi / screenDpi))));
  } else {
    const double points = screenFont.pointSizeF() > 0 ? screenFont.pointSizeF() : 10.0;
    f.setPixelSize(std::max(1, int(std::lround(points * deviceDpi / 72.0))));
  }
  return f;
}

PrintDeviceCaps CapsOfPrinter(const QPrinter& printer) {
  PrintDeviceCaps c;
  // Both rectangles are in device pixels; the printable area's offset on the paper is the
  // difference of their left and top edges.
  const QRectF paper = printer.paperRect(QPrinter::DevicePixel);
  const QRectF page = printer.pageRect(QPrinter::DevicePixel);
  c.physicalWidth = int(std::lround(paper.width()));
  c.physicalHeight = int(std::lround(paper.height()));
  c.printableWidth = int(std::lround(page.width()));
  c.printableHeight = int(std::lround(page.height()));
  c.offsetX = int(std::lround(page.left() - paper.left()));
  c.offsetY = int(std::lround(page.top() - paper.top()));
  // A dpi of 0 is raised to 1, so later divisions by it stay defined.
  c.dpiX = std::max(printer.logicalDpiX(), 1);
  c.dpiY = std::max(printer.logicalDpiY(), 1);
  return c;
}

QtPrintDevice::QtPrintDevice(QPrinter& printer, const QFont& screenFont, int screenDpi) : printer_(printer) {
  caps_ = CapsOfPrinter(printer);
  fonts_ = std::make_unique<QtCanvasFonts>(FontForDevice(screenFont, screenDpi, caps_.dpiY));
  measurer_ = std::make_unique<QtFontMeasurer>(fonts_->Editor());
}

// The canvas draws through painter_, so it goes before the painter ends.
QtPrintDevice::~QtPrintDevice() {
  canvas_.reset();
  if (painter_.isActive()) painter_.end();
}

bool QtPrintDevice::BeginJob(std::u16string_view name) {
  printer_.setDocName(QString::fromStdU16String(std::u16string(name)));
  pages_ = 0;
  if (!painter_.begin(&printer_)) {
    error_ = printer_.outputFileName().isEmpty()
                 ? "the printer \"" + printer_.printerName().toStdString() + "\" cannot start a job"
                 : "cannot write \"" + printer_.outputFileName().toStdString() + "\"";
    return false;
  }
  return true;
}

Canvas* QtPrintDevice::NewPage() {
  if (!painter_.isActive()) return nullptr;
  // The previous page's canvas is dropped before the page changes.
  canvas_.reset();
  // The first page is open once the painter begins; only later pages ask the printer for a new
  // one.
  if (pages_ > 0 && !printer_.newPage()) {
    error_ = "the printer refused a new page";
    return nullptr;
  }
  ++pages_;
  canvas_ = std::make_unique<QtCanvas>(painter_, *fonts_);
  return canvas_.get();
}

bool QtPrintDevice::EndJob() {
  canvas_.reset();
  if (!painter_.isActive()) return false;
  const bool ended = painter_.end();
  if (!ended || printer_.printerState() == QPrinter::Error) {
    error_ = printer_.outputFileName().isEmpty() ? "the printer \"" + printer_.printerName().toStdString() + "\" refused the job"
                                                 : "cannot write \"" + printer_.outputFileName().toStdString() + "\"";
    return false;
  }
  // A file printer can end without error yet leave no file, so the output is checked on disk.
  if (!printer_.outputFileName().isEmpty() && !QFileInfo(printer_.outputFileName()).isFile()) {
    error_ = "cannot write \"" + printer_.outputFileName().toStdString() + "\"";
    return false;
  }
  return true;
}

}  // namespace kastrell
