/*
 * Checks two things about the side window's stored settings. The first is that
 * ClampSideWindowSettings pulls each stored field back into its range for the limits it is given.
 * The second is that reading and writing them through the main ini file gives the same values
 * back, and leaves the file byte for byte untouched when nothing changed. The ini tests point the
 * application's ini directory at a fresh temporary directory and put the saved directories back
 * afterwards.
 */
#include "side/SideWindowSettings.h"

#include <gtest/gtest.h>

#include "app/Directories.h"
#include "app/IniFiles.h"
#include "support/PlatformTest.h"
#include "support/TempDir.h"

namespace kastrell {
namespace {

TEST(SideWindowSettings, StoredValuesAreClamped) {
  struct Row {
    const char* name;
    SideWindowSettings stored;
    SideWindowSettings expected;
  } rows[] = {
      {"defaults", {0, 0, 0, 0, false, 0}, {0, 0, 0, 0, false, kDefaultSideBarSize}},
      {"tab beyond", {7, 0, 0, 0, false, 200}, {1, 0, 0, 0, false, 200}},
      {"negative tab and library", {-2, -5, 0, 0, false, 200}, {0, 0, 0, 0, false, 200}},
      {"library beyond the list", {0, 12, 0, 0, false, 200}, {0, 2, 0, 0, false, 200}},
      {"filter beyond gives the first", {0, 0, 0, 40, false, 200}, {0, 0, 0, 0, false, 200}},
      {"list height below 30", {0, 0, 3, 0, false, 200}, {0, 0, 30, 0, false, 200}},
      {"list height beyond the page", {0, 0, 5000, 0, false, 200}, {0, 0, 370, 0, false, 200}},
      {"bar narrower than 30", {0, 0, 0, 0, false, 10}, {0, 0, 0, 0, false, 30}},
      {"bar wider than the window", {0, 0, 0, 0, false, 99999}, {0, 0, 0, 0, false, 970}},
      {"negative bar size", {0, 0, 0, 0, false, -4}, {0, 0, 0, 0, false, kDefaultSideBarSize}},
  };
  // Every row is clamped against the same limits, 3, 5, 400 and 1000. So, for example, the list
  // height tops out at 370 and the bar at 970, each 30 below the 400 and 1000 passed.
  for (const Row& row : rows)
    EXPECT_EQ(ClampSideWindowSettings(row.stored, 3, 5, 400, 1000), row.expected) << row.name;
  // A window too small for the limits still gets a positive size.
  EXPECT_EQ(ClampSideWindowSettings({0, 0, 0, 0, false, 500}, 0, 0, 40, 40).barSize, 10);
}

class SideWindowSettingsIni : public test::PlatformTest {
 protected:
  // The whole Directories value is saved before the ini directory is redirected, so TearDown can
  // restore it exactly. Without that, later tests would read and write ini files in a directory
  // that no longer exists.
  void SetUp() override {
    saved = AppDirectories();
    AppDirectories().ini = dir.Path();
  }
  void TearDown() override {
    AppDirectories() = saved;
    test::PlatformTest::TearDown();
  }
  Directories saved;
  test::TempDir dir;
};

TEST_F(SideWindowSettingsIni, WritesOnlyWhatChanged) {
  ASSERT_TRUE(SetIniInt(kMainIni, u"Options", u"Tab Index", 1));
  ASSERT_TRUE(SetIniInt(kMainIni, u"Options", u"Cliptext Window", 222));
  // Keys never written come back as 0, as the filter index shows, while the two set above are read
  // as stored.
  SideWindowSettings read = ReadSideWindowSettings();
  EXPECT_EQ(read.tabIndex, 1);
  EXPECT_EQ(read.barSize, 222);
  EXPECT_EQ(read.filterIndex, 0);
  const std::string before = test::TempDir::Read(IniPath(kMainIni));
  // Passing the read settings as both the new and the old values must leave the file's bytes as
  // they were.
  WriteSideWindowSettings(read, read);
  EXPECT_EQ(test::TempDir::Read(IniPath(kMainIni)), before);
  SideWindowSettings now = read;
  now.filterIndex = 3;
  now.project = true;
  // With the values just read as the old settings, only the changed filter index and project flag
  // differ, and reading the file again must give the new settings in full.
  WriteSideWindowSettings(now, read);
  EXPECT_EQ(ReadSideWindowSettings(), now);
}

}  // namespace
}  // namespace kastrell
