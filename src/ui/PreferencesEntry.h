// Opening the preferences at one page. Until the full dialog takes over this
// entry point, it shows the page of the given place alone, with OK and
// Cancel; OK checks the page and applies it.
#pragma once

namespace kastrell {

class MainWindow;

// Places of the pages this entry point is asked for.
inline constexpr int kFilesPagePlace = 40;
inline constexpr int kFileTypesPagePlace = 70;

// True when the dialog ended with OK (and the page was applied).
bool OpenPreferencesAt(MainWindow& window, int place);

}  // namespace kastrell
