/*
 * Tests MatchCliptextTitles: ignoring case, it returns the index of a title equal to the key. Only
 * when none is equal does it return the index of every title beginning with the key, and an empty
 * key matches nothing.
 */
#include "view/CliptextLookup.h"

#include <gtest/gtest.h>

namespace kastrell {
namespace {

TEST(CliptextLookup, ExactTitleFirstElsePrefixes) {
  const std::vector<CliptextEntry> items = {{u"table", u""}, {u"Tab", u""}, {u"tabs", u""}, {u"b", u""}};
  struct Row {
    const char* name;
    std::u16string key;
    std::vector<std::size_t> expected;
  } rows[] = {
      {"equal ignoring case wins over prefixes", u"TAB", {1}},
      {"every title beginning with the key", u"ta", {0, 1, 2}},
      {"no title", u"x", {}},
      {"an empty key finds nothing", u"", {}},
      {"a key longer than the titles", u"tables", {}},
  };
  for (const Row& row : rows) EXPECT_EQ(MatchCliptextTitles(items, row.key), row.expected) << row.name;
}

}  // namespace
}  // namespace kastrell
