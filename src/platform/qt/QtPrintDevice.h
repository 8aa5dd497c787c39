// A printer through Qt Print Support: a CUPS queue or a PDF file, whatever
// the QPrinter was set up for. Device pixels are the printer's (QPrinter's
// HighResolution); the print font is the chosen font scaled from the
// screen's resolution to the printer's, drawn by the editor's own canvas.
#pragma once
#include <QFont>
#include <QPainter>
#include <memory>
#include <optional>

#include "platform/PrintDevice.h"
#include "platform/qt/QtCanvas.h"
#include "platform/qt/QtFontMeasurer.h"

class QPagedPaintDevice;
class QPrinter;

namespace kastrell {

// The font at a device's resolution: a pixel size scaled by deviceDpi /
// screenDpi, a point size turned into device pixels.
QFont FontForDevice(const QFont& screenFont, int screenDpi, int deviceDpi);

class QtPrintDevice final : public PrintDevice {
 public:
  // printer must outlive the device; screenFont is the print font as the
  // screen would show it.
  QtPrintDevice(QPrinter& printer, const QFont& screenFont, int screenDpi);
  ~QtPrintDevice() override;

  PrintDeviceCaps Caps() const override { return caps_; }
  const FontMeasurer& Measurer() const override { return *measurer_; }
  bool BeginJob(std::u16string_view name) override;
  Canvas* NewPage() override;
  bool EndJob() override;
  std::string ErrorText() const override { return error_; }
  // The canvas fonts at the printer's resolution (a preview draws with them).
  const QtCanvasFonts& Fonts() const { return *fonts_; }

 private:
  QPrinter& printer_;
  PrintDeviceCaps caps_;
  std::unique_ptr<QtCanvasFonts> fonts_;
  std::unique_ptr<QtFontMeasurer> measurer_;
  QPainter painter_;
  std::unique_ptr<QtCanvas> canvas_;
  int pages_ = 0;
  std::string error_;
};

// The caps of a paged device whose painter origin is the printable area's
// top left (a preview page drawn like the printer's).
PrintDeviceCaps CapsOfPrinter(const QPrinter& printer);

}  // namespace kastrell
