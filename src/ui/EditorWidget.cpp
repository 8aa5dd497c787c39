#include "ui/EditorWidget.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "platform/qt/QtCanvas.h"
#include "platform/qt/QtWheel.h"
#include "ui/KeyCodes.h"
#include "view/DocumentSession.h"

namespace kastrell {

namespace {

QRect ToQRect(const PixelRect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }

PixelRect ToPixelRect(const QRect& r) { return PixelRect{r.left(), r.top(), r.right() + 1, r.bottom() + 1}; }

KeyMods ModsOf(Qt::KeyboardModifiers m) {
  return KeyMods{(m & Qt::ShiftModifier) != 0, (m & Qt::ControlModifier) != 0, (m & Qt::AltModifier) != 0};
}

int Clamp32(std::int64_t v) {
  return int(std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}  // namespace

EditorWidget::EditorWidget(DocumentSession& session, const QtCanvasFonts& fonts, const GlobalOptions& options,
                           QWidget* parent)
    : QAbstractScrollArea(parent), fonts_(fonts) {
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled, true);
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent, true);
  viewport()->setAttribute(Qt::WA_NoSystemBackground, true);
  viewport()->setCursor(Qt::IBeamCursor);
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  view_ = std::make_unique<CMyEditView>(session, *this, options);
  view_->SetWheelSteps(WheelScrollLines(), 1);
  const int flash = QApplication::cursorFlashTime();
  blink_.setInterval(flash > 0 ? flash / 2 : 500);
  connect(&blink_, &QTimer::timeout, this, &EditorWidget::BlinkCaret);
}

EditorWidget::~EditorWidget() {
  view_.reset();  // the view unregisters before the timers and the widget go
}

// ---------------------------------------------------------------- WindowHost

std::int32_t EditorWidget::ClientWidth() const { return viewport()->width(); }
std::int32_t EditorWidget::ClientHeight() const { return viewport()->height(); }

void EditorWidget::Invalidate(const PixelRect& r) {
  if (!r.Empty()) viewport()->update(ToQRect(r));
}

void EditorWidget::InvalidateAll() { viewport()->update(); }

void EditorWidget::ScrollPixels(std::int32_t dx, std::int32_t dy, const PixelRect& area) {
  // The caret's pixels move with the text: repaint where they land.
  if (caretVisible_) viewport()->update(caret_.translated(dx, dy));
  viewport()->scroll(dx, dy, ToQRect(area));
}

void EditorWidget::SetScrollBar(bool vertical, const ScrollBarState& s) {
  QScrollBar* bar = vertical ? verticalScrollBar() : horizontalScrollBar();
  settingBars_ = true;
  const QSignalBlocker block(bar);
  bar->setRange(Clamp32(s.minimum), Clamp32(s.maximum));
  bar->setPageStep(Clamp32(std::max<std::int64_t>(s.page, 1)));
  bar->setSingleStep(1);
  bar->setValue(Clamp32(s.position));
  if (!vertical) setHorizontalScrollBarPolicy(s.visible ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  settingBars_ = false;
}

void EditorWidget::SetCaret(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, bool visible) {
  const QRect next(x, y, std::max(width, 1), std::max(height, 1));
  if (next == caret_ && visible == caretVisible_) return;
  if (caretVisible_) viewport()->update(caret_);
  caret_ = next;
  caretVisible_ = visible;
  caretOn_ = true;
  if (visible) {
    viewport()->update(caret_);
    blink_.start();
  } else {
    blink_.stop();
  }
}

bool EditorWidget::HasFocus() const { return hasFocus(); }

void EditorWidget::SetCursor(WindowCursor cursor) {
  switch (cursor) {
    case WindowCursor::Arrow: viewport()->setCursor(Qt::ArrowCursor); break;
    case WindowCursor::IBeam: viewport()->setCursor(Qt::IBeamCursor); break;
    case WindowCursor::Wait: viewport()->setCursor(Qt::WaitCursor); break;
  }
}

void EditorWidget::StartTimer(std::int32_t id, std::int32_t ms) {
  QTimer*& t = timers_[id];
  if (!t) {
    t = new QTimer(this);
    connect(t, &QTimer::timeout, this, [this, id] { view_->OnTimer(id); });
  }
  if (t->isActive() && (id == kTimerScrollDown || id == kTimerScrollUp)) return;  // repeating: keep its rhythm
  t->start(ms);
}

void EditorWidget::StopTimer(std::int32_t id) {
  auto it = timers_.find(id);
  if (it != timers_.end() && it->second) it->second->stop();
}

// ---------------------------------------------------------------- events

QRect EditorWidget::CaretRect() const { return caret_; }

void EditorWidget::BlinkCaret() {
  caretOn_ = !caretOn_;
  viewport()->update(caret_);
}

void EditorWidget::paintEvent(QPaintEvent* e) {
  QPainter painter(viewport());
  {
    QtCanvas canvas(painter, fonts_);
    for (const QRect& r : e->region()) view_->OnPaint(canvas, ToPixelRect(r));
  }
  if (caretVisible_ && caretOn_ && e->region().intersects(caret_)) {
    const Colour c = AppViewStyle().colours.Fg(ColourSlot::Text);
    painter.fillRect(caret_, QColor(RedOf(c), GreenOf(c), BlueOf(c)));
  }
  // The start-up benchmark times the program from its start to the first
  // painted screen of a document, then ends it at once.
  static const bool exitAfterFirstPaint = std::getenv("KASTRELL_EXIT_AFTER_FIRST_PAINT") != nullptr;
  if (exitAfterFirstPaint) {
    painter.end();
    std::fflush(nullptr);
    std::_Exit(0);
  }
}

void EditorWidget::resizeEvent(QResizeEvent* e) {
  QAbstractScrollArea::resizeEvent(e);
  view_->OnSize(viewport()->width(), viewport()->height());
}

void EditorWidget::showEvent(QShowEvent* e) {
  QAbstractScrollArea::showEvent(e);
  if (shown_) return;
  shown_ = true;
  view_->OnSize(viewport()->width(), viewport()->height());
  view_->OnInitialUpdate();
}

void EditorWidget::focusInEvent(QFocusEvent* e) {
  QAbstractScrollArea::focusInEvent(e);
  view_->OnSetFocus();
}

void EditorWidget::focusOutEvent(QFocusEvent* e) {
  QAbstractScrollArea::focusOutEvent(e);
  view_->OnKillFocus();
}

bool EditorWidget::focusNextPrevChild(bool) { return false; }  // Tab belongs to the text

void EditorWidget::keyPressEvent(QKeyEvent* e) {
  const int vk = VirtualKeyOf(e->key(), (e->modifiers() & Qt::KeypadModifier) != 0);
  if (vk != 0 && view_->OnKeyDown(vk, ModsOf(e->modifiers()))) {
    e->accept();
    return;
  }
  QAbstractScrollArea::keyPressEvent(e);
}

void EditorWidget::mousePressEvent(QMouseEvent* e) {
  setFocus(Qt::MouseFocusReason);
  if (e->button() != Qt::LeftButton) return;
  const QPoint p = e->position().toPoint();
  view_->OnLButtonDown(p.x(), p.y(), ModsOf(e->modifiers()));
}

void EditorWidget::mouseMoveEvent(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  view_->OnMouseMove(p.x(), p.y(), ModsOf(e->modifiers()), (e->buttons() & Qt::LeftButton) != 0);
}

void EditorWidget::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  const QPoint p = e->position().toPoint();
  view_->OnLButtonUp(p.x(), p.y(), ModsOf(e->modifiers()));
}

void EditorWidget::wheelEvent(QWheelEvent* e) {
  const QPoint d = e->angleDelta();
  const KeyMods mods = ModsOf(e->modifiers());
  if (d.y() != 0) view_->OnWheel(d.y(), false, mods);
  if (d.x() != 0) view_->OnWheel(d.x(), true, mods);
  e->accept();
}

void EditorWidget::scrollContentsBy(int dx, int dy) {
  // The user moved a scroll bar: the view scrolls (and moves the pixels) itself.
  if (settingBars_) return;
  if (dy != 0) view_->OnVScroll(CMyEditView::ScrollAction::Track, verticalScrollBar()->value());
  if (dx != 0) view_->OnHScroll(CMyEditView::ScrollAction::Track, horizontalScrollBar()->value());
}

}  // namespace kastrell
