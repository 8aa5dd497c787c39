// Modal message boxes, questions and the beep.
// The core states what it asks (text, button set, icon); the platform answers
// with the button chosen and whether Shift was held, which batch operations use
// to reuse one answer for the remaining files.
#pragma once
#include <optional>
#include <string>

namespace kastrell {

enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore };
enum class Icon { None, Stop, Question, Warning, Information };
enum class Answer { Ok, Cancel, Yes, No, Retry, Abort, Ignore };

struct MessageRequest {
  unsigned id = 0;      // the string table number of the message; 0 for texts from elsewhere
  std::string text;     // UTF-8, as shown (arguments filled in); "\n" breaks lines
  Buttons buttons = Buttons::Ok;
  Icon icon = Icon::None;
  std::string caption;  // empty: the application's name
  // The button Enter presses; none: the first of the set. A question whose
  // Yes throws work away defaults to No.
  std::optional<Answer> defaultAnswer;
};

struct MessageResult {
  Answer answer = Answer::Ok;
  bool shift = false;  // Shift was held when the answer was given
};

// The sounds of MessageBeep; Information is the asterisk sound of small refusals.
enum class BeepKind { Default, Information, Warning, Stop, Question };

class MessageBoxes {
 public:
  virtual ~MessageBoxes() = default;
  virtual MessageResult Show(const MessageRequest& request) = 0;
  virtual void Beep(BeepKind kind) = 0;
  // Whether Shift is held right now (GetKeyState).
  virtual bool ShiftHeld() = 0;
};

// The answer a box gives when nobody can choose (a closed window, a headless run):
// the cancelling button of the set, so that nothing is done by default.
Answer DefaultAnswer(Buttons buttons);

// Shows message `id` of the string table to the user (UserInteraction, see
// platform/PlatformInteraction.h): its text as it stands, or `text` (the
// table's text with its arguments filled in or a note appended). The request
// carries `id`, which tests and scripted answers match. For interface-thread
// code with no operation of its own; an operation asks through the
// Interaction it was handed.
MessageResult ShowMessage(unsigned id, Buttons buttons = Buttons::Ok, Icon icon = Icon::None);
MessageResult ShowMessage(unsigned id, std::string text, Buttons buttons = Buttons::Ok, Icon icon = Icon::None);
// A request made in full (a default button, a caption).
MessageResult ShowMessage(MessageRequest request);

}  // namespace kastrell
