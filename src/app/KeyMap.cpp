/*
 * Builds and queries the key map. Default and FromBindings pass every chord through Add, which
 * gives each chord to its first command in byChord_ and keeps the order of adding in bindings_ or
 * fixed_. Fixed keys are added last, so a binding always wins over a fixed key on the same chord.
 * Find and FindCharacter are plain lookups, while KeysOf, MenuKeyOf and Bindings read the ordered
 * lists. KeyChordText and ModifierText turn chords into display names.
 */
#include "app/KeyMap.h"

#include <algorithm>
#include <string>

namespace kastrell {

KeyMap KeyMap::Default() {
  KeyMap map;
  // Registry keys are added in AllCommands order, so when two commands list one chord the earlier
  // command keeps it.
  for (const CommandInfo& c : AllCommands())
    for (KeyChord k : c.keys) map.Add(k, c.id, false);
  for (const CommandInfo& c : AllCommands())
    for (KeyChord k : c.fixedKeys) map.Add(k, c.id, true);
  return map;
}

KeyMap KeyMap::FromBindings(std::span<const KeyBinding> bindings) {
  KeyMap map;
  for (const KeyBinding& b : bindings) map.Add(b.chord, b.command, false);
  for (const CommandInfo& c : AllCommands())
    for (KeyChord k : c.fixedKeys) map.Add(k, c.id, true);
  return map;
}

void KeyMap::Add(KeyChord chord, CommandId id, bool fixed) {
  // A chord that is already taken goes into neither list, so bindings_ and fixed_ never repeat a
  // chord, and every chord in them is one that Find returns for that command.
  if (!byChord_.emplace(chord, id).second) return;  // the first owner keeps it
  (fixed ? fixed_ : bindings_).push_back(KeyBinding{chord, id});
}

std::optional<CommandId> KeyMap::Find(KeyChord chord) const {
  const auto it = byChord_.find(chord);
  if (it == byChord_.end()) return std::nullopt;
  return it->second;
}

std::optional<CommandId> KeyMap::FindCharacter(char16_t ch) const {
  const auto it = byCharacter_.find(ch);
  if (it == byCharacter_.end()) return std::nullopt;
  return it->second;
}

std::vector<KeyChord> KeyMap::KeysOf(CommandId id) const {
  std::vector<KeyChord> keys;
  // Bindings come before fixed keys, each in the order they were added.
  for (const std::vector<KeyBinding>* list : {&bindings_, &fixed_})
    for (const KeyBinding& b : *list)
      if (b.command == id) keys.push_back(b.chord);
  return keys;
}

std::optional<KeyChord> KeyMap::MenuKeyOf(CommandId id) const {
  const std::vector<KeyChord> keys = KeysOf(id);
  if (keys.empty()) return std::nullopt;
  const CommandInfo* info = FindCommand(id);
  // Without registry information there are no built-in keys to compare with, so the first key in
  // table order is used.
  if (!info) return keys.front();
  const auto builtIn = [&](const KeyChord& k) { return std::ranges::find(info->keys, k) != info->keys.end(); };
  // Any key outside the registry's keys for the command counts as the user's own, and the first of
  // these in table order wins.
  if (auto own = std::ranges::find_if_not(keys, builtIn); own != keys.end()) return *own;
  // When every key is a built-in one, the registry's order decides, not the table order.
  for (const KeyChord& k : info->keys)
    if (std::ranges::find(keys, k) != keys.end()) return k;
  return keys.front();
}

std::vector<KeyBinding> KeyMap::Bindings() const {
  std::vector<KeyBinding> out = bindings_;
  // Orders by command, then by chord through KeyChord's operator<; since bindings_ never repeats a
  // chord, no two entries compare equal.
  std::stable_sort(out.begin(), out.end(), [](const KeyBinding& a, const KeyBinding& b) {
    return a.command != b.command ? a.command < b.command : a.chord < b.chord;
  });
  return out;
}

namespace {

std::string KeyName(std::uint16_t vk) {
  // For letters and digits the code is the character itself.
  if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) return std::string(1, char(vk));
  // Appended, not "F" + ...: g++ 12 warns wrongly (-Wrestrict) on that form.
  if (vk >= 0x70 && vk <= 0x87) return std::string("F").append(std::to_string(vk - 0x6F));
  // The number-pad digits: 0x65 gives "Num 5".
  if (vk >= 0x60 && vk <= 0x69) return std::string("Num ").append(std::to_string(vk - 0x60));
  switch (vk) {
    case 0x03: return "Break";
    case 0x08: return "Backspace";
    case 0x09: return "Tab";
    case 0x0D: return "Enter";
    case 0x13: return "Pause";
    case 0x1B: return "Esc";
    case 0x20: return "Space";
    case 0x21: return "Page Up";
    case 0x22: return "Page Down";
    case 0x23: return "End";
    case 0x24: return "Home";
    case 0x25: return "Left";
    case 0x26: return "Up";
    case 0x27: return "Right";
    case 0x28: return "Down";
    case 0x2D: return "Insert";
    case 0x2E: return "Delete";
    case 0x6A: return "Num *";
    case 0x6B: return "Num +";
    case 0x6D: return "Num -";
    case 0x6E: return "Num .";
    case 0x6F: return "Num /";
    case 0x90: return "Num Lock";
    case 0xBA: return ";";
    case 0xBB: return "=";
    case 0xBC: return ",";
    case 0xBD: return "-";
    case 0xBE: return ".";
    case 0xBF: return "/";
    case 0xC0: return "`";
    case 0xDB: return "[";
    case 0xDC: return "\\";
    case 0xDD: return "]";
    case 0xDE: return "'";
    // A code without a name gives "", which makes KeyChordText return "" as well.
    default: return {};
  }
}

}  // namespace

std::string ModifierText(std::uint8_t modifiers, bool spaced) {
  std::string text;
  // The prefixes always come in the order Ctrl, Alt, Shift, whatever the bit order: Ctrl and Shift
  // give "Ctrl+Shift+".
  if (modifiers & KeyChord::kCtrl) text += spaced ? "Ctrl + " : "Ctrl+";
  if (modifiers & KeyChord::kAlt) text += spaced ? "Alt + " : "Alt+";
  if (modifiers & KeyChord::kShift) text += spaced ? "Shift + " : "Shift+";
  return text;
}

std::string KeyChordText(KeyChord chord, bool spaced) {
  std::string key = KeyName(chord.key);
  // A key without a name gives "" even when modifiers are set, rather than a bare prefix.
  if (key.empty()) return {};
  return ModifierText(chord.modifiers, spaced) + key;
}

}  // namespace kastrell
