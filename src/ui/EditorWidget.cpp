/*
 * EditorWidget is a QAbstractScrollArea that hosts one CMyEditView and acts as that view's window
 * host: it reports the client size and carries out the view's invalidation, pixel scrolling,
 * scroll bars, caret, cursor and timers on the viewport. Qt's paint, resize, focus, key,
 * input-method, mouse, wheel, drag-and-drop and scroll-bar events all reach the view in viewport
 * coordinates. The widget paints the blinking caret and the input method's pre-edit text itself,
 * after the view has painted the text. Typed text goes through the MainWindow's dispatcher when
 * the widget sits inside one. The state of the last accepted drag-over is kept in members, so a
 * timer can repeat that drag-over while the pointer rests near an edge.
 */
#include "ui/EditorWidget.h"

#include <QApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QContextMenuEvent>
#include <QDrag>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "app/Commands.h"
#include "app/KeyMap.h"
#include "platform/qt/QtCanvas.h"
#include "platform/qt/QtFontFace.h"
#include "platform/Strings.h"
#include "platform/qt/QtWheel.h"
#include "ui/KeyCodes.h"
#include "ui/MainWindow.h"
#include "ui/MenuLabels.h"
#include "ui/QuitOnFirstPaint.h"
#include "view/AutoCompletion.h"
#include "view/DocumentSession.h"
#include "view/EditCommands.h"

