// The desktop's wheel settings for the view's scrolling.
#pragma once

namespace kastrell {

// Rows one wheel notch scrolls (QApplication::wheelScrollLines); 3 before
// there is an application.
int WheelScrollLines();

}  // namespace kastrell
