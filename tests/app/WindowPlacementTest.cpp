/*
 * These tests cover the window placement values stored in the Install section of the settings.
 * Stored text is read into WindowPlacements and written back unchanged, and each malformed value
 * is dropped without affecting the others. Writing replaces only what the struct knows, so a
 * default struct leaves existing entries in place. ClampToScreens moves a rectangle or a sized
 * point onto the screen it overlaps most, or onto the first usable screen.
 */
#include "app/WindowPlacement.h"

#include <gtest/gtest.h>

#include "app/IniRoundTrip.h"

namespace kastrell {
namespace {

using test::ExpectRoundTrip;
using test::IniOf;

// Rectangle bytes are little-endian left, top, right, bottom.
TEST(WindowPlacement, ValuesRoundTripByteForByte) {
  // ExpectRoundTrip reads this text with the first lambda and writes it back with the second,
  // expecting the same text.
  ExpectRoundTrip(
      u"\r\n[Install]\r\n"
      u"Placement=01D9D0CB0003000000000064FF\r\n"
      u"Full Screen=1\r\n"
      u"Window List=0A000000140000002C01000090010000FF\r\n"
      u"Project=F6FFFFFF0000000064000000C8000000FF\r\n"
      u"FindX=-20\r\nFindY=30\r\nReplaceX=400\r\nReplaceY=0",
      [](const IniBuffer* b) { return ReadWindowPlacements(b); },
      [](IniBuffer* b, const WindowPlacements& p) { return WriteWindowPlacements(b, p); });

  const IniBuffer b = IniOf(
      u"[Install]\r\nPlacement=01D9D0CB0003000000000064FF\r\n"
      u"Project=F6FFFFFF0000000064000000C8000000FF\r\nFindX=-20\r\nFindY=30\r\n");
  const WindowPlacements p = ReadWindowPlacements(&b);
  // The Placement value is kept as its raw bytes, without the FF terminator.
  EXPECT_EQ(p.mainGeometry, std::string("\x01\xD9\xD0\xCB\x00\x03\x00\x00\x00\x00\x00\x64", 12));
  // F6FFFFFF read little-endian is -10, which gives the left edge.
  EXPECT_EQ(p.dialogs[int(PlacedDialog::Project)], (PlacementRect{-10, 0, 100, 200}));
  EXPECT_FALSE(p.dialogs[int(PlacedDialog::WindowList)]);
  EXPECT_EQ(p.find, (PlacementPoint{-20, 30}));
  EXPECT_FALSE(p.replace);
  EXPECT_FALSE(p.fullScreen);
}

TEST(WindowPlacement, MalformedValuesAreIgnored) {
  const IniBuffer b = IniOf(
      u"[Install]\r\n"
      u"Placement=01D9D0CB00\r\n"                                 // no terminator
      u"Window List=0A000000140000002C010000900100FF\r\n"         // 15 bytes
      u"Function List=0A000000140000000A00000090010000FF\r\n"     // no width
      u"Open Remote=0A00000014000000XX01000090010000FF\r\n"       // not hex
      u"Expand=0A000000140000002C01000090010000FF\r\n"            // fine
      u"FindX=5\r\nReplaceY=7\r\n");                              // one coordinate each
  const WindowPlacements p = ReadWindowPlacements(&b);
  EXPECT_TRUE(p.mainGeometry.empty());
  EXPECT_FALSE(p.dialogs[int(PlacedDialog::WindowList)]);
  EXPECT_FALSE(p.dialogs[int(PlacedDialog::FunctionList)]);
  EXPECT_FALSE(p.dialogs[int(PlacedDialog::OpenRemote)]);
  EXPECT_EQ(p.dialogs[int(PlacedDialog::Expand)], (PlacementRect{10, 20, 300, 400}));
  // A point needs both of its coordinates, so FindX alone or ReplaceY alone leaves it empty.
  EXPECT_FALSE(p.find);
  EXPECT_FALSE(p.replace);
}

TEST(WindowPlacement, UnknownValuesAreLeftAlone) {
  IniBuffer b = IniOf(u"[Install]\r\nPlacement=AAFF\r\nFindX=1\r\nFindY=2\r\n");
  WindowPlacements p;  // nothing known but the full-screen flag
  // Only the full-screen flag is written, as Full Screen=0, and the old Placement and Find entries
  // stay as they were.
  ASSERT_TRUE(WriteWindowPlacements(&b, p));
  EXPECT_EQ(test::ShowIni(b.Text()), test::ShowIni(IniOf(u"[Install]\r\nPlacement=AAFF\r\nFindX=1\r\nFindY=2\r\n"
                                                       u"Full Screen=0\r\n").Text()));
}

struct ClampCase {
  const char* name;
  PlacementRect rect;
  std::vector<PlacementRect> screens;
  PlacementRect expected;
};

class ClampToScreensTest : public ::testing::TestWithParam<ClampCase> {};

TEST_P(ClampToScreensTest, PutsTheRectangleOnAScreen) {
  const ClampCase& c = GetParam();
  EXPECT_EQ(ClampToScreens(c.rect, c.screens), c.expected);
}

// kLeft sits to the left of kPrimary, and the two share the edge at x 0.
const PlacementRect kPrimary{0, 0, 1920, 1080};
const PlacementRect kLeft{-1280, 0, 0, 1024};

// OffTheRight keeps its 800 width and ends at 1920. MostlyOnTheLeft overlaps kLeft by 700 and
// kPrimary by 100, so it moves onto kLeft. FarAway overlaps no screen and goes to the bottom-right
// of the first one listed, so 400 by 300 becomes {-400, 724, 0, 1024}.
INSTANTIATE_TEST_SUITE_P(
    Rows, ClampToScreensTest,
    ::testing::Values(
        ClampCase{"Inside", {100, 100, 900, 700}, {kPrimary}, {100, 100, 900, 700}},
        ClampCase{"OffTheRight", {1800, 100, 2600, 700}, {kPrimary}, {1120, 100, 1920, 700}},
        ClampCase{"AboveTheTop", {100, -50, 900, 550}, {kPrimary}, {100, 0, 900, 600}},
        ClampCase{"LargerThanTheScreen", {-100, -100, 3000, 2000}, {kPrimary}, {0, 0, 1920, 1080}},
        ClampCase{"OnTheLeftScreen", {-1000, 100, -200, 700}, {kPrimary, kLeft}, {-1000, 100, -200, 700}},
        ClampCase{"LeftScreenGone", {-1000, 100, -200, 700}, {kPrimary}, {0, 100, 800, 700}},
        ClampCase{"MostlyOnTheLeft", {-700, 100, 100, 700}, {kPrimary, kLeft}, {-800, 100, 0, 700}},
        ClampCase{"MostlyOnThePrimary", {-100, 100, 700, 700}, {kPrimary, kLeft}, {0, 100, 800, 700}},
        ClampCase{"FarAwayGoesToTheFirst", {9000, 9000, 9400, 9300}, {kLeft, kPrimary}, {-400, 724, 0, 1024}},
        ClampCase{"NoScreens", {9000, 9000, 9400, 9300}, {}, {9000, 9000, 9400, 9300}},
        ClampCase{"ScreensWithoutAreaIgnored", {9000, 9000, 9400, 9300}, {{0, 0, 0, 0}, kPrimary},
                  {1520, 780, 1920, 1080}},
        ClampCase{"NoAreaKeepsNone", {5000, 5000, 4000, 4000}, {kPrimary}, {1920, 1080, 1920, 1080}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WindowPlacement, DialogPositionsStayOnScreen) {
  // With a 400 by 300 window, 1800+400 passes 1920, so x becomes 1520. Likewise 1000+300 passes
  // 1080, so y becomes 780.
  EXPECT_EQ(ClampToScreens(PlacementPoint{1800, 1000}, 400, 300, {kPrimary}), (PlacementPoint{1520, 780}));
  EXPECT_EQ(ClampToScreens(PlacementPoint{200, 100}, 400, 300, {kPrimary}), (PlacementPoint{200, 100}));
}

}  // namespace
}  // namespace kastrell
