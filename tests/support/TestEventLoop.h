// A small event loop for tests of work that posts to the interface thread:
// the thread that makes it is its interface thread, and the test runs the
// posted work there by hand. Timers and descriptor watches are not needed by
// these tests and are refused.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/EventLoop.h"

namespace kastrell::test {

class TestEventLoop final : public EventLoop {
 public:
  void Post(std::function<void()> fn) override {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(std::move(fn));
    posted_.notify_all();
  }
  bool OnInterfaceThread() const override { return std::this_thread::get_id() == owner_; }

  TimerId StartTimer(std::int64_t, bool, std::function<void()>) override {
    ADD_FAILURE() << "timers are not part of this loop";
    return 0;
  }
  void StopTimer(TimerId) override {}
  WatchId WatchDescriptor(int, Readiness, std::function<void()>) override {
    ADD_FAILURE() << "descriptor watches are not part of this loop";
    return 0;
  }
  void StopWatching(WatchId) override {}

  // Runs what is posted now; how many ran.
  int RunPending() {
    std::deque<std::function<void()>> now;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      now.swap(queue_);
    }
    for (auto& fn : now) fn();
    return int(now.size());
  }
  // Waits until something is posted (false after `limit` without any).
  bool WaitForPost(std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    std::unique_lock<std::mutex> lock(mutex_);
    return posted_.wait_for(lock, limit, [&] { return !queue_.empty(); });
  }
  std::size_t Pending() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return queue_.size();
  }
  // Destroys what is posted without running it, as the end of the program does.
  void DropPending() {
    std::deque<std::function<void()>> dropped;
    std::lock_guard<std::mutex> lock(mutex_);
    dropped.swap(queue_);
  }

 private:
  const std::thread::id owner_ = std::this_thread::get_id();
  mutable std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<std::function<void()>> queue_;
};

}  // namespace kastrell::test
