// One server operation of a remote dialog on a worker thread: the session
// connects first when it is not alive (21489 when it cannot), asks and
// reports through posting stand-ins, and the interface keeps running until
// the worker ends. Cancel (from the interface thread) aborts the session at
// once; a cancelled operation shows 20013 and clears the abort flag.
#pragma once
#include <atomic>
#include <functional>

namespace kastrell {

class FtpSession;
class FtpPrompts;
class Interaction;

class RemoteWorker {
 public:
  RemoteWorker(FtpSession& session, Interaction& user, FtpPrompts& prompts)
      : session_(session), user_(user), prompts_(prompts) {}
  // Runs work with the session connected; its result, false when cancelled.
  bool Run(const std::function<bool(FtpSession&)>& work);
  void Cancel();
  bool Running() const { return running_.load(); }
  bool Cancelled() const { return cancelled_.load(); }

 private:
  FtpSession& session_;
  Interaction& user_;
  FtpPrompts& prompts_;
  std::atomic<bool> running_{false};
  std::atomic<bool> cancelled_{false};
};

}  // namespace kastrell