namespace kastrell {

namespace {

// PixelRect's right and bottom edges are exclusive.
QRect ToQRect(const PixelRect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }

// QRect's right() and bottom() are inclusive, hence the +1: QRect(0, 0, 10, 5) has right() 9 and
// becomes PixelRect{0, 0, 10, 5}.
PixelRect ToPixelRect(const QRect& r) { return PixelRect{r.left(), r.top(), r.right() + 1, r.bottom() + 1}; }

KeyMods ModsOf(Qt::KeyboardModifiers m) {
  // Only Shift, Ctrl and Alt are carried; Meta and Keypad are read from the event where they are
  // needed.
  return KeyMods{(m & Qt::ShiftModifier) != 0, (m & Qt::ControlModifier) != 0, (m & Qt::AltModifier) != 0};
}

int Clamp32(std::int64_t v) {
  // The view's scroll values are 64-bit, but QScrollBar takes int, so values outside the int range
  // saturate: 3000000000 becomes 2147483647.
  return int(std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}  // namespace

EditorWidget::EditorWidget(DocumentSession& session, const QtCanvasFonts& fonts, const GlobalOptions& options,
                           QWidget* parent)
    : QAbstractScrollArea(parent), fonts_(fonts) {
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled, true);
  // Qt does not clear the viewport before paintEvent, so the painted regions must be covered
  // entirely by the view's OnPaint.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent, true);
  viewport()->setAttribute(Qt::WA_NoSystemBackground, true);
  viewport()->setCursor(Qt::IBeamCursor);
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // The vertical bar is always shown; the policy of the horizontal bar is switched by
  // SetScrollBar.
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // The view is created only after the widget's attributes are set, and it receives the widget as
  // its host.
  view_ = std::make_unique<CMyEditView>(session, *this, options);
  view_->SetWheelSteps(WheelScrollLines(), 1);
  view_->SetDragHost(this);
  view_->SetCompletion(&AppAutoCompletion());
  view_->SetDoubleClickTime(QApplication::doubleClickInterval());
  // The pointer's shape follows what is under it (a selection can be dragged),
  // and a keyboard column band follows the mouse without a button.
  viewport()->setMouseTracking(true);
  setAcceptDrops(true);
  viewport()->setAcceptDrops(true);
  // While a drag rests near an edge, the last drag-over is repeated every 100 ms, so the view
  // keeps scrolling.
  dropScroll_.setInterval(100);
  connect(&dropScroll_, &QTimer::timeout, this, [this] {
    const std::optional<PixelRect> before = view_->DropCaretRect();
    view_->OnDragOver(dropPoint_.x(), dropPoint_.y(), ModsOf(dropModifiers_), dropData_);
    RepaintDropCaret(before);
  });
  const int flash = QApplication::cursorFlashTime();
  // Each timeout toggles the caret, so half the system flash time gives a full on-and-off cycle of
  // that time; a non-positive flash time falls back to 500 ms per toggle.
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
  // An empty rectangle is skipped rather than passed to update().
  if (!r.Empty()) viewport()->update(ToQRect(r));
}

void EditorWidget::InvalidateAll() { viewport()->update(); }

void EditorWidget::ScrollPixels(std::int32_t dx, std::int32_t dy, const PixelRect& area) {
  // The caret's pixels move with the text: repaint where they land.
  if (caretVisible_) viewport()->update(caret_.translated(dx, dy));
  // The viewport moves the pixels it has already painted and schedules a repaint only for the
  // uncovered strip.
  viewport()->scroll(dx, dy, ToQRect(area));
}

void EditorWidget::SetScrollBar(bool vertical, const ScrollBarState& s) {
  QScrollBar* bar = vertical ? verticalScrollBar() : horizontalScrollBar();
  // This flag makes scrollContentsBy ignore the scrolling caused by these calls, and the signal
  // blocker mutes the bar's own signals as well.
  settingBars_ = true;
  const QSignalBlocker block(bar);
  bar->setRange(Clamp32(s.minimum), Clamp32(s.maximum));
  // The page step is kept at least 1 even when the view reports an empty page.
  bar->setPageStep(Clamp32(std::max<std::int64_t>(s.page, 1)));
  bar->setSingleStep(1);
  bar->setValue(Clamp32(s.position));
  // Setting a policy lays the scroll area out again, even the same policy:
  // only a change is passed on (this runs after every keystroke).
  const Qt::ScrollBarPolicy policy = s.visible ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
  // The vertical bar's policy is never changed here; it stays always on from the constructor.
  if (!vertical && horizontalScrollBarPolicy() != policy) setHorizontalScrollBarPolicy(policy);
  settingBars_ = false;
}

void EditorWidget::SetCaret(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, bool visible) {
  // A zero-width or zero-height caret is widened to one pixel, so that update() and fillRect()
  // still cover something.
  const QRect next(x, y, std::max(width, 1), std::max(height, 1));
  // An unchanged call returns before the blink state is reset, so repeated identical calls do not
  // restart the blink phase.
  if (next == caret_ && visible == caretVisible_) return;
  if (caretVisible_) viewport()->update(caret_);
  caret_ = next;
  caretVisible_ = visible;
  // A moved caret shows at once in its on phase, and start() restarts the blink interval from that
  // moment.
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
    case WindowCursor::Cross: viewport()->setCursor(Qt::CrossCursor); break;
  }
}

void EditorWidget::StartTimer(std::int32_t id, std::int32_t ms) {
  // operator[] inserts a null entry for a new id, so each id gets one timer, created on first use,
  // parented to the widget and reused afterwards.
  QTimer*& t = timers_[id];
  if (!t) {
    t = new QTimer(this);
    connect(t, &QTimer::timeout, this, [this, id] { view_->OnTimer(id); });
  }
  if (t->isActive() && (id == kTimerScrollDown || id == kTimerScrollUp)) return;  // repeating: keep its rhythm
  // start() on a timer that is already running restarts it with the new interval.
  t->start(ms);
}

void EditorWidget::StopTimer(std::int32_t id) {
  auto it = timers_.find(id);
  // Stopping an id that was never started does nothing.
  if (it != timers_.end() && it->second) it->second->stop();
}

// ---------------------------------------------------------------- events

void EditorWidget::BlinkCaret() {
  caretOn_ = !caretOn_;
  // Only the caret's rectangle is repainted on each toggle, not the whole viewport.
  viewport()->update(caret_);
}

void EditorWidget::paintEvent(QPaintEvent* e) {
  QPainter painter(viewport());
  {
    // The inner block ends the canvas before the painter is used directly for the pre-edit text
    // and the caret.
    QtCanvas canvas(painter, fonts_);
    // The view paints each rectangle of the damaged region separately.
    for (const QRect& r : e->region()) view_->OnPaint(canvas, ToPixelRect(r));
  }
  QRect caret = caret_;
  if (!preedit_.isEmpty()) {
    PaintPreedit(painter);
    const QFontMetrics fm(fonts_.Editor()->WithFallbacks());
    // Inside pre-edit text the caret moves to the composition cursor and is 2 px wide. For
    // example, with pre-edit "abc" and cursor 1, it sits at caret_.x() plus the advance of "a".
    caret = QRect(caret_.x() + fm.horizontalAdvance(preedit_.left(preeditCursor_)), caret_.y(), 2, caret_.height());
  }
  // The caret is drawn only in its on phase and only when the repainted region touches it.
  if (caretVisible_ && caretOn_ && e->region().intersects(caret)) {
    const Colour c = AppViewStyle().colours.Fg(ColourSlot::Text);
    painter.fillRect(caret, QColor(RedOf(c), GreenOf(c), BlueOf(c)));
  }
  if (const std::optional<PixelRect> drop = view_->DropCaretRect()) {
    // Where a drag would land: the text inverted under a thin bar.
    painter.setCompositionMode(QPainter::CompositionMode_Difference);
    painter.fillRect(ToQRect(*drop), Qt::white);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  }
  // The open and start-up benchmarks time the program from its start until
  // the display server holds the first painted screen of a document, then
  // end it at once.
  static const bool exitAfterFirstPaint = std::getenv("KASTRELL_EXIT_AFTER_FIRST_PAINT") != nullptr;
  // Both statics are set once per process; exiting makes sure the exit callback is registered only
  // on the first paint.
  static bool exiting = false;
  if (exitAfterFirstPaint && !exiting) {
    exiting = true;
    AfterFrameReachesServer([] {
      std::fflush(nullptr);
      std::_Exit(0);
    });
  }
}

void EditorWidget::resizeEvent(QResizeEvent* e) {
  QAbstractScrollArea::resizeEvent(e);
  // The base class lays out the viewport first, so the view is told the viewport's new size.
  view_->OnSize(viewport()->width(), viewport()->height());
}

void EditorWidget::showEvent(QShowEvent* e) {
  QAbstractScrollArea::showEvent(e);
  // Only the first show calls OnInitialUpdate; the view gets its size first, so the first layout
  // uses the real viewport.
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
  // The keys of the key map ran their commands before the pane saw them
  // (MainWindow's event filter); what is left is typing, and the keys of a
  // keyboard column selection that are no commands.
  const KeyMods mods = ModsOf(e->modifiers());
  // A key with no virtual-key mapping gives 0 and goes straight to the text path.
  const int vk = VirtualKeyOf(e->key(), (e->modifiers() & Qt::KeypadModifier) != 0);
  if (vk != 0 && view_->OnKeyDown(vk, mods)) {
    e->accept();
    return;
  }
  // Typed text: Alt alone makes no characters (it opens menus) and Ctrl alone
  // only control characters, as on the system the key codes come from;
  // Ctrl with Alt is AltGr on some keyboards. A character beyond the basic
  // plane arrives as two units: one text, one insert.
  const QString text = e->text();
  // For example, Shift+a is plain text, Ctrl+Alt+q is plain (AltGr), Ctrl+A passes only because
  // its text "\x01" is below 0x20, and Alt+x falls through to the base class.
  const bool plain = !(mods.ctrl || mods.alt) || (mods.ctrl && mods.alt);
  if (!text.isEmpty() && (plain || (mods.ctrl && !mods.alt && text.at(0).unicode() < 0x20))) {
    // Meta is not part of KeyMods, so it is passed separately with the typed text.
    const TypedWith with{mods.shift, (e->modifiers() & Qt::MetaModifier) != 0};
    Type(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), std::size_t(text.size())), with);
    e->accept();
    return;
  }
  // The base class handles the scrolling keys and ignores the rest, which then go on to the parent
  // widget.
  QAbstractScrollArea::keyPressEvent(e);
}

