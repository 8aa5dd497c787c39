/*
 * Forwards a request for one page to RunPreferences, with that place as the starting page.
 */
#include "ui/PreferencesEntry.h"

#include "ui/PreferencesDialog.h"

namespace kastrell {

bool OpenPreferencesAt(MainWindow& window, int place) { return RunPreferences(window, place); }

}  // namespace kastrell
