// Where the search settings live: "Wrap find" in [Options] of the main
// settings file (read once at start, written whenever its box changes); the
// texts and the other boxes last for the session only.
#pragma once
#include "search/SearchSettings.h"

namespace kastrell {

struct IniBuffer;

// Reads the stored values into settings (a missing file or key: the default).
void ReadSearchSettings(const IniBuffer* mainIni, SearchSettings& settings);
// At start: AppSearchSettings() from the main settings file, and the
// combo-box settings from combobox_u.ini.
void LoadSearchSettings();
// The wrap box changed: the setting and the file follow. False when the file
// could not be written (the setting holds for the session anyway).
bool SetWrapFind(SearchSettings& settings, bool on);

}  // namespace kastrell