void EditorWidget::Type(std::u16string_view text, TypedWith with) {
  // Through the window's dispatcher, which records it; a pane without one
  // (a test's) types directly.
  if (auto* main = qobject_cast<MainWindow*>(window())) main->Commands().Type(text, with);
  else view_->TypeText(text, with);
}

void EditorWidget::inputMethodEvent(QInputMethodEvent* e) {
  const QRect before = PreeditRect();
  // In a document whose editing is prevented, the commit string is dropped as well, not only the
  // composition.
  if (view_->Doc().Buffer().EditingPrevented()) {
    preedit_.clear();  // composing is ignored in a document that cannot change
  } else {
    const QString commit = e->commitString();
    if (!commit.isEmpty())
      Type(std::u16string_view(reinterpret_cast<const char16_t*>(commit.utf16()), std::size_t(commit.size())), {});
    preedit_ = e->preeditString();
    // The composition cursor defaults to the end of the pre-edit text; a Cursor attribute
    // overrides it, clamped to 0..size.
    preeditCursor_ = int(preedit_.size());
    for (const QInputMethodEvent::Attribute& a : e->attributes())
      if (a.type == QInputMethodEvent::Cursor) preeditCursor_ = std::clamp(a.start, 0, int(preedit_.size()));
  }
  // The old rectangle and the new one are both repainted, so a shrinking or finished composition
  // leaves no stale pixels.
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
    // Cursor and anchor are both the caret column, so the input method sees no selection.
    case Qt::ImAnchorPosition: return int(view_->CaretPos().column);
    case Qt::ImSurroundingText: {
      const std::u16string_view line = view_->Doc().Buffer().LineView(view_->CaretPos().line);
      // Only the caret's line is passed as surrounding text, cut to at most 4096 code units.
      return QString::fromUtf16(line.data(), qsizetype(std::min<std::size_t>(line.size(), 4096)));
    }
    case Qt::ImHints: return int(Qt::ImhMultiLine);
    default: return QAbstractScrollArea::inputMethodQuery(query);
  }
}

