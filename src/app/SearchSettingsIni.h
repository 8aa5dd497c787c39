// Where the search settings live: "Wrap find" in [Options] of the main
// settings file (read at start with the other options, written whenever its
// box changes); the texts and the other boxes last for the session only.
#pragma once
#include "search/SearchSettings.h"

namespace kastrell {

struct GlobalOptions;
struct IniBuffer;

// Reads the stored values into settings (a missing file or key: the default).
void ReadSearchSettings(const IniBuffer* mainIni, SearchSettings& settings);
// At start, once the options are read: AppSearchSettings() and
// AppComboboxSettings() take their values from them, so that no file is
// read twice.
void ApplySearchOptions(const GlobalOptions& options);
// The wrap box changed: the setting, AppOptions() and the file follow (so a
// later write of all options keeps it). False when the file could not be
// written (the setting holds for the session anyway).
bool SetWrapFind(SearchSettings& settings, bool on);

}  // namespace kastrell
