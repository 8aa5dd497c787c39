// The fourteen colour slots of the editor view: their INI names, their
// defaults from the desktop's colours, their storage in the main settings file
// ("Colors\<slot name>"), and the drawing values derived from them (whether
// the active line is coloured, the caret arrow and bookmark box geometry).
//
// The slots are read once into a ColourSlots value; every default and clamp
// lives in ReadColourSlots. A slot whose use-defaults flag is set ignores the
// stored colours and follows the desktop (RefreshDefaultSlots after a palette
// change).
#pragma once
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/Canvas.h"

namespace kastrell {

class SystemColours;
struct IniBuffer;

enum class ColourSlot : int {
  Text = 0,
  ActiveLine,
  TextSelection,
  LineNumber,
  Ruler,
  CursorIndicator,
  OutputWindow,
  TabsAndSpaces,
  LineBreak,
  ColumnMarker,
  MatchingBrace,
  FoldingMinus,
  FoldingPlus,
  Url,
};
inline constexpr int kColourSlotCount = 14;

struct SlotColours {
  Colour foreground = 0;
  Colour background = 0xFFFFFF;
  bool useDefaults = true;
  friend bool operator==(const SlotColours&, const SlotColours&) = default;
};

struct ColourSlots {
  std::array<SlotColours, kColourSlotCount> slots{};
  bool sync = false;  // "Sync" of section "Colors": a setting of the colour dialog, kept with the slots

  const SlotColours& operator[](ColourSlot s) const { return slots[std::size_t(s)]; }
  SlotColours& operator[](ColourSlot s) { return slots[std::size_t(s)]; }
  Colour Fg(ColourSlot s) const { return (*this)[s].foreground; }
  Colour Bg(ColourSlot s) const { return (*this)[s].background; }
  // A run colour as drawn: the scanner's default-text marker 0xFFFFFF becomes
  // the Text foreground.
  Colour RunColour(Colour c) const { return c == 0xFFFFFF ? Fg(ColourSlot::Text) : c; }
  friend bool operator==(const ColourSlots&, const ColourSlots&) = default;
};

// "Text", "Active line", ... "URL": the INI name of a slot (empty outside 0..13).
std::u16string_view ColourSlotName(int index);
// The classic desktop colours, used when the platform gives none.
Colour ClassicSystemColour(int which);
// The default colours of a slot from the desktop's colours (null: classic).
SlotColours DefaultSlotColours(ColourSlot slot, const SystemColours* system);
// Every slot at its defaults.
ColourSlots DefaultColourSlots(const SystemColours* system);

// Reads the slots from a main settings buffer (null: all defaults). A stored
// colour outside 0..0xFFFFFF is ignored (the slot's default colour is used).
ColourSlots ReadColourSlots(const IniBuffer* ini, const SystemColours* system);
// Reads the slots from the main settings file with the current platform's colours.
ColourSlots ReadColourSlots();
// Writes every slot and "Sync" into the buffer; false when a set failed.
bool WriteColourSlots(IniBuffer* ini, const ColourSlots& slots);
// Writes them into the main settings file; false when it could not be written.
bool WriteColourSlots(const ColourSlots& slots);
// After a palette change: every slot whose flag is set takes the new defaults.
void RefreshDefaultSlots(ColourSlots& slots, const SystemColours* system);

// A vertical one-pixel stroke from (x, top) to (x, bottom), both ends included,
// relative to the top left of a row's gutter cell.
struct VerticalStroke {
  std::int32_t x = 0, top = 0, bottom = 0;
  friend bool operator==(const VerticalStroke&, const VerticalStroke&) = default;
};

// The drawing values derived from the colours and the font; rebuilt whenever
// either changes. The caret arrow and the bookmark box are kept as geometry and
// drawn as commands in the paint handler (no saved bitmaps).
struct DerivedPaintObjects {
  bool activeLineEnabled = false;   // the Active line slot differs from Text
  Colour columnMarkerPen = 0;       // foreground of Column marker
  std::vector<VerticalStroke> caretArrow;  // a right-pointing triangle in the 10-pixel cell
  PixelRect bookmarkBox;            // relative to the cell; empty when the row is too low
  bool drawnUrlUnderline = true;    // draw a line under URLs instead of using an underlined font
  std::int32_t urlUnderlineY = 0;   // that line's y, relative to the row top
};

inline constexpr std::int32_t kCaretCellWidth = 10;
inline constexpr Colour kBookmarkFill = 0x00FF00;
inline constexpr Colour kBookmarkPen = 0x000000;
inline constexpr Colour kMarkedCaretArrow = 0xFF00FF;

// lineHeight includes the extra spacing; cellHeight is the line height less it.
std::vector<VerticalStroke> CaretArrowStrokes(std::int32_t cellHeight);
PixelRect BookmarkBoxRect(std::int32_t cellHeight);
DerivedPaintObjects DerivePaintObjects(const ColourSlots& slots, std::int32_t lineHeight, std::int32_t extraSpacing,
                                       std::int32_t fontDescent, std::int32_t underlinePosition);

}  // namespace kastrell
