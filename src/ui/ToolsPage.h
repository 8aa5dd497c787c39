// The tools page of the preferences, shown alone in a dialog: the fourteen
// groups (the user groups' names editable), their tools (add, remove, move),
// each tool's fields with the macros menu, and the output pattern dialog with
// its presets.
#pragma once
#include "tools/ToolRecord.h"

class QDialog;
class QWidget;

namespace kastrell {

// Edits settings in a modal dialog; true when closed with OK.
bool EditToolSettings(QWidget* parent, ToolSettings& settings);
// The same page, made to sit inside the preferences dialog: it edits
// settings in place (the caller keeps them alive longer than the page).
QDialog* NewToolsPage(QWidget* parent, ToolSettings& settings);

}  // namespace kastrell
