// The canvas of the editor view over a QPainter. Every cluster (a code point
// with the combining marks after it) is put at the x the view computed, as a
// run of positioned glyphs: nothing is shaped or kerned across clusters, so
// the caret, the selection and mouse clicks never drift from the text.
// Complex-script shaping is not done (see docs/platform.md).
#pragma once
#include <QFont>
#include <QPointF>
#include <QRect>
#include <memory>
#include <vector>

#include "platform/Canvas.h"
#include "platform/qt/QtFontFace.h"

class QPainter;

namespace kastrell {

// The fonts of the four canvas roles for one editor font. The widget keeps
// them for as long as the font holds: their glyph caches fill as text is
// drawn, and the editor face is the one the measurer measures with.
class QtCanvasFonts {
 public:
  // The ruler font defaults to RulerFontFor(editor).
  explicit QtCanvasFonts(const QFont& editor);
  QtCanvasFonts(const QFont& editor, const QFont& ruler);

  // EditorUnderlined is the editor face with an underline drawn by the canvas.
  QtFontFace& Face(CanvasFont role) const;
  const std::shared_ptr<QtFontFace>& Editor() const { return editor_; }

 private:
  std::shared_ptr<QtFontFace> editor_;
  std::shared_ptr<QtFontFace> symbol_;  // the editor face when the editor font has the symbols
  std::shared_ptr<QtFontFace> ruler_;
};

// The font of invisibles and line-break marks: the editor font when it has
// the four symbols, else the fallback font that has most of them.
QFont SymbolFontFor(const QFont& editor);
// The ruler's digits: the application's interface font, two thirds of the
// editor font's height, so that they fit the ruler band.
QFont RulerFontFor(const QFont& editor);

class QtCanvas final : public Canvas {
 public:
  // painter: the widget's, inside its paintEvent (or any QPainter on a paint
  // device). The painter's state is saved here and restored on destruction.
  QtCanvas(QPainter& painter, const QtCanvasFonts& fonts);
  ~QtCanvas() override;
  QtCanvas(const QtCanvas&) = delete;
  QtCanvas& operator=(const QtCanvas&) = delete;

  void FillRect(const PixelRect& r, Colour c) override;
  // The baseline is top + the role's ascent. Units are grouped into one
  // glyph run per font (fallback fonts get their own runs), each glyph at
  // the x of its cluster.
  void DrawUnits(std::int32_t top, const char16_t* units, const std::int32_t* xs, std::int32_t count, Colour colour,
                 CanvasFont font, const PixelRect& clip) override;
  void DrawLine(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, Colour c) override;
  void DrawRectangle(const PixelRect& r, Colour pen, Colour brush) override;
  // Difference with white (255 - each channel; alpha kept), so the band of a
  // dragged column selection inverts exactly on any opaque surface.
  void InvertRect(const PixelRect& r) override;

  // Text is handed to Qt when another call comes, on Flush and when the
  // canvas ends (the view never draws two texts over each other without a
  // fill between). Call Flush before drawing on the painter directly while
  // a canvas is alive.
  void Flush();

 private:
  // The glyphs of the DrawUnits calls since the last other call, by colour,
  // face and clip: a row of highlighted text goes to Qt as a few glyph runs,
  // not one per colour change.
  struct Batch {
    Colour colour = 0;
    QtFontFace* face = nullptr;
    PixelRect clip;
    std::vector<std::vector<quint32>> glyphs;  // per font of the face
    std::vector<std::vector<QPointF>> positions;
    std::vector<QRect> underlines;
  };
  static constexpr std::size_t kMaxBatches = 16;
  Batch& BatchFor(Colour colour, QtFontFace& face, const PixelRect& clip);

  QPainter& painter_;
  const QtCanvasFonts& fonts_;
  bool baseClip_ = false;  // the painter came with a clip of its own
  std::vector<Batch> batches_;
  std::size_t pending_ = 0;
};

}  // namespace kastrell
