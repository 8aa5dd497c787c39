// Sort, reformat, align and the tab conversions: first the texts they build
// from lines (tables of named cases and a randomized reformat check), then
// the ranges, selections, marks and undo steps they give a document.
#include <gtest/gtest.h>

#include <random>

#include "support/PlatformTest.h"
#include "text/CharTables.h"
#include "text/EditTestUtil.h"
#include "text/TextTransforms.h"

namespace kastrell {
namespace {

using test::Fill;
using test::Lines;
using Text = std::vector<std::u16string>;

// The views point into the strings of the given vector, which must outlive them.
std::vector<std::u16string_view> Views(const Text& lines) { return {lines.begin(), lines.end()}; }

// Splits only on CR LF, and a trailing break yields a final empty element: "a\r\nb\r\n" gives "a",
// "b" and "".
Text Split(std::u16string_view text) {
  Text out;
  for (;;) {
    const std::size_t at = text.find(u"\r\n");
    out.emplace_back(text.substr(0, at));
    if (at == text.npos) return out;
    text.remove_prefix(at + 2);
  }
}

std::u16string Spaces(std::size_t n) { return std::u16string(n, u' '); }

// ---------------------------------------------------------------- sort

Text Sorted(const Text& lines, const SortOptions& o, const LineCollator* collator = nullptr) {
  // Each key is the suffix of its line from the sort start column, with tab stops every 4 columns.
  // With no collator, units are compared by their values.
  std::vector<std::u16string_view> keys;
  // The keys are views into the caller's lines, so the lines must stay alive until the sort
  // returns.
  for (const std::u16string& l : lines) keys.push_back(std::u16string_view(l).substr(SortKeyStart(l, o.startColumn, 4)));
  return Split(SortLineTexts(Views(lines), keys, o, collator).text);
}

struct SortCase {
  const char* name;
  Text lines;
  SortOptions options;
  Text expected;
};

// Each option set changes one thing from the defaults, which the cases show to be ascending,
// case-sensitive, keeping duplicates and starting at column 0.
TEST(SortLinesTest, Orders) {
  using namespace std::string_literals;
  SortOptions ignoreCase;
  ignoreCase.caseSensitive = false;
  SortOptions ignoreCaseUnique = ignoreCase;
  ignoreCaseUnique.removeDuplicates = true;
  SortOptions descending;
  descending.ascending = false;
  SortOptions descendingIgnoreCase = ignoreCase;
  descendingIgnoreCase.ascending = false;
  SortOptions fromColumn3;
  // The start column counts from 0, so a value of 2 skips two columns, giving "xxb" the key "b"
  // and "z" an empty key.
  fromColumn3.startColumn = 2;
  SortOptions fromColumn4;
  // Here "\tb" reaches column 4 through its tab, giving the key "b", and "123a" gives the key "a",
  // so "123a" comes first.
  fromColumn4.startColumn = 4;
  SortOptions unique;
  unique.removeDuplicates = true;
  // The string_literals suffix keeps the embedded U+0000 units in their strings. Case folding maps
  // 'a' to 'A', whose code is below '_', so "a" sorts before "_".
  const SortCase cases[] = {
      {"ignoring case keeps the spellings together", {u"b", u"A", u"a", u"B"}, ignoreCase, {u"A", u"a", u"b", u"B"}},
      {"ignoring case, unique keeps one of each", {u"b", u"A", u"a", u"B"}, ignoreCaseUnique, {u"A", u"b"}},
      {"case-sensitive ordinal", {u"b", u"A", u"a", u"B"}, {}, {u"A", u"B", u"a", u"b"}},
      {"a start column: a short line has an empty key", {u"xxb", u"yya", u"z"}, fromColumn3, {u"z", u"yya", u"xxb"}},
      {"a tab reaches its stop", {u"\tb", u"123a"}, fromColumn4, {u"123a", u"\tb"}},
      {"equal keys keep their order ascending", {u"b1", u"B2", u"a", u"b3"}, ignoreCase, {u"a", u"b1", u"B2", u"b3"}},
      {"equal keys keep their order descending", {u"b1", u"a", u"B1", u"c"}, descendingIgnoreCase,
       {u"c", u"b1", u"B1", u"a"}},
      {"descending", {u"a", u"c", u"b"}, descending, {u"c", u"b", u"a"}},
      {"the first of a run of duplicates stays", {u"B", u"b", u"a"}, ignoreCaseUnique, {u"a", u"B"}},
      {"U+0000 is a unit: no line is a duplicate of another", {u"a\0b"s, u"a", u"a\0c"s, u"a"}, unique,
       {u"a", u"a\0b"s, u"a\0c"s}},
      {"ignoring case folds to upper case (as sort -f)", {u"a", u"_"}, ignoreCase, {u"a", u"_"}},
      {"long keys beyond the packed prefix", {u"abcdz", u"abcda", u"abcd"}, {}, {u"abcd", u"abcda", u"abcdz"}},
  };
  for (const SortCase& c : cases) EXPECT_EQ(Sorted(c.lines, c.options), c.expected) << c.name;
}

// The start index is clamped to the line length. A tab that passes the column puts the key right
// after the tab, and a wide character counts as one column here.
TEST(SortLinesTest, KeyStartClampsAndCountsTabStops) {
  EXPECT_EQ(SortKeyStart(u"abc", 0, 4), 0);
  EXPECT_EQ(SortKeyStart(u"abc", 2, 4), 2);
  EXPECT_EQ(SortKeyStart(u"abc", 3, 4), 3);
  EXPECT_EQ(SortKeyStart(u"abc", 2147483647, 4), 3);
  EXPECT_EQ(SortKeyStart(u"\tx", 1, 4), 1);  // the tab passes column 1: the key starts after it
  EXPECT_EQ(SortKeyStart(u"中x", 1, 4), 1);   // wide characters count 1 here
}

// Locale order needs a collator from MakeLocaleCollator, whose flag asks for case folding and
// whose second argument names the locale.
TEST(SortLinesTest, LocaleOrder) {
  SortOptions o;
  o.localeOrder = true;
  const std::unique_ptr<LineCollator> exact = MakeLocaleCollator(false, "en_US.UTF-8");
  ASSERT_TRUE(exact);
  EXPECT_EQ(Sorted({u"b", u"A", u"a", u"B"}, o, exact.get()), (Text{u"a", u"A", u"b", u"B"}));
  o.caseSensitive = false;
  o.removeDuplicates = true;
  const std::unique_ptr<LineCollator> folded = MakeLocaleCollator(true, "en_US");
  ASSERT_TRUE(folded);
  // With folding and duplicates removed, "A" and "a" collapse to the first in order, as do "b" and
  // "B", while "e" and "é" stay distinct.
  EXPECT_EQ(Sorted({u"b", u"A", u"é", u"a", u"B", u"e"}, o, folded.get()), (Text{u"A", u"b", u"e", u"é"}));
  // The "C" locale also yields a collator.
  ASSERT_TRUE(MakeLocaleCollator(false, "C"));
}

// Against a plain stable sort with a comparator, on random keys that share
// long prefixes and hold U+0000.
TEST(SortLinesTest, AgreesWithAComparisonSort) {
  // The reference stable-sorts line indices by their folded text, with descending order done by
  // swapping the operands so that equal keys keep their input order, and then drops each line
  // whose folded text equals the one kept before it.
  std::mt19937 rng(2026);
  const char16_t alphabet[] = {u'a', u'A', u'b', u'\0', u'\u00e9', u'_'};
  for (int round = 0; round < 300; ++round) {
    Text lines;
    // A shared stem of up to nine 'a' units gives many keys a long common prefix.
    const std::u16string stem(rng() % 10, u'a');
    for (int i = int(rng() % 40); i > 0; --i) {
      std::u16string l = rng() % 2 ? stem : u"";
      for (int k = int(rng() % 12); k > 0; --k) l += alphabet[rng() % 6];
      lines.push_back(l);
    }
    SortOptions o;
    o.ascending = rng() % 2;
    o.caseSensitive = rng() % 2;
    o.removeDuplicates = rng() % 2;
    auto fold = [&](std::u16string t) {
      if (!o.caseSensitive)
        for (char16_t& u : t) u = UpperUnit(u);
      return t;
    };
    std::vector<std::size_t> order(lines.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      return o.ascending ? fold(lines[a]) < fold(lines[b]) : fold(lines[b]) < fold(lines[a]);
    });
    Text expected;
    for (std::size_t i : order)
      if (!o.removeDuplicates || expected.empty() || fold(expected.back()) != fold(lines[i])) expected.push_back(lines[i]);
    // Split of empty output yields one empty string, so a round with no lines expects a single
    // empty line.
    if (expected.empty()) expected.emplace_back();
    EXPECT_EQ(Sorted(lines, o), expected) << "seed 2026, round " << round;
  }
}

// Half of the 200,000 lines are the same text, so the sort meets long runs of equal keys, and it
// meets them again when already-sorted input is sorted once more.
TEST(SortLinesTest, ManyEqualAndSortedLinesStayFast) {
  // A quadratic sort would take minutes here.
  Text lines(200000, u"same");
  for (std::size_t i = 0; i < lines.size(); i += 2) lines[i] = u"line " + std::u16string(1, char16_t(u'a' + i % 26));
  SortOptions o;
  const Text once = Sorted(lines, o);
  EXPECT_EQ(Sorted(once, o), once);
  o.ascending = false;
  // Descending order puts "same" before every line starting "line ", because 's' is above 'l'.
  EXPECT_EQ(Sorted(once, o).front(), u"same");
  // Long keys that part late, and one that splits off a run per level.
  Text stairs;
  // The lines are all 'a' units, 12,000 down to 4 long; each is a prefix of the longer ones, so
  // the shortest sorts first.
  for (int i = 3000; i > 0; --i) stairs.push_back(std::u16string(std::size_t(i) * 4, u'a'));
  Text ascending = Sorted(stairs, {});
  EXPECT_EQ(ascending.front().size(), 4u);
  EXPECT_EQ(ascending.back().size(), 12000u);
  // Two thousand identical lines of 20,000 units are sorted in descending order, and since
  // duplicates are kept they must come back unchanged.
  Text same(2000, std::u16string(20000, u'x'));
  EXPECT_EQ(Sorted(same, o), same);
}

// ---------------------------------------------------------------- reformat

struct ReformatCase {
  const char* name;
  Text lines;
  std::int32_t wrap;
  bool autoIndent;
  Text expected;
};

// The measure puts tab stops every 4 columns. In the first case, "aaa bbb ccc" would need 11
// columns against a wrap of 10, so "ccc" moves down and the blank before it stays on the first
// line.
TEST(ReformatTest, Refills) {
  const ColumnMeasure m(4);
  const ReformatCase cases[] = {
      {"the blank before a moved word stays", {u"aaa bbb ccc ddd"}, 10, true, {u"aaa bbb ", u"ccc ddd"}},
      {"lines join with one blank", {u"aaa", u"   bbb", u"ccc  "}, 80, true, {u"aaa bbb ccc  "}},
      {"blanks ending a line stand for the blank", {u"aaa  ", u"bbb"}, 80, true, {u"aaa  bbb"}},
      {"indentation repeated with auto indent", {u"  one two", u"three"}, 9, true, {u"  one two ", u"  three"}},
      {"indentation on the first line only without", {u"  one two", u"three"}, 9, false, {u"  one two ", u"three"}},
      {"a word wider than the line is cut", {u"abcdefghijkl"}, 5, true, {u"abcde", u"fghij", u"kl"}},
      {"an indentation with no room after it is not repeated", {Spaces(10) + u"aaa bbb"}, 10, true,
       {Spaces(10) + u"aaa ", u"bbb"}},
      {"runs of empty lines stay", {u"a", u"", u"", u"b"}, 80, true, {u"a", u"", u"", u"b"}},
      {"an empty last line stays one line", {u"a b", u""}, 80, true, {u"a b", u""}},
      {"one blank line is left alone", {u"   "}, 80, true, {u"   "}},
      {"blank lines end paragraphs and are kept", {u"a", u"  ", u"b"}, 80, true, {u"a", u"  ", u"b"}},
      {"wide characters count two columns", {u"中文中文中文"}, 5, true, {u"中文", u"中文", u"中文"}},
      {"a surrogate pair is never cut", {u"𝐀𝐀𝐀"}, 2, true, {u"𝐀𝐀", u"𝐀"}},
      {"tabs inside advance to their stops", {u"a\tb c"}, 6, true, {u"a\tb ", u"c"}},
  };
  for (const ReformatCase& c : cases) {
    EXPECT_EQ(Split(ReformatLineTexts(Views(c.lines), ReformatRules{c.wrap, c.autoIndent}, m)), c.expected) << c.name;
  }
}

// Idempotence check: reformatting the output of a reformat with the same rules must change
// nothing.
TEST(ReformatTest, TwiceGivesWhatOnceGives) {
  const ColumnMeasure m(4);
  std::mt19937 rng(37);
  for (int round = 0; round < 400; ++round) {
    const std::int32_t wrap = 10 + std::int32_t(rng() % 30);
    Text lines;
    const int n = 1 + int(rng() % 6);
    for (int l = 0; l < n; ++l) {
      std::u16string line(rng() % 3 == 0 ? rng() % 4 : 0, u' ');
      const int words = int(rng() % 7);
      for (int w = 0; w < words; ++w) {
        line.append(rng() % 3, u' ');
        // The indentation is at most 3 and each word is at most wrap minus 6 units, so no word is
        // ever cut, which would make a second pass unstable.
        line.append(1 + rng() % (wrap - 6), char16_t(u'a' + rng() % 26));
        line += u' ';
      }
      if (rng() % 2) line.append(rng() % 4, u' ');
      lines.push_back(line);
    }
    const ReformatRules rules{wrap, rng() % 2 == 0};
    const Text once = Split(ReformatLineTexts(Views(lines), rules, m));
    EXPECT_EQ(Split(ReformatLineTexts(Views(once), rules, m)), once) << "seed 37, round " << round;
  }
}

// Joining drops leading blanks, spaces and tabs alike, joins a paragraph's lines with one blank,
// and keeps empty lines, a leading one included.
TEST(ReformatTest, JoinForWordWrap) {
  EXPECT_EQ(Split(JoinParagraphTexts(Views({u"  aaa", u"\tbbb", u"", u"ccc", u""}))),
            (Text{u"aaa bbb", u"", u"ccc", u""}));
  EXPECT_EQ(Split(JoinParagraphTexts(Views({u"", u"x"}))), (Text{u"", u"x"}));
}

// ---------------------------------------------------------------- align

struct AlignCase {
  const char* name;
  std::u16string line;
  AlignKind kind;
  std::u16string expected;
};

// Every case aligns to a margin of 80 with tab stops every 4, after dropping the blanks around the
// text: "abc" gets 77 spaces and "abcd" is centred by 38.
TEST(AlignTest, Lines) {
  const ColumnMeasure m(4);
  const std::u16string ninety(90, u'x');
  const AlignCase cases[] = {
      {"right pads to the margin", u"abc", AlignKind::Right, Spaces(77) + u"abc"},
      {"centre", u"abcd", AlignKind::Center, Spaces(38) + u"abcd"},
      {"left drops the blanks around the text", u" \t abc \t ", AlignKind::Left, u"abc"},
      {"a line beyond the margin gets no pad", u"  " + ninety, AlignKind::Right, ninety},
      {"a blank line gets nothing", u" \t ", AlignKind::Right, u""},
      {"a tab ends as near the margin as the stops allow", u"a\tb", AlignKind::Right, Spaces(74) + u"a b"},
      {"tabs become spaces from the new start", u"\ta\tb", AlignKind::Left, u"a   b"},
      {"wide characters count two", u"中文", AlignKind::Right, Spaces(76) + u"中文"},
  };
  // AlignLine gives back the new line text, and the margin is passed as 80.
  for (const AlignCase& c : cases) EXPECT_EQ(AlignLine(c.line, c.kind, 80, m), c.expected) << c.name;
}

// Rows come back joined, each ending in CR LF; in the first two calls every row keeps its five
// columns, with its blanks moved to the other side.
TEST(AlignTest, BlockRowsKeepTheirWidth) {
  const ColumnMeasure m(4);
  EXPECT_EQ(AlignBlockRows(Views({u"ab   ", u"  c  "}), {true, false}, AlignKind::Right, m), u"   ab\r\n    c\r\n");
  EXPECT_EQ(AlignBlockRows(Views({u"  ab ", u" c   "}), {true, true}, AlignKind::Left, m), u"ab   \r\nc    \r\n");
  EXPECT_EQ(AlignBlockRows(Views({u" abc"}), {false}, AlignKind::Center, m), u"abc\r\n");
}

// ---------------------------------------------------------------- tabs and spaces

struct BlankCase {
  const char* name;
  std::u16string line;
  std::int32_t begin;
  BlankConversion conversion;
  std::optional<std::u16string> expected;  // nothing: unchanged
};

// ConvertBlanks works on slices given as a text, a begin and an end, and gives back nothing when
// the text would not change.
TEST(BlankConversionTest, Lines) {
  const ColumnMeasure m(4);
  using B = BlankConversion;
  const BlankCase cases[] = {
      {"a space ending on a stop becomes a tab", u"abc d", 0, B::SpacesToTabs, u"abc\td"},
      {"two spaces short of a stop stay", u"a  b", 0, B::SpacesToTabs, std::nullopt},
      {"eight spaces become two tabs", u"        x", 0, B::SpacesToTabs, u"\t\tx"},
      {"a run already in its shortest form is unchanged", u"\t x", 0, B::SpacesToTabs, std::nullopt},
      {"a mixed run is rewritten", u" \tx", 0, B::SpacesToTabs, u"\tx"},
      {"tabs to spaces", u"a\tb\t", 0, B::TabsToSpaces, u"a   b   "},
      {"no tab: unchanged", u"a b", 0, B::TabsToSpaces, std::nullopt},
      {"columns count from the line start", u"ab\tc", 2, B::TabsToSpaces, u"  c"},
      {"wide characters move the stops", u"中\tx", 0, B::TabsToSpaces, u"中  x"},
      {"leading run only", u"    x    y", 0, B::LeadingSpacesToTabs, u"\tx    y"},
      {"a line not starting with a blank stays", u"x    y", 0, B::LeadingSpacesToTabs, std::nullopt},
  };
  for (const BlankCase& c : cases) {
    const std::vector<LineSlice> slices{{c.line, c.begin, std::int32_t(c.line.size())}};
    EXPECT_EQ(ConvertBlanks(slices, c.conversion, m), c.expected) << c.name;
  }
}

// Converting spaces to tabs must keep every character at its column, which the test checks by
// expanding both the original line and the tabbed line and comparing them; the tabbed line must
// also never be longer.
TEST(BlankConversionTest, SpacesToTabsKeepsEveryColumn) {
  const ColumnMeasure m(4);
  std::mt19937 rng(3737);
  const char16_t alphabet[] = {u' ', u' ', u' ', u'\t', u'a', u'b'};
  for (int round = 0; round < 500; ++round) {
    std::u16string line;
    for (int i = int(rng() % 20); i > 0; --i) line += alphabet[rng() % 6];
    const std::vector<LineSlice> slices{{line, 0, std::int32_t(line.size())}};
    // No result means the line had no tabs, so the line itself is its expansion.
    const std::u16string expanded = ConvertBlanks(slices, BlankConversion::TabsToSpaces, m).value_or(line);
    const std::optional<std::u16string> tabbed = ConvertBlanks(slices, BlankConversion::SpacesToTabs, m);
    // Lines that spaces-to-tabs leaves unchanged have nothing to compare.
    if (!tabbed) continue;
    const std::vector<LineSlice> back{{*tabbed, 0, std::int32_t(tabbed->size())}};
    EXPECT_EQ(ConvertBlanks(back, BlankConversion::TabsToSpaces, m).value_or(*tabbed), expanded)
        << "seed 3737, round " << round;
    EXPECT_LE(tabbed->size(), line.size());
  }
}

// ---------------------------------------------------------------- on a document

class TextTransformsTest : public test::PlatformTest {
 protected:
  // The document is declared before the buffer reference, so the reference binds after the
  // document has been built.
  CMyEditDoc doc;
  TextBuffer& b = doc.Buffer();
  const ColumnMeasure measure{4};
  TransformRules Rules(std::int32_t wrap, bool wordWrap = false) { return TransformRules{measure, wrap, true, wordWrap}; }
  // The count of steps that can be undone is how the tests see whether an edit was recorded.
  std::int32_t Steps() { return doc.Edits().StepCount(HistoryList::Undo); }
  // The selection runs from the first position to the second, so giving the later position first
  // makes a backwards selection.
  void Select(TextPos a, TextPos c) { doc.Sel().SetStream(a, c); }
};

// With no selection, the whole document is sorted, but the empty line after the final break stays
// at the end, and the change is one undo step.
TEST_F(TextTransformsTest, SortingTheWholeDocumentKeepsTheFinalLineBreakLast) {
  Fill(b, {u"b", u"c", u"a", u""});
  const TransformResult r = SortDocumentLines(doc, {1, 0}, {}, nullptr, 4);
  EXPECT_TRUE(r.changed);
  EXPECT_EQ(Lines(b), (Text{u"a", u"b", u"c", u""}));
  EXPECT_EQ(Steps(), 1);
  ASSERT_TRUE(doc.Edits().Undo());
  EXPECT_EQ(Lines(b), (Text{u"b", u"c", u"a", u""}));
}

// Each case gets a fresh document so that the step counts of earlier cases do not add up.
TEST_F(TextTransformsTest, SortRanges) {
  struct Case {
    const char* name;
    TextPos a, c;
    Text expected;
    std::int32_t steps;
  };
  const Case cases[] = {
      {"a selection ending at column 0 leaves its last line", {0, 1}, {2, 0}, {u"b", u"c", u"a"}, 1},
      {"a selection of one line does nothing", {0, 0}, {0, 1}, {u"c", u"b", u"a"}, 0},
      {"a selection ending inside its last line", {1, 0}, {2, 1}, {u"c", u"a", u"b"}, 1},
  };
  for (const Case& c : cases) {
    CMyEditDoc d;
    Fill(d.Buffer(), {u"c", u"b", u"a"});
    d.Sel().SetStream(c.a, c.c);
    SortDocumentLines(d, c.c, {}, nullptr, 4);
    EXPECT_EQ(Lines(d.Buffer()), c.expected) << c.name;
    EXPECT_EQ(d.Edits().StepCount(HistoryList::Undo), c.steps) << c.name;
  }
}

TEST_F(TextTransformsTest, SortedSelectionCoversTheNewText) {
  Fill(b, {u"zz", u"y", u"x", u"end"});
  Select({2, 1}, {0, 0});
  const TransformResult r = SortDocumentLines(doc, {0, 0}, {}, nullptr, 4);
  EXPECT_EQ(Lines(b), (Text{u"x", u"y", u"zz", u"end"}));
  EXPECT_EQ(doc.Sel().start, (TextPos{0, 0}));
  EXPECT_EQ(doc.Sel().end, (TextPos{2, 2}));
  EXPECT_EQ(r.caret, (TextPos{2, 2}));
}

// Sorted input gives no change, no step, and no modified state.
TEST_F(TextTransformsTest, SortingSortedLinesRecordsNothing) {
  Fill(b, {u"a", u"b", u"c"});
  EXPECT_FALSE(SortDocumentLines(doc, {0, 0}, {}, nullptr, 4).changed);
  EXPECT_EQ(Steps(), 0);
  EXPECT_FALSE(doc.Edits().IsModified());
}

// In a column selection the sort key is the band in columns 2 to 3 (b, a, b, c), but duplicates
// are judged on whole lines.
TEST_F(TextTransformsTest, ColumnSortKeysAreTheBandAndDuplicatesShrinkTheSelection) {
  Fill(b, {u"1 b", u"2 a", u"3 b", u"4 c"});
  Selection& sel = doc.Sel();
  sel.mode = SelectionMode::Column;
  sel.firstLine = 0;
  sel.lastLine = 3;
  sel.ranges.assign(4, ColumnRange{2, 3, 0});
  SortOptions o;
  o.removeDuplicates = true;  // whole lines: "1 b" and "3 b" differ, nothing goes
  SortDocumentLines(doc, {0, 0}, o, nullptr, 4);
  EXPECT_EQ(Lines(b), (Text{u"2 a", u"1 b", u"3 b", u"4 c"}));
  Fill(b, {u"b", u"a", u"b"});
  sel.firstLine = 0;
  sel.lastLine = 2;
  sel.ranges.assign(3, ColumnRange{0, 1, 0});
  // Sorting "b", "a", "b" on column 0 drops the second "b"; the result reports 2 lines kept, and
  // the column selection shrinks to match.
  const TransformResult r = SortDocumentLines(doc, {0, 0}, o, nullptr, 4);
  EXPECT_EQ(Lines(b), (Text{u"a", u"b"}));
  EXPECT_EQ(r.kept, 2);
  EXPECT_EQ(sel.lastLine, 1);
  EXPECT_EQ(sel.ranges.size(), 2u);
}

TEST_F(TextTransformsTest, ReformatTheParagraphAroundTheCaret) {
  Fill(b, {u"x", u"", u"aaa bbb", u"  ccc ddd", u"", u"y"});
  const TransformResult r = ReformatDocumentLines(doc, {3, 2}, Rules(10));
  EXPECT_EQ(Lines(b), (Text{u"x", u"", u"aaa bbb ", u"ccc ddd", u"", u"y"}));
  EXPECT_EQ(doc.Sel().start, (TextPos{2, 0}));
  // The selection covers the new paragraph, ending after "ccc ddd", and the caret goes to that
  // end.
  EXPECT_EQ(doc.Sel().end, (TextPos{3, 7}));
  EXPECT_EQ(r.caret, (TextPos{3, 7}));
  EXPECT_EQ(Steps(), 1);
  // Again: nothing to do, nothing recorded.
  doc.Sel().Clear();
  EXPECT_FALSE(ReformatDocumentLines(doc, {2, 0}, Rules(10)).changed);
  EXPECT_EQ(Steps(), 1);
}

// With word wrap on, reformatting joins each paragraph into one line; the caret goes to the start
// and the anchor to the end of the new text.
TEST_F(TextTransformsTest, ReformatUnderWordWrapJoinsAndSelectsCaretAtStart) {
  Fill(b, {u"aaa", u"  bbb", u"", u"ccc"});
  Select({0, 0}, {3, 3});
  const TransformResult r = ReformatDocumentLines(doc, {3, 3}, Rules(10, true));
  EXPECT_EQ(Lines(b), (Text{u"aaa bbb", u"", u"ccc"}));
  EXPECT_EQ(r.caret, (TextPos{0, 0}));
  EXPECT_EQ(doc.Sel().CaretEnd(), (TextPos{0, 0}));
  EXPECT_EQ(doc.Sel().AnchorEnd(), (TextPos{2, 3}));
}

TEST_F(TextTransformsTest, AlignRanges) {
  Fill(b, {u"a", u" b", u"c"});
  Select({0, 0}, {2, 0});
  AlignDocumentLines(doc, {2, 0}, AlignKind::Right, Rules(5));
  EXPECT_EQ(Lines(b), (Text{u"    a", u"    b", u"c"}));
  EXPECT_EQ(doc.Sel().start, (TextPos{0, 0}));
  EXPECT_EQ(doc.Sel().end, (TextPos{2, 0}));
  doc.Sel().Clear();
  // Without a selection, only the caret's line is aligned, and the caret column 7 comes back
  // clamped to the end of "b".
  const TransformResult r = AlignDocumentLines(doc, {1, 7}, AlignKind::Left, Rules(5));
  EXPECT_EQ(Lines(b), (Text{u"    a", u"b", u"c"}));
  EXPECT_EQ(r.caret, (TextPos{1, 1}));
  EXPECT_TRUE(doc.Sel().Empty());
  EXPECT_EQ(Steps(), 2);
}

TEST_F(TextTransformsTest, BlankConversionKeepsMarksAndTheSelectionStart) {
  Fill(b, {u"x\ty", u"\tz", u"w"});
  b.SetMark(1, true);
  Select({2, 0}, {0, 1});  // backwards: the caret at the start
  const TransformResult r = ConvertDocumentBlanks(doc, {0, 1}, BlankConversion::TabsToSpaces, measure);
  EXPECT_EQ(Lines(b), (Text{u"x   y", u"    z", u"w"}));
  EXPECT_TRUE(b.IsMarked(1));
  EXPECT_EQ(doc.Sel().start, (TextPos{0, 1}));
  EXPECT_EQ(doc.Sel().end, (TextPos{2, 0}));
  EXPECT_EQ(r.caret, (TextPos{0, 1}));
  // Nothing left to convert: unchanged, nothing recorded.
  doc.Sel().Clear();
  EXPECT_FALSE(ConvertDocumentBlanks(doc, {0, 0}, BlankConversion::TabsToSpaces, measure).changed);
  EXPECT_EQ(Steps(), 1);
  // Leading spaces to tabs works on the caret's line alone, turning four spaces into one tab, and
  // the mark on that line survives again.
  const TransformResult s = ConvertDocumentBlanks(doc, {1, 2}, BlankConversion::LeadingSpacesToTabs, measure);
  EXPECT_EQ(Lines(b), (Text{u"x   y", u"\tz", u"w"}));
  EXPECT_EQ(s.caret, (TextPos{1, 2}));
  EXPECT_TRUE(b.IsMarked(1));
}

}  // namespace
}  // namespace kastrell
