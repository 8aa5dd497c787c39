/*
 * Remembers Replace All answers by bucket. Add puts the newest pair first, so Find returns the
 * latest replacement when a word was added twice.
 */
#include "spell/ReplaceAllMap.h"

#include "text/CharTables.h"

namespace kastrell {

// KeywordHash spreads words over the 19 buckets; Find still compares the exact text.
std::size_t ReplaceAllMap::BucketOf(std::u16string_view word) { return KeywordHash(word) % kBuckets; }

void ReplaceAllMap::Add(std::u16string_view word, std::u16string_view replacement) {
  auto& bucket = buckets_[BucketOf(word)];
  bucket.insert(bucket.begin(), {std::u16string(word), std::u16string(replacement)});
}

std::optional<std::u16string_view> ReplaceAllMap::Find(std::u16string_view word) const {
  for (const auto& [w, r] : buckets_[BucketOf(word)])
    if (w == word) return std::u16string_view(r);
  return std::nullopt;
}

}  // namespace kastrell
