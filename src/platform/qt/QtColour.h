// Colours between the settings' 0x00BBGGRR form and Qt.
#pragma once
#include <QColor>

#include "platform/Canvas.h"

namespace kastrell {

inline QColor ToQColor(Colour c) { return QColor(RedOf(c), GreenOf(c), BlueOf(c)); }
inline Colour FromQColor(const QColor& c) {
  const QColor rgb = c.toRgb();
  return MakeColour(rgb.red(), rgb.green(), rgb.blue());
}

}  // namespace kastrell
