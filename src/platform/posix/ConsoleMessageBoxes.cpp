#include "platform/posix/ConsoleMessageBoxes.h"

#include <algorithm>

namespace kastrell {

MessageResult ConsoleMessageBoxes::Show(const MessageRequest& request) {
  auto it = answers_.find(request.buttons);
  Answer answer = it != answers_.end() ? it->second : DefaultAnswer(request.buttons);
  if (auto rule = byId_.find(request.id); rule != byId_.end()) answer = rule->second;
  shown_.push_back(request.id);
  if (out_) {
    std::fprintf(out_, "%s\n", request.text.c_str());
    std::fflush(out_);
  }
  return MessageResult{answer, false};
}

std::size_t ConsoleMessageBoxes::Shown(unsigned id) const {
  return std::size_t(std::count(shown_.begin(), shown_.end(), id));
}

}  // namespace kastrell
