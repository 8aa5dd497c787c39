/*
 * Draws a strip of document tabs from a TabList it reads but does not own. The strip holds a
 * project button at the left, a separator, tabs laid out into rows and pages by LayOutSelector,
 * and an up/down spinner at the right when the layout asks for one. Relayout recomputes layout_ on
 * settings, size, font and tab-count changes, and painting and hit testing both read that same
 * layout_ with the same measures. Clicks, hovering and drags are reported only through the
 * callback members, each checked before use. A tab can be dragged onto another tab of the same
 * process; the drag payload carries the process id and a tab index.
 */
#include "ui/DocumentSelector.h"

#include <unistd.h>

#include <QApplication>
#include <QDrag>
#include <QHelpEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QToolTip>

#include "ui/UiText.h"

namespace kastrell {

QPixmap StateIcon(TabState state) {
  // The icon is 10×10: a page outline whose fill and mark depend on the state, with a cross for
  // modified, a small box with a stem for read-only and a circle for the other kind.
  QPixmap pm(10, 10);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  // A page with a folded corner; its colour and mark tell the state.
  const QColor fill = state == TabState::Modified   ? QColor(255, 220, 120)
                      : state == TabState::ReadOnly ? QColor(200, 200, 200)
                      : state == TabState::OtherKind ? QColor(150, 190, 255)
                                                     : QColor(255, 255, 255);
  p.setPen(QColor(80, 80, 80));
  p.setBrush(fill);
  const QPoint page[] = {{1, 0}, {6, 0}, {8, 2}, {8, 9}, {1, 9}};
  p.drawPolygon(page, 5);
  if (state == TabState::Modified) {
    p.setPen(QColor(200, 0, 0));
    p.drawLine(3, 3, 6, 6);
    p.drawLine(3, 6, 6, 3);
  } else if (state == TabState::ReadOnly) {
    p.setPen(QColor(60, 60, 60));
    p.drawRect(3, 5, 3, 3);
    p.drawLine(4, 3, 4, 4);
  } else if (state == TabState::OtherKind) {
    p.setPen(QColor(0, 60, 160));
    p.drawEllipse(2, 3, 5, 5);
  }
  return pm;
}

DocumentSelector::DocumentSelector(const TabList& tabs, QWidget* parent) : QWidget(parent), tabs_(tabs) {
  // Clicking the strip never takes the focus from the document.
  setFocusPolicy(Qt::NoFocus);
  setMouseTracking(true);
  setAcceptDrops(true);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // lastTurn_ starts invalid so the first spinner turn during a drag happens at once.
  lastTurn_.invalidate();
}

void DocumentSelector::SetSettings(const SelectorSettings& s) {
  // Settings are clamped before the layout uses them.
  settings_ = ClampSelectorSettings(s);
  Relayout();
}

SelectorMeasures DocumentSelector::Measures() const {
  const QFontMetrics fm(font());
  // Both measures are at least 1 whatever the font reports.
  return SelectorMeasures{std::max(1, fm.averageCharWidth()), std::max(1, fm.height())};
}

QSize DocumentSelector::sizeHint() const { return QSize(200, Measures().BarHeight(layout_.rows)); }
QSize DocumentSelector::minimumSizeHint() const { return QSize(60, Measures().BarHeight(layout_.rows)); }

void DocumentSelector::Relayout() {
  bool rowsChanged = false;
  // The previous layout is passed in so its state can carry over; rowsChanged reports a change in
  // the row count.
  layout_ = LayOutSelector(layout_, settings_, Measures(), width(), tabs_.Count(), &rowsChanged);
  const int height = Measures().BarHeight(layout_.rows);
  // setFixedHeight sets both the minimum and maximum height, so comparing with minimumHeight also
  // catches a height change without a row change, such as a new font.
  if (rowsChanged || minimumHeight() != height) {
    // The strip's height changed: the main window lays out again.
    setFixedHeight(height);
    updateGeometry();
  }
  update();
}

void DocumentSelector::TabsChanged() {
  Relayout();
  TabChanged();
}

void DocumentSelector::TabChanged() {
  // The page follows the current tab so it stays visible; -1 means no current tab, and the page is
  // then left as it is.
  if (tabs_.Current() >= 0) layout_.page = PageOfTab(layout_, tabs_.Current());
  update();
}

void DocumentSelector::SetPage(int page) {
  // With lastPage 2, page 5 becomes 2 and -1 becomes 0.
  layout_.page = std::clamp(page, 0, layout_.lastPage);
  update();
}

void DocumentSelector::resizeEvent(QResizeEvent*) { Relayout(); }

void DocumentSelector::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() == QEvent::FontChange) Relayout();
}

