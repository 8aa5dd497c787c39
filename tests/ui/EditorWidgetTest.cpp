// The real editor pane on Qt's offscreen platform: a file opened from disk is
// shown highlighted with line numbers (compared with a golden image, with a
// tolerance for font rendering), scrolls with the keys and the wheel, and a
// click places the caret under the mouse.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QWheelEvent>
#include <fstream>

#include "ui/WindowTestSupport.h"
#include "view/DocumentSession.h"
#include "view/SelectionCommands.h"
#include "view/FontMetrics.h"

namespace kastrell {
namespace {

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

class EditorWidgetTest : public test::WindowTest {};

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

// ---------------------------------------------------------------- selection and clipboard

namespace kastrell {
namespace {

// A move of the mouse with the left button held, as the window system sends it.
void DragTo(QWidget* w, QPoint at, Qt::KeyboardModifiers mods) {
  QMouseEvent move(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, mods);
  QApplication::sendEvent(w, &move);
}

QString ColumnMime() { return QString::fromLatin1(kColumnBlockMimeType.data(), qsizetype(kColumnBlockMimeType.size())); }

std::u16string AllText(CMyEditDoc& doc) {
  return doc.Buffer().GetTextString({0, 0}, doc.Buffer().EndPos(), LineStyle::Unix, WrapPoints::Joined);
}

TEST_F(EditorWidgetTest, AltDragCopyAndPasteAColumnBlockIntoAnotherDocument) {
  EditorWidget& pane = Open("abcdef\nabcdef\nabcdef\n", "cols.txt");
  CMyEditView& v = pane.View();
  const FontMetrics& m = AppEditorFont().Metrics();
  auto at = [&](int column, int row) {
    return QPoint(v.TextLeft() + column * m.averageWidth, v.RulerHeight() + row * m.lineHeight + 2);
  };
  pane.setFocus();
  QTest::mousePress(pane.viewport(), Qt::LeftButton, Qt::AltModifier, at(1, 0));
  DragTo(pane.viewport(), at(3, 1), Qt::AltModifier);
  DragTo(pane.viewport(), at(4, 2), Qt::AltModifier);
  QTest::mouseRelease(pane.viewport(), Qt::LeftButton, Qt::AltModifier, at(4, 2));
  const Selection& sel = v.Doc().Sel();
  ASSERT_TRUE(sel.IsColumn());
  EXPECT_EQ(sel.ranges, (std::vector<ColumnRange>{{1, 4, 0}, {1, 4, 0}, {1, 4, 0}}));
  // Through the window, as the window system delivers keys: the shortcuts see them.
  QTest::keyClick(window.windowHandle(), Qt::Key_C, Qt::ControlModifier);
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->text(), QStringLiteral("bcd\nbcd\nbcd\n"));
  EXPECT_TRUE(data->hasFormat(ColumnMime()));

  ASSERT_TRUE(window.RouteCommand(cmd::kFileNew));
  QApplication::processEvents();
  EditorWidget& other = window.ActiveFrame()->ActivePane();
  ASSERT_NE(&other, &pane);
  other.setFocus();
  QTest::keyClick(window.windowHandle(), Qt::Key_V, Qt::ControlModifier);
  CMyEditDoc& doc = other.View().Doc();
  EXPECT_EQ(AllText(doc), u"bcd\nbcd\nbcd");
  ASSERT_TRUE(doc.Edits().Undo());  // the whole block is one step
  EXPECT_EQ(AllText(doc), u"");
}

TEST_F(EditorWidgetTest, TextDroppedFromAnotherProgramIsInsertedAndFilesDroppedOnTheWindowOpen) {
  EditorWidget& pane = Open("first\nsecond\n", "drop.txt");
  CMyEditView& v = pane.View();
  const FontMetrics& m = AppEditorFont().Metrics();
  const QPointF at(v.TextLeft() + 2 * m.averageWidth, v.RulerHeight() + m.lineHeight + 2);
  QMimeData text;
  text.setText(QStringLiteral("X\nY"));
  QDragEnterEvent enter(at.toPoint(), Qt::CopyAction | Qt::MoveAction, &text, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(pane.viewport(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  EXPECT_TRUE(v.DropCaretRect().has_value());
  QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, &text, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(pane.viewport(), &drop);
  EXPECT_TRUE(drop.isAccepted());
  EXPECT_EQ(AllText(v.Doc()), u"first\nseX\nYcond\n");
  EXPECT_FALSE(v.DropCaretRect().has_value());

  // A file list with text beside it is a file drop: the pane leaves it to the window.
  const std::string path = home / "opened.txt";
  std::ofstream(path) << "opened by a drop\n";
  QMimeData files;
  files.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
  files.setText(QStringLiteral("ignored"));
  QDragEnterEvent fileEnter(at.toPoint(), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(pane.viewport(), &fileEnter);
  EXPECT_TRUE(fileEnter.isAccepted());  // by the main window, after the pane declined
  EXPECT_FALSE(v.DropCaretRect().has_value());
  QDropEvent fileDrop(QPointF(5, 5), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&window, &fileDrop);
  QApplication::processEvents();
  ASSERT_NE(window.ActiveFrame(), nullptr);
  EXPECT_EQ(window.ActiveFrame()->Session().Doc().PathName(), path);
}

TEST_F(EditorWidgetTest, MonitoredClipboardAppendsWhatOthersCopy) {
  EditorWidget& pane = Open("log\n", "monitor.txt");
  ASSERT_TRUE(window.RouteCommand(cmd::kMonitorClipboard));
  EXPECT_TRUE(window.CommandStateOf(cmd::kMonitorClipboard).checked);
  QGuiApplication::clipboard()->setText(QStringLiteral("copied elsewhere"));
  EXPECT_EQ(AllText(pane.View().Doc()), u"log\n\ncopied elsewhere");
  pane.View().SelectRange({0, 0}, {0, 3});
  ASSERT_TRUE(window.RouteCommand(cmd::kCopy));  // its own copy is not added
  EXPECT_EQ(AllText(pane.View().Doc()), u"log\n\ncopied elsewhere");
  ASSERT_TRUE(window.RouteCommand(cmd::kMonitorClipboard));
  QGuiApplication::clipboard()->setText(QStringLiteral("later"));
  EXPECT_EQ(AllText(pane.View().Doc()), u"log\n\ncopied elsewhere");
}

}  // namespace
}  // namespace kastrell
