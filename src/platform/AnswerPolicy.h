// Fixed answers for boxes that nobody can answer (the command-line tool, work
// on a worker thread that must not ask): by message number first, then by
// button set, else the cancelling button (DefaultAnswer).
#pragma once
#include <map>

#include "platform/MessageBoxes.h"

namespace kastrell {

class AnswerPolicy {
 public:
  // The answer given to boxes with this button set.
  void SetAnswer(Buttons buttons, Answer answer) { byButtons_[buttons] = answer; }
  // The answer given to message `id` (MessageRequest::id), before the
  // button-set answers; a later one overrides an earlier one.
  void AddAnswer(unsigned id, Answer answer) { byId_[id] = answer; }

  Answer AnswerFor(const MessageRequest& request) const {
    if (auto rule = byId_.find(request.id); rule != byId_.end()) return rule->second;
    if (auto rule = byButtons_.find(request.buttons); rule != byButtons_.end()) return rule->second;
    return DefaultAnswer(request.buttons);
  }

 private:
  std::map<Buttons, Answer> byButtons_;
  std::map<unsigned, Answer> byId_;
};

}  // namespace kastrell
