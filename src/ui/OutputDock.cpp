/*
 * Draws the output window's lines in a scroll area, one row per line, with the current line
 * highlighted; the lines and the current index belong to OutputWindow, and key and mouse selection
 * go back to it through SetCurrent. LinesChanged must run whenever the lines change: it caches the
 * count in shown_ and the longest line in widestUnits_, which set the scroll ranges, and painting
 * reads only the first shown_ lines. Return or a double click calls the jump hook. The dock holds
 * the view, builds its context menu of commands and sets its colours.
 */
#include "ui/OutputDock.h"

#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

#include "app/Commands.h"
#include "platform/qt/QtColour.h"

namespace kastrell {

namespace {

// Lines longer than this are drawn cut.
constexpr std::size_t kMaxDrawnUnits = 8190;

// Tabs pad to the next multiple of tab columns, always at least one space: with tab 4, "ab\tc"
// becomes "ab  c" and "abcd\t" gains four spaces. The cut at kMaxDrawnUnits counts input units
// before expansion.
QString Expanded(const std::u16string& text, int tab) {
  QString out;
  const std::size_t n = std::min(text.size(), kMaxDrawnUnits);
  out.reserve(static_cast<qsizetype>(n));
  for (std::size_t i = 0; i < n; ++i) {
    if (text[i] == u'\t') {
      do out += QLatin1Char(' ');
      while (out.size() % tab != 0);
    } else {
      out += QChar(text[i]);
    }
  }
  return out;
}

// Command ids for the context menu, in order; 0 marks a separator.
constexpr int kContextCommands[] = {33250, 33267, 33268, 0, 33021, 33025, 33323, 32992, 0, 32817, 33256, 32993};

}  // namespace

// StrongFocus lets the view take keys; the custom policy hands right clicks to the dock's menu
// handler.
OutputView::OutputView(OutputWindow& window, QWidget* parent) : QAbstractScrollArea(parent), window_(window) {
  setFocusPolicy(Qt::StrongFocus);
  setContextMenuPolicy(Qt::CustomContextMenu);
  viewport()->setAutoFillBackground(true);
  viewport()->setBackgroundRole(QPalette::Base);
}

// At least 1, so VisibleRows and LineAt never divide by zero.
int OutputView::RowHeight() const { return std::max(1, fontMetrics().height()); }
int OutputView::VisibleRows() const { return std::max(1, viewport()->height() / RowHeight()); }
// The vertical scroll value counts lines, not pixels.
int OutputView::FirstVisibleLine() const { return verticalScrollBar()->value(); }

long OutputView::LineAt(int y) const {
  const long line = FirstVisibleLine() + y / RowHeight();
  return line < static_cast<long>(shown_) ? line : -1;
}

void OutputView::UpdateRanges() {
  const int rows = VisibleRows();
  // The maximum lets the last line sit at the bottom: 50 lines in 20 rows give 0..30.
  verticalScrollBar()->setRange(0, std::max(0, static_cast<int>(shown_) - rows));
  verticalScrollBar()->setPageStep(rows);
  // The width is estimated from the longest line's unit count times the average character width.
  const int width = static_cast<int>(widestUnits_) * fontMetrics().averageCharWidth();
  horizontalScrollBar()->setRange(0, std::max(0, width - viewport()->width()));
  horizontalScrollBar()->setPageStep(viewport()->width());
}

void OutputView::LinesChanged() {
  const std::size_t count = window_.LineCount();
  // A shorter list means lines went away, so the widest length is measured again from the first
  // line; otherwise only lines from shown_ on are measured.
  if (count < shown_) widestUnits_ = 0;
  // Only the new lines are measured; a tab counts as a whole tab stop.
  for (std::size_t i = count < shown_ ? 0 : shown_; i < count; ++i)
    widestUnits_ = std::max(widestUnits_, window_.Line(i).text.size());
  shown_ = count;
  UpdateRanges();
  // With no current line the view follows new output to the bottom.
  if (window_.current() < 0) verticalScrollBar()->setValue(verticalScrollBar()->maximum());
  viewport()->update();
}

void OutputView::ShowCurrent() {
  const long current = window_.current();
  if (current >= 0) {
    const int first = FirstVisibleLine();
    if (current < first) verticalScrollBar()->setValue(static_cast<int>(current));
    else if (current >= first + VisibleRows()) verticalScrollBar()->setValue(static_cast<int>(current) - VisibleRows() + 1);
  }
  viewport()->update();
}

void OutputView::SetTabSize(int tab) {
  // At least 1, so Expanded's modulo never divides by zero.
  tab_ = std::max(1, tab);
  viewport()->update();
}

void OutputView::paintEvent(QPaintEvent*) {
  QPainter p(viewport());
  const int h = RowHeight();
  const int ascent = fontMetrics().ascent();
  const int x = -horizontalScrollBar()->value();
  const long current = window_.current();
  const QPalette& pal = palette();
  const std::size_t first = static_cast<std::size_t>(FirstVisibleLine());
  // One extra row covers a partly visible bottom row.
  const std::size_t end = std::min(shown_, first + static_cast<std::size_t>(VisibleRows()) + 1);
  for (std::size_t i = first; i < end; ++i) {
    const int y = static_cast<int>(i - first) * h;
    const bool isCurrent = static_cast<long>(i) == current;
    if (isCurrent) {
      // The current row's colours depend on focus, which is why the focus handlers repaint.
      p.fillRect(0, y, viewport()->width(), h, hasFocus() ? pal.color(QPalette::Highlight) : pal.color(QPalette::Button));
      p.setPen(hasFocus() ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::WindowText));
    } else {
      p.setPen(pal.color(QPalette::Text));
    }
    p.drawText(x, y + ascent, Expanded(window_.Line(i).text, tab_));
  }
}

