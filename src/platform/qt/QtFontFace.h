// One editor font with the fonts that stand in for it, resolved code point by
// code point. The measurer takes its widths and the canvas its glyphs from the
// same face, so what is drawn is exactly as wide as what was measured.
//
// A code point the font itself has is drawn with its own glyph. One it lacks
// comes from the fallback chain: the CJK fonts named below first, then the
// fonts fontconfig offers for it (Qt's font merging), found by laying the code
// point out alone. Widths are the advance in device-independent pixels at the
// font's pixel size, rounded to the nearest integer (qRound) and never below
// zero; they do not depend on the screen's device pixel ratio. In a
// fixed-pitch font a fallback glyph's width is a whole number of cells.
#pragma once
#include <QFont>
#include <QPointF>
#include <QRawFont>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kastrell {

// The fallback families asked for first when the font lacks a glyph: the
// Chinese faces of Noto Sans CJK (Debian's fonts-noto-cjk), the monospaced
// one first, so that CJK text measures and draws the same on every machine
// that has them.
inline constexpr std::array<const char*, 2> kCjkFallbackFamilies = {"Noto Sans Mono CJK SC", "Noto Sans CJK SC"};

// The Latin-1 symbols the view draws for invisibles and line ends.
inline constexpr std::u32string_view kViewSymbols = U"\u00A4\u00B6\u00B7\u00BB";

// The units the canvas draws as one: a code point (a surrogate pair is one)
// and the combining marks after it.
struct UnitCluster {
  char32_t codePoint = 0;    // the first code point
  std::int32_t baseEnd = 0;  // the end of its units
  std::int32_t end = 0;      // the end of the marks after it
};
UnitCluster ClusterAt(const char16_t* units, std::int32_t i, std::int32_t count);

class QtFontFace {
 public:
  // Where the glyph of one code point comes from: font is an index into the
  // face's raw fonts (0 is the font itself), or kShaped when Qt shaped the
  // code point into several glyphs (ShapedOf holds them).
  struct Glyph {
    std::int32_t font = kUnresolved;
    quint32 index = 0;
    std::int32_t advance = 0;
    std::int32_t shift = 0;  // the glyph's x within the advance (a fallback glyph centred in its cells)
    bool blank = false;      // no ink (a space): nothing to draw
  };
  static constexpr std::int32_t kUnresolved = -1;
  static constexpr std::int32_t kShaped = -2;

  // A glyph of a shaped text, offset from the text's origin on the baseline.
  struct PlacedGlyph {
    std::int32_t font = 0;
    quint32 index = 0;
    QPointF offset;
  };
  struct Shaped {
    std::vector<PlacedGlyph> glyphs;
    std::int32_t advance = 0;
  };

  explicit QtFontFace(const QFont& font);
  QtFontFace(const QtFontFace&) = delete;
  QtFontFace& operator=(const QtFontFace&) = delete;

  const QFont& Font() const { return font_; }
  // The font with the fallback families appended: what Qt lays text out with.
  const QFont& WithFallbacks() const { return merged_; }
  const QRawFont& RawFont(std::size_t i) const { return fonts_[i]; }
  std::size_t FontCount() const { return fonts_.size(); }

  std::int32_t Ascent() const { return ascent_; }
  // Below the baseline, at least 1 so that an underline never touches the glyphs.
  std::int32_t UnderlinePosition() const { return underlinePosition_; }
  std::int32_t LineWidth() const { return lineWidth_; }
  // How far the ink of one cluster may reach right of its x: clusters whose x
  // lies farther left of a clip are not drawn at all.
  std::int32_t Reach() const { return reach_; }
  // QFontInfo::fixedPitch of the font itself.
  bool FixedPitch() const { return fixedPitch_; }

  // True when the font itself (no fallback) has a glyph for codePoint.
  bool HasOwnGlyph(char32_t codePoint) const;
  bool HasOwnGlyphs(std::u32string_view codePoints) const;

  // The glyph of one code point drawn alone and its advance, cached. Anything
  // that is not a Unicode scalar value (a lone surrogate) and controls the
  // font has no glyph for are drawn as the font's missing-glyph box.
  const Glyph& GlyphOf(char32_t codePoint);
  // The glyphs of a code point whose GlyphOf is kShaped.
  const Shaped& ShapedOf(char32_t codePoint) const;
  // A base with its combining marks (n units), shaped by Qt as one cluster;
  // the last few hundred are cached.
  const Shaped& Cluster(const char16_t* units, std::int32_t n);
  // The advance of the cluster c that starts at units[i].
  std::int32_t AdvanceOf(const char16_t* units, std::int32_t i, const UnitCluster& c);

 private:
  Glyph Resolved(char32_t codePoint);  // Resolve, with the blank flag
  Glyph Resolve(char32_t codePoint);
  Glyph MissingGlyph() const;
  Shaped Shape(const QString& text);
  std::int32_t FontIndex(const QRawFont& font);

  QFont font_;
  QFont merged_;
  std::vector<QRawFont> fonts_;
  std::int32_t ascent_ = 0;
  std::int32_t underlinePosition_ = 1;
  std::int32_t lineWidth_ = 1;
  std::int32_t reach_ = 0;
  bool fixedPitch_ = false;
  std::int32_t cell_ = 0;  // fixed pitch: the width of one cell, else 0
  // Code points below U+10000 in pages of 256, made on first use; the rest in a map.
  std::array<std::unique_ptr<std::array<Glyph, 256>>, 256> bmp_;
  std::unordered_map<char32_t, Glyph> astral_;
  std::unordered_map<char32_t, Shaped> shapedCodePoints_;
  std::unordered_map<std::u16string, Shaped> clusters_;
};

// The font to draw codePoints with: font itself, unless a fallback font (as
// the face above finds them) has more of them; then that one at font's size,
// weight and style.
QFont FontCovering(const QFont& font, std::u32string_view codePoints);

}  // namespace kastrell
