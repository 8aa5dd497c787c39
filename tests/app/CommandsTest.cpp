// The command registry and the key map: every command once, with a stable
// name; every menu entry a registered command; no key bound twice; and every
// key of the editor as it works today runs the command it ran before the key
// map existed (a table of keys and commands).
#include "app/Commands.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <set>
#include <string>

#include "app/KeyMap.h"
#include "app/MainMenu.h"
#include "support/PlatformTest.h"

namespace kastrell {
namespace {

using CommandsTest = test::PlatformTest;

TEST_F(CommandsTest, EveryCommandOnceWithAStableUniqueName) {
  std::set<std::string_view> names;
  CommandId previous{};
  for (const CommandInfo& c : AllCommands()) {
    EXPECT_LT(previous, c.id) << "by rising id: " << c.name;
    previous = c.id;
    EXPECT_TRUE(names.insert(c.name).second) << c.name << " twice";
    // "category.words-of-the-name": lower-case letters, digits and hyphens.
    const std::size_t dot = c.name.find('.');
    EXPECT_TRUE(dot != std::string_view::npos && dot > 0 && dot + 1 < c.name.size()) << c.name;
    for (char ch : c.name) EXPECT_TRUE(std::islower(ch) || std::isdigit(ch) || ch == '-' || ch == '.') << c.name;
    EXPECT_EQ(FindCommand(c.id), &c);
    EXPECT_EQ(FindCommandByName(c.name), &c);
  }
  EXPECT_EQ(FindCommand(CommandId{1}), nullptr);
  EXPECT_EQ(FindCommandByName("edit.no-such-command"), nullptr);
}

TEST_F(CommandsTest, EveryMenuEntryNamesARegisteredCommandWithAText) {
  for (const MenuEntry& e : MainMenuTable()) {
    if (e.kind != MenuEntry::Kind::Command) continue;
    const CommandInfo* c = FindCommand(e.command);
    ASSERT_NE(c, nullptr) << RawId(e.command);
    EXPECT_FALSE(MenuText(e).empty()) << c->name;
  }
}

TEST_F(CommandsTest, NoKeyIsBoundTwiceAndFixedKeysAreLeftToTheirCommands) {
  std::map<KeyChord, std::string_view> owner;
  for (const CommandInfo& c : AllCommands())
    for (const std::span<const KeyChord>* keys : {&c.keys, &c.fixedKeys})
      for (KeyChord k : *keys) {
        const auto [it, fresh] = owner.emplace(k, c.name);
        EXPECT_TRUE(fresh) << KeyChordText(k) << ": " << it->second << " and " << c.name;
      }
  const KeyMap map = KeyMap::Default();
  for (const auto& [chord, name] : owner) EXPECT_EQ(map.Find(chord), FindCommandByName(name)->id) << KeyChordText(chord);
}

// Every key the editor answers to, and the command it runs (Ctrl 8, Shift 4,
// Alt 0x10): the keys of the old accelerator table, the caret keys the pane
// handled itself, Backspace, Delete, Insert, Shift+Tab and the keypad.
TEST_F(CommandsTest, EveryKeyRunsTheCommandItRanBefore) {
  constexpr std::uint8_t C = KeyChord::kCtrl, S = KeyChord::kShift, A = KeyChord::kAlt;
  struct Row {
    std::uint16_t key;
    std::uint8_t mods;
    int command;
  };
  const Row rows[] = {
      // File, edit, search, document, window and help keys.
      {'N', C, 57600}, {'O', C, 57601}, {'S', C, 57603}, {'S', C | S, 12798}, {0x73, C, 57602}, {'Q', C, 57665},
      {'Z', C, 57643}, {0x08, A, 57643}, {'Y', C, 57644}, {'X', C, 57635}, {0x2E, S, 57635}, {'C', C, 57634},
      {0x2D, C, 57634}, {'V', C, 57637}, {0x2D, S, 57637}, {'A', C, 57642}, {'W', C, 32939}, {'R', C, 32940},
      {'C', A, 33061}, {0x2D, 0, 32926}, {0x08, C, 33149}, {0x2E, A, 32941}, {0x2E, A | S, 32942},
      {0xBD, C, 33280}, {'F', C, 57636}, {0x72, 0, 12793}, {0x72, S, 32820}, {'H', C, 57641}, {'G', C, 32818},
      {0xDD, C, 32934}, {0x76, 0, 33096}, {0x78, 0, 32907}, {0x73, 0, 32908}, {0x73, S, 32909},
      {'W', C | S, 12794}, {0x27, A, 33244}, {0x25, A, 33245}, {0x09, C, 33152}, {0x09, C | S, 33153},
      {0x70, 0, 57670},
      // The keypad: folding, never Ctrl+- on the main keyboard.
      {0x6D, C, 33338}, {0x6B, C, 33339}, {0x6A, C, 33375},
      // The caret keys and the keys of deleting and unindenting.
      {0x25, 0, 32946}, {0x27, 0, 32947}, {0x25, S, 32948}, {0x27, S, 32949}, {0x26, 0, 32955}, {0x28, 0, 32954},
      {0x26, S, 32957}, {0x28, S, 32956}, {0x24, 0, 32961}, {0x23, 0, 32960}, {0x24, S, 32959}, {0x23, S, 32958},
      {0x24, C, 32952}, {0x23, C, 32950}, {0x24, C | S, 32953}, {0x23, C | S, 32951}, {0x21, 0, 32962},
      {0x22, 0, 32963}, {0x21, S, 32964}, {0x22, S, 32965}, {0x21, C, 32967}, {0x22, C, 32966},
      {0x21, C | S, 32974}, {0x22, C | S, 32973}, {0x25, C, 32968}, {0x27, C, 32969}, {0x25, C | S, 32970},
      {0x27, C | S, 32971}, {0x26, C, 33076}, {0x28, C, 33075}, {0x08, 0, 32972}, {0x2E, 0, 57632},
      {0x09, S, 33157},
      {0x26, A | S, 33385}, {0x28, A | S, 33384},
  };
  const KeyMap map = KeyMap::Default();
  for (const Row& r : rows) {
    const KeyChord chord{r.key, r.mods};
    EXPECT_EQ(map.Find(chord), CommandId(r.command)) << KeyChordText(chord);
  }
  // Typed characters are no keys of the map.
  for (KeyChord typed : {KeyChord{'A', 0}, KeyChord{'A', S}, KeyChord{0x20, 0}, KeyChord{0x0D, 0}, KeyChord{0x09, 0}})
    EXPECT_FALSE(map.Find(typed)) << KeyChordText(typed);
}

TEST_F(CommandsTest, BindingsReplaceTheTableButNotTheFixedKeys) {
  const KeyBinding mine[] = {{KeyChord{'K', KeyChord::kCtrl}, CommandId(57634)},
                             {KeyChord{'K', KeyChord::kCtrl}, CommandId(57635)},  // the first owner keeps it
                             {KeyChord{0x25, 0}, CommandId(57643)}};              // a binding wins over a fixed key
  const KeyMap map = KeyMap::FromBindings(mine);
  EXPECT_EQ(map.Find({'K', KeyChord::kCtrl}), CommandId(57634));
  EXPECT_FALSE(map.Find({'C', KeyChord::kCtrl})) << "the built-in table is replaced";
  EXPECT_EQ(map.Find({0x25, 0}), CommandId(57643));
  EXPECT_EQ(map.Find({0x27, 0}), CommandId(32947)) << "the other caret keys stay";
  EXPECT_EQ(map.KeysOf(CommandId(57634)), (std::vector<KeyChord>{{'K', KeyChord::kCtrl}}));
  EXPECT_EQ(map.Bindings().size(), 2u);
}

TEST_F(CommandsTest, KeyTexts) {
  EXPECT_EQ(KeyChordText({'S', KeyChord::kCtrl | KeyChord::kShift}), "Ctrl+Shift+S");
  EXPECT_EQ(KeyChordText({0x6D, KeyChord::kCtrl}), "Ctrl+Num -");
  EXPECT_EQ(KeyChordText({0x72, KeyChord::kShift}), "Shift+F3");
  EXPECT_EQ(KeyChordText({0x08, KeyChord::kAlt}), "Alt+Backspace");
  EXPECT_EQ(KeyChordText({0xFF, 0}), "");
  EXPECT_EQ(CommandText(CommandId(57634)), "复制(&C)");
}

}  // namespace
}  // namespace kastrell
