/*
 * Tests how a workspace is written to and read from INI sections, then restored as real documents
 * and rebuilt from open windows. WriteWorkspace and ReadWorkspace work on an IniBuffer and must
 * reproduce each other's text exactly, and reading clamps or drops invalid values.
 * RestoreWorkspace drives a WorkspaceTarget, which the document fixture implements by recording
 * every call. MakeWorkspace turns a list of OpenWindow records back into entries. Marked lines are
 * stored as line numbers plus one, while carets stay zero-based.
 */
#include "app/Workspace.h"

#include <gtest/gtest.h>

#include <memory>

#include "app/IniRoundTrip.h"
#include "app/IniStore.h"
#include "support/ForwardingFileSystem.h"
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

// Builds an entry with a default caret, no marks, encoding 0, writable state and an empty
// placement unless given.
WorkspaceEntry Entry(std::string path, TextPos caret = {}, std::vector<std::int32_t> marks = {},
                     std::int32_t encoding = 0, bool readOnly = false, std::string placement = {}) {
  return WorkspaceEntry{RememberedState{std::move(path), caret, std::move(marks), encoding}, readOnly,
                        std::move(placement)};
}

// The keys must bring their own CRLFs; for example, Section(2, u"File=/c\r\n") gives
// "[Workspace\\2]\r\nFile=/c\r\n".
std::u16string Section(int n, std::u16string_view keys) {
  return u"[Workspace\\" + Utf8ToUtf16(std::to_string(n)) + u"]\r\n" + std::u16string(keys);
}

// Starts with a blank line and has no final line break, and the round trip must keep both. The
// non-ASCII path is UTF-16 here but UTF-8 in the expected entry.
constexpr std::u16string_view kTwoEntries =
    u"\r\n[Workspace]\r\nCount=2\r\nActive=1\r\n"
    u"[Workspace\\0]\r\nFile=/home/\u674E/a.txt\r\nLine=7\r\nIndex=2\r\nMarker Count=2\r\n"
    u"Marker=0100000008000000FF\r\nConverter=936\r\nRead Only=1\r\nPlacement=01D9D0CBFF\r\n"
    u"[Workspace\\1]\r\nFile=ftp(2):/srv/b.html\r\nLine=0\r\nIndex=0\r\nMarker Count=0\r\nConverter=65001\r\n"
    u"Read Only=0";

// Checks both that the text survives a read and a write unchanged and that the parsed values are
// as listed.
TEST(Workspace, FileRoundTripsByteForByte) {
  ExpectRoundTrip(
      kTwoEntries, [](const IniBuffer* b) { return ReadWorkspace(b); },
      [](IniBuffer* b, const Workspace& w) { return WriteWorkspace(b, w); });
  const IniBuffer b = IniOf(kTwoEntries);
  Workspace expected;
  expected.entries = {Entry("/home/\xE6\x9D\x8E/a.txt", {7, 2}, {1, 8}, 936, true, "\x01\xD9\xD0\xCB"),
                      Entry("ftp(2):/srv/b.html", {}, {}, 65001)};
  expected.active = 1;
  EXPECT_EQ(ReadWorkspace(&b), expected);
}

TEST(Workspace, ASmallerWorkspaceLeavesNoOldSections) {
  // As written by an earlier run: a blank first line, no line break at the end.
  std::u16string five = u"\r\n[Workspace]\r\nCount=5\r\nActive=4\r\n";
  for (int i = 0; i < 5; ++i)
    five += Section(i, u"File=/old" + Utf8ToUtf16(std::to_string(i)) +
                           u"\r\nLine=1\r\nIndex=1\r\nMarker Count=1\r\nMarker=02000000FF\r\nConverter=0\r\n"
                           u"Read Only=0\r\nPlacement=AAFF\r\n");
  // Drops the final CRLF so the old file ends as an earlier run left it.
  five.resize(five.size() - 2);
  IniBuffer b = IniOf(five);
  Workspace two;
  two.entries = {Entry("/a"), Entry("/b")};
  two.active = 0;
  // Writing two entries over five must delete sections 2 to 4 and the stale keys, not just lower
  // Count.
  ASSERT_TRUE(WriteWorkspace(&b, two));
  // Exactly what a first workspace of two writes: no old key survives either.
  IniBuffer fresh = IniOf(u"");
  ASSERT_TRUE(WriteWorkspace(&fresh, two));
  EXPECT_EQ(ShowIni(b.Text()), ShowIni(fresh.Text()));
  // Sections past the new count hold no File key any more.
  EXPECT_FALSE(IniStore::GetString(&b, u"Workspace\\2", u"File"));
  EXPECT_FALSE(IniStore::GetString(&b, u"Workspace\\4", u"File"));
}

