/*
 * Tests the settings store end to end. It covers editing buffers and saving them as exact UTF-16
 * LE bytes, looking values up by section and key, integer and hex-binary conversion, and the
 * refusal of names and values that would break the line structure. It also checks opening older
 * 8-bit or big-endian files, which are converted once with a backup, and keeping damaged files
 * aside before their first write. Failed saves must leave the previous file alone, and an indexed
 * buffer is checked against the flat reference text through random edits. Each test works in its
 * own temporary folder and gets code pages, file listing and expected message boxes from the
 * fixture's hp member.
 */
#include "app/IniStore.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <array>
#include <climits>
#include <cstring>
#include <functional>
#include <random>

#include "app/IniReference.h"
#include "app/IniRoundTrip.h"
#include "platform/FileSystem.h"
#include "platform/Utf.h"
#include "platform/StringIds.h"
#include "support/PlatformTest.h"
#include "support/TempDir.h"

namespace kastrell {
namespace {

using test::ReadBytes;
using test::WriteBytes;

// Readable form of a buffer text for failure messages.
std::string Show(std::u16string_view t) { return test::ShowIni(t); }

// The UTF-16 LE bytes of a text as EncodeIniText gives them. Saved files are compared against
// these.
std::string FileOf(std::u16string_view text) { return EncodeIniText(text); }

using test::Utf16BeBytes;

class IniStoreTest : public test::PlatformTest {
 protected:
  test::TempDir dir;
  // The folder belongs to this test alone, so the default name never meets a file left by another
  // test.
  std::string Path(const std::string& name = "t_u.ini") { return dir / name; }
};

// Each row starts from a file (or none), changes its buffer, saves it, and
// compares the saved bytes with the expected UTF-16 LE text.
struct EditCase {
  const char* name;
  std::optional<std::u16string> before;  // nullopt: no file
  std::function<bool(IniBuffer*)> edit;
  std::u16string after;
};

class IniStoreEdit : public IniStoreTest, public ::testing::WithParamInterface<EditCase> {};

// The starting file is written only when before is set, so nullopt rows open a path that does not
// exist.
TEST_P(IniStoreEdit, SavesExactBytes) {
  const EditCase& c = GetParam();
  std::string p = Path();
  if (c.before) WriteBytes(p, FileOf(*c.before));
  std::unique_ptr<IniBuffer> b = IniStore::Open(p);
  ASSERT_TRUE(b);
  EXPECT_TRUE(c.edit(b.get()));
  ASSERT_TRUE(IniStore::Close(std::move(b), p));
  std::string bytes = ReadBytes(p);
  // On a mismatch both sides are shown decoded, since raw UTF-16 bytes are hard to read.
  EXPECT_EQ(bytes, FileOf(c.after)) << "got " << Show(ParseIniBytes(bytes).Text()) << "\nwant " << Show(c.after);
}

// Captures the strings by value, so the lambda stays valid after it is stored in a test parameter.
auto Set(std::u16string s, std::u16string k, std::u16string v) {
  return [=](IniBuffer* b) { return IniStore::SetString(b, s, k, v); };
}

// The expected texts show SetBinary writing these two bytes as 01AB followed by FF.
const unsigned char kTwoBytes[] = {0x01, 0xAB};

// Names match only whole and with the same case, so a near miss always adds a new entry or
// section. New entries follow the section's last non-blank line, and new sections go before the
// text's trailing breaks. A new file gets the mark, but an empty existing one does not.
INSTANTIATE_TEST_SUITE_P(
    Grammar, IniStoreEdit,
    ::testing::Values(
        EditCase{"NewFileGetsMarkAndSection", std::nullopt, Set(u"S", u"a", u"1"), u"\uFEFF\r\n[S]\r\na=1"},
        EditCase{"EmptyFileStaysWithoutMark", u"", Set(u"S", u"a", u"1"), u"\r\n[S]\r\na=1"},
        EditCase{"ReplacesValue", u"\uFEFF[S]\r\na=1\r\nb=2\r\n", Set(u"S", u"a", u"long"),
                 u"\uFEFF[S]\r\na=long\r\nb=2\r\n"},
        EditCase{"ReplacesWithEmpty", u"\uFEFF[S]\r\na=1\r\n", Set(u"S", u"a", u""), u"\uFEFF[S]\r\na=\r\n"},
        EditCase{"InsertsBeforeTrailingBlankLines", u"\uFEFF[S]\r\na=1\r\n\r\n\r\n[T]\r\nb=2\r\n",
                 Set(u"S", u"c", u"3"), u"\uFEFF[S]\r\na=1\r\nc=3\r\n\r\n\r\n[T]\r\nb=2\r\n"},
        EditCase{"InsertsIntoEmptySection", u"\uFEFF[S]\r\n[T]\r\n", Set(u"S", u"a", u"1"),
                 u"\uFEFF[S]\r\na=1\r\n[T]\r\n"},
        EditCase{"AppendsSectionBeforeFinalBreaks", u"\uFEFF[S]\r\na=1\r\n\r\n", Set(u"T", u"b", u"2"),
                 u"\uFEFF[S]\r\na=1\r\n[T]\r\nb=2\r\n\r\n"},
        EditCase{"SameKeyInOtherSectionUntouched", u"\uFEFF[S]\r\na=1\r\n[T]\r\na=2\r\n", Set(u"T", u"a", u"3"),
                 u"\uFEFF[S]\r\na=1\r\n[T]\r\na=3\r\n"},
        EditCase{"SectionNamePrefixIsAnotherSection", u"\uFEFF[Sx]\r\na=1\r\n", Set(u"S", u"a", u"2"),
                 u"\uFEFF[Sx]\r\na=1\r\n[S]\r\na=2\r\n"},
        EditCase{"SectionNamesAreCaseSensitive", u"\uFEFF[s]\r\na=1\r\n", Set(u"S", u"a", u"2"),
                 u"\uFEFF[s]\r\na=1\r\n[S]\r\na=2\r\n"},
        EditCase{"KeyPrefixIsAnotherKey", u"\uFEFF[S]\r\nab=1\r\n", Set(u"S", u"a", u"2"),
                 u"\uFEFF[S]\r\nab=1\r\na=2\r\n"},
        EditCase{"BlanksAroundEqualsAreAnotherKey", u"\uFEFF[S]\r\na = 1\r\n", Set(u"S", u"a", u"2"),
                 u"\uFEFF[S]\r\na = 1\r\na=2\r\n"},
        EditCase{"NonAsciiSectionIsFoundAgain", u"\uFEFF[\u4E2D]\r\na=1\r\n[-]\r\na=x\r\n",
                 Set(u"\u4E2D", u"a", u"2"), u"\uFEFF[\u4E2D]\r\na=2\r\n[-]\r\na=x\r\n"},
        EditCase{"SetInt", u"\uFEFF[S]\r\n",
                 [](IniBuffer* b) {
                   // INT_MIN is the one int whose magnitude does not fit in an int, and it must
                   // still be written in full.
                   return IniStore::SetInt(b, u"S", u"n", -12) && IniStore::SetInt(b, u"S", u"m", INT_MIN);
                 },
                 u"\uFEFF[S]\r\nn=-12\r\nm=-2147483648\r\n"},
        EditCase{"SetBinaryUpperHexWithTerminator", u"\uFEFF[S]\r\n",
                 [](IniBuffer* b) { return IniStore::SetBinary(b, u"S", u"b", kTwoBytes, 2); },
                 u"\uFEFF[S]\r\nb=01ABFF\r\n"},
        EditCase{"DeleteEntryTakesItsLineBreaks", u"\uFEFF[S]\r\na=1\r\nb=2\r\n",
                 [](IniBuffer* b) { return IniStore::DeleteEntry(b, u"S", u"a"); }, u"\uFEFF[S]\r\nb=2\r\n"},
        EditCase{"DeleteLastEntryBeforeSection", u"\uFEFF[S]\r\na=1\r\n\r\n[T]\r\nb=2\r\n",
                 [](IniBuffer* b) { return IniStore::DeleteEntry(b, u"S", u"a"); }, u"\uFEFF[S]\r\n[T]\r\nb=2\r\n"},
        EditCase{"DeleteSection", u"\uFEFF[S]\r\na=1\r\n[T]\r\nb=2\r\n",
                 [](IniBuffer* b) { return IniStore::DeleteSection(b, u"S"); }, u"\uFEFF[T]\r\nb=2\r\n"},
        EditCase{"DeleteLastSection", u"\uFEFF[S]\r\na=1\r\n[T]\r\nb=2\r\n",
                 [](IniBuffer* b) { return IniStore::DeleteSection(b, u"T"); }, u"\uFEFF[S]\r\na=1\r\n"},
        EditCase{"ZeroUnitsAreDropped", std::u16string(u"\uFEFF[S]\r\na=1\0\r\n", 12), Set(u"S", u"b", u"2"),
                 u"\uFEFF[S]\r\na=1\r\nb=2\r\n"}),
    [](const ::testing::TestParamInfo<EditCase>& i) { return std::string(i.param.name); });

// Each row reads one value from a file text.
struct GetCase {
  const char* name;
  std::u16string text;
  std::u16string section, key;
  std::optional<std::u16string> value;  // nullopt: not found
};

class IniStoreGet : public IniStoreTest, public ::testing::WithParamInterface<GetCase> {};

// Each row is read with and without a default, so a missing entry gives nullopt or the default,
// while a found empty value stays empty in both reads.
TEST_P(IniStoreGet, FindsValue) {
  const GetCase& c = GetParam();
  std::string p = Path();
  WriteBytes(p, FileOf(c.text));
  EXPECT_EQ(IniStore::ReadString(p, c.section, c.key), c.value);
  EXPECT_EQ(IniStore::ReadString(p, c.section, c.key, u"dflt"), c.value.value_or(u"dflt"));
}

// A key must begin its line and match exactly, with no blanks and no case folding. The value runs
// from just after the first '=' to the line end, keeping any later '=' and blanks. A lone LF also
// ends a line.
INSTANTIATE_TEST_SUITE_P(
    Grammar, IniStoreGet,
    ::testing::Values(
        GetCase{"FirstKeyOfSection", u"\uFEFF[S]\r\na=1\r\n", u"S", u"a", u"1"},
        GetCase{"ValueAtEndOfBuffer", u"\uFEFF[S]\r\na=xy", u"S", u"a", u"xy"},
        GetCase{"ValueBeforeNextSection", u"\uFEFF[S]\r\na=xy\r\n[T]\r\n", u"S", u"a", u"xy"},
        GetCase{"EmptyValue", u"\uFEFF[S]\r\na=\r\n", u"S", u"a", u""},
        GetCase{"ValueKeepsEqualsAndBlanks", u"\uFEFF[S]\r\na= b=c \r\n", u"S", u"a", u" b=c "},
        GetCase{"BlanksAroundEquals", u"\uFEFF[S]\r\na = 1\r\n", u"S", u"a", std::nullopt},
        GetCase{"BlankBeforeKey", u"\uFEFF[S]\r\n a=1\r\n", u"S", u"a", std::nullopt},
        GetCase{"KeyOnHeaderLine", u"\uFEFF[S]a=1\r\n", u"S", u"a", std::nullopt},
        GetCase{"KeyBeforeAnySection", u"\uFEFFa=1\r\n[S]\r\n", u"S", u"a", std::nullopt},
        GetCase{"KeyInLaterSectionOnly", u"\uFEFF[S]\r\nb=1\r\n[T]\r\na=1\r\n", u"S", u"a", std::nullopt},
        GetCase{"HeaderNotAtLineStart", u"\uFEFFx[S]\r\na=1\r\n", u"S", u"a", std::nullopt},
        GetCase{"HeaderWithoutMark", u"[S]\r\na=1\r\n", u"S", u"a", u"1"},
        GetCase{"KeysAreCaseSensitive", u"\uFEFF[S]\r\nA=1\r\n", u"S", u"a", std::nullopt},
        GetCase{"BareLineFeedsEndValues", u"\uFEFF[S]\na=1\nb=2\n", u"S", u"a", u"1"},
        GetCase{"MissingSection", u"\uFEFF[S]\r\na=1\r\n", u"X", u"a", std::nullopt},
        GetCase{"EmptyBuffer", u"", u"S", u"a", std::nullopt},
        GetCase{"KeyWithLineFeedIsRefused", u"\uFEFF[S]\r\na\r\nb=1\r\n", u"S", u"a\r\nb", std::nullopt}),
    [](const ::testing::TestParamInfo<GetCase>& i) { return std::string(i.param.name); });

// Decimal text is read with leading blanks and a sign allowed, up to the first non-digit, giving 0
// when there are no digits and clamping at INT_MAX or INT_MIN. The default 5 comes back only when
// the entry is missing, not when it is unreadable.
TEST_F(IniStoreTest, GetIntParsesLikeDecimalAtoi) {
  struct Row {
    const char* value;  // nullptr: entry missing
    int expected;
  };
  const Row rows[] = {
      {nullptr, 5}, {"abc", 0}, {"-12x", -12}, {"", 0}, {"  +7", 7}, {"\t42 ", 42}, {"0x10", 0},
      {"2147483647", INT_MAX}, {"99999999999999999999", INT_MAX}, {"-2147483648", INT_MIN},
      {"-99999999999999999999", INT_MIN}, {"- 3", 0},
  };
  for (const Row& r : rows) {
    IniBuffer b{u"\uFEFF[S]\r\n"};
    if (r.value) IniStore::SetString(&b, u"S", u"n", Utf8ToUtf16(r.value));
    EXPECT_EQ(IniStore::GetInt(&b, u"S", u"n", 5), r.expected) << "value " << (r.value ? r.value : "(missing)");
  }
}

// Only the exact length for two bytes with the closing FF, in hex of either case, is accepted, and
// it fills the block with 01 AB. Longer, shorter, empty or non-hex text returns false.
TEST_F(IniStoreTest, GetBinaryNeedsExactLengthAndHexDigits) {
  struct Row {
    const char16_t* stored;
    bool ok;
  };
  const Row rows[] = {
      {u"01ABFF", true},   {u"01abFF", true},  {u"01ABFF00", false}, {u"01AB", false},
      {u"01AGFF", false},  {u"01 BFF", false}, {u"", false},         {u"0-ABFF", false},
  };
  for (const Row& r : rows) {
    IniBuffer b{u"\uFEFF[S]\r\n"};
    IniStore::SetString(&b, u"S", u"b", r.stored);
    // The 0x55 fill shows whether a failed read wrote anything.
    std::array<unsigned char, 2> block{0x55, 0x55};
    EXPECT_EQ(IniStore::GetBinary(&b, u"S", u"b", block.data(), block.size()), r.ok) << Show(r.stored);
    if (r.ok) {
      EXPECT_EQ(block, (std::array<unsigned char, 2>{0x01, 0xAB}));
    } else {
      EXPECT_EQ(block, (std::array<unsigned char, 2>{0x55, 0x55})) << "block changed for " << Show(r.stored);
    }
  }
  // A buffer holding only the mark has no section, so the read fails and the byte keeps its 7.
  IniBuffer b{u"\uFEFF"};
  unsigned char one = 7;
  EXPECT_FALSE(IniStore::GetBinary(&b, u"S", u"b", &one, 1));
  EXPECT_EQ(one, 7);
}

// Every value from 00 to FF must go through the hex text and come back unchanged.
TEST_F(IniStoreTest, BinaryRoundTripsEveryByte) {
  std::array<unsigned char, 256> in{}, out{};
  for (int i = 0; i < 256; ++i) in[i] = static_cast<unsigned char>(i);
  IniBuffer b{u"\uFEFF"};
  ASSERT_TRUE(IniStore::SetBinary(&b, u"S", u"b", in.data(), in.size()));
  ASSERT_TRUE(IniStore::GetBinary(&b, u"S", u"b", out.data(), out.size()));
  EXPECT_EQ(in, out);
}

// A narrow font block, 28 bytes then a 32-byte 8-bit face name, is read into a wide block whose
// face is 32 UTF-16 units. The 28 bytes are copied as they are, and the face goes through the set
// code page, so byte E9 becomes U+00E9 and the rest of the name is zero.
TEST_F(IniStoreTest, NarrowFontDescriptionBecomesWide) {
  hp.codePages.SetAnsiCodePage(28591);
  unsigned char narrow[IniStore::kNarrowFontSize] = {};
  for (int i = 0; i < 28; ++i) narrow[i] = static_cast<unsigned char>(i + 1);
  std::memcpy(narrow + 28, "Caf\xE9 Sans", 9);
  IniBuffer b{u"\uFEFF"};
  ASSERT_TRUE(IniStore::SetBinary(&b, u"Fonts", u"Screen", narrow, sizeof narrow));

  unsigned char wide[IniStore::kWideFontSize];
  // The 0xCC fill makes any unwritten byte show up in the checks.
  std::memset(wide, 0xCC, sizeof wide);
  ASSERT_TRUE(IniStore::GetBinary(&b, u"Fonts", u"Screen", wide, sizeof wide));
  EXPECT_EQ(std::memcmp(wide, narrow, 28), 0);
  std::u16string face;
  // Rebuilds the face from little-endian unit pairs.
  for (int i = 0; i < 32; ++i) face += char16_t(wide[28 + 2 * i] | wide[29 + 2 * i] << 8);
  EXPECT_EQ(face, std::u16string(u"Caf\u00E9 Sans") + std::u16string(32 - 9, u'\0'));

  // Any other size still needs the exact length.
  unsigned char other[61];
  EXPECT_FALSE(IniStore::GetBinary(&b, u"Fonts", u"Screen", other, sizeof other));
}

// With all 32 face bytes set and no terminator, the wide name keeps 31 of them and its last unit
// is 0.
TEST_F(IniStoreTest, FullNarrowFaceNameIsCutToThirtyOneCharacters) {
  unsigned char narrow[IniStore::kNarrowFontSize] = {};
  std::memset(narrow + 28, 'x', 32);  // no terminator at all
  IniBuffer b{u"\uFEFF"};
  IniStore::SetBinary(&b, u"Fonts", u"F", narrow, sizeof narrow);
  unsigned char wide[IniStore::kWideFontSize];
  ASSERT_TRUE(IniStore::GetBinary(&b, u"Fonts", u"F", wide, sizeof wide));
  EXPECT_EQ(wide[28 + 2 * 30], 'x');
  EXPECT_EQ(wide[28 + 2 * 31], 0);
}

// Every row would either change the line structure or write a line the reader drops as damaged.
// Each set must return false and leave the text as it was.
TEST_F(IniStoreTest, RefusesNamesAndValuesThatWouldInjectLines) {
  const std::u16string before = u"\uFEFF[S]\r\na=1\r\n";
  struct Row {
    const char* name;
    std::u16string section, key, value;
  };
  // The length rows sit just past the decoder's limit: "a=" plus kMaxLineUnits - 1 units is one
  // over, and a header of kMaxLineUnits name units plus its brackets is two over.
  const Row rows[] = {
      {"value with CR LF", u"S", u"a", u"x\r\n[Evil]\r\nb=1"},
      {"value with LF", u"S", u"a", u"x\nb=1"},
      {"value with NUL", u"S", u"a", std::u16string(u"x\0y", 3)},
      {"key with equals", u"S", u"a=b", u"1"},
      {"key with LF", u"S", u"k\nb", u"1"},
      {"key like a header", u"S", u"[T]", u"1"},
      {"section with bracket", u"S]\r\n[T", u"a", u"1"},
      {"section with LF", u"S\n", u"a", u"1"},
      // What the reader would drop as a damaged line is never written.
      {"value with a control character", u"S", u"a", u"x\x1B[0m"},
      {"value with half a pair", u"S", u"a", u"x\xD83D"},
      {"value with a noncharacter", u"S", u"a", u"x\uFFFF"},
      {"key like an indented header", u"S", u" [T]", u"1"},
      {"line too long", u"S", u"a", std::u16string(kMaxLineUnits - 1, u'x')},
      {"section too long", std::u16string(kMaxLineUnits, u'S'), u"a", u"1"},
  };
  for (const Row& r : rows) {
    IniBuffer b{before};
    EXPECT_FALSE(IniStore::SetString(&b, r.section, r.key, r.value)) << r.name;
    EXPECT_EQ(b.Text(), before) << r.name;
  }
  // Deleting what is not there also returns false and leaves the text unchanged.
  IniBuffer b{before};
  EXPECT_FALSE(IniStore::DeleteEntry(&b, u"S", u"missing"));
  EXPECT_FALSE(IniStore::DeleteSection(&b, u"Missing"));
  EXPECT_EQ(b.Text(), before);
}

// Closing without a path saves nothing, so the file is still missing afterwards.
TEST_F(IniStoreTest, MissingFileGivesMarkOnly) {
  std::unique_ptr<IniBuffer> b = IniStore::Open(Path("none.ini"));
  ASSERT_TRUE(b);
  EXPECT_EQ(b->Text(), u"\uFEFF");
  EXPECT_TRUE(IniStore::Close(std::move(b)));
  EXPECT_EQ(ReadBytes(Path("none.ini")), "<missing>");
}

// A folder at the path cannot be read as a file, so Open returns null. Every helper given that
// null buffer or that path then falls back to its default or returns false.
TEST_F(IniStoreTest, UnreadableFileGivesDefaultsAndWritesNothing) {
  std::string p = Path("adir_u.ini");
  ASSERT_EQ(::mkdir(p.c_str(), 0755), 0);
  std::unique_ptr<IniBuffer> b = IniStore::Open(p);
  EXPECT_FALSE(b);
  EXPECT_EQ(IniStore::GetInt(b.get(), u"S", u"a", 9), 9);
  EXPECT_EQ(IniStore::GetString(b.get(), u"S", u"a", u"d"), u"d");
  EXPECT_FALSE(IniStore::SetInt(b.get(), u"S", u"a", 1));
  EXPECT_FALSE(IniStore::Close(std::move(b), p));
  EXPECT_FALSE(IniStore::WriteInt(p, u"S", u"a", 1));
  EXPECT_EQ(IniStore::ReadInt(p, u"S", u"a", 4), 4);
}

// Each one-shot helper opens, changes and saves the file on its own. The first write to a missing
// file gives the layout of a new buffer: the mark, a CR LF, then the section.
TEST_F(IniStoreTest, OneShotHelpersWriteAndReadBack) {
  std::string p = Path();
  ASSERT_TRUE(IniStore::WriteString(p, u"Files", u"Name", u"\u4E2D\u6587"));
  ASSERT_TRUE(IniStore::WriteInt(p, u"Files", u"Encoding", 65001));
  ASSERT_TRUE(IniStore::WriteBinary(p, u"Files", u"Bin", kTwoBytes, 2));
  EXPECT_EQ(ReadBytes(p), FileOf(u"\uFEFF\r\n[Files]\r\nName=\u4E2D\u6587\r\nEncoding=65001\r\nBin=01ABFF"));
  EXPECT_EQ(IniStore::ReadString(p, u"Files", u"Name"), u"\u4E2D\u6587");
  EXPECT_EQ(IniStore::ReadInt(p, u"Files", u"Encoding", 0), 65001);
  unsigned char two[2];
  EXPECT_TRUE(IniStore::ReadBinary(p, u"Files", u"Bin", two, 2));
  EXPECT_TRUE(IniStore::Delete(p, u"Files", u"Bin"));
  EXPECT_FALSE(IniStore::ReadBinary(p, u"Files", u"Bin", two, 2));
}

// With the code page set so that E9 reads as U+00E9, opening a missing kastrell_u.ini reads
// kastrell.ini as 8-bit text and writes the new file. The old file stays untouched. Only the first
// [Opions] header becomes [Options]; the second is kept as it was.
TEST_F(IniStoreTest, MigratesOlderAnsiFileOnce) {
  hp.codePages.SetAnsiCodePage(28591);
  const std::string old = "[Opions]\r\nName=caf\xE9\r\n[Opions]\r\n";
  WriteBytes(Path("kastrell.ini"), old);
  std::unique_ptr<IniBuffer> b = IniStore::Open(Path("kastrell_u.ini"));
  ASSERT_TRUE(b);
  const std::u16string expected = u"\uFEFF[Options]\r\nName=caf\u00E9\r\n[Opions]\r\n";
  EXPECT_EQ(b->Text(), expected) << Show(b->Text());
  EXPECT_EQ(ReadBytes(Path("kastrell_u.ini")), FileOf(expected));
  EXPECT_EQ(ReadBytes(Path("kastrell.ini")), old);
  EXPECT_EQ(IniStore::GetString(b.get(), u"Options", u"Name"), u"caf\u00E9");

  // Once the new file exists the old one is no longer read.
  WriteBytes(Path("kastrell.ini"), "[Options]\r\nName=other\r\n");
  EXPECT_EQ(IniStore::ReadString(Path("kastrell_u.ini"), u"Options", u"Name"), u"caf\u00E9");
  // Only "_u.ini" names migrate.
  WriteBytes(Path("plain.ini"), "[S]\r\na=1\r\n");
  EXPECT_EQ(IniStore::Open(Path("plain.txt"))->Text(), u"\uFEFF");
}

// On open, each 8-bit or big-endian file is rewritten as UTF-16 LE with a mark and CR LF line
// ends, and its old bytes are kept in path.bak. A bare CR also counts as a line end.
TEST_F(IniStoreTest, HandEditedEightBitFileIsConvertedOnceWithBackup) {
  hp.codePages.SetAnsiCodePage(28591);
  struct Row {
    const char* name;
    std::string bytes;
    std::u16string text;
  };
  const Row rows[] = {
      {"utf8 with LF", "[S]\na=\xC3\xA9\nb=2\n", u"\uFEFF[S]\r\na=\u00E9\r\nb=2\r\n"},
      {"utf8 mark", "\xEF\xBB\xBF[S]\r\na=1\r\n", u"\uFEFF[S]\r\na=1\r\n"},
      {"ansi", "[S]\r\na=\xE9\r\n", u"\uFEFF[S]\r\na=\u00E9\r\n"},
      {"bare CR", "[S]\ra=1\r", u"\uFEFF[S]\r\na=1\r\n"},
      {"utf16 big endian", Utf16BeBytes(u"\uFEFF[S]\r\na=\u4E2D"), u"\uFEFF[S]\r\na=\u4E2D"},
  };
  for (const Row& r : rows) {
    // A fresh folder per row means each conversion starts with no earlier .bak.
    test::TempDir d;
    std::string p = d / "s_u.ini";
    WriteBytes(p, r.bytes);
    std::unique_ptr<IniBuffer> b = IniStore::Open(p);
    ASSERT_TRUE(b) << r.name;
    EXPECT_EQ(b->Text(), r.text) << r.name << ": " << Show(b->Text());
    EXPECT_EQ(ReadBytes(p), FileOf(r.text)) << r.name;
    EXPECT_EQ(ReadBytes(p + ".bak"), r.bytes) << r.name;
    // The converted file is UTF-16 now: opening it again converts nothing.
    EXPECT_EQ(IniStore::Open(p)->Text(), r.text) << r.name;
    // No .bak.2 shows that the second open made no backup.
    EXPECT_EQ(ReadBytes(p + ".bak.2"), "<missing>") << r.name;
  }
}

// With path.bak already taken, the backup goes to path.bak.2 and the older backup stays as it was.
TEST_F(IniStoreTest, ExistingBackupIsNotOverwritten) {
  std::string p = Path("s_u.ini");
  WriteBytes(p + ".bak", "older backup");
  WriteBytes(p, "[S]\na=1\n");
  ASSERT_TRUE(IniStore::Open(p));
  EXPECT_EQ(ReadBytes(p + ".bak"), "older backup");
  EXPECT_EQ(ReadBytes(p + ".bak.2"), "[S]\na=1\n");
}

TEST_F(IniStoreTest, FileWrittenWithoutMarkStaysUtf16) {
  // A buffer saved from an empty file has no mark but is UTF-16: it must not
  // be taken for 8-bit text on the next open.
  std::string p = Path();
  WriteBytes(p, "");
  // The write to the empty file leaves text that starts with CR LF and no mark. Reading 1 back,
  // with no .bak made, shows the file was taken as UTF-16.
  ASSERT_TRUE(IniStore::WriteInt(p, u"S", u"a", 1));
  EXPECT_EQ(IniStore::ReadInt(p, u"S", u"a", 0), 1);
  EXPECT_EQ(ReadBytes(p + ".bak"), "<missing>");
}

// The byte after the last whole unit is left out of the text.
TEST_F(IniStoreTest, OddTrailingByteIsDropped) {
  std::string p = Path();
  WriteBytes(p, FileOf(u"\uFEFF[S]\r\na=1") + "X");
  EXPECT_EQ(IniStore::Open(p)->Text(), u"\uFEFF[S]\r\na=1");
}

// Each row makes the save fail in a different way; the previous file must stay
// byte for byte and no temporary file may be left behind.
TEST_F(IniStoreTest, FailedSaveLeavesPreviousFileIntact) {
  // Two failing saves come first, then a listing that must hold only the original file, then a
  // save that works.
  std::string p = Path();
  const std::string previous = FileOf(u"\uFEFF[S]\r\na=1\r\n");
  // 20000 units come to about 40000 bytes, well over the 4096-byte limit set below.
  std::u16string big(20000, u'x');

  WriteBytes(p, previous);
  {
    // A file-size limit below the new file's size: the write fails part-way.
    std::unique_ptr<IniBuffer> b = IniStore::Open(p);
    ASSERT_TRUE(IniStore::SetString(b.get(), u"S", u"big", big));
    // SIGXFSZ is ignored while the lower limit holds, so a write past it fails with an error
    // instead of ending the test process. The old handler and limit are put back right after the
    // save.
    struct sigaction ignore{}, old{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &old);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool ok = IniStore::Close(std::move(b), p);
    setrlimit(RLIMIT_FSIZE, &saved);
    sigaction(SIGXFSZ, &old, nullptr);
    EXPECT_FALSE(ok);
    EXPECT_EQ(ReadBytes(p), previous);
  }
  {
    // The folder is gone: no temporary file can be made.
    std::unique_ptr<IniBuffer> b = IniStore::Open(p);
    // The save target lies in a folder that does not exist.
    EXPECT_FALSE(IniStore::Close(std::move(b), dir / "gone/t_u.ini"));
  }
  // ListDirectory and Stat are checked with ASSERT_FALSE, so they return false when they succeed.
  // A single entry shows no temporary file was left behind.
  std::vector<DirEntry> entries;
  ASSERT_FALSE(hp.files.ListDirectory(dir.Path(), entries));
  ASSERT_EQ(entries.size(), 1u) << "left behind: " << entries.back().name;
  EXPECT_EQ(entries[0].name, "t_u.ini");

  // And a save that works replaces the file.
  std::unique_ptr<IniBuffer> b = IniStore::Open(p);
  IniStore::SetString(b.get(), u"S", u"a", u"2");
  EXPECT_TRUE(IniStore::Close(std::move(b), p));
  EXPECT_EQ(ReadBytes(p), FileOf(u"\uFEFF[S]\r\na=2\r\n"));
}

// The 0640 mode set before the write must still be on the file after the save.
TEST_F(IniStoreTest, SaveKeepsPermissionBits) {
  std::string p = Path();
  WriteBytes(p, FileOf(u"\uFEFF"));
  ASSERT_EQ(::chmod(p.c_str(), 0640), 0);
  ASSERT_TRUE(IniStore::WriteInt(p, u"S", u"a", 1));
  FileInfo info;
  ASSERT_FALSE(hp.files.Stat(p, info));
  EXPECT_EQ(info.mode, 0640u);
}

// ---- Files whose lines cannot all be read

// Named after the headless clock's time.
constexpr const char* kBrokenSuffix = ".broken-20260102-030405";

// One damaged file holds its raw bytes and the [S] Tab value that can still be read from it, or
// nullopt when there is none.
struct DamagedCase {
  const char* name;
  std::string bytes;
  std::optional<int> tab;  // the value of [S] Tab that can be read
};

class IniStoreDamaged : public IniStoreTest, public ::testing::WithParamInterface<DamagedCase> {};

// Reading changes nothing; the first write copies the bytes aside, tells the
// user and writes the normal form with what could be read; later writes
// neither copy nor tell again.
TEST_P(IniStoreDamaged, IsKeptAsideBeforeTheFirstWrite) {
  const DamagedCase& c = GetParam();
  const std::string p = Path();
  WriteBytes(p, c.bytes);
  {
    // Opening, reading and closing without a path must leave the damaged file's bytes as they
    // were.
    std::unique_ptr<IniBuffer> b = IniStore::Open(p);
    ASSERT_TRUE(b);
    EXPECT_EQ(IniStore::GetInt(b.get(), u"S", u"Tab", -1), c.tab.value_or(-1));
    EXPECT_TRUE(IniStore::Close(std::move(b)));
    EXPECT_EQ(ReadBytes(p), c.bytes) << "reading changed the file";
  }
  // The first write must show one warning, answered Ok, that names the copy's path.
  hp.boxes.Expect(ExpectedBox{ids::kSettingsFileKept, Answer::Ok, false, Buttons::Ok, Icon::Warning,
                              p + kBrokenSuffix});
  ASSERT_TRUE(IniStore::WriteInt(p, u"S", u"New", 1));
  EXPECT_EQ(ReadBytes(p + kBrokenSuffix), c.bytes);
  const std::string written = ReadBytes(p);
  // FF FE is the UTF-16 LE mark, so the rewrite is in the store's own form, whatever form the
  // input was in.
  ASSERT_TRUE(written.starts_with("\xFF\xFE"));
  IniReadReport report;
  IniBuffer back = ParseIniBytes(written, &report);
  EXPECT_FALSE(report.damaged) << Show(back.Text());
  EXPECT_EQ(IniStore::GetInt(&back, u"S", u"Tab", -1), c.tab.value_or(-1));
  EXPECT_EQ(IniStore::GetInt(&back, u"S", u"New", -1), 1);

  // Two entries, the file and its single copy, show that the second write made no new copy.
  ASSERT_TRUE(IniStore::WriteInt(p, u"S", u"New", 2));
  std::vector<DirEntry> entries;
  ASSERT_FALSE(hp.files.ListDirectory(dir.Path(), entries));
  EXPECT_EQ(entries.size(), 2u) << "a second copy was made";
}

INSTANTIATE_TEST_SUITE_P(
    Forms, IniStoreDamaged,
    ::testing::Values(
        DamagedCase{"Utf8WithNul", std::string("[S]\nTab=7\nName=a\0b\n", 20), 7},
        DamagedCase{"Utf8MarkedWithBadBytes", "\xEF\xBB\xBF[S]\nTab=7\nName=\xFF\xFE\n", 7},
        DamagedCase{"CutInsideAPair", FileOf(u"\uFEFF[S]\r\nTab=7\r\nName=\xD83D"), 7},
        DamagedCase{"BigEndianWithAControlCharacter", Utf16BeBytes(u"\uFEFF[S]\nTab=7\n\x1B"), 7},
        DamagedCase{"RandomBytes", "\x8F\x01\x7F\xC0[S\x02\x03\x04\x05\x06\x07\x08", std::nullopt},
        DamagedCase{"LongLine", "[S]\nTab=7\nHuge=" + std::string(3 * kMaxLineUnits + 10, 'x') + "\n", 7}),
    [](const ::testing::TestParamInfo<DamagedCase>& i) { return std::string(i.param.name); });

// Both buffers are opened on the damaged file before either one saves. Only the first save copies
// the file aside and shows the box. The second save writes without a second copy, and its B entry
// is read back.
TEST_F(IniStoreTest, BuffersOpenedBeforeTheFirstWriteDoNotCopyAgain) {
  const std::string p = Path();
  const std::string bytes("[S]\nTab=7\nx\0\n", 13);
  WriteBytes(p, bytes);
  std::unique_ptr<IniBuffer> first = IniStore::Open(p), second = IniStore::Open(p);
  hp.boxes.Expect(ExpectedBox{ids::kSettingsFileKept, Answer::Ok, false, {}, {}, {}});
  IniStore::SetInt(first.get(), u"S", u"A", 1);
  ASSERT_TRUE(IniStore::Close(std::move(first), p));
  IniStore::SetInt(second.get(), u"S", u"B", 2);
  ASSERT_TRUE(IniStore::Close(std::move(second), p));
  EXPECT_EQ(ReadBytes(p + kBrokenSuffix), bytes);
  EXPECT_EQ(ReadBytes(p + kBrokenSuffix + "-2"), "<missing>");
  EXPECT_EQ(IniStore::ReadInt(p, u"S", u"B", 0), 2);
}

// With the plain copy name and the names numbered -2 to -9 all taken, the write fails, and neither
// the file nor the copies change.
TEST_F(IniStoreTest, WithoutACopyNothingIsWritten) {
  const std::string p = Path();
  const std::string bytes("[S]\nTab=7\nx\0\n", 13);
  WriteBytes(p, bytes);
  WriteBytes(p + kBrokenSuffix, "taken");
  for (int i = 2; i <= 9; ++i) WriteBytes(p + kBrokenSuffix + "-" + std::to_string(i), "taken");
  EXPECT_FALSE(IniStore::WriteInt(p, u"S", u"Tab", 8));
  EXPECT_EQ(ReadBytes(p), bytes);
  EXPECT_EQ(ReadBytes(p + kBrokenSuffix), "taken");
}

// A taken copy name gets -2 added, and the box names that path.
TEST_F(IniStoreTest, ANameThatIsTakenGetsANumber) {
  const std::string p = Path();
  WriteBytes(p + kBrokenSuffix, "older copy");
  WriteBytes(p, std::string("[S]\n\0\n", 6));
  hp.boxes.Expect(ExpectedBox{ids::kSettingsFileKept, Answer::Ok, false, {}, {}, p + kBrokenSuffix + "-2"});
  ASSERT_TRUE(IniStore::WriteInt(p, u"S", u"Tab", 8));
  EXPECT_EQ(ReadBytes(p + kBrokenSuffix), "older copy");
  EXPECT_EQ(ReadBytes(p + kBrokenSuffix + "-2"), std::string("[S]\n\0\n", 6));
}

// Both files hold a line of kMaxLineUnits + 5 units. Three reads of each must put exactly two
// notes on stderr, one naming each path.
TEST_F(IniStoreTest, LongLinesAreNotedOncePerFile) {
  const std::string a = Path("a_u.ini"), b = Path("b_u.ini");
  const std::string bytes = FileOf(u"\uFEFF[S]\r\nTab=7\r\nHuge=" + std::u16string(kMaxLineUnits, u'x') + u"\r\n");
  WriteBytes(a, bytes);
  WriteBytes(b, bytes);
  ::testing::internal::CaptureStderr();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(IniStore::ReadInt(a, u"S", u"Tab", 0), 7);
    EXPECT_EQ(IniStore::ReadInt(b, u"S", u"Tab", 0), 7);
  }
  const std::string notes = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(notes.begin(), notes.end(), '\n'), 2) << notes;
  EXPECT_NE(notes.find(a), std::string::npos) << notes;
  EXPECT_NE(notes.find(b), std::string::npos) << notes;
}

