/*
 * Runs a test's event loop by hand. Post queues work under the mutex and bumps an eventfd so a
 * blocked poll wakes. RunOnce polls that eventfd together with the watched descriptors, shortening
 * the wait for posted work and for the nearest timer; it runs the ready watch callbacks, then
 * RunPending. RunPending drains the posted queue and the eventfd, then fires the timers due by the
 * clock. Only the posted queue is guarded by the mutex; timers and watches are kept without a
 * lock.
 */
#include "platform/headless/HeadlessEventLoop.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <utility>
#include <vector>

#include "platform/Clock.h"

namespace kastrell {

HeadlessEventLoop::HeadlessEventLoop(Clock& clock)
    : clock_(clock), owner_(std::this_thread::get_id()), wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

HeadlessEventLoop::~HeadlessEventLoop() {
  if (wake_ >= 0) ::close(wake_);
}

void HeadlessEventLoop::Post(std::function<void()> fn) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    posted_.push_back(std::move(fn));
  }
  const std::uint64_t one = 1;
  (void)!::write(wake_, &one, sizeof one);
}

bool HeadlessEventLoop::OnInterfaceThread() const { return std::this_thread::get_id() == owner_; }

EventLoop::TimerId HeadlessEventLoop::StartTimer(std::int64_t ms, bool repeat, std::function<void()> fn) {
  const TimerId id = nextId_++;
  // A negative delay counts as 0, so the timer is due on the next RunPending.
  const std::int64_t interval = std::max<std::int64_t>(ms, 0);
  timers_[id] = Timer{clock_.MonotonicMs() + interval, interval, repeat,
                      std::make_shared<std::function<void()>>(std::move(fn))};
  return id;
}

void HeadlessEventLoop::StopTimer(TimerId id) { timers_.erase(id); }

EventLoop::WatchId HeadlessEventLoop::WatchDescriptor(int fd, Readiness what, std::function<void()> fn) {
  const WatchId id = nextId_++;
  watches_[id] = Watch{fd, what, std::make_shared<std::function<void()>>(std::move(fn))};
  return id;
}

void HeadlessEventLoop::StopWatching(WatchId id) { watches_.erase(id); }

bool HeadlessEventLoop::HasPosted() {
  std::lock_guard<std::mutex> lock(mutex_);
  return !posted_.empty();
}

int HeadlessEventLoop::RunPending() {
  std::deque<std::function<void()>> work;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    work.swap(posted_);
    std::uint64_t count;
    (void)!::read(wake_, &count, sizeof count);
  }
  int ran = 0;
  for (std::function<void()>& fn : work) {
    fn();
    ++ran;
  }
  const std::int64_t now = clock_.MonotonicMs();
  std::vector<std::pair<std::int64_t, TimerId>> due;
  for (const auto& [id, t] : timers_)
    if (t.due <= now) due.emplace_back(t.due, id);
  // Sorted by due time, then by id; ids grow, so equal due times run in start order.
  std::sort(due.begin(), due.end());
  for (const auto& [when, id] : due) {
    auto it = timers_.find(id);
    if (it == timers_.end()) continue;  // stopped by an earlier callback
    // The callback may stop its own timer: it runs from a reference of its own.
    Callback fn = it->second.fn;
    // A repeat is rescheduled from now, not from its old due time: with interval 100 and due 1000,
    // a run at 1350 sets the next due to 1450, and the missed periods are skipped.
    if (it->second.repeat) it->second.due = now + it->second.interval;
    else timers_.erase(it);
    (*fn)();
    ++ran;
  }
  return ran;
}

int HeadlessEventLoop::RunOnce(int timeoutMs) {
  std::vector<pollfd> fds{pollfd{wake_, POLLIN, 0}};
  std::vector<WatchId> ids;
  for (const auto& [id, w] : watches_) {
    fds.push_back(pollfd{w.fd, short(w.what == Readiness::Read ? POLLIN : POLLOUT), 0});
    ids.push_back(id);
  }
  int wait = std::max(timeoutMs, 0);
  if (HasPosted()) wait = 0;
  const std::int64_t now = clock_.MonotonicMs();
  // Each timer narrows the wait to its time left, never below 0: a timeout of 20 with a timer due
  // in 5 ms polls for 5.
  for (const auto& [id, t] : timers_) wait = int(std::clamp<std::int64_t>(t.due - now, 0, wait));
  int ran = 0;
  if (::poll(fds.data(), nfds_t(fds.size()), wait) > 0) {
    for (std::size_t i = 1; i < fds.size(); ++i) {
      // A hang-up or an error is readiness too: the read or write that
      // follows tells which. A descriptor closed while watched is the
      // caller's fault and is left alone.
      if (!fds[i].revents || (fds[i].revents & POLLNVAL)) continue;
      // fds[i] pairs with ids[i - 1], because index 0 is the wake eventfd.
      auto it = watches_.find(ids[i - 1]);
      if (it == watches_.end()) continue;  // stopped by an earlier callback
      Callback fn = it->second.fn;
      (*fn)();
      ++ran;
    }
  }
  return ran + RunPending();
}

std::size_t HeadlessEventLoop::PostedCount() {
  std::lock_guard<std::mutex> lock(mutex_);
  return posted_.size();
}

bool HeadlessEventLoop::WaitForPost(int limitMs) {
  // The wake descriptor is readable while work is posted; nothing reads it here.
  pollfd fd{wake_, POLLIN, 0};
  return HasPosted() || (::poll(&fd, 1, std::max(limitMs, 0)) > 0 && HasPosted());
}

void HeadlessEventLoop::DropPosted() {
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    dropped.swap(posted_);
  }
  // Destroyed outside the lock: what they hold may post again when it goes.
}

bool HeadlessEventLoop::RunUntil(const std::function<bool()>& done, std::int64_t limitMs) {
  // Measured by the steady clock, not clock_, so the limit passes even while a test's clock stands
  // still.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    RunOnce(20);
  }
  return true;
}

}  // namespace kastrell
