// The tabs of the document selector: one entry per open document window, in
// display order, which is the one order of the window list, the window
// menu, Save All and the workspace. Each tab names its window, shows its name
// and a state icon; the current tab is the active window's and the previous
// one the tab that was current before it.
//
// A window is an opaque key here: the front end passes its child window.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace kastrell {

// The state icons of a tab.
enum class TabState : int { Plain = 0, Modified = 1, OtherKind = 2, ReadOnly = 3 };

struct Tab {
  const void* window = nullptr;
  std::string name;
  TabState state = TabState::Plain;
};

class TabList {
 public:
  const std::vector<Tab>& Tabs() const { return tabs_; }
  int Count() const { return int(tabs_.size()); }
  // The tab of a window; -1 when it has none.
  int IndexOf(const void* window) const;
  const void* WindowAt(int index) const;

  // Appends a tab; false (and nothing changes) when the window has one.
  bool AddTab(const void* window, std::string name, TabState state);
  // Removes the window's tab; the current and previous index follow the
  // tabs after it, and become -1 when they named the removed tab.
  bool RemoveTab(const void* window);
  // False when the window has no tab or nothing changed.
  bool SetTabState(const void* window, TabState state);
  bool SetTabName(const void* window, std::string name);
  // The window became active: its tab is current, the one before is the
  // previous tab. False when the window has no tab.
  bool ActivateTab(const void* window);

  int Current() const { return current_; }
  int Previous() const { return previous_; }
  void SetPrevious(int index) { previous_ = index >= 0 && index < Count() ? index : -1; }

  // Moves the tab at from to position to (the tabs between move up or
  // down); false when either is outside the list or they are equal.
  bool Move(int from, int to);
  // Puts the tabs in a new order: order[k] is the old index of the tab that
  // goes to position k, a permutation of 0 .. Count() - 1 (anything else is
  // refused). The current and previous index follow their tabs.
  bool Reorder(const std::vector<int>& order);

 private:
  std::vector<Tab> tabs_;
  int current_ = -1;
  int previous_ = -1;
};

}  // namespace kastrell
