// The side window's settings in section "Options" of the main settings file:
// read once when the window is made, clamped to what the window and its
// lists allow, and written when it closes, each only when it changed.
#pragma once

namespace kastrell {

struct SideWindowSettings {
  int tabIndex = 0;       // "Tab Index": 0 cliptext, 1 directory
  int cliptext = 0;       // "Cliptext": the selected library; negative selects the first
  int directoryList = 0;  // "Directory List": the folder list's height; 0 until the divider is moved
  int filterIndex = 0;    // "Filter Index"
  bool project = false;   // "Project": project mode
  int barSize = 0;        // "Cliptext Window": the width (or height) of the bar; 0 absent
  friend bool operator==(const SideWindowSettings&, const SideWindowSettings&) = default;
};

inline constexpr int kMinBarSize = 30;
// The size of a bar whose stored size is absent or not positive.
inline constexpr int kDefaultSideBarSize = 145;
inline constexpr int kDefaultBottomBarSize = 90;

SideWindowSettings ReadSideWindowSettings();
void WriteSideWindowSettings(const SideWindowSettings& now, const SideWindowSettings& read);

// The stored values made usable: a tab of the two, a library index within
// libraries (the first for a negative one), a filter within filters, a list
// height between 30 pixels and the page's height less 30, a bar size between
// 30 and the main window's extent less 30 (the default when not positive).
SideWindowSettings ClampSideWindowSettings(SideWindowSettings s, int libraries, int filters, int pageHeight,
                                           int windowExtent);

}  // namespace kastrell
