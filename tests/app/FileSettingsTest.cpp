/*
 * Checks that the load, save and document settings readers take defaults or stored values from the
 * main ini file. The fixture points the ini folder at a fresh temporary folder and clears it on
 * teardown, so each test starts with no file. The encoding default depends on LC_ALL, LC_CTYPE and
 * LANG, which the tests set through hp.system.
 */
#include "app/FileSettings.h"

#include <gtest/gtest.h>

#include "app/Directories.h"
#include "app/IniFiles.h"
#include "support/PlatformTest.h"
#include "support/TempDir.h"

namespace kastrell {
namespace {

class FileSettingsTest : public test::PlatformTest {
 protected:
  FileSettingsTest() { AppDirectories().ini = dir.Path(); }
  ~FileSettingsTest() override { AppDirectories().ini.clear(); }
  test::TempDir dir;
};

// Without a stored "Encoding", new documents and pure ASCII files are UTF-8
// where the locale's character set is; the locale need not be installed.
TEST_F(FileSettingsTest, AbsentEncodingFollowsTheLocalesCharacterSet) {
  // LC_ALL outranks LC_CTYPE and LANG, and an empty LC_ALL counts as unset. No variable, C and
  // POSIX all give 65001, like the UTF-8 locales. The charset matches as utf8 or UTF-8, ahead of
  // any @ modifier. A locale without a charset gives 0.
  struct Case {
    const char* lcAll;
    const char* lcCtype;
    const char* lang;
    std::int32_t encoding;
  } cases[] = {
      {nullptr, nullptr, nullptr, 65001},           {nullptr, nullptr, "C", 65001},
      {nullptr, nullptr, "POSIX", 65001},           {nullptr, nullptr, "de_DE.UTF-8", 65001},
      {nullptr, nullptr, "zh_CN.utf8", 65001},      {nullptr, nullptr, "ja_JP.eucJP", 0},
      {nullptr, nullptr, "de_DE", 0},               {nullptr, nullptr, "sr_RS.UTF-8@latin", 65001},
      {"fr_FR.ISO-8859-1", nullptr, "en_US.UTF-8", 0}, {nullptr, "ru_RU.KOI8-R", "en_US.UTF-8", 0},
      {"", nullptr, "en_US.UTF-8", 65001},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.lcAll ? c.lcAll : "-") + " " + (c.lcCtype ? c.lcCtype : "-") + " " + (c.lang ? c.lang : "-"));
    // Every variable is set or unset in each case, so no value from an earlier case carries over.
    for (const auto& [name, value] : {std::pair{"LC_ALL", c.lcAll}, {"LC_CTYPE", c.lcCtype}, {"LANG", c.lang}}) {
      if (value) hp.system.SetEnv(name, value);
      else hp.system.UnsetEnv(name);
    }
    EXPECT_EQ(ReadLoadSettings().encoding, c.encoding);
  }
  // A stored value is kept whatever the locale.
  hp.system.SetEnv("LANG", "en_US.UTF-8");
  ASSERT_TRUE(SetIniInt(kMainIni, u"Files", u"Encoding", 1252));
  EXPECT_EQ(ReadLoadSettings().encoding, 1252);
}

TEST_F(FileSettingsTest, DefaultsWithoutAFile) {
  // An ISO-8859-1 locale makes the encoding default 0, leaving the other defaults to be checked.
  hp.system.SetEnv("LANG", "en_US.ISO-8859-1");
  LoadSettings l = ReadLoadSettings();
  EXPECT_EQ(l.encoding, 0);
  EXPECT_EQ(l.pcFormat, LineStyle::Unix);
  EXPECT_FALSE(l.checkInvalidCrLf);
  EXPECT_TRUE(l.backupRemote);
  SaveSettings s = ReadSaveSettings();
  EXPECT_TRUE(s.backup);
  EXPECT_EQ(s.backupExtension, ".bak");
  EXPECT_EQ(s.bom, BomPolicy::Keep);
  EXPECT_TRUE(s.checkModify);
}

// Stored values win. The backup folder keeps %HOME% unexpanded, the extension gains a leading dot,
// and 5 with 3 tenths gives an auto-save interval of 53 tenths.
TEST_F(FileSettingsTest, StoredValuesAreRead) {
  ASSERT_TRUE(SetIniInt(kMainIni, u"Files", u"Encoding", 936));
  ASSERT_TRUE(SetIniInt(kMainIni, u"Files", u"PC format", 1));
  ASSERT_TRUE(SetIniInt(kMainIni, u"Files", u"Check invalid CR/LF", 1));
  ASSERT_TRUE(SetIniInt(kMainIni, u"Files", u"Backup Remote", 0));
  ASSERT_TRUE(SetIniInt(kMainIni, u"Options", u"Disconnect", 1));
  ASSERT_TRUE(SetIniString(kMainIni, u"Files", u"Backup Dir", u"%HOME%/bak"));
  ASSERT_TRUE(SetIniString(kMainIni, u"Files", u"Backup Extension", u"old"));
  ASSERT_TRUE(SetIniInt(kMainIni, u"Files", u"BOM", 7));  // out of range: the default
  ASSERT_TRUE(SetIniInt(kMainIni, u"Files", u"Auto Save", 5));
  ASSERT_TRUE(SetIniInt(kMainIni, u"Files", u"Auto Save Dec", 3));
  LoadSettings l = ReadLoadSettings();
  EXPECT_EQ(l.encoding, 936);
  EXPECT_EQ(l.pcFormat, LineStyle::Pc);
  EXPECT_TRUE(l.checkInvalidCrLf);
  EXPECT_FALSE(l.backupRemote);
  EXPECT_TRUE(l.disconnect);
  SaveSettings s = ReadSaveSettings();
  EXPECT_EQ(s.backupDir, "%HOME%/bak");
  EXPECT_EQ(s.backupExtension, ".old");
  EXPECT_EQ(s.bom, BomPolicy::Keep);
  EXPECT_EQ(AutoSaveIntervalTenths(s.autoSave, s.autoSaveDec), 53);
}

TEST_F(FileSettingsTest, DocumentSettings) {
  // With no file only checkModify is on; the later keys come from both the Files and the Options
  // sections.
  DocumentSettings d = ReadDocumentSettings();
  EXPECT_TRUE(d.checkModify);
  EXPECT_FALSE(d.reload || d.preventEditing || d.lockFiles || d.restore);
  ASSERT_TRUE(SetIniInt(kMainIni, u"Files", u"Check Mofify", 0));
  ASSERT_TRUE(SetIniInt(kMainIni, u"Files", u"Reload", 1));
  ASSERT_TRUE(SetIniInt(kMainIni, u"Files", u"Prevent Editing", 1));
  ASSERT_TRUE(SetIniInt(kMainIni, u"Options", u"Lock Files", 1));
  ASSERT_TRUE(SetIniInt(kMainIni, u"Options", u"Restore", 1));
  d = ReadDocumentSettings();
  EXPECT_FALSE(d.checkModify);
  EXPECT_TRUE(d.reload && d.preventEditing && d.lockFiles && d.restore);
}

}  // namespace
}  // namespace kastrell
