// Asking on the interface thread from a worker: `ask` is posted to the loop
// and the worker waits for its answer. The wait ends with `cancelled` when
// the operation's cancel flag is set (the posted work then does nothing) or
// when the loop destroys the posted work unrun (the program ends). On the
// interface thread `ask` runs at once, so it never waits for itself.
#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/EventLoop.h"

namespace kastrell {

namespace posted_detail {

template <class T>
struct Pending {
  std::mutex mutex;
  std::condition_variable settled;
  std::optional<T> answer;
  bool dropped = false;    // the loop destroyed the posted work unrun
  bool abandoned = false;  // the worker stopped waiting: nothing is asked
};

// Held by the posted work alone, so that its end tells the worker when the
// loop destroys the work without running it.
template <class T>
struct Delivery {
  explicit Delivery(std::shared_ptr<Pending<T>> p) : pending(std::move(p)) {}
  Delivery(const Delivery&) = delete;
  Delivery& operator=(const Delivery&) = delete;
  ~Delivery() {
    std::lock_guard<std::mutex> lock(pending->mutex);
    if (!pending->answer) pending->dropped = true;
    pending->settled.notify_all();
  }
  std::shared_ptr<Pending<T>> pending;
};

// How often a waiting worker looks at its operation's cancel flag, a plain
// flag that nothing wakes the worker for.
inline constexpr std::chrono::milliseconds kCancelPoll{20};

}  // namespace posted_detail

template <class T>
T AskOnInterfaceThread(EventLoop& loop, const std::atomic<bool>* cancel, std::function<T()> ask, T cancelled) {
  using namespace posted_detail;
  if (loop.OnInterfaceThread()) return ask();
  const auto isCancelled = [cancel] { return cancel && cancel->load(std::memory_order_acquire); };
  if (isCancelled()) return cancelled;
  auto pending = std::make_shared<Pending<T>>();
  loop.Post([delivery = std::make_shared<Delivery<T>>(pending), ask = std::move(ask)] {
    Pending<T>& p = *delivery->pending;
    {
      std::lock_guard<std::mutex> lock(p.mutex);
      if (p.abandoned) return;
    }
    T answer = ask();
    std::lock_guard<std::mutex> lock(p.mutex);
    p.answer = std::move(answer);
    p.settled.notify_all();
  });
  std::unique_lock<std::mutex> lock(pending->mutex);
  while (!pending->answer && !pending->dropped) {
    if (isCancelled()) {
      pending->abandoned = true;
      return cancelled;
    }
    pending->settled.wait_for(lock, kCancelPoll);
  }
  return pending->answer ? std::move(*pending->answer) : cancelled;
}

}  // namespace kastrell