QRect DocumentSelector::TabRectangle(int index) const {
  const std::optional<TabRect> r = TabRectOf(layout_, Measures(), index, tabs_.Count(), settings_.top);
  return r ? QRect(r->left, r->top, r->width, r->height) : QRect();
}

QRect DocumentSelector::SpinnerRect() const {
  // The spinner takes the rightmost kSelectorSpinnerWidth pixels over the full height, and only
  // when the layout has one.
  return layout_.spinner ? QRect(width() - kSelectorSpinnerWidth, 0, kSelectorSpinnerWidth, height()) : QRect();
}

std::optional<int> DocumentSelector::TabAt(const QPoint& p) const {
  // Points over the spinner never hit a tab.
  if (SpinnerRect().contains(p)) return std::nullopt;
  return HitTestTab(layout_, Measures(), p.x(), p.y(), tabs_.Count(), settings_.top);
}

void DocumentSelector::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QPalette& pal = palette();
  p.fillRect(rect(), pal.color(QPalette::Window));
  // The project button and the separator.
  const int iconTop = (std::min(height(), Measures().RowHeight()) - 16) / 2;
  p.setPen(pal.color(QPalette::Dark));
  p.setBrush(QColor(240, 200, 90));
  p.drawRect(4, iconTop + 3, 15, 11);
  p.drawRect(4, iconTop + 1, 7, 2);
  p.setPen(pal.color(QPalette::Dark));
  p.drawLine(kSelectorSeparatorX, 1, kSelectorSeparatorX, height() - 2);
  p.setPen(pal.color(QPalette::Light));
  p.drawLine(kSelectorSeparatorX + 1, 1, kSelectorSeparatorX + 1, height() - 2);
  const int n = tabs_.Count();
  // A line between the last, partly filled row and the rows above.
  if (layout_.rows > 1 && n > 0) {
    // Rows step by RowHeight - 2: with RowHeight 22 and three rows, the line is drawn at y 40.
    const int lastRowTop = (layout_.rows - 1) * (Measures().RowHeight() - 2);
    p.setPen(pal.color(QPalette::Mid));
    p.drawLine(kSelectorButtonWidth, lastRowTop, width() - 1, lastRowTop);
  }
  for (int i = 0; i < n; ++i)
    if (const QRect r = TabRectangle(i); !r.isNull()) DrawTab(p, i, r);
  if (layout_.spinner) {
    const QRect s = SpinnerRect();
    p.setPen(pal.color(QPalette::Dark));
    p.setBrush(pal.color(QPalette::Button));
    const QRect up(s.left(), s.top(), s.width() - 1, s.height() / 2 - 1);
    // With a height of 24, the up half is y 0 to 10 and the down half is y 12 to 22.
    const QRect down(s.left(), s.top() + s.height() / 2, s.width() - 1, s.height() - s.height() / 2 - 1);
    p.drawRect(up);
    p.drawRect(down);
    p.setBrush(pal.color(QPalette::ButtonText));
    const QPoint cu = up.center(), cd = down.center();
    const QPoint ua[] = {{cu.x() - 3, cu.y() + 2}, {cu.x() + 3, cu.y() + 2}, {cu.x(), cu.y() - 1}};
    const QPoint da[] = {{cd.x() - 3, cd.y() - 1}, {cd.x() + 3, cd.y() - 1}, {cd.x(), cd.y() + 2}};
    p.drawPolygon(ua, 3);
    p.drawPolygon(da, 3);
  }
}

