/*
 * Gives the desktop's wheel scroll lines, or 3 before an application exists.
 */
#include "platform/qt/QtWheel.h"

#include <QApplication>
#include <QGuiApplication>

namespace kastrell {

int WheelScrollLines() { return qGuiApp ? QApplication::wheelScrollLines() : 3; }

}  // namespace kastrell
