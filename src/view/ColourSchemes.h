// What the colours page does to the fourteen slots besides editing one: the
// schemes that fill every slot at once, and "Sync", which carries a new
// Text background to the slots that share the window's background.
#pragma once
#include "view/ColourSlots.h"

namespace kastrell {

enum class ColourScheme { Desktop, Light, Dark };

// The slots of a scheme: Desktop follows the desktop's colours ("默认" on in
// every slot); Light and Dark are fixed colours. "Sync" is kept from slots.
ColourSlots SchemeSlots(ColourScheme scheme, const ColourSlots& slots, const SystemColours* system);

// Sets a slot's colour: the slot stops following the desktop, its other
// colour keeps what it shows now. With "Sync" on, a new Text background also
// goes to every slot whose default background is the window's.
void SetSlotColour(ColourSlots& slots, ColourSlot slot, bool background, Colour colour);

}  // namespace kastrell