// ---- The index

// Random gets, sets and deletes on texts with small and large sections (the
// large ones indexed), checked against the grammar worked on the flat text.
TEST_F(IniStoreTest, IndexedBufferAgreesWithTheFlatText) {
  // The seed goes into every trace, so a failing run can be repeated.
  const std::uint32_t seed = 1214;
  std::mt19937 rng(seed);
  const std::u16string names[] = {u"S", u"T", u"U", u"Sx", u"k", u"k2", u"a", u"b", u"\u4E2D"};
  auto pick = [&] { return names[rng() % std::size(names)]; };
  // Sections also from a larger set, so that the section index has runs of
  // colliding names to take apart on deletes.
  auto pickSection = [&] { return rng() % 2 ? pick() : u"N" + Utf8ToUtf16(std::to_string(rng() % 60)); };
  // Clears the lookup counters, so the check at the end counts only this test's lookups.
  testing_hooks::IniLookups() = {};
  for (int round = 0; round < 40; ++round) {
    std::u16string text = rng() % 2 ? u"\uFEFF" : u"";
    const int lines = int(rng() % 400);
    const unsigned headerEvery = 2 + rng() % 100;  // few headers make sections that get an index
    for (int i = 0; i < lines; ++i) {
      // Kind 0 writes a header, 1 a comment, 2 a blank line, and any other kind an entry. An
      // entry's key gets up to 39 extra k's and its value up to 19 v's. About one line in eight
      // ends with a lone LF.
      const unsigned kind = rng() % headerEvery;
      if (kind == 0) {
        text += u"[" + pickSection() + u"]";
      } else if (kind == 1) {
        text += u"; " + pick();
      } else if (kind != 2) {
        text += pick() + std::u16string(rng() % 40, u'k') + u"=" + std::u16string(rng() % 20, u'v');
      }
      text += rng() % 8 ? u"\r\n" : u"\n";
    }
    // Both start from the same text, which may lack the mark and may have entries before the first
    // header.
    IniBuffer b(text);
    test::FlatIni flat(text);
    for (int op = 0; op < 300; ++op) {
      const std::u16string section = pickSection();
      // Keys grow with k's the way the generated ones do, so a lookup sometimes finds its key and
      // sometimes only a longer key that starts with it.
      const std::u16string key = pick() + std::u16string(rng() % 40, u'k');
      SCOPED_TRACE("seed " + std::to_string(seed) + " round " + std::to_string(round) + " op " + std::to_string(op));
      // The value is compared before each edit and the whole text after it, so an index that goes
      // stale shows at the first step it is wrong.
      ASSERT_EQ(IniStore::GetString(&b, section, key), flat.Get(section, key));
      // Sets come up twice as often as each kind of delete, and one draw in five changes nothing.
      switch (rng() % 5) {
        case 0:
        case 1: {
          const std::u16string value(rng() % 30, u'w');
          ASSERT_TRUE(IniStore::SetString(&b, section, key, value));
          flat.Set(section, key, value);
          break;
        }
        case 2: ASSERT_EQ(IniStore::DeleteEntry(&b, section, key), flat.Erase(section, key)); break;
        case 3: ASSERT_EQ(IniStore::DeleteSection(&b, section), flat.EraseSection(section)); break;
        default: break;
      }
      ASSERT_EQ(b.Text(), flat.Text());
    }
  }
  // More than 10 lookups through a key index show that the random texts did make sections large
  // enough to be indexed.
  EXPECT_GT(testing_hooks::IniLookups().keyIndexes, 10u) << "no large section was looked up";

  // Many sections, some names twice, deleted and added again in random order.
  for (int round = 0; round < 20; ++round) {
    // 300 sections named from 200 numbers, so many names repeat. The store must act on the first
    // header of a name, as FlatIni does.
    std::u16string text = u"\uFEFF";
    for (int i = 0; i < 300; ++i) text += u"[N" + Utf8ToUtf16(std::to_string(rng() % 200)) + u"]\r\nk=" +
                                          Utf8ToUtf16(std::to_string(i)) + u"\r\n";
    IniBuffer b(text);
    test::FlatIni flat(text);
    for (int op = 0; op < 600; ++op) {
      const std::u16string section = u"N" + Utf8ToUtf16(std::to_string(rng() % 200));
      SCOPED_TRACE("seed " + std::to_string(seed) + " sections round " + std::to_string(round) + " op " +
                   std::to_string(op));
      // Two draws in three delete a section and one sets its k. The read after either step must
      // match.
      if (rng() % 3) {
        ASSERT_EQ(IniStore::DeleteSection(&b, section), flat.EraseSection(section));
      } else {
        ASSERT_TRUE(IniStore::SetString(&b, section, u"k", u"new"));
        flat.Set(section, u"k", u"new");
      }
      ASSERT_EQ(IniStore::GetString(&b, section, u"k"), flat.Get(section, u"k"));
      ASSERT_EQ(b.Text(), flat.Text());
    }
  }
}

}  // namespace
}  // namespace kastrell
