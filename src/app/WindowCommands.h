// The window commands' rules over the tab order: next and previous with the
// Ctrl+Tab cycle, find window, the window menu's entries and closing every
// window in tab order. Windows are tab indexes here; the front end activates
// and closes them.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/CommandId.h"

namespace kastrell {

inline constexpr unsigned kCmdWindowFirst = 4501;  // + tab index: the window menu's entries
inline constexpr int kWindowMenuEntries = 10;
inline constexpr int kWindowMenuNameWidth = 120;  // pixels of the dialog font

// The tab after current (after the last, the first) and before it; nullopt
// without tabs. A current index of -1 counts as before the first tab.
std::optional<int> NextTab(int current, int count);
std::optional<int> PreviousTab(int current, int count);

// The Ctrl+Tab cycle: the first step remembers where it began; when Ctrl is
// released (or the main window loses the activation) the start becomes the
// previous tab, so "last visited window" returns there.
class WindowCycle {
 public:
  // Before a next or previous step.
  void Step(int current) {
    if (start_ < 0) start_ = current;
  }
  bool Running() const { return start_ >= 0; }
  // Ends the cycle; the index to make the previous tab, when one ran.
  std::optional<int> End() {
    if (start_ < 0) return std::nullopt;
    const int s = start_;
    start_ = -1;
    return s;
  }

 private:
  int start_ = -1;
};

// The first window after current, going round once (current last), whose
// title contains answer, both compared in lower case; an empty answer finds
// the window after current.
std::optional<int> FindWindow(const std::vector<std::string>& titles, int current, const std::string& answer);

struct WindowMenuItem {
  CommandId command{};
  std::string label;  // "&" marks the mnemonic; the name's own "&" are doubled
  bool checked = false;
};
// The entries of the first ten tabs: "&1 " ... "&9 ", "&0 " and the name, cut
// by whole characters to fit maxWidth (measured by width) with "..." added.
std::vector<WindowMenuItem> WindowMenuItems(const std::vector<std::string>& names, int current,
                                            const std::function<int(const std::string&)>& width,
                                            int maxWidth = kWindowMenuNameWidth);
// A name cut to maxWidth by whole characters, "..." added when cut.
std::string FitMenuName(const std::string& name, const std::function<int(const std::string&)>& width, int maxWidth);

// Closes every window in tab order: closeAt(i) closes the window at i (false
// when the user kept it). After a close the next window is at the same
// position, after a refusal at the next. False when any window stayed.
bool CloseInTabOrder(const std::function<int()>& count, const std::function<bool(int)>& closeAt);

}  // namespace kastrell
