// The list of recoverable copies on real files: its format and what a broken
// file does, stale entries, the three answers, opening a copy as a document,
// several processes adding at once, and a save killed in place whose old
// contents come back through the list.
#include "app/RecoveryList.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/posix/IcuCodePages.h"
#include "support/KillingFileSystem.h"
#include "support/PlatformTest.h"
#include "support/TempDir.h"
#include "text/CMyEditDoc.h"
#include "text/DocumentEnvironment.h"
#include "text/TextBufferTestUtil.h"

namespace kastrell {
namespace {

using test::ReadBytes;
using test::WriteBytes;
using namespace std::string_literals;

class RecoveryListTest : public test::PlatformTest {
 protected:
  RecoveryListTest() {
    hp.platform.codePages = &icu;
    hp.system.SetCurrentDirectory(dir.Path());
    env.save.settings.backup = false;
    env.save.write.copies = &list;
  }

  // A copy written now, and its entry as a writer would tell it.
  RecoveryEntry Copy(const std::string& name, const std::string& bytes, CopyKind kind = CopyKind::Termination) {
    RecoveryEntry e;
    e.kind = kind;
    e.copy = dir.Write(name, bytes);
    e.document = dir / "doc.txt";
    struct stat st;
    EXPECT_EQ(::stat(e.copy.c_str(), &st), 0);
    e.timeNs = st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
    e.size = bytes.size();
    return e;
  }
  static std::vector<std::string> Copies(const std::vector<RecoveryEntry>& entries) {
    std::vector<std::string> out;
    for (const RecoveryEntry& e : entries) out.push_back(e.copy);
    return out;
  }

