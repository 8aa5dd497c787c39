// The drop-down histories in combobox_u.ini, the search settings kept in the
// main settings file, and what the Find and Replace dialogs do with their
// fields and helper menus.
#include "app/ComboHistory.h"

#include <gtest/gtest.h>

#include "app/Directories.h"
#include "app/GlobalOptions.h"
#include "app/IniFiles.h"
#include "app/IniStore.h"
#include "app/SearchDialogModel.h"
#include "app/SearchSettingsIni.h"
#include "platform/Strings.h"
#include "support/PlatformTest.h"
#include "support/TempDir.h"

namespace kastrell {
namespace {

// Points the INI directory at a temporary directory so that IniPath files are created there. The
// destructor clears the directory and the combobox settings again, because both are program-wide
// and would otherwise carry over into the next test.
class ComboHistoryTest : public test::PlatformTest {
 protected:
  ComboHistoryTest() { AppDirectories().ini = dir.Path(); }
  ~ComboHistoryTest() override {
    AppDirectories().ini.clear();
    AppComboboxSettings() = {};
  }
  test::TempDir dir;
};

// With a maximum of 3: a, b, c gives c b a; using b again moves it to the top (b c a); d pushes a
// out (d b c).
TEST_F(ComboHistoryTest, UseMovesToTheTopAndKeepsTheMaximum) {
  ComboHistory h(u"Combo\\Find", 3);
  for (std::u16string_view t : {u"a", u"b", u"c", u"b", u"d"}) h.Use(t);
  EXPECT_EQ(h.Entries(), (std::vector<std::u16string>{u"d", u"b", u"c"}));
  // Texts an INI line cannot hold are not kept.
  h.Use(u"");
  h.Use(u"two\r\nlines");
  h.Use(std::u16string(u"nul\0x", 5));
  h.Use(u"escape \x1B[0m");
  h.Use(u"half a pair \xD83D");
  EXPECT_EQ(h.Entries().size(), 3u);
  // Completion matches a prefix without regard to case. An empty prefix gives nothing.
  EXPECT_EQ(h.Complete(u"B"), std::optional<std::u16string>(u"b"));
  EXPECT_EQ(h.Complete(u"x"), std::nullopt);
  EXPECT_EQ(h.Complete(u""), std::nullopt);
}

// Count is 4 but there are six keys, #0 to #5, and the history size setting is 5. So reading takes
// its length from Count, not from the keys present or from the setting.
TEST_F(ComboHistoryTest, WrittenAndReadBackWithoutSurplusKeys) {
  // A longer list from before, and entries past its count, are gone after a write.
  const std::string path = IniPath(kComboboxIni);
  ASSERT_TRUE(IniStore::WriteInt(path, u"Combo\\Find", u"Count", 4));
  for (int i = 0; i < 6; ++i) {
    std::u16string key = u"#" + std::u16string(1, char16_t(u'0' + i));
    ASSERT_TRUE(IniStore::WriteString(path, u"Combo\\Find", key, u"old" + key));
  }
  ASSERT_TRUE(IniStore::WriteInt(path, u"Combobox", u"Combobox History", 5));
  LoadComboboxSettings();
  ComboHistory h = LoadComboHistory(kFindHistory);
  EXPECT_EQ(h.Entries().size(), 4u);  // the count says four
  h.Use(u"new");
  ASSERT_TRUE(SaveComboHistory(h));
  // Same section as the loaded history, so this write replaces the four-or-more entries with two.
  // #0 holds the newest entry, "y".
  ComboHistory shorter(std::u16string(kFindHistory), 2);
  shorter.Use(u"x");
  shorter.Use(u"y");
  ASSERT_TRUE(SaveComboHistory(shorter));
  EXPECT_EQ(IniStore::ReadInt(path, u"Combo\\Find", u"Count", -1), 2);
  EXPECT_EQ(IniStore::ReadString(path, u"Combo\\Find", u"#0"), std::optional<std::u16string>(u"y"));
  for (std::u16string_view key : {u"#2", u"#3", u"#4", u"#5"})
    EXPECT_EQ(IniStore::ReadString(path, u"Combo\\Find", key), std::nullopt);
  // The settings of the file survive.
  EXPECT_EQ(IniStore::ReadInt(path, u"Combobox", u"Combobox History", 0), 5);
}

// 150 stored entries make sure a large Count can only be cut down by the maximum, not by missing
// keys.
TEST_F(ComboHistoryTest, CountsAreClamped) {
  struct Row {
    const char* name;
    int stored, maximum;
    std::size_t kept;
  } rows[] = {
      {"a huge count reads at most the maximum", 1'000'000, 20, 20},
      {"a negative count reads nothing", -5, 20, 0},
      {"no history", 10, 0, 0},
  };
  IniBuffer ini;
  for (int i = 0; i < 150; ++i) {
    std::u16string key = u"#";
    for (char c : std::to_string(i)) key += char16_t(c);
    IniStore::SetString(&ini, u"Combo\\Find", key, u"e" + key);
  }
  for (const Row& row : rows) {
    IniStore::SetInt(&ini, u"Combo\\Find", u"Count", row.stored);
    ComboHistory h(u"Combo\\Find", row.maximum);
    h.Read(&ini);
    EXPECT_EQ(h.Entries().size(), row.kept) << row.name;
  }
  // A maximum above kMaxComboHistory is lowered to it, and so is a stored history size of 5000
  // below. With no settings buffer at all the history size is 20.
  EXPECT_EQ(ComboHistory(u"x", 1000).Maximum(), kMaxComboHistory);

  IniBuffer settings;
  IniStore::SetInt(&settings, u"Combobox", u"Combobox History", 5000);
  IniStore::SetInt(&settings, u"Combobox", u"Auto Completion", 0);
  ComboboxSettings s = ReadComboboxSettings(&settings);
  EXPECT_EQ(s.historySize, kMaxComboHistory);
  EXPECT_FALSE(s.autoCompletion);
  EXPECT_EQ(ReadComboboxSettings(nullptr).historySize, 20);
}

// Reading from a null buffer resets wrap to its default of true. SetWrapFind changes the struct
// and also writes "Wrap find" under [Options] of the main INI, which a fresh read then finds.
TEST_F(ComboHistoryTest, WrapFindIsKeptInOptions) {
  SearchSettings s;
  s.wrap = false;
  ReadSearchSettings(nullptr, s);
  EXPECT_TRUE(s.wrap);  // default 1
  ASSERT_TRUE(SetWrapFind(s, false));
  EXPECT_FALSE(s.wrap);
  EXPECT_EQ(GetIniInt(kMainIni, u"Options", u"Wrap find", 1), 0);
  SearchSettings fresh;
  std::unique_ptr<IniBuffer> ini = IniStore::Open(IniPath(kMainIni));
  ReadSearchSettings(ini.get(), fresh);
  EXPECT_FALSE(fresh.wrap);
}

// The options read at start seed the search settings; a change of the wrap
// box survives a later write of all options (which writes AppOptions()).
TEST_F(ComboHistoryTest, SearchSettingsFollowTheOptions) {
  // AppOptions and AppSearchSettings are program-wide, so both are saved here and put back at the
  // end.
  const GlobalOptions saved = AppOptions();
  const SearchSettings savedSearch = AppSearchSettings();
  GlobalOptions o;
  o.wrapFind = false;
  o.comboboxHistory = 7;
  o.comboboxAutoCompletion = false;
  // Copies wrapFind into the search settings, and the history size and auto completion into the
  // combobox settings.
  ApplySearchOptions(o);
  EXPECT_FALSE(AppSearchSettings().wrap);
  EXPECT_EQ(AppComboboxSettings().historySize, 7);
  EXPECT_FALSE(AppComboboxSettings().autoCompletion);

  AppOptions() = GlobalOptions{};
  ASSERT_TRUE(SetWrapFind(AppSearchSettings(), false));
  EXPECT_FALSE(AppOptions().wrapFind);
  IniBuffer main, combo;
  ASSERT_TRUE(WriteGlobalOptions(&main, &combo, AppOptions()));
  EXPECT_EQ(IniStore::GetInt(&main, u"Options", u"Wrap find", 1), 0);
  AppOptions() = saved;
  AppSearchSettings() = savedSearch;
}

TEST_F(ComboHistoryTest, DialogFieldsGoIntoTheSettingsAndHistories) {
  SearchSettings s;
  SearchHistories h{ComboHistory(u"Combo\\Find", 20), ComboHistory(u"Combo\\Replace", 20)};
  const std::u16string_view replace = u"r";
  // Single-line mode with a replace field: both texts go into the settings and onto the top of
  // their histories.
  TakeSearchFields(s, h, u"find", &replace, false);
  EXPECT_EQ(s.findText, u"find");
  EXPECT_EQ(s.replaceText, u"r");
  EXPECT_EQ(h.find.Entries(), (std::vector<std::u16string>{u"find"}));
  EXPECT_EQ(h.replace.Entries(), (std::vector<std::u16string>{u"r"}));
  // Multi-line fields: line breaks become CR LF, nothing goes to the history.
  const std::u16string_view two = u"x\ny";
  TakeSearchFields(s, h, u"a\u2029b", &two, true);
  EXPECT_EQ(s.findText, u"a\r\nb");
  EXPECT_EQ(s.replaceText, u"x\r\ny");
  EXPECT_EQ(h.find.Entries().size(), 1u);
  // In multi-line mode the toggle's caption is the kMultiLineOpen text.
  EXPECT_EQ(MultiLineToggleCaption(true), ids::kMultiLineOpen);
}

// Each helper entry replaces the selection [2,3), the "X" of "abXc", and puts the caret inside or
// after what it inserted. For example, entry 3 gives "ab[]c" with the caret at 3, between the
// brackets, and entry 0 gives "ab\tc" with the caret at 4. Inserting also turns regex on and whole
// word off.
TEST_F(ComboHistoryTest, HelperEntriesCheckTheRegexBoxAndPlaceTheCaret) {
  SearchSettings s;
  s.SetWholeWord(true);
  ASSERT_EQ(FindHelperEntries().size(), 12u);
  ASSERT_EQ(ReplaceHelperEntries().size(), 12u);
  struct Row {
    std::size_t entry;
    const char16_t* text;
    std::size_t caret;
  } rows[] = {{0, u"ab\\tc", 4}, {3, u"ab[]c", 3}, {4, u"ab[^]c", 4}, {7, u"ab()c", 3}, {11, u"ab?c", 3}};
  for (const Row& row : rows) {
    FieldEdit e = InsertHelperText(s, u"abXc", 2, 3, FindHelperEntries()[row.entry]);
    EXPECT_EQ(e.text, row.text);
    EXPECT_EQ(e.caret, row.caret);
  }
  EXPECT_TRUE(s.regex);
  EXPECT_FALSE(s.WholeWord());
  // A selection of 5..9 past the end of an empty field still inserts at its start: "\2" with the
  // caret after it.
  FieldEdit e = InsertHelperText(s, u"", 5, 9, ReplaceHelperEntries()[4]);
  EXPECT_EQ(e.text, u"\\2");
  EXPECT_EQ(e.caret, 2u);
  EXPECT_EQ(HelperLabel(ReplaceHelperEntries()[4]), FormatString(LoadString(ids::kHelperTaggedNumber), {"2"}));
}

}  // namespace
}  // namespace kastrell
