// How an operation talks to the user: its message boxes and questions, beeps,
// status texts, progress and internal-error reports. The operation is handed
// one, so that the same code asks the user on the interface thread
// (PlatformInteraction), follows a fixed policy on a worker thread
// (PolicyInteraction), or posts its questions to the interface thread and
// waits for the answers (PostingInteraction).
#pragma once
#include <atomic>
#include <optional>
#include <string>
#include <string_view>

#include "platform/MessageBoxes.h"

namespace kastrell {

// Where status texts and the progress of a long step appear (the status bar).
// Every call defaults to nothing.
class StatusDisplay {
 public:
  virtual ~StatusDisplay() = default;
  // The message pane's text; empty: its idle message.
  virtual void StatusText(const std::string& /*text*/) {}
  // The progress of a long step, percent from 0 to 100.
  virtual void Progress(const std::string& /*text*/, int /*percent*/) {}
  virtual void ProgressDone() {}
};

// The answer of a batch to one question: given with Shift held to a question
// that carried the note, it answers that question for the rest of the batch
// without showing it. The threads of one batch may share it.
class BatchAnswer {
 public:
  std::optional<Answer> Get() const {
    const int a = answer_.load(std::memory_order_acquire);
    return a < 0 ? std::nullopt : std::optional<Answer>(Answer(a));
  }
  void Set(Answer a) { answer_.store(int(a), std::memory_order_release); }

 private:
  std::atomic<int> answer_{-1};  // -1: none yet
};

class Interaction {
 public:
  virtual ~Interaction() = default;

  // A message box or a question: the button chosen and whether Shift was held.
  virtual MessageResult Show(const MessageRequest& request) = 0;
  virtual void Beep(BeepKind kind) = 0;
  virtual void StatusText(const std::string& text) = 0;
  virtual void Progress(const std::string& text, int percent) = 0;
  virtual void ProgressDone() = 0;
  // An internal consistency fault ("Unexpected Error ..."); the operation
  // goes on with a safe value.
  virtual void UnexpectedError(std::string_view text) = 0;

  // Message `id` of the string table with its text as it stands, or with
  // `text` (the table's text with its arguments filled in or a note
  // appended). The request carries `id`, which tests and fixed answers match.
  MessageResult Message(unsigned id, Buttons buttons = Buttons::Ok, Icon icon = Icon::None);
  MessageResult Message(unsigned id, std::string text, Buttons buttons = Buttons::Ok, Icon icon = Icon::None);
  // A question of an operation on several files. With a batch, a remembered
  // answer is given without asking; otherwise the question carries the note
  // about Shift, and an answer given with Shift held is remembered. Without
  // a batch it is a plain question.
  MessageResult Ask(MessageRequest request, BatchAnswer* batch);
};

}  // namespace kastrell
