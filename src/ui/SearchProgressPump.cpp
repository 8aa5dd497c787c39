/*
 * Implements SearchProgress for searches run on the interface thread. Continue does real work at
 * most every 40 ms. After 500 ms it shows the status-bar progress and Stop button, installs the
 * application-wide input filter and enters a modal operation; from then on it updates the
 * percentage and pumps events. The destructor undoes all of that, but only when the display was
 * shown.
 */
#include "ui/SearchProgressPump.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QStatusBar>

#include "ui/MainWindow.h"
#include "ui/UiText.h"

namespace kastrell {

namespace {

using namespace std::chrono_literals;
constexpr auto kQuietTime = 500ms;     // a search this short shows nothing
constexpr auto kPumpInterval = 40ms;  // how often the window is kept alive

// Input that could change a document or start another command.
bool IsInput(QEvent::Type t) {
  switch (t) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::Close:
      return true;
    default:
      return false;
  }
}

}  // namespace

SearchProgressPump::SearchProgressPump(MainWindow& window)
    : window_(window), start_(Clock::now()), lastPump_(start_) {}

SearchProgressPump::~SearchProgressPump() {
  if (!shown_) return;
  qApp->removeEventFilter(this);
  window_.StatusModel().EndProgress();
  delete stop_;
}

void SearchProgressPump::Show() {
  shown_ = true;
  modal_.emplace();
  qApp->installEventFilter(this);
  window_.StatusModel().BeginProgress(LoadString(ids::kSearching));
  stop_ = new QPushButton(UiText(ids::kStopSearchButton));
  stop_->setObjectName(QStringLiteral("stopSearchButton"));
  stop_->setFocusPolicy(Qt::NoFocus);
  QObject::connect(stop_, &QPushButton::clicked, this, [this] { stopped_ = true; });
  window_.statusBar()->addPermanentWidget(stop_);
  stop_->show();
}

bool SearchProgressPump::Continue(double done) {
  if (stopped_) return false;
  const Clock::time_point now = Clock::now();
  // A call within 40 ms of the last pump returns at once, so the quiet-time check and the repaint
  // only run at these steps.
  if (now - lastPump_ < kPumpInterval) return true;
  lastPump_ = now;
  if (!shown_) {
    if (now - start_ < kQuietTime) return true;
    Show();
  }
  // done is a fraction: 0.375 gives 37, and the status model is told only when the whole percent
  // changes.
  const int percent = int(done * 100);
  if (percent != percent_) {
    percent_ = percent;
    window_.StatusModel().SetProgress(percent);
  }
  QApplication::processEvents();
  return !stopped_;
}

bool SearchProgressPump::eventFilter(QObject* watched, QEvent* e) {
  if (!IsInput(e->type())) return false;
  // Clicks on the Stop button pass through so it can set stopped_; a Close aimed at it is still
  // swallowed.
  if (stop_ && watched == stop_.data() && e->type() != QEvent::Close) return false;  // the Stop button works
  if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) stopped_ = true;
  // Filtered input is consumed; Escape ends the search but is not delivered either.
  e->ignore();
  return true;
}

}  // namespace kastrell
