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

bool SameKey(const Accelerator& a, const Accelerator& b) {
  return std::tie(a.virtualKey, a.ctrl, a.alt, a.shift) == std::tie(b.virtualKey, b.ctrl, b.alt, b.shift);
}

std::string KeyName(const Accelerator& a) {
  std::string s;
  if (a.ctrl) s += "Ctrl+";
  if (a.alt) s += "Alt+";
  if (a.shift) s += "Shift+";
  char code[8];
  std::snprintf(code, sizeof code, "0x%02X", unsigned(a.virtualKey));
  return s + code;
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
      if (e.kind == MenuEntry::Kind::Command && e.command <= 0) faults.push_back(NameOf(n) + ": a command without id");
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
                                                          : "command " + std::to_string(e.command));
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
      EXPECT_TRUE(seen.insert(e->command).second) << NameOf(n) << ": " << e->command;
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

TEST_F(MainMenuTest, NoKeyRunsTwoCommands) {
  const std::span<const Accelerator> keys = DefaultAccelerators();
  std::vector<std::string> twice;
  for (std::size_t i = 0; i < keys.size(); ++i)
    for (std::size_t j = i + 1; j < keys.size(); ++j)
      if (SameKey(keys[i], keys[j]))
        twice.push_back(KeyName(keys[i]) + ": " + std::to_string(keys[i].command) + " and " +
                        std::to_string(keys[j].command));
  EXPECT_TRUE(twice.empty()) << ::testing::PrintToString(twice);
}

TEST_F(MainMenuTest, TheStandardKeysRunTheirCommands) {
  struct Row {
    const char* name;
    Accelerator key;
  };
  const Row rows[] = {
      {"new Ctrl+N", {57600, 'N', true, false, false}},
      {"open Ctrl+O", {57601, 'O', true, false, false}},
      {"save Ctrl+S", {57603, 'S', true, false, false}},
      {"save all Ctrl+Shift+S", {12798, 'S', true, false, true}},
      {"close Ctrl+F4", {57602, 0x73, true, false, false}},
      {"find Ctrl+F", {57636, 'F', true, false, false}},
      {"find next F3", {12793, 0x72, false, false, false}},
      {"find previous Shift+F3", {32820, 0x72, false, false, true}},
      {"replace Ctrl+H", {57641, 'H', true, false, false}},
      {"go to line Ctrl+G", {32818, 'G', true, false, false}},
      {"undo Ctrl+Z", {57643, 'Z', true, false, false}},
      {"redo Ctrl+Y", {57644, 'Y', true, false, false}},
      {"cut Ctrl+X", {57635, 'X', true, false, false}},
      {"copy Ctrl+C", {57634, 'C', true, false, false}},
      {"paste Ctrl+V", {57637, 'V', true, false, false}},
      {"select all Ctrl+A", {57642, 'A', true, false, false}},
      {"next window Ctrl+Tab", {33152, 0x09, true, false, false}},
      {"exit Ctrl+Q", {57665, 'Q', true, false, false}},
      {"select word Ctrl+W", {32939, 'W', true, false, false}},
      {"help F1", {57670, 0x70, false, false, false}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    int found = 0;
    for (const Accelerator& a : DefaultAccelerators())
      if (SameKey(a, r.key)) {
        ++found;
        EXPECT_EQ(a.command, r.key.command);
      }
    EXPECT_EQ(found, 1);
  }
}

TEST_F(MainMenuTest, KeysTheEditorPaneHandlesItselfAreNotBound) {
  // The pane moves the caret on the page, arrow, Home and End keys with Shift
  // and Ctrl, and deletes and unindents on Backspace, Delete and Shift+Tab; a
  // window shortcut on any of them would take the key from it.
  for (const Accelerator& a : DefaultAccelerators()) {
    const bool caretKey = a.virtualKey >= 0x21 && a.virtualKey <= 0x28 && !a.alt;
    const bool plain = !a.ctrl && !a.alt && !a.shift;
    const bool deleteKey = (a.virtualKey == 0x08 || a.virtualKey == 0x2E) && plain;
    const bool tab = a.virtualKey == 0x09 && !a.ctrl && !a.alt;
    EXPECT_FALSE(caretKey || deleteKey || tab) << KeyName(a) << " bound to " << a.command;
  }
}

TEST_F(MainMenuTest, EveryBoundCommandHasAMenuEntry) {
  // The menus show each command's key; a key for a command without an entry is
  // also how a mistyped id shows up.
  std::set<std::int32_t> inMenu;
  for (const MenuEntry& e : MainMenuTable())
    if (e.kind == MenuEntry::Kind::Command) inMenu.insert(e.command);
  for (const Accelerator& a : DefaultAccelerators()) EXPECT_TRUE(inMenu.count(a.command)) << a.command;
}

}  // namespace
}  // namespace kastrell
