/*
 * Exercises FindBracePair, which takes a buffer, an optional highlighter and a caret, and returns
 * the bracket at the caret with its partner, or nullopt. The case table fixes the caret rules. An
 * opening bracket right of the caret or a closing one left of it counts, and the opening bracket
 * wins when both apply. The partner is found by counting nesting of the same bracket kind, across
 * lines too. With highlighting, brackets inside strings and comments are skipped both as the start
 * and as the partner. An optional budget limits how far the search walks.
 */
#include "view/BraceMatch.h"

#include <gtest/gtest.h>

#include "view/PaintTestSupport.h"

namespace kastrell::test {
namespace {

class BraceMatchTest : public PaintTest {};

// expected lists the bracket at the caret first, then its partner.
struct BraceCase {
  const char* name;
  std::vector<std::u16string> lines;
  TextPos caret;
  std::optional<BracePair> expected;
};

TEST_F(BraceMatchTest, CaretRulesAndPartners) {
  const BraceCase cases[] = {
      {"opening bracket at the caret", {u"f(a)"}, {0, 1}, BracePair{{0, 1}, {0, 3}}},
      {"closing bracket before the caret", {u"f(a)"}, {0, 4}, BracePair{{0, 3}, {0, 1}}},
      {"closing bracket right of the caret", {u"f(a)"}, {0, 3}, std::nullopt},
      {"opening at the caret wins", {u"()()"}, {0, 2}, BracePair{{0, 2}, {0, 3}}},
      {"opening bracket before the caret", {u"f(a)"}, {0, 2}, std::nullopt},
      {"nesting of the same pair", {u"{[(())]}"}, {0, 2}, BracePair{{0, 2}, {0, 5}}},
      {"other pairs do not count", {u"{ ] }"}, {0, 0}, BracePair{{0, 0}, {0, 4}}},
      {"unmatched", {u"f(a"}, {0, 1}, std::nullopt},
      {"across lines forward", {u"{", u"  x;", u"}"}, {0, 0}, BracePair{{0, 0}, {2, 0}}},
      {"across lines backward", {u"{", u"  x;", u"}"}, {2, 1}, BracePair{{2, 0}, {0, 0}}},
      {"string brackets are skipped", {u"f(\")\", a)"}, {0, 1}, BracePair{{0, 1}, {0, 8}}},
      {"comment brackets are skipped", {u"x( /* ) */ )"}, {0, 1}, BracePair{{0, 1}, {0, 11}}},
      {"block comment over lines", {u"{ /*", u"} */", u"}"}, {0, 0}, BracePair{{0, 0}, {2, 0}}},
      {"backward past a comment", {u"(", u"// (", u")"}, {2, 1}, BracePair{{2, 0}, {0, 0}}},
      {"a bracket in a string is not matched", {u"s = \"(\" + x)"}, {0, 5}, std::nullopt},
      {"a bracket in a comment is not matched", {u"// f(x)"}, {0, 4}, std::nullopt},
      {"caret past the line end", {u"f(x)"}, {0, 9}, BracePair{{0, 3}, {0, 1}}},
  };
  // Highlight must follow each SetText so that strings and comments are marked for the new text
  // before the search reads them.
  for (const BraceCase& c : cases) {
    SetText(c.lines);
    Highlight();
    EXPECT_EQ(FindBracePair(buffer, highlighter.get(), c.caret), c.expected) << c.name;
  }
}

// The '(' at column 5 sits inside a string, yet it matches the ')' at column 11 both with no
// highlighter and with a disabled one.
TEST_F(BraceMatchTest, WithoutHighlightingEveryBracketCounts) {
  SetText({u"s = \"(\" + x)"});
  EXPECT_EQ(FindBracePair(buffer, nullptr, {0, 5}), (BracePair{{0, 5}, {0, 11}}));
  Highlight();
  highlighter->SetDisabled(true);
  EXPECT_EQ(FindBracePair(buffer, highlighter.get(), {0, 5}), (BracePair{{0, 5}, {0, 11}}));
}

// Ten lines of 1000 units lie between the brackets. A budget of 20000 covers them and 5000 does
// not, whichever direction the search runs.
TEST_F(BraceMatchTest, BudgetEndsTheSearch) {
  std::vector<std::u16string> lines{u"("};
  for (int i = 0; i < 10; ++i) lines.push_back(std::u16string(1000, u'x'));
  lines.push_back(u")");
  SetText(lines);
  Highlight();
  EXPECT_EQ(FindBracePair(buffer, highlighter.get(), {0, 0}, 20000), (BracePair{{0, 0}, {11, 0}}));
  EXPECT_EQ(FindBracePair(buffer, highlighter.get(), {0, 0}, 5000), std::nullopt);
  EXPECT_EQ(FindBracePair(buffer, highlighter.get(), {11, 1}, 20000), (BracePair{{11, 0}, {0, 0}}));
  EXPECT_EQ(FindBracePair(buffer, highlighter.get(), {11, 1}, 5000), std::nullopt);
  // Inside one long line too.
  SetText({u"(" + std::u16string(100000, u'x') + u")"});
  Highlight();
  EXPECT_EQ(FindBracePair(buffer, highlighter.get(), {0, 0}, 1000), std::nullopt);
  // The budget used when none is passed reaches past 100,000 units on one line.
  EXPECT_EQ(FindBracePair(buffer, highlighter.get(), {0, 0}), (BracePair{{0, 0}, {0, 100001}}));
}

}  // namespace
}  // namespace kastrell::test
