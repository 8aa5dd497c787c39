/*
 * Routes commands and typed text to targets and records them when a recorder is set. The work runs
 * inside ReportingShortage, and the changed callback runs after every call.
 */
#include "app/Dispatcher.h"

#include "app/Commands.h"
#include "platform/PlatformInteraction.h"
#include "text/FileErrors.h"

namespace kastrell {

bool Dispatcher::Dispatch(CommandId id) {
  const bool done = ReportingShortage(UserInteraction(), [&] {
    // The first target that knows the command decides whether it may run.
    const std::vector<CommandTarget*> route = route_();
    for (CommandTarget* t : route) {
      if (!t) continue;
      const std::optional<CommandState> state = t->UpdateCommand(id);
      if (!state) continue;
      // A disabled command returns without being recorded or run. When no target knows the
      // command, it is still offered to each one below.
      if (!state->enabled) return false;
      break;
    }
    if (recorder_) {
      const CommandInfo* info = FindCommand(id);
      if (info && info->Has(kRecordable)) recorder_->Record(RawId(id), {});
    }
    for (CommandTarget* t : route)
      if (t && t->OnCommand(id)) return true;
    return false;
  });
  // Runs even when the command was refused or found no target.
  if (changed) changed();
  return done;
}

bool Dispatcher::Type(std::u16string_view text, TypedWith with) {
  if (text.empty()) return false;
  TypingTarget* target = typist_();
  // Returns before ReportingShortage and changed are reached.
  if (!target) return false;
  const bool done = ReportingShortage(UserInteraction(), [&] {
    if (recorder_) {
      const std::int32_t code = target->RecordingCode(text);
      // Only typed text (code 0) keeps its text; any other code is recorded with empty text.
      recorder_->Record(code, code == 0 ? text : std::u16string_view());
    }
    return target->TypeText(text, with);
  });
  if (changed) changed();
  return done;
}

CommandState Dispatcher::StateOn(const std::vector<CommandTarget*>& route, CommandId id) {
  for (CommandTarget* t : route)
    if (t)
      if (std::optional<CommandState> s = t->UpdateCommand(id)) return *s;
  return CommandState{};
}

}  // namespace kastrell
