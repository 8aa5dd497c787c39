#include "view/ColourSchemes.h"

#include <array>

#include "platform/SystemColours.h"

namespace kastrell {

namespace {

// Foreground and background of each slot, in slot order.
using SchemeTable = std::array<std::array<Colour, 2>, kColourSlotCount>;

constexpr SchemeTable kLight = {{
    {0x000000, 0xFFFFFF},  // Text
    {0x000000, 0xF8F0E8},  // Active line
    {0xFFFFFF, 0xC07830},  // Text selection
    {0x909090, 0xF4F4F4},  // Line number
    {0x806040, 0xECECEC},  // Ruler
    {0xECECEC, 0x806040},  // Cursor indicator
    {0x000000, 0xFFFFFF},  // Output window
    {0xC0C0C0, 0xFFFFFF},  // Tabs and spaces
    {0xC0C0C0, 0xFFFFFF},  // Line break
    {0xD0D0D0, 0xFFFFFF},  // Column marker
    {0x000000, 0x80FFFF},  // Matching brace
    {0x808080, 0xFFFFFF},  // Folding mark -
    {0x808080, 0xFFFFFF},  // Folding mark +
    {0xC05000, 0xFFFFFF},  // URL
}};

constexpr SchemeTable kDark = {{
    {0xD4D4D4, 0x1E1E1E},  // Text
    {0xD4D4D4, 0x2A2A2A},  // Active line
    {0xFFFFFF, 0x7A4F26},  // Text selection
    {0x8C8C8C, 0x252525},  // Line number
    {0xA0A0A0, 0x2D2D2D},  // Ruler
    {0x2D2D2D, 0xC0A080},  // Cursor indicator
    {0xD4D4D4, 0x1E1E1E},  // Output window
    {0x505050, 0x1E1E1E},  // Tabs and spaces
    {0x505050, 0x1E1E1E},  // Line break
    {0x404040, 0x1E1E1E},  // Column marker
    {0xFFFFFF, 0x6B5A00},  // Matching brace
    {0x909090, 0x1E1E1E},  // Folding mark -
    {0x909090, 0x1E1E1E},  // Folding mark +
    {0xF0B060, 0x1E1E1E},  // URL
}};

// The slots whose default background is the window's (the classic colours
// tell them apart: only the window colour is white there).
bool SharesWindowBackground(ColourSlot slot) {
  return DefaultSlotColours(slot, nullptr).background == ClassicSystemColour(int(SystemColour::Window));
}

}  // namespace

ColourSlots SchemeSlots(ColourScheme scheme, const ColourSlots& slots, const SystemColours* system) {
  ColourSlots out = DefaultColourSlots(system);
  out.sync = slots.sync;
  if (scheme == ColourScheme::Desktop) return out;
  const SchemeTable& table = scheme == ColourScheme::Light ? kLight : kDark;
  for (int i = 0; i < kColourSlotCount; ++i)
    out.slots[std::size_t(i)] = SlotColours{table[std::size_t(i)][0], table[std::size_t(i)][1], false};
  return out;
}

void SetSlotColour(ColourSlots& slots, ColourSlot slot, bool background, Colour colour) {
  auto set = [&](ColourSlot s) {
    SlotColours& c = slots[s];
    c.useDefaults = false;
    (background ? c.background : c.foreground) = colour & 0xFFFFFF;
  };
  set(slot);
  if (!(slots.sync && background && slot == ColourSlot::Text)) return;
  for (int i = 0; i < kColourSlotCount; ++i)
    if (ColourSlot(i) != ColourSlot::Text && SharesWindowBackground(ColourSlot(i))) set(ColourSlot(i));
}

}  // namespace kastrell
