/*
 * The program-wide editor font. Apply copies the measurer's cell metrics into FontMetrics with
 * lower bounds, decides whether overhang must be subtracted, resets the width cache and measures
 * units 0-255 at once. UnitWidth and CodePointWidth fill the cache lazily for every other
 * character, both through Measure. SetLineSpace derives the line height and bumps the generation
 * that layouts compare. Until Apply has run there is no measurer, and every width is averageWidth.
 */
#include "view/FontMetrics.h"

#include <algorithm>

namespace kastrell {

// The 64K table lives on the heap and starts with every entry at the marker, so each unit is
// measured on its first use.
EditorFont::EditorFont() : widths_(std::make_unique<std::array<std::uint16_t, 65536>>()) {
  widths_->fill(kUnmeasured);
}

EditorFont& AppEditorFont() {
  static EditorFont font;
  return font;
}

std::int32_t EditorFont::Measure(char32_t codePoint) const {
  if (!measurer_) return metrics_.averageWidth;
  std::int32_t w = measurer_->CharWidth(codePoint);
  // Set by Apply only when the font's overhang makes separately measured characters wider than
  // they are drawn together.
  if (metrics_.overhangCorrection) w -= metrics_.overhang;
  // A width is never negative, and stays below the "unmeasured" marker.
  return std::clamp(w, 0, std::int32_t(kUnmeasured) - 1);
}

void EditorFont::Apply(const FontMeasurer& measurer, std::int32_t lineSpacePercent) {
  measurer_ = &measurer;
  cell_ = measurer.Metrics();
  widths_->fill(kUnmeasured);
  astral_.clear();
  FontMetrics& m = metrics_;
  m.cellHeight = std::max(cell_.height, 1);
  m.ascent = cell_.ascent;
  m.descent = cell_.descent;
  m.averageWidth = std::max(cell_.averageWidth, 1);
  m.maxWidth = std::max(cell_.maxWidth, m.averageWidth);
  m.overhang = std::max(cell_.overhang, 0);
  m.variablePitch = cell_.variablePitch;
  m.ansiCharset = cell_.ansiCharset;
  m.underlinePosition = cell_.underlinePosition;
  m.overhangCorrection = false;
  const std::int32_t a = measurer.CharWidth(U'a'), b = measurer.CharWidth(U'b');
  // Example: overhang 2, 'a' and 'b' 8 each, "ab" 14; 16 != 14, so correction is on and later
  // widths lose 2 pixels.
  m.overhangCorrection = m.overhang > 0 && a + b != measurer.TextWidth(u"ab");
  // Measured only after the correction is decided, so the cached widths include it.
  for (char32_t u = 0; u < 256; ++u) (*widths_)[u] = std::uint16_t(Measure(u));
  (*widths_)[u' '] = std::uint16_t(std::max<std::int32_t>((*widths_)[u' '], 1));
  m.spaceWidth = (*widths_)[u' '];
  m.xWidth = std::max<std::int32_t>((*widths_)[u'x'], 1);
  m.wideSampleWidth = UnitWidth(0xAC00);
  SetLineSpace(lineSpacePercent);
}

void EditorFont::SetLineSpace(std::int32_t lineSpacePercent) {
  // The product is taken in 64 bits. Example: cellHeight 16 at 50 gives extraSpacing 8 and
  // lineHeight 24.
  const std::int64_t p = std::clamp(lineSpacePercent, 0, 100);
  metrics_.extraSpacing = std::int32_t(metrics_.cellHeight * p / 100);
  metrics_.lineHeight = std::max(metrics_.cellHeight + metrics_.extraSpacing, 1);
  ++generation_;
}

std::int32_t EditorFont::UnitWidth(char16_t unit) const {
  // A const method can fill the cache because the table is reached through a pointer; w refers to
  // the cache entry itself.
  std::uint16_t& w = (*widths_)[unit];
  if (w == kUnmeasured) w = std::uint16_t(Measure(unit));
  return w;
}

std::int32_t EditorFont::CodePointWidth(char32_t codePoint) const {
  // Basic-plane characters go through the table; others through the map, measured once each.
  if (codePoint < 0x10000) return UnitWidth(char16_t(codePoint));
  auto it = astral_.find(codePoint);
  if (it != astral_.end()) return it->second;
  const std::int32_t w = Measure(codePoint);
  astral_.emplace(codePoint, std::uint16_t(w));
  return w;
}

bool EditorFont::IsWide(char16_t unit) const {
  // With variable pitch a unit is wide when it lies in the CJK range. With fixed pitch it is wide
  // when it is at least twice "x": xWidth 8 makes a 16-pixel unit wide.
  if (metrics_.variablePitch) return IsCjkUnit(unit);
  return UnitWidth(unit) >= 2 * metrics_.xWidth;
}

}  // namespace kastrell
