// Message boxes for programs without a window (kastrell-cli): the text goes to
// standard error and every question gets a fixed answer chosen by the caller.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "platform/AnswerPolicy.h"
#include "platform/MessageBoxes.h"

namespace kastrell {

class ConsoleMessageBoxes final : public MessageBoxes {
 public:
  explicit ConsoleMessageBoxes(std::FILE* out = stderr) : out_(out) {}
  // The answer given to boxes with this button set; unset sets get DefaultAnswer.
  void SetAnswer(Buttons buttons, Answer answer) { answers_.SetAnswer(buttons, answer); }
  // The answer given to message `id` (MessageRequest::id); these answers come
  // before the button-set answers, and a later one overrides an earlier one.
  void AddAnswer(unsigned id, Answer answer) { answers_.AddAnswer(id, answer); }
  MessageResult Show(const MessageRequest& request) override;
  // How many boxes shown so far were message `id`.
  std::size_t Shown(unsigned id) const;
  void Beep(BeepKind) override {}
  bool ShiftHeld() override { return false; }

 private:
  std::FILE* out_;
  AnswerPolicy answers_;
  std::vector<unsigned> shown_;
};

}  // namespace kastrell
