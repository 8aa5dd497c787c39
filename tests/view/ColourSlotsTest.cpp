/*
 * Tests the colour slots. Each slot holds a foreground, a background and a flag that makes it
 * follow the defaults. Defaults come from a platform colour source, or are fixed classic values
 * when none is given. The tests cover the slot names, the defaults, storage in the main settings
 * file, fallback for broken stored values, palette refresh and the paint objects derived from the
 * slots. The fixture points the settings directory at a temporary one, so every read and write
 * touches only that copy.
 */
#include "view/ColourSlots.h"

#include <gtest/gtest.h>

#include "app/Directories.h"
#include "app/IniFiles.h"
#include "app/IniStore.h"
#include "support/PlatformTest.h"
#include "support/TempDir.h"

namespace kastrell {
namespace {

class ColourSlotsTest : public test::PlatformTest {
 protected:
  // The settings directory is global. The constructor sets it and the destructor clears it, so
  // later tests do not write here.
  ColourSlotsTest() { AppDirectories().ini = dir.Path(); }
  ~ColourSlotsTest() override { AppDirectories().ini.clear(); }
  test::TempDir dir;
};

// Names also name the stored sections ("Colors\" + name), so order and spelling matter. Indexes
// outside the range give an empty name.
TEST_F(ColourSlotsTest, SlotNamesInIndexOrder) {
  const char16_t* names[] = {u"Text",          u"Active line",    u"Text selection",  u"Line number",
                             u"Ruler",         u"Cursor indicator", u"Output window", u"Tabs and spaces",
                             u"Line break",    u"Column marker",  u"Matching Brace",  u"Folding mark -",
                             u"Folding mark +", u"URL"};
  for (int i = 0; i < kColourSlotCount; ++i) EXPECT_EQ(ColourSlotName(i), names[i]) << i;
  EXPECT_TRUE(ColourSlotName(14).empty());
  EXPECT_TRUE(ColourSlotName(-1).empty());
}

struct DefaultRow {
  ColourSlot slot;
  Colour classicFg, classicBg;  // with no platform colours
  Colour fakeFg, fakeBg;        // with FakeSystemColours
};

// With no source, each slot gets its classic pair; with the fake table, the values come from it,
// and the flag is always set. The Ruler foreground 0x800000, the CursorIndicator background
// 0x800000, the MatchingBrace background 0xFFFF00 and the URL foreground 0xFF0000 are the same in
// both, so they ignore the table.
TEST_F(ColourSlotsTest, DefaultsFollowTheDesktopColours) {
  // Fake table: text 0x101010, window 0xF0F0F0, highlight text 0xFEFEFE,
  // highlight 0xA05020, shadow 0x707070, face 0xD0D0D0.
  const DefaultRow rows[] = {
      {ColourSlot::Text, 0x000000, 0xFFFFFF, 0x101010, 0xF0F0F0},
      {ColourSlot::ActiveLine, 0x000000, 0xFFFFFF, 0x101010, 0xF0F0F0},
      {ColourSlot::TextSelection, 0xFFFFFF, 0x800000, 0xFEFEFE, 0xA05020},
      {ColourSlot::LineNumber, 0x808080, 0xFFFFFF, 0x707070, 0xF0F0F0},
      {ColourSlot::Ruler, 0x800000, 0xC0C0C0, 0x800000, 0xD0D0D0},
      {ColourSlot::CursorIndicator, 0xC0C0C0, 0x800000, 0xD0D0D0, 0x800000},
      {ColourSlot::OutputWindow, 0x000000, 0xFFFFFF, 0x101010, 0xF0F0F0},
      {ColourSlot::TabsAndSpaces, 0x808080, 0xFFFFFF, 0x707070, 0xF0F0F0},
      {ColourSlot::LineBreak, 0x808080, 0xFFFFFF, 0x707070, 0xF0F0F0},
      {ColourSlot::ColumnMarker, 0xC0C0C0, 0xFFFFFF, 0xD0D0D0, 0xF0F0F0},
      {ColourSlot::MatchingBrace, 0x000000, 0xFFFF00, 0x101010, 0xFFFF00},
      {ColourSlot::FoldingMinus, 0x808080, 0xFFFFFF, 0x707070, 0xF0F0F0},
      {ColourSlot::FoldingPlus, 0x808080, 0xFFFFFF, 0x707070, 0xF0F0F0},
      {ColourSlot::Url, 0xFF0000, 0xFFFFFF, 0xFF0000, 0xF0F0F0},
  };
  for (const DefaultRow& r : rows) {
    SCOPED_TRACE(testing::Message() << "slot " << int(r.slot));
    EXPECT_EQ(DefaultSlotColours(r.slot, nullptr), (SlotColours{r.classicFg, r.classicBg, true}));
    EXPECT_EQ(DefaultSlotColours(r.slot, &hp.colours), (SlotColours{r.fakeFg, r.fakeBg, true}));
  }
}

// With no settings file every slot reads as its default from hp.colours, and Sync is off.
TEST_F(ColourSlotsTest, MissingFileGivesDefaults) {
  ColourSlots c = ReadColourSlots();
  EXPECT_EQ(c, DefaultColourSlots(&hp.colours));
  EXPECT_FALSE(c.sync);
}

// MatchingBrace keeps its flag set while its foreground changes, so reading it back gives the
// default, not 0x0000FF.
TEST_F(ColourSlotsTest, RoundTripThroughTheMainSettingsFile) {
  ColourSlots c = DefaultColourSlots(&hp.colours);
  c[ColourSlot::Text] = {0x123456, 0x654321, false};
  c[ColourSlot::Url] = {0x00FF00, 0x000000, false};
  c[ColourSlot::MatchingBrace].foreground = 0x0000FF;  // flag set: ignored on reading
  c.sync = true;
  ASSERT_TRUE(WriteColourSlots(c));

  // The stored form: one section per slot, decimal colours, the flag under its own key.
  EXPECT_EQ(GetIniInt(kMainIni, u"Colors\\Text", u"Foreground", -1), 0x123456);
  EXPECT_EQ(GetIniInt(kMainIni, u"Colors\\Text", u"Background", -1), 0x654321);
  EXPECT_EQ(GetIniInt(kMainIni, u"Colors\\Text", u"默认", -1), 0);
  EXPECT_EQ(GetIniInt(kMainIni, u"Colors\\Folding mark +", u"默认", -1), 1);
  // Sync is stored in the plain "Colors" section, outside every slot's section.
  EXPECT_EQ(GetIniInt(kMainIni, u"Colors", u"Sync", -1), 1);

  ColourSlots back = ReadColourSlots();
  EXPECT_EQ(back[ColourSlot::Text], c[ColourSlot::Text]);
  EXPECT_EQ(back[ColourSlot::Url], c[ColourSlot::Url]);
  EXPECT_EQ(back[ColourSlot::MatchingBrace], DefaultSlotColours(ColourSlot::MatchingBrace, &hp.colours));
  EXPECT_TRUE(back.sync);
}

// The Ruler's flag is off, its foreground is negative and its background exceeds 0xFFFFFF, so each
// colour falls back to its own fake default and the flag stays off. Line break stores no colours
// and gets both defaults. URL's "yes" reads as 0, so its stored foreground is used with the
// default background.
TEST_F(ColourSlotsTest, BrokenStoredValuesFallBackToTheDefault) {
  ASSERT_TRUE(SetIniInt(kMainIni, u"Colors\\Ruler", u"默认", 0));
  ASSERT_TRUE(SetIniInt(kMainIni, u"Colors\\Ruler", u"Foreground", -7));
  ASSERT_TRUE(SetIniString(kMainIni, u"Colors\\Ruler", u"Background", u"16777216"));  // above 0xFFFFFF
  ASSERT_TRUE(SetIniInt(kMainIni, u"Colors\\Line break", u"默认", 0));  // no colours stored at all
  ASSERT_TRUE(SetIniString(kMainIni, u"Colors\\URL", u"默认", u"yes"));  // no digits: 0
  ASSERT_TRUE(SetIniInt(kMainIni, u"Colors\\URL", u"Foreground", 0x0000FF));
  ColourSlots c = ReadColourSlots();
  EXPECT_EQ(c[ColourSlot::Ruler], (SlotColours{0x800000, 0xD0D0D0, false}));
  EXPECT_EQ(c[ColourSlot::LineBreak], (SlotColours{0x707070, 0xF0F0F0, false}));
  EXPECT_EQ(c[ColourSlot::Url], (SlotColours{0x0000FF, 0xF0F0F0, false}));
}

// Only slots with the flag set are derived again. Text takes the new window pair, URL's background
// follows the window colour, and the hand-set LineNumber is kept.
TEST_F(ColourSlotsTest, PaletteChangeRefreshesOnlyDefaultSlots) {
  ColourSlots c = DefaultColourSlots(&hp.colours);
  c[ColourSlot::LineNumber] = {0x111111, 0x222222, false};
  hp.colours.Set(SystemColour::Window, 0x202020);
  hp.colours.Set(SystemColour::WindowText, 0xE0E0E0);
  RefreshDefaultSlots(c, &hp.colours);
  EXPECT_EQ(c[ColourSlot::Text], (SlotColours{0xE0E0E0, 0x202020, true}));
  EXPECT_EQ(c[ColourSlot::Url].background, 0x202020u);
  EXPECT_EQ(c[ColourSlot::LineNumber], (SlotColours{0x111111, 0x222222, false}));
}

// Active-line painting is on only when its colours differ from Text's. It stays off for equal
// defaults and turns on when either the background or the foreground differs.
TEST_F(ColourSlotsTest, ActiveLineOnlyWhenItsColoursDiffer) {
  ColourSlots c = DefaultColourSlots(nullptr);
  EXPECT_FALSE(DerivePaintObjects(c, 16, 0, 4, 2).activeLineEnabled);
  c[ColourSlot::ActiveLine].background = 0xEEFFFF;
  EXPECT_TRUE(DerivePaintObjects(c, 16, 0, 4, 2).activeLineEnabled);
  c[ColourSlot::ActiveLine] = c[ColourSlot::Text];
  c[ColourSlot::ActiveLine].foreground = 0x0000FF;
  EXPECT_TRUE(DerivePaintObjects(c, 16, 0, 4, 2).activeLineEnabled);
}

// RunColour turns 0xFFFFFF into the Text foreground and passes any other colour through.
TEST_F(ColourSlotsTest, DefaultTextMarkerIsTheTextForeground) {
  ColourSlots c = DefaultColourSlots(nullptr);
  c[ColourSlot::Text].foreground = 0x334455;
  EXPECT_EQ(c.RunColour(0xFFFFFF), 0x334455u);
  EXPECT_EQ(c.RunColour(0xFFFFFE), 0xFFFFFEu);
}

TEST_F(ColourSlotsTest, CaretArrowAndBookmarkGeometry) {
  // A tall cell: a 10-pixel stroke at x 2, then 8, 6, 4, 2, one pixel lower each.
  EXPECT_EQ(CaretArrowStrokes(16), (std::vector<VerticalStroke>{{2, 3, 12}, {3, 4, 11}, {4, 5, 10}, {5, 6, 9}, {6, 7, 8}}));
  // A 7-pixel cell: n = 7, x = (10 - 3) / 2 = 3; lengths 7, 5, 3, 1.
  EXPECT_EQ(CaretArrowStrokes(7), (std::vector<VerticalStroke>{{3, 0, 6}, {4, 1, 5}, {5, 2, 4}, {6, 3, 3}}));
  EXPECT_EQ(BookmarkBoxRect(16), (PixelRect{2, 3, 9, 13}));
  EXPECT_EQ(BookmarkBoxRect(6), (PixelRect{3, 0, 9, 6}));
  // The extra spacing is not part of the cell.
  DerivedPaintObjects d = DerivePaintObjects(DefaultColourSlots(nullptr), 20, 4, 4, 2);
  EXPECT_EQ(d.caretArrow, CaretArrowStrokes(16));
  EXPECT_EQ(d.bookmarkBox, BookmarkBoxRect(16));
  EXPECT_TRUE(d.drawnUrlUnderline);
  EXPECT_EQ(d.urlUnderlineY, 14);
  EXPECT_FALSE(DerivePaintObjects(DefaultColourSlots(nullptr), 20, 4, 2, 3).drawnUrlUnderline);
}

}  // namespace
}  // namespace kastrell
