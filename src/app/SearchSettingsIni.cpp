/*
 * Moves the "Wrap find" option between the global options, the search settings and the main
 * settings file. SetWrapFind changes the setting and AppOptions() before it writes, so both keep
 * the change even when the write fails.
 */
#include "app/SearchSettingsIni.h"

#include "app/ComboHistory.h"
#include "app/GlobalOptions.h"

namespace kastrell {

void ReadSearchSettings(const IniBuffer* mainIni, SearchSettings& settings) {
  settings.wrap = ReadGlobalOptions(mainIni, nullptr).wrapFind;
}

void ApplySearchOptions(const GlobalOptions& options) {
  AppSearchSettings().wrap = options.wrapFind;
  AppComboboxSettings() = ComboboxSettingsOf(options);
}

bool SetWrapFind(SearchSettings& settings, bool on) {
  settings.wrap = on;
  AppOptions().wrapFind = on;
  return WriteOption(u"Wrap find", on ? 1 : 0);
}

}  // namespace kastrell