void OutputView::keyPressEvent(QKeyEvent* e) {
  const long n = static_cast<long>(shown_);
  long target = window_.current();
  const bool ctrl = e->modifiers() & Qt::ControlModifier;
  switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (jump) jump();
      return;
    case Qt::Key_Up: target = target < 0 ? n - 1 : target - 1; break;
    case Qt::Key_Down: target = target + 1; break;
    case Qt::Key_PageUp: target = (target < 0 ? n : target) - VisibleRows(); break;
    case Qt::Key_PageDown: target = std::max(0L, target) + VisibleRows(); break;
    case Qt::Key_Home:
      // Home and End without Ctrl only scroll sideways; with Ctrl they pick the first or last
      // line.
      if (!ctrl) {
        horizontalScrollBar()->setValue(0);
        return;
      }
      target = 0;
      break;
    case Qt::Key_End:
      if (!ctrl) {
        horizontalScrollBar()->setValue(horizontalScrollBar()->maximum());
        return;
      }
      target = n - 1;
      break;
    default: QAbstractScrollArea::keyPressEvent(e); return;
  }
  // An empty list selects nothing; clamping to 0..-1 would be invalid.
  if (n == 0) return;
  window_.SetCurrent(std::clamp(target, 0L, n - 1));
}

void OutputView::mousePressEvent(QMouseEvent* e) {
  const long line = LineAt(static_cast<int>(e->position().y()));
  // A click below the last line leaves the current line as it was.
  if (line >= 0) window_.SetCurrent(line);
  QAbstractScrollArea::mousePressEvent(e);
}

void OutputView::mouseDoubleClickEvent(QMouseEvent* e) {
  const long line = LineAt(static_cast<int>(e->position().y()));
  if (line < 0) return;
  window_.SetCurrent(line);
  if (jump) jump();
}

void OutputView::resizeEvent(QResizeEvent* e) {
  QAbstractScrollArea::resizeEvent(e);
  // The visible rows and viewport width change with the size, and both set the ranges.
  UpdateRanges();
}

void OutputView::focusInEvent(QFocusEvent* e) {
  QAbstractScrollArea::focusInEvent(e);
  viewport()->update();
}

void OutputView::focusOutEvent(QFocusEvent* e) {
  QAbstractScrollArea::focusOutEvent(e);
  viewport()->update();
}

OutputDock::OutputDock(OutputWindow& window, std::function<void(CommandId)> runCommand, QWidget* parent)
    : QDockWidget(QString::fromUtf8(CommandText(CommandId(12803)).c_str()).remove(QLatin1Char('&')), parent),
      view_(new OutputView(window, this)) {
  setObjectName(QStringLiteral("outputWindow"));
  view_->setObjectName(QStringLiteral("outputList"));
  setWidget(view_);
  // The menu is built at each request; when enabled is set it decides each action's state, and the
  // chosen action's id, kept in its data, goes to runCommand.
  connect(view_, &QWidget::customContextMenuRequested, this, [this, runCommand](const QPoint& at) {
    QMenu menu(this);
    for (int id : kContextCommands) {
      if (id == 0) {
        menu.addSeparator();
        continue;
      }
      QAction* action = menu.addAction(QString::fromUtf8(CommandText(CommandId(id)).c_str()));
      action->setData(id);
      if (enabled) action->setEnabled(enabled(CommandId(id)));
    }
    if (QAction* chosen = menu.exec(view_->viewport()->mapToGlobal(at))) runCommand(CommandId(chosen->data().toInt()));
  });
}

void OutputDock::SetColours(std::uint32_t foreground, std::uint32_t background) {
  QPalette p = view_->palette();
  // Text colours lines that are not current, and Base fills the viewport, whose background role
  // the view sets to Base.
  p.setColor(QPalette::Text, ToQColor(foreground));
  p.setColor(QPalette::Base, ToQColor(background));
  view_->setPalette(p);
}

}  // namespace kastrell
