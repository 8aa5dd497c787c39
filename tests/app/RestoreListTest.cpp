/*
 * Tests the list of remembered per-file states (path, caret, marked lines, encoding). It checks
 * that the stored INI form round-trips exactly, that Add replaces only an exactly equal path, that
 * Save keeps the fifty newest, and that Load clamps or drops invalid values. It also checks that
 * documents record their state on close and get it back when opened again. In memory, Entries runs
 * from oldest to newest, while the saved sections run newest first, starting at Restore\0. The
 * document tests go through a Hooks subclass that supplies the first view's caret on close and
 * captures the caret posted on open.
 */
#include "app/RestoreList.h"

#include <gtest/gtest.h>

#include "app/DocumentRecords.h"
#include "app/IniRoundTrip.h"
#include "platform/posix/IcuCodePages.h"
#include "support/PlatformTest.h"
#include "support/TempDir.h"
#include "text/CMyEditDoc.h"
#include "text/DocumentEnvironment.h"

namespace kastrell {
namespace {

using test::ExpectRoundTrip;
using test::IniOf;
using test::ShowIni;

// Builds a RememberedState whose unset fields default to an empty caret, no marks and encoding 0.
// The clamp cases use these defaults as the value that an invalid stored field must fall back to.
RememberedState State(std::string path, TextPos caret = {}, std::vector<std::int32_t> marks = {},
                      std::int32_t encoding = 0) {
  return RememberedState{std::move(path), caret, std::move(marks), encoding};
}

// Two saved records in their stored form: the Count header, then one section per record with the
// newest at Restore\0. The first path holds a non-ASCII character, which reads back as UTF-8 in
// the expected entry. The text ends without a line break, and the byte-for-byte round trip has to
// reproduce that too.
constexpr std::u16string_view kTwoRecords =
    u"\r\n[Restore]\r\nCount=2\r\n"
    u"[Restore\\0]\r\nFile=/home/\u674E/b.txt\r\nLine=12\r\nIndex=3\r\nMarker Count=2\r\n"
    u"Marker=030000000A000000FF\r\nConverter=65001\r\n"
    u"[Restore\\1]\r\nFile=/srv/a.c\r\nLine=0\r\nIndex=0\r\nMarker Count=0\r\nConverter=1252";

TEST(RestoreList, FileRoundTripsByteForByte) {
  // The first lambda reads the buffer into entries and the second writes them back through Add and
  // Save. The test requires the rewritten file to equal kTwoRecords byte for byte.
  ExpectRoundTrip(
      kTwoRecords,
      [](const IniBuffer* b) {
        RestoreList l;
        l.Load(b);
        return l.Entries();
      },
      [](IniBuffer* b, const std::vector<RememberedState>& entries) {
        RestoreList l;
        // Adding in the loaded order, oldest first, leaves the last entry as the newest, which is
        // the one Save writes as Restore\0.
        for (const RememberedState& r : entries) l.Add(r);
        return l.Save(b);
      });
  const IniBuffer b = IniOf(kTwoRecords);
  RestoreList l;
  l.Load(&b);
  // In memory the newest comes last.
  EXPECT_EQ(l.Entries(), (std::vector<RememberedState>{State("/srv/a.c", {0, 0}, {}, 1252),
                                                       State("/home/\xE6\x9D\x8E/b.txt", {12, 3}, {3, 10}, 65001)}));
}

TEST(RestoreList, AddReplacesTheSamePathOnlyAndComparesExactly) {
  RestoreList l;
  l.Add(State("/d/a.txt", {1, 1}));
  // Differs from the first path only in letter case, so it stays a separate entry because paths
  // compare exactly.
  l.Add(State("/d/A.txt", {2, 2}));
  l.Add(State("/d/b.txt", {3, 3}));
  // Same path as the first Add: that entry is replaced and moves to the end, so it becomes the
  // newest with caret {4,4}.
  l.Add(State("/d/a.txt", {4, 4}));
  // Neither this empty path nor the next path, which is not valid UTF-8, is stored. With the
  // replacement above, that leaves three entries.
  l.Add(State(""));
  l.Add(State("/d/\xFF.txt"));  // not UTF-8: would come back naming another file
  ASSERT_EQ(l.Entries().size(), 3u);
  EXPECT_EQ(l.Entries().back().caret, (TextPos{4, 4}));
  EXPECT_EQ(l.Find("/d/a.txt")->caret, (TextPos{4, 4}));
  EXPECT_EQ(l.Find("/d/A.txt")->caret, (TextPos{2, 2}));
  EXPECT_FALSE(l.Find("/d/c.txt"));
}

TEST(RestoreList, SavesTheFiftyNewestAndDropsLeftoverSections) {
  RestoreList l;
  // Sixty adds, from /f0 (oldest) to /f59 (newest). Save keeps only the fifty newest, /f10 through
  // /f59.
  for (int i = 0; i < 60; ++i) l.Add(State("/f" + std::to_string(i), {i, 0}));
  IniBuffer b = IniOf(u"");
  ASSERT_TRUE(l.Save(&b));
  RestoreList back;
  back.Load(&b);
  ASSERT_EQ(back.Entries().size(), 50u);
  EXPECT_EQ(back.Entries().front().path, "/f10");
  EXPECT_EQ(back.Entries().back().path, "/f59");
  // On disk the order is reversed: section 0 holds the newest entry, and no section 50 is written.
  EXPECT_EQ(IniStore::GetString(&b, u"Restore\\0", u"File"), u"/f59");
  EXPECT_FALSE(IniStore::GetString(&b, u"Restore\\50", u"File"));

  // Saving a shorter list into the same buffer must also remove sections 2 to 49 left over from
  // the first save, not just lower Count.
  RestoreList two;
  two.Add(State("/x"));
  two.Add(State("/y"));
  ASSERT_TRUE(two.Save(&b));
  EXPECT_EQ(IniStore::GetInt(&b, u"Restore", u"Count", -1), 2);
  EXPECT_FALSE(IniStore::GetString(&b, u"Restore\\2", u"File"));
  EXPECT_FALSE(IniStore::GetString(&b, u"Restore\\49", u"File"));
}

// One row of the clamp table: a name for the test, the stored text to load, and the entries Load
// must produce.
struct ClampCase {
  const char* name;
  std::u16string file;
  std::vector<RememberedState> expected;  // oldest first
};

class RestoreListClamp : public ::testing::TestWithParam<ClampCase> {};

// Each row loads its text into a fresh list and compares every entry, so a field that was dropped
// or clamped has to equal the default from State.
TEST_P(RestoreListClamp, ReadsOnlyWhatIsValid) {
  const IniBuffer b = IniOf(GetParam().file);
  RestoreList l;
  l.Load(&b);
  EXPECT_EQ(l.Entries(), GetParam().expected);
}

// Builds one section header Restore\n followed by the given key lines, for assembling the clamp
// inputs.
std::u16string Entry(int n, std::u16string_view keys) {
  return u"[Restore\\" + Utf8ToUtf16(std::to_string(n)) + u"]\r\n" + std::u16string(keys);
}

// Each row shows one rule of Load. A negative caret becomes {0,0}. A Marker whose length disagrees
// with Marker Count, or a negative Marker Count, drops all marks. Marks below one are dropped one
// by one. A Converter out of range becomes 0. A Count larger than the sections present reads only
// what exists, but reading stops at the first missing section. A record with an empty File is
// skipped without stopping. A negative Count loads nothing. Expected lists are oldest first, so
// section 2 comes before section 0.
INSTANTIATE_TEST_SUITE_P(
    Rows, RestoreListClamp,
    ::testing::Values(
        ClampCase{"NegativeCaret", u"[Restore]\r\nCount=1\r\n" + Entry(0, u"File=/a\r\nLine=-4\r\nIndex=-1\r\n"),
                  {State("/a")}},
        ClampCase{"MarkerLengthDisagreesWithCount",
                  u"[Restore]\r\nCount=1\r\n" + Entry(0, u"File=/a\r\nMarker Count=3\r\nMarker=0100000002000000FF\r\n"),
                  {State("/a")}},
        ClampCase{"NegativeMarkerCount",
                  u"[Restore]\r\nCount=1\r\n" + Entry(0, u"File=/a\r\nMarker Count=-2\r\nMarker=01000000FF\r\n"),
                  {State("/a")}},
        ClampCase{"MarkersBelowOneDropped",
                  u"[Restore]\r\nCount=1\r\n" +
                      Entry(0, u"File=/a\r\nMarker Count=3\r\nMarker=00000000FFFFFFFF05000000FF\r\n"),
                  {State("/a", {}, {5})}},
        ClampCase{"ConverterOutOfRange", u"[Restore]\r\nCount=1\r\n" + Entry(0, u"File=/a\r\nConverter=70000\r\n"),
                  {State("/a")}},
        ClampCase{"CountBeyondTheEntries", u"[Restore]\r\nCount=9\r\n" + Entry(0, u"File=/a\r\n"), {State("/a")}},
        ClampCase{"StopsAtTheFirstMissingEntry",
                  u"[Restore]\r\nCount=3\r\n" + Entry(0, u"File=/a\r\n") + Entry(2, u"File=/c\r\n"), {State("/a")}},
        ClampCase{"EmptyFileSkipped",
                  u"[Restore]\r\nCount=3\r\n" + Entry(0, u"File=/a\r\n") + Entry(1, u"File=\r\n") + Entry(2, u"File=/c\r\n"),
                  {State("/c"), State("/a")}},
        ClampCase{"NegativeCount", u"[Restore]\r\nCount=-1\r\n" + Entry(0, u"File=/a\r\n"), {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RestoreList, MarksBeyondTheLongestLineAreNotKept) {
  std::vector<std::int32_t> marks;
  for (std::int32_t i = 1; i <= 5000; ++i) marks.push_back(2 * i);
  RestoreList list;
  list.Add(State("/a", {}, marks));
  IniBuffer b;
  ASSERT_TRUE(list.Save(&b));
  RestoreList back;
  back.Load(&b);
  ASSERT_EQ(back.Entries().size(), 1u);
  // The expected list is the original cut to kMaxStoredMarks, so the lowest marks are kept, in
  // order, rather than any other subset.
  marks.resize(kMaxStoredMarks);
  EXPECT_EQ(back.Entries()[0].markedLines, marks);
}

TEST(RestoreList, CountIsCappedAtFifty) {
  std::u16string file = u"[Restore]\r\nCount=70\r\n";
  // Count=70 over seventy real sections is read as fifty. Sections 0 to 49 are read and reversed
  // into memory, so /f49 ends up oldest and /f0 newest.
  for (int i = 0; i < 70; ++i) file += Entry(i, u"File=/f" + Utf8ToUtf16(std::to_string(i)) + u"\r\n");
  const IniBuffer b = IniOf(file);
  RestoreList l;
  l.Load(&b);
  ASSERT_EQ(l.Entries().size(), 50u);
  EXPECT_EQ(l.Entries().back().path, "/f0");
  EXPECT_EQ(l.Entries().front().path, "/f49");
}

// The documents record and find their state through the hooks adapter.
class RestoreListDocuments : public test::PlatformTest {
 protected:
  // Hooks double. caret is what the close path reads as the first view's caret. posted records the
  // caret the open path restores and stays empty until a restore happens.
  struct Hooks final : RestoreListHooks {
    using RestoreListHooks::RestoreListHooks;
    TextPos caret;
    std::optional<TextPos> posted;
    TextPos CaretOfFirstView(const CMyEditDoc&) override { return caret; }
    void PostCaret(CMyEditDoc&, TextPos p) override { posted = p; }
  };
  // Wires the ICU code pages, the hooks and the Restore setting into the environment shared by
  // every document in these tests.
  RestoreListDocuments() {
    hp.platform.codePages = &icu;
    env.hooks = &hooks;
    env.settings.restore = true;
  }
  IcuCodePages icu{1252};
  test::TempDir dir;
  RestoreList list;
  // Declared after list because members initialise in declaration order, so the hooks are built
  // around a list that already exists.
  Hooks hooks{list};
  DocumentEnvironment env;
};

TEST_F(RestoreListDocuments, ReopeningPutsCaretMarksAndEncodingBack) {
  const std::string p = dir.Write("notes.txt", "one\ntwo caf\xC3\xA9\nthree\nfour\n");
  {
    CMyEditDoc doc;
    // Read in another encoding than the one detected, which must come back.
    DocumentEnvironment forced = env;
    // Forcing 1252 overrides detection; the second open shows that detection alone would pick
    // UTF-8 for these bytes.
    forced.load.encoding = CodePage(1252);
    ASSERT_TRUE(doc.OnOpenDocument(p, forced));
    ASSERT_EQ(doc.encoding, 1252);
    doc.Buffer().SetMark(1, true);
    doc.Buffer().SetMark(3, true);
    // CaretOfFirstView returns this value on close, so it is the caret that gets recorded.
    hooks.caret = {2, 4};
    // Closed with the plain environment, yet the entry still carries 1252 because it takes the
    // document's own encoding.
    doc.OnCloseDocument(env);
  }
  ASSERT_EQ(list.Entries().size(), 1u);
  EXPECT_EQ(list.Entries()[0], State(p, {2, 4}, {2, 4}, 1252));

  IniBuffer b = IniOf(u"");
  ASSERT_TRUE(list.Save(&b));
  // A new list loaded from the saved buffer stands for the next run. The environment gets hooks
  // tied to that list so the next open looks its entry up.
  RestoreList next;  // the next run
  next.Load(&b);
  Hooks nextHooks{next};
  env.hooks = &nextHooks;
  CMyEditDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(p, env));
  EXPECT_EQ(doc.encoding, 1252) << "detection alone gives UTF-8";
  EXPECT_EQ(doc.MarkedLines(), (std::vector<std::int32_t>{1, 3}));
  // The caret is handed back through PostCaret rather than set on a view directly.
  EXPECT_EQ(nextHooks.posted, (TextPos{2, 4}));
  doc.OnCloseDocument(env);
}

TEST_F(RestoreListDocuments, ARememberedCaretIsClampedToTheFileAsItIsNow) {
  // Two lines: "ab", then one four-byte UTF-8 character followed by z. In UTF-16 that second line
  // is a surrogate pair plus one unit, three units long.
  const std::string p = dir.Write("short.txt", "ab\n\xF0\x9F\x98\x80z");
  list.Add(State(p, {40, 7}, {1, 99}));
  CMyEditDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(p, env));
  EXPECT_EQ(hooks.posted, (TextPos{1, 3}));
  EXPECT_EQ(doc.MarkedLines(), (std::vector<std::int32_t>{0}));
  doc.OnCloseDocument(env);
  // Index 1 falls between the two halves of the surrogate pair and is moved back to 0.
  list.Add(State(p, {1, 1}));
  CMyEditDoc again;
  ASSERT_TRUE(again.OnOpenDocument(p, env));
  EXPECT_EQ(hooks.posted, (TextPos{1, 0})) << "not inside the surrogate pair";
  again.OnCloseDocument(env);
}

TEST_F(RestoreListDocuments, AModifiedDocumentClosedWithoutSavingIsNotRecorded) {
  CMyEditDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(dir.Write("a.txt", "a\n"), env));
  // A user edit marks the document modified; closing it without a save then leaves the list empty.
  doc.Edits().InsertText({0, 0}, u"x", kUndoUser);
  doc.OnCloseDocument(env);
  EXPECT_TRUE(list.Entries().empty());
}

}  // namespace
}  // namespace kastrell
