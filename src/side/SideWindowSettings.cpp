/*
 * Reads and writes the side window's "Options" keys. The integer keys share one table of member
 * pointers, so reading and writing walk the same list; the project flag is stored as 0 or 1.
 * Writing compares with the values read, so unchanged keys stay untouched.
 */
#include "side/SideWindowSettings.h"

#include <algorithm>

#include "app/IniFiles.h"

namespace kastrell {
namespace {

constexpr std::u16string_view kOptions = u"Options";

struct Key {
  std::u16string_view name;
  int SideWindowSettings::*value;
};
constexpr Key kIntKeys[] = {
    {u"Tab Index", &SideWindowSettings::tabIndex},
    {u"Cliptext", &SideWindowSettings::cliptext},
    {u"Directory List", &SideWindowSettings::directoryList},
    {u"Filter Index", &SideWindowSettings::filterIndex},
    {u"Cliptext Window", &SideWindowSettings::barSize},
};
constexpr std::u16string_view kProject = u"Project";

// Within lo .. hi, where hi wins over lo when the room is smaller than lo.
int Within(int v, int lo, int hi) { return std::max(std::min(v, hi), std::min(lo, hi)); }

}  // namespace

SideWindowSettings ReadSideWindowSettings() {
  SideWindowSettings s;
  // Each key defaults to the field's own value, so an absent key keeps the struct default.
  for (const Key& k : kIntKeys) s.*k.value = GetIniInt(kMainIni, kOptions, k.name, s.*k.value);
  s.project = GetIniInt(kMainIni, kOptions, kProject, 0) != 0;
  return s;
}

void WriteSideWindowSettings(const SideWindowSettings& now, const SideWindowSettings& read) {
  for (const Key& k : kIntKeys)
    if (now.*k.value != read.*k.value) SetIniInt(kMainIni, kOptions, k.name, now.*k.value);
  if (now.project != read.project) SetIniInt(kMainIni, kOptions, kProject, now.project ? 1 : 0);
}

SideWindowSettings ClampSideWindowSettings(SideWindowSettings s, int libraries, int filters, int pageHeight,
                                           int windowExtent) {
  s.tabIndex = std::clamp(s.tabIndex, 0, 1);
  s.cliptext = libraries <= 0 ? 0 : std::clamp(s.cliptext, 0, libraries - 1);
  // An out-of-range filter index returns to 0, not to the nearest end.
  s.filterIndex = filters <= 0 ? 0 : (s.filterIndex < 0 || s.filterIndex >= filters ? 0 : s.filterIndex);
  // A height of 0 (divider never moved) is kept. A page height of 40 gives hi 10, which wins over
  // lo, so the result is 10.
  if (s.directoryList > 0) s.directoryList = Within(s.directoryList, kMinBarSize, pageHeight - kMinBarSize);
  if (s.barSize <= 0) s.barSize = kDefaultSideBarSize;
  s.barSize = Within(s.barSize, kMinBarSize, windowExtent - kMinBarSize);
  return s;
}

}  // namespace kastrell
