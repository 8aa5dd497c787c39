// The list of the window list dialog: one item per tab in tab order, each
// carrying its tab index and its text (the path, or the tab name without
// one, " *" added while modified), which items are chosen, and the moves,
// the sort and the copied names. The dialog shows it and acts on the
// windows; this holds the rules.
#pragma once
#include <string>
#include <vector>

namespace kastrell {

struct WindowListEntry {
  std::string path;  // empty: the document has none
  std::string name;  // the tab name
  bool modified = false;
};

struct WindowListItem {
  int tab = 0;       // the tab's index when the list was filled
  std::string text;  // what the list shows
  std::string name;  // the path, or the tab name: what Copy Names copies
};

// The list's modes: full (every button), choose (documents for a command),
// file (paths for a tool argument).
enum class WindowListMode { Full, Choose, File };

class WindowListModel {
 public:
  // One item per entry, in tab order.
  void Fill(const std::vector<WindowListEntry>& entries);
  const std::vector<WindowListItem>& Items() const { return items_; }
  bool OrderChanged() const { return orderChanged_; }

  // Moves the chosen items (positions, rising) one place up or down: nothing
  // when the first is at the top (the last at the bottom). Returns the
  // positions to choose afterwards (the moved items) or the same when
  // nothing moved.
  std::vector<int> MoveUp(const std::vector<int>& chosen);
  std::vector<int> MoveDown(const std::vector<int>& chosen);
  // Sorts by text, comparing UTF-16 units with case; equal texts keep their order.
  void Arrange();
  // The names of the chosen items joined by CR LF.
  std::string CopyNames(const std::vector<int>& chosen) const;
  // Puts the items in a changed order again after a refill (order: tab
  // indexes in list order); ignored unless it lists every item once.
  void SetOrder(const std::vector<int>& order);
  // The tab indexes in list order (what OK makes the tab order).
  std::vector<int> TabOrder() const;
  // The tab indexes of the chosen positions.
  std::vector<int> TabsAt(const std::vector<int>& chosen) const;

 private:
  std::vector<WindowListItem> items_;
  bool orderChanged_ = false;
};

// The position chosen after a close refilled the list: the focused one, or
// the last when the list got shorter; -1 when it is empty.
int PositionAfterClose(int focus, int count);

}  // namespace kastrell
