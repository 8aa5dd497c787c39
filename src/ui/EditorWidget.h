// The Qt widget of one editor pane: a scroll area whose viewport is the
// pane's window. It hosts a CMyEditView, hands it Qt's events (keys as
// virtual-key codes, the mouse, the wheel, the scroll bars, size, focus and
// timers) and carries out what the view asks of its window (repaint areas,
// move pixels, set the scroll bars, show the caret).
#pragma once
#include <QAbstractScrollArea>
#include <QTimer>
#include <map>
#include <memory>

#include "platform/WindowHost.h"
#include "view/CMyEditView.h"

namespace kastrell {

class DocumentSession;
class QtCanvasFonts;
struct GlobalOptions;

class EditorWidget final : public QAbstractScrollArea, public WindowHost {
  Q_OBJECT

 public:
  EditorWidget(DocumentSession& session, const QtCanvasFonts& fonts, const GlobalOptions& options,
               QWidget* parent = nullptr);
  ~EditorWidget() override;

  CMyEditView& View() { return *view_; }

  // ---- WindowHost
  std::int32_t ClientWidth() const override;
  std::int32_t ClientHeight() const override;
  void Invalidate(const PixelRect& r) override;
  void InvalidateAll() override;
  void ScrollPixels(std::int32_t dx, std::int32_t dy, const PixelRect& area) override;
  void SetScrollBar(bool vertical, const ScrollBarState& state) override;
  void SetCaret(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, bool visible) override;
  bool HasFocus() const override;
  void SetCursor(WindowCursor cursor) override;
  void StartTimer(std::int32_t id, std::int32_t ms) override;
  void StopTimer(std::int32_t id) override;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void scrollContentsBy(int dx, int dy) override;
  bool focusNextPrevChild(bool next) override;

 private:
  QRect CaretRect() const;
  void BlinkCaret();

  const QtCanvasFonts& fonts_;
  std::unique_ptr<CMyEditView> view_;
  std::map<std::int32_t, QTimer*> timers_;
  QTimer blink_;
  QRect caret_;
  bool caretVisible_ = false;
  bool caretOn_ = true;  // the blink phase
  bool settingBars_ = false;
  bool shown_ = false;
};

}  // namespace kastrell
