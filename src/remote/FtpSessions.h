// One session per account, numbered as the accounts are. A session stays
// connected between operations unless "Disconnect" is 1. When the user asks
// never to be warned of a silent server again (the dialog writes the
// setting), every session stops warning.
#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "remote/FtpSession.h"

namespace kastrell {

struct GlobalOptions;

// The remote options of the "Options" section that steer a session.
FtpOptions FtpOptionsFrom(const GlobalOptions& options);

class FtpSessions {
 public:
  explicit FtpSessions(SocketService& sockets) : sockets_(sockets) {}
  // Closes every session and makes one per account.
  void Rebuild(const std::vector<FtpAccount>& accounts, const FtpOptions& options);
  int Count() const { return int(sessions_.size()); }
  // Null for a number that is no account.
  FtpSession* Session(int account);
  // After an operation: the session disconnects when disconnectAfter ("Disconnect" = 1).
  void Finished(int account, bool disconnectAfter);
  void DisconnectAll();
  // Called, on the session's thread, when the user stops the warning.
  void OnWarningStopped(std::function<void()> fn) { warningStopped_ = std::move(fn); }

 private:
  void StopWarnings();

  SocketService& sockets_;
  std::vector<std::unique_ptr<FtpSession>> sessions_;
  std::function<void()> warningStopped_;
};

}  // namespace kastrell
