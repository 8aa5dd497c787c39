// Opening the preferences dialog at one page, for callers outside the
// dialog (a failed backup's question opens the files page).
#pragma once

namespace kastrell {

class MainWindow;

// Places of the pages this entry point is asked for.
inline constexpr int kFilesPagePlace = 40;

// True when the dialog ended with OK (its pages were applied).
bool OpenPreferencesAt(MainWindow& window, int place);

}  // namespace kastrell
