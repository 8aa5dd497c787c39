#include "platform/PostingInteraction.h"

#include <mutex>
#include <string>

#include "platform/PostedAnswer.h"

namespace kastrell {

// The newest progress of the worker. An update posted before a
// ProgressDone belongs to the step that ended and is not shown.
struct PostingInteraction::ProgressState {
  std::mutex mutex;
  std::string text;
  int percent = 0;
  std::uint64_t step = 0;  // counts the ProgressDone calls
  bool posted = false;     // an update of this step is on its way
};

PostingInteraction::PostingInteraction(EventLoop& loop, Interaction& user, const std::atomic<bool>* cancel)
    : loop_(loop), user_(user), cancel_(cancel), progress_(std::make_shared<ProgressState>()) {}

MessageResult PostingInteraction::Show(const MessageRequest& request) {
  const MessageResult cancelled{DefaultAnswer(request.buttons), false};
  return AskOnInterfaceThread<MessageResult>(
      loop_, cancel_, [&user = user_, request] { return user.Show(request); }, cancelled);
}

void PostingInteraction::WithUser(std::function<void(Interaction& user)> fn) {
  if (loop_.OnInterfaceThread()) {
    fn(user_);
    return;
  }
  loop_.Post([fn = std::move(fn), &user = user_] { fn(user); });
}

void PostingInteraction::Beep(BeepKind kind) {
  WithUser([kind](Interaction& user) { user.Beep(kind); });
}

void PostingInteraction::StatusText(const std::string& text) {
  WithUser([text](Interaction& user) { user.StatusText(text); });
}

void PostingInteraction::UnexpectedError(std::string_view text) {
  WithUser([text = std::string(text)](Interaction& user) { user.UnexpectedError(text); });
}

void PostingInteraction::Progress(const std::string& text, int percent) {
  if (loop_.OnInterfaceThread()) {
    user_.Progress(text, percent);
    return;
  }
  ProgressState& state = *progress_;
  std::lock_guard<std::mutex> lock(state.mutex);
  state.text = text;
  state.percent = percent;
  if (state.posted) return;  // the update on its way shows the newest values
  state.posted = true;
  loop_.Post([shared = progress_, step = state.step, &user = user_] {
    std::unique_lock<std::mutex> lock(shared->mutex);
    if (shared->step != step) return;
    shared->posted = false;
    const std::string text = shared->text;
    const int percent = shared->percent;
    lock.unlock();
    user.Progress(text, percent);
  });
}

void PostingInteraction::ProgressDone() {
  if (!loop_.OnInterfaceThread()) {
    std::lock_guard<std::mutex> lock(progress_->mutex);
    ++progress_->step;
    progress_->posted = false;
  }
  WithUser([](Interaction& user) { user.ProgressDone(); });
}

}  // namespace kastrell
