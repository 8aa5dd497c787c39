// The user at the screen: boxes and beeps through the installed platform's
// message boxes, internal errors through its diagnostics, status texts and
// progress on a display of the caller's. Interface thread only: used from
// any other thread it ends the program with a message, since a box there
// would answer a question nobody sees (a worker's operation is handed a
// PolicyInteraction or a PostingInteraction instead).
#pragma once
#include "platform/Interaction.h"

namespace kastrell {

class PlatformInteraction final : public Interaction {
 public:
  // display: where status texts and progress go; null: nowhere.
  explicit PlatformInteraction(StatusDisplay* display = nullptr) : display_(display) {}

  MessageResult Show(const MessageRequest& request) override;
  void Beep(BeepKind kind) override;
  void StatusText(const std::string& text) override;
  void Progress(const std::string& text, int percent) override;
  void ProgressDone() override;
  void UnexpectedError(std::string_view text) override;

 private:
  StatusDisplay* display_;
};

// The user, for interface-thread code with no operation of its own to take
// an interaction from (the front end, start-up, the command-line tool).
Interaction& UserInteraction();

// The interaction an operation was handed, or, when it was handed none, the
// user (a PlatformInteraction showing status texts and progress on display).
class InteractionOrUser {
 public:
  explicit InteractionOrUser(Interaction* given, StatusDisplay* display = nullptr) : user_(display), used_(given ? *given : user_) {}
  InteractionOrUser(const InteractionOrUser&) = delete;
  InteractionOrUser& operator=(const InteractionOrUser&) = delete;
  Interaction& operator*() const { return used_; }
  Interaction* operator->() const { return &used_; }

 private:
  PlatformInteraction user_;
  Interaction& used_;
};

}  // namespace kastrell
