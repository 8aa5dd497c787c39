// The remote dialogs' logic: typed paths, the recent and start folders, the
// list's sort, the mode text, the account list's edits and the batches that
// stop, retry or go on.
#include <gtest/gtest.h>

#include "remote/RemoteBrowse.h"

namespace kastrell {
namespace {

// Each case joins the typed text onto the folder shown: "/www/" plus "css/a.css" gives a single
// slash, a text starting with "/" or "~/" is kept as typed, an empty text gives the folder itself,
// and an empty folder acts as "/".
TEST(RemoteBrowse, TypedPathsAreTakenRelativeToTheFolderShown) {
  struct Case {
    const char16_t* folder;
    const char16_t* typed;
    const char16_t* path;
  } cases[] = {
      {u"/www", u"a.txt", u"/www/a.txt"},  {u"/www/", u"css/a.css", u"/www/css/a.css"},
      {u"/www", u"/etc/x", u"/etc/x"},     {u"/www", u"~/x", u"~/x"},
      {u"/", u"b", u"/b"},                 {u"/www", u"", u"/www"},
      {u"", u"b", u"/b"},
  };
  for (const Case& c : cases) EXPECT_EQ(ResolveRemotePath(c.folder, c.typed), c.path);
  // The parent stops at the root: "/a/" gives "/", and "/" gives "/" again.
  EXPECT_EQ(RemoteParent(u"/a/b"), u"/a");
  EXPECT_EQ(RemoteParent(u"/a/"), u"/");
  EXPECT_EQ(RemoteParent(u"/"), u"/");
}

// BeforeListing runs before each listing and Listed after it succeeds; the first Listed sets start
// and leaves recent empty, because nothing was shown before it.
TEST(RemoteBrowse, RecentIsTheFolderShownBeforeAChangeAndStartTheFirstListed) {
  RemoteFolderHistory h;
  h.BeforeListing(u"/home/joe");
  h.Listed(u"/home/joe");
  EXPECT_EQ(h.start, u"/home/joe");
  EXPECT_EQ(h.recent, u"");
  h.BeforeListing(u"/www");
  h.Listed(u"/www");
  EXPECT_EQ(h.recent, u"/home/joe");
  // Listing the same folder again keeps the recent one.
  h.BeforeListing(u"/www");
  h.Listed(u"/www");
  EXPECT_EQ(h.recent, u"/home/joe");
  // A failed change leaves the shown folder; the recent one has moved on.
  h.BeforeListing(u"/gone");
  EXPECT_EQ(h.shown, u"/www");
  EXPECT_EQ(h.recent, u"/www");
  EXPECT_EQ(h.start, u"/home/joe");
}

// Only name, size, day and the folder flag differ between entries; all share one year, so the day
// alone orders their dates.
RemoteDirEntry Entry(const char16_t* name, std::int64_t size, int day, bool folder = false) {
  RemoteDirEntry e;
  e.name = name;
  e.size = size;
  e.date.year = 2026;
  e.date.day = day;
  e.type = folder ? kEntryDirectory : 0;
  return e;
}

// Each name is followed by a space, so an expected order reads as "sub A.txt b.txt c.txt ".
std::u16string Names(const std::vector<RemoteDirEntry>& v) {
  std::u16string s;
  for (const RemoteDirEntry& e : v) s += e.name + u" ";
  return s;
}

// The folder "sub" leads in every case, even in descending ones. Column -1 keeps the listed order.
// Column 0 sorts by name ignoring case ("A.txt" before "b.txt"). Column 1 sorts by size (10, 20,
// 30). Column 2 descending sorts by day (3, 2, 1).
TEST(RemoteBrowse, FoldersComeFirstThenTheColumnDecides) {
  const std::vector<RemoteDirEntry> listed = {Entry(u"b.txt", 30, 2), Entry(u"A.txt", 10, 3), Entry(u"sub", 0, 1, true),
                                              Entry(u"c.txt", 20, 1)};
  struct Case {
    int column;
    bool ascend;
    const char16_t* order;
  } cases[] = {
      {-1, true, u"sub b.txt A.txt c.txt "}, {0, true, u"sub A.txt b.txt c.txt "}, {0, false, u"sub c.txt b.txt A.txt "},
      {1, true, u"sub A.txt c.txt b.txt "},  {2, false, u"sub A.txt b.txt c.txt "},
  };
  for (const Case& c : cases) {
    // Each case sorts a fresh copy, so one sort never feeds the next.
    std::vector<RemoteDirEntry> v = listed;
    SortRemoteEntries(v, c.column, c.ascend);
    EXPECT_EQ(Names(v), c.order) << c.column << c.ascend;
  }
}

TEST(RemoteBrowse, ModeTextsOfferedAndAccepted) {
  // Traced: the leading type letter is skipped, setuid "s" adds 4 in front, and a sticky "T" adds
  // 1. Without special bits no leading digit is offered ("750"), and an empty text offers "644".
  EXPECT_EQ(OfferedModeText(u"-rwsr-xr-x"), u"4755");
  EXPECT_EQ(OfferedModeText(u"drwxr-x---"), u"750");
  EXPECT_EQ(OfferedModeText(u"-rw-r--r-T"), u"1644");
  EXPECT_EQ(OfferedModeText(u""), u"644");
  // Accepted texts are one to four octal digits and nothing else.
  for (const char16_t* ok : {u"7", u"644", u"4755", u"0000"}) EXPECT_TRUE(ValidModeText(ok));
  for (const char16_t* bad : {u"", u"47555", u"8", u"64a", u"u+x", u"755 ; rm"}) EXPECT_FALSE(ValidModeText(bad));
}

// Index 2 points at "mirror" in an unsorted list, so sorting must move the selection with its
// entry.
FtpAccountList ThreeAccounts() {
  FtpAccountList list;
  for (const char16_t* d : {u"web", u"Alpha", u"mirror"}) list.entries.push_back(FtpAccountEntry{d, u"", {}});
  list.index = 2;
  return list;
}

// Traced: the case-blind sort gives Alpha, mirror, web with index 1. Moving entry 1 up gives
// mirror first with index 0. Moves past either end return false. Removing entries before or at the
// selection shifts the index down, and an emptied list keeps index 0.
TEST(RemoteBrowse, AccountEditsKeepTheSelectedAccount) {
  FtpAccountList list = ThreeAccounts();
  SortAccounts(list);
  EXPECT_EQ(list.entries[0].description, u"Alpha");
  EXPECT_EQ(list.entries[2].description, u"web");
  EXPECT_EQ(list.At(list.index)->description, u"mirror");
  EXPECT_TRUE(MoveAccount(list, 1, -1));
  EXPECT_EQ(list.entries[0].description, u"mirror");
  EXPECT_EQ(list.index, 0);
  EXPECT_FALSE(MoveAccount(list, 0, -1));
  EXPECT_FALSE(MoveAccount(list, 2, +1));
  RemoveAccount(list, 0);
  EXPECT_EQ(list.entries.size(), 2u);
  EXPECT_EQ(list.index, 0);
  list.index = 1;
  RemoveAccount(list, 0);
  EXPECT_EQ(list.index, 0);
  RemoveAccount(list, 0);
  EXPECT_TRUE(list.entries.empty());
  EXPECT_EQ(list.index, 0);
}

// Item 0 succeeds, item 1 fails and the answer is Stop, so item 2 is never tried; done counts
// successes and failedAt is the failing index.
TEST(RemoteBrowse, ADeleteBatchStopsAtItsFirstFailure) {
  std::vector<int> tried;
  const BatchOutcome out = RunBatch(
      3, [&](int i) { tried.push_back(i); return i != 1; }, [](int) { return BatchFailure::Stop; });
  EXPECT_EQ(tried, (std::vector<int>{0, 1}));
  EXPECT_EQ(out.done, 1);
  EXPECT_EQ(out.failedAt, 1);
}

TEST(RemoteBrowse, UploadAnswersRetryIgnoreAndAbort) {
  // Item 1 fails once, then succeeds on Retry; item 2 fails and is ignored;
  // item 3 fails and Abort ends the batch before item 4.
  int failuresOf1 = 0;
  std::vector<int> tried;
  std::vector<BatchFailure> answers = {BatchFailure::Retry, BatchFailure::Next, BatchFailure::Stop};
  std::size_t asked = 0;
  const BatchOutcome out = RunBatch(
      5,
      [&](int i) {
        tried.push_back(i);
        if (i == 1) return ++failuresOf1 > 1;
        return i != 2 && i != 3;
      },
      [&](int) { return answers.at(asked++); });
  EXPECT_EQ(tried, (std::vector<int>{0, 1, 1, 2, 3}));
  EXPECT_EQ(out.done, 2);
  EXPECT_EQ(out.failedAt, 3);
  // The fourth argument is polled as a cancel check; the first item sets it, so the batch ends
  // with done 1 and failedAt 1, and the empty failure handler is never called.
  bool cancel = false;
  const BatchOutcome cancelled = RunBatch(
      3, [&](int) { cancel = true; return true; }, {}, [&] { return cancel; });
  EXPECT_EQ(cancelled.done, 1);
  EXPECT_EQ(cancelled.failedAt, 1);
}

// The last folder is offered only when the flag is true and the folder is non-empty; otherwise the
// account's folder is offered. UploadRefusal gives one id for remote names in either form and
// another for the local path with false, and none for a local path with true.
TEST(RemoteBrowse, UploadFolderAndRefusals) {
  FtpAccountEntry account{u"web", u"/www", {}};
  EXPECT_EQ(OfferedUploadFolder(account, false, u"/last"), u"/www");
  EXPECT_EQ(OfferedUploadFolder(account, true, u"/last"), u"/last");
  EXPECT_EQ(OfferedUploadFolder(account, true, u""), u"/www");
  EXPECT_EQ(UploadRefusal("ftp(0):/a.txt", false), 23459u);
  EXPECT_EQ(UploadRefusal("joe@host:/a.txt", true), 23459u);
  EXPECT_EQ(UploadRefusal("/home/joe/missing.txt", false), 23448u);
  EXPECT_EQ(UploadRefusal("/home/joe/a.txt", true), std::nullopt);
}

}  // namespace
}  // namespace kastrell
