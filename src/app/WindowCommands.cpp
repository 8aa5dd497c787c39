/*
 * Implements the window commands as plain functions over tab indexes and window names, and leaves
 * activation and closing to the caller. NextTab and PreviousTab wrap around the ends. FindWindow
 * searches round from the tab after the current one. WindowMenuItems builds the first ten menu
 * entries and shortens names through FitMenuName with a width measure the caller supplies.
 * CloseInTabOrder calls the caller's close function and stays at a position while the count
 * shrinks.
 */
#include "app/WindowCommands.h"

#include <algorithm>

#include "platform/CharCase.h"
#include "platform/Utf.h"

namespace kastrell {

namespace {

// Converts to UTF-16 and lowers each code unit with the platform rule, so a title and the answer
// are compared in the same case.
std::u16string Lower(const std::string& s) {
  std::u16string u = Utf8ToUtf16(s);
  for (char16_t& c : u) c = PlatformCharLower(c);
  return u;
}

}  // namespace

std::optional<int> NextTab(int current, int count) {
  if (count <= 0) return std::nullopt;
  // With count 5, current 4 wraps to 0 and current -1 starts at 0.
  return current < 0 || current + 1 >= count ? 0 : current + 1;
}

std::optional<int> PreviousTab(int current, int count) {
  if (count <= 0) return std::nullopt;
  // With count 5, current 0 or -1 wraps to 4 and current 3 gives 2.
  return current <= 0 || current > count ? count - 1 : current - 1;
}

std::optional<int> FindWindow(const std::vector<std::string>& titles, int current, const std::string& answer) {
  const int n = int(titles.size());
  if (n == 0) return std::nullopt;
  const std::u16string wanted = Lower(answer);
  // Starting after the current tab puts the current window last. An empty answer is found at
  // position 0 of any title, so the first tab tried matches.
  const int start = current < 0 || current >= n ? 0 : current + 1;
  for (int k = 0; k < n; ++k) {
    const int i = (start + k) % n;
    if (Lower(titles[std::size_t(i)]).find(wanted) != std::u16string::npos) return i;
  }
  return std::nullopt;
}

std::string FitMenuName(const std::string& name, const std::function<int(const std::string&)>& width, int maxWidth) {
  if (width(name) <= maxWidth) return name;
  // Whole characters (UTF-8 sequences) are taken while they fit.
  std::string cut;
  std::size_t i = 0;
  while (i < name.size()) {
    char32_t c = 0;
    // The max keeps the loop advancing by at least one byte when no sequence length is reported.
    const std::size_t len = std::max<std::size_t>(1, Utf8SequenceAt(name, i, c));
    std::string next = cut + name.substr(i, len);
    if (width(next) > maxWidth) break;
    cut = std::move(next);
    i += len;
  }
  return cut + "...";
}

std::vector<WindowMenuItem> WindowMenuItems(const std::vector<std::string>& names, int current,
                                            const std::function<int(const std::string&)>& width, int maxWidth) {
  std::vector<WindowMenuItem> items;
  for (int n = 0; n < int(names.size()) && n < kWindowMenuEntries; ++n) {
    // (n + 1) % 10 numbers the tenth entry "&0".
    std::string label = "&" + std::to_string((n + 1) % 10) + " ";
    for (char c : FitMenuName(names[std::size_t(n)], width, maxWidth)) {
      label += c;
      if (c == '&') label += '&';
    }
    // Tab 2 gets command kCmdWindowFirst + 2, which is 4503.
    items.push_back(WindowMenuItem{CommandId(kCmdWindowFirst + unsigned(n)), std::move(label), n == current});
  }
  return items;
}

bool CloseInTabOrder(const std::function<int()>& count, const std::function<bool(int)>& closeAt) {
  bool all = true;
  int position = 0;
  // count() is read again on each pass because each close shrinks the list.
  while (position < count()) {
    const int before = count();
    const bool closed = closeAt(position);
    // A close that reports success without lowering the count is treated as a refusal, so the
    // position still advances and the loop ends.
    if (!closed || count() >= before) {
      all = false;
      ++position;
    }
  }
  return all;
}

}  // namespace kastrell
