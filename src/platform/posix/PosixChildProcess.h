// ChildProcessService on posix_spawn, over an event loop: the pipes' editor
// ends are non-blocking and watched by the loop, and the end of each child
// is seen through a process descriptor (pidfd) that the loop watches too, so
// a child is collected the moment it ends, without a SIGCHLD handler and
// without a race with its exit. One implementation serves the Qt program
// and the tests; only their loops differ.
#pragma once
#include <memory>
#include <vector>

#include "platform/ChildProcess.h"
#include "platform/EventLoop.h"

namespace kastrell {

class PosixChildProcessService final : public ChildProcessService {
 public:
  // The loop's interface thread is the one that may use the service.
  explicit PosixChildProcessService(EventLoop& loop);
  // Children still running are left to run; their handles stay safe to use
  // but hear nothing more.
  ~PosixChildProcessService() override;
  PosixChildProcessService(const PosixChildProcessService&) = delete;
  PosixChildProcessService& operator=(const PosixChildProcessService&) = delete;

  std::string FindProgram(const std::string& name) override;
  std::unique_ptr<ChildProcess> Start(const ChildProcessOptions& options, ChildProcessEvents events,
                                      FileError& error) override;
  FileError StartDetached(const ChildProcessOptions& options, std::function<void(const ChildExit&)> ended) override;
  using ChildProcessService::StartDetached;

  struct Child;

 private:
  std::shared_ptr<Child> Spawn(const ChildProcessOptions& options, bool detached, FileError& error);
  void WatchOutput(const std::shared_ptr<Child>& child, bool error);
  void WatchEnd(const std::shared_ptr<Child>& child);

  EventLoop& loop_;
  // Every child not yet collected and reported: a child whose handle is gone
  // lives here until it ends.
  std::vector<std::shared_ptr<Child>> children_;
};

namespace testing_hooks {
// While set, the end of a child is asked for every 50 ms on a timer of the
// loop, as on a kernel without process descriptors.
void SetNoProcessDescriptors(bool on);
}  // namespace testing_hooks

}  // namespace kastrell
