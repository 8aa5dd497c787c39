// The dialog that offers, at start, the work kept when the program last ended
// without saving it: the copies written at a termination signal or by
// automatic saving, and the old contents of writes in place that did not
// finish. Each copy is opened, discarded or left for later; nothing is
// deleted unless the user says so.
#pragma once
#include <vector>

#include "app/RecoveryList.h"

namespace kastrell {

class MainWindow;

// What the user chose for each entry, in the order the entries came.
using RecoveryChoices = std::vector<RecoveryChoice>;

// Shows the entries and returns the choices (Later for every entry the user
// did not decide on; all Later when the dialog is closed or Escape pressed).
RecoveryChoices AskRecoveryChoices(MainWindow& window, const std::vector<RecoveryEntry>& entries);

// Shows the dialog when the list has entries, and carries the choices out:
// an opened copy becomes a modified document in the window.
void OfferRecoveredWork(MainWindow& window);

}  // namespace kastrell
