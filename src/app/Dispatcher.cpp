#include "app/Dispatcher.h"

#include <new>

#include "app/Commands.h"
#include "text/FileErrors.h"

namespace kastrell {

namespace {

// Runs work; a shortage of memory it meets is reported and ends it. The
// operations themselves change nothing when they cannot have their memory.
template <typename Work>
bool Guarded(Work&& work) {
  try {
    return work();
  } catch (const std::bad_alloc&) {
    ReportOutOfMemory();
    return false;
  }
}

}  // namespace

bool Dispatcher::Dispatch(CommandId id) {
  const bool done = Guarded([&] {
    // The first target that knows the command decides whether it may run.
    const std::vector<CommandTarget*> route = route_();
    for (CommandTarget* t : route) {
      if (!t) continue;
      const std::optional<CommandState> state = t->UpdateCommand(id);
      if (!state) continue;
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
  if (changed) changed();
  return done;
}

bool Dispatcher::Type(std::u16string_view text, TypedWith with) {
  if (text.empty()) return false;
  TypingTarget* target = typist_();
  if (!target) return false;
  const bool done = Guarded([&] {
    if (recorder_) {
      const std::int32_t code = target->RecordingCode(text);
      recorder_->Record(code, code == 0 ? text : std::u16string_view());
    }
    return target->TypeText(text, with);
  });
  if (changed) changed();
  return done;
}

CommandState Dispatcher::State(CommandId id) const {
  for (CommandTarget* t : route_())
    if (t)
      if (std::optional<CommandState> s = t->UpdateCommand(id)) return *s;
  return CommandState{};
}

}  // namespace kastrell
