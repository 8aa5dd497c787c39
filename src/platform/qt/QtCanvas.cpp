/*
 * Draws onto a borrowed QPainter. Rectangles, lines and inversions are painted at once. Text
 * glyphs are gathered into batches keyed by colour, face and clip, and Flush paints them as glyph
 * runs. Every other drawing call and the destructor run Flush first, so paint order matches call
 * order. The constructor saves the painter's state and the destructor restores it.
 */
#include "platform/qt/QtCanvas.h"

#include <QFontMetrics>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QPainter>
#include <algorithm>
#include <climits>

#include "platform/qt/QtColour.h"

namespace kastrell {

namespace {

QRect ToQRect(const PixelRect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }

}  // namespace

QFont SymbolFontFor(const QFont& editor) { return FontCovering(editor, kViewSymbols); }

// Two thirds of the editor line height, at least 6 pixels: a height of 18 gives 12, and a height
// of 7 gives 4, so 6.
QFont RulerFontFor(const QFont& editor) {
  QFont ruler = QGuiApplication::font();
  ruler.setPixelSize(std::max(QFontMetrics(editor).height() * 2 / 3, 6));
  return ruler;
}

QtCanvasFonts::QtCanvasFonts(const QFont& editor) : QtCanvasFonts(editor, RulerFontFor(editor)) {}

QtCanvasFonts::QtCanvasFonts(const QFont& editor, const QFont& ruler)
    : editor_(std::make_shared<QtFontFace>(editor)), ruler_(std::make_shared<QtFontFace>(ruler)) {
  // The editor face doubles as the symbol face when it has its own glyphs for kViewSymbols.
  symbol_ = editor_->HasOwnGlyphs(kViewSymbols) ? editor_ : std::make_shared<QtFontFace>(SymbolFontFor(editor));
}

QtFontFace& QtCanvasFonts::Face(CanvasFont role) const {
  switch (role) {
    case CanvasFont::Symbol: return *symbol_;
    case CanvasFont::Ruler: return *ruler_;
    case CanvasFont::Editor:
    case CanvasFont::EditorUnderlined: break;
  }
  return *editor_;
}

QtCanvas::QtCanvas(QPainter& painter, const QtCanvasFonts& fonts) : painter_(painter), fonts_(fonts) {
  painter_.save();
  // When this clip exists, Flush intersects each batch's clip with it; otherwise Flush replaces
  // the clip and turns clipping off afterwards.
  baseClip_ = painter_.hasClipping();
  // Whole-pixel rectangles and lines; text keeps its own antialiasing.
  painter_.setRenderHint(QPainter::Antialiasing, false);
  painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

QtCanvas::~QtCanvas() {
  Flush();
  painter_.restore();
}

void QtCanvas::FillRect(const PixelRect& r, Colour c) {
  Flush();
  if (!r.Empty()) painter_.fillRect(ToQRect(r), ToQColor(c));
}

QtCanvas::Batch& QtCanvas::BatchFor(Colour colour, QtFontFace& face, const PixelRect& clip) {
  // Batches are matched by linear search, and at kMaxBatches all pending ones are painted first.
  // Slots in batches_ are reused with their vectors' capacity, and emplace_back can move them, so
  // a reference from an earlier call must not be kept.
  for (std::size_t i = 0; i < pending_; ++i) {
    Batch& b = batches_[i];
    if (b.colour == colour && b.face == &face && b.clip == clip) return b;
  }
  if (pending_ == kMaxBatches) Flush();
  if (pending_ == batches_.size()) batches_.emplace_back();
  Batch& b = batches_[pending_++];
  b.colour = colour;
  b.face = &face;
  b.clip = clip;
  return b;
}

void QtCanvas::DrawUnits(std::int32_t top, const char16_t* units, const std::int32_t* xs, std::int32_t count,
                         Colour colour, CanvasFont font, const PixelRect& clip) {
  if (count <= 0 || clip.Empty()) return;
  QtFontFace& face = fonts_.Face(font);
  Batch& batch = BatchFor(colour, face, clip);
  // Glyphs are grouped by font index k so that each index becomes one glyph run; the per-index
  // vectors grow on demand.
  const auto add = [&batch](std::int32_t font, quint32 index, const QPointF& at) {
    const auto k = std::size_t(font);
    if (k >= batch.glyphs.size()) {
      batch.glyphs.resize(k + 1);
      batch.positions.resize(k + 1);
    }
    batch.glyphs[k].push_back(index);
    batch.positions[k].push_back(at);
  };
  const qreal baseline = qreal(top) + face.Ascent();
  const std::int64_t reach = face.Reach();
  std::int64_t inkLeft = INT64_MAX, inkRight = INT64_MIN;  // the drawn clusters' cells, for the underline
  for (std::int32_t i = 0; i < count;) {
    const std::int32_t x = xs[i];
    const UnitCluster c = ClusterAt(units, i, count);
    // Clusters far outside the clip are left out: their glyphs would be
    // clipped anyway, and far-off positions need not be given to Qt.
    if (x < clip.right && std::int64_t(x) + reach > clip.left) {
      // A single code point uses the face's cached glyph. A negative font sends it to shaping, and
      // a blank glyph draws nothing but still counts toward the underline.
      const QtFontFace::Glyph* g = c.end == c.baseEnd ? &face.GlyphOf(c.codePoint) : nullptr;
      const QPointF origin(x + (g ? g->shift : 0), baseline);
      if (g && g->font >= 0) {
        if (!g->blank) add(g->font, g->index, origin);
      } else {
        const QtFontFace::Shaped& shaped = g ? face.ShapedOf(c.codePoint) : face.Cluster(units + i, c.end - i);
        for (const QtFontFace::PlacedGlyph& p : shaped.glyphs) add(p.font, p.index, origin + p.offset);
      }
      inkLeft = std::min<std::int64_t>(inkLeft, x);
      inkRight = std::max<std::int64_t>(inkRight, std::int64_t(x) + face.AdvanceOf(units, i, c));
    }
    i = c.end;
  }
  // The underline spans the drawn clusters, clipped. Cells at 10 and 18 with advance 8 give 10 to
  // 26, and a clip starting at 12 leaves a width of 14, placed at the face's underline offset from
  // the baseline.
  if (font == CanvasFont::EditorUnderlined && inkRight > inkLeft) {
    const std::int64_t left = std::max<std::int64_t>(inkLeft, clip.left);
    const std::int64_t right = std::min<std::int64_t>(inkRight, clip.right);
    if (right > left)
      batch.underlines.emplace_back(int(left), top + face.Ascent() + face.UnderlinePosition(), int(right - left),
                                    face.LineWidth());
  }
}

void QtCanvas::Flush() {
  if (pending_ == 0) return;
  for (std::size_t i = 0; i < pending_; ++i) {
    Batch& b = batches_[i];
    if (baseClip_) painter_.save();
    // With a base clip, each batch's clip is intersected inside save and restore, so one batch's
    // clip does not narrow the next.
    painter_.setClipRect(ToQRect(b.clip), baseClip_ ? Qt::IntersectClip : Qt::ReplaceClip);
    const QColor ink = ToQColor(b.colour);
    painter_.setPen(ink);
    for (std::size_t k = 0; k < b.glyphs.size(); ++k) {
      if (b.glyphs[k].empty()) continue;
      QGlyphRun run;
      run.setRawFont(b.face->RawFont(k));
      run.setRawData(b.glyphs[k].data(), b.positions[k].data(), int(b.glyphs[k].size()));
      // Positions are absolute, so the run is drawn from the origin; the cleared vectors keep
      // their capacity for later batches.
      painter_.drawGlyphRun(QPointF(0, 0), run);
      b.glyphs[k].clear();
      b.positions[k].clear();
    }
    for (const QRect& r : b.underlines) painter_.fillRect(r, ink);
    b.underlines.clear();
    if (baseClip_) painter_.restore();
  }
  if (!baseClip_) painter_.setClipping(false);
  pending_ = 0;
}

void QtCanvas::DrawLine(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, Colour c) {
  if (x1 == x2 || y1 == y2) {
    // Straight lines as rectangles: exact pixels, both ends included.
    Flush();
    // A two-corner QRect includes both corners: (2,5) to (6,5) fills five pixels in one row.
    painter_.fillRect(QRect(QPoint(std::min(x1, x2), std::min(y1, y2)), QPoint(std::max(x1, x2), std::max(y1, y2))),
                      ToQColor(c));
    return;
  }
  Flush();
  QPen pen(ToQColor(c));
  pen.setWidth(0);  // cosmetic one-pixel pen; Qt's aliased lines include both ends
  painter_.setPen(pen);
  painter_.drawLine(x1, y1, x2, y2);
}

void QtCanvas::DrawRectangle(const PixelRect& r, Colour pen, Colour brush) {
  Flush();
  if (r.Empty()) return;
  // The pen colour fills the whole rectangle, then the brush covers all but its one-pixel edge: a
  // 10 by 10 rectangle leaves an 8 by 8 inside.
  painter_.fillRect(ToQRect(r), ToQColor(pen));
  const PixelRect inside{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
  if (!inside.Empty()) painter_.fillRect(ToQRect(inside), ToQColor(brush));
}

void QtCanvas::InvertRect(const PixelRect& r) {
  Flush();
  if (r.Empty()) return;
  // Difference with white inverts each colour channel; SourceOver, set in the constructor, is
  // restored afterwards.
  painter_.setCompositionMode(QPainter::CompositionMode_Difference);
  painter_.fillRect(ToQRect(r), Qt::white);
  painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

}  // namespace kastrell
