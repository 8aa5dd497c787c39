/*
 * Converts between Qt key codes and the numeric codes the key map stores. Letters, digits and
 * function keys are computed as offset ranges, the numeric keypad is tried next, and other keys go
 * through one lookup table searched in either direction. ChordOf turns a key event into a code
 * plus Ctrl, Alt and Shift bits, first undoing the shifted character X11 reports for digit and
 * punctuation keys.
 */
#include "ui/KeyCodes.h"

#include <array>
#include <utility>

#include <QKeyEvent>

namespace kastrell {

namespace {

// Keys whose virtual-key code is not a range of its own.
constexpr std::array<std::pair<int, int>, 36> kTable{{
    {Qt::Key_Backspace, 0x08}, {Qt::Key_Tab, 0x09},      {Qt::Key_Backtab, 0x09},   {Qt::Key_Clear, 0x0C},
    {Qt::Key_Return, 0x0D},    {Qt::Key_Enter, 0x0D},    {Qt::Key_Shift, 0x10},     {Qt::Key_Control, 0x11},
    {Qt::Key_Alt, 0x12},       {Qt::Key_Pause, 0x13},    {Qt::Key_CapsLock, 0x14},  {Qt::Key_Escape, 0x1B},
    {Qt::Key_Space, 0x20},     {Qt::Key_PageUp, 0x21},   {Qt::Key_PageDown, 0x22},  {Qt::Key_End, 0x23},
    {Qt::Key_Home, 0x24},      {Qt::Key_Left, 0x25},     {Qt::Key_Up, 0x26},        {Qt::Key_Right, 0x27},
    {Qt::Key_Down, 0x28},      {Qt::Key_Print, 0x2C},    {Qt::Key_Insert, 0x2D},    {Qt::Key_Delete, 0x2E},
    {Qt::Key_Menu, 0x5D},      {Qt::Key_Semicolon, 0xBA}, {Qt::Key_Equal, 0xBB},    {Qt::Key_Comma, 0xBC},
    {Qt::Key_Minus, 0xBD},     {Qt::Key_Period, 0xBE},   {Qt::Key_Slash, 0xBF},     {Qt::Key_QuoteLeft, 0xC0},
    {Qt::Key_BracketLeft, 0xDB}, {Qt::Key_Backslash, 0xDC}, {Qt::Key_BracketRight, 0xDD}, {Qt::Key_Apostrophe, 0xDE},
}};

// X11 delivers Shift+1 as "!": the character the key makes with Shift on a
// US layout, mapped back to the key itself.
constexpr std::array<std::pair<int, int>, 21> kShifted{{
    {Qt::Key_Exclam, Qt::Key_1},       {Qt::Key_At, Qt::Key_2},          {Qt::Key_NumberSign, Qt::Key_3},
    {Qt::Key_Dollar, Qt::Key_4},       {Qt::Key_Percent, Qt::Key_5},     {Qt::Key_AsciiCircum, Qt::Key_6},
    {Qt::Key_Ampersand, Qt::Key_7},    {Qt::Key_Asterisk, Qt::Key_8},    {Qt::Key_ParenLeft, Qt::Key_9},
    {Qt::Key_ParenRight, Qt::Key_0},   {Qt::Key_Underscore, Qt::Key_Minus}, {Qt::Key_Plus, Qt::Key_Equal},
    {Qt::Key_BraceLeft, Qt::Key_BracketLeft}, {Qt::Key_BraceRight, Qt::Key_BracketRight},
    {Qt::Key_Bar, Qt::Key_Backslash},  {Qt::Key_Colon, Qt::Key_Semicolon}, {Qt::Key_QuoteDbl, Qt::Key_Apostrophe},
    {Qt::Key_Less, Qt::Key_Comma},     {Qt::Key_Greater, Qt::Key_Period}, {Qt::Key_Question, Qt::Key_Slash},
    {Qt::Key_AsciiTilde, Qt::Key_QuoteLeft},
}};

// Keys not in kShifted are returned unchanged; the search is linear over its 21 pairs.
int UnshiftedKey(int key) {
  for (const auto& [shifted, plain] : kShifted)
    if (shifted == key) return plain;
  return key;
}

}  // namespace

int QtKeyOf(int vk, bool& keypad) {
  keypad = false;
  // Example: 0x43 gives Key_A + 2, that is Key_C. The 0x70 range spans 24 codes, F1 to F24.
  if (vk >= 0x41 && vk <= 0x5A) return Qt::Key_A + (vk - 0x41);
  if (vk >= 0x30 && vk <= 0x39) return Qt::Key_0 + (vk - 0x30);
  if (vk >= 0x70 && vk <= 0x87) return Qt::Key_F1 + (vk - 0x70);
  // keypad is set before the keypad checks and cleared again before the table, so it stays true
  // only when one of them matched.
  keypad = true;
  if (vk >= 0x60 && vk <= 0x69) return Qt::Key_0 + (vk - 0x60);
  switch (vk) {
    case 0x6A: return Qt::Key_Asterisk;
    case 0x6B: return Qt::Key_Plus;
    case 0x6D: return Qt::Key_Minus;
    case 0x6E: return Qt::Key_Period;
    case 0x6F: return Qt::Key_Slash;
    default: break;
  }
  keypad = false;
  // Tab and Backtab share a code, as do Return and Enter; the first pair found wins, so this
  // direction yields Key_Tab and Key_Return.
  for (const auto& [qt, code] : kTable)
    if (code == vk) return qt;
  return 0;
}

int VirtualKeyOf(int key, bool keypad) {
  // With keypad set, keys outside the keypad set fall through to the ordinary mapping below.
  if (keypad) {
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return 0x60 + (key - Qt::Key_0);  // VK_NUMPAD0..9
    switch (key) {
      case Qt::Key_Asterisk: return 0x6A;  // VK_MULTIPLY
      case Qt::Key_Plus: return 0x6B;      // VK_ADD
      case Qt::Key_Minus: return 0x6D;     // VK_SUBTRACT
      case Qt::Key_Period: return 0x6E;    // VK_DECIMAL
      case Qt::Key_Slash: return 0x6F;     // VK_DIVIDE
      default: break;
    }
  }
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return 0x41 + (key - Qt::Key_A);
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return 0x30 + (key - Qt::Key_0);
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return 0x70 + (key - Qt::Key_F1);
  for (const auto& [qt, vk] : kTable)
    if (qt == key) return vk;
  return 0;
}

std::optional<KeyChord> ChordOf(const QKeyEvent& key) {
  const bool keypad = (key.modifiers() & Qt::KeypadModifier) != 0;
  const bool shift = (key.modifiers() & Qt::ShiftModifier) != 0;
  // Shift without the keypad first maps the reported character back to its key, e.g. Key_Exclam to
  // Key_1 and then 0x30 + 1 = 0x31; the Shift bit is still added below. Keypad keys are taken as
  // reported.
  const int vk = VirtualKeyOf(shift && !keypad ? UnshiftedKey(key.key()) : key.key(), keypad);
  // Keys with no code, such as a character only some layout produces, give no chord.
  if (vk == 0) return std::nullopt;
  std::uint8_t mods = 0;
  if (key.modifiers() & Qt::ControlModifier) mods |= KeyChord::kCtrl;
  if (key.modifiers() & Qt::AltModifier) mods |= KeyChord::kAlt;
  if (key.modifiers() & Qt::ShiftModifier) mods |= KeyChord::kShift;
  return KeyChord{std::uint16_t(vk), mods};
}

}  // namespace kastrell
