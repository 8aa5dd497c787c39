#include "ui/StatusBarWidget.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QToolTip>
#include <algorithm>

#include "platform/MessageBoxes.h"
#include "platform/Platform.h"
#include "platform/Strings.h"

namespace kastrell {

namespace {

constexpr int kLeftBorder = 4, kTopBorder = 2, kGap = 2, kPaneExtra = 4;
constexpr int kFrameBorder = 1, kTextMargin = 3;
// The progress bar: from 10 to 130 pixels after the message text.
constexpr int kProgressOffset = 10, kProgressWidth = 120;

QString ToQ(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

}  // namespace

StatusBarWidget::StatusBarWidget(CMyStatusBar& model, QWidget* parent)
    : QStatusBar(parent), model_(model), messageTimer_(new QTimer(this)) {
  messageTimer_->setSingleShot(true);
  connect(messageTimer_, &QTimer::timeout, this, [this] { model_.OnMessageTimer(); });
  // Texts that other code shows the Qt way go to the message pane, as a
  // flash that gives way to the idle text.
  connect(this, &QStatusBar::messageChanged, this, [this](const QString& text) {
    if (!text.isEmpty()) model_.FlashMessage(text.toStdString(), false);
  });
  setSizeGripEnabled(true);
  model_.SetHost(this);
  Layout();
}

StatusBarWidget::~StatusBarWidget() { model_.SetHost(nullptr); }

int StatusBarWidget::BarHeight() const { return fontMetrics().height() + 2 * kFrameBorder + 4 + kTopBorder; }

QSize StatusBarWidget::sizeHint() const { return QSize(QStatusBar::sizeHint().width(), BarHeight()); }
QSize StatusBarWidget::minimumSizeHint() const { return QSize(0, BarHeight()); }

int StatusBarWidget::PaneWidth(const StatusPane& p) const {
  if (p.stretch) return 0;
  // The sample text with the frame and a little room on either side. Widths
  // are kept per sample: measuring shapes the text, and the bar is laid out
  // at every paint.
  auto [it, fresh] = sampleWidths_.try_emplace(p.sample, 0);
  if (fresh) it->second = fontMetrics().horizontalAdvance(ToQ(p.sample));
  return it->second + 2 * kFrameBorder + 1 + 2 * kTextMargin;
}

void StatusBarWidget::Layout() {
  const std::vector<StatusPane>& panes = model_.Panes();
  rects_.assign(panes.size(), QRect());
  const int left = kLeftBorder;
  int right = width();
  // The panes end where the size grip (none while maximized) or a widget on
  // the bar (the Stop button of a long search) begins.
  for (const QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (w->isVisible()) right = std::min(right, w->geometry().left() - 1);
  int fixed = 0;
  for (const StatusPane& p : panes) fixed += PaneWidth(p) + kGap + kPaneExtra;
  int spare = std::max(0, (right - left) + kGap - fixed);
  int x = left;
  const int top = kTopBorder, bottom = height();
  for (std::size_t i = 0; i < panes.size(); ++i) {
    int w = PaneWidth(panes[i]) + kPaneExtra;
    if (panes[i].stretch) {
      w += spare;
      spare = 0;
    }
    const int r = std::min(x + w, right);
    rects_[i] = r > x ? QRect(QPoint(x, top), QPoint(r - 1, bottom - 1)) : QRect();
    x += w + kGap;
  }
}

QRect StatusBarWidget::PaneRect(int pane) const {
  return pane >= 0 && std::size_t(pane) < rects_.size() ? rects_[std::size_t(pane)] : QRect();
}

int StatusBarWidget::PaneAt(const QPoint& p) const {
  for (std::size_t i = 0; i < rects_.size(); ++i)
    if (rects_[i].contains(p)) return int(i);
  return -1;
}

void StatusBarWidget::StatusChanged(int pane, bool immediately) {
  if (pane < 0) {
    Layout();
    update();
    return;
  }
  const QRect r = PaneRect(pane);
  if (r.isEmpty()) return;
  if (immediately && isVisible()) {
    // Drawn now: QWidget::repaint paints without running the event loop.
    ++immediateRepaints_;
    repaint(r);
  } else {
    update(r);
  }
}

void StatusBarWidget::StartMessageTimer(std::int32_t ms) { messageTimer_->start(std::max(0, int(ms))); }
void StatusBarWidget::StopMessageTimer() { messageTimer_->stop(); }

void StatusBarWidget::resizeEvent(QResizeEvent* e) {
  QStatusBar::resizeEvent(e);
  Layout();
  update();
}

void StatusBarWidget::changeEvent(QEvent* e) {
  QStatusBar::changeEvent(e);
  if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange) {
    sampleWidths_.clear();
    Layout();
    updateGeometry();
    update();
  }
}

void StatusBarWidget::paintEvent(QPaintEvent* e) {
  Layout();  // the size grip comes and goes with the window's maximized state
  QPainter painter(this);
  const QPalette& pal = palette();
  painter.fillRect(e->rect(), pal.color(QPalette::Window));
  const std::vector<StatusPane>& panes = model_.Panes();
  for (std::size_t i = 0; i < panes.size(); ++i) {
    const StatusPane& p = panes[i];
    QRect r = rects_[i];
    // A pane outside the repainted area is not drawn (a caret move repaints
    // the line and column panes only).
    if (r.isEmpty() || !e->region().intersects(r)) continue;
    if (!p.noBorder) {
      // A sunken frame (raised for a pop-out pane).
      const QColor dark = pal.color(QPalette::Dark), light = pal.color(QPalette::Light);
      painter.setPen(p.popOut ? light : dark);
      painter.drawLine(r.topLeft(), r.topRight());
      painter.drawLine(r.topLeft(), r.bottomLeft());
      painter.setPen(p.popOut ? dark : light);
      painter.drawLine(r.bottomLeft(), r.bottomRight());
      painter.drawLine(r.topRight(), r.bottomRight());
      r.adjust(kFrameBorder, kFrameBorder, -kFrameBorder, -kFrameBorder);
    }
    QColor background = pal.color(QPalette::Window), ink = pal.color(QPalette::WindowText);
    if (p.highlighted) {
      background = pal.color(QPalette::Highlight);
      ink = pal.color(QPalette::HighlightedText);
    } else if (p.disabled) {
      ink = pal.color(QPalette::Disabled, QPalette::WindowText);
    }
    const QString text = ToQ(p.text);
    const int textWidth = fontMetrics().horizontalAdvance(text);
    QRect textRect = r.adjusted(p.noBorder ? kFrameBorder : kTextMargin, 0, 0, 0);
    if (p.centred && textWidth < textRect.width()) textRect.setLeft(r.left() + (r.width() - textWidth) / 2);
    if (p.highlighted && !text.isEmpty()) {
      painter.fillRect(QRect(textRect.left(), r.top(), std::min(textWidth + 2, r.width()), r.height()), background);
    }
    painter.setClipRect(r);
    painter.setPen(ink);
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text);
    painter.setClipping(false);
    if (i == kPaneMessage) {
      const int value = model_.ProgressValue();
      if (model_.InProgress() && value >= 0) {
        QRect bar(r.left() + kFrameBorder + textWidth + kProgressOffset, r.top() + 1, kProgressWidth,
                  r.height() - 2);
        bar = bar.intersected(r);
        if (bar.width() > 2) {
          painter.setPen(ink);
          painter.drawRect(bar.adjusted(0, 0, -1, -1));
          QRect fill = bar.adjusted(1, 1, -1, -1);
          fill.setWidth(fill.width() * value / 100);
          painter.fillRect(fill, pal.color(QPalette::Highlight));
          painter.setClipRect(bar);
          painter.setPen(value >= 50 ? pal.color(QPalette::HighlightedText) : ink);
          painter.drawText(bar, Qt::AlignCenter, QStringLiteral("%1 %").arg(value));
          painter.setClipping(false);
        }
      }
    }
  }
}

bool StatusBarWidget::event(QEvent* e) {
  if (e->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(e);
    const int pane = PaneAt(help->pos());
    const std::vector<StatusPane>& panes = model_.Panes();
    if (pane >= 0 && std::size_t(pane) < panes.size() && panes[std::size_t(pane)].tip != 0) {
      QToolTip::showText(help->globalPos(), ToQ(std::string(LoadString(panes[std::size_t(pane)].tip))), this,
                         PaneRect(pane));
    } else {
      QToolTip::hideText();
      e->ignore();
    }
    return true;
  }
  return QStatusBar::event(e);
}

void StatusBarWidget::mouseDoubleClickEvent(QMouseEvent* e) {
  const int pane = PaneAt(e->position().toPoint());
  const bool option = statusClickOption && statusClickOption();
  const std::optional<CommandId> command = model_.OnDoubleClick(pane, option);
  if (!command) return;
  // A command that is not built yet answers with the refusal beep.
  if (!runCommand || !runCommand(*command)) CurrentPlatform().boxes->Beep(BeepKind::Information);
}

}  // namespace kastrell
