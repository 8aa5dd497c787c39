// The one way commands and typed text reach the program: the front end turns
// a key into a command through the key map (or a menu item, a toolbar button
// or a recording gives one) and calls Dispatch; a typed text goes to Type.
// The dispatcher asks the targets from the focus outwards, tells the
// keystroke recorder what it runs (the one place recordings are made), has
// the command states refreshed afterwards, and turns a shortage of memory in
// a command into the out-of-memory message instead of the program's end.
#pragma once
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "app/CommandTarget.h"

namespace kastrell {

// A keystroke recording: records {code, text} as recording files keep them.
// Code 0 is typed text; any other code a command id (or, for keys that run
// more than typing, the key's character code), with the parameters of a
// find or replace as text.
class KeystrokeRecorder {
 public:
  virtual ~KeystrokeRecorder() = default;
  virtual void Record(std::int32_t code, std::u16string_view text) = 0;
};

// The keys held when a text was typed.
struct TypedWith {
  bool shift = false;
  bool super = false;
};

// Where typed text goes: the active pane.
class TypingTarget {
 public:
  virtual ~TypingTarget() = default;
  // How a recording keeps this text: typed text (code 0), or a code of its
  // own for a key that does more than insert (Tab, Enter, an HTML "<").
  virtual std::int32_t RecordingCode(std::u16string_view text) const = 0;
  // Inserts the text as typed (one insert and one undo step for the whole
  // text, also in overwrite mode); false when nothing could take it.
  virtual bool TypeText(std::u16string_view text, TypedWith with) = 0;
};

class Dispatcher {
 public:
  // The targets from the focus outwards (null entries are skipped), and the
  // target of typing (null: nothing to type into), asked at each call.
  using Route = std::function<std::vector<CommandTarget*>()>;
  using Typist = std::function<TypingTarget*()>;
  Dispatcher(Route route, Typist typist) : route_(std::move(route)), typist_(std::move(typist)) {}

  // Runs the command at the first target that takes it; false when none
  // did. A recordable command is recorded before it runs.
  bool Dispatch(CommandId id);
  // Types the text into the typing target, recorded first.
  bool Type(std::u16string_view text, TypedWith with = {});
  // The state from the first target that knows the command; disabled when
  // none does.
  CommandState State(CommandId id) const { return StateOn(route_(), id); }
  // The route as it is now, and the state of a command on a route taken
  // once: a refresh of every menu entry asks the route once, not per entry.
  std::vector<CommandTarget*> CurrentRoute() const { return route_(); }
  static CommandState StateOn(const std::vector<CommandTarget*>& route, CommandId id);

  void SetRecorder(KeystrokeRecorder* recorder) { recorder_ = recorder; }
  KeystrokeRecorder* Recorder() const { return recorder_; }
  // Called after every command and typing: the states to refresh.
  std::function<void()> changed;

 private:
  Route route_;
  Typist typist_;
  KeystrokeRecorder* recorder_ = nullptr;
};

}  // namespace kastrell
