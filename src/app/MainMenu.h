// The main menu as data: which commands sit in which menu, in which order,
// and the menu texts that are not a command's own. The commands themselves,
// their texts and keys are the registry's (app/Commands.h, app/KeyMap.h).
#pragma once
#include <cstdint>
#include <span>
#include <string>

#include "platform/CommandId.h"

namespace kastrell {

// One row of the menu tree, in display order. A row of level n belongs to the
// last row of level n - 1 above it that opens a menu.
struct MenuEntry {
  enum class Kind : std::uint8_t { Menu, Command, Separator };
  Kind kind = Kind::Command;
  std::uint8_t level = 0;     // 0: a menu of the menu bar
  CommandId command{};        // Command: its id
  std::uint32_t textId = 0;   // the string with the text ("&" marks the mnemonic); 0: the string of `command`
};

std::span<const MenuEntry> MainMenuTable();
// The text of an entry: the string of textId, else of the command, up to its
// first line break (what follows a break is a tool tip).
std::string MenuText(const MenuEntry& e);

}  // namespace kastrell
