/*
 * Applies the user's choice of INI and syntax folders. CurrentDirectoryChoice turns the resolved
 * Directories into a choice of UTF-16 strings. ApplyDirectoryChoice compares a new choice with
 * that earlier one, checks that each changed folder is an existing directory, and stores it among
 * the "Install" values. Its result tells whether all went well, which field was refused (0 for
 * INI, 1 for syntax) and which folders changed.
 */
#include "app/DirectoryChoice.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "app/UserValues.h"
#include "support/PlatformTest.h"
#include "support/TempDir.h"

namespace kastrell {
namespace {

class DirectoryChoiceTest : public test::PlatformTest {};

TEST_F(DirectoryChoiceTest, StoredWhenChangedRefusedWhenUnusable) {
  test::TempDir dir;
  UserValues values(dir.File("registry_u.ini"));
  Directories dirs;
  dirs.ini = dir.Path();
  dirs.syntax = dir.Path();
  const DirectoryChoice before = CurrentDirectoryChoice(values, dirs);
  EXPECT_EQ(before.ini, std::u16string(dir.Path().begin(), dir.Path().end()));
  // Nothing changed: nothing stored.
  DirectoryChoiceResult r = ApplyDirectoryChoice(values, dirs, before, before);
  EXPECT_TRUE(r.ok);
  EXPECT_FALSE(r.iniChanged || r.syntaxChanged);
  EXPECT_FALSE(values.GetString(user_values::kInstall, user_values::kIniDirectory));

  ASSERT_EQ(::mkdir(dir.File("stx").c_str(), 0700), 0);
  ASSERT_EQ(::mkdir(dir.File("ini").c_str(), 0700), 0);
  // A refusal stores neither folder; a missing INI folder is refused rather than created.
  const struct {
    const char* name;
    std::string ini, syntax;
    int refused;
  } rows[] = {
      {"a missing INI folder", dir.File("none"), dir.Path(), 0},
      {"a file as the syntax folder", dir.Path(), dir.File("registry_u.ini"), 1},
      {"a missing syntax folder", dir.Path(), dir.File("gone"), 1},
  };
  for (const auto& row : rows) {
    const DirectoryChoice now{std::u16string(row.ini.begin(), row.ini.end()),
                              std::u16string(row.syntax.begin(), row.syntax.end())};
    r = ApplyDirectoryChoice(values, dirs, before, now);
    EXPECT_FALSE(r.ok) << row.name;
    EXPECT_EQ(r.refusedField, row.refused) << row.name;
    EXPECT_FALSE(values.GetString(user_values::kInstall, user_values::kIniDirectory)) << row.name;
  }
  const std::string ini = dir.File("ini"), stx = dir.File("stx");
  r = ApplyDirectoryChoice(values, dirs, before,
                           {std::u16string(ini.begin(), ini.end()), std::u16string(stx.begin(), stx.end())});
  ASSERT_TRUE(r.ok);
  EXPECT_TRUE(r.iniChanged);
  EXPECT_TRUE(r.syntaxChanged);
  // The syntax folder is put into dirs and stored under the syntax-directory key of the Install
  // values.
  EXPECT_EQ(dirs.syntax, stx);  // at once
  EXPECT_EQ(dirs.ini, dir.Path());  // at the next start
  EXPECT_EQ(values.GetString(user_values::kInstall, user_values::kSyntaxDirectory).value_or(u""),
            std::u16string(stx.begin(), stx.end()));
}

}  // namespace
}  // namespace kastrell
