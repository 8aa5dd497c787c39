/*
 * Reads, clamps and writes the selector settings, then lays out the strip from them, the font
 * measures, the client width and the tab count. TabRectOf, HitTestTab and PageOfTab only read the
 * resulting layout, so each depends on the last LayOutSelector call. The spinner, page and rows
 * carry over from the layout before.
 */
#include "side/SelectorLayout.h"

#include <algorithm>

#include "app/IniFiles.h"

namespace kastrell {

namespace {

constexpr std::u16string_view kSection = u"Tool Option";
constexpr int kEdge = 2;  // the small edge a tab leaves free

}  // namespace

SelectorSettings ClampSelectorSettings(SelectorSettings s) {
  s.minChars = std::clamp(s.minChars, 5, 50);
  // Max is clamped after Min and with Min as its floor: a stored Min 20 and Max 10 gives Max 20.
  s.maxChars = std::clamp(s.maxChars, s.minChars, 50);
  s.rows = std::clamp(s.rows, 1, 10);
  return s;
}

SelectorSettings ReadSelectorSettings() {
  SelectorSettings s;
  s.minChars = GetIniInt(kMainIni, kSection, u"Min", 7);
  s.maxChars = GetIniInt(kMainIni, kSection, u"Max", 18);
  s.rows = GetIniInt(kMainIni, kSection, u"Rows", 1);
  s.middleButton = GetIniInt(kMainIni, kSection, u"Middle button", 1) != 0;
  s.focus = GetIniInt(kMainIni, kSection, u"Focus", 0) != 0;
  s.top = GetIniInt(kMainIni, kSection, u"Top Selector", 0) != 0;
  return ClampSelectorSettings(s);
}

void WriteSelectorSettings(const SelectorSettings& s) {
  SetIniInt(kMainIni, kSection, u"Min", s.minChars);
  SetIniInt(kMainIni, kSection, u"Max", s.maxChars);
  SetIniInt(kMainIni, kSection, u"Rows", s.rows);
  SetIniInt(kMainIni, kSection, u"Middle button", s.middleButton ? 1 : 0);
  SetIniInt(kMainIni, kSection, u"Focus", s.focus ? 1 : 0);
  SetIniInt(kMainIni, kSection, u"Top Selector", s.top ? 1 : 0);
}

SelectorLayout LayOutSelector(const SelectorLayout& before, const SelectorSettings& raw, const SelectorMeasures& m,
                              int clientWidth, int n, bool* rowsChanged) {
  const SelectorSettings s = ClampSelectorSettings(raw);
  SelectorLayout l = before;
  // Both widths are at least 1, so the divisions below cannot divide by zero; with charWidth 7 and
  // Min 7 the narrowest tab is 7*7+12 = 61.
  const int minWidth = std::max(1, m.MinTabWidth(s));
  const int maxWidth = std::max(minWidth, m.MaxTabWidth(s));
  auto usable = [&](bool spinner) { return std::max(0, clientWidth - (spinner ? kSelectorSpinnerWidth : 0) - kSelectorButtonWidth); };
  int w = usable(l.spinner);
  int perRowMin = std::max(1, w / minWidth);
  int capacity = perRowMin * s.rows;
  if (n > capacity) {
    if (!l.spinner) {
      // The spinner takes its room from the tabs.
      l.spinner = true;
      w = usable(true);
      perRowMin = std::max(1, w / minWidth);
      capacity = perRowMin * s.rows;
    }
    // The page count is the ceiling of n / capacity: with capacity 4, n 10 gives lastPage 2 and n
    // 8 gives lastPage 1. The page shown is clamped into the new range.
    l.lastPage = n / capacity - (n % capacity == 0 ? 1 : 0);
    l.page = std::clamp(l.page, 0, l.lastPage);
  } else if (l.spinner) {
    l.spinner = false;
    l.lastPage = 0;
    l.page = 0;
    w = usable(false);
  }
  const int rowsBefore = before.rows;
  if (n > 0) {
    if (!l.spinner) {
      const int perRowMax = std::max(1, w / maxWidth);
      // Rows are the ceiling of n / perRowMax within 1 .. s.rows: width 300 and Max 18 (138
      // pixels) give 2 per row, so 5 tabs want 3 rows, clamped to a Rows of 2.
      l.rows = std::clamp((n + perRowMax - 1) / perRowMax, 1, s.rows);
      l.tabWidth = maxWidth;
      if (n > perRowMax * l.rows) {
        // Every row is in use: the tabs narrow. The fewest tabs per row that
        // hold them all; failing that, an even share, never beyond the strip.
        const int perRowMinNow = std::max(1, w / minWidth);
        // Tracing 5 tabs, 2 rows, width 300, Min 61: perRowMinNow is 4, and d 3 passes (4 < 5 <=
        // 6), so the tabs get 300/3 = 100 pixels.
        int d = perRowMax + 1;
        while (d <= perRowMinNow && !((d - 1) * l.rows < n && n <= d * l.rows)) ++d;
        if (d > perRowMinNow) d = (n + l.rows - 1) / l.rows;
        l.tabWidth = std::clamp(w / std::max(1, d), minWidth, maxWidth);
      }
    } else {
      // While paging, every allowed row is used at the narrowest width, so a page holds the most
      // tabs.
      l.rows = s.rows;
      l.tabWidth = minWidth;
    }
    // perRow follows the chosen width, not d: 300 / 100 gives 3 per row.
    l.perRow = std::max(1, w / std::max(1, l.tabWidth));
  } else {
    // With no tabs, one row of the widest width.
    l.rows = 1;
    l.tabWidth = maxWidth;
    l.perRow = std::max(1, w / maxWidth);
  }
  if (rowsChanged) *rowsChanged = l.rows != rowsBefore;
  return l;
}

int PageOfTab(const SelectorLayout& l, int index) {
  const int perPage = std::max(1, l.perRow * l.rows);
  // Without the spinner every tab is on page 0.
  return l.spinner ? std::clamp(index / perPage, 0, l.lastPage) : 0;
}

std::optional<TabRect> TabRectOf(const SelectorLayout& l, const SelectorMeasures& m, int index, int n, bool top) {
  if (index < 0 || index >= n) return std::nullopt;
  const int perPage = std::max(1, l.perRow * l.rows);
  // k is the index within the shown page; a tab on another page gives nullopt.
  const int k = index - (l.spinner ? l.page : 0) * perPage;
  if (k < 0 || k >= perPage) return std::nullopt;
  const int row = k / std::max(1, l.perRow), column = k % std::max(1, l.perRow);
  TabRect r;
  r.left = kSelectorButtonWidth + column * l.tabWidth;
  r.width = l.tabWidth;
  r.height = m.RowHeight() - kEdge;
  // Rows overlap: each after the first is moved up by 2 pixels per row.
  r.top = row * m.RowHeight() - 2 * row + (top ? kEdge : 0);
  return r;
}

std::optional<int> HitTestTab(const SelectorLayout& l, const SelectorMeasures& m, int x, int y, int n, bool top) {
  // Later rows are drawn over earlier ones where they overlap: they hit first.
  for (int i = n - 1; i >= 0; --i)
    if (std::optional<TabRect> r = TabRectOf(l, m, i, n, top); r && r->Contains(x, y)) return i;
  // A point in the button area, in a gap or past the last tab hits nothing.
  return std::nullopt;
}

}  // namespace kastrell
