/*
 * Tests the project list at two levels: ReadProjectSet and WriteProjectSet against in-memory INI
 * buffers, and a Projects object bound to a file on disk. Read clamps every bad count, index,
 * column and tool value instead of failing, and parameterized rows pin each clamp. Projects tests
 * call Load before anything else, and each edit (Add, Remove, Select, Save) is checked afterwards
 * in the file on disk. Menu tests check the command numbers, escaped labels and column breaks the
 * object derives from the settings.
 */
#include "app/Projects.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/IniRoundTrip.h"
#include "platform/StringIds.h"
#include "platform/Strings.h"
#include "support/PlatformTest.h"
#include "support/TempDir.h"

namespace kastrell {
namespace {

using test::ExpectRoundTrip;
using test::IniOf;
using test::ShowIni;

// Starts with a blank line and ends without a line break so the round trip must keep both. The
// name mixes an ampersand and a non-ASCII character, which reads back as UTF-8 bytes.
constexpr std::u16string_view kTwoProjects =
    u"\r\n[Project]\r\nCount=2\r\nIndex=1\r\nMultiple Column=20\r\nShow Name=1\r\n"
    u"[Project\\0]\r\nCount=2\r\n0=/a.txt\r\n1=/d\r\nTool=-1\r\n"
    u"[Project\\1]\r\nCount=1\r\nName=Web & \u7AD9\r\n0=/w/index.html\r\nTool=3";

// Settings compare as count, index, show-name flag and items per column; a project compares as
// name, items and tool. Project 0 has no Name key, so its name is empty.
TEST(ProjectSet, FileRoundTripsByteForByte) {
  ExpectRoundTrip(
      kTwoProjects, [](const IniBuffer* b) { return ReadProjectSet(b); },
      [](IniBuffer* b, const ProjectSet& s) { return WriteProjectSet(b, s); });
  const IniBuffer b = IniOf(kTwoProjects);
  const ProjectSet s = ReadProjectSet(&b);
  EXPECT_EQ(s.settings, (ProjectSettings{2, 1, true, 20}));
  ASSERT_EQ(s.projects.size(), 2u);
  EXPECT_EQ(s.projects[0], (Project{"", {"/a.txt", "/d"}, -1}));
  EXPECT_EQ(s.projects[1], (Project{"Web & \xE7\xAB\x99", {"/w/index.html"}, 3}));
}

// Dropping the last project and shrinking project 1 to one item must delete keys 1 and 2 and the
// whole third section, not just lower the counts. Index 2 then reads back as 1, the last remaining
// project.
TEST(ProjectSet, RewritingRemovesLeftoverProjectsAndItems) {
  IniBuffer b = IniOf(
      u"\r\n[Project]\r\nCount=3\r\nIndex=2\r\n[Project\\0]\r\nCount=0\r\n"
      u"[Project\\1]\r\nCount=3\r\nName=One\r\n0=/x\r\n1=/y\r\n2=/z\r\nTool=-1\r\n"
      u"[Project\\2]\r\nCount=0\r\nName=Two\r\nTool=-1");
  ProjectSet s = ReadProjectSet(&b);
  s.projects.pop_back();
  s.projects[1].items = {"/y"};
  ASSERT_TRUE(WriteProjectSet(&b, s));
  EXPECT_EQ(ReadProjectSet(&b), (ProjectSet{{2, 1, false, 20}, {Project{}, Project{"One", {"/y"}, -1}}}));
  EXPECT_FALSE(IniStore::GetString(&b, u"Project\\1", u"1"));
  EXPECT_FALSE(IniStore::GetString(&b, u"Project\\1", u"2"));
  EXPECT_FALSE(IniStore::GetString(&b, u"Project\\2", u"Name"));
}

// One row per malformed file, with the set ReadProjectSet must make of it.
struct ClampCase {
  const char* name;
  std::u16string file;
  ProjectSet expected;
};

class ProjectClamp : public ::testing::TestWithParam<ClampCase> {};

TEST_P(ProjectClamp, ReadsOnlyWhatIsValid) {
  const IniBuffer b = IniOf(GetParam().file);
  EXPECT_EQ(ReadProjectSet(&b), GetParam().expected);
}

// A missing file or Count=0 still gives one empty project at index 0. A missing Project\0 section
// reads as an empty project, while the first missing later section ends the list, so Count=9 gives
// 2 and Index=5 becomes 1. Empty item values are skipped but the first missing key ends the items.
// Tool -7 becomes -1, negative index and columns become 0, and a huge count reads only the items
// present.
INSTANTIATE_TEST_SUITE_P(
    Rows, ProjectClamp,
    ::testing::Values(
        ClampCase{"Missing", u"", {{1, 0, false, 20}, {Project{}}}},
        ClampCase{"CountZero", u"[Project]\r\nCount=0\r\nIndex=3\r\n", {{1, 0, false, 20}, {Project{}}}},
        ClampCase{"StopsAtTheFirstMissingProject",
                  u"[Project]\r\nCount=9\r\nIndex=5\r\n[Project\\1]\r\nCount=0\r\nName=A\r\n[Project\\3]\r\nCount=0\r\n",
                  {{2, 1, false, 20}, {Project{}, Project{"A", {}, -1}}}},
        ClampCase{"ItemsStopAtTheFirstMissing",
                  u"[Project\\0]\r\nCount=4\r\n0=/a\r\n1=\r\n2=/c\r\n3x=/d\r\nTool=-7\r\n",
                  {{1, 0, false, 20}, {Project{"", {"/a", "/c"}, -1}}}},
        ClampCase{"NegativeIndexAndColumns", u"[Project]\r\nIndex=-2\r\nMultiple Column=-4\r\nShow Name=2\r\n",
                  {{1, 0, true, 0}, {Project{}}}},
        ClampCase{"ItemCountCapped",
                  u"[Project\\0]\r\nCount=100000\r\n0=/a\r\n", {{1, 0, false, 20}, {Project{"", {"/a"}, -1}}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Members are set up in declaration order: path needs dir, and projects needs path. Write encodes
// a body with EncodeIniText so each test starts from known bytes.
class ProjectsTest : public test::PlatformTest {
 protected:
  void Write(std::u16string_view body) { test::WriteBytes(path, EncodeIniText(IniOf(body).Text())); }
  std::string Bytes() { return test::ReadBytes(path); }
  test::TempDir dir;
  std::string path = dir / "project_u.ini";
  Projects projects{path};
};

TEST_F(ProjectsTest, AddingTheSameFileTwiceKeepsOneAndPathsCompareExactly) {
  projects.Load();
  EXPECT_TRUE(projects.Add("/src/a.c"));
  EXPECT_FALSE(projects.Add("/src/a.c"));
  EXPECT_TRUE(projects.Add("/src/A.c"));
  EXPECT_FALSE(projects.Add("/src/\xFF.c"));
  EXPECT_EQ(projects.AddAll({"/src/a.c", "/src/b.c", "/src/b.c"}), 1);
  EXPECT_EQ(projects.Current().items, (std::vector<std::string>{"/src/a.c", "/src/A.c", "/src/b.c"}));
  EXPECT_EQ(ShowIni(IniStore::Open(path)->Text()),
            ShowIni(IniOf(u"\r\n[Project\\0]\r\n0=/src/a.c\r\nCount=3\r\n1=/src/A.c\r\n2=/src/b.c").Text()));
}

// Removing an absent item reports false and leaves the file alone. After removing /b, the later
// items are renumbered from 1 and the old key 3 disappears.
TEST_F(ProjectsTest, RemovingShiftsTheLaterItemsDown) {
  Write(u"\r\n[Project\\0]\r\nCount=4\r\n0=/a\r\n1=/b\r\n2=/c\r\n3=/d\r\nTool=-1");
  projects.Load();
  EXPECT_FALSE(projects.Remove("/x"));
  EXPECT_TRUE(projects.Remove("/b"));
  EXPECT_EQ(projects.Current().items, (std::vector<std::string>{"/a", "/c", "/d"}));
  EXPECT_EQ(ShowIni(IniStore::Open(path)->Text()),
            ShowIni(IniOf(u"\r\n[Project\\0]\r\nCount=3\r\n0=/a\r\n1=/c\r\n2=/d\r\nTool=-1").Text()));
}

// Count=3 with no Index key starts at 0. Stepping past either end fails and beeps once each time.
// Select with an index outside 0 to 2 fails. The selected index is stored, so a fresh Projects
// reads 2.
TEST_F(ProjectsTest, SelectingNextAndPreviousStopsAtTheEndsWithABeep) {
  Write(u"\r\n[Project]\r\nCount=3\r\n[Project\\1]\r\nCount=1\r\nName=One\r\n0=/one\r\n"
        u"[Project\\2]\r\nCount=0\r\nName=Two");
  projects.Load();
  EXPECT_EQ(projects.Settings().index, 0);
  EXPECT_FALSE(projects.SelectPrevious());
  EXPECT_EQ(hp.boxes.Beeps().size(), 1u);
  EXPECT_TRUE(projects.SelectNext());
  EXPECT_EQ(projects.Current().items, (std::vector<std::string>{"/one"}));
  EXPECT_TRUE(projects.SelectNext());
  EXPECT_FALSE(projects.SelectNext());
  EXPECT_EQ(hp.boxes.Beeps().size(), 2u);
  EXPECT_FALSE(projects.Select(500));
  EXPECT_FALSE(projects.Select(3));
  EXPECT_EQ(IniStore::ReadInt(path, u"Project", u"Index", -1), 2);
  Projects again{path};
  again.Load();
  EXPECT_EQ(again.Settings().index, 2);
}

// Project commands start at 4001 and an unnamed project gets the default name. The ampersand is
// doubled so the menu shows it literally instead of as an access key. Only the project at Index=1
// has the last flag set. Show Name=1 adds the current name to the title.
TEST_F(ProjectsTest, MenusNumberTheProjectsAndBreakColumns) {
  Write(u"\r\n[Project]\r\nCount=2\r\nIndex=1\r\nShow Name=1\r\n[Project\\1]\r\nCount=0\r\nName=R&D");
  projects.Load();
  const std::string def(LoadString(ids::kDefaultProjectName));
  EXPECT_EQ(projects.ProjectMenu(), (std::vector<ProjectMenuItem>{{4001, def, false, true, false},
                                                                  {4002, "R&&D", false, true, true}}));
  EXPECT_EQ(projects.Title("Kastrell"), "Kastrell [R&D]");
  // An empty project shows one disabled item.
  EXPECT_EQ(projects.ItemMenu(),
            (std::vector<ProjectMenuItem>{{3001, std::string(LoadString(ids::kEmptyMenuItem)), false, false, false}}));
}

// One row of item-menu layout: items per column, item count and the expected break positions.
struct ColumnCase {
  const char* name;
  int perColumn;
  int items;
  std::vector<int> breaks;  // indices of the items that start a column
};

class ProjectItemColumns : public test::PlatformTest, public ::testing::WithParamInterface<ColumnCase> {};

// Each item appears as its file name alone, with commands numbered from 3001.
TEST_P(ProjectItemColumns, BreakAfterTheFixedEntries) {
  const ColumnCase& c = GetParam();
  test::TempDir dir;
  std::u16string body = u"\r\n[Project]\r\nMultiple Column=" + Utf8ToUtf16(std::to_string(c.perColumn)) +
                        u"\r\n[Project\\0]\r\nCount=" + Utf8ToUtf16(std::to_string(c.items));
  for (int i = 0; i < c.items; ++i)
    body += u"\r\n" + Utf8ToUtf16(std::to_string(i)) + u"=/p/f" + Utf8ToUtf16(std::to_string(i)) + u".txt";
  test::WriteBytes(dir / "p.ini", EncodeIniText(IniOf(body).Text()));
  Projects p{dir / "p.ini"};
  p.Load();
  const std::vector<ProjectMenuItem> menu = p.ItemMenu();
  ASSERT_EQ(menu.size(), std::size_t(c.items));
  std::vector<int> breaks;
  for (int i = 0; i < c.items; ++i) {
    EXPECT_EQ(menu[std::size_t(i)].command, 3001u + unsigned(i));
    EXPECT_EQ(menu[std::size_t(i)].label, "f" + std::to_string(i) + ".txt");
    if (menu[std::size_t(i)].columnBreak) breaks.push_back(i);
  }
  EXPECT_EQ(breaks, c.breaks);
}

// Four fixed entries share the first column, so with 20 per column the first break is at item 16
// (20 − 4), then 36 (16 + 20). With 5 per column the breaks fall at 1, 6 and 11, and with 4 the
// first item already starts a column. Values below four, and zero, give no breaks.
INSTANTIATE_TEST_SUITE_P(Rows, ProjectItemColumns,
                         ::testing::Values(ColumnCase{"Twenty", 20, 45, {16, 36}}, ColumnCase{"Five", 5, 12, {1, 6, 11}},
                                           ColumnCase{"Four", 4, 9, {0, 4, 8}}, ColumnCase{"BelowFour", 3, 9, {}},
                                           ColumnCase{"Zero", 0, 3, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

// A folder item opens only the files directly inside it, sorted by name, so a.css comes before
// b.html and the subfolder is skipped. A missing file is still listed. Covers applies the same
// rule, and a trailing slash on the folder does not change it.
TEST_F(ProjectsTest, AFolderItemOpensTheFilesDirectlyInIt) {
  std::filesystem::create_directories(dir / "site/sub");
  dir.Write("site/b.html", "b");
  dir.Write("site/a.css", "a");
  dir.Write("site/sub/deep.html", "d");
  const std::string single = dir.Write("notes.txt", "n");
  projects.Load();
  ASSERT_TRUE(projects.Add(dir / "site"));
  ASSERT_TRUE(projects.Add(single));
  ASSERT_TRUE(projects.Add(dir / "gone.txt"));
  EXPECT_EQ(projects.FilesToOpen(),
            (std::vector<std::string>{dir / "site/a.css", dir / "site/b.html", single, dir / "gone.txt"}));

  EXPECT_TRUE(projects.Covers(dir / "site/a.css"));
  EXPECT_TRUE(projects.Covers(single));
  EXPECT_FALSE(projects.Covers(dir / "site/sub/deep.html"));
  EXPECT_FALSE(projects.Covers(dir / "other.txt"));
  ASSERT_TRUE(projects.Remove(dir / "site"));
  ASSERT_TRUE(projects.Add(dir / "site/"));
  EXPECT_TRUE(projects.Covers(dir / "site/b.html"));
}

// Save replaces the whole set and reloads it: index 7 of 3 projects clamps to 2, which makes "Two"
// the current project.
TEST_F(ProjectsTest, TheDialogsSaveRewritesTheFileAndReloads) {
  projects.Load();
  ProjectSet set;
  set.settings = {3, 7, false, 12};
  set.projects = {Project{"", {"/a"}, -1}, Project{"One", {}, 2}, Project{"Two", {"/b", "/c"}, -1}};
  ASSERT_TRUE(projects.Save(set));
  EXPECT_EQ(projects.Settings(), (ProjectSettings{3, 2, false, 12}));
  EXPECT_EQ(projects.Current(), (Project{"Two", {"/b", "/c"}, -1}));
  EXPECT_EQ(projects.Name(1), "One");
}

// The answer comes from the reply scripted in hp.boxes for that question.
TEST_F(ProjectsTest, LoadingAProjectAsksWhetherToCloseTheOpenFiles) {
  hp.boxes.Expect(ids::kCloseAllBeforeLoadingProjectQuestion, Answer::Cancel);
  EXPECT_EQ(AskCloseAllBeforeLoadingProject(), Answer::Cancel);
}

}  // namespace
}  // namespace kastrell
