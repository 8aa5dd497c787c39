/*
 * Reads desktop colours from the application palette's active group, flattening any transparency
 * over the Base colour.
 */
#include "platform/qt/QtSystemColours.h"

#include <QGuiApplication>

#include "platform/qt/QtColour.h"

namespace kastrell {

QPalette::ColorRole PaletteRoleOf(SystemColour which) {
  switch (which) {
    case SystemColour::WindowText: return QPalette::Text;
    case SystemColour::Window: return QPalette::Base;
    case SystemColour::HighlightText: return QPalette::HighlightedText;
    case SystemColour::Highlight: return QPalette::Highlight;
    // The grey of line numbers, invisibles and fold boxes: a light palette's
    // Dark is the classic button shadow.
    case SystemColour::ButtonShadow: return QPalette::Dark;
    case SystemColour::ButtonFace: return QPalette::Button;
  }
  // A value outside the switch reads the text colour.
  return QPalette::Text;
}

Colour QtSystemColours::Get(SystemColour which) const {
  const QPalette palette = QGuiApplication::palette();
  QColor c = palette.color(QPalette::Active, PaletteRoleOf(which)).toRgb();
  if (c.alpha() < 255) {
    const QColor base = palette.color(QPalette::Active, QPalette::Base).toRgb();
    // Rounded alpha blend: a top value of 200 at alpha 128 over a base of 0 gives (200 * 128 + 0 +
    // 127) / 255 = 25727 / 255 = 100.
    const auto over = [&c](int top, int below) { return (top * c.alpha() + below * (255 - c.alpha()) + 127) / 255; };
    c = QColor(over(c.red(), base.red()), over(c.green(), base.green()), over(c.blue(), base.blue()));
  }
  return FromQColor(c);
}

}  // namespace kastrell
