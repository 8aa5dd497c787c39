/*
 * Resolves code points to glyphs for one editor font and caches them. GlyphOf fills a paged table
 * for the BMP and a map above it, resolving each code point once. A code point the font has uses
 * its own glyph directly. Otherwise Qt lays the code point out alone with the fallback-extended
 * font. Each raw font Qt picks is appended to fonts_, so glyphs name their font by index. A single
 * unoffset glyph is stored as plain; anything else goes to shapedCodePoints_ under kShaped.
 * Clusters with combining marks are shaped whole, and FontCovering reuses the face to choose a
 * font for a symbol set.
 */
#include "platform/qt/QtFontFace.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QTextLayout>
#include <algorithm>

#include "platform/CombiningMarks.h"

namespace kastrell {

namespace {

// Clusters are rare (combining marks); this bounds what a long session keeps.
constexpr std::size_t kMaxClusters = 512;

// The font's own families come first, each CJK family is appended once, and NoFontMerging is
// cleared so Qt may still merge further fonts.
QFont WithFallbackFamilies(const QFont& font) {
  QFont merged = font;
  QStringList families = font.families();
  if (families.isEmpty()) families.append(font.family());
  for (const char* name : kCjkFallbackFamilies) {
    const QString family = QString::fromLatin1(name);
    if (!families.contains(family)) families.append(family);
  }
  merged.setFamilies(families);
  merged.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() & ~QFont::NoFontMerging));
  return merged;
}

// For example, 7.5 rounds to 8 and -0.3 clamps to 0.
std::int32_t RoundedAdvance(qreal advance) { return std::max(0, qRound(advance)); }

// Excludes the surrogate range D800–DFFF and anything above 10FFFF.
bool IsScalarValue(char32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

}  // namespace

// For example, "e" with U+0301 at i=0 and count=2 gives codePoint 'e', baseEnd 1, end 2. A high
// surrogate at the last unit stays a lone surrogate with baseEnd i+1.
UnitCluster ClusterAt(const char16_t* units, std::int32_t i, std::int32_t count) {
  UnitCluster c;
  c.codePoint = units[i];
  c.baseEnd = i + 1;
  if (QChar::isHighSurrogate(units[i]) && c.baseEnd < count && QChar::isLowSurrogate(units[c.baseEnd]))
    c.codePoint = QChar::surrogateToUcs4(units[i], units[c.baseEnd++]);
  c.end = c.baseEnd;
  while (c.end < count && IsCombiningMark(units[c.end])) ++c.end;
  return c;
}

QtFontFace::QtFontFace(const QFont& font) : font_(font), merged_(WithFallbackFamilies(font)) {
  // fonts_[0] is always the font itself; fallback fonts are appended after it.
  fonts_.push_back(QRawFont::fromFont(font_));
  const QFontMetrics metrics(font_);
  ascent_ = metrics.ascent();
  underlinePosition_ = std::max(metrics.underlinePos(), 1);
  lineWidth_ = std::max(metrics.lineWidth(), 1);
  // For example, maxWidth 12 and height 16 give a reach of 64.
  reach_ = 4 * std::max({metrics.maxWidth(), metrics.height(), 1});
  fixedPitch_ = QFontInfo(font_).fixedPitch();
  // Resolve rather than GlyphOf, so nothing is cached before cell_ is set.
  if (fixedPitch_) cell_ = HasOwnGlyph(U'x') ? Resolve(U'x').advance : std::max(metrics.averageCharWidth(), 1);
}

bool QtFontFace::HasOwnGlyph(char32_t codePoint) const {
  return IsScalarValue(codePoint) && fonts_[0].supportsCharacter(codePoint);
}

bool QtFontFace::HasOwnGlyphs(std::u32string_view codePoints) const {
  return std::all_of(codePoints.begin(), codePoints.end(), [this](char32_t c) { return HasOwnGlyph(c); });
}

