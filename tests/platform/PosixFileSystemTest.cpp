#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/file.h>
#include <fcntl.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>

#include "platform/Path.h"
#include "platform/posix/PosixFileSystem.h"
#include "support/ForwardingFileSystem.h"
#include "support/TempDir.h"

namespace kastrell {
namespace {

class PosixFileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char templ[] = "/tmp/kastrell-fs-XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    dir = templ;
  }
  void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }
  std::string dir;
  PosixFileSystem fs;
};

TEST_F(PosixFileSystemTest, StatOfMissingFileIsNotAnError) {
  FileInfo info;
  EXPECT_FALSE(fs.Stat(path::Join(dir, "missing"), info));
  EXPECT_EQ(info.kind, FileKind::Missing);
}

TEST_F(PosixFileSystemTest, WriteReadRenameRemove) {
  std::string a = path::Join(dir, "a.txt"), b = path::Join(dir, "b.txt");
  std::unique_ptr<File> f;
  ASSERT_FALSE(fs.OpenWrite(a, f));
  ASSERT_FALSE(f->Write("hello", 5));
  ASSERT_FALSE(f->Sync());
  ASSERT_FALSE(f->Close());
  ASSERT_FALSE(fs.Rename(a, b));
  std::string bytes;
  ASSERT_FALSE(ReadWholeFile(fs, b, bytes));
  EXPECT_EQ(bytes, "hello");
  FileInfo info;
  ASSERT_FALSE(fs.Stat(b, info));
  EXPECT_EQ(info.kind, FileKind::Regular);
  EXPECT_EQ(info.size, 5u);
  EXPECT_FALSE(fs.Remove(b));
  FileError e = ReadWholeFile(fs, b, bytes);
  EXPECT_TRUE(e);
  EXPECT_FALSE(e.message.empty());
}

TEST_F(PosixFileSystemTest, CreateUniqueNeverReusesAName) {
  std::string p1, p2;
  std::unique_ptr<File> f1, f2;
  ASSERT_FALSE(fs.CreateUnique(dir, "rmt", p1, f1));
  ASSERT_FALSE(fs.CreateUnique(dir, "rmt", p2, f2));
  EXPECT_NE(p1, p2);
  EXPECT_EQ(path::FileName(p1).rfind("rmt", 0), 0u);
}

TEST_F(PosixFileSystemTest, MakeDirectoriesAndList) {
  std::string deep = path::Join(dir, "x/y/z");
  ASSERT_FALSE(fs.MakeDirectories(deep));
  EXPECT_FALSE(fs.MakeDirectories(deep));  // existing is success
  std::vector<DirEntry> entries;
  ASSERT_FALSE(fs.ListDirectory(path::Join(dir, "x"), entries));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "y");
  EXPECT_EQ(entries[0].kind, FileKind::Directory);
}

TEST_F(PosixFileSystemTest, CheckWritableReportsWhatCannotBeWritten) {
  EXPECT_TRUE(fs.CheckWritable(dir));  // a directory, even for root
  EXPECT_TRUE(fs.CheckWritable(path::Join(dir, "missing")));
  std::string p = path::Join(dir, "ro.txt");
  std::ofstream(p) << "x";
  ASSERT_EQ(chmod(p.c_str(), 0444), 0);
  if (geteuid() == 0) GTEST_SKIP() << "root can write read-only files";
  EXPECT_TRUE(fs.CheckWritable(p));
}

TEST_F(PosixFileSystemTest, OpeningAFifoForReadDoesNotBlock) {
  std::string p = path::Join(dir, "fifo");
  ASSERT_EQ(mkfifo(p.c_str(), 0600), 0);
  std::unique_ptr<File> f;
  EXPECT_FALSE(fs.OpenRead(p, f));
  FileInfo info;
  ASSERT_FALSE(fs.Stat(p, info));
  EXPECT_EQ(info.kind, FileKind::Other);
}

