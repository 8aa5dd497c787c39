/*
 * Tests the file browser's support code: mount-table and XDG parsing into the list of locations,
 * folder listings with filters and ancestors, project listings, typed change-directory targets and
 * the asynchronous lister. It also tests DirectoryOperations for create, rename and delete, with
 * the expected message boxes and answers queued on the harness. Real files and links are made in
 * temporary directories. The trash is either a freedesktop trash in a temporary folder or NoTrash,
 * which fails the test if anything reaches it.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "app/Projects.h"
#include "lang/FileTypes.h"
#include "platform/PlatformInteraction.h"
#include "platform/posix/FreedesktopTrash.h"
#include "side/DirectoryModel.h"
#include "support/PlatformTest.h"
#include "support/TempDir.h"

namespace kastrell {
namespace {

using test::TempDir;

// As the listing checks show, "*.*" also matches names without a dot, such as Makefile.
FileFilter AllFiles() { return FileFilter{"all", {"*.*"}, 0}; }
FileFilter Patterns(std::vector<std::string> patterns) { return FileFilter{"some", std::move(patterns), 1}; }

TEST(DirectoryLocations, MountTableGivesTheBrowsableVolumes) {
  // The table mixes pseudo file systems, a boot partition, a repeated /home line and a space
  // written as the octal escape \040.
  const std::string table =
      "overlay / overlay rw 0 0\n"
      "proc /proc proc rw 0 0\n"
      "tmpfs /tmp tmpfs rw 0 0\n"
      "cgroup2 /sys/fs/cgroup cgroup2 rw 0 0\n"
      "/dev/sda2 /home ext4 rw 0 0\n"
      "/dev/sdb1 /media/me/USB\\040STICK vfat rw 0 0\n"
      "/dev/sda1 /boot/efi vfat rw 0 0\n"
      "server:/export /mnt/nfs nfs4 rw 0 0\n"
      "/dev/sda2 /home ext4 rw 0 0\n"
      "tmpfs /run/user/1000 tmpfs rw 0 0\n";
  LocationSources s;
  s.mounts = ParseMountTable(table);
  // ParseMountTable keeps every line, the repeated one too, so the filtering happens in
  // BuildLocations.
  ASSERT_EQ(s.mounts.size(), 10u);
  EXPECT_EQ(s.mounts[5].mountPoint, "/media/me/USB STICK");
  s.labels["/dev/sdb1"] = "STICK";
  s.home = "/home/me";
  s.desktop = "/home/me/Desktop";
  s.documents = "/home/me/Desktop";  // the same folder only once
  s.ftpAccounts = {"web"};
  std::vector<std::string> labels;
  for (const DirectoryLocation& l : BuildLocations(s)) labels.push_back(l.label);
  // Only /, /home, the labelled USB volume and the NFS mount stay. Then come home, the desktop
  // once (the documents folder is the same path), the fixed entry and the FTP accounts numbered
  // from ftp0.
  const std::vector<std::string> expected = {"[/] ", "[/home] ", "[/media/me/USB STICK] STICK", "[/mnt/nfs] ",
                                             "me", "Desktop", "工程", "[ftp0] web"};
  EXPECT_EQ(labels, expected);
  s.driveNames = true;
  // With driveNames set, a mount without a label shows its source device.
  EXPECT_EQ(BuildLocations(s)[3].label, "[/mnt/nfs] server:/export");
}

TEST(DirectoryLocations, XdgUserDirs) {
  const std::string text = "# comment\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\nXDG_DOCUMENTS_DIR=\"$HOME/\"\n"
                           "XDG_MUSIC_DIR=\"/srv/music\"\n";
  // $HOME is expanded, a value that is only $HOME/ gives an empty result, absolute paths pass
  // through and a missing key gives an empty string.
  EXPECT_EQ(XdgUserDir(text, "XDG_DESKTOP_DIR", "/home/me"), "/home/me/Schreibtisch");
  EXPECT_EQ(XdgUserDir(text, "XDG_DOCUMENTS_DIR", "/home/me"), "");
  EXPECT_EQ(XdgUserDir(text, "XDG_MUSIC_DIR", "/home/me"), "/srv/music");
  EXPECT_EQ(XdgUserDir(text, "XDG_VIDEOS_DIR", "/home/me"), "");
}

// For operations that must not reach the trash.
struct NoTrash final : Trash {
  FileError MoveToTrash(const std::string&) override {
    ADD_FAILURE() << "the trash was used";
    return FileError{EPERM, "no trash"};
  }
};

class DirectoryTest : public test::PlatformTest {
 protected:
  PlatformInteraction ui;
  NoTrash noTrash;
  TempDir dir;
};

TEST_F(DirectoryTest, MountGoesToDocumentOrRecentFolderOrItself) {
  const std::vector<MountEntry> mounts = {{"/dev/a", "/", "ext4"}, {"/dev/b", dir.Path(), "ext4"}};
  ASSERT_EQ(::mkdir(dir.File("sub").c_str(), 0700), 0);
  const std::string doc = dir.File("docs");
  // A document folder on the mount is returned even though it does not exist.
  EXPECT_EQ(FolderForMount(hp.files, dir.Path(), mounts, doc, {}), doc);
  // Otherwise the first recent folder that exists on the mount wins, so "gone" is skipped, and
  // with no such folder the mount itself is returned.
  EXPECT_EQ(FolderForMount(hp.files, dir.Path(), mounts, "/etc", {dir.File("gone"), dir.File("sub")}), dir.File("sub"));
  EXPECT_EQ(FolderForMount(hp.files, dir.Path(), mounts, "/etc", {"/usr"}), dir.Path());
  // sub lies on the deeper mount, so for "/" the document folder is passed over for the recent
  // "/usr".
  EXPECT_EQ(FolderForMount(hp.files, "/", mounts, dir.File("sub"), {"/usr"}), "/usr");  // the other mount holds sub
}

TEST_F(DirectoryTest, ListingOrderFilterAndAncestors) {
  for (const char* d : {"b", "A", "c"}) ASSERT_EQ(::mkdir(dir.File(d).c_str(), 0700), 0);
  for (const char* f : {"main.C", "x.h", "Notes.txt", "b.cpp", "Makefile"}) dir.Write(f, "");
  // A link to a folder is listed as a subfolder.
  ASSERT_EQ(::symlink("A", dir.File("link-to-A").c_str()), 0);
  FolderListing all = ListFolder(hp.files, dir.Path(), AllFiles());
  ASSERT_FALSE(all.error);
  // Folders and files are sorted without regard to case.
  EXPECT_EQ(all.subfolders, (std::vector<std::string>{"A", "b", "c", "link-to-A"}));
  EXPECT_EQ(all.files, (std::vector<std::string>{"b.cpp", "main.C", "Makefile", "Notes.txt", "x.h"}));
  FolderListing c = ListFolder(hp.files, dir.Path(), Patterns({"*.c", "*.cpp", "*.h", "Makefile*"}));
  // "*.c" matches main.C, so patterns ignore case, and Notes.txt is filtered out.
  EXPECT_EQ(c.files, (std::vector<std::string>{"b.cpp", "main.C", "Makefile", "x.h"}));
  ASSERT_GE(all.ancestors.size(), 2u);
  EXPECT_EQ(all.ancestors.front(), "/");
  // The ancestors run from "/" down to the folder itself, and AncestorPath rebuilds the path of
  // any one of them.
  EXPECT_EQ(AncestorPath(all.ancestors, all.ancestors.size() - 1), dir.Path());
  EXPECT_EQ(AncestorPath(FolderAncestors("/home/me"), 1), "/home");
  FolderListing missing = ListFolder(hp.files, dir.File("nope"), AllFiles());
  // A missing folder gives ENOENT in the listing's error.
  EXPECT_EQ(missing.error.code, ENOENT);
}

TEST_F(DirectoryTest, ProjectModeListsTheProjectsAndTheCurrentOnesFiles) {
  ASSERT_EQ(::mkdir(dir.File("src").c_str(), 0700), 0);
  ASSERT_EQ(::mkdir(dir.File("src/deeper").c_str(), 0700), 0);
  for (const char* f : {"src/b.c", "src/a.c", "src/deeper/hidden.c", "one.txt"}) dir.Write(f, "");
  Projects projects(dir.File("project_u.ini"));
  ProjectSet set;
  set.settings.count = 3;
  set.settings.index = 2;
  // The first project has no name, so it is listed under projects.Name(0). The current project is
  // index 2.
  set.projects = {Project{"", {"/elsewhere"}, -1}, Project{"Web", {}, -1},
                  Project{"Tools", {dir.File("one.txt"), dir.File("src"), dir.File("gone.txt")}, -1}};
  ASSERT_TRUE(projects.Save(set));
  ProjectListing l = ListProjects(projects);
  EXPECT_EQ(l.projects, (std::vector<std::string>{projects.Name(0), "Web", "Tools"}));
  EXPECT_EQ(l.current, 2u);
  // A folder item stands for the files directly in it; a missing file stays listed.
  EXPECT_EQ(l.files, (std::vector<std::string>{dir.File("one.txt"), dir.File("src/a.c"), dir.File("src/b.c"),
                                               dir.File("gone.txt")}));
  ASSERT_TRUE(projects.Select(1));
  l = ListProjects(projects);
  EXPECT_EQ(l.current, 1u);
  // A project with no items lists no files.
  EXPECT_TRUE(l.files.empty());
  // No project file at all: the default project alone.
  Projects none(dir.File("missing/project_u.ini"));
  none.Load();
  l = ListProjects(none);
  EXPECT_EQ(l.projects.size(), 1u);
  EXPECT_EQ(l.current, 0u);
}

TEST(DirectoryPaths, ChangeDirectoryTargets) {
  struct Row {
    const char* name;
    const char* typed;
    const char* expected;
  } rows[] = {
      {"absolute", "/usr/share/", "/usr/share"},
      {"home", "~", "/home/me"},
      {"under home", "~/src/../doc", "/home/me/doc"},
      {"relative", "sub/x", "/work/sub/x"},
      {"parent", "..", "/"},
      {"blank around", "  /tmp  ", "/tmp"},
      {"a name starting with a dash", "-rf", "/work/-rf"},
      {"empty", "", ""},
  };
  // Paths are made absolute against /work, ~ against /home/me, trailing slashes and ".." are
  // resolved and blanks trimmed. A leading dash is just part of a name, and empty input stays
  // empty.
  for (const Row& row : rows) EXPECT_EQ(ChangeDirectoryTarget(row.typed, "/work", "/home/me"), row.expected) << row.name;
}

TEST_F(DirectoryTest, ListerDeliversOnlyTheNewestListing) {
  ASSERT_EQ(::mkdir(dir.File("one").c_str(), 0700), 0);
  dir.Write("one/a.txt", "");
  std::vector<std::string> delivered;
  {
    DirectoryLister lister(std::make_shared<PosixFileSystem>(), hp.loop);
    lister.Request(dir.File("one"), AllFiles(), [&](FolderListing l) { delivered.push_back(l.folder); });
    // The second request replaces the first, so only its callback may run.
    lister.Request(dir.Path(), AllFiles(), [&](FolderListing l) { delivered.push_back(l.folder); });
    ASSERT_TRUE(hp.loop.RunUntil([&] { return !lister.Pending(); }));
  }
  EXPECT_EQ(delivered, std::vector<std::string>{dir.Path()});
}

TEST_F(DirectoryTest, CreateAndRenameRefusals) {
  DirectoryOperations ops(ui, noTrash);
  dir.Write("taken", "keep");
  struct Row {
    const char* name;
    std::string entry;
    bool asFolder;
    // 0 means the entry is made with no message box.
    unsigned message;  // 0: made
  } rows[] = {
      {"file", "new.txt", false, 0},
      {"folder", "newdir", true, 0},
      {"taken by a file", "taken", false, ids::kFileNameExists},
      {"folder over a file", "taken", true, ids::kFileNameExists},
      {"slash", "a/b", false, ids::kCannotCreateEntry},
      {"dot", ".", true, ids::kCannotCreateEntry},
      {"dot dot", "..", false, ids::kCannotCreateEntry},
      {"newline", "a\nb", false, ids::kCannotCreateEntry},
      {"empty", "", false, ids::kCannotCreateEntry},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.message) hp.boxes.Expect(row.message, Answer::Ok);
    EXPECT_EQ(ops.Create(dir.Path(), row.entry, row.asFolder), row.message == 0);
  }
  EXPECT_EQ(TempDir::Read(dir.File("taken")), "keep");
  EXPECT_TRUE(std::filesystem::is_directory(dir.File("newdir")));
  EXPECT_EQ(TempDir::Read(dir.File("new.txt")), "");

  // A rename never replaces: not a file, not a folder, not a dangling link.
  ASSERT_EQ(::symlink("nowhere", dir.File("dangling").c_str()), 0);
  for (const char* target : {"taken", "newdir", "dangling"}) {
    SCOPED_TRACE(target);
    hp.boxes.Expect(ids::kRenameFailed, Answer::Ok);
    // Rename refuses any existing target, a dangling link included.
    EXPECT_FALSE(ops.Rename(dir.Path(), "new.txt", target));
  }
  hp.boxes.Expect(ids::kCannotCreateEntry, Answer::Ok);
  EXPECT_FALSE(ops.Rename(dir.Path(), "new.txt", "../escape"));
  // A name that looks like a shell command is taken as a plain name.
  EXPECT_TRUE(ops.Rename(dir.Path(), "new.txt", "-$(touch x)"));
  EXPECT_TRUE(std::filesystem::exists(dir.File("-$(touch x)")));
  EXPECT_EQ(TempDir::Read(dir.File("taken")), "keep");
}

TEST_F(DirectoryTest, DeleteAlwaysAsksAndUsesTheTrash) {
  TempDir data;
  FreedesktopTrash trash(data.File("Trash"));
  DirectoryOperations ops(ui, trash);
  dir.Write("a", "A");
  dir.Write("b", "B");
  hp.boxes.Expect(ExpectedBox{ids::kDeleteFilesQuestion, Answer::No, false, {}, {}, "2"});
  // With several entries the question shows their count, and No deletes nothing, returning 0.
  EXPECT_EQ(ops.Delete(dir.Path(), {"a", "b"}, false), 0u);
  EXPECT_TRUE(std::filesystem::exists(dir.File("a")));
  hp.boxes.Expect(ExpectedBox{ids::kDeleteFileQuestion, Answer::Yes, false, {}, {}, dir.File("a")});
  EXPECT_EQ(ops.Delete(dir.Path(), {"a"}, false), 1u);
  EXPECT_FALSE(std::filesystem::exists(dir.File("a")));
  // The freedesktop trash puts the file under files/ and writes its record under info/.
  EXPECT_EQ(TempDir::Read(data.File("Trash/files/a")), "A");
  EXPECT_TRUE(std::filesystem::exists(data.File("Trash/info/a.trashinfo")));
  // A missing entry fails alone and is reported; the other goes.
  hp.boxes.Expect(ids::kDeleteFilesQuestion, Answer::Yes);
  hp.boxes.Expect(ExpectedBox{ids::kDeleteFailed, Answer::Ok, false, {}, {}, dir.File("missing")});
  // The returned count covers only the entries that went.
  EXPECT_EQ(ops.Delete(dir.Path(), {"missing", "b"}, false), 1u);
}

TEST_F(DirectoryTest, PermanentFolderDeleteDoesNotFollowLinks) {
  TempDir outside;
  outside.Write("precious", "P");
  ASSERT_EQ(::mkdir(dir.File("tree").c_str(), 0700), 0);
  ASSERT_EQ(::mkdir(dir.File("tree/inner").c_str(), 0700), 0);
  dir.Write("tree/inner/f", "F");
  ASSERT_EQ(::symlink(outside.Path().c_str(), dir.File("tree/inner/out").c_str()), 0);
  DirectoryOperations ops(ui, noTrash);
  hp.boxes.Expect(ids::kDeleteFileQuestion, Answer::Yes);
  // A permanent delete bypasses the trash and removes the link inside the tree without touching
  // the folder it points to.
  EXPECT_EQ(ops.Delete(dir.Path(), {"tree"}, true), 1u);
  EXPECT_FALSE(std::filesystem::exists(dir.File("tree")));
  EXPECT_EQ(TempDir::Read(outside.File("precious")), "P");
}

TEST_F(DirectoryTest, RenamedDocumentQuestion) {
  DirectoryOperations ops(ui, noTrash);
  // The question uses Yes and No buttons and shows the old path.
  hp.boxes.Expect(ExpectedBox{ids::kRenamedUpdateQuestion, Answer::Yes, false, Buttons::YesNo, {}, "/x/old.txt"});
  EXPECT_TRUE(ops.AskUpdateRenamedDocument("/x/old.txt"));
  hp.boxes.Expect(ids::kRenamedUpdateQuestion, Answer::No);
  EXPECT_FALSE(ops.AskUpdateRenamedDocument("/x/old.txt"));
}

}  // namespace
}  // namespace kastrell
