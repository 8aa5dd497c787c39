// The document selector's settings and geometry: how wide the tabs are, how
// many go in a row, how many rows the strip uses and when it turns pages
// instead; where each tab lies and which tab a point hits. Pure arithmetic
// over the strip's width, its font's measures and the tab count, so the
// front end only draws what this computes.
#pragma once
#include <optional>

namespace kastrell {

// Section "Tool Option" of the main settings file, read when the selector is made.
struct SelectorSettings {
  int minChars = 7;          // "Min": the narrowest tab, in average character widths (5 .. 50)
  int maxChars = 18;         // "Max": the widest tab (5 .. 50, never below Min)
  int rows = 1;              // "Rows": the most rows of tabs (1 .. 10)
  bool middleButton = true;  // "Middle button": a middle click closes the tab's window
  bool focus = false;        // "Focus": the current tab's name in blue
  bool top = false;          // "Top Selector": the strip above the documents
  friend bool operator==(const SelectorSettings&, const SelectorSettings&) = default;
};

// Min and Max to 5 .. 50 with Max at least Min, Rows to 1 .. 10: a stored
// Rows of 0 or a Max below Min would break the layout.
SelectorSettings ClampSelectorSettings(SelectorSettings s);
SelectorSettings ReadSelectorSettings();
// Writes every key (the settings page's OK).
void WriteSelectorSettings(const SelectorSettings& s);

inline constexpr int kSelectorButtonWidth = 25;   // the project button area at the left
inline constexpr int kSelectorSpinnerWidth = 14;  // the page spinner at the right
inline constexpr int kSelectorSeparatorX = 24;    // the two-line separator at 24 and 25

// The selector font's average character width and height.
struct SelectorMeasures {
  int charWidth = 7;
  int height = 13;
  int MinTabWidth(const SelectorSettings& s) const { return s.minChars * charWidth + 12; }
  int MaxTabWidth(const SelectorSettings& s) const { return s.maxChars * charWidth + 12; }
  int RowHeight() const { return height + 8; }
  int BarHeight(int rows) const { return (height + 6) * rows + 2; }
};

struct SelectorLayout {
  int tabWidth = 0;
  int perRow = 1;
  int rows = 1;       // rows in use
  int lastPage = 0;   // page count - 1
  int page = 0;       // the page shown
  bool spinner = false;
  friend bool operator==(const SelectorLayout&, const SelectorLayout&) = default;
};

// The layout after a change of the tab count n, the client width or the
// font, from the layout before (its rows, spinner and page carry over).
// rowsChanged (when given) tells whether the strip's height changed.
SelectorLayout LayOutSelector(const SelectorLayout& before, const SelectorSettings& s, const SelectorMeasures& m,
                              int clientWidth, int n, bool* rowsChanged = nullptr);

struct TabRect {
  int left = 0, top = 0, width = 0, height = 0;
  bool Contains(int x, int y) const { return x >= left && x < left + width && y >= top && y < top + height; }
  friend bool operator==(const TabRect&, const TabRect&) = default;
};

// The tab's rectangle; nullopt when it is not on the page shown. The edge
// kept free is at the top of a strip above the documents, else at the bottom.
std::optional<TabRect> TabRectOf(const SelectorLayout& l, const SelectorMeasures& m, int index, int n, bool top);
// The tab under a point; nullopt when none.
std::optional<int> HitTestTab(const SelectorLayout& l, const SelectorMeasures& m, int x, int y, int n, bool top);
// The page that shows tab index.
int PageOfTab(const SelectorLayout& l, int index);

}  // namespace kastrell
