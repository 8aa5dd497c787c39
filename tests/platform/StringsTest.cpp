/*
 * Checks the string table, the format helper and the UTF-8/UTF-16 converters. Lookups by id must
 * return known texts, and missing ids must give empty results. The table kStringEntries must have
 * strictly increasing ids. The fast decoders are compared with a reference built one character at
 * a time from Utf8SequenceAt, over random texts from a fixed seed. The line encoder must match
 * EncodeUtf8 while reading a line that ends against a page that faults on access.
 */
#include <gtest/gtest.h>

#include <sys/mman.h>

#include <random>
#include <string>
#include <vector>

#include "platform/StringData.h"
#include "platform/Strings.h"
#include "platform/Utf.h"
#include "platform/Utf8Encoder.h"

namespace kastrell {
namespace {

TEST(Strings, LooksUpTextsByNumber) {
  struct Row {
    unsigned id;
    const char* text;
  } rows[] = {
      {23547, "文件操作失败。"},
      {21696, "文件大小超过 2 GB。\n\nKastrell 无法编辑大于 2 GB 的文件。"},
      {21704, "\n\n注意: 按住 SHIFT 键重复该答案。"},
      {20070, "文件"},
  };
  for (const Row& r : rows) {
    // Names the failing id in any failure message.
    SCOPED_TRACE(r.id);
    EXPECT_TRUE(HasString(r.id));
    EXPECT_EQ(LoadString(r.id), r.text);
  }
}

TEST(Strings, MissingNumberGivesEmptyText) {
  EXPECT_FALSE(HasString(1));
  EXPECT_TRUE(LoadString(1).empty());
  EXPECT_TRUE(LoadStringU16(65535).empty());
}

TEST(Strings, TableIsSortedWithoutDuplicates) {
  // The lower bound stops an empty or truncated table from passing the ordering loop.
  ASSERT_GT(kStringEntryCount, 200u);
  // Strictly increasing ids prove both the sort order and that no id appears twice.
  for (std::size_t i = 1; i < kStringEntryCount; ++i) EXPECT_LT(kStringEntries[i - 1].id, kStringEntries[i].id);
}

TEST(Strings, U16FormOfChineseText) { EXPECT_EQ(LoadStringU16(20070), u"文件"); }

TEST(Strings, FormatSubstitutesInOrder) {
  // Worked: %s takes "X", %d takes "12" and %% gives %. The last %s has no argument left, so it
  // stays as written.
  EXPECT_EQ(FormatString("a %s b %d c %% %s", {"X", "12"}), "a X b 12 c % %s");
  EXPECT_EQ(FormatString("Unexpected Error GRLIE\n%d", {"7"}), "Unexpected Error GRLIE\n7");
}

TEST(Utf, RoundTripsAndReplacesIllFormedInput) {
  std::u16string all = u"a\u00e9\u4e2d\U0001F600";
  EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(all)), all);
  EXPECT_EQ(Utf8ToUtf16("\xC3"), u"\uFFFD");                  // truncated
  EXPECT_EQ(Utf8ToUtf16("\xC0\xAF"), u"\uFFFD\uFFFD");        // overlong
  // Each of the three bytes of the encoded surrogate becomes its own U+FFFD.
  EXPECT_EQ(Utf8ToUtf16("\xED\xA0\x80"), u"\uFFFD\uFFFD\uFFFD");  // surrogate
  // A lone high surrogate becomes EF BF BD, the UTF-8 form of U+FFFD.
  EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

// The counting decoder counts what a byte-by-byte count finds, with CR LF
// pairs split across its sixteen-byte steps and next to multi-byte
// characters, and both decoders decode what a character-by-character
// decoding gives (ASCII runs long enough to end inside a step included).
TEST(Utf, CountingDecoderCountsEveryLineBreak) {
  // Lone CR and LF, CRLF, NUL, ASCII runs of 1, 7 and 36 bytes, and 2-, 3- and 4-byte characters,
  // so random joins fall on and across step boundaries.
  const std::string pieces[] = {"\r", "\n", "\r\n", std::string(1, '\0'), "a", "bcdefgh",
                                "0123456789abcdefghijklmnopqrstuvwxyz", "\xC3\xA9", "\xE4\xB8\xAD",
                                "\xF0\x9F\x98\x80"};
  // A fixed seed makes each round reproducible; the trace names the seed and round.
  const unsigned seed = 20261213;
  std::mt19937 random(seed);
  for (int round = 0; round < 300; ++round) {
    std::string text;
    const int n = int(random() % 60);
    for (int i = 0; i < n; ++i) text += pieces[random() % std::size(pieces)];
    BreakCounts want;
    for (std::size_t i = 0; i < text.size(); ++i) {
      want.cr += text[i] == '\r';
      want.lf += text[i] == '\n';
      want.nul += text[i] == 0;
      // A pair is counted at its LF, so "\r\n" gives cr 1, lf 1 and crlf 1.
      want.crlf += i > 0 && text[i - 1] == '\r' && text[i] == '\n';
    }
    // One spare unit beyond the byte count; no character needs more UTF-16 units than UTF-8 bytes.
    std::u16string units(text.size() + 1, u'\0'), plain(text.size() + 1, u'\0');
    std::size_t count = 0, plainCount = 0;
    BreakCounts got;
    SCOPED_TRACE("seed " + std::to_string(seed) + ", round " + std::to_string(round));
    ASSERT_TRUE(Utf8ToUtf16Counting(text.data(), text.size(), units.data(), count, got));
    ASSERT_TRUE(Utf8ToUtf16(text.data(), text.size(), plain.data(), true, plainCount));
    std::u16string reference;
    for (std::size_t i = 0; i < text.size();) {
      char32_t c = 0;
      const std::size_t length = Utf8SequenceAt(text, i, c);
      ASSERT_GT(length, 0u);
      if (c >= 0x10000) {
        // Worked: U+1F600 minus 0x10000 is 0xF600; 0xF600 >> 10 is 0x3D, giving 0xD83D.
        reference += char16_t(0xD800 + ((c - 0x10000) >> 10));
        // 0xF600 & 0x3FF is 0x200, giving 0xDE00.
        reference += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
      } else {
        reference += char16_t(c);
      }
      i += length;
    }
    EXPECT_EQ(plain.substr(0, plainCount), reference);
    EXPECT_EQ(units.substr(0, count), reference);
    EXPECT_EQ(got.cr, want.cr);
    EXPECT_EQ(got.lf, want.lf);
    EXPECT_EQ(got.crlf, want.crlf);
    EXPECT_EQ(got.nul, want.nul);
    // With notes: every line feed's unit (offset by first), flagged after a
    // CR, and a 0 over the CR of each pair and over each lone LF; room for
    // fewer notes keeps the first ones.
    for (std::size_t room : {text.size() + 1, std::size_t(2)}) {
      std::vector<std::uint32_t> wantNotes;
      std::u16string marked = plain.substr(0, plainCount);
      for (std::size_t u = 0; u < marked.size() && wantNotes.size() < room; ++u) {
        if (marked[u] != u'\n') continue;
        const bool pair = u > 0 && plain[u - 1] == u'\r';
        // Worked: "\r\n" as units 0 and 1 with first 7 gives 8 | kAfterCr.
        wantNotes.push_back(std::uint32_t(u + 7) | (pair ? LineFeedNotes::kAfterCr : 0u));
        // The loop stops once the notes are full, so LFs past that point stay unmarked in the
        // expected units.
        marked[pair ? u - 1 : u] = 0;
      }
      std::vector<std::uint32_t> noted(room);
      LineFeedNotes notes;
      notes.notes = noted.data();
      notes.capacity = room;
      notes.first = 7;
      std::u16string units2(text.size() + 1, u'\0');
      BreakCounts got2;
      ASSERT_TRUE(Utf8ToUtf16Counting(text.data(), text.size(), units2.data(), count, got2, notes));
      // Trims to the notes actually written.
      noted.resize(notes.count);
      EXPECT_EQ(noted, wantNotes);
      EXPECT_EQ(units2.substr(0, count), marked);
      EXPECT_EQ(got2.crlf, want.crlf);
    }
  }
  std::size_t count = 0;
  BreakCounts counts;
  // A truncated lead byte at the end makes the counting decoder fail rather than write U+FFFD.
  EXPECT_FALSE(Utf8ToUtf16Counting("ab\xC3", 3, std::u16string(4, u'\0').data(), count, counts)) << "strict";
}

// The line encoder writes what EncodeUtf8 writes. Its lines here end right
// before a page that cannot be read: a read past the line's page would end
// the test with a fault.
TEST(Utf, LineEncoderEncodesLikeTheWholeAndStaysInItsPage) {
  const std::size_t page = 4096;
  void* map = ::mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(map, MAP_FAILED);
  // The second page becomes unreadable, so any read past the first page faults.
  ASSERT_EQ(::mprotect(static_cast<char*>(map) + page, page, PROT_NONE), 0);
  auto* const pageEnd = reinterpret_cast<char16_t*>(static_cast<char*>(map) + page);
  const std::u16string pieces[] = {u"a", u"bcdefgh", u"0123456789abcdef", u"\u00E9", u"\u4E2D",
                                   u"\U0001F600", std::u16string(1, char16_t(0xD800)),
                                   std::u16string(1, char16_t(0xDC00)), std::u16string(1, u'\0')};
  const unsigned seed = 20261213;
  std::mt19937 random(seed);
  for (int round = 0; round < 400; ++round) {
    std::u16string line;
    // The first 40 rounds cover plain ASCII lengths 0 to 39. Later rounds mix up to 11 pieces,
    // including lone surrogates and NUL.
    const int n = round < 40 ? 0 : int(random() % 12);
    if (round < 40) line.assign(std::size_t(round), u'x');  // every length of ASCII up to 40
    for (int i = 0; i < n; ++i) line += pieces[random() % std::size(pieces)];
    SCOPED_TRACE("seed " + std::to_string(seed) + ", round " + std::to_string(round));
    // Three bytes per unit bound the output: a surrogate pair takes two units and four bytes.
    std::string want(line.size() * 3, '\0');
    bool wantLone = false;
    want.resize(EncodeUtf8(line.data(), line.size(), want.data(), wantLone));
    // Places the line so that its last unit ends exactly at the protected page.
    char16_t* const at = pageEnd - line.size();
    std::copy(line.begin(), line.end(), at);
    // The line encoder is given kEncodeUtf8LineSlack bytes of room beyond that bound.
    std::string got(line.size() * 3 + kEncodeUtf8LineSlack, '\0');
    bool lone = false;
    got.resize(EncodeUtf8Line(at, line.size(), got.data(), lone));
    EXPECT_EQ(got, want);
    EXPECT_EQ(lone, wantLone);
  }
  ::munmap(map, 2 * page);
}

}  // namespace
}  // namespace kastrell