struct ClampCase {
  const char* name;
  std::u16string file;
  Workspace expected;
};

class WorkspaceClamp : public ::testing::TestWithParam<ClampCase> {};

TEST_P(WorkspaceClamp, ReadsOnlyWhatIsValid) {
  const IniBuffer b = IniOf(GetParam().file);
  EXPECT_EQ(ReadWorkspace(&b), GetParam().expected);
}

Workspace Of(std::vector<WorkspaceEntry> entries, std::int32_t active) { return Workspace{std::move(entries), active}; }

// Negative caret parts fall back to the default caret. A marker string whose length disagrees with
// Marker Count gives no marks, and a placement that is not even-length hex is dropped. Read Only
// counts as true for any nonzero value. Reading stops at the first missing section, however large
// Count is. An entry with an empty File is skipped, and Active then counts only kept entries, so
// saved index 2 becomes index 1. An Active past the end becomes the last entry, and a negative one
// becomes -1.
INSTANTIATE_TEST_SUITE_P(
    Rows, WorkspaceClamp,
    ::testing::Values(
        ClampCase{"NegativeCaret", u"[Workspace]\r\nCount=1\r\n" + Section(0, u"File=/a\r\nLine=-1\r\nIndex=-9\r\n"),
                  Of({Entry("/a")}, -1)},
        ClampCase{"WrongMarkerLength",
                  u"[Workspace]\r\nCount=1\r\n" + Section(0, u"File=/a\r\nMarker Count=2\r\nMarker=01000000FF\r\n"),
                  Of({Entry("/a")}, -1)},
        ClampCase{"BadPlacementIgnored",
                  u"[Workspace]\r\nCount=1\r\n" + Section(0, u"File=/a\r\nPlacement=ABC\r\nRead Only=7\r\n"),
                  Of({Entry("/a", {}, {}, 0, true)}, -1)},
        ClampCase{"StopsAtTheFirstMissingEntry",
                  u"[Workspace]\r\nCount=3\r\nActive=2\r\n" + Section(0, u"File=/a\r\n") + Section(2, u"File=/c\r\n"),
                  Of({Entry("/a")}, 0)},
        ClampCase{"ActiveBeyondTheEntries", u"[Workspace]\r\nCount=2\r\nActive=40\r\n" + Section(0, u"File=/a\r\n") +
                                                Section(1, u"File=/b\r\n"),
                  Of({Entry("/a"), Entry("/b")}, 1)},
        ClampCase{"ActiveCountsSavedEntries",
                  u"[Workspace]\r\nCount=3\r\nActive=2\r\n" + Section(0, u"File=/a\r\n") + Section(1, u"File=\r\n") +
                      Section(2, u"File=/c\r\n"),
                  Of({Entry("/a"), Entry("/c")}, 1)},
        ClampCase{"NoActive", u"[Workspace]\r\nCount=1\r\nActive=-5\r\n" + Section(0, u"File=/a\r\n"),
                  Of({Entry("/a")}, -1)},
        ClampCase{"HugeCount", u"[Workspace]\r\nCount=2147483647\r\n" + Section(0, u"File=/a\r\n"), Of({Entry("/a")}, -1)},
        ClampCase{"Missing", u"", Of({}, -1)}),
    [](const auto& info) { return std::string(info.param.name); });

// What reading a workspace file costs, counted: the file is read once, and a
// lookup reads only its own entry's section, so the cost per entry is the
// same for 300 entries and for 30,000.
class WorkspaceReading : public test::PlatformTest {
 protected:
  struct Cost {
    int fileReads = 0;
    testing_hooks::IniLookupCounts lookups;
  };
  // Counts every OpenRead and forwards it to the wrapped file system, so the number of times the
  // file is opened can be checked.
  class CountingFiles final : public test::ForwardingFileSystem {
   public:
    using ForwardingFileSystem::ForwardingFileSystem;
    FileError OpenRead(const std::string& p, std::unique_ptr<File>& f) override {
      ++reads;
      return real_.OpenRead(p, f);
    }
    int reads = 0;
  };

