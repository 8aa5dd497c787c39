/*
 * Scripted message boxes: each Show records the request and consumes the front expectation. A
 * missing or mismatched expectation adds a failure text and answers with DefaultAnswer for the
 * buttons, without shift.
 */
#include "platform/headless/FakeMessageBoxes.h"

namespace kastrell {

namespace {
std::string Describe(const MessageRequest& request) {
  return std::to_string(request.id) + " \"" + request.text + "\"";
}
}  // namespace

MessageResult FakeMessageBoxes::Show(const MessageRequest& request) {
  shown_.push_back(request);
  if (expected_.empty()) {
    failures_.push_back("unexpected message box " + Describe(request));
    return MessageResult{DefaultAnswer(request.buttons), false};
  }
  ExpectedBox e = expected_.front();
  expected_.pop_front();
  // An empty contains always matches, since finding an empty string succeeds; unset buttons or
  // icon match any.
  bool matches = request.id == e.id && request.text.find(e.contains) != std::string::npos &&
                 (!e.buttons || *e.buttons == request.buttons) && (!e.icon || *e.icon == request.icon);
  if (!matches) {
    failures_.push_back("message box " + Describe(request) + " does not match the expected " + std::to_string(e.id) +
                        (e.contains.empty() ? "" : " with \"" + e.contains + "\""));
    return MessageResult{DefaultAnswer(request.buttons), false};
  }
  return MessageResult{e.answer, e.shift};
}

std::vector<std::string> FakeMessageBoxes::Failures() const {
  std::vector<std::string> all = failures_;
  // Expectations still queued are reported as never shown.
  for (const ExpectedBox& e : expected_) all.push_back("expected message box never shown: " + std::to_string(e.id));
  return all;
}

// Clear leaves shiftHeld_ as it is.
void FakeMessageBoxes::Clear() {
  expected_.clear();
  shown_.clear();
  beeps_.clear();
  failures_.clear();
}

}  // namespace kastrell
