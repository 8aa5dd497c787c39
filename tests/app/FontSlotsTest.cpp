// The font slots: the stored 92- and 60-byte descriptions, the clamps that
// keep a damaged value from reaching the font engine, the defaults, the
// screen slot, and the labels of the screen-font menu.
#include "app/FontSlots.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "app/IniBuffer.h"
#include "app/IniStore.h"
#include "support/PlatformTest.h"

namespace kastrell {
namespace {

using FontSlotsTest = test::PlatformTest;

// A font with non-zero height, weight, style flags, charset and pitch and a face with blanks, used
// as the value to round-trip.
LogFont Sample() {
  LogFont f;
  f.height = -13;
  f.weight = 700;
  f.italic = 1;
  f.strikeOut = 1;
  f.charSet = 134;
  f.pitchAndFamily = 34;
  f.face = u"Noto Sans CJK SC";
  return f;
}

TEST_F(FontSlotsTest, WideDescriptionsRoundTrip) {
  const LogFont f = Sample();
  IniBuffer ini;
  const auto bytes = EncodeLogFont(f);
  // Custom 3 is the third custom slot, kCustomSlot1 + 2.
  ASSERT_TRUE(IniStore::SetBinary(&ini, u"Fonts", u"Custom 3", bytes.data(), bytes.size()));
  const FontSlots slots = ReadFontSlots(&ini, 96);
  EXPECT_EQ(slots.Slot(kCustomSlot1 + 2), f);
  EXPECT_EQ(slots.Slot(kEditorSlot), DefaultSlotFont(kEditorSlot, 96)) << "the others keep their defaults";
}

TEST_F(FontSlotsTest, NarrowDescriptionGivesTheSameFont) {
  // 28 bytes of metrics then a 32-byte ANSI face: the form older versions wrote.
  LogFont f = Sample();
  f.face = u"Courier New";
  const auto wide = EncodeLogFont(f);
  // The first 28 bytes, copied from the wide encoding, are the shared metrics. The face follows
  // one byte per character, and the zeroed rest ends it.
  std::uint8_t narrow[60] = {};
  std::copy(wide.begin(), wide.begin() + 28, narrow);
  for (std::size_t i = 0; i < f.face.size(); ++i) narrow[28 + i] = std::uint8_t(f.face[i]);
  IniBuffer ini;
  // Edit Window is the key of the editor slot.
  ASSERT_TRUE(IniStore::SetBinary(&ini, u"Fonts", u"Edit Window", narrow, sizeof narrow));
  EXPECT_EQ(ReadFontSlots(&ini, 96).Slot(kEditorSlot), f);
}

TEST_F(FontSlotsTest, DamagedValuesAreClamped) {
  struct Row {
    const char* name;
    std::int32_t height, weight;
    std::int32_t expectedHeight, expectedWeight;
  };
  // INT_MIN cannot be negated in an int, so it must land on -kMaxFontHeight directly. A weight is
  // kept within 0..kMaxFontWeight, and height 0 stays 0.
  const std::vector<Row> rows = {
      {"ordinary", -16, 400, -16, 400},
      {"zero height stays the default size", 0, 0, 0, 0},
      {"the lowest integer is never negated", INT_MIN, 400, -kMaxFontHeight, 400},
      {"huge cell height", INT_MAX, 400, kMaxFontHeight, 400},
      {"huge weight", -12, 5000000, -12, kMaxFontWeight},
      {"negative weight", -12, -5, -12, 0},
  };
  for (const Row& r : rows) {
    LogFont f = Sample();
    f.height = r.height;
    f.weight = r.weight;
    const LogFont back = DecodeLogFont(EncodeLogFont(f).data());
    EXPECT_EQ(back.height, r.expectedHeight) << r.name;
    EXPECT_EQ(back.weight, r.expectedWeight) << r.name;
  }
  // A face that fills all 32 units without a terminator is cut at 31.
  auto bytes = EncodeLogFont(Sample());
  // Each unit is written low byte first, 'A' then 0, so the face has no terminator anywhere.
  for (std::size_t i = 0; i < 32; ++i) {
    bytes[28 + 2 * i] = 'A';
    bytes[28 + 2 * i + 1] = 0;
  }
  EXPECT_EQ(DecodeLogFont(bytes.data()).face, std::u16string(31, u'A'));
}

TEST_F(FontSlotsTest, ScreenSlotDefaultsAndSettings) {
  // With no ini every slot has its default. The screen follows the editor slot with mirroring on,
  // and the editor uses a 10-point face at 96 DPI. The cliptext and selector slots are empty, so
  // the dialog font applies.
  const FontSlots none = ReadFontSlots(nullptr, 96);
  EXPECT_EQ(none.screen, kEditorSlot);
  EXPECT_TRUE(none.mirror);
  ASSERT_TRUE(none.Screen());
  EXPECT_EQ(none.Screen()->face, u"DejaVu Sans Mono");
  EXPECT_EQ(PointsOfHeight(none.Screen()->height, 96), 10);
  EXPECT_FALSE(none.Slot(kCliptextSlot)) << "the dialog font";
  EXPECT_FALSE(none.Slot(kSelectorSlot)) << "the dialog font";
  const LogFont c5 = *none.Slot(kCustomSlot1 + 4);
  EXPECT_EQ(c5.charSet, 255);
  EXPECT_EQ(StyleHintOf(c5.pitchAndFamily), FontStyleHint::Monospace);
  EXPECT_EQ(StyleHintOf(none.Slot(kCustomSlot1 + 2)->pitchAndFamily), FontStyleHint::Serif);
  EXPECT_EQ(StyleHintOf(none.Slot(kCustomSlot1 + 1)->pitchAndFamily), FontStyleHint::SansSerif);
  EXPECT_EQ(PointsOfHeight(none.Slot(kCustomSlot1 + 1)->height, 96), 8);

  struct Row {
    const char* stored;
    std::uint32_t screen;
  };
  // Of these stored Screen values only 20138 selects a slot, the fifth custom one. The others, a
  // negative number and text included, leave the editor slot, and Mirror 0 turns mirroring off.
  for (const Row& r : std::vector<Row>{{"20138", kCustomSlot1 + 4}, {"21458", kEditorSlot}, {"20139", kEditorSlot},
                                       {"21597", kEditorSlot}, {"-5", kEditorSlot}, {"x", kEditorSlot}}) {
    IniBuffer ini;
    IniStore::SetString(&ini, u"Fonts", u"Screen", std::u16string(r.stored, r.stored + std::strlen(r.stored)));
    IniStore::SetInt(&ini, u"Fonts", u"Mirror", 0);
    const FontSlots slots = ReadFontSlots(&ini, 96);
    EXPECT_EQ(slots.screen, r.screen) << r.stored;
    EXPECT_FALSE(slots.mirror);
  }
  // Commands 33133 to 33138 each map to a screen slot and back; 33139 maps to none.
  for (int c = 33133; c <= 33138; ++c) EXPECT_EQ(CommandOfScreenSlot(*ScreenSlotOfCommand(CommandId(c))), CommandId(c));
  EXPECT_EQ(ScreenSlotOfCommand(CommandId(33139)), std::nullopt);
}

TEST_F(FontSlotsTest, PointsHeightsAndLabels) {
  // 10 points at 96 DPI is 10*96/72 = 13.3, stored as -13. A DPI of 0 reads as 1, so -13 gives
  // 13*72/1 = 936 points. PixelSizeOf reads height 0 as 10 points.
  EXPECT_EQ(HeightOfPoints(10, 96), -13);
  EXPECT_EQ(HeightOfPoints(9, 120), -15);
  EXPECT_EQ(PointsOfHeight(-13, 96), 10);
  EXPECT_EQ(PointsOfHeight(13, 96), 10) << "a cell height is read by its size too";
  EXPECT_EQ(HeightOfPoints(10, 0), -0) << "a DPI of 0 is taken as 1";
  EXPECT_EQ(PointsOfHeight(-13, 0), 936);
  EXPECT_EQ(PixelSizeOf(0, 96), 13) << "0 is 10 points";
  EXPECT_EQ(PixelSizeOf(-20, 96), 20);
  struct Row {
    const char* text;
    const char16_t* face;
    int points;
    const char* expected;
  };
  // A label loses any earlier " (face, points)" suffix, and any tab with its shortcut, before the
  // new suffix is added.
  const std::vector<Row> rows = {
      {"默认(&D)", u"DejaVu Sans Mono", 10, "默认(&D) (DejaVu Sans Mono, 10)"},
      {"默认(&D) (DejaVu Sans Mono, 10)", u"Courier New", 9, "默认(&D) (Courier New, 9)"},
      {"自定义 &5\tCtrl+5", u"Terminal", 10, "自定义 &5 (Terminal, 10)"},
  };
  for (const Row& r : rows) EXPECT_EQ(FontMenuLabel(r.text, r.face, r.points), r.expected) << r.text;
}

}  // namespace
}  // namespace kastrell
