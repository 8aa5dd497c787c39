/*
 * Records each Canvas call as a CanvasOp in call order and answers tests' questions by replaying
 * that list. RowUnits keys units by x, so a later call at the same x replaces an earlier one. At
 * and BackgroundAt walk the list backward, so the latest covering call wins. Pixel questions treat
 * a rectangle as a one-pixel pen border around a brush interior, and a text cell as reaching to
 * the next unit's x.
 */
#include "platform/headless/RecordingCanvas.h"

#include <algorithm>
#include <map>

namespace kastrell {

namespace {

bool Inside(const PixelRect& r, std::int32_t x, std::int32_t y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

bool OnLine(const CanvasOp& op, std::int32_t x, std::int32_t y) {
  // A pixel outside the bounding box of the two ends is never on the line; a horizontal or
  // vertical line covers every pixel in that box.
  const std::int32_t minX = std::min(op.x1, op.x2), maxX = std::max(op.x1, op.x2);
  const std::int32_t minY = std::min(op.y1, op.y2), maxY = std::max(op.y1, op.y2);
  if (x < minX || x > maxX || y < minY || y > maxY) return false;
  if (op.x1 == op.x2 || op.y1 == op.y2) return true;
  // A slanted line: the pixel nearest the ideal line in each column.
  const double t = double(x - op.x1) / double(op.x2 - op.x1);
  // The line is rounded to one pixel per column: from (0,0) to (4,2), columns 1, 2 and 3 hold y 1,
  // 1 and 2.
  return std::int32_t(op.y1 + t * (op.y2 - op.y1) + 0.5) == y;
}

}  // namespace

void RecordingCanvas::FillRect(const PixelRect& r, Colour c) {
  CanvasOp op;
  op.kind = CanvasOpKind::Fill;
  op.rect = r;
  op.colour = c;
  ops_.push_back(std::move(op));
}

void RecordingCanvas::DrawUnits(std::int32_t top, const char16_t* units, const std::int32_t* xs, std::int32_t count,
                                Colour colour, CanvasFont font, const PixelRect& clip) {
  CanvasOp op;
  op.kind = CanvasOpKind::Units;
  op.top = top;
  // A negative count records no units.
  op.units.assign(units, std::size_t(std::max(count, 0)));
  op.xs.assign(xs, xs + std::max(count, 0));
  op.colour = colour;
  op.font = font;
  op.rect = clip;
  ops_.push_back(std::move(op));
}

void RecordingCanvas::DrawLine(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, Colour c) {
  CanvasOp op;
  op.kind = CanvasOpKind::Line;
  op.x1 = x1, op.y1 = y1, op.x2 = x2, op.y2 = y2;
  op.colour = c;
  ops_.push_back(std::move(op));
}

void RecordingCanvas::DrawRectangle(const PixelRect& r, Colour pen, Colour brush) {
  CanvasOp op;
  op.kind = CanvasOpKind::Rectangle;
  op.rect = r;
  op.colour = pen;
  op.brush = brush;
  ops_.push_back(std::move(op));
}

void RecordingCanvas::InvertRect(const PixelRect& r) {
  CanvasOp op;
  op.kind = CanvasOpKind::Invert;
  op.rect = r;
  ops_.push_back(std::move(op));
}

std::size_t RecordingCanvas::Count(CanvasOpKind kind) const {
  return std::size_t(std::count_if(ops_.begin(), ops_.end(), [kind](const CanvasOp& o) { return o.kind == kind; }));
}

std::vector<CanvasOp> RecordingCanvas::OpsOf(CanvasOpKind kind) const {
  std::vector<CanvasOp> out;
  for (const CanvasOp& o : ops_)
    if (o.kind == kind) out.push_back(o);
  return out;
}

std::vector<DrawnUnit> RecordingCanvas::RowUnits(std::int32_t top) const {
  std::map<std::int32_t, DrawnUnit> byX;
  // Ops are scanned in call order and byX is keyed by x, so a later call at the same x overwrites
  // an earlier one and the result comes out sorted by x; units whose x lies outside their call's
  // clip are dropped.
  for (std::size_t i = 0; i < ops_.size(); ++i) {
    const CanvasOp& o = ops_[i];
    if (o.kind != CanvasOpKind::Units || o.top != top) continue;
    for (std::size_t k = 0; k < o.units.size(); ++k) {
      const std::int32_t x = o.xs[k];
      if (x < o.rect.left || x >= o.rect.right) continue;
      byX[x] = DrawnUnit{o.units[k], x, o.top, o.colour, o.font, i};
    }
  }
  std::vector<DrawnUnit> out;
  out.reserve(byX.size());
  for (const auto& [x, u] : byX) out.push_back(u);
  return out;
}

std::u16string RecordingCanvas::RowText(std::int32_t top) const {
  std::u16string s;
  for (const DrawnUnit& u : RowUnits(top)) s.push_back(u.unit);
  return s;
}

std::optional<DrawnUnit> RecordingCanvas::UnitOfRow(std::int32_t top, std::size_t k) const {
  std::vector<DrawnUnit> units = RowUnits(top);
  if (k >= units.size()) return std::nullopt;
  return units[k];
}

std::optional<Colour> RecordingCanvas::BackgroundAt(std::int32_t x, std::int32_t y) const {
  // Only fills and rectangles count here; text, lines and inversions are skipped.
  for (std::size_t i = ops_.size(); i-- > 0;) {
    const CanvasOp& o = ops_[i];
    if (o.kind != CanvasOpKind::Fill && o.kind != CanvasOpKind::Rectangle) continue;
    if (!Inside(o.rect, x, y)) continue;
    if (o.kind == CanvasOpKind::Fill) return o.colour;
    // The one-pixel border takes the pen and the inside takes the brush: for a rect with left 0
    // and right 10, columns 0 and 9 are edge.
    const bool edge = x == o.rect.left || x == o.rect.right - 1 || y == o.rect.top || y == o.rect.bottom - 1;
    return edge ? o.colour : o.brush;
  }
  return std::nullopt;
}

std::optional<PixelContent> RecordingCanvas::At(std::int32_t x, std::int32_t y) const {
  bool inverted = false;
  for (std::size_t i = ops_.size(); i-- > 0;) {
    const CanvasOp& o = ops_[i];
    switch (o.kind) {
      case CanvasOpKind::Invert:
        // Scanning backward, each Invert met before the covering call toggles the flag, so two
        // inversions cancel.
        if (Inside(o.rect, x, y)) inverted = !inverted;
        break;
      case CanvasOpKind::Fill:
        if (Inside(o.rect, x, y)) return PixelContent{o.kind, o.colour, 0, i, inverted};
        break;
      case CanvasOpKind::Rectangle:
        if (Inside(o.rect, x, y)) {
          const bool edge = x == o.rect.left || x == o.rect.right - 1 || y == o.rect.top || y == o.rect.bottom - 1;
          return PixelContent{o.kind, edge ? o.colour : o.brush, 0, i, inverted};
        }
        break;
      case CanvasOpKind::Line:
        if (OnLine(o, x, y)) return PixelContent{o.kind, o.colour, 0, i, inverted};
        break;
      case CanvasOpKind::Units:
        // Units count only inside their clip and within cellHeight_ below top.
        if (!Inside(o.rect, x, y) || y < o.top || y >= o.top + cellHeight_) break;
        for (std::size_t k = 0; k < o.units.size(); ++k) {
          // With xs 10 and 18 and a cellWidth_ of 8, x 17 hits the first unit and x 18 to 25 hit
          // the second.
          const std::int32_t right = k + 1 < o.units.size() ? o.xs[k + 1] : o.xs[k] + cellWidth_;
          if (x >= o.xs[k] && x < right) return PixelContent{o.kind, o.colour, o.units[k], i, inverted};
        }
        break;
    }
  }
  return std::nullopt;
}

}  // namespace kastrell
