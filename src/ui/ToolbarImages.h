// The pictures of the toolbar buttons: the desktop theme's icon where the
// command has a freedesktop icon name, else a picture drawn here, at 16 x 16
// and 32 x 32 (for screens of two device pixels to the pixel). Drawn in
// code, so no bar can lack its images.
#pragma once
#include <QIcon>

namespace kastrell {

// The icon of a catalogue button (0 .. 143); a null icon for other indexes.
QIcon ButtonIcon(int index);
// The compiled-in picture alone, without the theme (the page's lists and
// desktops without a theme show the same).
QIcon DrawnButtonIcon(int index);

}  // namespace kastrell
