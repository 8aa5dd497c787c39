// The running copy's end of the command link: the event loop watches the
// link's descriptor and takes in what later starts send, the command handler
// carries it out when it may, and a timer tries again while commands wait
// for a modal dialog to close (and closes idle connections).
#pragma once
#include <memory>

#include "platform/EventLoop.h"
#include "platform/InstanceLink.h"

namespace kastrell {

class CommandHandler;

class InstanceServer final {
 public:
  // listener may be null (this copy has no link): then nothing arrives.
  InstanceServer(std::unique_ptr<CommandListener> listener, CommandHandler& handler, EventLoop& loop);
  ~InstanceServer();
  InstanceServer(const InstanceServer&) = delete;
  InstanceServer& operator=(const InstanceServer&) = delete;

  // Takes in what has arrived without carrying it out; the start-up calls
  // it between its steps, so that senders get their acknowledgement at once.
  void Receive();
  // Receives, then carries out what may run now.
  void Service();

 private:
  void Again(std::int64_t ms);

  std::unique_ptr<CommandListener> listener_;
  CommandHandler& handler_;
  EventLoop& loop_;
  EventLoop::WatchId watch_ = 0;
  EventLoop::TimerId again_ = 0;
};

}  // namespace kastrell
