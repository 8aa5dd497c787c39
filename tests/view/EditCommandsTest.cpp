// The pane-free pieces of the editing commands: word bounds, blanks, case,
// joined lines, inserted files and the date pictures.
#include <gtest/gtest.h>

#include "platform/Utf.h"
#include "support/PlatformTest.h"
#include "view/DateText.h"
#include "view/EditCommands.h"

namespace kastrell::test {
namespace {

// Word delimiters shared by the WordBounds and Capitalize cases; blanks are not in this list, yet
// a run of them still forms its own range.
constexpr std::u16string_view kDelims = u",.?!;:/<>(){}[]\"'=";

// Each case gives a line, a UTF-16 unit index into it and the expected half-open range; in "foo
// bar" unit 5 is the "a" of "bar", whose units run from 4 up to but not including 7.
struct WordCase {
  const char* name;
  std::u16string line;
  std::int32_t unit;
  UnitRange expected;
};

class WordBoundsTest : public ::testing::TestWithParam<WordCase> {};

TEST_P(WordBoundsTest, FindsTheWord) {
  const WordCase& c = GetParam();
  EXPECT_EQ(WordBounds(c.line, c.unit, kDelims), c.expected) << c.name;
}

// From the cases: a lone delimiter is a one-unit range even beside another delimiter ("a((b" at 1
// gives {1,2}); mixed spaces and tabs join into one range; ideographs and Latin letters together
// form one word; a unit at the line end gives an empty range; a lone CR counts as a delimiter.
INSTANTIATE_TEST_SUITE_P(
    Words, WordBoundsTest,
    ::testing::Values(WordCase{"InsideAWord", u"foo bar", 5, {4, 7}},
                      WordCase{"AtTheLineStart", u"foo bar", 0, {0, 3}},
                      WordCase{"ADelimiterAlone", u"a((b", 1, {1, 2}},
                      WordCase{"ARunOfBlanks", u"a \t  b", 2, {1, 5}},
                      WordCase{"BlanksToTheLineEnd", u"a   ", 3, {1, 4}},
                      WordCase{"CjkAndLatinTogether", u"(\u4E2D\u6587ab)", 3, {1, 5}},
                      WordCase{"AtTheLineEndEmpty", u"ab", 2, {2, 2}},
                      WordCase{"ALoneCrIsADelimiter", u"a\rb", 1, {1, 2}}),
    [](const ::testing::TestParamInfo<WordCase>& i) { return std::string(i.param.name); });

// columns is how many blank columns to fill; x is where the fill starts; useSpaces forbids tabs.
struct BlankCase {
  const char* name;
  std::int32_t columns;
  std::int64_t x;
  bool useSpaces;
  std::u16string expected;
};

class MakeBlanksTest : public ::testing::TestWithParam<BlankCase> {};

TEST_P(MakeBlanksTest, FillsTheColumns) {
  const BlankCase& c = GetParam();
  // The expectations fit blanks 8 units of x wide with stops every 32: from x=16 two columns reach
  // 32, a stop, so one tab; one column reaches only 24, so a space; 11 columns from 0 end at 88,
  // giving tabs to 32 and 64 and then three spaces.
  const BlankRules rules{4, 32, 8, c.useSpaces};
  // Compared as UTF-8 so that a failure prints readable text.
  EXPECT_EQ(Utf16ToUtf8(MakeBlanks(c.columns, c.x, rules)), Utf16ToUtf8(c.expected)) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Blanks, MakeBlanksTest,
    ::testing::Values(BlankCase{"SpacesOnly", 6, 0, true, u"      "},
                      BlankCase{"ShortOfTheStop", 1, 16, false, u" "},
                      BlankCase{"ToTheStopIsATab", 2, 16, false, u"\t"},
                      BlankCase{"TabsThenSpaces", 11, 0, false, u"\t\t   "},
                      BlankCase{"None", 0, 0, false, u""}),
    [](const ::testing::TestParamInfo<BlankCase>& i) { return std::string(i.param.name); });

TEST(EditTextTest, CaseChangesMapEveryCharacterAndKeepPairs) {
  // A character outside the BMP, written as a surrogate pair, is mapped as one code point and
  // comes back as a pair.
  EXPECT_EQ(ChangeCase(u"aB\u00E9\U00010428", CaseChange::Upper), u"AB\u00C9\U00010400");
  EXPECT_EQ(ChangeCase(u"aB\u00C9", CaseChange::Lower), u"ab\u00E9");
  EXPECT_EQ(ChangeCase(u"aB1\u4E2D", CaseChange::Invert), u"Ab1\u4E2D");
  EXPECT_EQ(ChangeCase(u"\xD801x", CaseChange::Upper), u"\xD801X");  // a lone half stays
  // The "s" after the apostrophe stays lower even though "'" is in kDelims; the double space and
  // the CRLF come through unchanged.
  EXPECT_EQ(Capitalize(u"hELLO, wORLD's  end\r\nnext", kDelims), u"Hello, World's  End\r\nNext");
}

TEST(EditTextTest, JoinedLines) {
  using V = std::vector<std::u16string_view>;
  // A space joins two lines, but not after a line that already ends in a blank, as the tab case
  // shows.
  EXPECT_EQ(JoinLineTexts(V{u"a", u"b"}), u"a b");
  EXPECT_EQ(JoinLineTexts(V{u"a\t", u"b"}), u"a\tb");
  // Here a run of empty lines between texts becomes one CRLF, and the trailing empty line adds
  // nothing.
  EXPECT_EQ(JoinLineTexts(V{u"a", u"", u"", u"b", u""}), u"a\r\nb");
}

class InsertedBytesTest : public PlatformTest {};

TEST_F(InsertedBytesTest, DecodesByTheSignatureOrTheBytesAndRepairsBreaks) {
  // Lengths are passed explicitly because the bytes hold NULs; with the UTF-16 little-endian
  // signature, a lone CR becomes CRLF.
  EXPECT_EQ(DecodeInsertedBytes("\xFF\xFE" "a\0\r\0b\0", 8), u"a\r\nb");
  // Nine bytes: valid UTF-8 for the accented letter, "\r\r\n" collapses to one CRLF, and the NUL
  // before "z" becomes a space.
  EXPECT_EQ(DecodeInsertedBytes("x\xC3\xA9\r\r\ny\0z", 9), u"x\u00E9\r\ny z");
  // Not UTF-8: the ANSI code page (1252 here).
  EXPECT_EQ(DecodeInsertedBytes("caf\xE9\n", 5), u"caf\u00E9\r\n");
  // The UTF-8 signature is dropped and is not part of the text.
  EXPECT_EQ(DecodeInsertedBytes("\xEF\xBB\xBF" "a", 4), u"a");
}

TEST(DateTextTest, PicturesOfTheDateAndTime) {
  // Year, month, day, hour, minute and second come first, as the pictures below show.
  const LocalTime t{2005, 3, 7, 15, 4, 9, 0, 1};
  const std::string en = "en_US";
  // Single letters are unpadded and doubled ones zero-padded; "y" gives 5 from 2005.
  EXPECT_EQ(Utf16ToUtf8(ExpandDatePicture(u"$(d)/$(dd)/$(M)/$(MM)/$(y)/$(yy)/$(yyyy)", t, en)), "7/07/3/03/5/05/2005");
  EXPECT_EQ(Utf16ToUtf8(ExpandDatePicture(u"$(ddd) $(dddd) $(MMM) $(MMMM) $(gg)", t, en)), "Mon Monday Mar March AD");
  // "h" is the 12-hour clock (15 becomes 3), "H" the 24-hour one; "t" is the first letter of "tt".
  EXPECT_EQ(Utf16ToUtf8(ExpandDatePicture(u"$(h) $(hh) $(H) $(HH) $(m) $(mm) $(s) $(ss) $(t) $(tt)", t, en)),
            "3 03 15 15 4 04 9 09 P PM");
  // Literal text, "$" before another character, and what is no macro.
  EXPECT_EQ(Utf16ToUtf8(ExpandDatePicture(u"at $$ $x $(zz) $( end$", t, en)), "at $ x $(zz) $( end$");
  // Text outside macros, here CJK, passes through unchanged.
  EXPECT_EQ(Utf16ToUtf8(ExpandDatePicture(u"$(yyyy)\u5E74$(M)\u6708", t, "zh_CN")), "2005\u5E743\u6708");
  EXPECT_EQ(Utf16ToUtf8(ExpandDatePicture(u"$(dddd)", t, "zh_CN")), "\u661F\u671F\u4E00");
}

TEST(DateTextTest, SystemFormatsFollowTheLocale) {
  const LocalTime t{2005, 3, 7, 15, 4, 9, 0, 1};
  EXPECT_EQ(Utf16ToUtf8(SystemDateText(DateKind::Date, t, "en_US")), "3/7/05");
  EXPECT_EQ(Utf16ToUtf8(SystemDateText(DateKind::DateLong, t, "en_US")), "March 7, 2005");
  EXPECT_EQ(Utf16ToUtf8(SystemDateText(DateKind::Time, t, "en_US")), "3:04 PM");  // a plain space
  EXPECT_EQ(Utf16ToUtf8(SystemDateText(DateKind::TimeLong, t, "en_US")), "3:04:09 PM");
  EXPECT_EQ(Utf16ToUtf8(SystemDateText(DateKind::DateLong, t, "zh_CN")), "2005\u5E743\u67087\u65E5");
  // A picture given to DateCommandText is used in place of the kind's system format.
  EXPECT_EQ(Utf16ToUtf8(DateCommandText(DateKind::Time, u"[$(HH)]", t, "en_US")), "[15]");
}

TEST(DateTextTest, TheLocaleComesFromLcTime) {
  ::setenv("LC_ALL", "", 1);
  ::setenv("LC_TIME", "de_DE.UTF-8@euro", 1);
  // The codeset and modifier are stripped: "de_DE.UTF-8@euro" gives "de_DE".
  EXPECT_EQ(TimeLocaleName(), "de_DE");
  ::setenv("LC_TIME", "C", 1);
  // The "C" locale maps to "en_US".
  EXPECT_EQ(TimeLocaleName(), "en_US");
  ::unsetenv("LC_TIME");
  ::unsetenv("LC_ALL");
}

}  // namespace
}  // namespace kastrell::test
