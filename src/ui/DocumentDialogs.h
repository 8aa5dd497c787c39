// The dialogs of the Document menu's file-format and encoding commands: the
// line style chooser and the list that chooses open documents for the
// multi-file forms.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "text/Encoding.h"

class QWidget;

namespace kastrell {

// The "File Format (CR/LF)" dialog. nullopt: cancelled. Otherwise the style
// chosen, or none when the dialog showed no choice (preset none) and the user
// picked none.
struct LineStyleChoice {
  std::optional<LineStyle> style;
};
std::optional<LineStyleChoice> ChooseLineStyle(QWidget* parent, std::optional<LineStyle> preset);

// One open document as the chooser lists it.
struct DocumentItem {
  std::string text;  // the full path, or the title of an untitled document; " *" while modified
};
// The list of open documents in choose mode ("选择文件"): several may be
// chosen; OK (or a double click) gives the chosen indices, nullopt when
// cancelled. `current` is selected at first.
std::optional<std::vector<int>> ChooseDocuments(QWidget* parent, const std::vector<DocumentItem>& items, int current);

}  // namespace kastrell
