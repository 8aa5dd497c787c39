// The last rectangle of a dialog kept in the per-user values ("Install"):
// put back on the screens that exist now, and written when it closes.
#pragma once
#include "app/WindowPlacement.h"

class QWidget;

namespace kastrell {

void RestoreDialogRect(QWidget& dialog, PlacedDialog which);
void SaveDialogRect(const QWidget& dialog, PlacedDialog which);

}  // namespace kastrell