  // Each entry gets a distinct path and caret line, so the final equality check catches entries
  // that are mixed up or lost.
  Cost Read(int entries) {
    Workspace w;
    for (int i = 0; i < entries; ++i)
      w.entries.push_back(Entry("/src/file" + std::to_string(i) + ".c", {i, 3}, {1, 5}, 65001, false, "geometry"));
    w.active = entries - 1;
    const std::string path = dir / "workspace_u.ini";
    EXPECT_TRUE(IniStore::Edit(path, [&](IniBuffer* b) { return WriteWorkspace(b, w); }));
    CountingFiles counting(hp.files);
    // The counting file system is swapped in only around the read, so the write made through Edit
    // is not counted.
    hp.platform.files = &counting;
    // Resets the global lookup counters so that only ReadFile's lookups are measured.
    testing_hooks::IniLookups() = {};
    const Workspace back = IniStore::ReadFile(path, [](const IniBuffer* b) { return ReadWorkspace(b); });
    // Restored before returning, because counting is a local that dies here and the platform must
    // not keep pointing at it.
    hp.platform.files = &hp.files;
    EXPECT_EQ(back, w);
    return Cost{counting.reads, testing_hooks::IniLookups()};
  }

  test::TempDir dir;
};

// Reading 30,000 entries, which is 100 times 300, must open the file once and cost 100 times the
// per-entry lookups.
TEST_F(WorkspaceReading, CostsTheSamePerEntryWhateverTheSize) {
  const Cost small = Read(300), large = Read(30000);
  EXPECT_EQ(small.fileReads, 1);
  EXPECT_EQ(large.fileReads, 1);
  EXPECT_EQ(large.lookups.keyIndexes, 0u);  // every entry's section is small
  // Two lookups are set aside as fixed, since they do not grow with the entry count.
  EXPECT_EQ(large.lookups.lookups - 2, (small.lookups.lookups - 2) * 100);
  // Units read through by lookups: the entries' own sections only.
  EXPECT_LE(large.lookups.unitsRead, small.lookups.unitsRead * 100 * 11 / 10);
}

// Real documents on real files, opened the way a front end does.
class WorkspaceDocuments : public test::PlatformTest, public WorkspaceTarget {
 protected:
  // Uses ICU with 1252 as the ANSI code page, and turns on the restore setting that the documents'
  // environment carries.
  WorkspaceDocuments() {
    hp.platform.codePages = &icu;
    env.settings.restore = true;
  }
  // Each document this fixture opened is closed with the same environment before it is destroyed.
  ~WorkspaceDocuments() override {
    for (auto& d : docs) d->OnCloseDocument(env);
  }

  // Records the arguments of every call in order, including calls for files that turn out missing.
  // Each document opens with a copy of env marked as a workspace reopen and carrying the entry's
  // encoding and the shared batch.
  CMyEditDoc* OpenForWorkspace(const std::string& path, const std::string& placement, CodePage encoding,
                               LoadBatch* batch) override {
    opens.push_back(path);
    placements.push_back(placement);
    encodings.push_back(encoding.number);
    batches.push_back(batch);
    // A missing file: the user declines to create it.
    FileInfo info;
    // Treats a failed Stat the same as a missing file.
    if (hp.files.Stat(path, info) || info.kind == FileKind::Missing) return nullptr;
    auto doc = std::make_unique<CMyEditDoc>();
    DocumentEnvironment e = env;
    e.reopeningWorkspace = true;
    e.load.encoding = encoding;
    e.load.batch = batch;
    if (!doc->OnOpenDocument(path, e)) return nullptr;
    docs.push_back(std::move(doc));
    return docs.back().get();
  }
  void PlaceCaret(CMyEditDoc& doc, TextPos pos) override { carets.emplace_back(&doc, pos); }
  void MakeReadOnly(CMyEditDoc& doc) override { doc.SetReadOnly(true, env); }
  void Activate(CMyEditDoc& doc) override { activated.push_back(&doc); }

  IcuCodePages icu{1252};
  test::TempDir dir;
  DocumentEnvironment env;
  std::vector<std::unique_ptr<CMyEditDoc>> docs;
  std::vector<std::string> opens, placements;
  std::vector<std::int32_t> encodings;
  std::vector<LoadBatch*> batches;
  std::vector<std::pair<CMyEditDoc*, TextPos>> carets;
  std::vector<CMyEditDoc*> activated;
};

