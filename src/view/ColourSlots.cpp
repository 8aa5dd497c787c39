/*
 * Defines the fourteen editor colour slots, their desktop-derived defaults, their load and save
 * under one INI section per slot, and the gutter geometry derived for painting. kSlotNames,
 * kDefaults and the ColourSlot enum are parallel by index, so a slot's name, default and section
 * all come from its integer value. Reading starts from the defaults and overwrites only slots
 * whose use-defaults key is 0, while writing stores every slot's current colours.
 */
#include "view/ColourSlots.h"

#include <algorithm>
#include <memory>
#include <string>

#include "app/IniFiles.h"
#include "app/IniStore.h"
#include "platform/Platform.h"
#include "platform/SystemColours.h"

namespace kastrell {

namespace {

// Order must match ColourSlot, and each name becomes the section "Colors\<name>", so changing a
// spelling (such as the capital B of "Matching Brace") makes earlier stored settings unreachable.
constexpr std::u16string_view kSlotNames[kColourSlotCount] = {
    u"Text",          u"Active line",    u"Text selection", u"Line number",    u"Ruler",
    u"Cursor indicator", u"Output window", u"Tabs and spaces", u"Line break",   u"Column marker",
    u"Matching Brace", u"Folding mark -", u"Folding mark +", u"URL",
};

constexpr std::u16string_view kColors = u"Colors";
constexpr std::u16string_view kForeground = u"Foreground";
constexpr std::u16string_view kBackground = u"Background";
constexpr std::u16string_view kUseDefaults = u"默认";
constexpr std::u16string_view kSync = u"Sync";

// Fixed colours in COLORREF byte order, blue in the high byte, which is why 0x800000 is navy.
constexpr Colour kNavy = 0x800000;
constexpr Colour kCyan = 0xFFFF00;
constexpr Colour kBlue = 0xFF0000;

// A slot's default: a desktop colour (which >= 0) or a fixed one.
struct DefaultSpec {
  // A -1 here selects the matching fixed colour; otherwise the fixed colour is ignored and left 0.
  int foreground;  // SystemColour index, or -1 for fixedForeground
  int background;
  Colour fixedForeground;
  Colour fixedBackground;
};

constexpr int S(SystemColour c) { return int(c); }

// Rows follow ColourSlot order: the Ruler row draws fixed navy on the desktop button face, and
// Cursor indicator swaps the two.
constexpr DefaultSpec kDefaults[kColourSlotCount] = {
    {S(SystemColour::WindowText), S(SystemColour::Window), 0, 0},
    {S(SystemColour::WindowText), S(SystemColour::Window), 0, 0},
    {S(SystemColour::HighlightText), S(SystemColour::Highlight), 0, 0},
    {S(SystemColour::ButtonShadow), S(SystemColour::Window), 0, 0},
    {-1, S(SystemColour::ButtonFace), kNavy, 0},
    {S(SystemColour::ButtonFace), -1, 0, kNavy},
    {S(SystemColour::WindowText), S(SystemColour::Window), 0, 0},
    {S(SystemColour::ButtonShadow), S(SystemColour::Window), 0, 0},
    {S(SystemColour::ButtonShadow), S(SystemColour::Window), 0, 0},
    {S(SystemColour::ButtonFace), S(SystemColour::Window), 0, 0},
    {S(SystemColour::WindowText), -1, 0, kCyan},
    {S(SystemColour::ButtonShadow), S(SystemColour::Window), 0, 0},
    {S(SystemColour::ButtonShadow), S(SystemColour::Window), 0, 0},
    {-1, S(SystemColour::Window), kBlue, 0},
};

Colour Pick(int which, Colour fixed, const SystemColours* system) {
  if (which < 0) return fixed;
  // With no platform colours the classic table answers; platform values are masked to 24 bits.
  return system ? system->Get(SystemColour(which)) & 0xFFFFFF : ClassicSystemColour(which);
}

std::u16string SectionOf(int slot) { return std::u16string(kColors) + u"\\" + std::u16string(kSlotNames[slot]); }

// A stored COLORREF, or def when it is missing or not a colour.
Colour StoredColour(const IniBuffer* ini, std::u16string_view section, std::u16string_view key, Colour def) {
  // A missing key reads as -1, so absent, negative and above-24-bit values all fall back to def.
  const int v = IniStore::GetInt(ini, section, key, -1);
  return v >= 0 && v <= 0xFFFFFF ? Colour(v) : def;
}

}  // namespace

std::u16string_view ColourSlotName(int index) {
  return index >= 0 && index < kColourSlotCount ? kSlotNames[index] : std::u16string_view();
}

Colour ClassicSystemColour(int which) {
  switch (SystemColour(which)) {
    case SystemColour::WindowText: return 0x000000;
    case SystemColour::Window: return 0xFFFFFF;
    case SystemColour::HighlightText: return 0xFFFFFF;
    case SystemColour::Highlight: return kNavy;
    case SystemColour::ButtonShadow: return 0x808080;
    case SystemColour::ButtonFace: return 0xC0C0C0;
  }
  // Any index outside the six known desktop colours yields black.
  return 0;
}

SlotColours DefaultSlotColours(ColourSlot slot, const SystemColours* system) {
  const DefaultSpec& d = kDefaults[int(slot)];
  return SlotColours{Pick(d.foreground, d.fixedForeground, system), Pick(d.background, d.fixedBackground, system),
                     true};
}

ColourSlots DefaultColourSlots(const SystemColours* system) {
  ColourSlots c;
  for (int i = 0; i < kColourSlotCount; ++i) c.slots[std::size_t(i)] = DefaultSlotColours(ColourSlot(i), system);
  return c;
}

ColourSlots ReadColourSlots(const IniBuffer* ini, const SystemColours* system) {
  ColourSlots c = DefaultColourSlots(system);
  for (int i = 0; i < kColourSlotCount; ++i) {
    SlotColours& s = c.slots[std::size_t(i)];
    const std::u16string section = SectionOf(i);
    // A missing flag reads as 1, so a fresh file leaves every slot following the desktop.
    s.useDefaults = IniStore::GetInt(ini, section, kUseDefaults, 1) != 0;
    if (s.useDefaults) continue;
    // Each colour falls back to its own default, so one bad key leaves the slot's other colour as
    // stored.
    s.foreground = StoredColour(ini, section, kForeground, s.foreground);
    s.background = StoredColour(ini, section, kBackground, s.background);
  }
  c.sync = IniStore::GetInt(ini, kColors, kSync, 0) != 0;
  return c;
}

ColourSlots ReadColourSlots() {
  std::unique_ptr<IniBuffer> ini = IniStore::Open(IniPath(kMainIni));
  ColourSlots c = ReadColourSlots(ini.get(), CurrentPlatform().colours);
  IniStore::Close(std::move(ini));
  return c;
}

bool WriteColourSlots(IniBuffer* ini, const ColourSlots& slots) {
  bool ok = true;
  for (int i = 0; i < kColourSlotCount; ++i) {
    const SlotColours& s = slots.slots[std::size_t(i)];
    const std::u16string section = SectionOf(i);
    // The set runs before "&& ok", so one failed write does not stop the remaining keys being
    // written; slots following the desktop store their current derived colours too.
    ok = IniStore::SetInt(ini, section, kForeground, int(s.foreground & 0xFFFFFF)) && ok;
    ok = IniStore::SetInt(ini, section, kBackground, int(s.background & 0xFFFFFF)) && ok;
    ok = IniStore::SetInt(ini, section, kUseDefaults, s.useDefaults ? 1 : 0) && ok;
  }
  return IniStore::SetInt(ini, kColors, kSync, slots.sync ? 1 : 0) && ok;
}

bool WriteColourSlots(const ColourSlots& slots) {
  const std::string path = IniPath(kMainIni);
  if (path.empty()) return false;
  std::unique_ptr<IniBuffer> ini = IniStore::Open(path);
  if (!ini) return false;
  if (!WriteColourSlots(ini.get(), slots)) {
    // On a failed set the buffer is closed without the path and false is returned; only the
    // success path closes with the path and reports that result.
    IniStore::Close(std::move(ini));
    return false;
  }
  return IniStore::Close(std::move(ini), path);
}

void RefreshDefaultSlots(ColourSlots& slots, const SystemColours* system) {
  for (int i = 0; i < kColourSlotCount; ++i) {
    SlotColours& s = slots.slots[std::size_t(i)];
    if (s.useDefaults) s = DefaultSlotColours(ColourSlot(i), system);
  }
}

std::vector<VerticalStroke> CaretArrowStrokes(std::int32_t cellHeight) {
  std::vector<VerticalStroke> strokes;
  // For cellHeight 16: n = 10, x = (10 - 5) / 2 = 2, y = 3, giving strokes at x 2 to 6 spanning
  // rows 3-12, 4-11, 5-10, 6-9 and 7-8, each two pixels shorter and one step right; a height of 0
  // or less yields no strokes.
  std::int32_t n = std::min<std::int32_t>(cellHeight, kCaretCellWidth);
  std::int32_t x = (kCaretCellWidth - n / 2) / 2;
  std::int32_t y = (cellHeight - n) / 2;
  for (; n > 0; n -= 2, ++x, ++y) strokes.push_back(VerticalStroke{x, y, y + n - 1});
  return strokes;
}

PixelRect BookmarkBoxRect(std::int32_t cellHeight) {
  const std::int32_t h = std::min<std::int32_t>(cellHeight, kCaretCellWidth);
  if (h <= 0) return PixelRect{};
  const std::int32_t top = (cellHeight - h) / 2;
  // For cellHeight 16: h = 10, top = 3, giving {2, 3, 9, 13}, whose left edge matches the caret
  // arrow's first stroke.
  return PixelRect{(kCaretCellWidth - h / 2) / 2, top, kCaretCellWidth - 1, top + h};
}

DerivedPaintObjects DerivePaintObjects(const ColourSlots& slots, std::int32_t lineHeight, std::int32_t extraSpacing,
                                       std::int32_t fontDescent, std::int32_t underlinePosition) {
  DerivedPaintObjects d;
  const SlotColours& text = slots[ColourSlot::Text];
  const SlotColours& active = slots[ColourSlot::ActiveLine];
  d.activeLineEnabled = active.foreground != text.foreground || active.background != text.background;
  d.columnMarkerPen = slots.Fg(ColourSlot::ColumnMarker);
  // The cell excludes extra spacing and is at least 1, so arrow and box always get a positive
  // height; lineHeight 18 with spacing 2 gives 16.
  const std::int32_t cell = std::max<std::int32_t>(1, lineHeight - extraSpacing);
  d.caretArrow = CaretArrowStrokes(cell);
  d.bookmarkBox = BookmarkBoxRect(cell);
  d.drawnUrlUnderline = underlinePosition < fontDescent;
  // The drawn line sits two pixels above the cell bottom, so y = 14 for a 16-pixel cell.
  d.urlUnderlineY = cell - 2;
  return d;
}

}  // namespace kastrell