const QtFontFace::Glyph& QtFontFace::GlyphOf(char32_t codePoint) {
  if (codePoint < 0x10000) {
    // The page is the high byte and the slot the low byte: U+4E2D lands in page 0x4E, slot 0x2D.
    std::unique_ptr<std::array<Glyph, 256>>& page = bmp_[codePoint >> 8];
    if (!page) page = std::make_unique<std::array<Glyph, 256>>();
    Glyph& g = (*page)[codePoint & 0xFF];
    // Resolved never returns kUnresolved, so each slot resolves at most once.
    if (g.font == kUnresolved) g = Resolved(codePoint);
    return g;
  }
  auto it = astral_.find(codePoint);
  // References stay valid as the map grows, since unordered_map nodes do not move on rehash.
  if (it == astral_.end()) it = astral_.emplace(codePoint, Resolved(codePoint)).first;
  return it->second;
}

const QtFontFace::Shaped& QtFontFace::ShapedOf(char32_t codePoint) const {
  static const Shaped kNone;
  auto it = shapedCodePoints_.find(codePoint);
  return it == shapedCodePoints_.end() ? kNone : it->second;
}

const QtFontFace::Shaped& QtFontFace::Cluster(const char16_t* units, std::int32_t n) {
  // When the cache is full it is emptied whole, which invalidates earlier returned references; use
  // each result before the next call.
  std::u16string key(units, std::size_t(std::max(n, 0)));
  auto it = clusters_.find(key);
  if (it != clusters_.end()) return it->second;
  if (clusters_.size() >= kMaxClusters) clusters_.clear();
  Shaped shaped = Shape(QString(reinterpret_cast<const QChar*>(key.data()), qsizetype(key.size())));
  return clusters_.emplace(std::move(key), std::move(shaped)).first->second;
}

std::int32_t QtFontFace::AdvanceOf(const char16_t* units, std::int32_t i, const UnitCluster& c) {
  // Without marks, the per-code-point advance is used; otherwise the whole cluster's shaped
  // advance is counted at its first unit.
  return c.end == c.baseEnd ? GlyphOf(c.codePoint).advance : Cluster(units + i, c.end - i).advance;
}

QtFontFace::Glyph QtFontFace::Resolved(char32_t codePoint) {
  Glyph g = Resolve(codePoint);
  // kShaped glyphs (negative font) are never blank.
  g.blank = g.font >= 0 && fonts_[std::size_t(g.font)].boundingRect(g.index).isEmpty();
  // In a fixed-pitch font a glyph from a fallback font takes whole cells,
  // centred in them, so that columns stay aligned: an ideograph (1.6 cells
  // of DejaVu Sans Mono in Noto Sans CJK) takes two.
  if (cell_ > 0 && g.advance > 0 && !HasOwnGlyph(codePoint)) {
    // For example, with cell 8 and advance 13, 13/8 rounds to 2 cells, shift is (16-13)/2 = 1 and
    // the advance becomes 16.
    const std::int32_t cells = std::max(1, qRound(qreal(g.advance) / cell_));
    g.shift = (cells * cell_ - g.advance) / 2;
    g.advance = cells * cell_;
  }
  return g;
}

