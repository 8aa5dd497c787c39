// Reading settings files for what they are: each form gives its settings, and
// the lines that cannot be read are dropped and reported, never turned into
// other settings.
#include "app/IniDecoder.h"

#include <gtest/gtest.h>

#include <random>

#include "app/IniRoundTrip.h"
#include "app/IniStore.h"
#include "support/PlatformTest.h"

namespace kastrell {
namespace {

std::string Repeat(std::string_view s, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}
// Le encodes with the store's own encoder and Be gives the big-endian bytes of the same units, so
// each form case can be written from a text.
std::string Le(std::u16string_view text) { return EncodeIniText(text); }
std::string Be(std::u16string_view text) { return test::Utf16BeBytes(text); }

// One row holds the raw bytes, the text the buffer must hold after reading, the form the reader
// must report, and whether lines were dropped as damaged or as too long.
struct FormCase {
  const char* name;
  std::string bytes;
  std::u16string text;  // the buffer's text
  IniForm form;
  bool damaged;
  bool longLines = false;
};

class IniDecoderForms : public test::PlatformTest, public ::testing::WithParamInterface<FormCase> {};

// Each case is checked three ways: parsing the whole input, the streaming decoder fed one byte at
// a time, and a fresh read of what the store would write.
TEST_P(IniDecoderForms, ReadsWhatCanBeRead) {
  const FormCase& c = GetParam();
  IniReadReport report;
  IniBuffer b = ParseIniBytes(c.bytes, &report);
  EXPECT_EQ(test::ShowIni(b.Text()), test::ShowIni(c.text));
  EXPECT_EQ(report.form, c.form);
  EXPECT_EQ(report.damaged, c.damaged);
  EXPECT_EQ(report.longLines, c.longLines);

  // Fed a byte at a time, the reader comes to the same text.
  IniDecoder decoder;
  // Single bytes split every UTF-8 sequence and every UTF-16 unit across calls, so the decoder
  // must carry partial input from one Take to the next.
  for (char byte : c.bytes) decoder.Take(&byte, 1);
  IniReadReport pieces;
  std::u16string text = decoder.Finish(pieces);
  // Finish gives the decoded text, and the line checks run separately through CheckIniLines, which
  // gets the form the decoder found. This route must drop the same lines as ParseIniBytes.
  EXPECT_EQ(test::ShowIni(CheckIniLines(text, pieces.form == IniForm::Ansi, pieces)), test::ShowIni(c.text));
  EXPECT_EQ(pieces.damaged, c.damaged);

  // What the store writes reads back whole.
  IniReadReport again;
  // Whatever was dropped, the kept text must encode and parse again with no damage, so a line the
  // reader would refuse is never written back.
  EXPECT_EQ(test::ShowIni(ParseIniBytes(EncodeIniText(b.Text()), &again).Text()), test::ShowIni(c.text));
  EXPECT_FALSE(again.damaged);
}

// kLong with the two units of "a=" is three units over kMaxLineUnits. "a=" plus kLongest is
// exactly kMaxLineUnits, the longest line that is still kept.
const std::u16string kLong(kMaxLineUnits + 1, u'x');
const std::u16string kLongest(kMaxLineUnits - 2, u'x');

// Every 8-bit form comes out with a mark added and CR LF line ends, while UTF-16 text keeps its
// own mark or lack of one. An empty input counts as UTF-16 LE. A header that cannot be read also
// drops the entries under it, up to the next readable header.
INSTANTIATE_TEST_SUITE_P(
    Forms, IniDecoderForms,
    ::testing::Values(
        FormCase{"Utf16LeWithMark", Le(u"\uFEFF[S]\r\na=\u4E2D\r\n"), u"\uFEFF[S]\r\na=\u4E2D\r\n", IniForm::Utf16Le,
                 false},
        FormCase{"Utf16LeWithoutMark", Le(u"\r\n[S]\r\na=1"), u"\r\n[S]\r\na=1", IniForm::Utf16Le, false},
        FormCase{"Empty", "", u"", IniForm::Utf16Le, false},
        FormCase{"Utf16Be", Be(u"\uFEFF[S]\r\na=\u4E2D\U0001F600\r\n"), u"\uFEFF[S]\r\na=\u4E2D\U0001F600\r\n",
                 IniForm::Utf16Be, false},
        FormCase{"Utf8WithMark", "\xEF\xBB\xBF[S]\na=\xE4\xB8\xAD\n", u"\uFEFF[S]\r\na=\u4E2D\r\n", IniForm::Utf8,
                 false},
        FormCase{"Utf8WithoutMark", "; note\n[S]\r\na=\xE4\xB8\xAD\n\n", u"\uFEFF; note\r\n[S]\r\na=\u4E2D\r\n\r\n",
                 IniForm::Utf8, false},
        FormCase{"Utf8SpellingTheReplacementCharacter", "[S]\na=\xEF\xBF\xBD\n", u"\uFEFF[S]\r\na=\uFFFD\r\n",
                 IniForm::Utf8, false},
        FormCase{"Utf8WithNul", std::string("[S]\na=1\nb=x\0y\nc=3\n", 18), u"\uFEFF[S]\r\na=1\r\nc=3\r\n",
                 IniForm::Utf8, true},
        FormCase{"Utf8WithMarkAndABadSequence", "\xEF\xBB\xBF[S]\na=\xE4\xB8\nb=\xE4\xB8\xAD\n",
                 u"\uFEFF[S]\r\nb=\u4E2D\r\n", IniForm::Utf8, true},
        FormCase{"AnsiWhenNotUtf8", "[S]\r\na=caf\xE9\r\n", u"\uFEFF[S]\r\na=caf\u00E9\r\n", IniForm::Ansi, false},
        FormCase{"OldMacLineEnds", "[S]\ra=1\rb=2", u"\uFEFF[S]\r\na=1\r\nb=2", IniForm::Utf8, false},
        FormCase{"LineOfNoForm", Le(u"\uFEFF[S]\r\na=1\r\nhello\r\nb=2\r\n"), u"\uFEFF[S]\r\na=1\r\nb=2\r\n",
                 IniForm::Utf16Le, true},
        FormCase{"BlanksAndComments", Le(u"\uFEFF \t\r\n;c\r\n  # d\r\n[S]\r\n"), u"\uFEFF \t\r\n;c\r\n  # d\r\n[S]\r\n",
                 IniForm::Utf16Le, false},
        FormCase{"CutInsideAPair", Le(u"\uFEFF[S]\r\na=1\r\nb=\xD83D"), u"\uFEFF[S]\r\na=1\r\n", IniForm::Utf16Le,
                 true},
        FormCase{"LowHalfAlone", Le(u"\uFEFF[S]\r\na=\xDE00x\r\nb=2\r\n"), u"\uFEFF[S]\r\nb=2\r\n", IniForm::Utf16Le,
                 true},
        FormCase{"OddLastByte", Le(u"\uFEFF[S]\r\na=1") + "X", u"\uFEFF[S]\r\na=1", IniForm::Utf16Le, true},
        FormCase{"ByteOrderTheWrongWayRound", Le(u"\uFEFF[S]\r\na=1\r\nb=\uFFFE\r\n"), u"\uFEFF[S]\r\na=1\r\n",
                 IniForm::Utf16Le, true},
        FormCase{"ControlCharacter", Le(u"\uFEFF[S]\r\na=\x1B[0m\r\nb=\tx\r\n"), u"\uFEFF[S]\r\nb=\tx\r\n",
                 IniForm::Utf16Le, true},
        FormCase{"HeaderThatCannotBeReadTakesItsSection",
                 Le(u"\uFEFF[S]\r\na=1\r\n[T\r\nb=2\r\n  [U]\r\nc=3\r\n[V]\r\nd=4\r\n"),
                 u"\uFEFF[S]\r\na=1\r\n[V]\r\nd=4\r\n", IniForm::Utf16Le, true},
        FormCase{"LongLineIsSkipped", Le(u"\uFEFF[S]\r\na=" + kLong + u"\r\nb=2\r\n"), u"\uFEFF[S]\r\nb=2\r\n",
                 IniForm::Utf16Le, true, true},
        FormCase{"LongestLineIsKept", Le(u"\uFEFF[S]\r\na=" + kLongest + u"\r\n"),
                 u"\uFEFF[S]\r\na=" + kLongest + u"\r\n", IniForm::Utf16Le, false},
        FormCase{"LongHeaderTakesItsSection",
                 "[S]\na=1\n[" + std::string(4 * kMaxLineUnits, 'T') + "]\nb=2\n[U]\nc=3\n",
                 u"\uFEFF[S]\r\na=1\r\n[U]\r\nc=3\r\n", IniForm::Utf8, true, true},
        // More bytes than the longest line has units, but not more units.
        FormCase{"LongLineOfWideCharacters", "[S]\na=" + Repeat("\xE4\xB8\xAD", kMaxLineUnits / 2) + "\nb=2\n",
                 u"\uFEFF[S]\r\na=" + std::u16string(kMaxLineUnits / 2, u'\u4E2D') + u"\r\nb=2\r\n", IniForm::Utf8,
                 false}),
    [](const ::testing::TestParamInfo<FormCase>& i) { return std::string(i.param.name); });

class IniDecoderTest : public test::PlatformTest {};

TEST_F(IniDecoderTest, RandomBytesAreReportedAndNeverWrittenBack) {
  // Whatever the bytes, the reader keeps only lines of the store's forms and
  // says so when it dropped any.
  std::mt19937 rng(20261214);
  // Runs 200 rounds of 0 to 599 random bytes. The fixed seed makes any failure repeat.
  for (int round = 0; round < 200; ++round) {
    std::string bytes(rng() % 600, '\0');
    for (char& c : bytes) c = char(rng());
    IniReadReport report;
    IniBuffer b = ParseIniBytes(bytes, &report);
    IniReadReport again;
    const std::u16string text = b.Text();
    // A text that starts with the mark is encoded and parsed again, and that second read must
    // report no damage.
    if (!text.empty() && text[0] == kByteOrderMark) {
      ParseIniBytes(EncodeIniText(text), &again);
      EXPECT_FALSE(again.damaged) << "round " << round;
    }
    // Above 100 random bytes the report must flag damage. Shorter inputs are not checked, since
    // they may read cleanly by chance.
    if (bytes.size() > 100) {
      EXPECT_TRUE(report.damaged) << "round " << round;
    }
  }
}

}  // namespace
}  // namespace kastrell
