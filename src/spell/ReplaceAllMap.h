// The words that Replace All has answered in this check, with their
// replacements: 19 buckets by the case-blind keyword hash, newest first, and
// an exact (case-sensitive) comparison on lookup.
#pragma once
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kastrell {

class ReplaceAllMap {
 public:
  static constexpr std::size_t kBuckets = 19;
  static std::size_t BucketOf(std::u16string_view word);

  void Add(std::u16string_view word, std::u16string_view replacement);
  std::optional<std::u16string_view> Find(std::u16string_view word) const;

 private:
  std::array<std::vector<std::pair<std::u16string, std::u16string>>, kBuckets> buckets_;
};

}  // namespace kastrell
