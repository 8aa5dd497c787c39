/*
 * Answers the view's width and metric questions from one QtFontFace, shared with the canvas or
 * owned. Widths come from the face's cached glyph and cluster advances, so measured text matches
 * where the canvas places each cluster.
 */
#include "platform/qt/QtFontMeasurer.h"

#include <QFontMetrics>
#include <algorithm>

namespace kastrell {

QtFontMeasurer::QtFontMeasurer(std::shared_ptr<QtFontFace> face) : face_(std::move(face)) {}

QtFontMeasurer::QtFontMeasurer(const QFont& font) : face_(std::make_shared<QtFontFace>(font)) {}

FontCell QtFontMeasurer::Metrics() const {
  const QFontMetrics metrics(face_->Font());
  FontCell cell;
  cell.ascent = face_->Ascent();
  cell.descent = metrics.descent();
  // Each metric has a floor, so no height or width is ever zero, and the maximum width never falls
  // below the average.
  cell.height = std::max(metrics.height(), 1);
  cell.averageWidth = std::max(metrics.averageCharWidth(), 1);
  cell.maxWidth = std::max(metrics.maxWidth(), cell.averageWidth);
  cell.overhang = 0;
  cell.underlinePosition = face_->UnderlinePosition();
  cell.variablePitch = !face_->FixedPitch();
  // True only when the font itself has all four view symbols.
  cell.ansiCharset = face_->HasOwnGlyphs(kViewSymbols);
  return cell;
}

// Though this method is const, it fills the face's glyph cache.
std::int32_t QtFontMeasurer::CharWidth(char32_t codePoint) const { return face_->GlyphOf(codePoint).advance; }

std::int32_t QtFontMeasurer::TextWidth(std::u16string_view text) const {
  const auto count = std::int32_t(text.size());
  std::int32_t width = 0;
  // For example, "e" with U+0301 and then "a" adds the shaped advance of units 0–2 and then the
  // advance of 'a'. i jumps to c.end, so marks never add width of their own.
  for (std::int32_t i = 0; i < count;) {
    const UnitCluster c = ClusterAt(text.data(), i, count);
    width += face_->AdvanceOf(text.data(), i, c);
    i = c.end;
  }
  return width;
}

bool QtFontMeasurer::HasGlyph(char32_t codePoint) const { return face_->HasOwnGlyph(codePoint); }

}  // namespace kastrell
