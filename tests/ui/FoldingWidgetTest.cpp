// Folding in the real editor pane on Qt's offscreen platform: switched on
// from its menu entry, folds collapsed and expanded with the keypad keys and
// the gutter's fold boxes, the caret moved over a collapsed fold with the
// keys, and Go to line answered in its real dialog opening the fold.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QInputDialog>
#include <QTest>
#include <QTimer>
#include <string>
#include <vector>

#include "text/Folding.h"
#include "ui/WindowTestSupport.h"
#include "view/DocumentSession.h"
#include "view/FontMetrics.h"

namespace kastrell {
namespace {

// main's body (lines 4-11) holds a loop whose body is lines 6-8.
constexpr const char* kSource =
    "#include <stdio.h>\n"
    "\n"
    "int main(int argc, char** argv)\n"
    "{\n"
    "    int total = 0;\n"
    "    for (int i = 0; i < argc; ++i)\n"
    "        total += i;\n"
    "        printf(\"%d\\n\", total);\n"
    "        fflush(stdout);\n"
    "    return 0;\n"
    "}\n"
    "/* end */\n";

class FoldingWidgetTest : public test::WindowTest {
 protected:
  std::vector<std::int32_t> ShownLines(CMyEditView& v) {
    std::vector<std::int32_t> out;
    for (std::int64_t r = 0; r < v.Layout().RowCount(); ++r) {
      const std::int32_t line = v.Layout().Row(r).line;
      if (out.empty() || out.back() != line) out.push_back(line);
    }
    return out;
  }
  // The middle of the fold box of a row on screen.
  QPoint BoxPoint(CMyEditView& v, std::int64_t row) {
    const int lh = AppEditorFont().Metrics().lineHeight;
    return QPoint(v.GutterRight() - 4, v.RulerHeight() + int(row - v.FirstRow()) * lh + lh / 2);
  }
  // Answers the next modal number dialog with value.
  void AnswerNumberDialog(int value) {
    QTimer::singleShot(0, [value] {
      auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      dialog->setIntValue(value);
      dialog->accept();
    });
  }
};

TEST_F(FoldingWidgetTest, KeysMenuAndFoldBoxesFoldTheRealPane) {
  EditorWidget& pane = Open(kSource);
  CMyEditView& v = pane.View();
  pane.setFocus();
  QAction* folding = window.ActionOf(kCmdFolding);
  ASSERT_NE(folding, nullptr);
  QApplication::processEvents();
  EXPECT_TRUE(folding->isEnabled());
  EXPECT_FALSE(folding->isChecked());
  EXPECT_FALSE(window.ActionOf(kCmdCollapseAll)->isEnabled());  // nothing to fold while off

  folding->trigger();
  QApplication::processEvents();
  EXPECT_TRUE(folding->isChecked());
  EXPECT_TRUE(window.ActionOf(kCmdCollapseAll)->isEnabled());
  ASSERT_TRUE(v.Layout().FoldingActive());

  // Ctrl+Num - inside the loop's body collapses the loop; the header takes
  // the caret.
  v.SetCaretPos({7, 8});
  QTest::keyClick(&pane, Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier);
  EXPECT_EQ(ShownLines(v), (std::vector<std::int32_t>{0, 1, 2, 3, 4, 5, 9, 10, 11, 12}));
  EXPECT_EQ(v.CaretPos(), (TextPos{5, 0}));

  // Down and Up step over the collapsed lines.
  QTest::keyClick(&pane, Qt::Key_Down);
  EXPECT_EQ(v.CaretPos().line, 9);
  QTest::keyClick(&pane, Qt::Key_Up);
  EXPECT_EQ(v.CaretPos().line, 5);
  QTest::keyClick(&pane, Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(v.CaretPos().line, 12);
  QTest::keyClick(&pane, Qt::Key_Home, Qt::ControlModifier);
  EXPECT_EQ(v.CaretPos(), (TextPos{0, 0}));
  EXPECT_EQ(ShownLines(v).size(), 10u) << "a caret move opened the fold";

  // Go to line 8 through its dialog: the fold hiding it opens.
  AnswerNumberDialog(8);
  QTest::keyClick(&pane, Qt::Key_G, Qt::ControlModifier);
  EXPECT_EQ(v.CaretPos(), (TextPos{7, 0}));
  EXPECT_EQ(ShownLines(v).size(), 13u);
  // The offscreen platform leaves no window active after a modal dialog
  // (a desktop gives the activation back); the window's keys need it.
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

  // A click on the loop header's box collapses it again; one on main's box
  // (line 3, "{") hides the whole body; a second click shows it again.
  QTest::mouseClick(pane.viewport(), Qt::LeftButton, Qt::NoModifier, BoxPoint(v, 5));
  EXPECT_EQ(ShownLines(v), (std::vector<std::int32_t>{0, 1, 2, 3, 4, 5, 9, 10, 11, 12}));
  QTest::mouseClick(pane.viewport(), Qt::LeftButton, Qt::NoModifier, BoxPoint(v, 3));
  EXPECT_EQ(ShownLines(v), (std::vector<std::int32_t>{0, 1, 2, 3, 10, 11, 12}));
  QTest::mouseClick(pane.viewport(), Qt::LeftButton, Qt::NoModifier, BoxPoint(v, 3));
  EXPECT_EQ(ShownLines(v).size(), 13u);

  // Ctrl+Num * toggles at the caret; the menu's Expand All opens everything.
  v.SetCaretPos({5, 0});
  QTest::keyClick(&pane, Qt::Key_Asterisk, Qt::ControlModifier | Qt::KeypadModifier);
  EXPECT_EQ(ShownLines(v).size(), 10u);
  window.ActionOf(kCmdExpandAll)->trigger();
  EXPECT_EQ(ShownLines(v).size(), 13u);

  // Off again from the menu: the gutter loses its fold part.
  const std::int32_t withBoxes = v.GutterRight();
  folding->trigger();
  QApplication::processEvents();
  EXPECT_FALSE(folding->isChecked());
  EXPECT_LT(v.GutterRight(), withBoxes);
}

}  // namespace
}  // namespace kastrell
