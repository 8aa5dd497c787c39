#include "ui/InstanceServer.h"

#include <QSocketNotifier>

#include "app/CommandHandler.h"

namespace kastrell {

InstanceServer::InstanceServer(std::unique_ptr<CommandListener> listener, CommandHandler& handler, QObject* parent)
    : QObject(parent), listener_(std::move(listener)), handler_(handler) {
  again_.setSingleShot(true);
  connect(&again_, &QTimer::timeout, this, &InstanceServer::Service);
  if (!listener_) return;
  notifier_ = new QSocketNotifier(listener_->WaitDescriptor(), QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &InstanceServer::Service);
}

InstanceServer::~InstanceServer() = default;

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
  if (handler_.HasQueued()) again_.start(100);
  else if (listener_ && listener_->HasConnections()) again_.start(1000);
}

}  // namespace kastrell
