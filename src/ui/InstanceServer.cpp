#include "ui/InstanceServer.h"

#include "app/CommandHandler.h"

namespace kastrell {

InstanceServer::InstanceServer(std::unique_ptr<CommandListener> listener, CommandHandler& handler, EventLoop& loop)
    : listener_(std::move(listener)), handler_(handler), loop_(loop) {
  if (listener_)
    watch_ = loop_.WatchDescriptor(listener_->WaitDescriptor(), EventLoop::Readiness::Read, [this] { Service(); });
}

InstanceServer::~InstanceServer() {
  if (watch_) loop_.StopWatching(watch_);
  if (again_) loop_.StopTimer(again_);
}

void InstanceServer::Receive() {
  if (!listener_) return;
  std::vector<ReceivedCommand> received;
  listener_->Poll(received);
  handler_.Queue(std::move(received));
}

void InstanceServer::Service() {
  Receive();
  handler_.RunQueued();
  // Waiting commands are tried again soon; an open connection is looked at
  // now and then so that one that went silent is closed.
  if (handler_.HasQueued()) Again(100);
  else if (listener_ && listener_->HasConnections()) Again(1000);
}

void InstanceServer::Again(std::int64_t ms) {
  if (again_) loop_.StopTimer(again_);
  again_ = loop_.StartTimer(ms, false, [this] {
    again_ = 0;
    Service();
  });
}

}  // namespace kastrell
