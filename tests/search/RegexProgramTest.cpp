/*
 * Tests the regex engine through tables of rows, each compiled, run and turned by Render into a
 * short string compared with the expected one. Captures live in the RegexProgram after a search,
 * so Render must read the same program that just ran, before it is used again. The groups cover
 * syntax and matching through RegexSearch, compile errors with kind, place and text, the
 * line-aware RegexFind and RegexFindLast (also before a limit), recompilation, template expansion
 * and the step budget. The budget tests show that one RegexBudget shared by several calls bounds a
 * whole operation, while a null budget gives each call its own.
 */
#include "search/RegexProgram.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/StringIds.h"
#include "platform/Strings.h"
#include "platform/Utf.h"
#include "support/PlatformTest.h"

namespace kastrell {
namespace {

// "start-end" of the match and " \N=start-end" for each set capture, "none",
// "error" or "too complex".
std::string Render(const RegexProgram& prog, const RegexResult& r) {
  // The four non-found statuses become fixed words and return at once, so captures are never read
  // for them.
  switch (r.status) {
    case RegexStatus::NotFound: return "none";
    case RegexStatus::BadPattern: return "error";
    case RegexStatus::TooComplex: return "too complex";
    case RegexStatus::Stopped: return "stopped";
    case RegexStatus::Found: break;
  }
  // The end is start plus length, so "a.c" found at 0 with length 3 in "abc" renders as "0-3".
  std::string s = std::to_string(r.start) + "-" + std::to_string(r.start + r.length);
  // Index 0 is skipped, since the start-end pair already shows the whole match; the rows render at
  // most nine groups, \1 through \9.
  for (int i = 1; i < kRegexCaptures; ++i) {
    // Unset captures are left out, which tells "(ab)?c" on "c" ("0-1", group absent) apart from
    // "()b" on "b" ("0-1 \1=0-0", group set but empty).
    if (!prog.captureSet(i)) continue;
    s += " \\" + std::to_string(i) + "=" + std::to_string(prog.captureStart(i)) + "-" +
         std::to_string(prog.captureEnd(i));
  }
  // Marks a match that the engine flags as a line end, such as "$" alone on "ab\r\ncd" covering
  // the CR LF as "2-4 line-end".
  if (r.lineEnd) s += " line-end";
  return s;
}

// One RegexSearch case: a pattern, its flags, a text searched from offset 0 and the Render string
// expected.
struct SearchRow {
  const char* name;
  std::u16string pattern;
  const char* flags;  // "i": ignore case; "m": text start is not a line start
  std::u16string text;
  const char* expected;
};

// The row's pattern compiled and searched in its text from the start, rendered.
std::string Search(const SearchRow& row) {
  // A fresh program for each row, so no capture or state from an earlier pattern can show up in
  // this one's rendering.
  RegexProgram prog;
  const std::string flags = row.flags;
  RegexResult r;
  // A pattern that fails to compile is reported as BadPattern without searching, so such rows
  // expect "error".
  if (!RegexCompile(prog, row.pattern)) {
    r.status = RegexStatus::BadPattern;
  } else {
    // The fourth argument is true (match case) unless the flags hold "i"; the fifth is true (text
    // start is a line start) unless they hold "m".
    r = RegexSearch(prog, row.text, 0, flags.find('i') == std::string::npos, flags.find('m') == std::string::npos);
  }
  return Render(prog, r);
}

class RegexSearchTable : public test::PlatformTest {};

// The basic syntax: dot and negated classes against CR and LF, groups under repeats, rejected
// closures, bracket rules, case folding, line anchors, escapes, NUL units and backtracking order.
TEST_F(RegexSearchTable, Rows) {
  const SearchRow rows[] = {
      {"dot matches a unit", u"a.c", "", u"abc", "0-3"},
      {"dot never matches CR", u"a.c", "", u"a\rc", "none"},
      {"dot never matches LF", u"a.c", "", u"a\nc", "none"},
      {"negated class never matches LF", u"[^x]", "", u"\n", "none"},
      {"negated class skips CR LF", u"[^x]", "", u"\r\ny", "2-3"},
      {"star on a group repeats it", u"(ab)*c", "", u"xababc", "1-6 \\1=3-5"},
      {"star on a group may match zero times", u"(ab)*c", "", u"c", "0-1"},
      {"plus on a group keeps the last iteration", u"(ab)+", "", u"xababa", "1-5 \\1=3-5"},
      {"optional group absent", u"(ab)?c", "", u"c", "0-1"},
      {"optional group present", u"(ab)?c", "", u"abc", "0-3 \\1=0-2"},
      {"double closure fails", u"x**", "", u"x", "error"},
      {"closure after nothing fails", u"+a", "", u"a", "error"},
      {"closure after a closure fails", u"a?*", "", u"a", "error"},
      {"star on an empty-matching group fails", u"(a?)*", "", u"a", "error"},
      {"plus on an anchor fails", u"^+", "", u"a", "error"},
      {"empty alternative", u"a|", "", u"b", "0-0"},
      {"empty group", u"()b", "", u"b", "0-1 \\1=0-0"},
      {"reversed range fails", u"[z-a]", "", u"a", "error"},
      {"closing bracket first is a member", u"[]a]", "", u"x]", "1-2"},
      {"hyphen last is a member", u"[a-]", "", u"x-", "1-2"},
      {"negated closing bracket first", u"[^]a]", "", u"]ab", "2-3"},
      {"negated hyphen first", u"[^-a]", "", u"-ab", "2-3"},
      {"negated hyphen last", u"[^a-]", "", u"a-b", "2-3"},
      {"dot inside brackets is literal", u"[.]", "", u"ab.", "2-3"},
      {"dot inside brackets matches no letter", u"[.]", "", u"ab", "none"},
      {"range", u"[b-d]+", "", u"abcde", "1-4"},
      {"missing bracket fails", u"[abc", "", u"a", "error"},
      {"trailing backslash fails", u"ab\\", "", u"ab", "error"},
      {"unclosed group fails", u"(ab", "", u"ab", "error"},
      {"unopened group fails", u"ab)", "", u"ab", "error"},
      {"nine groups compile", u"(a)(b)(c)(d)(e)(f)(g)(h)(i)", "", u"abcdefghi",
       "0-9 \\1=0-1 \\2=1-2 \\3=2-3 \\4=3-4 \\5=4-5 \\6=5-6 \\7=6-7 \\8=7-8 \\9=8-9"},
      {"ten groups fail", u"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)", "", u"abcdefghij", "error"},
      {"ignoring case beyond ASCII", u"\u00C4B", "i", u"x\u00E4b", "1-3"},
      {"ignoring case in a class", u"[\u00C4-\u00C6]+", "i", u"\u00E4\u00E5\u00C6", "0-3"},
      {"class first ignoring case", u"[a-c]x", "i", u"QBX", "1-3"},
      {"units that upper-case alike match ignoring case", u"i", "i", u"x\u0131", "1-2"},
      {"literal first ignoring case", u"ab", "i", u"xAB", "1-3"},
      {"case kept", u"\u00C4B", "", u"\u00E4b", "none"},
      {"ignoring case in a negated class", u"[^a]", "i", u"Ab", "1-2"},
      {"line start after CR LF", u"^x", "m", u"ab\r\nx", "4-5"},
      {"no line start at a text start that is none", u"^x", "m", u"x", "none"},
      {"text start is a line start", u"^x", "", u"x", "0-1"},
      {"line start in a later alternative", u"x|^y", "", u"ab\r\ny", "4-5"},
      {"line start inside a group", u"(^y)", "", u"a\r\ny", "3-4 \\1=3-4"},
      {"line start alone is not after CR", u"^y", "", u"a\ry", "none"},
      {"dollar is the text end", u"a$", "", u"a\r\na", "3-4"},
      {"backslash n is CR LF", u"a\\nb", "", u"a\r\nb", "0-4"},
      {"backslash n never matches a lone LF", u"a\\nb", "", u"a\nb", "none"},
      {"backslash n in a class", u"[\\n]+", "", u"x\r\n", "1-3"},
      {"backslash t is TAB", u"a\\tb", "", u"a\tb", "0-3"},
      {"escaped dot", u"a\\.b", "", u"axb a.b", "4-7"},
      {"escaped backslash", u"a\\\\b", "", u"a\\b", "0-3"},
      {"escaped star", u"a\\*", "", u"aa*", "1-3"},
      {"NUL in a literal", std::u16string(u"a\0b", 3), "", std::u16string(u"xa\0b", 4), "1-4"},
      {"NUL in a class", std::u16string(u"[\0]", 3), "", std::u16string(u"x\0", 2), "1-2"},
      {"NUL not matched by a shorter literal", std::u16string(u"a\0b", 3), "", u"ab", "none"},
      {"greedy star backs off", u"a*ab", "", u"aaab", "0-4"},
      {"run before a closure is split", u"abc*", "", u"abccd", "0-4"},
      {"run before a closure without the unit", u"abc*", "", u"abd", "0-2"},
      {"alternatives in order", u"(a|ab)(c|bcd)", "", u"abcd", "0-4 \\1=0-1 \\2=1-4"},
      {"inner capture kept from an earlier iteration", u"((a)|b)+", "", u"ab", "0-2 \\1=1-2 \\2=0-1"},
      {"leftmost match wins", u"b+|a", "", u"xab", "1-2"},
      {"empty pattern matches empty", u"", "", u"abc", "0-0"},
      {"optional dollar", u"a$?", "", u"ab", "0-1"},
  };
  // Each row is checked on its own and named on failure, so one wrong row does not hide the
  // others.
  for (const SearchRow& row : rows) EXPECT_EQ(Search(row), row.expected) << row.name;
}

// The escapes, boundaries, counts, lazy repeats and non-capturing groups,
// alone and with groups, alternatives and case folding.
TEST_F(RegexSearchTable, NewSyntax) {
  // Each row here uses one of the escapes, boundaries, counts, lazy repeats or non-capturing
  // groups, sometimes combined with groups, alternatives or case folding.
  const SearchRow rows[] = {
      {"\\w is a class, not the letter w", u"a\\wc", "", u"awc abc", "0-3"},
      {"\\d is a class, not the letter d", u"\\d", "", u"d7", "1-2"},
      {"digits", u"\\d+", "", u"ab123c", "2-5"},
      {"ASCII digits only", u"\\d", "", u"\u0663\uFF13x", "none"},
      {"not digits never take a line break", u"\\D+", "", u"12ab\r\ncd", "2-4"},
      {"word units", u"\\w+", "", u"  foo_1 ", "2-7"},
      {"letters beyond ASCII are word units", u"\\w+", "", u"-caf\u00e9\u4e2d-", "1-6"},
      {"a combining mark is a word unit", u"\\w+", "", u"e\u0301!", "0-2"},
      {"a symbol is not", u"\\w+", "", u"\u20ac\u00b2", "none"},
      {"not word units never take a line break", u"\\W+", "", u"ab, \r\ncd", "2-4"},
      {"blanks take line breaks", u"\\s+", "", u"a \t\r\n\v\fb", "1-7"},
      {"no-break space is no blank", u"\\s", "", u"\u00a0", "none"},
      {"not blanks", u"\\S+", "", u" ab\r\n", "1-3"},
      {"class escape in a class", u"[\\d_]+", "", u"x1_2y", "1-4"},
      {"negated class of blanks", u"[^\\s]+", "", u"  ab\r\n", "2-4"},
      {"letters only: not (not word or digit)", u"[^\\W\\d]+", "", u"12ab3", "2-4"},
      {"not word in a class skips CR LF", u"[\\W]+", "", u"a\r\n!", "3-4"},
      {"line break in a class", u"[\\n\\s]+", "", u"a\r\n b", "1-4"},
      {"escaped bracket in a class", u"[\\]x]+", "", u"a]x]", "1-4"},
      {"escaped backslash in a class", u"[\\\\]", "", u"a\\", "1-2"},
      {"escaped caret first in a class", u"[\\^a]+", "", u"x^a", "1-3"},
      {"hyphen after a range is a member", u"[a-c-e]+", "", u"d-ae", "1-4"},
      {"class escapes ignoring case", u"[\\w]+", "i", u"\u00c9t\u00e9!", "0-3"},
      {"word boundary", u"\\bis\\b", "", u"this is", "5-7"},
      {"not a word boundary", u"\\Bis\\b", "", u"this is", "2-4"},
      {"boundary at the text start", u"\\bx", "", u"x", "0-1"},
      {"no boundary inside a word", u"\\B", "", u"ab", "1-1"},
      {"no boundary between letters of two scripts", u"a\\b", "", u"a\u4e2d a", "3-4"},
      {"boundary after a letter beyond ASCII", u"\u00e9\\b", "", u"caf\u00e9!", "3-4"},
      {"no boundary between two word units", u"\\bb", "", u"ab b", "3-4"},
      {"exact count", u"a{3}", "", u"aaaa", "0-3"},
      {"count without maximum", u"a{2,}", "", u"aaaa", "0-4"},
      {"count with maximum", u"a{1,2}", "", u"aaaa", "0-2"},
      {"count of zero", u"x{0}y", "", u"xy", "1-2"},
      {"count takes the last unit of a run", u"ab{2}", "", u"abab abb", "5-8"},
      {"count of a class", u"[0-9]{4}-[0-9]{2}", "", u"on 2024-06", "3-10"},
      {"count of a group keeps its last iteration", u"(a|b){3}", "", u"abb", "0-3 \\1=2-3"},
      {"counted group with a range", u"(ab){2,3}c", "", u"abababc", "0-7 \\1=4-6"},
      {"counted group without maximum", u"(a|b){2,}", "", u"xabba", "1-5 \\1=4-5"},
      {"counted group backs off", u"(ab){1,3}ab", "", u"ababab", "0-6 \\1=2-4"},
      {"group counted zero times is not set", u"(a){0}b", "", u"ab", "1-2"},
      {"bounded count of an empty-matching group", u"(a?){3}", "", u"aa", "0-2 \\1=2-2"},
      {"count of a line break", u"\\n{2}", "", u"a\r\nb\r\n\r\nc", "4-8"},
      {"repeat of a line break takes it whole", u"a\\n+", "", u"a\r\n\r\nb", "0-5"},
      {"counted group ignoring case", u"(AB){2}", "i", u"xabAb", "1-5 \\1=3-5"},
      {"brace without a count is a unit", u"a{", "", u"a{", "0-2"},
      {"brace around letters is a unit", u"a{x}", "", u"a{x}", "0-4"},
      {"count without minimum is units", u"x{,2}", "", u"xx{,2}", "1-6"},
      {"unclosed count is units", u"a{2", "", u"aa{2", "1-4"},
      {"a count with three numbers is units", u"a{1,2,3}", "", u"a{1,2,3}", "0-8"},
      {"escaped brace", u"a\\{2}", "", u"aa{2}", "1-5"},
      {"lazy plus", u"a+?", "", u"aaa", "0-1"},
      {"lazy star before a literal", u"a*?b", "", u"aab", "0-3"},
      {"lazy tag", u"<.+?>", "", u"<a><b>", "0-3"},
      {"greedy tag", u"<.+>", "", u"<a><b>", "0-6"},
      {"lazy optional", u"a??b", "", u"ab", "0-2"},
      {"lazy optional prefers nothing", u"a??", "", u"a", "0-0"},
      {"lazy count", u"a{2,4}?", "", u"aaaa", "0-2"},
      {"lazy count grows for what follows", u"a{1,4}?b", "", u"aaab", "0-4"},
      {"lazy count stops at its maximum", u"a{1,2}?b", "", u"aaab", "1-4"},
      {"lazy group", u"(ab)+?", "", u"abab", "0-2 \\1=0-2"},
      {"lazy group with alternatives", u"(a|ab)*?c", "", u"abc", "0-3 \\1=0-2"},
      {"lazy group takes as few as it can", u"(?:ab)*?x", "", u"ababx", "0-5"},
      {"lazy class ignoring case", u"[a-c]+?X", "i", u"ABCx", "0-4"},
      {"non-capturing group", u"(?:ab)+(c)", "", u"ababc", "0-5 \\1=4-5"},
      {"non-capturing alternatives", u"x(?:a|bc)y", "", u"xbcy", "0-4"},
      {"empty non-capturing group", u"a(?:)b", "", u"ab", "0-2"},
      {"non-capturing groups do not count as tagged",
       u"(?:x)(a)(b)(c)(d)(e)(f)(g)(h)(?:y)(i)", "", u"xabcdefghyi",
       "0-11 \\1=1-2 \\2=2-3 \\3=3-4 \\4=4-5 \\5=5-6 \\6=6-7 \\7=7-8 \\8=8-9 \\9=10-11"},
      {"backslash before a digit is the digit", u"\\1", "", u"a1", "1-2"},
      {"backslash before a letter beyond ASCII is the letter", u"\\\u00e9", "", u"\u00e9", "0-1"},
  };
  // Same check as the basic table: Render output against the expected string, named by the row.
  for (const SearchRow& row : rows) EXPECT_EQ(Search(row), row.expected) << row.name;
}

// Patterns that do not compile, with the kind of error, where it is and the
// text it names.
TEST_F(RegexSearchTable, CompileErrors) {
  // One failing pattern: the error kind, the position of the offending text in the pattern, and
  // that text as the error must report it.
  struct Row {
    const char* name;
    std::u16string pattern;
    RegexErrorKind kind;
    std::size_t position;
    std::u16string text;
  };
  // Ten "(a)" groups, three units each, so the tenth opener, the one over the limit, sits at 9 * 3
  // = 27, the position the row expects.
  std::u16string tenGroups;
  for (int i = 0; i < 10; ++i) tenGroups += u"(a)";
  // One more "(?:" opener than kRegexMaxNesting allows; with three units per opener the failing
  // one starts at 3 * kRegexMaxNesting.
  std::u16string tooDeep;
  for (int i = 0; i <= kRegexMaxNesting; ++i) tooDeep += u"(?:";
  using K = RegexErrorKind;
  // The positions count units from 0; for example "a{2}{3}" reports DoubleRepeat at 4, where the
  // second count begins.
  const Row rows[] = {
      {"unknown escape", u"a\\qb", K::UnknownEscape, 1, u"\\q"},
      {"escape of another dialect", u"\\x41", K::UnknownEscape, 0, u"\\x"},
      {"property escape", u"\\p{L}", K::UnknownEscape, 0, u"\\p"},
      {"carriage return escape", u"a\\r", K::UnknownEscape, 1, u"\\r"},
      {"unknown escape in a class", u"[a\\q]", K::UnknownEscape, 2, u"\\q"},
      {"boundary in a class", u"[\\b]", K::UnknownEscape, 1, u"\\b"},
      {"trailing backslash", u"ab\\", K::TrailingBackslash, 2, u"\\"},
      {"backslash ending a class", u"[a\\", K::MissingBracket, 0, u"["},
      {"count too large", u"a{1001}", K::CountTooLarge, 1, u"{1001}"},
      {"maximum too large", u"a{2,1001}", K::CountTooLarge, 1, u"{2,1001}"},
      {"count far too large", u"a{99999999999999999999999}", K::CountTooLarge, 1, u"{99999999999999999999999}"},
      {"count out of order", u"a{3,2}", K::CountOutOfOrder, 1, u"{3,2}"},
      {"count after a count", u"a{2}{3}", K::DoubleRepeat, 4, u"{3}"},
      {"star after a star", u"x**", K::DoubleRepeat, 2, u"*"},
      {"question mark after a lazy repeat", u"a*??", K::DoubleRepeat, 3, u"?"},
      {"plus after a star", u"a*+", K::DoubleRepeat, 2, u"+"},
      {"count after a lazy one", u"a{2}?{3}", K::DoubleRepeat, 5, u"{3}"},
      {"unknown group", u"(?x)", K::UnknownGroup, 0, u"(?x"},
      {"look-ahead", u"a(?=b)", K::UnknownGroup, 1, u"(?="},
      {"group mark at the end", u"a(?", K::UnknownGroup, 1, u"(?"},
      {"unclosed non-capturing group", u"(?:ab", K::MissingParen, 0, u"(?:"},
      {"unclosed group", u"x(ab", K::MissingParen, 1, u"("},
      {"unclosed outer group", u"a(b(c)", K::MissingParen, 1, u"("},
      {"unopened group", u"ab)", K::UnmatchedParen, 2, u")"},
      {"missing bracket", u"x[abc", K::MissingBracket, 1, u"["},
      {"reversed range", u"[z-a]", K::BadRange, 1, u"z-a"},
      {"range from a class escape", u"[\\d-z]", K::BadRange, 1, u"\\d-z"},
      {"range to a line break", u"[a-\\n]", K::BadRange, 1, u"a-\\n"},
      {"ten groups", tenGroups, K::TooManyGroups, 27, u"("},
      {"repeat at the start", u"*a", K::NothingToRepeat, 0, u"*"},
      {"repeat after a bar", u"a|+b", K::NothingToRepeat, 2, u"+"},
      {"repeat at a group start", u"(?a)", K::UnknownGroup, 0, u"(?a"},
      {"count at the start", u"{2}a", K::NothingToRepeat, 0, u"{2}"},
      {"star of an empty-matching group", u"(a?)*", K::RepeatOfEmpty, 4, u"*"},
      {"plus of a boundary", u"\\b+", K::RepeatOfEmpty, 2, u"+"},
      {"open count of an empty-matching group", u"(a?){2,}", K::RepeatOfEmpty, 4, u"{2,}"},
      {"lazy star of an anchor", u"^*?", K::RepeatOfEmpty, 1, u"*?"},
      {"nesting too deep", tooDeep, K::TooDeep, 3 * std::size_t(kRegexMaxNesting), u"("},
  };
  // Every row goes through the same checks: compile result, compiled state, error kind, position
  // and text, the shown message, and RegexFind.
  for (const Row& row : rows) {
    RegexProgram prog;
    EXPECT_FALSE(RegexCompile(prog, row.pattern)) << row.name;
    // A failed compile must leave the program not compiled, not holding an earlier or partial
    // program.
    EXPECT_FALSE(prog.compiled()) << row.name;
    // The kinds are compared as ints, so a mismatch prints as two numbers.
    EXPECT_EQ(int(prog.error().kind), int(row.kind)) << row.name;
    EXPECT_EQ(prog.error().position, row.position) << row.name;
    EXPECT_EQ(Utf16ToUtf8(prog.error().text), Utf16ToUtf8(row.text)) << row.name;
    // The text the find dialog shows names the offending text and its place.
    const std::string shown = RegexErrorText(prog.error());
    // The shown message holds the position counted from one: "a\qb", with its error at 1, must
    // mention "2".
    EXPECT_NE(shown.find(std::to_string(row.position + 1)), std::string::npos) << row.name << ": " << shown;
    if (row.kind == K::UnknownEscape) {
      // For unknown escapes only, the message must also quote the escape itself, such as "\q".
      EXPECT_NE(shown.find(Utf16ToUtf8(row.text)), std::string::npos) << row.name << ": " << shown;
    }
    // RegexFind compiles the pattern it is given into the program, so the same bad pattern must
    // yield BadPattern through that entry point too.
    EXPECT_EQ(RegexFind(prog, u"ab", 0, row.pattern, true, true).status, RegexStatus::BadPattern) << row.name;
  }
  // Deep nesting within the limit compiles; so does the largest count.
  std::u16string deep;
  // Exactly kRegexMaxNesting openers, closed again around "a", is the deepest nesting that must
  // compile.
  for (int i = 0; i < kRegexMaxNesting; ++i) deep += u"(?:";
  deep += u"a";
  for (int i = 0; i < kRegexMaxNesting; ++i) deep += u")";
  RegexProgram prog;
  EXPECT_TRUE(RegexCompile(prog, deep));
  // A successful compile leaves the error kind at None, even on a program that has just failed.
  EXPECT_EQ(prog.error().kind, RegexErrorKind::None);
  // 1000 is the largest count accepted; "a{1001}" is CountTooLarge in the error table.
  ASSERT_TRUE(RegexCompile(prog, u"(a|b){1000}"));
  // On 1000 "a" units every iteration takes one, and the capture keeps only the last, 999-1000.
  EXPECT_EQ(Render(prog, RegexSearch(prog, std::u16string(1000, u'a'), 0, true, true)), "0-1000 \\1=999-1000");
}

// One RegexFind case: the search starts at offset "from", but the units before it still count as
// context for anchors and boundaries.
struct FindRow {
  const char* name;
  std::u16string pattern;
  std::u16string text;
  std::size_t from;
  const char* expected;
};

class RegexFindTable : public test::PlatformTest {};

TEST_F(RegexFindTable, Rows) {
  // RegexFind differs from RegexSearch: a trailing "$" may match before a line break, "$" alone
  // takes the CR LF as a line-end match, empty matches are passed over in favor of later ones, and
  // an empty match at the very end counts as none.
  const FindRow rows[] = {
      {"trailing dollar before a line break", u"end$", u"the end\r\nx", 0, "4-7"},
      {"trailing dollar at the text end", u"end$", u"the end", 0, "4-7"},
      {"dollar alone is a line end", u"$", u"ab\r\ncd", 0, "2-4 line-end"},
      {"empty match at the very end is none", u"$", u"ab", 0, "none"},
      {"empty line", u"^$", u"a\r\n\r\nb", 1, "3-5 line-end"},
      {"line break before a trailing dollar is kept", u"a\\n$", u"a\r\n", 0, "0-3"},
      {"line break before a trailing dollar mid-text", u"a\\n$", u"a\r\n\r\nb", 0, "0-3"},
      {"escaped dollar is literal", u"a\\$", u"a$\r\n", 0, "0-2"},
      {"escaped backslash then dollar anchors", u"\\\\$", u"a\\\r\nb", 0, "1-2"},
      {"nine groups and a dollar", u"(a)(b)(c)(d)(e)(f)(g)(h)(i)$", u"abcdefghi\r\n", 0,
       "0-9 \\1=0-1 \\2=1-2 \\3=2-3 \\4=3-4 \\5=4-5 \\6=5-6 \\7=6-7 \\8=7-8 \\9=8-9"},
      {"empty first match does not hide a later one", u"x*", u"abxx", 0, "2-4"},
      {"empty matches around a line break are skipped", u"x*", u"a\r\nbxx", 0, "4-6"},
      {"only empty matches", u"x*", u"a\r\nb", 0, "none"},
      {"caret pattern may match empty", u"^", u"ab", 0, "0-0"},
      {"start inside CR LF takes the CR", std::u16string(u"\nb", 2), u"a\r\nb", 0, "1-4"},
      {"search from a column keeps the line context", u"^b", u"ab", 1, "none"},
      {"search from a line start", u"^b", u"a\r\nb", 1, "3-4"},
      {"a boundary sees the unit before the search start", u"\\bb", u"ab b", 1, "3-4"},
      {"not a boundary there either", u"\\Bb\\w*", u"abc", 1, "1-3"},
      {"empty pattern", u"", u"abc", 0, "none"},
      {"empty text", u"a", u"", 0, "none"},
      {"bad pattern", u"a(", u"a", 0, "error"},
  };
  for (const FindRow& row : rows) {
    RegexProgram prog;
    // Case is matched and the text start counts as a line start for every row here.
    RegexResult r = RegexFind(prog, row.text, row.from, row.pattern, true, true);
    EXPECT_EQ(Render(prog, r), row.expected) << row.name;
  }
}

// RegexFindLast returns the last match of the text, searching from offset 0.
TEST_F(RegexFindTable, FindLast) {
  struct Row {
    const char* name;
    std::u16string pattern, text;
    const char* expected;
  };
  // Empty matches do not count: "x*" on "xxab" has a last non-empty match at "1-2", the match
  // starting at the second "x".
  const Row rows[] = {
      {"last of several", u"a(.)", u"ab ac", "3-5 \\1=4-5"},
      {"caret pattern finds its last line", u"^a", u"ab\r\nab", "4-5"},
      {"line start in an alternative", u"x|^y", u"y\r\nyx", "4-5"},
      {"no match", u"q", u"ab", "none"},
      {"empty matches do not count", u"x*", u"xxab", "1-2"},
      {"line end", u"b$", u"ab\r\nab\r\n", "5-6"},
      {"empty line end", u"$", u"ab\r\nab\r\n", "6-8 line-end"},
      {"bad pattern", u"[a", u"ab", "error"},
      {"never a line start mid-line", u"^b", u"abab", "none"},
  };
  for (const Row& row : rows) {
    RegexProgram prog;
    // Case is matched and the text start is a line start for every row.
    RegexResult r = RegexFindLast(prog, row.text, 0, row.pattern, true, true);
    EXPECT_EQ(Render(prog, r), row.expected) << row.name;
  }
}

// RegexFindLast with a limit: a match must end at or before it, while anchors still see the units
// after it.
TEST_F(RegexFindTable, FindLastBeforeALimit) {
  struct Row {
    const char* name;
    std::u16string pattern, text;
    std::size_t limit;
    const char* expected;
  };
  // The text after the limit stays context: a match must end by the limit,
  // and "$" sees what really follows.
  const Row rows[] = {
      {"a match that ends at the limit", u"abc", u"abc abc", 7, "4-7"},
      {"one that runs past it is skipped", u"abc", u"abc abc", 6, "0-3"},
      {"greedy matches are not cut", u"a.*", u"ab ab", 4, "none"},
      {"dollar sees the text after the limit", u"b$", u"ab\r\ncd", 2, "1-2"},
      {"not a line end before the limit", u"b$", u"abx", 2, "none"},
      {"a line end match needs its line break", u"$", u"ab\r\ncd", 2, "none"},
      {"an empty match at the limit is none", u"^", u"ab\r\ncd", 4, "0-0"},
  };
  for (const Row& row : rows) {
    RegexProgram prog;
    // The seventh argument is a null budget; the eighth is the limit. For "abc" in "abc abc" with
    // limit 6, the second match ends at 7 and is skipped, leaving "0-3".
    RegexResult r = RegexFindLast(prog, row.text, 0, row.pattern, true, true, nullptr, row.limit);
    EXPECT_EQ(Render(prog, r), row.expected) << row.name;
  }
}

TEST_F(RegexFindTable, PatternsThatCanMatchALineBreak) {
  // Each pattern with whether the compiled program can match CR or LF: escapes such as "\s" and
  // "\n", raw CR and LF, or a range spanning them, such as "[\t-z]".
  const std::pair<std::u16string, bool> rows[] = {
      {u"abc", false}, {u"a.c", false}, {u"[^x]+", false}, {u"a$", false}, {u"^a", false},
      {u"a\\nb", true}, {u"a\nb", true}, {u"[\n]", true}, {u"[\t-z]", true}, {u"a\rb", true},
      {u"a\\sb", true}, {u"[x\\s]", true}, {u"\\S+", false}, {u"\\W\\D", false}, {u"[^\\s]", false},
      {u"[\\W]", false}, {u"\\w+\\b", false},
  };
  for (const auto& [pattern, spans] : rows) {
    RegexProgram prog;
    ASSERT_TRUE(RegexCompile(prog, pattern, true));
    // The pattern is narrowed unit by unit to bytes for the failure message.
    EXPECT_EQ(prog.matchesLineBreak(), spans) << std::string(pattern.begin(), pattern.end());
  }
}

// RegexFind keeps the compiled program and its source, compiling again only when the pattern text
// differs.
TEST_F(RegexFindTable, RecompilesOnlyWhenThePatternChanges) {
  RegexProgram prog;
  // The first call compiles "a(b)" into the empty program and searches it.
  ASSERT_TRUE(RegexFind(prog, u"xab", 0, u"a(b)", true, true).found());
  EXPECT_EQ(prog.source(), u"a(b)");
  // The capture text is read from the program after the call has returned.
  EXPECT_EQ(prog.captureText(1), u"b");
  // A different pattern through the same program is compiled afresh, so \1 is now "a".
  EXPECT_EQ(Render(prog, RegexFind(prog, u"ab", 0, u"(a)b", true, true)), "0-2 \\1=0-1");
  // A program compiled without the trailing "$" rule is compiled again for RegexFind.
  ASSERT_TRUE(RegexCompile(prog, u"a$"));
  // "0-1" shows the trailing "$" matching before the CR LF, which RegexFind allows; RegexSearch
  // treats "$" as the text end only.
  EXPECT_EQ(Render(prog, RegexFind(prog, u"a\r\n", 0, u"a$", true, true)), "0-1");
}

class RegexExpandTest : public test::PlatformTest {};

// RegexExpand builds replacement text from the last search's match and captures.
TEST_F(RegexExpandTest, Templates) {
  RegexProgram prog;
  std::u16string text = u"xabbc";
  ASSERT_TRUE(RegexCompile(prog, u"a(b+)c"));
  // The search finds "abbc" at 1 with \1 = "bb"; the rows below depend on those values.
  ASSERT_TRUE(RegexSearch(prog, text, 0, true, true).found());
  // The captures are copies: editing the text before expanding changes nothing.
  text.assign(u"zzzzz");
  struct Row { std::u16string templ, expected; };
  // "&" and "\0" give the whole match and "\&" a literal "&"; "\n" gives CR LF; the unset "\2" is
  // empty; an unknown escape, a trailing backslash and the "1" after "\\" stay as written.
  const Row rows[] = {
      {u"<\\1>", u"<bb>"},      {u"&-\\0", u"abbc-abbc"}, {u"\\&", u"&"},  {u"\\q", u"\\q"},
      {u"\\n", u"\r\n"},        {u"\\t", u"\t"},          {u"\\\\", u"\\"}, {u"\\2", u""},
      {u"end\\", u"end\\"},     {u"", u""},               {u"\\\\1", u"\\1"},
  };
  for (const Row& row : rows) {
    // Expansion succeeds for every template here, since the program holds a match.
    std::optional<std::u16string> out = RegexExpand(prog, row.templ);
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(Utf16ToUtf8(*out), Utf16ToUtf8(row.expected)) << Utf16ToUtf8(row.templ);
  }
  RegexProgram none;
  // A program that was never compiled or searched gives no expansion at all, not an empty string.
  EXPECT_FALSE(RegexExpand(none, u"&").has_value());
}

class RegexBudgetTest : public test::PlatformTest {};

TEST_F(RegexBudgetTest, CatastrophicPatternsStop) {
  // The TooComplex outcome has a message string for the user; it must not be empty.
  EXPECT_FALSE(LoadString(ids::kRegexTooComplex).empty());
  // 25 optional units before 25 required ones: 2^25 ways to fail.
  std::u16string pattern;
  for (int i = 0; i < 25; ++i) pattern += u"a?";
  for (int i = 0; i < 25; ++i) pattern += u"a";
  // Only 24 units against 25 required ones, so no match exists and every way of spending the
  // optional units is tried.
  std::u16string text(24, u'a');
  RegexProgram prog;
  ASSERT_TRUE(RegexCompile(prog, pattern));
  prog.setStepBudget(20'000'000);  // a tenth of the default: the same stop, sooner
  // The search must give up with TooComplex rather than run on or report NotFound.
  EXPECT_EQ(RegexSearch(prog, text, 0, true, true).status, RegexStatus::TooComplex);

  // A closure that scans to the end of a long line at every start position.
  std::u16string line = u"q" + std::u16string(1 << 20, u'a');
  ASSERT_TRUE(RegexCompile(prog, u"[a-z]+q"));
  // The smaller budget is still more than enough for a few starts, but not for the whole line.
  prog.setStepBudget(5'000'000);
  // Each of the three entry points must stop with TooComplex on this line.
  EXPECT_EQ(RegexSearch(prog, line, 0, true, true).status, RegexStatus::TooComplex);
  EXPECT_EQ(RegexFind(prog, line, 0, u"[a-z]+q", true, true).status, RegexStatus::TooComplex);
  EXPECT_EQ(RegexFindLast(prog, line, 0, u"[a-z]+q", true, true).status, RegexStatus::TooComplex);
}

// All matches of one operation draw from one budget: a pattern that costs a
// little per match cannot run for the square of the text's length.
TEST_F(RegexBudgetTest, OneBudgetForAllMatchesOfAnOperation) {
  const std::u16string text(4000, u'a');
  // Each match first runs "a*" to the end of the text looking for "b", then falls back to the
  // second alternative and matches one "a".
  const std::u16string pattern = u"a*b|a";  // every match first scans to the end for a "b"
  RegexProgram prog;
  // About 4000 steps a search, as the comment says, fit this budget alone; 4000 searches of them
  // do not.
  prog.setStepBudget(100'000);  // one search fits easily, all 4000 of them do not
  ASSERT_EQ(RegexFind(prog, text, 0, pattern, true, true).status, RegexStatus::Found);
  // Returns the number of matches, or its negative when the budget ran out, so the sign gives the
  // outcome and the size how far the loop got.
  auto run = [&](RegexBudget* budget) {
    int found = 0;
    for (std::size_t from = 0; from < text.size();) {
      RegexResult r = RegexFind(prog, text, from, pattern, true, true, budget);
      if (r.status == RegexStatus::TooComplex) return -found;
      if (!r.found()) break;
      ++found;
      // Each match has length one here, so the loop moves one unit per match.
      from = r.start + r.length;
    }
    return found;
  };
  // A null budget gives each RegexFind call its own, so all 4000 single-unit matches are found.
  EXPECT_EQ(run(nullptr), 4000) << "without an operation budget each search has its own";
  // One budget shared by every call of the loop, so their steps add up.
  RegexBudget budget(prog);
  int found = run(&budget);
  EXPECT_LT(found, 0) << "the operation should have stopped with TooComplex";
  // More than five matches must be found before the shared budget runs out.
  EXPECT_GT(-found, 5);
  // Running out leaves nothing remaining in the shared budget.
  EXPECT_EQ(budget.remaining, 0u);
}

// Every match of a find-all loop under one budget: the number found, or -1
// when the budget ran out.
long FindAll(RegexProgram& prog, std::u16string_view text, std::u16string_view pattern, RegexBudget& budget) {
  // Counts matches until none is left; returns -1 as soon as a call reports TooComplex.
  long found = 0;
  for (std::size_t from = 0; from < text.size();) {
    RegexResult r = RegexFind(prog, text, from, pattern, true, true, &budget);
    if (r.status == RegexStatus::TooComplex) return -1;
    if (!r.found()) break;
    ++found;
    // The loop moves at least one unit, so an empty match never makes it search the same place
    // forever.
    from = r.start + std::max<std::size_t>(r.length, 1);
  }
  return found;
}

// A pattern that backtracks without end stops after the budget's capacity,
// whether the run of text it works on is short or ten times longer: the
// budget does not grow with the text.
TEST_F(RegexBudgetTest, OneStartCannotSpendMoreThanTheCapacity) {
  const std::u16string pattern = u"(a|aa)*c";
  RegexProgram prog;
  ASSERT_TRUE(RegexCompile(prog, pattern, true));
  // The budget's capacity is read here before setStepBudget runs, so it equals the constant
  // kRegexStepCapacity.
  EXPECT_EQ(RegexBudget(prog).capacity, kRegexStepCapacity);
  prog.setStepBudget(2'000'000);
  std::uint64_t spent[2] = {};
  for (int i = 0; i < 2; ++i) {
    // 100000 units, then ten times as many; the trailing "bc" means "c" is never reached by the
    // "a" alternatives, so backtracking has no end.
    const std::u16string text = std::u16string(i == 0 ? 100'000 : 1'000'000, u'a') + u"bc";
    RegexBudget budget(prog);
    EXPECT_EQ(RegexFind(prog, text, 0, pattern, true, true, &budget).status, RegexStatus::TooComplex);
    // Spending may exceed the capacity by at most one step before the stop.
    EXPECT_LE(budget.spent, budget.capacity + 1);
    EXPECT_EQ(budget.remaining, 0u);
    spent[i] = budget.spent;
  }
  // The same spending on both texts shows that the amount a start may spend does not grow with the
  // length of the text.
  EXPECT_EQ(spent[0], spent[1]);
}

// Many short runs, each too costly for what the search regains by moving
// past it: the operation stops after at most the capacity and the refill of
// the text it passed.
TEST_F(RegexBudgetTest, AnOperationStopsWithinTheCapacityAndItsRefill) {
  std::u16string text;
  // 3000 lines of 20 "a" units, a "b" and CR LF, then a final "c": each line ends in a failing
  // backtrack.
  for (int i = 0; i < 3000; ++i) text += std::u16string(20, u'a') + u"b\r\n";
  text += u"c";
  RegexProgram prog;
  prog.setStepBudget(1'000'000);
  ASSERT_TRUE(RegexCompile(prog, u"(a|aa)*c", true));
  RegexBudget budget(prog);
  // -1: the loop stops with TooComplex instead of running through all the lines.
  EXPECT_EQ(FindAll(prog, text, u"(a|aa)*c", budget), -1);
  // The bound is the capacity plus kRegexStepsPerUnit for each unit of text the search moved past,
  // plus one step.
  EXPECT_LE(budget.spent, budget.capacity + kRegexStepsPerUnit * text.size() + 1);
}

// Ordinary searches spend less per unit than the budget regains, so they
// never run dry, however small its capacity and however long the text.
TEST_F(RegexBudgetTest, OrdinarySearchesNeverRunDry) {
  std::u16string text;
  const std::u16string line = u"int value_1 = 42; // note";
  // 20000 copies of the line joined by CR LF, with no line break after the last.
  for (int i = 0; i < 20000; ++i) text += (i ? u"\r\n" : u"") + line;
  struct Row {
    std::u16string pattern;
    long expected;
  };
  // Counts per line: "." matches each of the line's units, since dot never takes CR or LF; "\w+"
  // finds "int", "value_1", "42" and "note"; the word pattern finds "int" and "note", because "_"
  // is a word unit.
  const Row rows[] = {
      {u"value", 20000},
      {u".", long(line.size()) * 20000},
      {u"\\w+", 4 * 20000},
      {u"^.*$", 20000},
      {u"\\s*=\\s*\\d+", 20000},
      {u"\\b[a-z]+\\b", 2 * 20000},  // not "value" in "value_1"
      {u"[^;]+?;", 20000},
  };
  for (const Row& row : rows) {
    RegexProgram prog;
    // A budget of 2000 steps is tiny, but each row is expected to find all its matches under it.
    prog.setStepBudget(2000);
    RegexBudget budget(prog);
    EXPECT_EQ(FindAll(prog, text, row.pattern, budget), row.expected) << Utf16ToUtf8(row.pattern);
  }
}

// A class test costs by the size of the class: the same search over a big
// class runs out where one over a small class does not.
TEST_F(RegexBudgetTest, ClassesCostByTheirSize) {
  std::u16string big = u"[";
  // 500 one-unit ranges, from 0x400 upward in steps of 2, plus "a"; the class is far larger than
  // "[ab]".
  for (char16_t u = 0x400; u < 0x400 + 2 * 500; u += 2) big += {u, u'-', char16_t(u)};  // 500 ranges
  big += u"a]*[qz]";
  const std::u16string text(20000, u'a');
  RegexProgram small, large;
  ASSERT_TRUE(RegexCompile(small, u"[ab]*[qz]"));
  ASSERT_TRUE(RegexCompile(large, big));
  for (RegexProgram* p : {&small, &large}) p->setStepBudget(200'000);
  // From 19800 only 200 units remain; the small class gets through and finds nothing.
  EXPECT_EQ(RegexSearch(small, text, 19800, true, true).status, RegexStatus::NotFound);
  // The same search over the big class runs out of the same budget.
  EXPECT_EQ(RegexSearch(large, text, 19800, true, true).status, RegexStatus::TooComplex);
}

TEST_F(RegexBudgetTest, LongLoopsNeedNoMachineStack) {
  std::u16string text;
  // 200000 repeats of "ab", 400000 units, far more loop iterations than a recursion depth would
  // hold.
  for (int i = 0; i < 200000; ++i) text += u"ab";
  RegexProgram prog;
  ASSERT_TRUE(RegexCompile(prog, u"(ab)+$"));
  RegexResult r = RegexSearch(prog, text, 0, true, true);
  ASSERT_TRUE(r.found());
  EXPECT_EQ(r.length, text.size());
  // The capture keeps the last iteration, which starts two units before the end.
  EXPECT_EQ(prog.captureStart(1), text.size() - 2);

  // Backward search over one long run of matches finds the last without
  // searching again after each of them.
  std::u16string run(1 << 20, u'a');
  // Backward search over 2^20 "a" units; the last match starts at the final unit, and \1 starts
  // there too.
  r = RegexFindLast(prog, run, 0, u"(a)+", true, true);
  ASSERT_TRUE(r.found());
  EXPECT_EQ(r.start, run.size() - 1);
  EXPECT_EQ(prog.captureStart(1), run.size() - 1);
}

TEST_F(RegexBudgetTest, LiteralsLongerThanOneNode) {
  // A literal of 70001 units: 70000 "a" units and a "b".
  std::u16string pattern(70000, u'a');
  pattern += u'b';
  std::u16string text = u"x" + pattern;
  RegexProgram prog;
  ASSERT_TRUE(RegexCompile(prog, pattern));
  RegexResult r = RegexSearch(prog, text, 0, true, true);
  ASSERT_TRUE(r.found());
  // The text has one extra "x" in front, so the match starts at 1 and covers the whole literal.
  EXPECT_EQ(r.start, 1u);
  EXPECT_EQ(r.length, pattern.size());
  // Text index 40000 is index 39999 of the literal, so changing it to "c" must break the match.
  text[40000] = u'c';
  EXPECT_FALSE(RegexSearch(prog, text, 0, true, true).found());
}

// Hints taken from the compiled program: a unit every match must start with, whether matches start
// only at a line start, and text every match must contain.
TEST_F(RegexBudgetTest, Hints) {
  RegexProgram prog;
  ASSERT_TRUE(RegexCompile(prog, u"abc"));
  EXPECT_EQ(prog.firstUnit(), u'a');
  ASSERT_TRUE(RegexCompile(prog, u"^#define"));
  EXPECT_TRUE(prog.anchored());
  ASSERT_TRUE(RegexCompile(prog, u"[A-Z_]+_MAX"));
  // "_MAX" always follows the class repeat, so it is the required text; "[A-Z_]+" gives no single
  // unit.
  EXPECT_EQ(prog.requiredText(), u"_MAX");
  ASSERT_TRUE(RegexCompile(prog, u"a|b"));
  // Either alternative may start a match, so neither "a" nor "b" is a first unit, and neither is
  // required.
  EXPECT_FALSE(prog.firstUnit().has_value());
  EXPECT_TRUE(prog.requiredText().empty());
  // A literal under a count or inside a group is not required: it may be absent.
  ASSERT_TRUE(RegexCompile(prog, u"\\w+?(?:ab){0,2}_MAX"));
  EXPECT_EQ(prog.requiredText(), u"_MAX");
  EXPECT_FALSE(prog.firstUnit().has_value());
  ASSERT_TRUE(RegexCompile(prog, u"a{0}b"));
  // "a" counted zero times never occurs in a match, so it is no first unit, and no first-unit hint
  // is given.
  EXPECT_FALSE(prog.firstUnit().has_value());
}

}  // namespace
}  // namespace kastrell
