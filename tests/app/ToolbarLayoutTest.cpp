// The toolbar catalogue and layouts: stored layouts as a table of what users
// and damaged files leave in the settings, the page's working copies, the
// drag payload and the tooltips.
#include "app/ToolbarLayout.h"

#include <gtest/gtest.h>

#include <set>

#include "app/Commands.h"
#include "app/IniBuffer.h"
#include "app/IniStore.h"
#include "support/PlatformTest.h"

namespace kastrell {
namespace {

using ToolbarLayoutTest = test::PlatformTest;

TEST_F(ToolbarLayoutTest, CatalogueDefaultsAndCategories) {
  // Indices 0 through 143 map to commands. Both 144 and -1 fall outside the catalogue and give the
  // empty CommandId.
  EXPECT_EQ(ButtonCommand(0), CommandId(33146));
  EXPECT_EQ(ButtonCommand(126), CommandId(33080));
  EXPECT_EQ(ButtonCommand(127), CommandId(33346));
  EXPECT_EQ(ButtonCommand(143), CommandId(33207));
  EXPECT_EQ(ButtonCommand(144), CommandId{});
  EXPECT_EQ(ButtonCommand(-1), CommandId{});
  std::set<int> commands;
  for (int i = 0; i < kButtonCount; ++i) {
    // A set insert fails on a repeat, so each button must own its command, and ButtonOfCommand
    // must give back the index the command came from.
    EXPECT_TRUE(commands.insert(RawId(ButtonCommand(i))).second) << "button " << i << " shares its command";
    EXPECT_EQ(ButtonOfCommand(ButtonCommand(i)), i);
    EXPECT_FALSE(ButtonLabel(i).empty()) << "button " << i << " has no label";
  }
  EXPECT_EQ(DefaultToolbarLayout(kStandardToolbar).size(), 35u);
  EXPECT_EQ(DefaultToolbarLayout(kHtmlToolbar).size(), 34u);
  EXPECT_EQ(DefaultToolbarLayout(kUserToolbar).size(), 25u);
  EXPECT_TRUE(DefaultToolbarLayout(3).empty());
  EXPECT_EQ(DefaultToolbarLayout(kStandardToolbar).back(), 21) << "context help ends the standard bar";
  EXPECT_EQ(DefaultToolbarLayout(kUserToolbar)[12], 108);
  // Every category starts with the separator; the browser's own buttons and
  // context help are offered nowhere.
  std::set<int> offered;
  ASSERT_EQ(ToolbarCategories().size(), 7u);
  for (int c = 0; c < 7; ++c) {
    const ToolbarLayout items = CategoryItems(c);
    EXPECT_EQ(items.front(), kSeparatorEntry);
    // The leading separator is skipped, and the set keeps each offered button once even when
    // several categories list it.
    offered.insert(items.begin() + 1, items.end());
  }
  for (int hidden : {21, 23, 24, 25, 26, 27, 29, 30, 61, 62, 68}) EXPECT_FALSE(offered.count(hidden)) << hidden;
  // Every catalogue button except the eleven hidden ones must turn up in at least one category.
  EXPECT_EQ(offered.size() + 11, std::size_t(kButtonCount));
  for (int drop : {33146, 12814, 32847, 32857, 32860, 32864, 32874, 32877, 32919, 32923, 33139, 33183})
    EXPECT_TRUE(IsDropDownCommand(CommandId(drop))) << drop;
  EXPECT_FALSE(IsDropDownCommand(CommandId(57603)));
}

struct StoredLayoutCase {
  const char* name;
  std::u16string count;   // empty: no Count entry
  std::u16string button;  // empty: no Button entry
  ToolbarLayout expected; // {99}: the default layout
};

const ToolbarLayout kDefault{99};

TEST_F(ToolbarLayoutTest, StoredLayouts) {
  // Each case stores Count and Button under Buttons\\2, the user bar's section. Button holds four
  // little-endian bytes per entry and ends with FF. In the overflow case, 1073741825 entries times
  // four bytes is 4294967300. That wraps to 4 in 32 bits, which would match the one stored entry,
  // but the case expects the default.
  const std::vector<StoredLayoutCase> cases = {
      {"nothing stored", u"", u"", kDefault},
      {"count 0 with an empty value: an empty bar", u"0", u"FF", {}},
      {"count 3 with 8 bytes", u"3", u"0000000001000000FF", kDefault},
      {"negative count", u"-2", u"FF", kDefault},
      {"count without a value", u"2", u"", kDefault},
      {"odd separators and repeated buttons kept", u"5",
       u"FFFFFFFFFFFFFFFF0200000002000000FFFFFFFFFF", {-1, -1, 2, 2, -1}},
      {"entries outside the catalogue dropped, the rest kept", u"4",
       u"0100000090000000FEFFFFFF8F000000FF", {1, 143}},
      {"a count whose byte size overflows 32 bits", u"1073741825", u"01000000FF", kDefault},
      {"a count above 4096", u"4097", u"FF", kDefault},
      {"a value that is not hex", u"1", u"0100G000FF", kDefault},
  };
  for (const StoredLayoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    IniBuffer ini;
    if (!c.count.empty()) IniStore::SetString(&ini, u"Buttons\\2", u"Count", c.count);
    if (!c.button.empty()) IniStore::SetString(&ini, u"Buttons\\2", u"Button", c.button);
    // The stored value 0100000090000000FEFFFFFF8F000000FF yields 1, 144, -2 and 143. The entries
    // 144 and -2 lie outside the catalogue and are dropped, which leaves {1, 143}.
    const ToolbarLayouts read = ReadToolbarLayouts(&ini);
    // Cases marked with the {99} sentinel are compared with DefaultToolbarLayout(kUserToolbar), so
    // the table never spells out those 25 entries.
    EXPECT_EQ(read[kUserToolbar], c.expected == kDefault ? DefaultToolbarLayout(kUserToolbar) : c.expected);
    EXPECT_EQ(read[kStandardToolbar], DefaultToolbarLayout(kStandardToolbar)) << "the other bars keep their defaults";
  }
}

TEST_F(ToolbarLayoutTest, WrittenLayoutsReadBack) {
  ToolbarLayouts layouts = {ToolbarLayout{}, ToolbarLayout{-1, 0, 143, -1, 143}, DefaultToolbarLayout(kUserToolbar)};
  IniBuffer ini;
  ASSERT_TRUE(WriteToolbarLayouts(&ini, layouts));
  EXPECT_EQ(IniStore::GetString(&ini, u"Buttons\\0", u"Button"), u"FF");
  // Each entry is encoded little-endian: -1 becomes FFFFFFFF, 0 becomes 00000000 and 143 becomes
  // 8F000000, then the FF terminator follows. An empty bar is just FF.
  EXPECT_EQ(IniStore::GetString(&ini, u"Buttons\\1", u"Button"), u"FFFFFFFF000000008F000000FFFFFFFF8F000000FF");
  EXPECT_EQ(IniStore::GetInt(&ini, u"Buttons\\1", u"Count", -1), 5);
  EXPECT_EQ(ReadToolbarLayouts(&ini), layouts);
}

TEST_F(ToolbarLayoutTest, PageButtonsEditTheShownCopy) {
  ToolbarPageModel page({ToolbarLayout{1, 2, 3}, ToolbarLayout{}, ToolbarLayout{5}});
  EXPECT_FALSE(page.Changed());
  // Add inserts before the given row and returns the row that is then selected.
  EXPECT_EQ(page.Add(7, 1), 1) << "before the selected row";
  EXPECT_EQ(page.Shown(), (ToolbarLayout{1, 7, 2, 3}));
  EXPECT_TRUE(page.Changed());
  EXPECT_EQ(page.Add(-1, -1), 4) << "at the end without a selection";
  EXPECT_EQ(page.Add(144, 0), 0) << "no such button: nothing";
  EXPECT_EQ(page.Shown(), (ToolbarLayout{1, 7, 2, 3, -1}));
  EXPECT_EQ(page.MoveUp(0), 0) << "nothing above the top";
  EXPECT_EQ(page.MoveDown(4), 4) << "nothing below the bottom";
  // MoveUp(2) swaps rows 1 and 2, giving {1, 2, 7, 3, -1}. MoveDown(3) then swaps rows 3 and 4,
  // giving {1, 2, 7, -1, 3}.
  EXPECT_EQ(page.MoveUp(2), 1);
  EXPECT_EQ(page.MoveDown(3), 4);
  EXPECT_EQ(page.Shown(), (ToolbarLayout{1, 2, 7, -1, 3}));
  EXPECT_EQ(page.Remove(4), 3) << "the last row goes: the new last is selected";
  EXPECT_EQ(page.Remove(0), 0) << "the selection stays in place";
  EXPECT_EQ(page.Shown(), (ToolbarLayout{2, 7, -1}));
  page.ChooseToolbar(kHtmlToolbar);
  // The HTML bar started empty, and the standard bar's edits stay in its own copy.
  EXPECT_EQ(page.Remove(0), 0) << "an empty list: nothing to remove";
  EXPECT_EQ(page.Copies()[kStandardToolbar], (ToolbarLayout{2, 7, -1}));
  // Reset takes all three copies back to the defaults, not only the shown one.
  page.Reset();
  EXPECT_EQ(page.Copies(), DefaultToolbarLayouts());
  EXPECT_EQ(page.Toolbar(), kHtmlToolbar);
}

TEST_F(ToolbarLayoutTest, PageDrops) {
  ToolbarPageModel page({ToolbarLayout{10, 11, 12, 13}, ToolbarLayout{}, ToolbarLayout{}});
  // DropRow clamps to the existing rows: 9 on four rows gives 3, and -3 gives 0.
  EXPECT_EQ(page.DropRow(9), 3) << "below the last row: before the last row";
  EXPECT_EQ(page.DropRow(-3), 0);
  EXPECT_EQ(page.DropCopy(20, page.DropRow(9)), 3);
  EXPECT_EQ(page.Shown(), (ToolbarLayout{10, 11, 12, 20, 13}));
  // Moves within the list: down, up, and onto itself.
  EXPECT_EQ(page.DropMove(0, 3), 2);
  EXPECT_EQ(page.Shown(), (ToolbarLayout{11, 12, 10, 20, 13}));
  EXPECT_EQ(page.DropMove(4, 1), 1);
  EXPECT_EQ(page.Shown(), (ToolbarLayout{11, 13, 12, 10, 20}));
  EXPECT_EQ(page.DropMove(2, 2), 2);
  EXPECT_EQ(page.Shown(), (ToolbarLayout{11, 13, 12, 10, 20}));
  page.ChooseToolbar(kUserToolbar);
  EXPECT_EQ(page.DropRow(5), 0) << "an empty list: the drop appends";
  EXPECT_EQ(page.DropCopy(-1, 0), 0);
  EXPECT_EQ(page.Shown(), (ToolbarLayout{-1}));
}

TEST_F(ToolbarLayoutTest, DragPayload) {
  const std::u16string payload = ButtonPayload(2);
  EXPECT_EQ(payload.back(), u'\0');
  EXPECT_NE(payload.find(u"\n2"), std::u16string::npos);
  EXPECT_EQ(ParseButtonPayload(payload), 2);
  EXPECT_EQ(ParseButtonPayload(ButtonPayload(-1)), -1);
  // Each of these payloads is rejected: no text, no newline, index 144, a negative other than -1,
  // no digits, trailing junk, eleven digits, and a plus sign.
  const std::vector<std::u16string> bad = {u"", u"Save", u"Save\n144", u"Save\n-2", u"Save\n", u"Save\n1x",
                                           u"Save\n99999999999", u"Save\n+1"};
  for (const std::u16string& p : bad) EXPECT_EQ(ParseButtonPayload(p), std::nullopt) << std::string(p.begin(), p.end());
}

TEST_F(ToolbarLayoutTest, Tooltips) {
  TooltipSources sources;
  sources.templateName = [](int i) -> std::optional<std::string> {
    if (i == 0) return "C++ source";
    return std::nullopt;
  };
  sources.toolName = [](int i) -> std::optional<std::string> {
    if (i == 19) return "Twentieth tool";
    return std::nullopt;
  };
  sources.keyName = [](CommandId id) { return id == CommandId(57603) ? std::string("Ctrl+S") : std::string(); };
  struct Row {
    const char* name;
    int command;
    std::string expected;
  };
  // Command 11459 is tool 0 and 11478 is nineteen further on, so toolName(19) names it. The next
  // command, 11479, is template 0. Unnamed entries fall back to the generic label.
  const std::vector<Row> rows = {
      {"a command with its key", 57603, "保存 (Ctrl+S)"},
      {"a command's own label", 32834, "粗体"},
      {"the first template by its name", 11479, "C++ source"},
      {"a template without an entry", 11480, "模板"},
      {"a user tool without an entry", 11459, "用户工具"},
      {"user tool 20 stays a tool", 11478, "Twentieth tool"},
  };
  for (const Row& r : rows) EXPECT_EQ(ButtonTooltip(CommandId(r.command), sources), r.expected) << r.name;
  sources.toolName = [](int) -> std::optional<std::string> { return std::string(100, 'x'); };
  EXPECT_EQ(ButtonTooltip(CommandId(11459), sources).size(), kMaxTooltipChars) << "cut to 79 characters";
  sources.toolName = [](int) -> std::optional<std::string> {
    std::string s;
    for (int i = 0; i < 90; ++i) s += "字";
    return s;
  };
  // Each repeated character takes three bytes in UTF-8, so the cut keeps 79 whole characters, 237
  // bytes.
  EXPECT_EQ(ButtonTooltip(CommandId(11459), sources).size(), kMaxTooltipChars * 3) << "cut by characters, not bytes";
}

}  // namespace
}  // namespace kastrell
