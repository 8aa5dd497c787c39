// An interaction for work on a worker thread where the user must decide in
// the middle of it (a password, a host key): each box is posted to the
// interface thread, shown there by `user`, and the worker waits for the
// answer. The wait ends on the answer; on a cancel of the operation (the
// caller's flag), with the cancelling button; or when the loop destroys the
// posted box unrun (the program ends), with the cancelling button too.
// Called on the interface thread it asks `user` at once, so it never waits
// for itself. Beeps, status texts, progress and internal errors are posted
// without a wait; progress is coalesced, so a fast worker has at most one
// update on its way.
//
// `user` must outlive the work posted to the loop. At its end the program
// cancels its operations before it waits for their threads.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/EventLoop.h"
#include "platform/Interaction.h"

namespace kastrell {

class PostingInteraction final : public Interaction {
 public:
  // cancel: the operation's cancel flag, set from any thread; null: none.
  PostingInteraction(EventLoop& loop, Interaction& user, const std::atomic<bool>* cancel = nullptr);

  MessageResult Show(const MessageRequest& request) override;
  void Beep(BeepKind kind) override;
  void StatusText(const std::string& text) override;
  void Progress(const std::string& text, int percent) override;
  void ProgressDone() override;
  void UnexpectedError(std::string_view text) override;

 private:
  struct ProgressState;
  bool Cancelled() const { return cancel_ && cancel_->load(std::memory_order_acquire); }
  // Runs fn with the user on the interface thread: at once when called
  // there, else posted.
  void WithUser(std::function<void(Interaction& user)> fn);

  EventLoop& loop_;
  Interaction& user_;
  const std::atomic<bool>* cancel_;
  std::shared_ptr<ProgressState> progress_;
};

}  // namespace kastrell
