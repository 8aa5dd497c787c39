// Turns the termination signals (SIGTERM, SIGHUP, SIGINT) into a call on the
// Qt event loop: the handler only writes a byte to a pipe, and a socket
// notifier on the other end runs the callback, where anything may be done.
#pragma once
#include <QObject>
#include <functional>

class QSocketNotifier;

namespace kastrell {

class TerminationSignal final : public QObject {
  Q_OBJECT

 public:
  // Installs the handlers; one instance at a time.
  explicit TerminationSignal(std::function<void(int signal)> onSignal, QObject* parent = nullptr);
  // Puts the previous handlers back.
  ~TerminationSignal() override;
  // False when the pipe or the handlers could not be set up.
  bool Installed() const { return notifier_ != nullptr; }

 private:
  std::function<void(int)> onSignal_;
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace kastrell
