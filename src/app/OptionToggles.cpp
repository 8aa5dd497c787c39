/*
 * Maps menu command ids to a fixed table of option toggles. A caller finds the toggle of a command
 * first, then flips it. Flipping inverts the boolean through the entry's member pointer and writes
 * the new value as 1 or 0 under the entry's key.
 */
#include "app/OptionToggles.h"

#include <iterator>

namespace kastrell {

namespace {

// One entry per toggled option. FindOptionToggle scans the entries in order, so if a command id
// were listed twice, only its first entry would ever be found.
constexpr OptionToggle kToggles[] = {
    {12804, u"Line Number", &GlobalOptions::lineNumber, ToggleEffect::Layout},
    {33167, u"Ruler", &GlobalOptions::ruler, ToggleEffect::Margins},
    {33078, u"Invisibles", &GlobalOptions::invisibles, ToggleEffect::Repaint},
    {33168, u"Line Breaks", &GlobalOptions::lineBreaks, ToggleEffect::Repaint},
    {33170, u"Indicator", &GlobalOptions::indicator, ToggleEffect::Repaint},
    {33283, u"Matching Brace", &GlobalOptions::matchingBrace, ToggleEffect::Repaint},
    {33129, u"URL Hilite", &GlobalOptions::urlHilite, ToggleEffect::Repaint},
    {33347, u"Lock Insert", &GlobalOptions::lockInsert, ToggleEffect::Editing},
    {33079, u"Virtual Space", &GlobalOptions::virtualSpace, ToggleEffect::Editing},
    {33392, u"DragDrop", &GlobalOptions::dragDrop, ToggleEffect::Editing},
};

}  // namespace

const OptionToggle* FindOptionToggle(unsigned command) {
  for (const OptionToggle& t : kToggles)
    if (t.command == command) return &t;
  return nullptr;
}

bool FlipOption(const OptionToggle& toggle, GlobalOptions& options) {
  options.*toggle.value = !(options.*toggle.value);
  // The value is inverted before the write and is not restored, so a failed write still leaves the
  // in-memory option changed.
  return WriteOption(toggle.key, options.*toggle.value ? 1 : 0);
}

}  // namespace kastrell
