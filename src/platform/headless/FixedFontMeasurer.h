// A font for tests: every character is `unit` pixels wide, CJK characters and
// characters outside the basic plane twice that; the cell is `height` tall.
#pragma once
#include "platform/FontMeasurer.h"

namespace kastrell {

class FixedFontMeasurer final : public FontMeasurer {
 public:
  explicit FixedFontMeasurer(std::int32_t unit = 8, std::int32_t height = 16) : unit_(unit), height_(height) {}
  FontCell Metrics() const override {
    FontCell c;
    c.height = height_;
    c.ascent = height_ * 3 / 4;
    c.descent = height_ - c.ascent;
    c.averageWidth = unit_;
    c.maxWidth = 2 * unit_;
    c.variablePitch = false;
    c.ansiCharset = true;
    return c;
  }
  std::int32_t CharWidth(char32_t cp) const override {
    if (cp >= 0x10000 || (cp >= 0x2E80 && cp <= 0xFAD9) || (cp >= 0xAC00 && cp <= 0xD7A3)) return 2 * unit_;
    return unit_;
  }
  std::int32_t TextWidth(std::u16string_view text) const override { return std::int32_t(text.size()) * unit_; }
  bool HasGlyph(char32_t) const override { return true; }

 private:
  std::int32_t unit_;
  std::int32_t height_;
};

}  // namespace kastrell
