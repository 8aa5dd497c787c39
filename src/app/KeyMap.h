// The one key map: which command a key runs. Built from the command
// registry's bindings (or, later, the user's key-binding file) and the fixed
// keys the editor pane answers to (caret moves, Backspace, Delete, Shift+Tab)
// when no binding takes them. Every key that does something is here; typed
// characters are not keys of the map.
#pragma once
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "app/Commands.h"

namespace kastrell {

struct KeyBinding {
  KeyChord chord;
  CommandId command{};
  friend bool operator==(const KeyBinding&, const KeyBinding&) = default;
};

class KeyMap {
 public:
  // The registry's bindings and fixed keys.
  static KeyMap Default();
  // The given bindings (a key-binding file, in its order; a chord bound twice
  // keeps its first command), then the registry's fixed keys that no binding
  // takes.
  static KeyMap FromBindings(std::span<const KeyBinding> bindings);

  std::optional<CommandId> Find(KeyChord chord) const;
  // A character binding of a key file: the command runs when the character
  // is typed. A character bound twice keeps its first command.
  void AddCharacter(char16_t ch, CommandId id) { byCharacter_.emplace(ch, id); }
  std::optional<CommandId> FindCharacter(char16_t ch) const;
  // The keys of a command: its bindings in table order, then its fixed keys.
  std::vector<KeyChord> KeysOf(CommandId id) const;
  // The key a menu shows beside the command: the first key the user gave it
  // (table order), else the first of its built-in keys in the registry's
  // order (Ctrl+C for Copy, not Ctrl+Insert, which sorts first); none
  // without a key.
  std::optional<KeyChord> MenuKeyOf(CommandId id) const;
  // The bindings (not the fixed keys), sorted by command and then by key, as
  // a key-binding file holds them.
  std::vector<KeyBinding> Bindings() const;

 private:
  void Add(KeyChord chord, CommandId id, bool fixed);

  std::map<KeyChord, CommandId> byChord_;
  std::map<char16_t, CommandId> byCharacter_;
  std::vector<KeyBinding> bindings_;  // in the order added
  std::vector<KeyBinding> fixed_;
};

// The name of a key as menus show it ("Ctrl+Shift+F3", "Num -"); spaced, as
// the keyboard page shows it ("Ctrl + Shift + F3"); "" for a code without a
// name. The prefixes alone, in the order Ctrl, Alt, Shift.
std::string KeyChordText(KeyChord chord, bool spaced = false);
std::string ModifierText(std::uint8_t modifiers, bool spaced);

}  // namespace kastrell
