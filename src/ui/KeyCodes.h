// Qt keys as Windows virtual-key codes, the form key-binding files and
// keystroke recordings store and the editor view handles.
#pragma once
#include <Qt>

namespace kastrell {

// The virtual-key code of a Qt key (0 when it has none). keypad: the key came
// from the numeric keypad (Qt::KeypadModifier).
int VirtualKeyOf(int qtKey, bool keypad);
// The Qt key of a virtual-key code (0 when it has none), and whether it is a
// key of the numeric keypad.
int QtKeyOf(int virtualKey, bool& keypad);

}  // namespace kastrell
