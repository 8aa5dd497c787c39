/*
 * Checks that the system colours follow the application palette as it changes, that a translucent
 * palette colour is blended over the base colour before use, and that wheel lines per notch are
 * read from the application's setting. The fixture saves the palette before each test and restores
 * it afterwards, so palette changes never reach another test.
 */
#include "platform/qt/QtSystemColours.h"

#include <gtest/gtest.h>

#include <QApplication>

#include "platform/qt/QtWheel.h"

namespace kastrell {
namespace {

// Each test changes the application palette; the destructor puts back the one saved at
// construction, so later tests see it unchanged.
class QtSystemColoursTest : public ::testing::Test {
 protected:
  ~QtSystemColoursTest() override { QApplication::setPalette(saved_); }
  const QPalette saved_ = QApplication::palette();
};

TEST_F(QtSystemColoursTest, FollowTheApplicationPalette) {
  struct Row {
    SystemColour which;
    QPalette::ColorRole role;
  } rows[] = {
      {SystemColour::WindowText, QPalette::Text},       {SystemColour::Window, QPalette::Base},
      {SystemColour::HighlightText, QPalette::HighlightedText}, {SystemColour::Highlight, QPalette::Highlight},
      {SystemColour::ButtonShadow, QPalette::Dark},     {SystemColour::ButtonFace, QPalette::Button},
  };
  // Built once before both rounds, so the second round shows that Get reads the palette as it is
  // now rather than one taken at construction.
  QtSystemColours colours;
  for (int round = 0; round < 2; ++round) {
    QPalette palette = QApplication::palette();
    for (std::size_t i = 0; i < std::size(rows); ++i)
      palette.setColor(rows[i].role, QColor(0x10 + int(i), 0x80 + round, 0xF0 - int(i)));
    QApplication::setPalette(palette);
    for (std::size_t i = 0; i < std::size(rows); ++i) {
      EXPECT_EQ(PaletteRoleOf(rows[i].which), rows[i].role) << i;
      EXPECT_EQ(colours.Get(rows[i].which), MakeColour(0x10 + int(i), 0x80 + round, 0xF0 - int(i)))
          << "round " << round << " colour " << i;
    }
  }
}

TEST_F(QtSystemColoursTest, ATranslucentColourIsTakenOverTheBase) {
  QPalette palette = QApplication::palette();
  palette.setColor(QPalette::Base, QColor(255, 255, 255));
  palette.setColor(QPalette::Dark, QColor(0, 0, 0, 128));
  QApplication::setPalette(palette);
  // Black at alpha 128 over a white base gives 255 × (255 − 128) / 255 = 127 in each channel.
  EXPECT_EQ(QtSystemColours().Get(SystemColour::ButtonShadow), MakeColour(127, 127, 127));
}

TEST(QtWheel, LinesPerNotchAreTheApplications) {
  const int saved = QApplication::wheelScrollLines();
  // The setting is put back afterwards, and the second check shows that the value is read on each
  // call.
  QApplication::setWheelScrollLines(7);
  EXPECT_EQ(WheelScrollLines(), 7);
  QApplication::setWheelScrollLines(saved);
  EXPECT_EQ(WheelScrollLines(), saved);
}

}  // namespace
}  // namespace kastrell
