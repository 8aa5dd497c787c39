// The desktop colours from the application's QPalette, read on every call, so
// a palette change (a new theme, QApplication::setPalette) is seen at once;
// the widget rebuilds its derived colours when it gets the change event.
#pragma once
#include <QPalette>

#include "platform/SystemColours.h"

namespace kastrell {

// The palette role each desktop colour is read from (the active group).
QPalette::ColorRole PaletteRoleOf(SystemColour which);

class QtSystemColours final : public SystemColours {
 public:
  // A colour with transparency is given as it shows over the Base colour.
  Colour Get(SystemColour which) const override;
};

}  // namespace kastrell
