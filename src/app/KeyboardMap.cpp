/*
 * Produces the command texts of the keyboard page and the keyboard map. FullString picks a
 * command's string, and CommandName and CommandDescription split it at the first line break.
 * DisplayWidth and PadToWidth line up columns by East Asian width. KeyboardMapText walks
 * KeyCategories, takes each command's first binding from the BindingTable, falls back to the
 * registry's first fixed key, and leaves out commands with neither.
 */
#include "app/KeyboardMap.h"

#include <algorithm>
#include <cstdio>

#include <unicode/uchar.h>

#include "app/CommandNames.h"
#include "app/KeyCategories.h"
#include "platform/Strings.h"
#include "platform/Utf.h"

namespace kastrell {

namespace {

// "description\nname": the command's own string, or the string of its
// description and name where its own is only a menu text.
std::string_view FullString(CommandId id) {
  // A nonzero string from CommandNameString takes precedence over the command's own text.
  if (const std::uint32_t names = CommandNameString(id)) return LoadString(names);
  const CommandInfo* c = FindCommand(id);
  // When the command is unregistered or has no textId, its raw id is used as the string id.
  return LoadString(c && c->textId ? c->textId : std::uint32_t(RawId(id)));
}

}  // namespace

std::string CommandName(CommandId id) {
  const std::string_view s = FullString(id);
  const std::size_t br = s.find('\n');
  // The name is everything after the first break; a string without a break yields the id in
  // hexadecimal.
  if (br != std::string_view::npos) return std::string(s.substr(br + 1));
  char hex[16];
  std::snprintf(hex, sizeof hex, "%0x", unsigned(RawId(id)));
  return hex;
}

std::string CommandDescription(CommandId id) {
  const std::string_view s = FullString(id);
  // With no break, find gives npos and substr keeps the whole string, so all of it is the
  // description.
  return std::string(s.substr(0, s.find('\n')));
}

std::size_t DisplayWidth(std::string_view utf8) {
  std::size_t width = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    char32_t c = 0;
    // Each step advances at least one byte, so an invalid or zero-length sequence still moves on
    // and the loop ends.
    i += std::max<std::size_t>(1, Utf8SequenceAt(utf8, i, c));
    const int ea = u_getIntPropertyValue(UChar32(c), UCHAR_EAST_ASIAN_WIDTH);
    width += ea == U_EA_WIDE || ea == U_EA_FULLWIDTH ? 2 : 1;
  }
  return width;
}

std::string PadToWidth(std::string text, std::size_t width) {
  const std::size_t has = DisplayWidth(text);
  // A text already at or past the width stays as it is: "Copy" padded to 22 gets 18 spaces.
  if (has < width) text.append(width - has, ' ');
  return text;
}

std::string BindingText(const StoredBinding& b, bool spaced) {
  if (b.IsVirtualKey()) return KeyChordText(b.Chord(), spaced);
  // A character binding holds one UTF-16 unit in key, which is converted to UTF-8 and placed after
  // the modifier prefixes.
  return ModifierText(std::uint8_t(b.flags & StoredBinding::kModifierMask), spaced) +
         Utf16ToUtf8(std::u16string(1, char16_t(b.key)));
}

std::string KeyboardMapText(const BindingTable& table) {
  constexpr std::size_t kColumn = 22;
  std::string out;
  for (const KeyCategory& category : KeyCategories()) {
    out += LoadString(category.nameId);
    out += "\r\n\r\n";
    for (std::uint16_t raw : category.commands) {
      const CommandId id{raw};
      const std::vector<StoredBinding> bindings = table.BindingsOf(id);
      std::string key = bindings.empty() ? std::string() : BindingText(bindings.front(), false);
      if (key.empty())
        if (const CommandInfo* c = FindCommand(id); c && !c->fixedKeys.empty()) key = KeyChordText(c->fixedKeys[0]);
      // A command with no binding and no named fixed key gets no line in the map.
      if (key.empty()) continue;
      out += "  " + PadToWidth(CommandName(id), kColumn) + PadToWidth(key, kColumn) + CommandDescription(id) + "\r\n";
    }
    out += "\r\n";
  }
  return out;
}

}  // namespace kastrell
