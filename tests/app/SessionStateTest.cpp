// The close sequence's settings writer and the exit on a termination signal,
// on real files: what is written, what is left alone, and that nothing asks.
#include "app/SessionState.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "app/Directories.h"
#include "app/GlobalOptions.h"
#include "app/IniRoundTrip.h"
#include "app/InstanceTempFiles.h"
#include "app/RecoveryList.h"
#include "app/RestoreList.h"
#include "app/UserValues.h"
#include "platform/posix/IcuCodePages.h"
#include "support/PlatformTest.h"
#include "support/TempDir.h"
#include "text/CMyEditDoc.h"
#include "text/DocumentEnvironment.h"

namespace kastrell {
namespace {

using test::ReadBytes;
using namespace std::string_literals;

// Fixture: the current directory is the temp folder and backups are off. Every document made
// through Open or Untitled is owned by docs and closed in the destructor.
class SessionStateTest : public test::PlatformTest {
 protected:
  SessionStateTest() {
    hp.platform.codePages = &icu;
    hp.system.SetCurrentDirectory(dir.Path());
    env.save.settings.backup = false;
  }
  // Closes every document while env and the other members still exist; the destructor body runs
  // before any member is destroyed.
  ~SessionStateTest() override {
    for (auto& d : docs) d->OnCloseDocument(env);
  }
  // Writes the bytes to a file in the temp folder and opens it. A failed open is reported with the
  // file name, but the document is still returned.
  CMyEditDoc& Open(const std::string& name, const std::string& bytes) {
    docs.push_back(std::make_unique<CMyEditDoc>());
    EXPECT_TRUE(docs.back()->OnOpenDocument(dir.Write(name, bytes), env)) << name;
    return *docs.back();
  }
  CMyEditDoc& Untitled(const std::string& title) {
    docs.push_back(std::make_unique<CMyEditDoc>());
    docs.back()->OnNewDocument(title, env);
    return *docs.back();
  }
  // Inserts at the start of the text as a user edit, which makes the document modified. For
  // example, typing "!" into "o\n" gives "!o\n".
  static void Type(CMyEditDoc& d, std::u16string_view s) { d.Edits().InsertText({0, 0}, s, kUndoUser); }
  // Raw pointers to every open document, in opening order, for the calls that take the whole set.
  std::vector<CMyEditDoc*> All() {
    std::vector<CMyEditDoc*> all;
    for (auto& d : docs) all.push_back(d.get());
    return all;
  }

