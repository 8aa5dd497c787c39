/*
 * Keeps the ordered tabs with their windows, names and states, plus the current and previous
 * indices. Each change reports whether anything changed, and removal and reordering carry both
 * indices along with their tabs.
 */
#include "side/TabList.h"

#include <algorithm>
#include <utility>

namespace kastrell {

int TabList::IndexOf(const void* window) const {
  for (std::size_t i = 0; i < tabs_.size(); ++i)
    if (tabs_[i].window == window) return int(i);
  return -1;
}

const void* TabList::WindowAt(int index) const {
  return index >= 0 && index < Count() ? tabs_[std::size_t(index)].window : nullptr;
}

bool TabList::AddTab(const void* window, std::string name, TabState state) {
  // A null or already listed window is refused, so a window has at most one tab.
  if (!window || IndexOf(window) >= 0) return false;
  tabs_.push_back(Tab{window, std::move(name), state});
  return true;
}

bool TabList::RemoveTab(const void* window) {
  const int i = IndexOf(window);
  if (i < 0) return false;
  tabs_.erase(tabs_.begin() + i);
  // Later indices shift down by one and the removed one becomes -1: removing tab 1 turns a current
  // 3 into 2.
  auto follow = [i](int& index) {
    if (index == i) index = -1;
    else if (index > i) --index;
  };
  follow(current_);
  follow(previous_);
  return true;
}

bool TabList::SetTabState(const void* window, TabState state) {
  const int i = IndexOf(window);
  if (i < 0 || tabs_[std::size_t(i)].state == state) return false;
  tabs_[std::size_t(i)].state = state;
  return true;
}

bool TabList::SetTabName(const void* window, std::string name) {
  const int i = IndexOf(window);
  if (i < 0 || tabs_[std::size_t(i)].name == name) return false;
  tabs_[std::size_t(i)].name = std::move(name);
  return true;
}

bool TabList::ActivateTab(const void* window) {
  const int i = IndexOf(window);
  if (i < 0) return false;
  if (i != current_) {
    previous_ = current_;
    current_ = i;
  }
  return true;
}

bool TabList::Move(int from, int to) {
  if (from < 0 || to < 0 || from >= Count() || to >= Count() || from == to) return false;
  // Tab taken out at from and put back at to: with 4 tabs, from 0 to 2 gives the order 1, 2, 0, 3.
  std::vector<int> order(tabs_.size());
  for (int k = 0; k < Count(); ++k) order[std::size_t(k)] = k;
  const int moved = order[std::size_t(from)];
  order.erase(order.begin() + from);
  order.insert(order.begin() + to, moved);
  return Reorder(order);
}

bool TabList::Reorder(const std::vector<int>& order) {
  // order must be a permutation of 0 .. count-1; otherwise nothing changes.
  if (order.size() != tabs_.size()) return false;
  std::vector<bool> seen(tabs_.size(), false);
  for (int o : order) {
    if (o < 0 || o >= Count() || seen[std::size_t(o)]) return false;
    seen[std::size_t(o)] = true;
  }
  std::vector<Tab> next;
  next.reserve(tabs_.size());
  int current = -1, previous = -1;
  for (std::size_t k = 0; k < order.size(); ++k) {
    next.push_back(std::move(tabs_[std::size_t(order[k])]));
    // order[k] is the old index placed at k, so current and previous follow their tabs, and -1
    // stays -1.
    if (order[k] == current_) current = int(k);
    if (order[k] == previous_) previous = int(k);
  }
  tabs_ = std::move(next);
  current_ = current;
  previous_ = previous;
  return true;
}

}  // namespace kastrell
