// The menu toggles of the global options (View and Edit menus): each flips
// one value of AppOptions and writes its single key at once.
#pragma once
#include <string_view>

#include "app/GlobalOptions.h"

namespace kastrell {

// What a flipped value asks of the open panes.
enum class ToggleEffect {
  Repaint,  // drawn differently: tabs and spaces, line ends, URLs, braces, the caret indicator
  Margins,  // the ruler: the panes' margins change
  Layout,   // line numbers: the gutter of every document changes
  Editing,  // read when the user acts: nothing to redraw
};

struct OptionToggle {
  unsigned command;
  std::u16string_view key;  // in "Options"
  bool GlobalOptions::*value;
  ToggleEffect effect;
};

// The toggle of a command id, null when it is none.
const OptionToggle* FindOptionToggle(unsigned command);
// Flips the value in options and writes its key; false when the write failed
// (the value stays flipped for this run).
bool FlipOption(const OptionToggle& toggle, GlobalOptions& options);

}  // namespace kastrell