  IcuCodePages icu{1252};
  test::TempDir dir;
  UserValues values{dir / "registry_u.ini"};
  // All four settings files live in the temp folder. values holds the window placements, and
  // SettingsFiles adds the main, workspace and restore INI files.
  SettingsFiles files{&values, dir / "kastrell_u.ini", dir / "workspace_u.ini", dir / "restore_u.ini"};
  GlobalOptions options;
  RestoreList restore;
  DocumentEnvironment env;
  std::vector<std::unique_ptr<CMyEditDoc>> docs;
};

TEST_F(SessionStateTest, ClosingWritesPlacementsOptionsWorkspaceAndRestoreList) {
  CMyEditDoc& a = Open("a.txt", "a\nb\n");
  CMyEditDoc& b = Open("b.txt", "b\n");
  options.saveWorkspace = options.restore = true;
  options.matchCase = true;
  // A pre-existing entry that must survive the write into the restore file.
  restore.Add(RememberedState{dir / "old.txt", {1, 0}, {}, 0});
  CloseSettings close;
  close.placements.mainGeometry = "geom";
  close.placements.fullScreen = true;
  close.currentDirectory = dir.Path();
  close.activeMaximized = false;
  // Each window entry gives the document, its caret, a placement string and whether it is active.
  // b is active, so the workspace reads back active as 1.
  close.windows = {{&a, {1, 1}, "ga", false}, {&b, {0, 0}, "gb", true}};
  // The result reports each of the four parts separately, so one failing write does not hide the
  // others.
  const CloseSettingsResult r = WriteCloseSettings(close, options, restore, files);
  EXPECT_TRUE(r.placements && r.options && r.workspace && r.restore);

  const WindowPlacements placements = ReadWindowPlacements(values.Open().get());
  EXPECT_EQ(placements.mainGeometry, "geom");
  EXPECT_TRUE(placements.fullScreen);
  auto main = IniStore::Open(files.mainIni);
  // Workspace Path is taken from close.currentDirectory.
  EXPECT_EQ(IniStore::GetString(main.get(), u"Options", u"Workspace Path"), Utf8ToUtf16(dir.Path()));
  // Maximize is written from close.activeMaximized, false here, and the in-memory options follow
  // that value.
  EXPECT_EQ(IniStore::GetInt(main.get(), u"Options", u"Maximize", -1), 0);
  EXPECT_EQ(IniStore::GetInt(main.get(), u"Options", u"Case", -1), 1);
  EXPECT_FALSE(options.maximize);

  auto ws = IniStore::Open(files.workspaceIni);
  const Workspace w = ReadWorkspace(ws.get());
  ASSERT_EQ(w.entries.size(), 2u);
  EXPECT_EQ(w.entries[0].document.path, a.PathName());
  EXPECT_EQ(w.entries[0].document.caret, (TextPos{1, 1}));
  EXPECT_EQ(w.entries[1].placement, "gb");
  EXPECT_EQ(w.active, 1);
  // With the workspace saved, the open documents are not restore entries.
  RestoreList back;
  back.Load(IniStore::Open(files.restoreIni).get());
  ASSERT_EQ(back.Entries().size(), 1u);
  EXPECT_EQ(back.Entries()[0].path, dir / "old.txt");
}

TEST_F(SessionStateTest, WithoutAWorkspaceTheDocumentsJoinTheRestoreList) {
  CMyEditDoc& a = Open("a.txt", "a\nb\n");
  CMyEditDoc& modified = Open("m.txt", "m\n");
  // Neither modified (it has unsaved edits) nor untitled (it has no file) may end up in the
  // restore list.
  Type(modified, u"x");
  CMyEditDoc& untitled = Untitled("Noname1");
  a.Buffer().SetMark(1, true);
  // Workspace file contents that must stay unchanged byte for byte, because neither pass below
  // rewrites that file.
  const std::string oldWorkspace = "\xFF\xFE[\0W\0]\0"s;
  test::WriteBytes(files.workspaceIni, oldWorkspace);
  // Two ways to skip the workspace: the Save Workspace option off, or close.skipWorkspace set
  // while the option is on.
  for (bool skipSwitch : {false, true}) {
    SCOPED_TRACE(skipSwitch ? "w switch" : "Save Workspace off");
    options.saveWorkspace = skipSwitch;
    options.restore = true;
    // Cleared so that the second pass starts from the same empty list as the first.
    restore.Clear();
    CloseSettings close;
    close.skipWorkspace = skipSwitch;
    close.windows = {{&a, {1, 0}, "", true}, {&modified, {}, "", false}, {&untitled, {}, "", false}};
    const CloseSettingsResult r = WriteCloseSettings(close, options, restore, files);
    EXPECT_FALSE(r.workspace);
    EXPECT_TRUE(r.restore);
    EXPECT_EQ(ReadBytes(files.workspaceIni), oldWorkspace);
    RestoreList back;
    back.Load(IniStore::Open(files.restoreIni).get());
    ASSERT_EQ(back.Entries().size(), 1u);
    EXPECT_EQ(back.Entries()[0], (RememberedState{a.PathName(), {1, 0}, {2}, a.encoding}));
  }
  // Without "Restore" the file is left alone.
  const std::string before = ReadBytes(files.restoreIni);
  options.restore = false;
  // This new entry would change the file if it were written, so the unchanged bytes show that
  // nothing was written.
  restore.Add(RememberedState{dir / "n.txt", {}, {}, 0});
  EXPECT_FALSE(WriteCloseSettings(CloseSettings{}, options, restore, files).restore);
  EXPECT_EQ(ReadBytes(files.restoreIni), before);
}

TEST_F(SessionStateTest, MaximizeKeepsItsValueWhenNoDocumentIsOpen) {
  // With no windows there is no active window to take Maximize from, so the option's own value of
  // 1 is written.
  options.maximize = true;
  WriteCloseSettings(CloseSettings{}, options, restore, files);
  EXPECT_EQ(IniStore::ReadInt(files.mainIni, u"Options", u"Maximize", -1), 1);
}

TEST_F(SessionStateTest, AFileThatCannotBeWrittenKeepsItsContentsAndNothingIsShown) {
  options.saveWorkspace = true;
  SettingsFiles broken = files;
  // The workspace path sits in a folder that does not exist, and the main file below is made
  // read-only.
  broken.workspaceIni = dir / "missing-folder/workspace_u.ini";
  test::WriteBytes(files.mainIni, "\xFF\xFE");
  std::filesystem::permissions(files.mainIni, std::filesystem::perms::owner_read);
  const CloseSettingsResult r = WriteCloseSettings(CloseSettings{}, options, restore, broken);
  EXPECT_FALSE(r.workspace);
  // Placements live in another file and still succeed; the failing writes do not stop the others.
  EXPECT_TRUE(r.placements);
  // Root ignores the read-only permission, so the options failure is checked only when not running
  // as root.
  if (::geteuid() != 0) {
    EXPECT_FALSE(r.options);
  }
}

// ---- The exit on a termination signal

TEST_F(SessionStateTest, EveryModifiedDocumentIsKeptWithoutAsking) {
  // Five documents, of which four are modified; the unchanged same.txt gets no copy.
  CMyEditDoc& a = Open("a.txt", "alpha\n");
  Type(a, u"new ");
  Open("same.txt", "unchanged\n");
  CMyEditDoc& untitled = Untitled("Noname1");
  Type(untitled, u"draft");
  // 0xE9 on its own is not valid UTF-8, so the file opens as 1252. The character typed into it
  // next has no 1252 form.
  CMyEditDoc& lossy = Open("l.txt", "caf\xE9\n");
  ASSERT_EQ(lossy.encoding, 1252);
  Type(lossy, u"\u4E2D");
  // A document whose folder went away.
  std::filesystem::create_directory(dir / "sub");
  CMyEditDoc& orphan = Open("sub/o.txt", "o\n");
  Type(orphan, u"!");
  // Removing the folder after opening makes the copy beside the file fail. The copy then goes to
  // the recovery folder under the file's name, as o.txt.tmp.
  std::filesystem::remove_all(dir / "sub");

  const std::string recovery = dir / "state/recovered";
  options.restore = true;
  CloseSettings close;
  // Only a is named as a window; every document is still passed through All() for the copies.
  close.windows = {{&a, {}, "", true}};
  const EmergencyReport r = EmergencyExit(close, options, restore, files, All(), env.save.settings, env.save.write,
                                          recovery, nullptr);
  // kept follows the order of All(): a, untitled, lossy, orphan. The unchanged document is skipped
  // and nothing is lost.
  ASSERT_EQ(r.kept.size(), 4u);
  EXPECT_TRUE(r.lost.empty());
  // A document with a file gets its copy beside it with .tmp appended; an untitled one goes to the
  // recovery folder under its title.
  EXPECT_EQ(r.kept[0].copy, a.PathName() + ".tmp");
  EXPECT_EQ(ReadBytes(a.PathName() + ".tmp"), "new alpha\n");
  EXPECT_EQ(r.kept[1].copy, recovery + "/Noname1.tmp");
  EXPECT_EQ(ReadBytes(recovery + "/Noname1.tmp"), "draft");
  // 1252 has no 中: the copy is UTF-16 so that nothing is lost; the document keeps its encoding.
  EXPECT_EQ(ReadBytes(lossy.PathName() + ".tmp"), "\xFF\xFE\x2D\x4E" "c\0a\0f\0\xE9\0\n\0"s);
  EXPECT_EQ(lossy.encoding, 1252);
  EXPECT_EQ(r.kept[3].copy, recovery + "/o.txt.tmp");
  EXPECT_EQ(ReadBytes(recovery + "/o.txt.tmp"), "!o\n");
  // The failed first try would have shown a file error; it is reported, not shown.
  EXPECT_FALSE(r.messages.empty());
  // The settings are written during this exit as well as the copies.
  EXPECT_TRUE(r.settings.options && r.settings.restore);
  EXPECT_FALSE(std::filesystem::exists(dir / "same.txt.tmp"));
}

TEST_F(SessionStateTest, UntitledAndRemoteDocumentsGoWhereTheyCan) {
  std::filesystem::create_directory(dir / "bak");
  // With a backup folder set, the untitled copy goes there instead of the recovery folder.
  env.save.settings.backupDir = dir / "bak";
  CMyEditDoc& untitled = Untitled("Noname2");
  Type(untitled, u"u");
  CMyEditDoc& remote = Untitled("r");
  remote.remote = true;
  // The remote document's copy goes to the recovery folder under the last part of its path,
  // index.html.tmp.
  remote.SetPathName("ftp(1):/srv/www/index.html");
  Type(remote, u"<p>");
  const EmergencyReport r = KeepTemporaryCopies(All(), env.save.settings, env.save.write, dir / "rec");
  ASSERT_EQ(r.kept.size(), 2u);
  EXPECT_EQ(r.kept[0].copy, dir / "bak/Noname2.tmp");
  EXPECT_EQ(r.kept[1].copy, dir / "rec/index.html.tmp");
  EXPECT_EQ(ReadBytes(dir / "rec/index.html.tmp"), "<p>");
  // Nowhere to go: reported as lost.
  const EmergencyReport none = KeepTemporaryCopies({&remote}, env.save.settings, env.save.write, "");
  EXPECT_TRUE(none.kept.empty());
  EXPECT_EQ(none.lost, (std::vector<std::string>{"ftp(1):/srv/www/index.html"}));
}

// The copies written at a termination signal never follow a link that has
// their name (a dangling one would create the file it points to) and join
// the list of recoverable copies, with the encoding they are written in.
TEST_F(SessionStateTest, CopiesAtATerminationSignalNeverFollowALink) {
  CMyEditDoc& a = Open("a.txt", "alpha\n");
  Type(a, u"\u4E2D");
  // A regular file already has the plain name and must keep its bytes, and a dangling link holds
  // .1.tmp. The copy therefore takes the next number, .2.tmp, without following the link.
  test::WriteBytes(dir / "a.txt.tmp", "a file of the user's");
  ASSERT_EQ(::symlink((dir / "created-by-a").c_str(), (dir / "a.txt.1.tmp").c_str()), 0);
  CMyEditDoc& untitled = Untitled("Noname3");
  Type(untitled, u"draft");
  const std::string recovery = dir / "recovered";
  ASSERT_EQ(::mkdir(recovery.c_str(), 0700), 0);
  // The same happens in the recovery folder: a dangling link in Noname3.tmp's place pushes the
  // untitled copy to Noname3.1.tmp.
  ASSERT_EQ(::symlink((dir / "created-by-untitled").c_str(), (recovery + "/Noname3.tmp").c_str()), 0);
  RecoveryList list(dir / "state/recovery.list");
  // Giving the write settings a RecoveryList makes each kept copy add an entry to it.
  env.save.write.copies = &list;
  const EmergencyReport r = KeepTemporaryCopies(All(), env.save.settings, env.save.write, recovery);
  ASSERT_EQ(r.kept.size(), 2u);
  EXPECT_EQ(r.kept[0].copy, dir / "a.txt.2.tmp");
  // The copy is UTF-16 with a byte order mark because the inserted character has no 1252 form. Its
  // entry records copyEncoding 1200 while encoding stays the document's 1252.
  EXPECT_EQ(ReadBytes(dir / "a.txt.2.tmp"), "\xFF\xFE\x2D\x4E" "a\0l\0p\0h\0a\0\n\0"s);
  EXPECT_EQ(r.kept[1].copy, recovery + "/Noname3.1.tmp");
  EXPECT_EQ(ReadBytes(recovery + "/Noname3.1.tmp"), "draft");
  EXPECT_FALSE(std::filesystem::exists(dir / "created-by-a"));
  EXPECT_FALSE(std::filesystem::exists(dir / "created-by-untitled"));
  EXPECT_EQ(ReadBytes(dir / "a.txt.tmp"), "a file of the user's");
  const std::vector<RecoveryEntry> entries = list.Pending();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].kind, CopyKind::Termination);
  EXPECT_EQ(entries[0].copy, r.kept[0].copy);
  EXPECT_EQ(entries[0].document, a.PathName());
  EXPECT_EQ(entries[0].encoding, 1252);
  EXPECT_EQ(entries[0].copyEncoding, 1200);
  EXPECT_EQ(entries[1].copy, r.kept[1].copy);
  // The untitled entry has no document path and is known only by its title.
  EXPECT_EQ(entries[1].document, "");
  EXPECT_EQ(entries[1].title, "Noname3");
}

