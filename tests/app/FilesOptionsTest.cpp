/*
 * Covers the Files options read from and written back to an ini buffer, and the parsing of their
 * typed fields. Writing gets both the old and the new options and touches only keys whose value
 * changed. Single option toggles are written straight to the main ini file.
 */
#include "app/FilesOptions.h"

#include <gtest/gtest.h>

#include "app/Directories.h"
#include "app/IniFiles.h"
#include "app/IniStore.h"
#include "app/OptionToggles.h"
#include "app/IniRoundTrip.h"
#include "support/PlatformTest.h"
#include "support/TempDir.h"

namespace kastrell {
namespace {

TEST(FilesOptions, AHandWrittenSectionKeepsEveryByteAndAChangeTouchesItsKeyOnly) {
  const std::u16string body =
      u"[Files]\r\nAuto Save=5\r\nAuto Save Dec=25\r\n; mine\r\nBackup Extension=bak\r\nBOM=7\r\nUnknown=1\r\n"
      u"[Options]\r\nLine Number=0\r\n";
  IniBuffer ini = test::IniOf(body);
  // Reading clamps Auto Save Dec 25 to 9 and maps BOM 7 to 3, but these values live only in the
  // returned options.
  const FilesOptions before = ReadFilesOptions(&ini);
  EXPECT_EQ(before.autoSave, 5);
  EXPECT_EQ(before.autoSaveDec, 9);  // clamped, as the timer reads it
  EXPECT_EQ(before.bom, 3);          // out of range: the default
  EXPECT_EQ(before.backupExtension, u"bak");
  EXPECT_TRUE(before.backup);
  // Nothing changed: nothing written, not even the clamped values.
  ASSERT_TRUE(WriteFilesOptions(&ini, before, before));
  EXPECT_EQ(test::ShowIni(ini.Text()), test::ShowIni(test::IniOf(body).Text()));
  FilesOptions now = before;
  now.preventEditing = true;
  now.backupDir = u"/tmp/bak";
  // The two changed fields are appended at the end of [Files], before [Options]. The comment, the
  // unknown key and the out-of-range values stay as written.
  ASSERT_TRUE(WriteFilesOptions(&ini, before, now));
  const std::u16string expected =
      u"[Files]\r\nAuto Save=5\r\nAuto Save Dec=25\r\n; mine\r\nBackup Extension=bak\r\nBOM=7\r\nUnknown=1\r\n"
      u"Prevent Editing=1\r\nBackup Dir=/tmp/bak\r\n[Options]\r\nLine Number=0\r\n";
  EXPECT_EQ(test::ShowIni(ini.Text()), test::ShowIni(test::IniOf(expected).Text()));
}

TEST(FilesOptions, FieldsAsTyped) {
  const struct {
    const char* typed;
    std::pair<int, int> stored;
  } intervals[] = {{"5.9", {5, 9}}, {"0", {0, 0}}, {" 12.34", {12, 3}}, {"100.5", {100, 0}}, {"250", {100, 0}},
                   {"-3", {0, 0}},  {"abc", {0, 0}}, {"1234567891", {100, 0}}, {"000000007.5", {7, 0}}};
  // ParseAutoSave keeps one decimal digit, so 12.34 gives 12 and 3. It caps at 100 with no tenths,
  // turns negatives and text into 0, and accepts leading blanks and zeros.
  for (const auto& row : intervals) EXPECT_EQ(ParseAutoSave(row.typed), row.stored) << row.typed;
  EXPECT_EQ(AutoSaveText(5, 9), "5.9");
  EXPECT_EQ(AutoSaveText(0, 0), "0.0");
  // A missing dot is added and an empty extension becomes .bak; a path part or a line break gives
  // no value.
  EXPECT_EQ(NormalizeBackupExtension(u""), u".bak");
  EXPECT_EQ(NormalizeBackupExtension(u"old"), u".old");
  EXPECT_EQ(NormalizeBackupExtension(u".b~"), u".b~");
  EXPECT_FALSE(NormalizeBackupExtension(u"../x"));
  EXPECT_FALSE(NormalizeBackupExtension(u"a\nb"));
}

class OptionTogglesTest : public test::PlatformTest {};

TEST_F(OptionTogglesTest, AToggleWritesItsOneKey) {
  test::TempDir dir;
  AppDirectories().ini = dir.Path();
  ASSERT_TRUE(IniStore::WriteInt(IniPath(kMainIni), u"Options", u"Ruler", 1));
  ASSERT_TRUE(IniStore::WriteInt(IniPath(kMainIni), u"Options", u"Invisibles", 1));  // another instance's
  // The listed ids each have a toggle and 33229 has none. Flipping the ruler (33167) writes only
  // its key, so another instance's Invisibles stays and Line Number is never created.
  GlobalOptions o;
  for (unsigned id : {12804u, 33167u, 33078u, 33168u, 33170u, 33283u, 33129u, 33347u, 33079u, 33392u})
    ASSERT_NE(FindOptionToggle(id), nullptr) << id;
  EXPECT_EQ(FindOptionToggle(33229), nullptr);
  const OptionToggle& ruler = *FindOptionToggle(33167);
  ASSERT_TRUE(FlipOption(ruler, o));
  EXPECT_FALSE(o.ruler);
  EXPECT_EQ(IniStore::ReadInt(IniPath(kMainIni), u"Options", u"Ruler", -1), 0);
  EXPECT_EQ(IniStore::ReadInt(IniPath(kMainIni), u"Options", u"Invisibles", -1), 1);  // untouched
  EXPECT_EQ(IniStore::ReadInt(IniPath(kMainIni), u"Options", u"Line Number", -1), -1);
  ASSERT_TRUE(FlipOption(*FindOptionToggle(33347), o));
  EXPECT_TRUE(o.lockInsert);
  EXPECT_EQ(IniStore::ReadInt(IniPath(kMainIni), u"Options", u"Lock Insert", -1), 1);
  AppDirectories().ini.clear();
}

}  // namespace
}  // namespace kastrell
