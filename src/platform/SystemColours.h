// The desktop's current colours that the colour slots use as defaults.
#pragma once
#include "platform/Canvas.h"

namespace kastrell {

enum class SystemColour { WindowText, Window, HighlightText, Highlight, ButtonShadow, ButtonFace };

class SystemColours {
 public:
  virtual ~SystemColours() = default;
  virtual Colour Get(SystemColour which) const = 0;
};

}  // namespace kastrell
