// The thirteen categories of the keyboard page and the keyboard map, each
// with its fixed list of commands (415 in all).
#pragma once
#include <cstdint>
#include <span>

namespace kastrell {

struct KeyCategory {
  std::uint32_t nameId = 0;  // the string with the category's name
  std::span<const std::uint16_t> commands;
};

std::span<const KeyCategory> KeyCategories();

}  // namespace kastrell
