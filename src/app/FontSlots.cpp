/*
 * Keeps the ten font slots of the "Fonts" section: their table of ids and keys, their defaults at
 * a given DPI, and the fixed 92-byte little-endian layout in which each slot's font is stored.
 * ReadFontSlots starts every slot from DefaultSlotFont and replaces it with the decoded bytes when
 * the key reads. The position in the table is the index into FontSlots::fonts, and Slot maps an id
 * to that index. The file also converts between points and pixel heights, maps screen-font
 * commands to slots and back, and builds the labels of the screen-font menu.
 */
#include "app/FontSlots.h"

#include <algorithm>
#include <cstdlib>

#include "app/IniStore.h"
#include "app/UserValues.h"
#include "platform/Utf.h"

namespace kastrell {

namespace {

constexpr std::u16string_view kFontsSection = u"Fonts";
// The face starts after five 4-byte integers (20 bytes) and eight single bytes: 28. Its 31 UTF-16
// units take bytes 28..89, and bytes 90..91 hold a zero terminator, for 92 in all.
constexpr std::size_t kFaceOffset = 28;

// The order here is the order of FontSlots::fonts; SlotIndex searches this table.
const std::array<FontSlotInfo, kFontSlotCount> kSlots = {{
    {kEditorSlot, u"Edit Window"},
    {kPrinterSlot, u"Printer"},
    {kOutputSlot, u"Output Window"},
    {kCliptextSlot, u"Cliptext Window"},
    {kSelectorSlot, u"Document Selector"},
    {kCustomSlot1, u"Custom 1"},
    {kCustomSlot1 + 1, u"Custom 2"},
    {kCustomSlot1 + 2, u"Custom 3"},
    {kCustomSlot1 + 3, u"Custom 4"},
    {kCustomSlot1 + 4, u"Custom 5"},
}};

// Pitch and family values: fixed pitch with the modern family, variable
// pitch with the swiss or the roman family.
constexpr std::uint8_t kFixedModern = 49, kSwiss = 34, kRoman = 18;

// Little-endian: 0x12345678 is stored as 78 56 34 12.
void Put32(std::uint8_t* out, std::int32_t v) {
  for (int b = 0; b < 4; ++b) out[b] = std::uint8_t(std::uint32_t(v) >> (8 * b));
}

// The bytes are assembled as unsigned, so a high bit in byte 3 yields a negative value after the
// cast.
std::int32_t Get32(const std::uint8_t* in) {
  std::uint32_t u = 0;
  for (int b = 0; b < 4; ++b) u |= std::uint32_t(in[b]) << (8 * b);
  return static_cast<std::int32_t>(u);
}

// MulDiv's rounding for the non-negative values used here; the divisor at least 1.
std::int64_t MulDiv(std::int64_t a, std::int64_t b, std::int64_t c) {
  c = std::max<std::int64_t>(c, 1);
  // Adding c / 2 rounds to the nearest value: 10 * 96 / 72 = 13.33, and (960 + 36) / 72 = 13.
  return (a * b + c / 2) / c;
}

LogFont BaseFont(int dpi) {
  LogFont f;
  f.face = u"DejaVu Sans Mono";
  // At 96 dpi this is -13.
  f.height = HeightOfPoints(10, dpi);
  f.pitchAndFamily = kFixedModern;
  return f;
}

LogFont WithFace(LogFont f, std::u16string_view face, std::uint8_t pitchAndFamily, int points, int dpi) {
  f.face = face;
  f.pitchAndFamily = pitchAndFamily;
  // A points value of 0 keeps the base height.
  if (points) f.height = HeightOfPoints(points, dpi);
  return f;
}

std::size_t SlotIndex(std::uint32_t id) {
  for (std::size_t i = 0; i < kSlots.size(); ++i)
    if (kSlots[i].id == id) return i;
  // An unknown id falls back to index 0, the editor slot.
  return 0;
}

}  // namespace

std::array<std::uint8_t, kLogFontSize> EncodeLogFont(const LogFont& font) {
  // The zero fill leaves unused face units and the terminator as zeros.
  std::array<std::uint8_t, kLogFontSize> out{};
  Put32(&out[0], font.height);
  Put32(&out[4], font.width);
  Put32(&out[8], font.escapement);
  Put32(&out[12], font.orientation);
  Put32(&out[16], font.weight);
  const std::uint8_t bytes[] = {font.italic,       font.underline,    font.strikeOut, font.charSet,
                                font.outPrecision, font.clipPrecision, font.quality,   font.pitchAndFamily};
  std::copy(std::begin(bytes), std::end(bytes), &out[20]);
  // A face longer than 31 units is cut, so bytes 90..91 always stay zero.
  const std::size_t units = std::min(font.face.size(), kMaxFaceUnits);
  for (std::size_t i = 0; i < units; ++i) {
    out[kFaceOffset + 2 * i] = std::uint8_t(font.face[i] & 0xFF);
    out[kFaceOffset + 2 * i + 1] = std::uint8_t(font.face[i] >> 8);
  }
  return out;
}

LogFont DecodeLogFont(const std::uint8_t* in) {
  LogFont f;
  // |INT_MIN| does not exist: the height is clamped before it is negated.
  const std::int32_t height = Get32(&in[0]);
  // E.g. -2000 becomes -1000 and 5000 becomes 1000.
  const std::int32_t magnitude = height == 0 ? 0 : std::clamp<std::int64_t>(std::llabs(height), 1, kMaxFontHeight);
  f.height = height < 0 ? -magnitude : magnitude;
  f.width = Get32(&in[4]);
  f.escapement = Get32(&in[8]);
  f.orientation = Get32(&in[12]);
  // E.g. a stored weight of -5 becomes 0 and 4000 becomes 1000.
  f.weight = std::clamp(Get32(&in[16]), 0, kMaxFontWeight);
  f.italic = in[20];
  f.underline = in[21];
  f.strikeOut = in[22];
  f.charSet = in[23];
  f.outPrecision = in[24];
  f.clipPrecision = in[25];
  f.quality = in[26];
  f.pitchAndFamily = in[27];
  for (std::size_t i = 0; i < kMaxFaceUnits; ++i) {
    const char16_t c = char16_t(in[kFaceOffset + 2 * i] | in[kFaceOffset + 2 * i + 1] << 8);
    // Reading stops at the first zero unit; without one, all 31 units are taken.
    if (c == 0) break;
    f.face.push_back(c);
  }
  return f;
}

const std::array<FontSlotInfo, kFontSlotCount>& FontSlotTable() { return kSlots; }

std::optional<std::uint32_t> ScreenSlotOfCommand(CommandId id) {
  const int n = RawId(id);
  // Commands outside 33133..33138 belong to no slot.
  if (n < RawId(kFirstScreenFontCommand) || n > RawId(kLastScreenFontCommand)) return std::nullopt;
  if (n == RawId(kFirstScreenFontCommand)) return kEditorSlot;
  // 33133 is the editor slot; 33134 gives kCustomSlot1, and so on up to 33138, which gives
  // kCustomSlot1 + 4.
  return kCustomSlot1 + std::uint32_t(n - RawId(kFirstScreenFontCommand) - 1);
}

CommandId CommandOfScreenSlot(std::uint32_t slot) {
  if (slot >= kCustomSlot1 && slot < kCustomSlot1 + 5)
    return CommandId(RawId(kFirstScreenFontCommand) + 1 + int(slot - kCustomSlot1));
  // Every slot that is not custom, whether the editor slot or a slot that is not a screen slot at
  // all, maps to the first command.
  return kFirstScreenFontCommand;
}

bool IsScreenSlot(std::uint32_t slot) { return slot == kEditorSlot || (slot >= kCustomSlot1 && slot < kCustomSlot1 + 5); }

std::int32_t HeightOfPoints(int points, int dpi) {
  // A negative points value counts as 0. E.g. 10 points at 96 dpi is -13.
  return std::int32_t(-MulDiv(std::max(points, 0), std::max(dpi, 1), 72));
}

// E.g. -13 at 96 dpi: (936 + 48) / 96 = 10, so the conversion returns to 10 points.
int PointsOfHeight(std::int32_t height, int dpi) { return int(MulDiv(std::llabs(height), 72, std::max(dpi, 1))); }

int PixelSizeOf(std::int32_t height, int dpi) {
  // E.g. at 96 dpi a height of 0 gives 13 pixels.
  if (height == 0) return int(-HeightOfPoints(10, dpi));
  return int(std::llabs(height));
}

FontStyleHint StyleHintOf(std::uint8_t pitchAndFamily) {
  // The low two bits are the pitch and the high nibble is the family: 49 (0x31) gives Monospace,
  // 34 (0x22) gives SansSerif and 18 (0x12) gives Serif.
  const int pitch = pitchAndFamily & 3, family = pitchAndFamily & 0xF0;
  if (pitch == 1 || family == 0x30) return FontStyleHint::Monospace;
  if (family == 0x10) return FontStyleHint::Serif;
  if (family == 0x20) return FontStyleHint::SansSerif;
  return FontStyleHint::Any;
}

std::optional<LogFont> DefaultSlotFont(std::uint32_t slot, int dpi) {
  const LogFont base = BaseFont(dpi);
  switch (slot) {
    case kEditorSlot:
    case kPrinterSlot:
    // These three slots share the base font.
    case kOutputSlot: return base;
    case kCliptextSlot:
    // FontSlots treats nullopt as the program's dialog font.
    case kSelectorSlot: return std::nullopt;
    case kCustomSlot1: return WithFace(base, u"DejaVu Sans", kSwiss, 0, dpi);
    case kCustomSlot1 + 1: return WithFace(base, u"DejaVu Sans", kSwiss, 8, dpi);
    case kCustomSlot1 + 2: return WithFace(base, u"DejaVu Serif", kRoman, 0, dpi);
    case kCustomSlot1 + 3: return WithFace(base, u"DejaVu Sans", kSwiss, 8, dpi);
    case kCustomSlot1 + 4: {
      LogFont f = WithFace(base, u"DejaVu Sans Mono", kFixedModern, 10, dpi);
      f.charSet = 255;
      return f;
    }
    default: return std::nullopt;
  }
}

const std::optional<LogFont>& FontSlots::Slot(std::uint32_t id) const { return fonts[SlotIndex(id)]; }

FontSlots ReadFontSlots(const IniBuffer* ini, int dpi) {
  FontSlots slots;
  const int screen = IniStore::GetInt(ini, kFontsSection, u"Screen", int(kEditorSlot));
  // The check for a positive value comes first, so a negative stored value is not converted into a
  // large unsigned id.
  slots.screen = screen > 0 && IsScreenSlot(std::uint32_t(screen)) ? std::uint32_t(screen) : kEditorSlot;
  slots.mirror = IniStore::GetInt(ini, kFontsSection, u"Mirror", 1) != 0;
  // DlgFont comes from the user values under kInstall, not from the settings buffer.
  slots.dialogFont = AppUserValues().GetInt(user_values::kInstall, u"DlgFont", 0) != 0;
  for (std::size_t i = 0; i < kSlots.size(); ++i) {
    slots.fonts[i] = DefaultSlotFont(kSlots[i].id, dpi);
    std::uint8_t bytes[kLogFontSize];
    // The default is replaced only when GetBinary fills the 92-byte buffer.
    if (IniStore::GetBinary(ini, kFontsSection, kSlots[i].key, bytes, sizeof bytes)) slots.fonts[i] = DecodeLogFont(bytes);
  }
  return slots;
}

FontSlots& AppFontSlots() {
  // Built once, on the first call, from the defaults at 96 dpi.
  static FontSlots slots = ReadFontSlots(nullptr, 96);
  return slots;
}

std::string FontMenuLabel(std::string_view text, std::u16string_view face, int points) {
  // E.g. "Custom &1\tCtrl+1" becomes "Custom &1". A label already made, such as "X (DejaVu Sans,
  // 10)", is cut back to "X", so calling this again replaces the suffix instead of adding a second
  // one.
  text = text.substr(0, text.find('\t'));
  text = text.substr(0, text.find(" ("));
  return std::string(text) + " (" + Utf16ToUtf8(face) + ", " + std::to_string(points) + ")";
}

}  // namespace kastrell
