// Commands by their id: every part of the program that runs commands (a
// pane, a document, a child window, the workbench, the application) is a
// CommandTarget on the route the dispatcher asks in turn, first the one
// closest to the user's focus.
#pragma once
#include <optional>

#include "platform/CommandId.h"

namespace kastrell {

struct CommandState {
  bool enabled = false;
  bool checked = false;
  friend bool operator==(const CommandState&, const CommandState&) = default;
};

class CommandTarget {
 public:
  virtual ~CommandTarget() = default;
  // Runs the command; false when it is not this target's (the route asks the next).
  virtual bool OnCommand(CommandId id) = 0;
  // The command's enabled and checked state; none when it is not this target's.
  virtual std::optional<CommandState> UpdateCommand(CommandId id) const = 0;
};

}  // namespace kastrell
