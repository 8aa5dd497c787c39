// The command registry: every command the program knows, once, with the
// stable name key-binding files, recordings and scripts use, the string its
// menu text and tool tip come from, where it runs, what it needs and does,
// and its default keys. Menus, the key map, toolbars, key bindings and
// keystroke recordings all read it; no other list of commands or keys exists.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/CommandId.h"

namespace kastrell {

// Where a command runs: the route of the dispatcher asks these in turn, from
// the focus outwards.
enum class CommandScope : std::uint8_t { Pane, Document, Frame, Workbench, Application };

enum CommandFlag : std::uint8_t {
  kRecordable = 1,      // a keystroke recording keeps it (by id)
  kChangesText = 2,     // it edits the document
  kNeedsDocument = 4,   // disabled without an active document
  kNeedsSelection = 8,  // disabled without a selection
};

// A key with its modifiers, as key-binding files store it: a Windows
// virtual-key code (the keypad's keys have codes of their own) and the flag
// bits of a binding.
struct KeyChord {
  static constexpr std::uint8_t kShift = 4, kCtrl = 8, kAlt = 0x10;
  std::uint16_t key = 0;
  std::uint8_t modifiers = 0;
  friend constexpr bool operator==(const KeyChord&, const KeyChord&) = default;
  friend constexpr auto operator<=>(const KeyChord&, const KeyChord&) = default;
};

struct CommandInfo {
  CommandId id{};
  std::string_view name;       // "edit.copy": stable, unique
  std::uint32_t textId = 0;    // its string (menu text, then a tool tip after a line break); 0: none
  CommandScope scope = CommandScope::Application;
  std::uint8_t flags = 0;
  std::span<const KeyChord> keys;       // the built-in bindings
  std::span<const KeyChord> fixedKeys;  // keys the pane answers to when no binding takes them (caret moves)
  bool Has(CommandFlag f) const { return (flags & f) != 0; }
};

// Every command, by rising id.
std::span<const CommandInfo> AllCommands();
const CommandInfo* FindCommand(CommandId id);
const CommandInfo* FindCommandByName(std::string_view name);

// The menu text of a command: its string up to the first line break ("&"
// marks the mnemonic); "" when it has none. The tool tip: what follows.
std::string CommandText(CommandId id);
std::string CommandTip(CommandId id);

}  // namespace kastrell
