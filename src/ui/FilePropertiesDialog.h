// The properties of a file or folder on disk: name, location, kind, size,
// last change and permissions, in a dialog with OK.
#pragma once
#include "text/DocumentCommands.h"

class QWidget;

namespace kastrell {

// Modal; its object name is "filePropertiesDialog", each value label is
// named "value<n>" in row order.
void ShowFilePropertiesDialog(QWidget* parent, const FileProperties& properties);

}  // namespace kastrell
