// The description and name of the keyboard page's commands whose own string
// is only a menu text: a string "description\nname" of their own.
#pragma once
#include <cstdint>

#include "platform/CommandId.h"

namespace kastrell {

// The string with the command's description and name; 0 when its own string
// has them (or it is no command of the keyboard page).
std::uint32_t CommandNameString(CommandId id);

}  // namespace kastrell
