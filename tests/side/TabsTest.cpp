// The tab list, the selector's layout and hit test, the window commands'
// rules and the window list's model, with a fixed-width font.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/WindowCommands.h"
#include "platform/Utf.h"
#include "side/SelectorLayout.h"
#include "side/TabList.h"
#include "side/WindowListModel.h"

namespace kastrell {
namespace {

// Four windows as keys.
const int kA = 0, kB = 0, kC = 0, kD = 0;
const void* const A = &kA;
const void* const B = &kB;
const void* const C = &kC;
const void* const D = &kD;

std::vector<std::string> Names(const TabList& l) {
  std::vector<std::string> out;
  for (const Tab& t : l.Tabs()) out.push_back(t.name);
  return out;
}

TabList FourTabs() {
  TabList l;
  l.AddTab(A, "a", TabState::Plain);
  l.AddTab(B, "b", TabState::Modified);
  l.AddTab(C, "c", TabState::ReadOnly);
  l.AddTab(D, "d", TabState::Plain);
  return l;
}

TEST(TabList, AddRemoveStateNameAndTheCurrentAndPreviousIndex) {
  TabList l = FourTabs();
  EXPECT_FALSE(l.AddTab(B, "again", TabState::Plain));  // a window has one tab
  EXPECT_EQ(Names(l), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_TRUE(l.SetTabState(A, TabState::Modified));
  EXPECT_FALSE(l.SetTabState(A, TabState::Modified));
  EXPECT_TRUE(l.SetTabName(D, "d2"));
  EXPECT_EQ(l.Tabs()[3].name, "d2");
  l.ActivateTab(B);
  l.ActivateTab(D);
  EXPECT_EQ(l.Current(), 3);
  EXPECT_EQ(l.Previous(), 1);
  // Removing a tab before both moves them down; removing the previous clears it.
  EXPECT_TRUE(l.RemoveTab(A));
  EXPECT_EQ(l.Current(), 2);
  EXPECT_EQ(l.Previous(), 0);
  EXPECT_TRUE(l.RemoveTab(B));
  EXPECT_EQ(l.Current(), 1);
  EXPECT_EQ(l.Previous(), -1);
  EXPECT_FALSE(l.RemoveTab(B));
  EXPECT_FALSE(l.SetTabName(B, "x"));
  EXPECT_FALSE(l.ActivateTab(B));
}

TEST(TabList, MovesAndReordersKeepCurrentAndPreviousOnTheirTabs) {
  TabList l = FourTabs();
  l.ActivateTab(A);
  l.ActivateTab(C);
  // Dropping the current tab on the first makes it the first.
  EXPECT_TRUE(l.Move(2, 0));
  EXPECT_EQ(Names(l), (std::vector<std::string>{"c", "a", "b", "d"}));
  EXPECT_EQ(l.Current(), 0);
  EXPECT_EQ(l.Previous(), 1);
  EXPECT_TRUE(l.Move(0, 3));
  EXPECT_EQ(Names(l), (std::vector<std::string>{"a", "b", "d", "c"}));
  EXPECT_EQ(l.Current(), 3);
  EXPECT_FALSE(l.Move(1, 1));
  EXPECT_FALSE(l.Move(0, 4));  // an index that no longer exists moves nothing
  EXPECT_FALSE(l.Move(-1, 0));
  EXPECT_FALSE(l.Reorder({0, 0, 1, 2}));
  EXPECT_FALSE(l.Reorder({0, 1}));
  EXPECT_TRUE(l.Reorder({3, 2, 1, 0}));
  EXPECT_EQ(Names(l), (std::vector<std::string>{"c", "d", "b", "a"}));
  EXPECT_EQ(l.Current(), 0);
  EXPECT_EQ(l.Previous(), 3);
}

// Character width 7 and height 13: tabs of 61 to 138 pixels, rows of 21;
// a client width of 577 leaves 552 pixels: 4 widest or 9 narrowest tabs.
constexpr SelectorMeasures kFixed{7, 13};
constexpr int kClient = 25 + 552;

struct LayoutRow {
  int n;
  int tabWidth, perRow, rows;
  bool spinner;
  int lastPage;
  bool rowsChanged;
};

void Walk(const SelectorSettings& s, const std::vector<LayoutRow>& rows) {
  SelectorLayout l;
  for (const LayoutRow& r : rows) {
    bool changed = false;
    l = LayOutSelector(l, s, kFixed, kClient, r.n, &changed);
    SCOPED_TRACE("n = " + std::to_string(r.n));
    EXPECT_EQ(l.tabWidth, r.tabWidth);
    EXPECT_EQ(l.perRow, r.perRow);
    EXPECT_EQ(l.rows, r.rows);
    EXPECT_EQ(l.spinner, r.spinner);
    EXPECT_EQ(l.lastPage, r.lastPage);
    EXPECT_EQ(changed, r.rowsChanged);
  }
}

TEST(SelectorLayout, OneRowNarrowsThenTurnsPagesAndBack) {
  SelectorSettings s;  // Rows 1, Min 7, Max 18
  Walk(s, {
              {1, 138, 4, 1, false, 0, false},
              {4, 138, 4, 1, false, 0, false},
              {5, 110, 5, 1, false, 0, false},  // narrowing: 552 / 5
              {8, 69, 8, 1, false, 0, false},
              {9, 61, 9, 1, false, 0, false},   // the narrowest
              {10, 61, 8, 1, true, 1, false},   // the spinner takes 14 pixels: 8 a page
              {16, 61, 8, 1, true, 1, false},   // an exact multiple: still two pages
              {17, 61, 8, 1, true, 2, false},
              {9, 61, 8, 1, true, 1, false},
              {8, 69, 8, 1, false, 0, false},   // fits again: the spinner goes
              {0, 138, 4, 1, false, 0, false},
          });
}

TEST(SelectorLayout, ThreeRowsAddRowsBeforeNarrowing) {
  SelectorSettings s;
  s.rows = 3;
  Walk(s, {
              {4, 138, 4, 1, false, 0, false},
              {5, 138, 4, 2, false, 0, true},   // a new row: the window lays out again
              {9, 138, 4, 3, false, 0, true},
              {12, 138, 4, 3, false, 0, false},
              {13, 110, 5, 3, false, 0, false},  // all rows used: now narrower
              {27, 61, 9, 3, false, 0, false},
              {28, 61, 8, 3, true, 1, false},
              {3, 138, 4, 1, false, 0, true},
          });
}

TEST(SelectorLayout, StoredValuesOutsideTheirRangesAreClamped) {
  SelectorSettings s;
  s.rows = 0;  // would divide by zero
  s.minChars = 2;
  s.maxChars = 99;
  EXPECT_EQ(ClampSelectorSettings(s).rows, 1);
  EXPECT_EQ(ClampSelectorSettings(s).minChars, 5);
  EXPECT_EQ(ClampSelectorSettings(s).maxChars, 50);
  s.minChars = 30;
  s.maxChars = 10;  // Max never below Min
  EXPECT_EQ(ClampSelectorSettings(s).maxChars, 30);
  s.rows = 40;
  EXPECT_EQ(ClampSelectorSettings(s).rows, 10);
  // The layout itself takes the raw values safely.
  SelectorSettings zero;
  zero.rows = 0;
  const SelectorLayout l = LayOutSelector({}, zero, kFixed, kClient, 20);
  EXPECT_EQ(l.rows, 1);
  EXPECT_TRUE(l.spinner);
  // A strip narrower than the button area still lays out.
  const SelectorLayout narrow = LayOutSelector({}, SelectorSettings{}, kFixed, 10, 3);
  EXPECT_EQ(narrow.perRow, 1);
  EXPECT_TRUE(narrow.spinner);
}

TEST(SelectorLayout, NoFittingRowCountGivesAnEvenShareInsideTheStrip) {
  // However the tabs narrow, they stay inside the strip.
  SelectorSettings s;
  s.rows = 2;
  SelectorLayout l = LayOutSelector({}, s, kFixed, kClient, 7);
  EXPECT_LE(l.tabWidth * l.perRow, 552);
  // With 13 tabs in two rows: d = 7 (6 * 2 < 13 <= 14): 552 / 7 = 78.
  l = LayOutSelector({}, s, kFixed, kClient, 13);
  EXPECT_EQ(l.tabWidth, 78);
  EXPECT_EQ(l.perRow, 7);
  for (int i = 0; i < 13; ++i) {
    const std::optional<TabRect> r = TabRectOf(l, kFixed, i, 13, false);
    ASSERT_TRUE(r);
    EXPECT_LE(r->left + r->width, kClient);
  }
}

TEST(SelectorLayout, RectanglesAndHitTest) {
  SelectorSettings s;
  s.rows = 2;
  const SelectorLayout l = LayOutSelector({}, s, kFixed, kClient, 6);  // 4 + 2 at 138
  ASSERT_EQ(l.perRow, 4);
  struct Row {
    int index;
    bool top;
    TabRect rect;
  } rows[] = {
      {0, false, {25, 0, 138, 19}},
      {3, false, {25 + 3 * 138, 0, 138, 19}},
      {5, false, {25 + 138, 19, 138, 19}},  // the second row moved up by 2
      {0, true, {25, 2, 138, 19}},          // the free edge at the top
      {5, true, {25 + 138, 21, 138, 19}},
  };
  for (const Row& r : rows) EXPECT_EQ(TabRectOf(l, kFixed, r.index, 6, r.top), r.rect) << r.index;
  EXPECT_FALSE(TabRectOf(l, kFixed, 6, 6, false));
  EXPECT_EQ(HitTestTab(l, kFixed, 30, 5, 6, false), 0);
  EXPECT_EQ(HitTestTab(l, kFixed, 25 + 138 + 5, 25, 6, false), 5);
  EXPECT_EQ(HitTestTab(l, kFixed, 25 + 138 + 5, 18, 6, false), 1);  // the rows meet without a gap
  EXPECT_EQ(HitTestTab(l, kFixed, 25 + 138 + 5, 19, 6, false), 5);
  EXPECT_FALSE(HitTestTab(l, kFixed, 10, 5, 6, false));             // the project button
  EXPECT_FALSE(HitTestTab(l, kFixed, 25 + 3 * 138 + 5, 25, 6, false));  // beyond the last tab
}

TEST(SelectorLayout, PagesShowTheirOwnTabs) {
  SelectorLayout l = LayOutSelector({}, SelectorSettings{}, kFixed, kClient, 20);  // 8 a page, 3 pages
  ASSERT_TRUE(l.spinner);
  EXPECT_EQ(l.lastPage, 2);
  EXPECT_EQ(PageOfTab(l, 17), 2);
  l.page = 2;
  EXPECT_FALSE(TabRectOf(l, kFixed, 15, 20, false));
  EXPECT_EQ(TabRectOf(l, kFixed, 16, 20, false)->left, 25);
  EXPECT_EQ(HitTestTab(l, kFixed, 30, 3, 20, false), 16);
}

// ---------------------------------------------------------------- window commands

TEST(WindowCommands, NextAndPreviousWrap) {
  EXPECT_EQ(NextTab(2, 3), 0);
  EXPECT_EQ(NextTab(0, 3), 1);
  EXPECT_EQ(PreviousTab(0, 3), 2);
  EXPECT_EQ(PreviousTab(2, 3), 1);
  EXPECT_EQ(NextTab(0, 1), 0);  // one window: itself
  EXPECT_EQ(PreviousTab(0, 1), 0);
  EXPECT_FALSE(NextTab(-1, 0));
  EXPECT_FALSE(PreviousTab(-1, 0));
}

TEST(WindowCommands, ThreeCtrlTabStepsThenLastVisitedReturnsToTheStart) {
  TabList l = FourTabs();
  l.ActivateTab(A);
  WindowCycle cycle;
  for (int step = 0; step < 3; ++step) {
    cycle.Step(l.Current());
    l.ActivateTab(l.WindowAt(*NextTab(l.Current(), l.Count())));
  }
  EXPECT_EQ(l.Current(), 3);
  EXPECT_EQ(l.Previous(), 2);
  // Ctrl released: the start becomes the previous tab.
  if (std::optional<int> start = cycle.End()) l.SetPrevious(*start);
  EXPECT_FALSE(cycle.Running());
  EXPECT_FALSE(cycle.End());
  // Last visited window.
  l.ActivateTab(l.WindowAt(l.Previous()));
  EXPECT_EQ(l.Current(), 0);
}

TEST(WindowCommands, FindWindowAnyCaseCurrentLastEmptyAnswer) {
  const std::vector<std::string> titles{"ReadMe.txt", "a.c", "README.md", "b.c"};
  EXPECT_EQ(FindWindow(titles, 2, "readme"), 0);  // after the current, wrapping
  EXPECT_EQ(FindWindow(titles, 0, "rEaDmE"), 2);
  EXPECT_EQ(FindWindow({"x", "readme"}, 1, "readme"), 1);  // the current one last
  EXPECT_EQ(FindWindow(titles, 1, ""), 2);                 // empty: the next window
  EXPECT_EQ(FindWindow(titles, 3, ""), 0);
  EXPECT_FALSE(FindWindow(titles, 1, "nothing"));
  EXPECT_FALSE(FindWindow({}, -1, "a"));
  EXPECT_EQ(FindWindow({"Ärger.txt"}, 0, "ä"), 0);
}

int SixPixelsPerCharacter(const std::string& s) { return 6 * int(Utf8ToUtf16(s).size()); }

TEST(WindowCommands, TheMenuListsTenWindowsCutsNamesAndDoublesAmpersands) {
  std::vector<std::string> names;
  for (int i = 0; i < 12; ++i) names.push_back("w" + std::to_string(i));
  const std::vector<WindowMenuItem> items = WindowMenuItems(names, 4, SixPixelsPerCharacter);
  ASSERT_EQ(items.size(), 10u);
  EXPECT_EQ(items[0].label, "&1 w0");
  EXPECT_EQ(items[8].label, "&9 w8");
  EXPECT_EQ(items[9].label, "&0 w9");
  EXPECT_EQ(RawId(items[9].command), 4510);
  EXPECT_TRUE(items[4].checked);
  EXPECT_FALSE(items[3].checked);

  const std::string wide(30, 'x');  // 180 pixels: 20 characters fit
  EXPECT_EQ(WindowMenuItems({wide}, 0, SixPixelsPerCharacter)[0].label, "&1 " + std::string(20, 'x') + "...");
  EXPECT_EQ(WindowMenuItems({"R&D notes"}, 0, SixPixelsPerCharacter)[0].label, "&1 R&&D notes");
  // Characters outside the basic plane are cut whole, never half a pair.
  std::string faces;
  for (int i = 0; i < 30; ++i) faces += "\xF0\x9F\x98\x80";
  const std::string cut = FitMenuName(faces, SixPixelsPerCharacter, 120);
  EXPECT_EQ(cut, faces.substr(0, 10 * 4) + "...");
  EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(cut)), cut);
}

TEST(WindowCommands, CloseAllGoesOnPastACancelledQuestion) {
  std::vector<std::string> open{"one", "two", "three"};
  std::vector<std::string> asked;
  const bool all = CloseInTabOrder([&] { return int(open.size()); },
                                   [&](int i) {
                                     asked.push_back(open[std::size_t(i)]);
                                     if (open[std::size_t(i)] == "two") return false;  // cancelled
                                     open.erase(open.begin() + i);
                                     return true;
                                   });
  EXPECT_FALSE(all);
  EXPECT_EQ(asked, (std::vector<std::string>{"one", "two", "three"}));
  EXPECT_EQ(open, (std::vector<std::string>{"two"}));
  EXPECT_TRUE(CloseInTabOrder([&] { return int(open.size()); }, [&](int i) {
    open.erase(open.begin() + i);
    return true;
  }));
  EXPECT_TRUE(open.empty());
}

// ---------------------------------------------------------------- the window list

WindowListModel ListOf(std::vector<WindowListEntry> entries) {
  WindowListModel m;
  m.Fill(entries);
  return m;
}

std::vector<std::string> Texts(const WindowListModel& m) {
  std::vector<std::string> out;
  for (const WindowListItem& i : m.Items()) out.push_back(i.text);
  return out;
}

TEST(WindowListModel, ItemsMovesAtTheEndsArrangeAndCopy) {
  WindowListModel m = ListOf({{"/d/b.c", "b.c", true}, {"", "untitled1", false}, {"/d/a.c", "a.c", false}});
  EXPECT_EQ(Texts(m), (std::vector<std::string>{"/d/b.c *", "untitled1", "/d/a.c"}));
  // The first item cannot go up, the last two cannot go down.
  EXPECT_EQ(m.MoveUp({0}), (std::vector<int>{0}));
  EXPECT_EQ(m.MoveDown({1, 2}), (std::vector<int>{1, 2}));
  EXPECT_FALSE(m.OrderChanged());
  EXPECT_EQ(m.MoveDown({0, 1}), (std::vector<int>{1, 2}));
  EXPECT_EQ(Texts(m), (std::vector<std::string>{"/d/a.c", "/d/b.c *", "untitled1"}));
  EXPECT_TRUE(m.OrderChanged());
  EXPECT_EQ(m.MoveUp({2}), (std::vector<int>{1}));
  EXPECT_EQ(m.TabOrder(), (std::vector<int>{2, 1, 0}));
  EXPECT_EQ(m.CopyNames({0, 1}), "/d/a.c\r\nuntitled1");
  EXPECT_EQ(m.CopyNames({}), "");

  WindowListModel sorted = ListOf({{"/z", "z", false}, {"/B", "B", false}, {"/a", "a", false}, {"/B", "B", false}});
  sorted.Arrange();  // by UTF-16 units with case: upper case first; equal texts keep tab order
  EXPECT_EQ(sorted.TabOrder(), (std::vector<int>{1, 3, 2, 0}));
  EXPECT_TRUE(sorted.OrderChanged());
  EXPECT_EQ(sorted.TabsAt({0, 3, 9}), (std::vector<int>{1, 0}));
}

TEST(WindowListModel, ThePositionAfterAClose) {
  EXPECT_EQ(PositionAfterClose(1, 3), 1);
  EXPECT_EQ(PositionAfterClose(4, 3), 2);  // the list got shorter: the last
  EXPECT_EQ(PositionAfterClose(0, 0), -1);
}

}  // namespace
}  // namespace kastrell
