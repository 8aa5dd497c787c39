// A command of the program as a value: the 16-bit number that menus, key
// bindings, toolbars and keystroke recordings store. Every command is
// described once in the command registry (app/Commands.h).
#pragma once
#include <cstdint>

namespace kastrell {

enum class CommandId : std::uint16_t {};

// The number stored in files and string tables.
constexpr int RawId(CommandId id) { return static_cast<int>(id); }
// A number read from a file or a table; nothing when it is no 16-bit id.
constexpr bool IsCommandNumber(std::int64_t n) { return n > 0 && n <= 0xFFFF; }

}  // namespace kastrell
