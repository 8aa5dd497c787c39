// The event loop on Qt's: posted work as queued calls, timers as QTimers and
// watched descriptors as QSocketNotifiers, all on an object of the loop's
// own in the interface thread. Work still queued when the loop goes never
// runs.
#pragma once
#include <QObject>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "platform/EventLoop.h"

class QSocketNotifier;
class QTimer;

namespace kastrell {

class QtEventLoop final : public EventLoop {
 public:
  // May be built before the QApplication; timers and watches need it.
  QtEventLoop();
  ~QtEventLoop() override;
  QtEventLoop(const QtEventLoop&) = delete;
  QtEventLoop& operator=(const QtEventLoop&) = delete;

  void Post(std::function<void()> fn) override;
  bool OnInterfaceThread() const override;
  TimerId StartTimer(std::int64_t ms, bool repeat, std::function<void()> fn) override;
  void StopTimer(TimerId id) override;
  WatchId WatchDescriptor(int fd, Readiness what, std::function<void()> fn) override;
  void StopWatching(WatchId id) override;

 private:
  using Callback = std::shared_ptr<std::function<void()>>;

  QObject context_;
  std::map<TimerId, QTimer*> timers_;
  std::map<WatchId, QSocketNotifier*> watches_;
  std::uint64_t nextId_ = 1;
};

}  // namespace kastrell
