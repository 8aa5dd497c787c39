// Key-binding files byte for byte, the binding table the keyboard page
// edits, "default.key" at start and on OK, key names and the keyboard map.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/BindingTable.h"
#include "app/KeyCategories.h"
#include "app/KeyboardMap.h"
#include "support/FaultyFileSystem.h"
#include "support/PlatformTest.h"
#include "support/TempDir.h"

namespace kastrell {
namespace {

using test::Le32;
using test::TempDir;

std::string Title() {
  std::string t = "Kastrell Keyboard Binding File";
  t.resize(80, '\0');
  return t;
}

// Ctrl+K for 33063 and the character "x" for 12771, as the bytes of a file.
std::string TwoBindingFile() {
  return Title() + Le32(25978) + Le32(2) + std::string("\x0B\x00\x4B\x00\x27\x81", 6) +
         std::string("\x00\x00\x78\x00\xE3\x31", 6) + Le32(25978);
}

TEST(KeyBindingFileTest, ReadsAndWritesTheFileByteForByte) {
  const std::string bytes = TwoBindingFile();
  const std::optional<std::vector<StoredBinding>> b = DecodeKeyBindingFile(bytes);
  ASSERT_TRUE(b);
  ASSERT_EQ(b->size(), 2u);
  EXPECT_EQ((*b)[0], (StoredBinding{0x0B, 0x4B, 33063}));
  EXPECT_EQ((*b)[0].Chord(), (KeyChord{'K', KeyChord::kCtrl}));
  EXPECT_FALSE((*b)[1].IsVirtualKey());  // a character binding is kept as stored
  EXPECT_EQ(EncodeKeyBindingFile(*b), bytes);
  EXPECT_EQ(EncodeKeyBindingFile({}), Title() + Le32(25978) + Le32(0) + Le32(25978));
}

TEST(KeyBindingFileTest, RefusesFilesWhoseCountOrMagicDoNotFit) {
  const std::string good = TwoBindingFile();
  struct Case {
    const char* name;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"empty", ""},
      {"cut inside the head", good.substr(0, 85)},
      {"first magic wrong", Title() + Le32(25979) + good.substr(84)},
      {"count one too many", Title() + Le32(25978) + Le32(3) + good.substr(88)},
      {"count one too few", Title() + Le32(25978) + Le32(1) + good.substr(88)},
      {"count that wraps 32 bits", Title() + Le32(25978) + Le32(0xFFFFFFFF) + good.substr(88)},
      {"count above 65536", Title() + Le32(25978) + Le32(65537) + std::string(6 * 65537, '\0') + Le32(25978)},
      {"second magic wrong", good.substr(0, good.size() - 4) + Le32(25977)},
      {"a byte after the end", good + "x"},
      {"last magic cut", good.substr(0, good.size() - 1)},
  };
  for (const Case& c : cases) EXPECT_FALSE(DecodeKeyBindingFile(c.bytes)) << c.name;
  // The largest count is allowed.
  EXPECT_TRUE(DecodeKeyBindingFile(Title() + Le32(25978) + Le32(65536) + std::string(6 * 65536, '\0') + Le32(25978)));
}

TEST(KeyNamesTest, NamesKeysWithThePrefixesInOrder) {
  struct Row {
    KeyChord chord;
    const char* menu;
    const char* page;
  };
  const std::uint8_t all = KeyChord::kCtrl | KeyChord::kAlt | KeyChord::kShift;
  const std::vector<Row> rows = {
      {{'K', KeyChord::kCtrl}, "Ctrl+K", "Ctrl + K"},
      {{'1', KeyChord::kShift}, "Shift+1", "Shift + 1"},
      {{0x21, all}, "Ctrl+Alt+Shift+Page Up", "Ctrl + Alt + Shift + Page Up"},
      {{0x22, 0}, "Page Down", "Page Down"},
      {{0x2D, KeyChord::kShift}, "Shift+Insert", "Shift + Insert"},
      {{0x2E, KeyChord::kCtrl}, "Ctrl+Delete", "Ctrl + Delete"},
      {{0x03, 0}, "Break", "Break"},
      {{0x13, 0}, "Pause", "Pause"},
      {{0x90, 0}, "Num Lock", "Num Lock"},
      {{0x6F, 0}, "Num /", "Num /"},
      {{0x65, KeyChord::kAlt}, "Alt+Num 5", "Alt + Num 5"},
      {{0x87, 0}, "F24", "F24"},
      {{0xBA, KeyChord::kCtrl}, "Ctrl+;", "Ctrl + ;"},
      {{0xC0, 0}, "`", "`"},
      {{0x1B, 0}, "Esc", "Esc"},
      {{0x0D, 0}, "Enter", "Enter"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(KeyChordText(r.chord), r.menu);
    EXPECT_EQ(KeyChordText(r.chord, true), r.page);
  }
  EXPECT_EQ(BindingText(StoredBinding{KeyChord::kCtrl, u'é', 12771}, false), "Ctrl+é");
}

class BindingTableTest : public test::PlatformTest {
 protected:
  FileSystem& fs() { return hp.files; }
  TempDir dir;
};

TEST_F(BindingTableTest, AssignTakesTheKeyFromTheCommandThatHadIt) {
  BindingTable t = BindingTable::BuiltIn();
  const KeyChord ctrlK{'K', KeyChord::kCtrl};
  ASSERT_EQ(t.CommandOf(ctrlK), CommandId(33063));
  t.Assign(CommandId(12771), ctrlK);
  EXPECT_EQ(t.CommandOf(ctrlK), CommandId(12771));
  EXPECT_TRUE(t.KeysOf(CommandId(33063)).empty());
  EXPECT_EQ(t.KeysOf(CommandId(12771)), (std::vector<KeyChord>{ctrlK, {'T', KeyChord::kCtrl}}));  // by key
  EXPECT_FALSE(t.IsDefault());
  // Also from a command outside every category of the page.
  t.Assign(CommandId(32831), ctrlK);
  EXPECT_EQ(t.ToKeyMap().Find(ctrlK), CommandId(32831));

  t.Default(CommandId(33063));
  EXPECT_EQ(t.CommandOf(ctrlK), CommandId(33063));
  EXPECT_TRUE(t.KeysOf(CommandId(32831)).empty());
  t.Remove(CommandId(33063), 0);
  EXPECT_FALSE(t.CommandOf(ctrlK));
}

TEST_F(BindingTableTest, MenusShowTheBuiltInKeyWhileItStillRunsTheCommand) {
  BindingTable t = BindingTable::BuiltIn();
  const CommandId copy{57634}, undo{57643};
  const KeyChord ctrlC{'C', KeyChord::kCtrl}, ctrlInsert{0x2D, KeyChord::kCtrl};
  // Ctrl+Insert sorts before Ctrl+C in the table; the menu still names Ctrl+C.
  ASSERT_EQ(t.KeysOf(copy).front(), ctrlInsert);
  EXPECT_EQ(t.ToKeyMap().MenuKeyOf(copy), ctrlC);
  EXPECT_EQ(t.ToKeyMap().MenuKeyOf(undo), (KeyChord{'Z', KeyChord::kCtrl}));
  // Ctrl+C given to another command: the menu names the key Copy keeps.
  t.Assign(CommandId(12771), ctrlC);
  EXPECT_EQ(t.ToKeyMap().MenuKeyOf(copy), ctrlInsert);
  // A key of the user's own is shown before the built-in ones.
  t.Assign(undo, KeyChord{'J', KeyChord::kCtrl});
  EXPECT_EQ(t.ToKeyMap().MenuKeyOf(undo), (KeyChord{'J', KeyChord::kCtrl}));
  EXPECT_FALSE(t.ToKeyMap().MenuKeyOf(CommandId(32831)));
}

TEST_F(BindingTableTest, AKeyBoundTwiceRunsTheFirstCommandOfTheTable) {
  const BindingTable t = BindingTable::FromStored({StoredBinding{0x09, 'Q', 57665}, StoredBinding{0x09, 'Q', 12771}});
  EXPECT_EQ(t.Bindings().front().command, 12771);  // sorted by command
  EXPECT_EQ(t.ToKeyMap().Find(KeyChord{'Q', KeyChord::kCtrl}), CommandId(12771));
  // The pane's fixed keys stay where no binding takes them.
  EXPECT_EQ(t.ToKeyMap().Find(KeyChord{0x24, 0}), CommandId(32961));
}

TEST_F(BindingTableTest, DefaultKeyIsReadAtStartWrittenOnOkAndDeletedAfterResetAll) {
  const std::string path = dir / "default.key";
  EXPECT_TRUE(LoadStartBindings(fs(), path).IsDefault());  // no file: the built-in table
  dir.Write("default.key", "not a binding file");
  EXPECT_TRUE(LoadStartBindings(fs(), path).IsDefault());  // ignored silently

  BindingTable t = BindingTable::BuiltIn();
  t.Assign(CommandId(12771), KeyChord{'K', KeyChord::kCtrl});
  ASSERT_FALSE(StoreBindings(fs(), path, t));
  EXPECT_EQ(TempDir::Read(path), EncodeKeyBindingFile(t.Bindings()));
  const BindingTable read = LoadStartBindings(fs(), path);
  EXPECT_FALSE(read.IsDefault());
  EXPECT_EQ(read.Bindings(), t.Bindings());

  t.ResetAll();
  ASSERT_FALSE(StoreBindings(fs(), path, t));
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_FALSE(StoreBindings(fs(), path, t));  // nothing to delete is no error
  EXPECT_TRUE(LoadStartBindings(fs(), path).IsDefault());
}

// Every writing step of the save failing in turn: the file holds its old
// contents after a reported failure and the new ones otherwise.
TEST_F(BindingTableTest, AFailedWriteKeepsTheOldFile) {
  const std::string path = dir / "default.key";
  const std::string old = EncodeKeyBindingFile(BindingTable::BuiltIn().Bindings());
  dir.Write("default.key", old);
  BindingTable t = BindingTable::BuiltIn();
  t.Remove(CommandId(57665), 0);
  test::FaultyFileSystem faulty(fs());
  for (long n = 1;; ++n) {
    faulty.FailNthWrite(n);
    const FileError e = StoreBindings(faulty, path, t);
    if (!faulty.WriteFailed()) {
      EXPECT_FALSE(e);
      break;
    }
    // A step after the new file took the name (a clean-up) may fail
    // without harm: then the new contents are there and no error is told.
    EXPECT_EQ(TempDir::Read(path), e ? old : EncodeKeyBindingFile(t.Bindings())) << "step " << n;
    ASSERT_LT(n, 100);
  }
  EXPECT_EQ(TempDir::Read(path), EncodeKeyBindingFile(t.Bindings()));
}

TEST(CommandNamesTest, EveryCommandOfThePageHasANameAndADescription) {
  std::size_t count = 0;
  for (const KeyCategory& category : KeyCategories())
    for (std::uint16_t raw : category.commands) {
      ++count;
      char hex[16];
      std::snprintf(hex, sizeof hex, "%0x", unsigned(raw));
      const std::string name = CommandName(CommandId(raw));
      EXPECT_NE(name, hex) << raw;
      EXPECT_FALSE(name.empty()) << raw;
      EXPECT_FALSE(CommandDescription(CommandId(raw)).empty()) << raw;
    }
  EXPECT_EQ(count, 415u);
  EXPECT_EQ(CommandName(CommandId(32946)), "左移一个字符");  // the command's own string
  EXPECT_EQ(CommandName(CommandId(57602)), "关闭");
  EXPECT_EQ(CommandName(CommandId(32948)), "向左选择一个字符");
}

TEST_F(BindingTableTest, TheKeyboardMapPadsColumnsByDisplayWidth) {
  EXPECT_EQ(DisplayWidth("ab"), 2u);
  EXPECT_EQ(DisplayWidth("光标"), 4u);
  EXPECT_EQ(PadToWidth("光标", 6), "光标  ");
  const std::string map = KeyboardMapText(BindingTable::BuiltIn());
  // The cursor category: Home has no binding but a fixed key of the pane.
  EXPECT_NE(map.find("光标\r\n\r\n"), std::string::npos);
  const std::string home = "  " + PadToWidth(CommandName(CommandId(32961)), 22) + PadToWidth("Home", 22) +
                           CommandDescription(CommandId(32961)) + "\r\n";
  EXPECT_NE(map.find(home), std::string::npos) << map.substr(0, 600);
  EXPECT_NE(map.find("Ctrl+K"), std::string::npos);
  // A command without a key is not listed.
  EXPECT_EQ(map.find(CommandDescription(CommandId(32821)) + "\r\n"), std::string::npos);
}

}  // namespace
}  // namespace kastrell
