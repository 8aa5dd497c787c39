#include "platform/PostingInteraction.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>

namespace kastrell {

namespace {

// A box on its way to the interface thread and its answer.
struct PendingAnswer {
  std::mutex mutex;
  std::condition_variable settled;
  std::optional<MessageResult> result;
  bool dropped = false;    // the loop destroyed the posted box unrun
  bool abandoned = false;  // the worker stopped waiting: the box is not shown
};

// Held by the posted work alone, so that its end tells the worker when the
// loop destroys the work without running it.
struct Delivery {
  explicit Delivery(std::shared_ptr<PendingAnswer> p) : pending(std::move(p)) {}
  Delivery(const Delivery&) = delete;
  Delivery& operator=(const Delivery&) = delete;
  std::shared_ptr<PendingAnswer> pending;
  ~Delivery() {
    std::lock_guard<std::mutex> lock(pending->mutex);
    if (!pending->result) pending->dropped = true;
    pending->settled.notify_all();
  }
};

// How often a waiting worker looks at its operation's cancel flag, which is
// a plain flag that nothing wakes the worker for.
constexpr std::chrono::milliseconds kCancelPoll{20};

}  // namespace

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
  if (loop_.OnInterfaceThread()) return user_.Show(request);
  const MessageResult cancelled{DefaultAnswer(request.buttons), false};
  if (Cancelled()) return cancelled;
  auto pending = std::make_shared<PendingAnswer>();
  loop_.Post([delivery = std::make_shared<Delivery>(pending), &user = user_, request] {
    PendingAnswer& p = *delivery->pending;
    {
      std::lock_guard<std::mutex> lock(p.mutex);
      if (p.abandoned) return;
    }
    const MessageResult r = user.Show(request);
    std::lock_guard<std::mutex> lock(p.mutex);
    p.result = r;
    p.settled.notify_all();
  });
  std::unique_lock<std::mutex> lock(pending->mutex);
  while (!pending->result && !pending->dropped) {
    if (Cancelled()) {
      pending->abandoned = true;
      return cancelled;
    }
    pending->settled.wait_for(lock, kCancelPoll);
  }
  return pending->result ? *pending->result : cancelled;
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
