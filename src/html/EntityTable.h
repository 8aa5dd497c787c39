// The 70 characters with their HTML entity names, in the order of the
// special-character dialog and of the conversion passes.
#pragma once
#include <cstdint>
#include <string_view>

namespace kastrell {

struct EntityEntry {
  char16_t character;
  std::u16string_view name;  // "&copy;"
};

inline constexpr int kEntityCount = 70;
extern const EntityEntry kEntityTable[kEntityCount];

// The entity name of c, or an empty view when the table has none.
std::u16string_view EntityNameOf(char16_t c);

}  // namespace kastrell
