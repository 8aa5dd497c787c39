// The dialog of the Document menu's file-format commands: the line style
// chooser. (The multi-file forms choose their documents in the window list.)
#pragma once
#include <optional>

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

}  // namespace kastrell
