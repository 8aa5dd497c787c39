// An interaction for work that must not ask (a worker thread, a search over
// many files): each question gets the answer of a fixed policy, and every
// box, answered or not, is collected with its answer for a report. With an
// empty policy each question gets the cancelling button, so the work skips
// what would need a decision and the report says what was skipped.
// Safe to share between threads; set the answers before the work starts.
#pragma once
#include <mutex>
#include <vector>

#include "platform/AnswerPolicy.h"
#include "platform/Interaction.h"

namespace kastrell {

class PolicyInteraction final : public Interaction {
 public:
  PolicyInteraction() = default;
  explicit PolicyInteraction(AnswerPolicy policy) : policy_(std::move(policy)) {}

  AnswerPolicy& Policy() { return policy_; }

  // A box of the report: the request and the answer it got. An internal
  // error is a plain box with number 0, as the platform shows it.
  struct Entry {
    MessageRequest request;
    Answer answer = Answer::Ok;
  };
  // The boxes so far, in the order they came.
  std::vector<Entry> Report() const;

  MessageResult Show(const MessageRequest& request) override;
  void Beep(BeepKind) override {}
  void StatusText(const std::string&) override {}
  void Progress(const std::string&, int) override {}
  void ProgressDone() override {}
  void UnexpectedError(std::string_view text) override;

 private:
  AnswerPolicy policy_;
  mutable std::mutex mutex_;
  std::vector<Entry> report_;
};

}  // namespace kastrell
