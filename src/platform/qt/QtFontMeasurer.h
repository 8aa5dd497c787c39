// Measuring the editor font with Qt: cell metrics from QFontMetrics and
// QFontInfo, character widths from the face the canvas draws with (fallback
// fonts included, rounded as QtFontFace.h states).
#pragma once
#include <memory>

#include "platform/FontMeasurer.h"
#include "platform/qt/QtFontFace.h"

namespace kastrell {

class QtFontMeasurer final : public FontMeasurer {
 public:
  // Shares the face with the canvas fonts (QtCanvasFonts::Editor()), so both
  // fill one glyph cache.
  explicit QtFontMeasurer(std::shared_ptr<QtFontFace> face);
  explicit QtFontMeasurer(const QFont& font);

  // Overhang is always 0: Qt never widens synthesized bold or italic glyphs.
  // Pitch is QFontInfo::fixedPitch; ansiCharset says whether the font itself
  // has the four symbols of invisibles and line ends (kViewSymbols).
  FontCell Metrics() const override;
  std::int32_t CharWidth(char32_t codePoint) const override;
  // The room the canvas gives text: the sum of its clusters' advances (the
  // canvas puts each glyph on a whole pixel, so widths always add up).
  std::int32_t TextWidth(std::u16string_view text) const override;
  bool HasGlyph(char32_t codePoint) const override;

  QtFontFace& Face() const { return *face_; }

 private:
  std::shared_ptr<QtFontFace> face_;
};

}  // namespace kastrell
