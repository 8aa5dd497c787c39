/*
 * Resolves the editor's folders (install, start, current, INI, user syntax data, shipped syntax
 * data and workspace) from the XDG and HOME environment, the stored "Install" values and the -i,
 * -s and -wd switches. It also picks the syntax file to read or write and lists syntax files, and
 * maps INI indexes to file paths. A folder that is not usable is reported in a message box and
 * replaced by its default. The fixture points every variable, the current directory and the
 * executable into a temporary folder. Each message box must be queued on hp.boxes before the call
 * that shows it.
 */
#include "app/Directories.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>
#include <string>
#include <vector>

#include "app/IniFiles.h"
#include "app/UserValues.h"
#include "platform/Utf.h"
#include "support/PlatformTest.h"
#include "support/TempDir.h"
#include "platform/StringIds.h"
#include "platform/Strings.h"

namespace kastrell {
namespace {

class DirectoriesTest : public test::PlatformTest {
 protected:
  // The executable sits in prefix/bin, and prefix/share/kastrell exists, so the install and
  // shipped folders resolve into the prefix.
  void SetUp() override {
    hp.system.SetEnv("XDG_CONFIG_HOME", dir / "config");
    hp.system.SetEnv("XDG_DATA_HOME", dir / "data");
    hp.system.SetEnv("HOME", dir / "home");
    hp.system.SetCurrentDirectory(dir / "work");
    hp.system.SetExecutablePath(dir / "prefix/bin/kastrell");
    ::mkdir((dir / "prefix").c_str(), 0755);
    ::mkdir((dir / "prefix/share").c_str(), 0755);
    ::mkdir((dir / "prefix/share/kastrell").c_str(), 0755);
  }
  // Builds UserValues on the default file path for the current environment, so a change of
  // XDG_CONFIG_HOME moves it too.
  UserValues Values() { return UserValues(UserValues::DefaultPath(hp.system)); }
  test::TempDir dir;
};

// %NAME% is replaced only when NAME is set. Unset names, "%%", a lone '%' and an unclosed "%A"
// stay as written; "%B%%" gives "b" plus the leftover '%'.
TEST_F(DirectoriesTest, ExpandsEnvironmentReferences) {
  hp.system.SetEnv("A", "/alpha");
  hp.system.SetEnv("B", "b");
  struct Row {
    const char* in;
    std::optional<std::string> out;
  };
  const Row rows[] = {
      {"%A%/x", "/alpha/x"},   {"%A%%B%", "/alphab"},      {"/x/%UNSET%/y", "/x/%UNSET%/y"},
      {"50% off", "50% off"},  {"%%", "%%"},               {"%A", "%A"},
      {"%B%%", "b%"},          {"", ""},
  };
  for (const Row& r : rows) EXPECT_EQ(ExpandEnvironment(r.in, hp.system), r.out) << r.in;
  // A value of exactly kMaxDirectoryUnits fits; with the one extra '/', the result is one unit
  // over the limit and the expansion fails with nullopt.
  hp.system.SetEnv("LONG", std::string(kMaxDirectoryUnits, 'x'));
  EXPECT_EQ(ExpandEnvironment("%LONG%", hp.system)->size(), kMaxDirectoryUnits);
  EXPECT_EQ(ExpandEnvironment("/%LONG%", hp.system), std::nullopt);
}

// All trailing slashes go, but the root stays "/"; WithTrailingSeparator adds one only when it is
// missing.
TEST_F(DirectoriesTest, TrailingSeparators) {
  EXPECT_EQ(StripTrailingSeparator("/a/b/"), "/a/b");
  EXPECT_EQ(StripTrailingSeparator("/a//"), "/a");
  EXPECT_EQ(StripTrailingSeparator("/"), "/");
  EXPECT_EQ(StripTrailingSeparator("a"), "a");
  EXPECT_EQ(WithTrailingSeparator("/a"), "/a/");
  EXPECT_EQ(WithTrailingSeparator("/a/"), "/a/");
}

// install and start keep a trailing slash while current, ini and syntax have none. Only the INI
// folder is made at once.
TEST_F(DirectoriesTest, DefaultsFollowTheXdgConfigFolder) {
  Directories d = ResolveDirectories(Values());
  EXPECT_EQ(d.install, dir / "prefix/share/kastrell/");
  EXPECT_EQ(d.start, dir / "work/");
  EXPECT_EQ(d.current, dir / "work");
  EXPECT_EQ(d.ini, dir / "config/kastrell");
  EXPECT_EQ(d.syntax, dir / "data/kastrell");
  EXPECT_EQ(d.shippedSyntax, dir / "prefix/share/kastrell");
  EXPECT_EQ(d.workspace, "");
  FileInfo info;
  ASSERT_FALSE(hp.files.Stat(d.ini, info));
  EXPECT_EQ(info.kind, FileKind::Directory) << "the default INI directory is created";
  ASSERT_FALSE(hp.files.Stat(d.syntax, info));
  EXPECT_EQ(info.kind, FileKind::Missing) << "the data folder waits for the first write";

  // An unset or relative XDG_CONFIG_HOME falls back to $HOME/.config/kastrell.
  hp.system.UnsetEnv("XDG_CONFIG_HOME");
  EXPECT_EQ(DefaultIniDirectory(hp.system), dir / "home/.config/kastrell");
  hp.system.SetEnv("XDG_CONFIG_HOME", "relative/path");
  EXPECT_EQ(DefaultIniDirectory(hp.system), dir / "home/.config/kastrell");
}

// Stored values are expanded and stripped. The install "Path" gets its slash back, and a stored
// syntax folder clears shippedSyntax, so it is read alone.
TEST_F(DirectoriesTest, StoredValuesAreExpandedAndStripped) {
  ::mkdir((dir / "inis").c_str(), 0755);
  ::mkdir((dir / "stx").c_str(), 0755);
  hp.system.SetEnv("TOP", dir.Path());
  UserValues values = Values();
  ASSERT_TRUE(values.SetString(u"Install", u"INI directory", u"%TOP%/inis/"));
  ASSERT_TRUE(values.SetString(u"Install", u"STX ACP CTL", u"%TOP%/stx"));
  ASSERT_TRUE(values.SetString(u"Install", u"Path", u"%TOP%/prefix"));
  Directories d = ResolveDirectories(values);
  EXPECT_EQ(d.install, dir / "prefix/");
  EXPECT_EQ(d.ini, dir / "inis");
  EXPECT_EQ(d.syntax, dir / "stx");
  EXPECT_EQ(d.shippedSyntax, "");
}

TEST_F(DirectoriesTest, InvalidDirectoryIsReportedAndReplacedByItsDefault) {
  UserValues values = Values();
  test::WriteBytes(dir / "afile", "x");
  ASSERT_TRUE(values.SetString(u"Install", u"INI directory", u"/no/such/dir/"));
  ASSERT_TRUE(values.SetString(u"Install", u"STX ACP CTL", Utf8ToUtf16(dir / "afile")));
  // One warning per bad value, INI first, each showing the path without its trailing slash.
  for (const std::string& shown : {std::string("/no/such/dir"), dir / "afile"}) {
    hp.boxes.Expect({ids::kInvalidDirectory, Answer::Ok, false, Buttons::Ok, Icon::Warning,
                     FormatString(LoadString(ids::kInvalidDirectory), {shown})});
  }
  Directories d = ResolveDirectories(values);
  // A bad stored INI folder falls back to the install folder without its slash, not to the XDG
  // config folder.
  EXPECT_EQ(d.ini, dir / "prefix/share/kastrell");
  // Never the install directory: the user's changes must not go there.
  EXPECT_EQ(d.syntax, dir / "data/kastrell");
  EXPECT_EQ(d.shippedSyntax, dir / "prefix/share/kastrell");
}

// An empty stored value counts as unset, so the XDG config folder is used.
TEST_F(DirectoriesTest, EmptyStoredValueMeansDefault) {
  UserValues values = Values();
  ASSERT_TRUE(values.SetString(u"Install", u"INI directory", u""));
  EXPECT_EQ(ResolveDirectories(values).ini, dir / "config/kastrell");
}

// A directory comes back stripped. Anything else gives nullopt, with a warning unless the fourth
// argument is false.
TEST_F(DirectoriesTest, CheckDirectoryForSwitchValues) {
  EXPECT_EQ(CheckDirectory(dir.Path() + "/", hp.system, hp.files), dir.Path());
  hp.boxes.Expect({ids::kInvalidDirectory, Answer::Ok, false, {}, {}, "/nowhere"});
  EXPECT_EQ(CheckDirectory("/nowhere", hp.system, hp.files), std::nullopt);
  EXPECT_EQ(CheckDirectory("/nowhere", hp.system, hp.files, false), std::nullopt) << "silently";
}

TEST_F(DirectoriesTest, CommandLineFoldersWinWhenValid) {
  UserValues values = Values();
  ::mkdir((dir / "mine").c_str(), 0700);
  ASSERT_TRUE(values.SetString(u"Install", u"STX ACP CTL", Utf8ToUtf16(dir / "mine")));
  // The overrides are in the order INI, syntax, workspace; valid ones replace the stored and
  // default values.
  Directories d = ResolveDirectories(values, DirectoryOverrides{dir / "mine/", dir.Path(), dir / "mine"});
  EXPECT_EQ(d.ini, dir / "mine");
  EXPECT_EQ(d.syntax, dir.Path());
  EXPECT_EQ(d.workspace, dir / "mine");
  // Invalid -i and -s are reported and the stored values used; -wd is dropped silently.
  hp.boxes.Expect({ids::kInvalidDirectory, Answer::Ok, false, {}, {}, "/no/ini"});
  hp.boxes.Expect({ids::kInvalidDirectory, Answer::Ok, false, {}, {}, "/no/stx"});
  // The bad -i falls back to the default config folder and the bad -s falls back to the stored
  // "mine"; the bad workspace is cleared without a box.
  d = ResolveDirectories(values, DirectoryOverrides{"/no/ini", "/no/stx", "/no/ws"});
  EXPECT_EQ(d.ini, dir / "config/kastrell");
  EXPECT_EQ(d.syntax, dir / "mine");
  EXPECT_EQ(d.workspace, "");
  // Quietly: the same folders, no message.
  d = ResolveDirectories(values, DirectoryOverrides{"/no/ini", "/no/stx", ""}, false);
  EXPECT_EQ(d.ini, dir / "config/kastrell");
}

// Each row sets XDG_DATA_HOME, a stored syntax value and a -s value, and gives the expected syntax
// and shipped folders. Another folder clears shippedSyntax, but one naming the default data folder
// keeps it even before that folder exists. A missing XDG_DATA_HOME, or one that is relative or
// empty, means $HOME/.local/share/kastrell.
TEST_F(DirectoriesTest, SyntaxDirectoryChoices) {
  ::mkdir((dir / "stx").c_str(), 0755);
  ::mkdir((dir / "mine").c_str(), 0755);
  const std::string shipped = dir / "prefix/share/kastrell";
  const std::string underHome = dir / "home/.local/share/kastrell";
  struct Row {
    const char* name;
    std::optional<std::string> xdgData;  // nullopt: unset
    std::string stored, override, syntax, shipped;
  };
  const Row rows[] = {
      {"the data folder over the shipped data", dir / "data", "", "", dir / "data/kastrell", shipped},
      {"XDG_DATA_HOME unset", std::nullopt, "", "", underHome, shipped},
      {"a relative XDG_DATA_HOME is ignored", "data", "", "", underHome, shipped},
      {"an empty XDG_DATA_HOME is ignored", "", "", "", underHome, shipped},
      {"a stored STX ACP CTL value alone", dir / "data", dir / "stx/", "", dir / "stx", ""},
      {"the -s switch alone", dir / "data", "", dir / "mine/", dir / "mine", ""},
      {"the -s switch over a stored value", dir / "data", dir / "stx", dir / "mine", dir / "mine", ""},
      {"a stored value naming the default folder, not made yet", dir / "data", "%XDG_DATA_HOME%/kastrell/", "",
       dir / "data/kastrell", shipped},
      {"-s naming the default folder", dir / "data", dir / "stx", dir / "data/kastrell", dir / "data/kastrell",
       shipped},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    if (r.xdgData) hp.system.SetEnv("XDG_DATA_HOME", *r.xdgData);
    else hp.system.UnsetEnv("XDG_DATA_HOME");
    UserValues values = Values();
    ASSERT_TRUE(values.SetString(u"Install", u"STX ACP CTL", Utf8ToUtf16(r.stored)));
    Directories d = ResolveDirectories(values, DirectoryOverrides{"", r.override, ""});
    EXPECT_EQ(d.syntax, r.syntax);
    EXPECT_EQ(d.shippedSyntax, r.shipped);
    FileInfo info;
    // Checked on every row: resolving, even to the default data folder, never creates it.
    ASSERT_FALSE(hp.files.Stat(dir / "data/kastrell", info));
    EXPECT_EQ(info.kind, FileKind::Missing) << "resolving makes no data folder";
  }
}

// The user's data folder (not made yet) over a shipped folder holding
// only.stx, both.stx, folder.stx and templates/t.html.
class SyntaxFilesTest : public DirectoriesTest {
 protected:
  // The defaults give d.syntax = data/kastrell (not made) and d.shippedSyntax =
  // prefix/share/kastrell; each shipped file holds "shipped " plus its name.
  void SetUp() override {
    DirectoriesTest::SetUp();
    d = ResolveDirectories(Values());
    ::mkdir((d.shippedSyntax + "/templates").c_str(), 0755);
    for (const char* name : {"only.stx", "both.stx", "folder.stx", "templates/t.html"})
      test::WriteBytes(Shipped(name), std::string("shipped ") + name);
  }
  std::string Users(const std::string& name) const { return d.syntax + "/" + name; }
  std::string Shipped(const std::string& name) const { return d.shippedSyntax + "/" + name; }
  // ASSERT_FALSE because MakeDirectories returns true on failure.
  void MakeUsersFolder() { ASSERT_FALSE(hp.files.MakeDirectories(d.syntax)); }
  Directories d;
};

TEST_F(SyntaxFilesTest, TheUsersCopyIsReadFirstThenTheShippedOne) {
  MakeUsersFolder();
  test::WriteBytes(Users("both.stx"), "mine");
  test::WriteBytes(Users("users.stx"), "mine");
  ::mkdir(Users("folder.stx").c_str(), 0700);
  struct Row {
    const char* name;
    std::string file, read;
  };
  // A name found nowhere gives the path in the user's folder. A missing absolute name is looked up
  // by its file name alone, first the user's, then the shipped copy, and otherwise returned
  // unchanged. Only a regular file of the user's hides a shipped one.
  const Row rows[] = {
      {"only shipped", "only.stx", Shipped("only.stx")},
      {"only the user's", "users.stx", Users("users.stx")},
      {"both: the user's wins", "both.stx", Users("both.stx")},
      {"neither: where the user's copy would be", "none.stx", Users("none.stx")},
      {"a folder of the user's hides nothing", "folder.stx", Shipped("folder.stx")},
      {"a name with a folder", "templates/t.html", Shipped("templates/t.html")},
      {"an absolute name as it is", Shipped("both.stx"), Shipped("both.stx")},
      {"a missing absolute name: its file name, the user's first", "/no/such/both.stx", Users("both.stx")},
      {"a missing absolute name found in the shipped data", "/no/such/only.stx", Shipped("only.stx")},
      {"a missing absolute name found nowhere stays", "/no/such/none.stx", "/no/such/none.stx"},
      {"no name", "", ""},
  };
  for (const Row& r : rows) EXPECT_EQ(SyntaxFileToRead(r.file, d), r.read) << r.name;

  // A folder chosen with -s or "STX ACP CTL" is read alone.
  d.shippedSyntax.clear();
  EXPECT_EQ(SyntaxFileToRead("only.stx", d), Users("only.stx"));
  EXPECT_EQ(SyntaxFileToRead("both.stx", d), Users("both.stx"));
}

// The first write makes the user's folder with mode 0700 and any subfolder in the name. The path
// returned is then also what a read picks.
TEST_F(SyntaxFilesTest, AWriteLandsInTheUsersFolderMadePrivateOnFirstUse) {
  const std::string before = test::ReadBytes(Shipped("both.stx"));
  std::string path = SyntaxFileToWrite("both.stx", d);
  ASSERT_EQ(path, Users("both.stx"));
  FileInfo info;
  ASSERT_FALSE(hp.files.Stat(d.syntax, info));
  EXPECT_EQ(info.kind, FileKind::Directory);
  EXPECT_EQ(info.mode & 0777, 0700u);
  test::WriteBytes(path, "changed");
  EXPECT_EQ(test::ReadBytes(Shipped("both.stx")), before) << "the shipped copy is untouched";
  EXPECT_EQ(SyntaxFileToRead("both.stx", d), path) << "and the change is what is read next";

  EXPECT_EQ(SyntaxFileToWrite("templates/t.html", d), Users("templates/t.html"));
  ASSERT_FALSE(hp.files.Stat(Users("templates"), info));
  EXPECT_EQ(info.kind, FileKind::Directory);

  // Absolute names and names that climb out through ".." are refused with "".
  for (const char* name : {"", "/tmp/x.stx", "../x.stx", "a/../../x.stx", "..", "a/.."})
    EXPECT_EQ(SyntaxFileToWrite(name, d), "") << "a name that leaves the folder: '" << name << "'";
}

TEST_F(SyntaxFilesTest, AChosenFolderIsWrittenAsItIs) {
  ::mkdir((dir / "mine").c_str(), 0755);
  ::chmod((dir / "mine").c_str(), 0755);
  Directories chosen = d;
  chosen.syntax = dir / "mine";
  chosen.shippedSyntax.clear();
  EXPECT_EQ(SyntaxFileToWrite("x.ctl", chosen), dir / "mine/x.ctl");
  FileInfo info;
  ASSERT_FALSE(hp.files.Stat(chosen.syntax, info));
  EXPECT_EQ(info.mode & 0777, 0755u) << "the user's own folder keeps its mode";
  ASSERT_FALSE(hp.files.Stat(d.syntax, info));
  // Writing to a chosen folder never creates the default data folder.
  EXPECT_EQ(info.kind, FileKind::Missing);

  test::WriteBytes(dir / "afile", "x");
  // A path below a regular file cannot be made, so the write is refused with "".
  chosen.syntax = dir / "afile/kastrell";
  EXPECT_EQ(SyntaxFileToWrite("x.ctl", chosen), "") << "a folder that cannot be made";
  chosen.syntax = dir / "afile";
  EXPECT_EQ(SyntaxFileToWrite("x.ctl", chosen), "") << "a file in place of the folder";
}

// Only regular files whose extension matches without regard to case, with something before the
// dot, are listed. So ".ctl", "x.ctl.bak" and the folder "sub.ctl" are left out. Names from both
// folders are merged once and sorted by byte value, so "B.CTL" comes before "a.ctl".
TEST_F(SyntaxFilesTest, ListsMergeBothFoldersEachNameOnce) {
  for (const char* name : {"shared.ctl", "z.ctl", ".ctl", "readme.txt", "x.ctl.bak"})
    test::WriteBytes(Shipped(name), "shipped");
  ::mkdir(Shipped("sub.ctl").c_str(), 0755);
  using Names = std::vector<std::string>;
  EXPECT_EQ(ListSyntaxFiles("ctl", d), (Names{"shared.ctl", "z.ctl"})) << "no user's folder yet";

  MakeUsersFolder();
  for (const char* name : {"a.ctl", "B.CTL", "shared.ctl", "notes.txt"}) test::WriteBytes(Users(name), "mine");
  EXPECT_EQ(ListSyntaxFiles("ctl", d), (Names{"B.CTL", "a.ctl", "shared.ctl", "z.ctl"}));
  EXPECT_EQ(ListSyntaxFiles("CTL", d), (Names{"B.CTL", "a.ctl", "shared.ctl", "z.ctl"}));
  // The user's "folder.stx" is a directory, so the shipped folder.stx is still listed and not
  // hidden.
  EXPECT_EQ(ListSyntaxFiles("stx", d), (Names{"both.stx", "folder.stx", "only.stx"}));
  EXPECT_EQ(SyntaxFileToRead("shared.ctl", d), Users("shared.ctl")) << "the listed name reads the user's copy";

  d.shippedSyntax.clear();
  EXPECT_EQ(ListSyntaxFiles("ctl", d), (Names{"B.CTL", "a.ctl", "shared.ctl"})) << "a chosen folder alone";
}

// Indexes 0 to 10 name fixed files, and 9 also appends number. Anything outside that range, such
// as 11 or -1, gives the main file.
TEST_F(DirectoriesTest, IniPathsByIndex) {
  Directories d;
  d.ini = "/cfg";
  struct Row {
    int index, number;
    const char* path;
  };
  const Row rows[] = {
      {0, 0, "/cfg/kastrell_u.ini"}, {1, 0, "/cfg/tool_u.ini"},       {2, 0, "/cfg/project_u.ini"},
      {3, 0, "/cfg/setting_u.ini"},  {4, 0, "/cfg/workspace_u.ini"},  {5, 0, "/cfg/template_u.ini"},
      {6, 0, "/cfg/ftp_u.ini"},      {7, 0, "/cfg/ftp2_u.ini"},       {8, 0, "/cfg/combobox_u.ini"},
      {9, 3, "/cfg/default3_mac"},   {10, 0, "/cfg/restore_u.ini"},   {11, 0, "/cfg/kastrell_u.ini"},
      {-1, 0, "/cfg/kastrell_u.ini"},
  };
  for (const Row& r : rows) EXPECT_EQ(IniPath(d, r.index, r.number), r.path) << r.index;
  d.workspace = "/ws";
  // Only the workspace file follows d.workspace; the main file stays in d.ini, and with no INI
  // folder every path is empty.
  EXPECT_EQ(IniPath(d, kWorkspaceIni), "/ws/workspace_u.ini");
  EXPECT_EQ(IniPath(d, kMainIni), "/cfg/kastrell_u.ini");
  d.ini.clear();
  EXPECT_EQ(IniPath(d, kMainIni), "");
}

// The Get/Set helpers read the global AppDirectories, so it is saved first and restored at the end
// for the other tests. With no INI folder, reads give the default and writes fail.
TEST_F(DirectoriesTest, IndexHelpersUseAppDirectories) {
  Directories saved = AppDirectories();
  AppDirectories().ini = dir.Path();
  EXPECT_EQ(GetIniInt(kMainIni, u"Files", u"Encoding", 7), 7);
  ASSERT_TRUE(SetIniInt(kMainIni, u"Files", u"Encoding", 1200));
  ASSERT_TRUE(SetIniString(kMainIni, u"Files", u"Name", u"x"));
  EXPECT_EQ(GetIniInt(kMainIni, u"Files", u"Encoding", 7), 1200);
  EXPECT_EQ(GetIniString(kMainIni, u"Files", u"Name", u""), u"x");
  // The value written to the main file is not seen through the tool file, which is a separate
  // file.
  EXPECT_EQ(GetIniInt(kToolIni, u"Files", u"Encoding", 7), 7);
  AppDirectories().ini.clear();
  EXPECT_EQ(GetIniInt(kMainIni, u"Files", u"Encoding", 7), 7);
  EXPECT_FALSE(SetIniInt(kMainIni, u"Files", u"Encoding", 1));
  AppDirectories() = saved;
}

}  // namespace
}  // namespace kastrell
