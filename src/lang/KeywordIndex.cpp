/*
 * Defines the hash seed drawn once per process, the cached upper-case table, and sizing: Reset
 * allocates the smallest power of two, at least 16, reaching twice count.
 */
#include "lang/KeywordIndex.h"

#include <random>

namespace kastrell {

namespace keyword_index {
const std::uint64_t kSeed = [] {
  std::random_device device;
  return std::uint64_t(device()) << 32 | device();
}();
const char16_t* const kUpper = UpperTable();
}  // namespace keyword_index

void KeywordIndex::Reset(std::size_t count) {
  std::size_t size = 16;
  while (size < 2 * count) size *= 2;
  slots_.assign(size, Slot{});
}

void KeywordIndex::Clear() {
  slots_.clear();
  slots_.shrink_to_fit();
}

}  // namespace kastrell