QRect EditorWidget::PreeditRect() const {
  if (preedit_.isEmpty()) return QRect();
  const QFontMetrics fm(fonts_.Editor()->WithFallbacks());
  // The rectangle is 3 px wider than the text and at least as tall as the font, so the drawn text
  // and the caret within it fit.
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
  // The text's baseline sits one ascent below the rectangle's top.
  painter.drawText(QPoint(r.x(), r.y() + fm.ascent()), preedit_);
}

void EditorWidget::mousePressEvent(QMouseEvent* e) {
  // The pane takes focus before the view handles the press, so the caret and the selection belong
  // to a focused view.
  setFocus(Qt::MouseFocusReason);
  const QPoint p = e->position().toPoint();
  switch (e->button()) {
    case Qt::LeftButton: view_->OnLButtonDown(p.x(), p.y(), ModsOf(e->modifiers())); break;
    case Qt::MiddleButton: view_->OnMButtonDown(p.x(), p.y()); break;
    case Qt::RightButton: view_->OnRButtonDown(p.x(), p.y()); break;
    default: break;
  }
}

void EditorWidget::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  const QPoint p = e->position().toPoint();
  view_->OnLButtonDblClk(p.x(), p.y(), ModsOf(e->modifiers()));
}

void EditorWidget::contextMenuEvent(QContextMenuEvent* e) {
  // From the menu key the point means nothing: the menu opens at the caret.
  const QPoint at = e->reason() == QContextMenuEvent::Mouse ? viewport()->mapFrom(this, e->pos()) : QPoint(-1, -1);
  const CMyEditView::ContextMenuPlace place = view_->ContextMenu(at.x(), at.y());
  auto* main = qobject_cast<MainWindow*>(window());
  QMenu menu(this);
  for (CommandId id : place.commands) {
    // A default-constructed CommandId in the list marks a separator.
    if (id == CommandId{}) {
      menu.addSeparator();
      continue;
    }
    QString text = QString::fromStdString(CommandText(id));
    if (main) text = MenuLabel(text, id, main->Keys());
    QAction* a = menu.addAction(text);
    // The state comes from the main window when there is one, otherwise from the view; a command
    // with no state is shown disabled.
    const std::optional<CommandState> s = main ? std::optional<CommandState>(main->CommandStateOf(id)) : view_->UpdateCommand(id);
    a->setEnabled(s && s->enabled);
    connect(a, &QAction::triggered, this, [this, main, id] {
      if (main) main->RouteCommand(id);
      else view_->OnCommand(id);
    });
  }
  // place.x and place.y are viewport coordinates chosen by the view, mapped to the screen here.
  if (!menu.isEmpty()) menu.exec(viewport()->mapToGlobal(QPoint(place.x, place.y)));
}

