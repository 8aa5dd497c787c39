// The colours page's work on the slots: schemes fill every slot, a picked
// colour leaves "默认", and "Sync" carries the Text background along.
#include "view/ColourSchemes.h"

#include <gtest/gtest.h>

namespace kastrell {
namespace {

TEST(ColourSchemes, DesktopFollowsTheDesktopAndKeepsSync) {
  ColourSlots mine = SchemeSlots(ColourScheme::Dark, DefaultColourSlots(nullptr), nullptr);
  mine.sync = true;
  const ColourSlots desktop = SchemeSlots(ColourScheme::Desktop, mine, nullptr);
  ColourSlots expected = DefaultColourSlots(nullptr);
  expected.sync = true;
  EXPECT_EQ(desktop, expected);
}

TEST(ColourSchemes, LightAndDarkFillEverySlotReadably) {
  for (ColourScheme scheme : {ColourScheme::Light, ColourScheme::Dark}) {
    const ColourSlots s = SchemeSlots(scheme, DefaultColourSlots(nullptr), nullptr);
    for (int i = 0; i < kColourSlotCount; ++i) {
      SCOPED_TRACE(i);
      EXPECT_FALSE(s.slots[std::size_t(i)].useDefaults);
      EXPECT_NE(s.slots[std::size_t(i)].foreground, s.slots[std::size_t(i)].background);
    }
  }
  // Dark text on light, light text on dark.
  EXPECT_LT(SchemeSlots(ColourScheme::Light, {}, nullptr).Fg(ColourSlot::Text), 0x404040u);
  EXPECT_GT(SchemeSlots(ColourScheme::Dark, {}, nullptr).Fg(ColourSlot::Text), 0xC0C0C0u);
}

TEST(ColourSchemes, PickingAColourClearsDefaultsAndKeepsTheOtherColour) {
  ColourSlots s = DefaultColourSlots(nullptr);
  const Colour shownBackground = s.Bg(ColourSlot::Ruler);
  SetSlotColour(s, ColourSlot::Ruler, false, 0x123456);
  EXPECT_FALSE(s[ColourSlot::Ruler].useDefaults);
  EXPECT_EQ(s.Fg(ColourSlot::Ruler), 0x123456u);
  EXPECT_EQ(s.Bg(ColourSlot::Ruler), shownBackground);
  // Nothing else moved.
  ColourSlots others = DefaultColourSlots(nullptr);
  others[ColourSlot::Ruler] = s[ColourSlot::Ruler];
  EXPECT_EQ(s, others);
}

TEST(ColourSchemes, SyncCarriesANewTextBackgroundToTheWindowColouredSlots) {
  ColourSlots s = DefaultColourSlots(nullptr);
  const ColourSlots before = s;
  s.sync = true;
  SetSlotColour(s, ColourSlot::Text, true, 0x202020);
  for (int i = 0; i < kColourSlotCount; ++i) {
    const ColourSlot slot = ColourSlot(i);
    SCOPED_TRACE(i);
    const bool window = before.Bg(slot) == 0xFFFFFF;  // the classic window colour
    EXPECT_EQ(s.Bg(slot), window ? 0x202020u : before.Bg(slot));
    EXPECT_EQ(s.Fg(slot), before.Fg(slot));
  }
  // The selection, ruler, indicator and brace keep their own backgrounds.
  EXPECT_EQ(s.Bg(ColourSlot::TextSelection), before.Bg(ColourSlot::TextSelection));
  EXPECT_EQ(s.Bg(ColourSlot::MatchingBrace), before.Bg(ColourSlot::MatchingBrace));
  // Without Sync, or for a foreground, only the slot itself changes.
  ColourSlots plain = DefaultColourSlots(nullptr);
  SetSlotColour(plain, ColourSlot::Text, true, 0x202020);
  EXPECT_EQ(plain.Bg(ColourSlot::LineNumber), before.Bg(ColourSlot::LineNumber));
  s = before;
  s.sync = true;
  SetSlotColour(s, ColourSlot::Text, false, 0x00FF00);
  EXPECT_EQ(s.Bg(ColourSlot::LineNumber), before.Bg(ColourSlot::LineNumber));
}

}  // namespace
}  // namespace kastrell
