/*
 * Holds the rows of the window list as items that keep the tab index they were filled from. Moves
 * and sorts then change only their order, and TabOrder reads the new tab order back. Fill runs
 * first. MoveUp, MoveDown, Arrange and SetOrder reorder items_ and set orderChanged_, while
 * CopyNames and TabsAt turn chosen row positions into names or tab indexes.
 */
#include "side/WindowListModel.h"

#include <algorithm>
#include <utility>

#include "platform/Utf.h"

namespace kastrell {

void WindowListModel::Fill(const std::vector<WindowListEntry>& entries) {
  items_.clear();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const WindowListEntry& e = entries[i];
    // A document with a path shows and copies the path. With no path, a modified entry named
    // "a.txt" gets the text "a.txt *" and the name "a.txt".
    const std::string& name = e.path.empty() ? e.name : e.path;
    items_.push_back(WindowListItem{int(i), name + (e.modified ? " *" : ""), name});
  }
}

std::vector<int> WindowListModel::MoveUp(const std::vector<int>& chosen) {
  // Only the ends of chosen are checked, so it must be rising. Swapping upward in that order keeps
  // adjacent choices together: {2,3} moves the items at 2 and 3 to 1 and 2.
  if (chosen.empty() || chosen.front() <= 0 || chosen.back() >= int(items_.size())) return chosen;
  std::vector<int> moved;
  for (int p : chosen) {
    std::swap(items_[std::size_t(p)], items_[std::size_t(p - 1)]);
    moved.push_back(p - 1);
  }
  orderChanged_ = true;
  return moved;
}

std::vector<int> WindowListModel::MoveDown(const std::vector<int>& chosen) {
  if (chosen.empty() || chosen.front() < 0 || chosen.back() + 1 >= int(items_.size())) return chosen;
  std::vector<int> moved;
  // Walking from the last chosen position means no item that has already moved down is swapped
  // again. Inserting at the front keeps moved rising.
  for (auto it = chosen.rbegin(); it != chosen.rend(); ++it) {
    std::swap(items_[std::size_t(*it)], items_[std::size_t(*it + 1)]);
    moved.insert(moved.begin(), *it + 1);
  }
  orderChanged_ = true;
  return moved;
}

void WindowListModel::Arrange() {
  std::stable_sort(items_.begin(), items_.end(), [](const WindowListItem& a, const WindowListItem& b) {
    return Utf8ToUtf16(a.text) < Utf8ToUtf16(b.text);
  });
  orderChanged_ = true;
}

std::string WindowListModel::CopyNames(const std::vector<int>& chosen) const {
  std::string out;
  for (int p : chosen) {
    if (p < 0 || p >= int(items_.size())) continue;
    if (!out.empty()) out += "\r\n";
    out += items_[std::size_t(p)].name;
  }
  return out;
}

void WindowListModel::SetOrder(const std::vector<int>& order) {
  if (order.size() != items_.size()) return;
  std::vector<WindowListItem> next;
  for (int tab : order) {
    auto it = std::find_if(items_.begin(), items_.end(), [tab](const WindowListItem& i) { return i.tab == tab; });
    if (it == items_.end()) return;
    next.push_back(*it);
  }
  std::vector<int> sorted = order;
  std::sort(sorted.begin(), sorted.end());
  // The duplicate test comes after the lookups, and either failure returns before items_ is
  // assigned. A short order, an unknown tab or a repeated tab leaves the list as it was.
  if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) return;
  items_ = std::move(next);
  orderChanged_ = true;
}

std::vector<int> WindowListModel::TabOrder() const {
  std::vector<int> order;
  for (const WindowListItem& i : items_) order.push_back(i.tab);
  return order;
}

std::vector<int> WindowListModel::TabsAt(const std::vector<int>& chosen) const {
  std::vector<int> tabs;
  for (int p : chosen)
    if (p >= 0 && p < int(items_.size())) tabs.push_back(items_[std::size_t(p)].tab);
  return tabs;
}

int PositionAfterClose(int focus, int count) {
  if (count <= 0) return -1;
  // With five rows left and focus 5, the result is 4.
  return std::clamp(focus, 0, count - 1);
}

}  // namespace kastrell
