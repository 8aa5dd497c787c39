// The ten font slots of section `Fonts` (the editor, the printer, three side
// windows and five custom fonts), their stored form (a 92-byte wide font
// description, the older 60-byte one converted on reading), their Linux
// defaults, which slot the editor shows (`Screen`), whether printing uses
// it (`Mirror`), and the labels of the screen-font menu items.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/CommandId.h"

namespace kastrell {

struct IniBuffer;

// A font as the settings file stores it. Heights are in pixels of a screen
// of `dpi` dots per inch: negative for the character height (-points x dpi /
// 72), positive for the cell height, 0 for the default size.
struct LogFont {
  std::int32_t height = 0, width = 0, escapement = 0, orientation = 0, weight = 400;
  std::uint8_t italic = 0, underline = 0, strikeOut = 0, charSet = 0;
  std::uint8_t outPrecision = 0, clipPrecision = 0, quality = 0, pitchAndFamily = 0;
  std::u16string face;  // at most 31 units
  friend bool operator==(const LogFont&, const LogFont&) = default;
};

inline constexpr std::size_t kLogFontSize = 92;
inline constexpr std::size_t kMaxFaceUnits = 31;
inline constexpr std::int32_t kMaxFontHeight = 1000, kMaxFontWeight = 1000;

// The stored bytes and back. Decoding cuts a face without its terminator at
// 31 units, clamps |height| to 1 .. 1000 (0 stays 0) and the weight to
// 0 .. 1000.
std::array<std::uint8_t, kLogFontSize> EncodeLogFont(const LogFont& font);
LogFont DecodeLogFont(const std::uint8_t* bytes);

enum FontSlotId : std::uint32_t {
  kEditorSlot = 21458,
  kPrinterSlot = 21597,
  kOutputSlot = 20023,
  kCliptextSlot = 20028,
  kSelectorSlot = 21703,
  kCustomSlot1 = 20134,  // .. kCustomSlot1 + 4
};
inline constexpr std::size_t kFontSlotCount = 10;

// The slots in table order: id (also the display name's string) and key.
struct FontSlotInfo {
  std::uint32_t id;
  std::u16string_view key;
};
const std::array<FontSlotInfo, kFontSlotCount>& FontSlotTable();

// What the editor shows: the default editor slot and the five custom ones,
// chosen by commands 33133 .. 33138 in this order.
inline constexpr CommandId kFirstScreenFontCommand{33133}, kLastScreenFontCommand{33138};
inline constexpr std::size_t kScreenSlotCount = 6;
std::optional<std::uint32_t> ScreenSlotOfCommand(CommandId id);
CommandId CommandOfScreenSlot(std::uint32_t slot);
bool IsScreenSlot(std::uint32_t slot);

// Points and heights through the screen's logical DPI (at least 1), rounded
// as MulDiv rounds.
std::int32_t HeightOfPoints(int points, int dpi);
int PointsOfHeight(std::int32_t height, int dpi);
// The pixel size a height asks for; 0 means 10 points.
int PixelSizeOf(std::int32_t height, int dpi);

enum class FontStyleHint { Any, Monospace, Serif, SansSerif };
// Fixed pitch or the modern family: monospace; roman: serif; swiss: sans.
FontStyleHint StyleHintOf(std::uint8_t pitchAndFamily);

// A slot's default at this DPI; nullopt for the two slots that follow the
// program's dialog font.
std::optional<LogFont> DefaultSlotFont(std::uint32_t slot, int dpi);

struct FontSlots {
  // By the order of FontSlotTable; nullopt: the program's dialog font.
  std::array<std::optional<LogFont>, kFontSlotCount> fonts;
  std::uint32_t screen = kEditorSlot;
  bool mirror = true;
  bool dialogFont = false;  // `DlgFont`, kept for the dialogs' font
  const std::optional<LogFont>& Slot(std::uint32_t id) const;
  // The font the editor shows.
  const std::optional<LogFont>& Screen() const { return Slot(screen); }
};

// `Screen`, `Mirror` and the ten slots (a stored value that does not read
// keeps the default). A `Screen` other than the six screen slots is the
// editor slot. Null: the defaults.
FontSlots ReadFontSlots(const IniBuffer* ini, int dpi);

// The program's slots, read at start.
FontSlots& AppFontSlots();

// A screen-font item's text: its menu text (cut before a tab or an earlier
// " (") then " (face, points)".
std::string FontMenuLabel(std::string_view text, std::u16string_view face, int points);

}  // namespace kastrell
