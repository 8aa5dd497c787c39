// Measuring one editor font. The view keeps all pixel arithmetic itself: it
// asks only for the font's cell metrics and the advance of a single character,
// and caches what it gets (view/FontMetrics.h). Widths are whole pixels.
#pragma once
#include <cstdint>
#include <string_view>

namespace kastrell {

struct FontCell {
  std::int32_t height = 16;        // cell height (ascent + descent), at least 1
  std::int32_t ascent = 12;        // baseline offset from the cell's top
  std::int32_t descent = 4;
  std::int32_t averageWidth = 8;   // average character width, at least 1
  std::int32_t maxWidth = 8;       // widest character
  std::int32_t overhang = 0;       // extra width of synthesized bold or italic glyphs
  std::int32_t underlinePosition = 2;  // below the baseline, in pixels
  bool variablePitch = false;      // proportional font
  bool ansiCharset = true;         // the font itself covers the Latin-1 symbols the view draws
};

class FontMeasurer {
 public:
  virtual ~FontMeasurer() = default;
  virtual FontCell Metrics() const = 0;
  // The advance of one character drawn alone (fallback fonts included), never
  // negative. A surrogate pair is measured by its code point.
  virtual std::int32_t CharWidth(char32_t codePoint) const = 0;
  // The advance of a short text drawn as one run; used once per font to tell
  // whether glyph widths add up ("a" + "b" against "ab").
  virtual std::int32_t TextWidth(std::u16string_view text) const = 0;
  // True when the font itself (not a fallback) has a glyph for codePoint.
  virtual bool HasGlyph(char32_t codePoint) const = 0;
};

}  // namespace kastrell
