/*
 * Lets a check that runs on its own thread reach the interface thread. Host turns the check's
 * calls into functions handed to post_: progress and the word shown are posted without waiting,
 * Select and Replace wait for a bool in Channel::reply, and Ask waits for the SpellAnswer that
 * Answer stores. Every wait goes through WaitFor on the shared Channel's condition variable, which
 * Cancel also wakes, so Close can end the thread and join it. Each posted function holds its own
 * shared_ptr to the Channel and does nothing once closed is set.
 */
#include "spell/SpellWorker.h"

namespace kastrell {

class SpellWorker::Host final : public SpellHost {
 public:
  explicit Host(SpellWorker& w) : w_(w) {}

  void Progress(int percent) override {
    Post([percent](SpellFrontEnd& fe) { fe.ShowProgress(percent); });
  }
  bool Select(std::int64_t offset, std::u16string_view word) override {
    // The word is copied into the function because the view points into the check's text, which
    // the posted call must not depend on.
    return Call([offset, word = std::u16string(word)](SpellFrontEnd& fe) { return fe.SelectWord(offset, word); });
  }
  bool Replace(std::int64_t offset, std::u16string_view word, std::u16string_view replacement) override {
    return Call([offset, word = std::u16string(word), replacement = std::u16string(replacement)](SpellFrontEnd& fe) {
      return fe.ReplaceWord(offset, word, replacement);
    });
  }
  SpellAnswer Ask(const SpellStop& stop) override {
    {
      std::lock_guard lock(w_.channel_->mutex);
      // Clearing the slot before the question is shown keeps an earlier answer from being taken
      // for this one.
      w_.channel_->answer.reset();
    }
    // Set before posting, so an Answer that arrives as soon as the word is shown is not dropped by
    // Answer's waiting_ check.
    w_.waiting_ = true;
    Post([stop](SpellFrontEnd& fe) { fe.ShowStop(stop); });
    const bool answered = w_.WaitFor(w_.channel_->answer);
    w_.waiting_ = false;
    // A cancelled wait reads as the user's Cancel.
    if (!answered) return {SpellAnswer::Kind::Cancel, {}};
    std::lock_guard lock(w_.channel_->mutex);
    return *w_.channel_->answer;
  }
  bool Cancelled() override { return w_.cancel_.load(); }

 private:
  template <class F>
  void Post(F f) {
    w_.post_([channel = w_.channel_, fe = &w_.frontEnd_, f]() {
      // Once Close has set closed, a function still queued never touches the front end; its copy
      // of the shared_ptr keeps the Channel alive until it runs.
      if (!channel->closed) f(*fe);
    });
  }
  // Runs f on the interface thread and waits for its result; false when the
  // check is cancelled meanwhile.
  template <class F>
  bool Call(F f) {
    {
      std::lock_guard lock(w_.channel_->mutex);
      // Cleared before posting, so the wait below sees only the reply of this call.
      w_.channel_->reply.reset();
    }
    w_.post_([channel = w_.channel_, fe = &w_.frontEnd_, f]() {
      if (channel->closed) return;
      const bool ok = f(*fe);
      std::lock_guard lock(channel->mutex);
      channel->reply = ok;
      channel->wake.notify_all();
    });
    if (!w_.WaitFor(w_.channel_->reply)) return false;
    std::lock_guard lock(w_.channel_->mutex);
    return *w_.channel_->reply;
  }
  SpellWorker& w_;
};

SpellWorker::SpellWorker(SpellSession& session, std::u16string text, std::int64_t base, SpellFrontEnd& frontEnd,
                         Poster post)
    : session_(session), text_(std::move(text)), base_(base), frontEnd_(frontEnd), post_(std::move(post)) {}

SpellWorker::~SpellWorker() { Close(); }

void SpellWorker::Start() { thread_ = std::thread([this] { Run(); }); }

template <class Reply>
bool SpellWorker::WaitFor(Reply& slot) {
  std::unique_lock lock(channel_->mutex);
  // Sleeps until the slot is filled or the check is cancelled; the predicate guards against
  // spurious wakeups.
  channel_->wake.wait(lock, [&] { return slot.has_value() || cancel_.load(); });
  // A cancel wins over a reply that came in at the same time.
  return slot.has_value() && !cancel_.load();
}

void SpellWorker::Run() {
  Host host(*this);
  SpellOutcome outcome = RunSpellCheck(session_, text_, base_, host);
  // A check cancelled while it ran reports Cancelled whatever end it reached.
  if (cancel_.load()) outcome.end = SpellOutcome::End::Cancelled;
  // Set before Finished is posted, so Running is false by the time the front end hears of the end.
  done_ = true;
  post_([channel = channel_, fe = &frontEnd_, outcome]() {
    if (!channel->closed) fe->Finished(outcome);
  });
}

void SpellWorker::Answer(SpellAnswer answer) {
  // Answers that come while no question waits are dropped.
  if (!waiting_.load()) return;
  std::lock_guard lock(channel_->mutex);
  channel_->answer = std::move(answer);
  channel_->wake.notify_all();
}

void SpellWorker::Cancel() {
  // The flag is set under the mutex so a waiter between its predicate check and its sleep cannot
  // miss the notify.
  std::lock_guard lock(channel_->mutex);
  cancel_ = true;
  channel_->wake.notify_all();
}

void SpellWorker::Close() {
  // Cancel wakes any wait so the join returns; closed is set only after the join, so every
  // function the thread posted finds it set.
  Cancel();
  if (thread_.joinable()) thread_.join();
  channel_->closed = true;
}

}  // namespace kastrell
