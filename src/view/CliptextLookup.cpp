/*
 * Keeps one process-wide cliptext source and finds which entries a typed key names by their
 * titles, comparing characters after the platform's upper-casing.
 */
#include "view/CliptextLookup.h"

#include "platform/CharCase.h"

namespace kastrell {
namespace {

bool PrefixNoCase(std::u16string_view s, std::u16string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (PlatformCharUpper(s[i]) != PlatformCharUpper(prefix[i])) return false;
  return true;
}

}  // namespace

CliptextSource& AppCliptextSource() {
  static CliptextSource source;
  return source;
}

std::vector<std::size_t> MatchCliptextTitles(const std::vector<CliptextEntry>& items, std::u16string_view key) {
  std::vector<std::size_t> found;
  if (key.empty()) return found;
  for (std::size_t i = 0; i < items.size(); ++i)
    if (items[i].title.size() == key.size() && PrefixNoCase(items[i].title, key)) return {i};
  for (std::size_t i = 0; i < items.size(); ++i)
    if (PrefixNoCase(items[i].title, key)) found.push_back(i);
  return found;
}

}  // namespace kastrell
