// The interface thread's event loop as the core sees it: work posted from
// any thread to run there, timers, and descriptors watched for reading or
// writing (sockets, the pipes of child processes). The Qt program runs it on
// Qt's loop; tests run a headless one by hand.
#pragma once
#include <cstdint>
#include <functional>

namespace kastrell {

class EventLoop {
 public:
  using TimerId = std::uint64_t;
  using WatchId = std::uint64_t;
  enum class Readiness { Read, Write };

  virtual ~EventLoop() = default;

  // Runs fn on the interface thread after the event being handled now, in
  // the order posted. Callable from any thread; never runs fn at once.
  virtual void Post(std::function<void()> fn) = 0;
  // Whether the caller runs on the interface thread.
  virtual bool OnInterfaceThread() const = 0;

  // fn runs on the interface thread after ms milliseconds, again every ms
  // while repeat is set, until StopTimer. Interface thread only.
  virtual TimerId StartTimer(std::int64_t ms, bool repeat, std::function<void()> fn) = 0;
  virtual void StopTimer(TimerId id) = 0;

  // fn runs on the interface thread whenever fd is ready for `what`, until
  // StopWatching (which fn may call). The descriptor stays the caller's.
  // Interface thread only.
  virtual WatchId WatchDescriptor(int fd, Readiness what, std::function<void()> fn) = 0;
  virtual void StopWatching(WatchId id) = 0;
};

}  // namespace kastrell