TEST_F(SessionStateTest, OnlyThisInstancesTemporaryFilesAreRemoved) {
  const char* old = std::getenv("TMPDIR");
  const std::string saved = old ? old : "";
  ::setenv("TMPDIR", dir.Path().c_str(), 1);
  InstanceTempFiles mine, theirs;
  const std::string m1 = mine.Create(), m2 = mine.Create(), t1 = theirs.Create();
  ::setenv("TMPDIR", saved.c_str(), 1);
  // Setting the saved empty value back would leave TMPDIR defined but empty, so a variable that
  // was absent before is unset.
  if (!old) ::unsetenv("TMPDIR");
  ASSERT_FALSE(m1.empty() || m2.empty() || t1.empty());
  // The names start with loc and sit directly in the TMPDIR folder.
  EXPECT_EQ(std::filesystem::path(m1).filename().string().rfind("loc", 0), 0u);
  EXPECT_EQ(std::filesystem::path(m1).parent_path().string(), dir.Path());
  EXPECT_NE(m1, m2);
  // Two InstanceTempFiles objects stand for two instances, and each owns only the files it
  // created.
  EXPECT_TRUE(mine.Owns(m1) && !mine.Owns(t1));
  // With no documents and no recovery folder, this exit only removes the files of mine and forgets
  // them; the other instance's file stays.
  EmergencyExit(CloseSettings{}, options, restore, files, {}, env.save.settings, env.save.write, "", &mine);
  EXPECT_FALSE(std::filesystem::exists(m1));
  EXPECT_FALSE(std::filesystem::exists(m2));
  EXPECT_TRUE(std::filesystem::exists(t1));
  EXPECT_TRUE(mine.Files().empty());
}

TEST(RecoveryDirectory, FollowsTheStateHome) {
  FakeSystemInfo system;
  system.SetEnv("HOME", "/home/u");
  // With only HOME set, all three paths fall under HOME/.local/state/kastrell.
  EXPECT_EQ(DefaultRecoveryDirectory(system), "/home/u/.local/state/kastrell/recovered");
  EXPECT_EQ(DefaultBackupDirectory(system), "/home/u/.local/state/kastrell/backup");
  EXPECT_EQ(RecoveryListPath(system), "/home/u/.local/state/kastrell/recovery.list");
  system.SetEnv("XDG_STATE_HOME", "/var/st");
  EXPECT_EQ(DefaultRecoveryDirectory(system), "/var/st/kastrell/recovered");
  EXPECT_EQ(DefaultBackupDirectory(system), "/var/st/kastrell/backup");
  // A relative XDG_STATE_HOME is ignored, so the HOME default applies again.
  system.SetEnv("XDG_STATE_HOME", "relative");
  EXPECT_EQ(DefaultRecoveryDirectory(system), "/home/u/.local/state/kastrell/recovered");
}

}  // namespace
}  // namespace kastrell
