// The real editor pane on Qt's offscreen platform: a file opened from disk is
// shown highlighted with line numbers (compared with a golden image, with a
// tolerance for font rendering), scrolls with the keys and the wheel, and a
// click places the caret under the mouse.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QWheelEvent>
#include <fstream>

#include "platform/qt/QtPlatform.h"
#include "support/TempDir.h"
#include "ui/ChildFrame.h"
#include "ui/EditorWidget.h"
#include "ui/MainWindow.h"
#include "ui/StartUp.h"
#include "view/DocumentSession.h"
#include "view/FontMetrics.h"

namespace kastrell {
namespace {

int argc = 1;
char name[] = "test_ui";
char* argv[] = {name, nullptr};

constexpr const char* kSample =
    "/* A small C file for the editor's picture. */\n"
    "#include <stdio.h>\n"
    "\n"
    "int main(int argc, char** argv) {\n"
    "    const char* greeting = \"hello, world\";\n"
    "    for (int i = 0; i < argc; ++i) {\n"
    "        printf(\"%s %d\\n\", greeting, i);  // one line each\n"
    "    }\n"
    "    return 0;\n"
    "}\n";

class EditorWidgetTest : public ::testing::Test {
 protected:
  EditorWidgetTest() {
    ::setenv("XDG_CONFIG_HOME", home.Path().c_str(), 1);
    PrepareStart();
    LoadSettings();
  }
  // Opens text as a file in a main window of a fixed size; the pane of the
  // document.
  EditorWidget& Open(const std::string& text, const char* fileName = "sample.c") {
    const std::string path = home / fileName;
    std::ofstream(path, std::ios::binary) << text;
    window.resize(700, 420);
    window.show();
    EXPECT_TRUE(window.OpenDocumentFile(path));
    QApplication::processEvents();
    ChildFrame* frame = window.ActiveFrame();
    EXPECT_NE(frame, nullptr);
    return frame->ActivePane();
  }

  QApplication app{argc, argv};
  QtPlatform qt;
  ScopedPlatform installed{qt.platform};
  test::TempDir home;
  MainWindow window;
};

// The share of pixels that differ by more than a small amount in any channel.
double DifferingShare(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return 1.0;
  std::int64_t differ = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      if (std::abs(qRed(p) - qRed(q)) > 48 || std::abs(qGreen(p) - qGreen(q)) > 48 ||
          std::abs(qBlue(p) - qBlue(q)) > 48)
        ++differ;
    }
  }
  return double(differ) / double(a.width() * a.height());
}

TEST_F(EditorWidgetTest, ShowsTheFileHighlightedAsTheGoldenImage) {
  EditorWidget& pane = Open(kSample);
  pane.View().SetCaretPos({4, 10});
  QApplication::processEvents();
  const QImage shot = pane.viewport()->grab(QRect(0, 0, 560, 200)).toImage().convertToFormat(QImage::Format_RGB32);
  const std::string golden = std::string(KASTRELL_TEST_SOURCE_DIR) + "/ui/golden/editor_c.png";
  if (std::getenv("KASTRELL_UPDATE_GOLDEN")) {
    shot.save(QString::fromStdString(golden));
    GTEST_SKIP() << "wrote " << golden;
  }
  QImage expected(QString::fromStdString(golden));
  ASSERT_FALSE(expected.isNull()) << golden;
  expected = expected.convertToFormat(QImage::Format_RGB32);
  // Hinting and anti-aliasing may differ between machines; the layout may not.
  EXPECT_LT(DifferingShare(shot, expected), 0.03);
  // The keyword "int" of line 4 is drawn in a syntax colour, not the text colour.
  const FontMetrics& m = AppEditorFont().Metrics();
  const int rowTop = pane.View().RulerHeight() + 3 * m.lineHeight;
  bool coloured = false;
  for (int x = pane.View().TextLeft(); x < pane.View().TextLeft() + 3 * m.averageWidth; ++x) {
    for (int y = rowTop; y < rowTop + m.lineHeight; ++y) {
      const QRgb p = shot.pixel(x, y);
      if (qBlue(p) > qRed(p) + 60) coloured = true;
    }
  }
  EXPECT_TRUE(coloured);
}

TEST_F(EditorWidgetTest, ScrollsWithKeysAndTheWheel) {
  std::string text;
  for (int i = 0; i < 500; ++i) text += "line " + std::to_string(i + 1) + "\n";
  EditorWidget& pane = Open(text, "long.txt");
  CMyEditView& v = pane.View();
  pane.setFocus();
  QTest::keyClick(&pane, Qt::Key_PageDown);
  EXPECT_EQ(v.FirstRow(), v.VisibleRows() - 1);
  QTest::keyClick(&pane, Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(v.CaretPos().line, 500);
  QTest::keyClick(&pane, Qt::Key_Home, Qt::ControlModifier);
  EXPECT_EQ(v.FirstRow(), 0);
  const QPointF at(100, 100);
  QWheelEvent wheel(at, pane.mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(pane.viewport(), &wheel);
  EXPECT_EQ(v.FirstRow(), 3);
}

TEST_F(EditorWidgetTest, AClickPlacesTheCaretUnderTheMouse) {
  EditorWidget& pane = Open(kSample);
  CMyEditView& v = pane.View();
  const FontMetrics& m = AppEditorFont().Metrics();
  // The middle of the unit at column 6 of line 5 (0-based 4).
  const QPoint at(v.TextLeft() + 6 * m.averageWidth + m.averageWidth / 4, v.RulerHeight() + 4 * m.lineHeight + 2);
  QTest::mouseClick(pane.viewport(), Qt::LeftButton, Qt::NoModifier, at);
  EXPECT_EQ(v.CaretPos(), (TextPos{4, 6}));
  QTest::mouseClick(pane.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(650, v.RulerHeight() + 2));
  EXPECT_EQ(v.CaretPos(), (TextPos{0, 46}));  // right of the line: its end
}

TEST_F(EditorWidgetTest, SplitPanesShareTheDocumentAndScrollTogetherByRow) {
  std::string text;
  for (int i = 0; i < 300; ++i) text += "row " + std::to_string(i) + "\n";
  EditorWidget& first = Open(text, "rows.txt");
  first.View().SetCaretPos({120, 2});
  ChildFrame* frame = window.ActiveFrame();
  ASSERT_TRUE(window.RouteCommand(cmd::kWindowSplit));
  ASSERT_EQ(frame->PaneRows(), 2);
  ASSERT_TRUE(window.RouteCommand(cmd::kWindowSplit));
  ASSERT_EQ(frame->PaneColumns(), 2);
  QApplication::processEvents();
  std::vector<CMyEditView*> views = frame->Session().Views();
  ASSERT_EQ(views.size(), 4u);
  for (CMyEditView* v : views) EXPECT_EQ(v->CaretPos(), (TextPos{120, 2}));
  // The pane right of the first scrolls with it; the panes below do not.
  views[0]->ScrollBy(0, 10);
  int sameRow = 0;
  for (CMyEditView* v : views)
    if (v != views[0] && v->FirstRow() == views[0]->FirstRow()) ++sameRow;
  EXPECT_EQ(sameRow, 1);
  ASSERT_TRUE(window.RouteCommand(cmd::kWindowSplit));
  EXPECT_EQ(frame->Session().Views().size(), 1u);
}

}  // namespace
}  // namespace kastrell