QtFontFace::Glyph QtFontFace::Resolve(char32_t codePoint) {
  if (!IsScalarValue(codePoint)) return MissingGlyph();
  const QChar::Category category = QChar::category(codePoint);
  // Marks are shaped even when the font has them: alone they take no room.
  const bool mark = category == QChar::Mark_NonSpacing || category == QChar::Mark_Enclosing;
  if (HasOwnGlyph(codePoint) && !mark) {
    const QRawFont& own = fonts_[0];
    const char32_t one[1] = {codePoint};
    const QString text = QString::fromUcs4(one, 1);
    // A code point above U+FFFF becomes two units; only the first index is used.
    quint32 indexes[2] = {0, 0};  // room for one per unit
    int count = 2;
    own.glyphIndexesForChars(text.constData(), int(text.size()), indexes, &count);
    QPointF advance;
    own.advancesForGlyphIndexes(indexes, &advance, 1, QRawFont::SeparateAdvances);
    return Glyph{0, indexes[0], RoundedAdvance(advance.x())};
  }
  // A control the font has no glyph for: Qt's layout would treat a tab or a
  // line end as formatting, while the view shows every unit it is given.
  if (category == QChar::Other_Control) return MissingGlyph();
  const char32_t one[1] = {codePoint};
  Shaped shaped = Shape(QString::fromUcs4(one, 1));
  if (shaped.glyphs.empty()) return MissingGlyph();
  // One glyph at the origin is kept as a plain glyph from whichever font Qt chose.
  if (shaped.glyphs.size() == 1 && shaped.glyphs[0].offset.isNull())
    return Glyph{shaped.glyphs[0].font, shaped.glyphs[0].index, shaped.advance};
  const std::int32_t advance = shaped.advance;
  // Several glyphs, or an offset one, are stored here so that callers draw the list from ShapedOf.
  shapedCodePoints_[codePoint] = std::move(shaped);
  return Glyph{kShaped, 0, advance};
}

QtFontFace::Glyph QtFontFace::MissingGlyph() const {
  // Glyph index 0 is the font's missing-glyph box.
  const quint32 index = 0;
  QPointF advance;
  fonts_[0].advancesForGlyphIndexes(&index, &advance, 1, QRawFont::SeparateAdvances);
  return Glyph{0, index, RoundedAdvance(advance.x())};
}

QtFontFace::Shaped QtFontFace::Shape(const QString& text) {
  // Laid out with merged_, so Qt's font merging chooses fallbacks.
  QTextLayout layout(text, merged_);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  layout.endLayout();
  Shaped shaped;
  if (!line.isValid()) return shaped;
  shaped.advance = RoundedAdvance(line.naturalTextWidth());
  // Glyph positions are relative to the layout with y on the line's baseline.
  const qreal baseline = line.y() + line.ascent();
  for (const QGlyphRun& run : layout.glyphRuns()) {
    const std::int32_t font = FontIndex(run.rawFont());
    const QList<quint32> indexes = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    // Stops at the shorter of the two lists.
    for (qsizetype i = 0; i < indexes.size() && i < positions.size(); ++i)
      shaped.glyphs.push_back(PlacedGlyph{font, indexes[i], QPointF(positions[i].x(), positions[i].y() - baseline)});
  }
  return shaped;
}

std::int32_t QtFontFace::FontIndex(const QRawFont& font) {
  // Found by QRawFont equality; new fonts are appended, so earlier indexes stay valid.
  for (std::size_t i = 0; i < fonts_.size(); ++i)
    if (fonts_[i] == font) return std::int32_t(i);
  fonts_.push_back(font);
  return std::int32_t(fonts_.size() - 1);
}

QFont FontCovering(const QFont& font, std::u32string_view codePoints) {
  QtFontFace face(font);
  if (face.HasOwnGlyphs(codePoints)) return font;
  // Resolving each code point appends the fallback fonts that cover it to the face.
  for (char32_t c : codePoints) face.GlyphOf(c);  // brings in the fallback fonts that have them
  // A fallback has to cover more of them than the font itself to be chosen.
  std::size_t best = 0, bestCount = 0;
  for (std::size_t i = 0; i < face.FontCount(); ++i) {
    const QRawFont& raw = face.RawFont(i);
    const auto count = std::size_t(std::count_if(codePoints.begin(), codePoints.end(),
                                                  [&raw](char32_t c) { return raw.supportsCharacter(c); }));
    // Strictly greater, so a tie keeps the earlier font. For example, if the font has 2 of 4
    // symbols and a fallback also has 2, the font itself stays.
    if (count > bestCount) best = i, bestCount = count;
  }
  if (best == 0) return font;
  QFont chosen = font;
  // Only the family changes; size, weight and style come from font.
  chosen.setFamily(face.RawFont(best).familyName());
  return chosen;
}

}  // namespace kastrell
