/*
 * Answers each box from the answer policy without waiting, records its id, and prints its text
 * when an output stream is set.
 */
#include "platform/posix/ConsoleMessageBoxes.h"

#include <algorithm>

namespace kastrell {

MessageResult ConsoleMessageBoxes::Show(const MessageRequest& request) {
  const Answer answer = answers_.AnswerFor(request);
  // Recorded even when out_ is null, so Shown counts every box.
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
