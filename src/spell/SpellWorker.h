// Runs a check on a thread of its own. The thread never touches the view: it
// posts each selection, replacement and question to the interface thread and
// waits on a condition variable for the reply, so the dialog can cancel and
// join it at any point without a deadlock.
#pragma once
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "spell/SpellRun.h"

namespace kastrell {

// What the worker asks of the interface thread; every call comes there.
class SpellFrontEnd {
 public:
  virtual ~SpellFrontEnd() = default;
  virtual void ShowProgress(int percent) = 0;
  virtual bool SelectWord(std::int64_t offset, std::u16string_view word) = 0;
  virtual bool ReplaceWord(std::int64_t offset, std::u16string_view word, std::u16string_view replacement) = 0;
  // Show the word; the answer comes back through SpellWorker::Answer.
  virtual void ShowStop(const SpellStop& stop) = 0;
  virtual void Finished(const SpellOutcome& outcome) = 0;
};

class SpellWorker {
 public:
  using Poster = std::function<void(std::function<void()>)>;

  // post runs a function later on the interface thread (EventLoop::Post).
  SpellWorker(SpellSession& session, std::u16string text, std::int64_t base, SpellFrontEnd& frontEnd, Poster post);
  // Cancels and joins.
  ~SpellWorker();
  SpellWorker(const SpellWorker&) = delete;
  SpellWorker& operator=(const SpellWorker&) = delete;

  void Start();
  // The user's answer to the word shown; ignored unless the worker waits for one.
  void Answer(SpellAnswer answer);
  // Ends the check at the next point it waits or looks; Close then joins.
  void Cancel();
  void Close();

  bool WaitingForUser() const { return waiting_.load(); }
  bool Running() const { return thread_.joinable() && !done_.load(); }

 private:
  class Host;
  // What the posted functions share with the worker; it outlives the worker
  // when a function is still queued after Close.
  struct Channel {
    std::mutex mutex;
    std::condition_variable wake;
    std::optional<bool> reply;           // of a selection or replacement
    std::optional<SpellAnswer> answer;   // of a question
    bool closed = false;                 // interface thread only
  };

  void Run();
  template <class Reply>
  bool WaitFor(Reply& slot);

  SpellSession& session_;
  std::u16string text_;
  std::int64_t base_;
  SpellFrontEnd& frontEnd_;
  Poster post_;
  std::shared_ptr<Channel> channel_ = std::make_shared<Channel>();
  std::atomic<bool> cancel_{false};
  std::atomic<bool> waiting_{false};
  std::atomic<bool> done_{false};
  std::thread thread_;
};

}  // namespace kastrell
