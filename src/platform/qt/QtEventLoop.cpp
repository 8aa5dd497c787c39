#include "platform/qt/QtEventLoop.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <limits>

namespace kastrell {

QtEventLoop::QtEventLoop() = default;

// The timers and notifiers are children of context_ and go with it.
QtEventLoop::~QtEventLoop() = default;

void QtEventLoop::Post(std::function<void()> fn) {
  QMetaObject::invokeMethod(&context_, [fn = std::move(fn)] { fn(); }, Qt::QueuedConnection);
}

bool QtEventLoop::OnInterfaceThread() const {
  const QCoreApplication* app = QCoreApplication::instance();
  return QThread::currentThread() == (app ? app->thread() : context_.thread());
}

EventLoop::TimerId QtEventLoop::StartTimer(std::int64_t ms, bool repeat, std::function<void()> fn) {
  const TimerId id = nextId_++;
  auto* timer = new QTimer(&context_);
  timer->setSingleShot(!repeat);
  timer->setTimerType(Qt::PreciseTimer);
  // The callback may stop its own timer: it runs from a reference of its own.
  Callback callback = std::make_shared<std::function<void()>>(std::move(fn));
  QObject::connect(timer, &QTimer::timeout, &context_, [this, id, repeat, callback] {
    if (!repeat) StopTimer(id);
    (*callback)();
  });
  timer->start(int(std::clamp<std::int64_t>(ms, 0, std::numeric_limits<int>::max())));
  timers_[id] = timer;
  return id;
}

void QtEventLoop::StopTimer(TimerId id) {
  auto it = timers_.find(id);
  if (it == timers_.end()) return;
  it->second->stop();
  // It may be the timer whose signal is being delivered now.
  it->second->deleteLater();
  timers_.erase(it);
}

EventLoop::WatchId QtEventLoop::WatchDescriptor(int fd, Readiness what, std::function<void()> fn) {
  const WatchId id = nextId_++;
  auto* notifier =
      new QSocketNotifier(fd, what == Readiness::Read ? QSocketNotifier::Read : QSocketNotifier::Write, &context_);
  Callback callback = std::make_shared<std::function<void()>>(std::move(fn));
  QObject::connect(notifier, &QSocketNotifier::activated, &context_, [callback] { (*callback)(); });
  watches_[id] = notifier;
  return id;
}

void QtEventLoop::StopWatching(WatchId id) {
  auto it = watches_.find(id);
  if (it == watches_.end()) return;
  // Disabled now, so that the descriptor may be closed at once; deleted
  // later, since it may be the notifier whose signal is being delivered.
  it->second->setEnabled(false);
  it->second->deleteLater();
  watches_.erase(it);
}

}  // namespace kastrell
