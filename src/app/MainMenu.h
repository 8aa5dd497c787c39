// The main menu and the default accelerator table as data: which command ids
// sit in which menu, in which order, with which text, and which keys run them.
// The front end builds its menu bar and shortcuts from these tables; the key
// bindings and keystroke recordings use the same command ids.
#pragma once
#include <cstdint>
#include <span>
#include <string>

namespace kastrell {

// One row of the menu tree, in display order. A row of level n belongs to the
// last row of level n - 1 above it that opens a menu.
struct MenuEntry {
  enum class Kind : std::uint8_t { Menu, Command, Separator };
  Kind kind = Kind::Command;
  std::uint8_t level = 0;     // 0: a menu of the menu bar
  std::int32_t command = 0;   // Command: its id
  std::uint32_t textId = 0;   // the string with the text ("&" marks the mnemonic); 0: the string of `command`
};

// A key of the default accelerator table, as a Windows virtual-key code with
// its modifiers (the form key-binding files store).
struct Accelerator {
  std::int32_t command = 0;
  std::int32_t virtualKey = 0;
  bool ctrl = false, alt = false, shift = false;
};

std::span<const MenuEntry> MainMenuTable();
std::span<const Accelerator> DefaultAccelerators();
// The text of an entry: the string of textId, else of the command, up to its
// first line break (what follows a break is a tool tip).
std::string MenuText(const MenuEntry& e);

}  // namespace kastrell
