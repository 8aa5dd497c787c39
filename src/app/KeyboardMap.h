// The names and descriptions the keyboard page shows for commands, and the
// keyboard map: every category with its commands' first keys, as a text.
#pragma once
#include <string>
#include <string_view>

#include "app/BindingTable.h"

namespace kastrell {

// A command's name: its string after the first line break (the string of
// its description and name where its own is only a menu text); its id in
// hexadecimal when it has none.
std::string CommandName(CommandId id);
// A command's description: its string before the first line break.
std::string CommandDescription(CommandId id);

// The columns a text takes in a fixed-width listing: two for a wide
// (East Asian wide or full-width) character, one for any other.
std::size_t DisplayWidth(std::string_view utf8);
// The text padded with spaces to width columns (nothing cut).
std::string PadToWidth(std::string text, std::size_t width);

// Per category: its name, a blank line, then per command with a key (its
// first binding, else a fixed key of the pane) the name, the key and the
// description in columns of 22; a blank line after each category. Lines
// end with CR LF.
std::string KeyboardMapText(const BindingTable& table);

// The name of a stored binding as menus (spaced: the keyboard page) show it;
// a character binding is named by its character.
std::string BindingText(const StoredBinding& b, bool spaced);

}  // namespace kastrell
