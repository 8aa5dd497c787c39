#include "ui/EditorWidget.h"

#include <QApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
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
#include "platform/qt/QtFontFace.h"
#include "platform/qt/QtWheel.h"
#include "ui/KeyCodes.h"
#include "view/DocumentSession.h"
#include "view/EditCommands.h"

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
  // Setting a policy lays the scroll area out again, even the same policy:
  // only a change is passed on (this runs after every keystroke).
  const Qt::ScrollBarPolicy policy = s.visible ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
  if (!vertical && horizontalScrollBarPolicy() != policy) setHorizontalScrollBarPolicy(policy);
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
  // The input method places its candidate window at the caret.
  if (hasFocus()) QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle);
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
  QRect caret = caret_;
  if (!preedit_.isEmpty()) {
    PaintPreedit(painter);
    const QFontMetrics fm(fonts_.Editor()->WithFallbacks());
    caret = QRect(caret_.x() + fm.horizontalAdvance(preedit_.left(preeditCursor_)), caret_.y(), 2, caret_.height());
  }
  if (caretVisible_ && caretOn_ && e->region().intersects(caret)) {
    const Colour c = AppViewStyle().colours.Fg(ColourSlot::Text);
    painter.fillRect(caret, QColor(RedOf(c), GreenOf(c), BlueOf(c)));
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
  const KeyMods mods = ModsOf(e->modifiers());
  const int vk = VirtualKeyOf(e->key(), (e->modifiers() & Qt::KeypadModifier) != 0);
  if (vk != 0 && view_->OnKeyDown(vk, mods)) {
    e->accept();
    return;
  }
  // Keys whose commands the accelerators normally run, for a pane without them.
  int command = 0;
  if (e->key() == Qt::Key_Backtab) command = cmd::kPreviousTab;
  else if (e->key() == Qt::Key_Delete && !mods.ctrl && !mods.alt && !mods.shift) command = cmd::kDelete;
  else if (e->key() == Qt::Key_Insert && !mods.ctrl && !mods.alt && !mods.shift) command = cmd::kToggleInsert;
  if (command != 0) {
    view_->OnCommand(command);
    e->accept();
    return;
  }
  // Typed text: Alt alone makes no characters (it opens menus) and Ctrl alone
  // only control characters, as on the system the key codes come from;
  // Ctrl with Alt is AltGr on some keyboards.
  const QString text = e->text();
  const bool plain = !(mods.ctrl || mods.alt) || (mods.ctrl && mods.alt);
  if (!text.isEmpty() && (plain || (mods.ctrl && !mods.alt && text.at(0).unicode() < 0x20))) {
    const bool super = (e->modifiers() & Qt::MetaModifier) != 0;
    for (QChar c : text) view_->OnChar(c.unicode(), mods, super);
    e->accept();
    return;
  }
  QAbstractScrollArea::keyPressEvent(e);
}

void EditorWidget::inputMethodEvent(QInputMethodEvent* e) {
  const QRect before = PreeditRect();
  if (view_->Doc().Buffer().EditingPrevented()) {
    preedit_.clear();  // composing is ignored in a document that cannot change
  } else {
    const QString commit = e->commitString();
    if (!commit.isEmpty())
      view_->OnInputCommit(std::u16string_view(reinterpret_cast<const char16_t*>(commit.utf16()), std::size_t(commit.size())));
    preedit_ = e->preeditString();
    preeditCursor_ = int(preedit_.size());
    for (const QInputMethodEvent::Attribute& a : e->attributes())
      if (a.type == QInputMethodEvent::Cursor) preeditCursor_ = std::clamp(a.start, 0, int(preedit_.size()));
  }
  viewport()->update(before);
  viewport()->update(PreeditRect());
  e->accept();
}

QVariant EditorWidget::inputMethodQuery(Qt::InputMethodQuery query) const {
  switch (query) {
    case Qt::ImEnabled: return true;
    case Qt::ImCursorRectangle:
      // In this widget's coordinates: the viewport sits inside the scroll area.
      return QRect(caret_.translated(viewport()->geometry().topLeft()).topLeft(), QSize(2, caret_.height()));
    case Qt::ImFont: return fonts_.Editor()->WithFallbacks();
    case Qt::ImCursorPosition:
    case Qt::ImAnchorPosition: return int(view_->CaretPos().column);
    case Qt::ImSurroundingText: {
      const std::u16string_view line = view_->Doc().Buffer().LineView(view_->CaretPos().line);
      return QString::fromUtf16(line.data(), qsizetype(std::min<std::size_t>(line.size(), 4096)));
    }
    case Qt::ImHints: return int(Qt::ImhMultiLine);
    default: return QAbstractScrollArea::inputMethodQuery(query);
  }
}

QRect EditorWidget::PreeditRect() const {
  if (preedit_.isEmpty()) return QRect();
  const QFontMetrics fm(fonts_.Editor()->WithFallbacks());
  return QRect(caret_.x(), caret_.y(), fm.horizontalAdvance(preedit_) + 3, std::max(caret_.height(), fm.height()));
}

void EditorWidget::PaintPreedit(QPainter& painter) {
  const QRect r = PreeditRect();
  const ColourSlots& colours = AppViewStyle().colours;
  const Colour bg = colours.Bg(ColourSlot::Text), fg = colours.Fg(ColourSlot::Text);
  painter.fillRect(r, QColor(RedOf(bg), GreenOf(bg), BlueOf(bg)));
  QFont font = fonts_.Editor()->WithFallbacks();
  font.setUnderline(true);
  painter.setFont(font);
  painter.setPen(QColor(RedOf(fg), GreenOf(fg), BlueOf(fg)));
  const QFontMetrics fm(font);
  painter.drawText(QPoint(r.x(), r.y() + fm.ascent()), preedit_);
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
