// A printer as a print job sees it: the paper and its printable area in
// device pixels, the resolution, the print font measured on the device, and
// a canvas per page. The Qt backend prints through Qt Print Support (a CUPS
// queue or a PDF file); tests use a fake that records every page.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Canvas.h"
#include "platform/FontMeasurer.h"

namespace kastrell {

struct PrintDeviceCaps {
  std::int32_t physicalWidth = 0, physicalHeight = 0;    // the whole sheet
  std::int32_t printableWidth = 0, printableHeight = 0;  // the area the device can mark
  std::int32_t offsetX = 0, offsetY = 0;                 // of that area from the sheet's corner
  std::int32_t dpiX = 96, dpiY = 96;                     // pixels per inch
};

class PrintDevice {
 public:
  virtual ~PrintDevice() = default;
  virtual PrintDeviceCaps Caps() const = 0;
  // The print font at the device's resolution.
  virtual const FontMeasurer& Measurer() const = 0;
  // Starts a job of that name (what the queue shows). False: nothing could
  // be started; ErrorText says why.
  virtual bool BeginJob(std::u16string_view name) = 0;
  // The canvas of the next page, in device pixels with (0, 0) at the
  // printable area's top left; null when the page could not be started.
  virtual Canvas* NewPage() = 0;
  // Ends the job. False: the job failed (the file could not be written, the
  // queue refused it).
  virtual bool EndJob() = 0;
  // Why the last step failed, in the system's words.
  virtual std::string ErrorText() const = 0;
};

}  // namespace kastrell