TEST_F(PosixFileSystemTest, DirectoryAccessCheck) {
  std::string file = path::Join(dir, "plain");
  std::ofstream(file) << "x";
  EXPECT_FALSE(fs.CheckDirectoryAccess(dir));
  EXPECT_EQ(fs.CheckDirectoryAccess(file).code, ENOTDIR);
  EXPECT_EQ(fs.CheckDirectoryAccess(path::Join(dir, "missing")).code, ENOENT);
  EXPECT_TRUE(fs.CheckDirectoryAccess(""));
}

TEST_F(PosixFileSystemTest, AtomicWriteReplacesWholeFile) {
  std::string p = path::Join(dir, "settings");
  ASSERT_FALSE(ReplaceFileContents(fs, p, "first version", 13));
  ASSERT_FALSE(ReplaceFileContents(fs, p, "two", 3));
  std::string bytes;
  ASSERT_FALSE(ReadWholeFile(fs, p, bytes));
  EXPECT_EQ(bytes, "two");
  FileInfo info;
  ASSERT_FALSE(fs.Stat(p, info));
  EXPECT_EQ(info.mode, 0600u);
  std::vector<DirEntry> entries;
  ASSERT_FALSE(fs.ListDirectory(dir, entries));
  EXPECT_EQ(entries.size(), 1u);
  EXPECT_TRUE(ReplaceFileContents(fs, path::Join(dir, "no/such/settings"), "x", 1));
  EXPECT_TRUE(ReplaceFileContents(fs, "", "x", 1));
}

// A replace lets go of the old file's cached pages while it writes: the
// hint never changes a file, and paths that are not files are let be.
TEST_F(PosixFileSystemTest, ForgettingCachedContentsKeepsThem) {
  const std::string p = path::Join(dir, "old.txt"), fifo = path::Join(dir, "fifo");
  ASSERT_FALSE(ReplaceFileContents(fs, p, "old contents", 12));
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& target : {p, fifo, dir, path::Join(dir, "missing")}) fs.ForgetCachedContents(target);
  std::string bytes;
  ASSERT_FALSE(ReadWholeFile(fs, p, bytes));
  EXPECT_EQ(bytes, "old contents");
  // Large enough for the replace to let go of the cache on a thread.
  const std::string large(std::size_t(9) << 20, 'x');
  ASSERT_FALSE(ReplaceFileContents(fs, p, large.data(), large.size()));
  ASSERT_FALSE(ReplaceFileContents(fs, p, "new", 3));
  ASSERT_FALSE(ReadWholeFile(fs, p, bytes));
  EXPECT_EQ(bytes, "new");
}

