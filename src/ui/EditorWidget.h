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
#include "app/Dispatcher.h"
#include "view/CMyEditView.h"

namespace kastrell {

class DocumentSession;
class QtCanvasFonts;
struct GlobalOptions;

class EditorWidget final : public QAbstractScrollArea, public WindowHost, public CMyEditView::DragHost {
  Q_OBJECT

 public:
  EditorWidget(DocumentSession& session, const QtCanvasFonts& fonts, const GlobalOptions& options,
               QWidget* parent = nullptr);
  ~EditorWidget() override;

  CMyEditView& View() { return *view_; }

  // What the input method asks: the cursor rectangle, the font, the text around.
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
  const QString& Preedit() const { return preedit_; }
  // Where the caret is drawn, in viewport pixels.
  QRect CaretRect() const { return caret_; }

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

  // ---- DragHost: the drag of selected text (QDrag's own event loop)
  CMyEditView::DropEffect DoDragDrop(const ClipboardFill& text, bool columnBlock, bool allowMove) override;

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
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dragMoveEvent(QDragMoveEvent* e) override;
  void dragLeaveEvent(QDragLeaveEvent* e) override;
  void dropEvent(QDropEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void inputMethodEvent(QInputMethodEvent* e) override;
  void scrollContentsBy(int dx, int dy) override;
  bool focusNextPrevChild(bool next) override;

 private:
  // Typed text (a key's, an input method's commit) into this pane.
  void Type(std::u16string_view text, TypedWith with);
  void BlinkCaret();
  // The input method's composition: drawn over the text at the caret, never
  // written into the document.
  void PaintPreedit(QPainter& painter);
  QRect PreeditRect() const;
  // What a drag over the pane carries, as the view sees it; false when it
  // brings nothing the pane can take.
  bool DropDataOf(const QDropEvent* e, CMyEditView::DropData& data, QString& text) const;
  void DragOver(QDropEvent* e);
  void RepaintDropCaret(const std::optional<PixelRect>& before);

  const QtCanvasFonts& fonts_;
  std::unique_ptr<CMyEditView> view_;
  std::map<std::int32_t, QTimer*> timers_;
  QTimer blink_;
  QRect caret_;
  bool caretVisible_ = false;
  bool caretOn_ = true;  // the blink phase
  bool settingBars_ = false;
  bool shown_ = false;
  QString preedit_;
  int preeditCursor_ = 0;  // units into the composition
  // A drag resting near an edge keeps scrolling the pane.
  QTimer dropScroll_;
  QPoint dropPoint_;
  Qt::KeyboardModifiers dropModifiers_;
  CMyEditView::DropData dropData_;
  QString dropText_;
};

}  // namespace kastrell
