// The prompts of a session working on a worker thread: each is posted to
// the interface thread, asked there by `user`, and the worker waits for the
// answer, until the operation is cancelled (the answer is then the
// cancelling one) or the loop drops the posted prompt (the program ends).
#pragma once
#include <atomic>

#include "platform/EventLoop.h"
#include "remote/FtpPrompts.h"

namespace kastrell {

class PostingFtpPrompts final : public FtpPrompts {
 public:
  PostingFtpPrompts(EventLoop& loop, FtpPrompts& user, const std::atomic<bool>* cancel)
      : loop_(loop), user_(user), cancel_(cancel) {}
  std::optional<std::u16string> AskUserName() override;
  std::optional<PasswordAnswer> AskPassword(bool rememberChecked) override;
  WaitAnswer NotResponding(int waitSeconds) override;

 private:
  EventLoop& loop_;
  FtpPrompts& user_;
  const std::atomic<bool>* cancel_;
};

}  // namespace kastrell