// ---------------------------------------------------------------- drag and drop

CMyEditView::DropEffect EditorWidget::DoDragDrop(const ClipboardFill& fill, bool columnBlock, bool allowMove) {
  // The text first: when its block cannot be had, the shortage reaches the
  // view before anything else was made.
  QString text(qsizetype(fill.length), Qt::Uninitialized);
  // fill.write fills exactly fill.length UTF-16 units into the string's uninitialized buffer.
  fill.write(reinterpret_cast<char16_t*>(text.data()));
  auto* data = new QMimeData;
  data->setText(text);
  if (columnBlock)
    data->setData(QString::fromLatin1(kColumnBlockMimeType.data(), qsizetype(kColumnBlockMimeType.size())), QByteArray());
  auto* drag = new QDrag(this);
  drag->setMimeData(data);
  const Qt::DropActions actions = allowMove ? Qt::CopyAction | Qt::MoveAction : Qt::CopyAction;
  // Move is offered, and made the default, only when allowMove is set; any result other than Move
  // or Copy maps to None.
  const Qt::DropAction done = drag->exec(actions, allowMove ? Qt::MoveAction : Qt::CopyAction);
  return done == Qt::MoveAction ? CMyEditView::DropEffect::Move
         : done == Qt::CopyAction ? CMyEditView::DropEffect::Copy
                                  : CMyEditView::DropEffect::None;
}

bool EditorWidget::DropDataOf(const QDropEvent* e, CMyEditView::DropData& data, QString& text) const {
  const QMimeData* m = e->mimeData();
  // data is reset first, so that no return path leaves fields from an earlier call.
  data = CMyEditView::DropData{};
  if (!m) return false;
  // A drop that carries files is a file drop, even with text beside it.
  if (m->hasUrls()) {
    // Only the first local file counts; when every URL is remote, the drop falls through to its
    // text, if any.
    for (const QUrl& url : m->urls()) {
      if (!url.isLocalFile()) continue;
      data.files = true;
      data.file = url.toLocalFile().toStdString();
      return true;
    }
  }
  if (!m->hasText()) return false;
  text = m->text();
  // data.text views the caller's QString, so it stays valid only as long as that string does.
  data.text = std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), std::size_t(text.size()));
  data.columnBlock = m->hasFormat(QString::fromLatin1(kColumnBlockMimeType.data(), qsizetype(kColumnBlockMimeType.size())));
  // sourceDoc is set only when the drag started in an EditorWidget of this program.
  if (auto* from = qobject_cast<EditorWidget*>(e->source())) data.sourceDoc = &from->View().Doc();
  return true;
}

void EditorWidget::RepaintDropCaret(const std::optional<PixelRect>& before) {
  if (before) viewport()->update(ToQRect(*before));
  if (const std::optional<PixelRect> now = view_->DropCaretRect()) viewport()->update(ToQRect(*now));
}

