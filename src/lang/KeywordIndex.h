// An open-addressing index of words for the keyword tables and the scanner:
// slots of (hash, entry), at most half full. Its owners store each word once,
// so a lookup walks a short run of slots however often a syntax file repeats
// a word. The hash mixes every unit into a 64-bit state that starts from a
// value chosen per process, so that no file can be written to make many
// different words share a run either.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "text/CharTables.h"

namespace kastrell {

namespace keyword_index {
extern const std::uint64_t kSeed;
extern const char16_t* const kUpper;  // UpperTable(), fetched once: the hash runs for every word
}  // namespace keyword_index

// The index hash of a word, of its upper-cased units when fold is set (so
// that the spellings one case-insensitive comparison takes for equal meet).
inline std::uint32_t KeywordIndexHash(const char16_t* word, std::size_t n, bool fold) {
  constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
  std::uint64_t h = keyword_index::kSeed;
  for (std::size_t i = 0; i < n; ++i) {
    char16_t u = word[i];
    if (fold) u = u < 256 ? keyword_index::kUpper[u] : UpperUnit(u);
    h = (h ^ u) * kMultiplier;
  }
  h ^= h >> 31;
  h *= 0xBF58476D1CE4E5B9ull;
  return std::uint32_t(h >> 32);
}
inline std::uint32_t KeywordIndexHash(std::u16string_view word, bool fold) {
  return KeywordIndexHash(word.data(), word.size(), fold);
}

class KeywordIndex {
 public:
  // Empties the index and sizes it for at most `count` entries.
  void Reset(std::size_t count);
  void Clear();
  bool empty() const { return slots_.empty(); }

  // The entry with this hash for which same(entry) holds, or -1. walked, when
  // given, is increased by the slots looked at.
  template <class Same>
  std::int32_t Find(std::uint32_t hash, Same same, std::size_t* walked = nullptr) const {
    if (slots_.empty()) return -1;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
      if (walked) ++*walked;
      const Slot& s = slots_[i];
      if (s.entry < 0) return -1;
      if (s.hash == hash && same(s.entry)) return s.entry;
    }
  }

  // The slot of the entry with this hash for which same(entry) holds, or a
  // free slot (holding -1) now given to the hash, where the caller stores its
  // new entry. At most `count` of Reset may be claimed.
  template <class Same>
  std::int32_t& Claim(std::uint32_t hash, Same same) {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
      Slot& s = slots_[i];
      if (s.entry < 0) {
        s.hash = hash;
        return s.entry;
      }
      if (s.hash == hash && same(s.entry)) return s.entry;
    }
  }

 private:
  struct Slot {
    std::uint32_t hash = 0;
    std::int32_t entry = -1;
  };
  std::vector<Slot> slots_;  // a power of two, at least twice the entries
};

}  // namespace kastrell
