/*
 * Answers each box from the policy and appends it with its answer to the report under the mutex;
 * Report copies the report out under the same lock.
 */
#include "platform/PolicyInteraction.h"

namespace kastrell {

std::vector<PolicyInteraction::Entry> PolicyInteraction::Report() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return report_;
}

MessageResult PolicyInteraction::Show(const MessageRequest& request) {
  const Answer answer = policy_.AnswerFor(request);
  std::lock_guard<std::mutex> lock(mutex_);
  report_.push_back(Entry{request, answer});
  // The result never reports Shift as held.
  return MessageResult{answer, false};
}

void PolicyInteraction::UnexpectedError(std::string_view text) {
  std::lock_guard<std::mutex> lock(mutex_);
  report_.push_back(Entry{MessageRequest{0, std::string(text), Buttons::Ok, Icon::None, {}, {}}, Answer::Ok});
}

}  // namespace kastrell