void EditorWidget::DragOver(QDropEvent* e) {
  QString text;
  CMyEditView::DropData data;
  if (!DropDataOf(e, data, text) || (data.files && !view_->TakesFileDrop(data.file))) {
    // Other files go to the main window, which opens them.
    e->ignore();
    return;
  }
  const QPoint p = e->position().toPoint();
  const std::optional<PixelRect> before = view_->DropCaretRect();
  const CMyEditView::DropEffect effect = view_->OnDragOver(p.x(), p.y(), ModsOf(e->modifiers()), data);
  RepaintDropCaret(before);
  if (effect == CMyEditView::DropEffect::None) {
    e->ignore();
    dropScroll_.stop();
    return;
  }
  Qt::DropAction action = effect == CMyEditView::DropEffect::Move ? Qt::MoveAction : Qt::CopyAction;
  // When the source does not allow a move, the drop is offered as a copy instead.
  if (!(e->possibleActions() & action)) action = Qt::CopyAction;
  e->setDropAction(action);
  e->accept();
  // Resting near an edge keeps scrolling.
  dropText_ = text;
  dropData_ = data;
  // data.text viewed the local string that dies on return, so the stored copy is made to point at
  // dropText_, which the timer's repeated drag-over reads.
  dropData_.text = std::u16string_view(reinterpret_cast<const char16_t*>(dropText_.utf16()), std::size_t(dropText_.size()));
  dropPoint_ = p;
  dropModifiers_ = e->modifiers();
  // The inner area excludes the text-left margin, the ruler and an 8 px band. With TextLeft 40 and
  // RulerHeight 20, for example, it starts at x 48, y 28, and outside it the scroll timer runs.
  const QRect inner = viewport()->rect().adjusted(view_->TextLeft() + 8, view_->RulerHeight() + 8, -8, -8);
  if (!data.files && !inner.contains(p)) dropScroll_.start();
  else dropScroll_.stop();
}

void EditorWidget::dragEnterEvent(QDragEnterEvent* e) { DragOver(e); }

void EditorWidget::dragMoveEvent(QDragMoveEvent* e) { DragOver(e); }

void EditorWidget::dragLeaveEvent(QDragLeaveEvent*) {
  dropScroll_.stop();
  const std::optional<PixelRect> before = view_->DropCaretRect();
  // The view clears its drop caret, and the rectangle captured before the call is repainted to
  // erase it.
  view_->OnDragLeave();
  RepaintDropCaret(before);
}

void EditorWidget::dropEvent(QDropEvent* e) {
  dropScroll_.stop();
  QString text;
  CMyEditView::DropData data;
  // The drop caret is captured before OnDrop clears it, so its old pixels can be repainted
  // afterwards.
  const std::optional<PixelRect> before = view_->DropCaretRect();
  if (!DropDataOf(e, data, text)) {
    e->ignore();
    return;
  }
  const QPoint p = e->position().toPoint();
  const CMyEditView::DropEffect effect = view_->OnDrop(p.x(), p.y(), ModsOf(e->modifiers()), data);
  RepaintDropCaret(before);
  if (effect == CMyEditView::DropEffect::None) {
    e->ignore();
    return;
  }
  Qt::DropAction action = effect == CMyEditView::DropEffect::Move ? Qt::MoveAction : Qt::CopyAction;
  if (!(e->possibleActions() & action)) action = Qt::CopyAction;
  e->setDropAction(action);
  e->accept();
  // After a drop the pane takes focus, so typing continues where the text landed.
  setFocus(Qt::MouseFocusReason);
}

void EditorWidget::mouseMoveEvent(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  // The held left button is passed as a flag, so that the view can tell a drag from a plain hover.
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
  // The vertical and horizontal deltas go to the view separately, in Qt's angle units, where one
  // notch is usually 120.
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
