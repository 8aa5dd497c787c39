// Qt keys as Windows virtual-key codes, the form key-binding files and
// keystroke recordings store and the editor view handles.
#pragma once
#include <optional>

#include <Qt>

#include "app/Commands.h"

class QKeyEvent;

namespace kastrell {

// The virtual-key code of a Qt key (0 when it has none). keypad: the key came
// from the numeric keypad (Qt::KeypadModifier).
int VirtualKeyOf(int qtKey, bool keypad);
// The Qt key of a virtual-key code (0 when it has none), and whether it is a
// key of the numeric keypad.
int QtKeyOf(int virtualKey, bool& keypad);
// A key press as the key map knows it; none for a key without a code (a dead
// key, a character only a layout has).
std::optional<KeyChord> ChordOf(const QKeyEvent& key);

}  // namespace kastrell