void DocumentSelector::DrawTab(QPainter& p, int index, const QRect& r) const {
  const Tab& tab = tabs_.Tabs()[std::size_t(index)];
  const QPalette& pal = palette();
  const bool current = index == tabs_.Current();
  if (current) {
    // Raised and filled with a light pattern.
    p.fillRect(r, pal.color(QPalette::Base));
    p.fillRect(r, QBrush(pal.color(QPalette::Midlight), Qt::Dense6Pattern));
    p.setPen(pal.color(QPalette::Light));
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(pal.color(QPalette::Shadow));
    p.drawLine(r.topRight(), r.bottomRight());
    p.drawLine(r.bottomLeft(), r.bottomRight());
  } else {
    // Flat, with a separator at the right.
    p.setPen(pal.color(QPalette::Mid));
    p.drawLine(r.right(), r.top() + 3, r.right(), r.bottom() - 3);
  }
  const QFontMetrics fm(font());
  const QString name = ToQString(tab.name);
  // The 12 pixels are the icon and its gap, and the 6 are padding: a width of 80 leaves room 62.
  const int room = std::max(0, r.width() - 12 - 6);
  const QString shown = fm.horizontalAdvance(name) > room ? fm.elidedText(name, Qt::ElideRight, room) : name;
  const int group = 12 + fm.horizontalAdvance(shown);
  // The icon and text are centred as one group, at least 3 pixels from the left edge: width 100
  // and group 52 give a 24-pixel offset.
  const int left = r.left() + std::max(3, (r.width() - group) / 2);
  p.drawPixmap(left, r.top() + (r.height() - 10) / 2, StateIcon(tab.state));
  // The current tab's name is drawn blue only when the focus setting is on.
  p.setPen(current && settings_.focus ? QColor(0, 0, 255) : pal.color(QPalette::WindowText));
  p.save();
  // Text is clipped inside the tab's border so an elided name never draws over its neighbours.
  p.setClipRect(r.adjusted(1, 1, -1, -1));
  p.drawText(QRect(left + 12, r.top(), r.right() - left - 12, r.height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
  p.restore();
}

bool DocumentSelector::event(QEvent* e) {
  if (e->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(e);
    QString tip;
    // The area left of kSelectorButtonWidth is the project button and takes its tip from
    // projectTooltip.
    if (help->pos().x() < kSelectorButtonWidth) {
      if (projectTooltip) tip = projectTooltip();
    } else if (std::optional<int> i = TabAt(help->pos())) {
      // Only a name that does not fit gets a tip: the whole name.
      const QString name = ToQString(tabs_.Tabs()[std::size_t(*i)].name);
      // A 120-pixel name in a 130-pixel tab gets a tip, because 130 < 134.
      if (layout_.tabWidth < QFontMetrics(font()).horizontalAdvance(name) + 14) tip = name;
    }
    if (tip.isEmpty()) QToolTip::hideText();
    else QToolTip::showText(help->globalPos(), tip, this);
    // Every tooltip event is consumed here, including those that hide the tip.
    return true;
  }
  return QWidget::event(e);
}

void DocumentSelector::mousePressEvent(QMouseEvent* e) {
  const QPoint pos = e->position().toPoint();
  // Any press cancels a pending drag.
  pressed_.reset();
  if (SpinnerRect().contains(pos)) {
    // The upper half of the spinner turns back a page and the lower half forward; SetPage clamps
    // the result.
    SetPage(layout_.page + (pos.y() < SpinnerRect().center().y() ? -1 : 1));
    return;
  }
  if (pos.x() < kSelectorButtonWidth) {
    // The project menu opens below the strip's left corner.
    if (e->button() == Qt::LeftButton && projectMenu) projectMenu(mapToGlobal(QPoint(0, height())));
    else if (e->button() == Qt::RightButton && stripMenu) stripMenu(e->globalPosition().toPoint());
    return;
  }
  const std::optional<int> tab = TabAt(pos);
  switch (e->button()) {
    case Qt::LeftButton:
      if (tab) {
        // pressed_ and pressPos_ let mouseMoveEvent start a drag once the mouse has travelled far
        // enough.
        pressed_ = tab;
        pressPos_ = pos;
        if (activate) activate(*tab);
      }
      break;
    case Qt::MiddleButton:
      if (tab && settings_.middleButton) {
        // The middle button activates the tab before asking to close it, and only when the setting
        // allows it.
        if (activate) activate(*tab);
        if (closeTab) closeTab(*tab);
      }
      break;
    case Qt::RightButton:
      if (tab) {
        if (activate) activate(*tab);
        if (tabMenu) tabMenu(*tab, e->globalPosition().toPoint());
      } else if (stripMenu) {
        stripMenu(e->globalPosition().toPoint());
      }
      break;
    default: break;
  }
}

void DocumentSelector::mouseMoveEvent(QMouseEvent* e) {
  const QPoint pos = e->position().toPoint();
  const std::optional<int> tab = TabAt(pos);
  // hovered fires only when the tab under the mouse changes, including a change to none.
  if (tab != hover_) {
    hover_ = tab;
    if (hovered) hovered(tab);
  }
  if (!pressed_ || !(e->buttons() & Qt::LeftButton)) return;
  // A drag starts only after the Manhattan distance from the press reaches the platform's drag
  // distance.
  if ((pos - pressPos_).manhattanLength() < QApplication::startDragDistance()) return;
  // The current tab's index travels with the process id, so that another
  // instance's tab is never taken for one of ours.
  const int index = tabs_.Current() >= 0 ? tabs_.Current() : *pressed_;
  pressed_.reset();
  auto* data = new QMimeData;
  // The payload is the process id, a space and the index, for example "4242 3".
  data->setData(kTabMimeType, QByteArray::number(qint64(::getpid())) + ' ' + QByteArray::number(index));
  auto* drag = new QDrag(this);
  drag->setMimeData(data);
  // exec runs the drag until it is dropped or cancelled.
  drag->exec(Qt::MoveAction);
}

void DocumentSelector::mouseReleaseEvent(QMouseEvent*) { pressed_.reset(); }

void DocumentSelector::leaveEvent(QEvent*) {
  if (hover_) {
    hover_.reset();
    if (hovered) hovered(std::nullopt);
  }
}

std::optional<int> DocumentSelector::DraggedIndex(const QMimeData* m) const {
  if (!m || !m->hasFormat(kTabMimeType)) return std::nullopt;
  const QList<QByteArray> parts = m->data(kTabMimeType).split(' ');
  if (parts.size() != 2) return std::nullopt;
  bool okPid = false, okIndex = false;
  const qint64 pid = parts[0].toLongLong(&okPid);
  const int index = parts[1].toInt(&okIndex);
  // The payload is rejected for a foreign process, unreadable numbers or an index outside the
  // present tab list.
  if (!okPid || !okIndex || pid != qint64(::getpid()) || index < 0 || index >= tabs_.Count()) return std::nullopt;
  return index;
}

void DocumentSelector::dragEnterEvent(QDragEnterEvent* e) {
  // Only a drag from this process's own tabs is accepted on entry.
  if (DraggedIndex(e->mimeData())) e->acceptProposedAction();
}

void DocumentSelector::dragMoveEvent(QDragMoveEvent* e) {
  if (!DraggedIndex(e->mimeData())) {
    e->ignore();
    return;
  }
  e->acceptProposedAction();
  const QPoint pos = e->position().toPoint();
  // Over the spinner the strip turns a page, at most once a second.
  if (SpinnerRect().contains(pos) && (!lastTurn_.isValid() || lastTurn_.elapsed() >= 1000)) {
    SetPage(layout_.page + (pos.y() < SpinnerRect().center().y() ? -1 : 1));
    lastTurn_.restart();
  }
}

void DocumentSelector::dropEvent(QDropEvent* e) {
  const std::optional<int> from = DraggedIndex(e->mimeData());
  const std::optional<int> to = TabAt(e->position().toPoint());
  // A drop on the spinner, on empty strip or with foreign data is not accepted and changes
  // nothing.
  if (!from || !to) return;
  e->acceptProposedAction();
  // moveTab is called only when the target tab differs from the dragged one.
  if (*from != *to && moveTab) moveTab(*from, *to);
}

}  // namespace kastrell
