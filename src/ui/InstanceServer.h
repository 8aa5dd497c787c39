// The running copy's end of the command link in the Qt program: a notifier
// on the link's descriptor takes in what later starts send, the command
// handler carries it out when it may, and a timer tries again while commands
// wait for a modal dialog to close (and closes idle connections).
#pragma once
#include <QObject>
#include <QTimer>
#include <memory>

#include "platform/InstanceLink.h"

class QSocketNotifier;

namespace kastrell {

class CommandHandler;

class InstanceServer final : public QObject {
  Q_OBJECT

 public:
  // listener may be null (this copy has no link): then nothing arrives.
  InstanceServer(std::unique_ptr<CommandListener> listener, CommandHandler& handler, QObject* parent = nullptr);
  ~InstanceServer() override;

  // Takes in what has arrived without carrying it out; the start-up calls
  // it between its steps, so that senders get their acknowledgement at once.
  void Receive();
  // Receives, then carries out what may run now.
  void Service();

 private:
  std::unique_ptr<CommandListener> listener_;
  CommandHandler& handler_;
  QSocketNotifier* notifier_ = nullptr;
  QTimer again_;
};

}  // namespace kastrell
