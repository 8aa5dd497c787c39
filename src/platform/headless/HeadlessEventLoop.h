// The event loop of tests, run by hand: work posted from any thread runs in
// RunPending, timers fall due by the platform's clock (the ManualClock the
// test moves), and watched descriptors are polled in RunOnce, which a test
// calls to let pipes and sockets speak.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/EventLoop.h"

namespace kastrell {

class Clock;

class HeadlessEventLoop final : public EventLoop {
 public:
  // Timers fall due by clock.MonotonicMs(); the thread that constructs the
  // loop is its interface thread.
  explicit HeadlessEventLoop(Clock& clock);
  ~HeadlessEventLoop() override;
  HeadlessEventLoop(const HeadlessEventLoop&) = delete;
  HeadlessEventLoop& operator=(const HeadlessEventLoop&) = delete;

  void Post(std::function<void()> fn) override;
  bool OnInterfaceThread() const override;
  TimerId StartTimer(std::int64_t ms, bool repeat, std::function<void()> fn) override;
  void StopTimer(TimerId id) override;
  WatchId WatchDescriptor(int fd, Readiness what, std::function<void()> fn) override;
  void StopWatching(WatchId id) override;

  // Runs the work posted so far, then the timers due by the clock (earliest
  // first), each once; returns how many ran. What they post or start runs in
  // a later call.
  int RunPending();
  // Waits at most timeoutMs of real time for a watched descriptor to become
  // ready or for posted work, runs the callbacks of the ready descriptors,
  // then RunPending; returns how many callbacks ran.
  int RunOnce(int timeoutMs);
  // Runs RunOnce until done() holds or limitMs of real time have passed;
  // whether done() held. The limit only keeps a broken test from hanging.
  bool RunUntil(const std::function<bool()>& done, std::int64_t limitMs = 10000);

  // Work posted and not run yet.
  std::size_t PostedCount();
  // Waits at most limitMs of real time until some work is posted, running
  // nothing; whether any is.
  bool WaitForPost(int limitMs = 10000);
  // Destroys the posted work unrun, as the end of the program does.
  void DropPosted();

  std::size_t TimerCount() const { return timers_.size(); }
  std::size_t WatchCount() const { return watches_.size(); }

 private:
  using Callback = std::shared_ptr<std::function<void()>>;
  struct Timer {
    std::int64_t due = 0;
    std::int64_t interval = 0;
    bool repeat = false;
    Callback fn;
  };
  struct Watch {
    int fd = -1;
    Readiness what = Readiness::Read;
    Callback fn;
  };

  bool HasPosted();

  Clock& clock_;
  const std::thread::id owner_;
  int wake_ = -1;  // an eventfd that Post makes readable, so RunOnce wakes
  std::mutex mutex_;
  std::deque<std::function<void()>> posted_;
  std::map<TimerId, Timer> timers_;
  std::map<WatchId, Watch> watches_;
  std::uint64_t nextId_ = 1;
};

}  // namespace kastrell
