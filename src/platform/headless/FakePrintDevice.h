// A printer for tests: a sheet of the size the test chooses, a fixed-width
// print font, and a recording canvas per page; a step can be made to fail.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/PrintDevice.h"
#include "platform/headless/FixedFontMeasurer.h"
#include "platform/headless/RecordingCanvas.h"

namespace kastrell {

class FakePrintDevice final : public PrintDevice {
 public:
  // A5-like sheet at 96 dpi: 600 × 800 pixels, 20 pixels unprintable each side.
  explicit FakePrintDevice(PrintDeviceCaps caps = DefaultCaps(), std::int32_t unit = 8, std::int32_t height = 16)
      : caps_(caps), font_(unit, height), unit_(unit), height_(height) {}

  static PrintDeviceCaps DefaultCaps() {
    PrintDeviceCaps c;
    c.physicalWidth = 600;
    c.physicalHeight = 800;
    c.printableWidth = 560;
    c.printableHeight = 760;
    c.offsetX = c.offsetY = 20;
    return c;
  }

  PrintDeviceCaps Caps() const override { return caps_; }
  const FontMeasurer& Measurer() const override { return font_; }
  bool BeginJob(std::u16string_view name) override {
    jobName = std::u16string(name);
    if (failBegin) return false;
    began = true;
    return true;
  }
  Canvas* NewPage() override {
    if (failPage >= 0 && int(pages.size()) == failPage) return nullptr;
    pages.push_back(std::make_unique<RecordingCanvas>(unit_, height_));
    return pages.back().get();
  }
  bool EndJob() override {
    ended = true;
    return !failEnd;
  }
  std::string ErrorText() const override { return "the fake printer failed"; }

  std::u16string jobName;
  std::vector<std::unique_ptr<RecordingCanvas>> pages;
  bool began = false, ended = false;
  bool failBegin = false, failEnd = false;
  int failPage = -1;  // the page (0-based) that cannot be started

 private:
  PrintDeviceCaps caps_;
  FixedFontMeasurer font_;
  std::int32_t unit_, height_;
};

}  // namespace kastrell