  IcuCodePages icu{1252};
  test::TempDir dir;
  RecoveryList list{dir / "state/recovery.list"};
  DocumentEnvironment env;
};

TEST(RecoveryListFormat, NamesOfAnyKindComeBack) {
  std::vector<RecoveryEntry> entries = {
      {CopyKind::Termination, "/d/a.txt.tmp", "/d/a.txt", "", 1700000000123456789, 12, 936, 1200},
      {CopyKind::Automatic, "/d/tab\there.tmp", "", "Noname1", 5, 0, 65001, 65001},
      {CopyKind::UnfinishedSave, "/d/.x.tmp-AbCdEf", "/d/line\nbreak\\and\rreturn", "", 7, 3, 0, 0},
  };
  EXPECT_EQ(ParseRecoveryList(FormatRecoveryList(entries)).size(), 3u);
  const std::vector<RecoveryEntry> back = ParseRecoveryList(FormatRecoveryList(entries));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(back[i].kind, entries[i].kind);
    EXPECT_EQ(back[i].copy, entries[i].copy);
    EXPECT_EQ(back[i].document, entries[i].document);
    EXPECT_EQ(back[i].title, entries[i].title);
    EXPECT_EQ(back[i].timeNs, entries[i].timeNs);
    EXPECT_EQ(back[i].size, entries[i].size);
    EXPECT_EQ(back[i].encoding, entries[i].encoding);
    EXPECT_EQ(back[i].copyEncoding, entries[i].copyEncoding);
  }
}

// A broken list loses the lines that do not read, never the good ones.
TEST(RecoveryListFormat, LinesThatDoNotReadAreSkipped) {
  const std::string good = "0\t1\t2\t0\t0\t/d/good.tmp\t/d/good\t\n";
  struct Case {
    const char* name;
    std::string line;
  } cases[] = {
      {"too few fields", "0\t1\t2\t0\t0\t/d/x.tmp\t/d/x\n"},
      {"one field too many", "0\t1\t2\t0\t0\t/d/x.tmp\t/d/x\t\textra\n"},
      {"an unknown kind", "7\t1\t2\t0\t0\t/d/x.tmp\t/d/x\t\n"},
      {"a time that is no number", "0\tsoon\t2\t0\t0\t/d/x.tmp\t/d/x\t\n"},
      {"a negative size", "0\t1\t-2\t0\t0\t/d/x.tmp\t/d/x\t\n"},
      {"a relative copy", "0\t1\t2\t0\t0\tx.tmp\t/d/x\t\n"},
      {"an escape never written", "0\t1\t2\t0\t0\t/d/x\\q.tmp\t/d/x\t\n"},
      {"a cut escape", "0\t1\t2\t0\t0\t/d/x.tmp\t/d/x\\"},
      {"binary noise", "\x01\xFF\0\t\t\t\n"s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<RecoveryEntry> read = ParseRecoveryList(good + c.line + good);
    ASSERT_EQ(read.size(), 1u);  // the same copy twice is one entry
    EXPECT_EQ(read[0].copy, "/d/good.tmp");
  }
  // The last line may lack its line break (a list cut short keeps it).
  EXPECT_EQ(ParseRecoveryList("0\t1\t2\t0\t0\t/d/a\t/d/b\tt").size(), 1u);
  // The later entry for a copy replaces the earlier one.
  const std::vector<RecoveryEntry> twice =
      ParseRecoveryList("0\t1\t2\t0\t0\t/d/a\t/d/b\t\n1\t9\t9\t0\t0\t/d/a\t/d/b\t\n");
  ASSERT_EQ(twice.size(), 1u);
  EXPECT_EQ(twice[0].timeNs, 9);
}

TEST_F(RecoveryListTest, PendingDropsWhatIsNoLongerTheCopy) {
  const RecoveryEntry kept = Copy("kept.tmp", "kept");
  const RecoveryEntry gone = Copy("gone.tmp", "gone");
  const RecoveryEntry rewritten = Copy("rewritten.tmp", "old");
  const RecoveryEntry unmarked = Copy(".doc.txt.tmp-AbCdEf", "no marker", CopyKind::UnfinishedSave);
  for (const RecoveryEntry& e : {kept, gone, rewritten, unmarked}) list.CopyWritten(e);
  ASSERT_EQ(::unlink(gone.copy.c_str()), 0);
  WriteBytes(rewritten.copy, "the user's own file of that name");
  EXPECT_EQ(Copies(list.Pending()), std::vector<std::string>{kept.copy});
  // Dropped from the file too; no file was touched.
  EXPECT_EQ(Copies(ParseRecoveryList(ReadBytes(list.Path()))), std::vector<std::string>{kept.copy});
  EXPECT_EQ(ReadBytes(rewritten.copy), "the user's own file of that name");
  EXPECT_EQ(ReadBytes(unmarked.copy), "no marker");
  // The same copy written again replaces its entry.
  RecoveryEntry again = Copy("kept.tmp", "kept, longer");
  list.CopyWritten(again);
  ASSERT_EQ(list.Pending().size(), 1u);
  EXPECT_EQ(list.Pending()[0].size, again.size);
  list.CopyResolved(again.copy);
  EXPECT_TRUE(list.Pending().empty());
}

// Automatic saving replaces its copy and then tells the list: a program
// killed in between leaves a newer copy than the entry says. That copy is the
// document's latest work and is offered (the entry follows it); an older one
// is not, nor is any other kind of copy rewritten since.
TEST_F(RecoveryListTest, ANewerAutomaticCopyIsStillOffered) {
  RecoveryEntry automatic = Copy("auto.txt.tmp", "first", CopyKind::Automatic);
  RecoveryEntry older = Copy("older.txt.tmp", "first", CopyKind::Automatic);
  list.CopyWritten(automatic);
  older.timeNs += 60'000'000'000LL;  // recorded as written after what is on the disk
  list.CopyWritten(older);
  WriteBytes(automatic.copy, "first and the rest typed since");
  struct stat st;
  ASSERT_EQ(::stat(automatic.copy.c_str(), &st), 0);
  const std::int64_t newer = st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
  if (newer == automatic.timeNs) GTEST_SKIP() << "the file system's clock did not advance";
  const std::vector<RecoveryEntry> pending = list.Pending();
  ASSERT_EQ(Copies(pending), std::vector<std::string>{automatic.copy});
  EXPECT_EQ(pending[0].size, std::string_view("first and the rest typed since").size());
  EXPECT_EQ(pending[0].timeNs, newer);
  // The list itself follows, and Discard removes the copy it offered.
  EXPECT_EQ(ParseRecoveryList(ReadBytes(list.Path()))[0].timeNs, newer);
  EXPECT_FALSE(list.Resolve(pending[0], RecoveryChoice::Discard));
  EXPECT_FALSE(std::filesystem::exists(automatic.copy));
}

// A list that is not one (noise, or far too large) reads as empty; the next
// entry writes a good list again.
TEST_F(RecoveryListTest, ABrokenListIsReadAsEmpty) {
  std::filesystem::create_directories(dir / "state");
  const std::string noise = "\x7F" "ELF\x02\x01\x01\0\0\0\t\t\n\n"s;
  for (const std::string& broken : {noise, std::string(std::size_t(17) << 20, '\t')}) {
    WriteBytes(list.Path(), broken);
    EXPECT_TRUE(list.Pending().empty());
    const RecoveryEntry e = Copy("after.tmp", "after");
    list.CopyWritten(e);
    EXPECT_EQ(Copies(list.Pending()), std::vector<std::string>{e.copy});
    list.CopyResolved(e.copy);
  }
}

TEST_F(RecoveryListTest, LaterKeepsDiscardDeletesOpenTellsWhatToOpen) {
  RecoveryEntry local = Copy("a.txt.tmp", "a");
  local.encoding = 936;
  local.copyEncoding = 1200;
  RecoveryEntry untitled = Copy("Noname1.tmp", "u");
  untitled.document.clear();
  untitled.title = "Noname1";
  RecoveryEntry remote = Copy("index.html.tmp", "<p>");
  remote.document = "ftp(1):/srv/www/index.html";
  const RecoveryEntry discarded = Copy("discarded.tmp", "d");
  RecoveryEntry changed = Copy("changed.tmp", "c");
  for (const RecoveryEntry& e : {local, untitled, remote, discarded, changed}) list.CopyWritten(e);

  EXPECT_FALSE(list.Resolve(local, RecoveryChoice::Later));
  std::optional<RecoveryOpen> open = list.Resolve(local, RecoveryChoice::Open);
  ASSERT_TRUE(open);
  EXPECT_EQ(open->copy, local.copy);
  EXPECT_EQ(open->document, local.document);
  EXPECT_EQ(open->encoding, 936);
  EXPECT_EQ(open->copyEncoding, 1200);
  open = list.Resolve(untitled, RecoveryChoice::Open);
  ASSERT_TRUE(open);
  EXPECT_EQ(open->document, "");
  EXPECT_EQ(open->title, "Noname1");
  // A remote document's text opens untitled: a local save under its remote
  // name would write a local file of that name.
  open = list.Resolve(remote, RecoveryChoice::Open);
  ASSERT_TRUE(open);
  EXPECT_EQ(open->document, "");
  EXPECT_EQ(open->title, "index.html");

  EXPECT_FALSE(list.Resolve(discarded, RecoveryChoice::Discard));
  EXPECT_FALSE(std::filesystem::exists(discarded.copy));
  // A file of that name that is not the copy any more is never deleted.
  WriteBytes(changed.copy, "the user's own");
  EXPECT_FALSE(list.Resolve(changed, RecoveryChoice::Discard));
  EXPECT_EQ(ReadBytes(changed.copy), "the user's own");
  // Later and Open keep their entries until the copies go.
  EXPECT_EQ(Copies(list.Pending()), (std::vector<std::string>{local.copy, untitled.copy, remote.copy}));
}

// A copy written at a termination signal in UTF-16 (its document's code page
// lacked a character) opens as the modified document, under its name, to be
// saved in its encoding; the save removes the copy and its entry.
TEST_F(RecoveryListTest, ACopyOpensAsTheModifiedDocument) {
  const std::string path = dir.Write("doc.txt", "caf\xC3\xA9 on disk\n");
  CMyEditDoc original;
  ASSERT_TRUE(original.OnOpenDocument(path, env));
  ASSERT_EQ(original.encoding, 65001);
  original.Edits().InsertText({0, 0}, u"\u4E2D ", kUndoUser);
  std::string placed;
  ASSERT_TRUE(WriteRecoverableCopy(original, path + ".tmp", CopyKind::Termination, 1200, env.save.write, placed));
  original.OnCloseDocument(env);
  const std::vector<RecoveryEntry> pending = list.Pending();
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(pending[0].encoding, 65001);
  EXPECT_EQ(pending[0].copyEncoding, 1200);

  const std::optional<RecoveryOpen> open = list.Resolve(pending[0], RecoveryChoice::Open);
  ASSERT_TRUE(open);
  CMyEditDoc doc;
  ASSERT_TRUE(OpenRecoveredCopy(doc, *open, env));
  EXPECT_EQ(test::Lines(doc.Buffer()), (std::vector<std::u16string>{u"\u4E2D caf\u00E9 on disk", u""}));
  EXPECT_EQ(doc.PathName(), path);
  EXPECT_EQ(doc.Title(), path + " *");
  EXPECT_TRUE(doc.IsModified());
  EXPECT_EQ(doc.encoding, 65001);
  EXPECT_EQ(doc.tempCopyPath, placed);
  ASSERT_TRUE(doc.DoFileSave(env));
  EXPECT_EQ(ReadBytes(path), "\xE4\xB8\xAD caf\xC3\xA9 on disk\n");
  EXPECT_FALSE(std::filesystem::exists(placed));
  EXPECT_TRUE(list.Pending().empty());
  EXPECT_TRUE(Copies(ParseRecoveryList(ReadBytes(list.Path()))).empty());
  doc.OnCloseDocument(env);
}

// Instances that write copies at the same time (a logout ends them all at
// once) keep every entry: the list is changed under a lock.
TEST_F(RecoveryListTest, ProcessesAddingAtOnceLoseNoEntry) {
  constexpr int kEach = 30;
  std::vector<RecoveryEntry> entries;
  for (int i = 0; i < 2 * kEach; ++i) entries.push_back(Copy("c" + std::to_string(i) + ".tmp", "x"));
  std::fflush(nullptr);
  pid_t children[2];
  for (int c = 0; c < 2; ++c) {
    children[c] = ::fork();
    if (children[c] == 0) {
      for (int i = c * kEach; i < (c + 1) * kEach; ++i) list.CopyWritten(entries[std::size_t(i)]);
      ::_exit(0);
    }
  }
  for (pid_t child : children) {
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_EQ(list.Pending().size(), entries.size());
}

// A save in place killed part way: at the next start the list offers the
// old contents; opened, they are the old text under the file's name, and
// saving them puts the old bytes back, through every name of the file, and
// leaves no copy, marker or entry behind.
TEST_F(RecoveryListTest, AKilledSaveInPlaceComesBackThroughTheList) {
  std::string old;
  for (int i = 0; old.size() < 100000; ++i) old += "old line " + std::to_string(i) + "\r\n";
  const std::string path = dir.Write("linked.txt", old), other = dir / "second-name.txt";
  ASSERT_EQ(::link(path.c_str(), other.c_str()), 0);
  for (std::uint64_t offset : {1u, 50000u}) {
    SCOPED_TRACE(offset);
    CMyEditDoc saving;
    ASSERT_TRUE(saving.OnOpenDocument(path, env));
    saving.Edits().InsertText({0, 0}, u"new ", kUndoUser);
    ASSERT_TRUE(test::KilledInPlace(hp, offset, [&] { saving.DoFileSave(env); }));
    saving.OnCloseDocument(env);
    ASSERT_TRUE(ReadBytes(path) != old);

    const std::vector<RecoveryEntry> pending = list.Pending();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].kind, CopyKind::UnfinishedSave);
    EXPECT_EQ(pending[0].document, path);
    EXPECT_EQ(pending[0].size, old.size());
    const std::optional<RecoveryOpen> open = list.Resolve(pending[0], RecoveryChoice::Open);
    ASSERT_TRUE(open);
    CMyEditDoc doc;
    ASSERT_TRUE(OpenRecoveredCopy(doc, *open, env));
    EXPECT_EQ(doc.Buffer().LineView(0), u"old line 0");
    EXPECT_EQ(doc.PathName(), path);
    ASSERT_TRUE(doc.DoFileSave(env));
    EXPECT_TRUE(ReadBytes(path) == old);
    EXPECT_TRUE(ReadBytes(other) == old);
    doc.OnCloseDocument(env);
    EXPECT_TRUE(list.Pending().empty());
    EXPECT_TRUE(FindUnfinishedSaves(hp.files, path).empty());
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path())) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"linked.txt", "second-name.txt", "state"}));
  }
}