TEST_F(PosixFileSystemTest, AtomicWriteThroughLinkKeepsTheLink) {
  ASSERT_EQ(::mkdir(path::Join(dir, "real").c_str(), 0755), 0);
  std::string target = path::Join(dir, "real/settings"), link = path::Join(dir, "settings");
  ASSERT_EQ(::symlink("real/settings", link.c_str()), 0);
  EXPECT_EQ(fs.ResolveLinks(link), target);
  EXPECT_EQ(fs.ResolveLinks(target), target);
  ASSERT_FALSE(ReplaceFileContents(fs, link, "via link", 8));
  struct stat st;
  ASSERT_EQ(::lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  std::string bytes;
  ASSERT_FALSE(ReadWholeFile(fs, target, bytes));
  EXPECT_EQ(bytes, "via link");
}


// Links whose targets hold ".." behind another link: the save must reach the
// file the system reaches, and leave alone the one that path text arithmetic
// would pick.
struct LinkCase {
  const char* name;
  std::vector<std::pair<const char*, const char*>> links;  // link -> target, made in order
  const char* save;    // the name saved through
  const char* real;    // the file that must get the text
  const char* decoy;   // a file that must stay as it is ("" for none)
};

class ResolveLinksTest : public PosixFileSystemTest, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(ResolveLinksTest, SaveReachesTheFileTheSystemReaches) {
  const LinkCase& c = GetParam();
  for (const char* d : {"work", "elsewhere", "elsewhere/deep", "a", "b", "b/c"})
    ASSERT_EQ(::mkdir(path::Join(dir, d).c_str(), 0755), 0);
  test::WriteBytes(path::Join(dir, c.real), "old");
  if (*c.decoy) test::WriteBytes(path::Join(dir, c.decoy), "decoy");
  for (const auto& [link, target] : c.links) {
    std::string t = target[0] == '/' ? path::Join(dir, target + 1) : target;
    ASSERT_EQ(::symlink(t.c_str(), path::Join(dir, link).c_str()), 0) << link;
  }
  const std::string through = path::Join(dir, c.save);
  ASSERT_FALSE(ReplaceFileContents(fs, through, "new", 3));
  EXPECT_EQ(test::ReadBytes(path::Join(dir, c.real)), "new");
  if (*c.decoy) {
    EXPECT_EQ(test::ReadBytes(path::Join(dir, c.decoy)), "decoy");
  }
  struct stat st;
  ASSERT_EQ(::lstat(through.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link was replaced by a file";
}

INSTANTIATE_TEST_SUITE_P(
    Links, ResolveLinksTest,
    ::testing::Values(
        LinkCase{"DotDotAfterALinkedFolder", {{"work/sub", "../elsewhere/deep"}, {"work/lnk", "sub/../target"}},
                 "work/lnk", "elsewhere/target", "work/target"},
        LinkCase{"ChainAcrossFolders", {{"a/l1", "../b/l2"}, {"b/l2", "c/../c/file"}}, "a/l1", "b/c/file", ""},
        LinkCase{"AbsoluteTargetThroughALinkedFolder",
                 {{"work/deep", "/elsewhere/deep"}, {"a/l", "/work/deep/../x"}},
                 "a/l", "elsewhere/x", "work/x"}),
    [](const ::testing::TestParamInfo<LinkCase>& info) { return std::string(info.param.name); });

TEST_F(PosixFileSystemTest, HardLinkedFileIsWrittenInPlace) {
  std::string a = path::Join(dir, "a.txt"), b = path::Join(dir, "b.txt");
  test::WriteBytes(a, "old text");
  ASSERT_EQ(::link(a.c_str(), b.c_str()), 0);
  struct stat before, after;
  ASSERT_EQ(::stat(a.c_str(), &before), 0);
  ASSERT_FALSE(ReplaceFileContents(fs, a, "new", 3, {"\xEF\xBB\xBF", 0600}));
  ASSERT_EQ(::stat(a.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_nlink, 2u);
  EXPECT_EQ(test::ReadBytes(b), "\xEF\xBB\xBFnew");  // shorter than before: cut to size
  std::vector<DirEntry> entries;
  ASSERT_FALSE(fs.ListDirectory(dir, entries));
  EXPECT_EQ(entries.size(), 2u) << "the copy of the old contents was left behind";
}

TEST_F(PosixFileSystemTest, LeftoversOfAKilledSaveGoWithTheNextSave) {
  std::string p = path::Join(dir, "notes.txt");
  test::WriteBytes(p, "old");
  const std::vector<std::string> stale = {".notes.txt.tmp-a1B2c3", ".notes.txt.tmp-zzzzzz"};
  const std::vector<std::string> kept = {".notes.txt.tmp-toolong7", ".other.txt.tmp-a1B2c3", "notes.txt.tmp-a1B2c3"};
  for (const auto& n : stale) test::WriteBytes(path::Join(dir, n), "partial");
  for (const auto& n : kept) test::WriteBytes(path::Join(dir, n), "not ours");
  // A save in progress in another process holds its temporary file.
  std::string live;
  std::unique_ptr<File> held;
  ASSERT_FALSE(fs.CreateUnique(dir, ".notes.txt.tmp-", live, held));
  ASSERT_FALSE(ReplaceFileContents(fs, p, "new", 3));
  EXPECT_EQ(test::ReadBytes(p), "new");
  for (const auto& n : stale) EXPECT_EQ(test::ReadBytes(path::Join(dir, n)), "<missing>") << n;
  for (const auto& n : kept) EXPECT_EQ(test::ReadBytes(path::Join(dir, n)), "not ours") << n;
  FileInfo info;
  ASSERT_FALSE(fs.Stat(live, info));
  EXPECT_EQ(info.kind, FileKind::Regular) << "a save in progress lost its temporary file";
}

// A file system that fails one chosen operation (write, flush, resize,
// reservation, rename, open for writing), the n-th counted from 1, or every
// operation from the n-th on.
class FailingFiles final : public test::ForwardingFileSystem {
 public:
  using ForwardingFileSystem::ForwardingFileSystem;
  int failAt = 0;          // 0: never
  bool persistent = false; // fail every operation from failAt on
  int count = 0;

  FileError Tick() {
    ++count;
    if (failAt > 0 && (count == failAt || (persistent && count > failAt))) return {ENOSPC, "No space left on device"};
    return {};
  }
  class Wrapped final : public File {
   public:
    Wrapped(FailingFiles& owner, std::unique_ptr<File> f) : owner_(owner), f_(std::move(f)) {}
    FileError Read(void* b, std::size_t n, std::size_t& got) override { return f_->Read(b, n, got); }
    FileError Write(const void* b, std::size_t n) override {
      // A failed write may leave part of its bytes behind, as a full disk does.
      if (FileError e = owner_.Tick()) {
        if (n > 1) f_->Write(b, n / 2);
        return e;
      }
      return f_->Write(b, n);
    }
    FileError Sync() override { return owner_.Tick() ? owner_.Fail() : f_->Sync(); }
    FileError Close() override { return f_->Close(); }
    FileError Truncate(std::uint64_t n) override { return owner_.Tick() ? owner_.Fail() : f_->Truncate(n); }
    FileError Reserve(std::uint64_t n) override { return owner_.Tick() ? owner_.Fail() : f_->Reserve(n); }

   private:
    FailingFiles& owner_;
    std::unique_ptr<File> f_;
  };
  FileError Fail() { return {ENOSPC, "No space left on device"}; }
  FileError Wrap(FileError e, std::unique_ptr<File>& f) {
    if (!e) f = std::make_unique<Wrapped>(*this, std::move(f));
    return e;
  }

  FileError CreateUnique(const std::string& d, const std::string& pre, std::string& p,
                         std::unique_ptr<File>& f) override {
    if (Tick()) return Fail();
    return Wrap(real_.CreateUnique(d, pre, p, f), f);
  }
  FileError OpenExisting(const std::string& p, std::unique_ptr<File>& f) override {
    if (Tick()) return Fail();
    return Wrap(real_.OpenExisting(p, f), f);
  }
  FileError Rename(const std::string& a, const std::string& b) override {
    return Tick() ? Fail() : real_.Rename(a, b);
  }
};

// Fails each operation of a save in turn, until the save gets through: after
// every failure the file holds its old contents and nothing else is left.
TEST_F(PosixFileSystemTest, EveryFailedOperationKeepsTheOldContents) {
  for (auto [linked, marked] : {std::pair{false, false}, {true, false}, {true, true}}) {
    SCOPED_TRACE(linked ? marked ? "hard-linked: written in place, marked" : "hard-linked: written in place"
                        : "one link: renamed");
    std::string p = path::Join(dir, "doc.txt"), other = path::Join(dir, "other-name.txt");
    const std::string old(100000, 'o'), fresh = std::string(150000, 'n');
    test::WriteBytes(p, old);
    if (linked) {
      ASSERT_EQ(::link(p.c_str(), other.c_str()), 0);
    }
    FailingFiles failing(fs);
    int n = 1;
    for (;; ++n) {
      failing.failAt = n;
      failing.count = 0;
      FileReplaceOptions options{"head", 0600};
      options.markInPlaceWrites = marked;
      FileError e = ReplaceFileContents(failing, p, fresh.data(), fresh.size(), options);
      std::vector<DirEntry> entries;
      ASSERT_FALSE(fs.ListDirectory(dir, entries));
      EXPECT_EQ(entries.size(), linked ? 2u : 1u) << "failure " << n << " left a file behind";
      EXPECT_TRUE(FindUnfinishedSaves(fs, p).empty()) << "failure " << n;
      if (!e) break;
      ASSERT_EQ(test::ReadBytes(p), old) << "failure " << n << ": " << e.message;
      ASSERT_LT(n, 50);
    }
    EXPECT_GT(n, 3);
    EXPECT_EQ(test::ReadBytes(p), "head" + fresh);
    if (linked) {
      EXPECT_EQ(test::ReadBytes(other), "head" + fresh);
    }
    ::unlink(p.c_str());
    ::unlink(other.c_str());
  }
}

// When even putting the old contents back fails, the complete copy stays and
// the error names it.
TEST_F(PosixFileSystemTest, InPlaceWriteThatCannotBeUndoneKeepsTheCopy) {
  std::string p = path::Join(dir, "doc.txt"), other = path::Join(dir, "other.txt");
  test::WriteBytes(p, "the old contents");
  ASSERT_EQ(::link(p.c_str(), other.c_str()), 0);
  FailingFiles failing(fs);
  failing.failAt = 6;  // create, copy, flush, open, reserve: then the first write in place
  failing.persistent = true;
  FileError e = ReplaceFileContents(failing, p, "new", 3);
  ASSERT_TRUE(e);
  std::size_t at = e.message.find("kept in ");
  ASSERT_NE(at, std::string::npos) << e.message;
  EXPECT_EQ(test::ReadBytes(e.message.substr(at + 8)), "the old contents");
}

// ---- New copies: never written through what already has their name

// The name a new copy is put under holds something of the user's (or of
// someone else's): only a plain file of this user with one link is replaced;
// anything else is left as it was, byte for byte, and the copy goes beside it.
TEST_F(PosixFileSystemTest, PlaceFileNeverWritesThroughTheName) {
  const std::string outside = path::Join(dir, "important.txt"), folder = path::Join(dir, "folder");
  struct Case {
    const char* name;
    std::function<void(const std::string& to)> make;  // what "to" is before the copy is placed
    bool taken;  // the copy may not have the name
  } cases[] = {
      {"missing", [](const std::string&) {}, false},
      {"a plain file of the user's", [](const std::string& to) { test::WriteBytes(to, "older backup"); }, false},
      {"a link to a file", [&](const std::string& to) { ASSERT_EQ(::symlink(outside.c_str(), to.c_str()), 0); }, true},
      {"a dangling link",
       [&](const std::string& to) { ASSERT_EQ(::symlink(path::Join(dir, "created").c_str(), to.c_str()), 0); }, true},
      {"a link to a folder", [&](const std::string& to) { ASSERT_EQ(::symlink(folder.c_str(), to.c_str()), 0); }, true},
      {"a FIFO", [](const std::string& to) { ASSERT_EQ(::mkfifo(to.c_str(), 0600), 0); }, true},
      {"a folder", [](const std::string& to) { ASSERT_EQ(::mkdir(to.c_str(), 0700), 0); }, true},
      {"a file with a second hard link",
       [&](const std::string& to) { ASSERT_EQ(::link(outside.c_str(), to.c_str()), 0); }, true},
      {"another user's file",
       [](const std::string& to) {
         test::WriteBytes(to, "theirs");
         if (::geteuid() == 0) {
           ASSERT_EQ(::chown(to.c_str(), 65534, 65534), 0);
         }
       },
       ::geteuid() == 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(std::system(("rm -rf '" + dir + "'/* '" + dir + "'/.[!.]*").c_str()), 0);
    test::WriteBytes(outside, "must not change");
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    const std::string to = path::Join(dir, "doc.txt.bak");
    c.make(to);
    struct stat before;
    const bool existed = ::lstat(to.c_str(), &before) == 0;
    std::string placed;
    ASSERT_FALSE(WriteNewCopy(fs, to, {[](std::uint64_t& n) { n = 3; return FileError{}; },
                                       [](File& f) { return f.Write("new", 3); }},
                              {"", 0640}, placed));
    EXPECT_EQ(placed, c.taken ? path::Join(dir, "doc.txt.1.bak") : to);
    EXPECT_EQ(test::ReadBytes(placed), "new");
    struct stat st;
    ASSERT_EQ(::stat(placed.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(test::ReadBytes(outside), "must not change");
    EXPECT_EQ(::access(path::Join(dir, "created").c_str(), F_OK), -1) << "a dangling link was followed";
    std::vector<DirEntry> inFolder;
    ASSERT_FALSE(fs.ListDirectory(folder, inFolder));
    EXPECT_TRUE(inFolder.empty());
    if (c.taken && existed) {
      struct stat after;
      ASSERT_EQ(::lstat(to.c_str(), &after), 0);
      EXPECT_EQ(after.st_ino, before.st_ino);
      EXPECT_EQ(after.st_mode, before.st_mode);
    }
    // The next copy takes the same numbered name again: it is the user's own plain file now.
    std::string again;
    ASSERT_FALSE(CopyToNewFile(fs, outside, to, 0600, again));
    EXPECT_EQ(again, placed);
    EXPECT_EQ(test::ReadBytes(again), "must not change");
    std::vector<DirEntry> entries;
    ASSERT_FALSE(fs.ListDirectory(dir, entries));
    for (const DirEntry& e : entries) EXPECT_EQ(e.name.find(".tmp-"), std::string::npos) << e.name;
  }
}

TEST(NumberedName, TheNumberGoesBeforeTheLastExtension) {
  struct Case {
    const char* name;
    int n;
    const char* numbered;
  } cases[] = {{"/d/a.txt.bak", 1, "/d/a.txt.1.bak"},     {"/d/a.txt.tmp", 12, "/d/a.txt.12.tmp"},
               {"/d/noext", 2, "/d/noext.2"},             {"/d/.profile", 3, "/d/.profile.3"},
               {"/d.x/file", 1, "/d.x/file.1"},           {"rel.bak", 4, "rel.4.bak"},
               {"/d/a.txt.20081231_ 235959.bak", 1, "/d/a.txt.20081231_ 235959.1.bak"}};
  for (const Case& c : cases) EXPECT_EQ(NumberedName(c.name, c.n), c.numbered) << c.name;
}

// A copy streams: through the kernel between two files of this file system,
// through a fixed buffer into a file of another kind (here a wrapper).
TEST_F(PosixFileSystemTest, CopyContentsCopiesEveryByte) {
  std::string big(std::size_t(20) << 20, '\0');
  std::mt19937 random(7);
  for (char& c : big) c = char(random());
  const std::string from = path::Join(dir, "from");
  test::WriteBytes(from, big);
  test::ForwardingFileSystem wrapping(fs);
  for (FileSystem* through : {static_cast<FileSystem*>(&fs), static_cast<FileSystem*>(&wrapping)}) {
    std::string to;
    std::unique_ptr<File> file;
    ASSERT_FALSE(fs.CreateUnique(dir, "to", to, file));
    ASSERT_FALSE(file->Write("head", 4));
    ASSERT_FALSE(through->CopyContents(from, *file));
    ASSERT_FALSE(file->Close());
    EXPECT_TRUE(test::ReadBytes(to) == "head" + big);
  }
  std::unique_ptr<File> file;
  std::string to;
  ASSERT_FALSE(fs.CreateUnique(dir, "to", to, file));
  EXPECT_EQ(fs.CopyContents(path::Join(dir, "missing"), *file).code, ENOENT);
  const std::string fifo = path::Join(dir, "fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(fs.CopyContents(fifo, *file).code, EINVAL);  // refused, not waited for
}

TEST(ContentChecksum, TheCutOfThePiecesDoesNotMatter) {
  std::string bytes(1000, '\0');
  std::mt19937 random(11);
  for (char& c : bytes) c = char(random());
  ContentChecksum whole;
  whole.Add(bytes.data(), bytes.size());
  for (std::size_t step : {1u, 3u, 7u, 8u, 9u, 64u, 999u}) {
    ContentChecksum pieces;
    for (std::size_t at = 0; at < bytes.size(); at += step)
      pieces.Add(bytes.data() + at, std::min(step, bytes.size() - at));
    EXPECT_EQ(pieces.Value(), whole.Value()) << "pieces of " << step;
    EXPECT_EQ(pieces.Size(), bytes.size());
  }
  // One changed bit, one more zero byte: another checksum.
  ContentChecksum flipped, longer;
  std::string other = bytes;
  other[500] ^= 1;
  flipped.Add(other.data(), other.size());
  longer.Add(bytes.data(), bytes.size());
  longer.Add("", 1);
  EXPECT_NE(flipped.Value(), whole.Value());
  EXPECT_NE(longer.Value(), whole.Value());
}

TEST_F(PosixFileSystemTest, AnExclusiveLockWaitsForItsHolder) {
  const std::string lockPath = path::Join(dir, "list.lock");
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t child = ::fork();
  if (child == 0) {
    std::unique_ptr<File> held;
    if (fs.LockExclusive(lockPath, held)) ::_exit(1);
    char one = 1;
    if (::write(ready[1], &one, 1) != 1) ::_exit(1);
    ::usleep(300 * 1000);
    ::_exit(0);
  }
  char got = 0;
  ASSERT_EQ(::read(ready[0], &got, 1), 1);
  const auto start = std::chrono::steady_clock::now();
  std::unique_ptr<File> mine;
  EXPECT_FALSE(fs.LockExclusive(lockPath, mine));
  EXPECT_GT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ::close(ready[0]);
  ::close(ready[1]);
  // Never through a symbolic link.
  const std::string link = path::Join(dir, "link.lock");
  ASSERT_EQ(::symlink(path::Join(dir, "elsewhere").c_str(), link.c_str()), 0);
  std::unique_ptr<File> through;
  EXPECT_TRUE(fs.LockExclusive(link, through));
  EXPECT_EQ(::access(path::Join(dir, "elsewhere").c_str(), F_OK), -1);
}

// ---- Interrupted writes in place

// Writes `fresh` over the hard-linked p in place, marked, in a child that is
// killed after `offset` bytes of the new contents reached p (-1: while the
// new contents are being measured, before anything was copied).
void KilledInPlaceWrite(FileSystem& fs, const std::string& p, const std::string& fresh, long offset) {
  pid_t child = ::fork();
  if (child == 0) {
    StreamedContents contents{[&](std::uint64_t& n) {
                                if (offset < 0) ::raise(SIGKILL);
                                n = fresh.size();
                                return FileError{};
                              },
                              [&](File& f) {
                                if (FileError e = f.Write(fresh.data(), std::size_t(offset))) return e;
                                ::raise(SIGKILL);
                                return FileError{};
                              }};
    FileReplaceOptions options;
    options.markInPlaceWrites = true;
    ReplaceFileContents(fs, p, contents, options);
    ::_exit(3);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

// Killed at several points of the write: the copy and its marker stay, the
// next save's clean-up keeps them, and restoring gives the old contents back
// byte for byte, to every name of the file.
TEST_F(PosixFileSystemTest, AnInterruptedWriteInPlaceIsFoundAndUndone) {
  const std::string p = path::Join(dir, "doc.txt"), other = path::Join(dir, "other-name.txt");
  std::string old(100000, '\0');
  std::mt19937 random(3);
  for (char& c : old) c = char(random());
  const std::string fresh(70000, 'n');
  for (long offset : {0L, 1L, 4096L, 65536L, 69999L}) {
    SCOPED_TRACE("killed after " + std::to_string(offset) + " bytes");
    ::unlink(other.c_str());
    test::WriteBytes(p, old);
    ASSERT_EQ(::link(p.c_str(), other.c_str()), 0);
    struct stat target;
    ASSERT_EQ(::stat(p.c_str(), &target), 0);
    KilledInPlaceWrite(fs, p, fresh, offset);
    std::vector<UnfinishedSave> found = FindUnfinishedSaves(fs, p);
    ASSERT_EQ(found.size(), 1u);
    const UnfinishedSave save = found[0];
    EXPECT_EQ(save.target, p);
    EXPECT_EQ(save.marker, save.copy + ".unfinished");
    EXPECT_EQ(save.size, old.size());
    EXPECT_EQ(save.device, std::uint64_t(target.st_dev));
    EXPECT_EQ(save.inode, std::uint64_t(target.st_ino));
    EXPECT_TRUE(test::ReadBytes(save.copy) == old);
    EXPECT_GT(save.timeNs, 0);
    // A second save that is not undone: its own copy goes, the first one stays.
    ASSERT_FALSE(ReplaceFileContents(fs, p, "second", 6, {"", 0600, true}));
    found = FindUnfinishedSaves(fs, p);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].copy, save.copy);
    ASSERT_FALSE(RestoreUnfinishedSave(fs, save));
    EXPECT_TRUE(test::ReadBytes(p) == old);
    EXPECT_TRUE(test::ReadBytes(other) == old);
    EXPECT_TRUE(FindUnfinishedSaves(fs, p).empty());
    std::vector<DirEntry> entries;
    ASSERT_FALSE(fs.ListDirectory(dir, entries));
    EXPECT_EQ(entries.size(), 2u) << "the copy or its marker was left behind";
  }
  // Killed before the target was touched: no marker, and the copy is an
  // ordinary leftover that the next save removes.
  KilledInPlaceWrite(fs, p, fresh, -1);
  EXPECT_TRUE(FindUnfinishedSaves(fs, p).empty());
  EXPECT_TRUE(test::ReadBytes(p) == old);
  ASSERT_FALSE(ReplaceFileContents(fs, p, "x", 1));
  std::vector<DirEntry> entries;
  ASSERT_FALSE(fs.ListDirectory(dir, entries));
  EXPECT_EQ(entries.size(), 2u);
}

// Restoring checks first that the copy is whole and that the name still
// holds the file that was written; discarding and stale markers.
TEST_F(PosixFileSystemTest, RestoringRefusesADamagedCopyOrAnotherFile) {
  const std::string p = path::Join(dir, "doc.txt"), other = path::Join(dir, "other.txt");
  const std::string old = "the old contents of the file", fresh(5000, 'n');
  auto interrupted = [&] {
    ::unlink(other.c_str());
    test::WriteBytes(p, old);
    EXPECT_EQ(::link(p.c_str(), other.c_str()), 0);
    KilledInPlaceWrite(fs, p, fresh, 10);
    std::vector<UnfinishedSave> found = FindUnfinishedSaves(fs, p);
    EXPECT_EQ(found.size(), 1u);
    return found.empty() ? UnfinishedSave{} : found[0];
  };
  UnfinishedSave save = interrupted();
  const std::string torn = test::ReadBytes(p);
  test::WriteBytes(save.copy, "the old contents of the filE");
  EXPECT_EQ(RestoreUnfinishedSave(fs, save).code, EIO);
  EXPECT_EQ(test::ReadBytes(p), torn);
  ASSERT_FALSE(DiscardUnfinishedSave(fs, save));
  EXPECT_EQ(test::ReadBytes(save.copy), "<missing>");
  EXPECT_EQ(test::ReadBytes(save.marker), "<missing>");

  save = interrupted();
  ASSERT_EQ(::unlink(p.c_str()), 0);
  test::WriteBytes(p, "a new file under the name");
  EXPECT_EQ(RestoreUnfinishedSave(fs, save).code, ESTALE);
  EXPECT_EQ(test::ReadBytes(p), "a new file under the name");
  EXPECT_EQ(FindUnfinishedSaves(fs, p).size(), 1u);

  // A marker whose copy went is stale: it goes when it is found.
  ASSERT_EQ(::unlink(save.copy.c_str()), 0);
  EXPECT_TRUE(FindUnfinishedSaves(fs, p).empty());
  EXPECT_EQ(test::ReadBytes(save.marker), "<missing>");
  // A marker that is not one is left alone, and so is the copy it names.
  const std::string copy = path::Join(dir, ".doc.txt.tmp-AbCdEf");
  test::WriteBytes(copy, "kept");
  test::WriteBytes(copy + ".unfinished", "kastrell unfinished save 1\nsize twelve\n");
  EXPECT_TRUE(FindUnfinishedSaves(fs, p).empty());
  ASSERT_FALSE(ReplaceFileContents(fs, p, "y", 1));
  EXPECT_EQ(test::ReadBytes(copy), "kept");
}

}  // namespace
}  // namespace kastrell
