// The main menu and the default keys as data: the tree the menu bar is built
// from, its texts in both languages, the access keys of each menu and the key
// table.
#include "app/MainMenu.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "app/KeyMap.h"
#include "app/Language.h"
#include "platform/Strings.h"
#include "support/PlatformTest.h"

namespace kastrell {
namespace {

// One menu (the menu bar or a submenu) with its rows.
struct MenuNode {
  const MenuEntry* entry = nullptr;  // null for the menu bar
  std::vector<const MenuEntry*> rows;
};

// The menus as the front end builds them: a row of level n belongs to the
// last menu row of level n - 1 above it; level-0 menus belong to the bar.
// `error` names the first row that has no menu to go into.
std::vector<MenuNode> MenuTree(std::string& error) {
  std::vector<MenuNode> nodes(1);
  std::vector<std::size_t> open{0};  // open[n]: the node that takes rows of level n
  const std::span<const MenuEntry> table = MainMenuTable();
  for (std::size_t i = 0; i < table.size(); ++i) {
    const MenuEntry& e = table[i];
    const std::size_t level = e.level;
    const bool menu = e.kind == MenuEntry::Kind::Menu;
    if (level >= open.size() || (!menu && level == 0)) {
      if (error.empty()) error = "row " + std::to_string(i) + " (level " + std::to_string(level) + ") has no menu";
      continue;
    }
    nodes[open[level]].rows.push_back(&e);
    if (menu) {
      nodes.push_back(MenuNode{&e, {}});
      open.resize(level + 2);
      open[level + 1] = nodes.size() - 1;
    }
  }
  return nodes;
}

std::string TextOf(const MenuEntry& e) {
  return e.kind == MenuEntry::Kind::Menu ? std::string(LoadString(e.textId)) : MenuText(e);
}

std::string NameOf(const MenuNode& n) { return n.entry ? TextOf(*n.entry) : std::string("menu bar"); }

// The access key of a text: the character after a single "&", upper-cased;
// empty when there is none ("&&" is a literal "&").
std::string AccessKey(const std::string& text) {
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') continue;
    if (text[i + 1] == '&') {
      ++i;
      continue;
    }
    const unsigned char c = static_cast<unsigned char>(text[i + 1]);
    return std::string(1, c < 0x80 ? char(std::toupper(c)) : char(c));
  }
  return {};
}

class MainMenuTest : public test::PlatformTest {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_EQ(LoadLanguageTable(LanguageTablePath(KASTRELL_SOURCE_DATA_DIR, kEnglishLanguage), ProgramVersion(),
                                english_, error),
              LanguageLoad::Loaded)
        << error;
  }
  void TearDown() override {
    SetLanguageStrings(nullptr);
    test::PlatformTest::TearDown();
  }
  // Runs `check` once with the built-in Chinese texts and once with the English table.
  template <typename F>
  void InBothLanguages(F check) {
    SetLanguageStrings(nullptr);
    {
      SCOPED_TRACE("Chinese");
      check();
    }
    SetLanguageStrings(std::make_unique<LanguageStrings>(english_));
    {
      SCOPED_TRACE("English");
      check();
    }
    SetLanguageStrings(nullptr);
  }

  LanguageStrings english_;
};

TEST_F(MainMenuTest, TheMenuBarHoldsTheTenMenusInOrder) {
  std::string error;
  const std::vector<MenuNode> tree = MenuTree(error);
  ASSERT_EQ(error, "");
  std::vector<std::uint32_t> texts;
  for (const MenuEntry* e : tree[0].rows) texts.push_back(e->textId);
  EXPECT_EQ(texts, (std::vector<std::uint32_t>{40183, 40184, 40185, 40186, 40187, 40188, 40189, 40190, 40191, 40192}));
  std::vector<std::string> names;
  for (const MenuEntry* e : tree[0].rows) names.push_back(TextOf(*e));
  // Each title has its access key, so Alt+F and the others open the menus.
  EXPECT_EQ(names, (std::vector<std::string>{"文件(&F)", "编辑(&E)", "查看(&V)", "搜索(&S)", "文档(&D)", "工程(&P)",
                                             "工具(&T)", "浏览器(&B)", "窗口(&W)", "帮助(&H)"}));
}