// Discarding an interrupted save keeps the file as it is and removes the
// copy with its marker.
TEST_F(RecoveryListTest, DiscardingAnInterruptedSaveKeepsTheFileAsItIs) {
  const std::string path = dir.Write("linked.txt", std::string(20000, 'o')), other = dir / "second-name.txt";
  ASSERT_EQ(::link(path.c_str(), other.c_str()), 0);
  CMyEditDoc saving;
  ASSERT_TRUE(saving.OnOpenDocument(path, env));
  saving.Edits().InsertText({0, 0}, std::u16string(100, u'n'), kUndoUser);
  ASSERT_TRUE(test::KilledInPlace(hp, 10, [&] { saving.DoFileSave(env); }));
  saving.OnCloseDocument(env);
  const std::string torn = ReadBytes(path);
  const std::vector<RecoveryEntry> pending = list.Pending();
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_FALSE(list.Resolve(pending[0], RecoveryChoice::Discard));
  EXPECT_TRUE(ReadBytes(path) == torn);
  EXPECT_FALSE(std::filesystem::exists(pending[0].copy));
  EXPECT_FALSE(std::filesystem::exists(pending[0].copy + ".unfinished"));
  EXPECT_TRUE(list.Pending().empty());
}

}  // namespace
}  // namespace kastrell