// Of four entries, two name files that do not exist, so only two documents open and
// RestoreWorkspace reports 2.
TEST_F(WorkspaceDocuments, RestoresTheFilesThatExistWithCaretMarksAndReadOnlyState) {
  const std::string a = dir.Write("a.txt", "alpha\nbeta\n");
  const std::string c = dir.Write("c.txt", "caf\xC3\xA9\n\xF0\x9F\x98\x80x\n");
  Workspace w;
  w.entries = {Entry(a, {1, 99}, {2, 3, 40}, 0, true, "geometry-a"), Entry(dir / "gone.txt", {}, {}, 0),
               Entry(c, {1, 1}, {1}, 1252), Entry(dir / "gone2.txt", {50, 50})};
  // Entry 1 is missing, so the activation falls to docA.
  w.active = 1;  // the missing one: the last opened before it becomes active
  EXPECT_EQ(RestoreWorkspace(w, *this), 2);

  EXPECT_EQ(opens, (std::vector<std::string>{a, dir / "gone.txt", c, dir / "gone2.txt"}));
  EXPECT_EQ(placements[0], "geometry-a");
  EXPECT_EQ(encodings, (std::vector<std::int32_t>{0, 0, 1252, 0}));
  // One batch for the whole workspace: a Shift answer holds for the files after it.
  ASSERT_NE(batches[0], nullptr);
  // All four calls receive the same non-null batch pointer.
  EXPECT_EQ(batches, (std::vector<LoadBatch*>(4, batches[0])));
  ASSERT_EQ(docs.size(), 2u);
  CMyEditDoc& docA = *docs[0];
  CMyEditDoc& docC = *docs[1];
  // Line 1 ("beta") is 4 units long; line 40 does not exist.
  ASSERT_EQ(carets.size(), 2u);
  // The stored caret {1, 99} is clamped to the end of "beta", giving {1, 4}.
  EXPECT_EQ(carets[0].second, (TextPos{1, 4}));
  EXPECT_EQ(docA.MarkedLines(), (std::vector<std::int32_t>{1, 2}));
  EXPECT_TRUE(docA.readOnly);
  // Read in the stored encoding, not the detected one.
  EXPECT_EQ(docC.encoding, 1252);
  EXPECT_EQ(docC.MarkedLines(), (std::vector<std::int32_t>{0}));
  EXPECT_FALSE(docC.readOnly);
  EXPECT_EQ(activated, (std::vector<CMyEditDoc*>{&docA}));
}

// "\xF0\x9F\x98\x80" is one code point that takes two UTF-16 units, so index 1 lies between them.
TEST_F(WorkspaceDocuments, ACaretInsideASurrogatePairMovesBeforeIt) {
  const std::string p = dir.Write("e.txt", "\xF0\x9F\x98\x80x\n");
  Workspace w;
  w.entries = {Entry(p, {0, 1})};
  w.active = 0;
  ASSERT_EQ(RestoreWorkspace(w, *this), 1);
  // The caret moves back to the start of the pair rather than forward past it.
  EXPECT_EQ(carets[0].second, (TextPos{0, 0}));
  EXPECT_EQ(activated.size(), 1u);
}

TEST_F(WorkspaceDocuments, SavingKeepsTextDocumentsWithPathsAndTheirState) {
  const std::string a = dir.Write("a.txt", "1\n2\n3\n4\n5\n6\n7\n8\n9\n");
  CMyEditDoc* docA = OpenForWorkspace(a, {}, CodePage(0), nullptr);
  ASSERT_TRUE(docA);
  // An edit near the top moves the line store's gap; marks further down
  // must still be found.
  docA->Edits().InsertText({1, 0}, u"x\r\ny\r\n", kUndoUser);
  docA->Buffer().SetMark(8, true);
  docA->Buffer().SetMark(0, true);
  docA->SetReadOnly(true, env);
  CMyEditDoc untitled;
  CMyEditDoc unstorable;
  unstorable.SetPathName(dir / "bad\xFF.txt");

  // A window with no document, an untitled document and a path that is not valid UTF-8 are all
  // left out. Only docA's window is active, so the active index counts kept entries and is 0.
  const std::vector<OpenWindow> windows = {
      {nullptr, {}, "browser", false},
      {&untitled, {}, "u", false},
      {docA, {3, 1}, "g", true},
      {&unstorable, {}, "", false},
  };
  const Workspace w = MakeWorkspace(windows);
  ASSERT_EQ(w.entries.size(), 1u);
  EXPECT_EQ(w.entries[0], Entry(a, {3, 1}, {1, 9}, docA->encoding, true, "g"));
  EXPECT_EQ(w.active, 0);

  // When no window is active, the workspace has no active entry and its active index is -1.
  const std::vector<OpenWindow> inactive = {{docA, {}, "", false}};
  EXPECT_EQ(MakeWorkspace(inactive).active, -1);
}

}  // namespace
}  // namespace kastrell