TEST_F(MainMenuTest, EveryRowBelongsToAMenuAndNoMenuHasStraySeparators) {
  std::string error;
  const std::vector<MenuNode> tree = MenuTree(error);
  EXPECT_EQ(error, "");
  std::vector<std::string> faults;
  for (const MenuNode& n : tree) {
    for (std::size_t i = 0; i < n.rows.size(); ++i) {
      const MenuEntry& e = *n.rows[i];
      if (e.kind == MenuEntry::Kind::Command && RawId(e.command) <= 0)
        faults.push_back(NameOf(n) + ": a command without id");
      if (e.kind == MenuEntry::Kind::Menu && e.textId == 0) faults.push_back(NameOf(n) + ": a submenu without text");
      if (e.kind != MenuEntry::Kind::Separator) continue;
      const bool first = i == 0, last = i + 1 == n.rows.size();
      if (first || last || n.rows[i + 1]->kind == MenuEntry::Kind::Separator)
        faults.push_back(NameOf(n) + ": separator at row " + std::to_string(i));
    }
  }
  EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
}

TEST_F(MainMenuTest, EveryEntryHasATextInBothLanguages) {
  InBothLanguages([] {
    std::vector<std::string> missing;
    for (const MenuEntry& e : MainMenuTable()) {
      if (e.kind == MenuEntry::Kind::Separator) continue;
      if (TextOf(e).empty())
        missing.push_back(e.kind == MenuEntry::Kind::Menu ? "menu " + std::to_string(e.textId)
                                                          : "command " + std::to_string(RawId(e.command)));
    }
    EXPECT_TRUE(missing.empty()) << ::testing::PrintToString(missing);
  });
}

TEST_F(MainMenuTest, NoCommandAppearsTwiceInOneMenu) {
  std::string error;
  for (const MenuNode& n : MenuTree(error)) {
    std::set<std::int32_t> seen;
    for (const MenuEntry* e : n.rows) {
      if (e->kind != MenuEntry::Kind::Command) continue;
      EXPECT_TRUE(seen.insert(RawId(e->command)).second) << NameOf(n) << ": " << RawId(e->command);
    }
  }
}

TEST_F(MainMenuTest, AccessKeysAreUniqueInEachMenu) {
  InBothLanguages([] {
    std::string error;
    std::vector<std::string> clashes;
    for (const MenuNode& n : MenuTree(error)) {
      std::map<std::string, std::string> owner;  // access key -> text of the entry that has it
      for (const MenuEntry* e : n.rows) {
        if (e->kind == MenuEntry::Kind::Separator) continue;
        const std::string text = TextOf(*e);
        const std::string key = AccessKey(text);
        if (key.empty()) continue;
        auto [it, fresh] = owner.emplace(key, text);
        if (!fresh) clashes.push_back(NameOf(n) + ": " + key + " in \"" + it->second + "\" and \"" + text + "\"");
      }
    }
    EXPECT_TRUE(clashes.empty()) << ::testing::PrintToString(clashes);
  });
}

TEST_F(MainMenuTest, EveryBoundCommandHasAMenuEntry) {
  // The menus show each command's key; a key for a command without an entry is
  // also how a mistyped id shows up.
  std::set<CommandId> inMenu;
  for (const MenuEntry& e : MainMenuTable())
    if (e.kind == MenuEntry::Kind::Command) inMenu.insert(e.command);
  // The current group's user tools (11459-11478) are listed when the Tools menu opens.
  for (int id = 11459; id <= 11478; ++id) inMenu.insert(CommandId(id));
  for (const KeyBinding& b : KeyMap::Default().Bindings()) EXPECT_TRUE(inMenu.count(b.command)) << RawId(b.command);
}

}  // namespace
}  // namespace kastrell
