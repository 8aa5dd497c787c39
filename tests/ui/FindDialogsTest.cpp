// The Find and Replace dialogs on the real main window (offscreen): text
// typed into their combo boxes, their buttons clicked, Enter and Escape
// pressed, and what that does to the document, its selection, the status
// bar, undo and the stored histories.
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <functional>

#include "app/IniFiles.h"
#include "app/IniStore.h"
#include "platform/StringIds.h"
#include "platform/Strings.h"
#include "platform/Utf.h"
#include "search/SearchSettings.h"
#include "side/CMyStatusBar.h"
#include "ui/FindDialogs.h"
#include "ui/WindowTestSupport.h"
#include "view/DocumentSession.h"
#include "view/EditCommands.h"

namespace kastrell {
namespace {

class FindDialogsTest : public test::WindowTest {
 protected:
  FindDialogsTest() {
    AppSearchSettings() = SearchSettings{};
    AppSearchDialogSession() = SearchDialogSession{};
  }
  ~FindDialogsTest() override {
    AppSearchSettings() = SearchSettings{};
    AppSearchDialogSession() = SearchDialogSession{};
  }

  SearchDialog* Dialog() { return window.Search().OpenDialog(); }
  // What the status bar's message pane shows.
  static std::string MessagePane(MainWindow& w) { return w.StatusModel().Panes().at(kPaneMessage).text; }
  template <typename W>
  W* Child(const char* name) {
    SearchDialog* d = Dialog();
    return d ? d->findChild<W*>(QLatin1String(name)) : nullptr;
  }
  void Click(const char* name) {
    auto* b = Child<QAbstractButton>(name);
    ASSERT_NE(b, nullptr) << name;
    // Near the left edge: a check box reacts to its box and label only.
    QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, QPoint(8, b->height() / 2));
    QApplication::processEvents();
  }
  void TypeInto(const char* combo, const QString& text) {
    auto* c = Child<QComboBox>(combo);
    ASSERT_NE(c, nullptr) << combo;
    c->lineEdit()->selectAll();
    QTest::keyClicks(c->lineEdit(), text);
  }
  std::string Text(EditorWidget& pane) {
    const TextBuffer& b = pane.View().Doc().Buffer();
    std::string out;
    for (std::int32_t l = 0; l < b.LineCount(); ++l) {
      if (l) out += '\n';
      out += Utf16ToUtf8(b.LineView(l));
    }
    return out;
  }
  static std::pair<TextPos, TextPos> Selected(EditorWidget& pane) {
    const Selection& s = pane.View().Doc().Sel();
    if (!s.IsStream()) return {};
    return {s.start, s.end};
  }
  // Answers the next message box with its default button and keeps its text.
  void AnswerNextBox(QString& text) {
    QTimer::singleShot(0, [&text] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        text = box->text();
        box->accept();
      }
    });
  }
};

TEST_F(FindDialogsTest, FindReplaceAndReplaceAllThroughTheReplaceDialogThenUndo) {
  EditorWidget& pane = Open("alpha beta\nbeta gamma\nbeta\n", "sample.txt");
  pane.setFocus();
  QTest::keyClick(&pane, Qt::Key_H, Qt::ControlModifier);
  QApplication::processEvents();
  ASSERT_NE(Dialog(), nullptr);
  EXPECT_EQ(Dialog()->Kind(), SearchDialogKind::Replace);
  EXPECT_TRUE(Dialog()->isVisible());
  EXPECT_TRUE(Child<QRadioButton>("down")->isChecked());
  EXPECT_TRUE(Child<QRadioButton>("scopeDocument")->isChecked());

  TypeInto("findCombo", QStringLiteral("beta"));
  TypeInto("replaceCombo", QStringLiteral("delta"));
  // Enter in the find field finds the first match and keeps the dialog open.
  QTest::keyClick(Child<QComboBox>("findCombo")->lineEdit(), Qt::Key_Return);
  QApplication::processEvents();
  ASSERT_NE(Dialog(), nullptr);
  EXPECT_EQ(Selected(pane), std::make_pair(TextPos{0, 6}, TextPos{0, 10}));
  EXPECT_EQ(pane.View().CaretPos(), (TextPos{0, 10}));

  // Replace: the selected match becomes the replacement, the next match is selected.
  Click("replaceButton");
  EXPECT_EQ(Text(pane), "alpha delta\nbeta gamma\nbeta\n");
  EXPECT_EQ(Selected(pane), std::make_pair(TextPos{1, 0}, TextPos{1, 4}));

  // Replace All over the document (wrap is on: from its start) in one undo step.
  Click("replaceAllButton");
  EXPECT_EQ(Text(pane), "alpha delta\ndelta gamma\ndelta\n");
  EXPECT_EQ(MessagePane(window), "已替换 2 处。");
  window.RouteCommand(cmd::kUndo);
  EXPECT_EQ(Text(pane), "alpha delta\nbeta gamma\nbeta\n");
  window.RouteCommand(cmd::kUndo);
  EXPECT_EQ(Text(pane), "alpha beta\nbeta gamma\nbeta\n");

  // The texts went to the top of the histories.
  EXPECT_EQ(Child<QComboBox>("findCombo")->itemText(0), QStringLiteral("beta"));
  EXPECT_EQ(Child<QComboBox>("replaceCombo")->itemText(0), QStringLiteral("delta"));

  // Find again, then Escape: the dialog closes, the document has the focus
  // and the match stays selected.
  QTest::keyClick(Child<QComboBox>("findCombo")->lineEdit(), Qt::Key_Return);
  QApplication::processEvents();
  const auto match = Selected(pane);
  EXPECT_FALSE(match.first == match.second);
  QTest::keyClick(Child<QComboBox>("findCombo")->lineEdit(), Qt::Key_Escape);
  QApplication::processEvents();
  EXPECT_EQ(Dialog(), nullptr);
  EXPECT_EQ(QApplication::focusWidget(), &pane);
  EXPECT_EQ(Selected(pane), match);
  // The histories were written back when the dialog closed.
  EXPECT_EQ(IniStore::ReadString(IniPath(kComboboxIni), u"Combo\\Find", u"#0"),
            std::optional<std::u16string>(u"beta"));
  EXPECT_EQ(IniStore::ReadString(IniPath(kComboboxIni), u"Combo\\Replace", u"#0"),
            std::optional<std::u16string>(u"delta"));

  // F3 repeats the search from the selection; Shift+F3 goes back up.
  QTest::keyClick(&pane, Qt::Key_F3);
  QApplication::processEvents();
  const auto next = Selected(pane);
  EXPECT_TRUE(match.second <= next.first);
  QTest::keyClick(&pane, Qt::Key_F3, Qt::ShiftModifier);
  QApplication::processEvents();
  EXPECT_EQ(Selected(pane), match);
}

TEST_F(FindDialogsTest, FindDialogOptionsNotFoundWrapMarkAllAndOneDialogAtATime) {
  EditorWidget& pane = Open("int x;\nprint(int);\nint y;\n", "sample.c");
  pane.setFocus();
  // A selection on one line becomes the find text.
  pane.View().SelectRange(TextPos{0, 0}, TextPos{0, 3});
  QTest::keyClick(&pane, Qt::Key_F, Qt::ControlModifier);
  QApplication::processEvents();
  ASSERT_NE(Dialog(), nullptr);
  EXPECT_EQ(Dialog()->Kind(), SearchDialogKind::Find);
  EXPECT_EQ(Child<QComboBox>("findCombo")->currentText(), QStringLiteral("int"));

  // Regular expression clears and disables whole word; unchecking restores it.
  Click("wholeWord");
  EXPECT_TRUE(AppSearchSettings().WholeWord());
  Click("regex");
  EXPECT_FALSE(Child<QCheckBox>("wholeWord")->isChecked());
  EXPECT_FALSE(Child<QCheckBox>("wholeWord")->isEnabled());
  Click("regex");
  EXPECT_TRUE(Child<QCheckBox>("wholeWord")->isChecked());
  EXPECT_TRUE(AppSearchSettings().WholeWord());

  // Whole word finds "int" after "(" (a delimiter) but not inside "print".
  pane.View().SetCaretPos(TextPos{0, 3});
  pane.View().Doc().Sel().Clear();
  Click("findButton");
  EXPECT_EQ(Selected(pane), std::make_pair(TextPos{1, 6}, TextPos{1, 9}));
  Click("findButton");
  EXPECT_EQ(Selected(pane), std::make_pair(TextPos{2, 0}, TextPos{2, 3}));
  // Past the last match wrap goes round to the first and says so.
  Click("findButton");
  EXPECT_EQ(Selected(pane), std::make_pair(TextPos{0, 0}, TextPos{0, 3}));
  EXPECT_EQ(MessagePane(window), "已到达文件结尾，重新转到文件开始位置");
  Click("previousButton");
  EXPECT_EQ(Selected(pane), std::make_pair(TextPos{2, 0}, TextPos{2, 3}));

  // Without wrap the search ends with the not-found message, and the focus
  // is back in the find field.
  Click("wrap");
  EXPECT_FALSE(AppSearchSettings().wrap);
  EXPECT_EQ(IniStore::ReadInt(IniPath(kMainIni), u"Options", u"Wrap find", 1), 0);
  QString message;
  AnswerNextBox(message);
  Click("findButton");
  EXPECT_EQ(message, QStringLiteral("无法找到字符串“int”"));
  EXPECT_EQ(Selected(pane), std::make_pair(TextPos{2, 0}, TextPos{2, 3}));
  auto* find = Child<QComboBox>("findCombo");
  EXPECT_TRUE(find->hasFocus() || find->lineEdit()->hasFocus());

  // Mark All marks the lines that hold a whole-word match.
  Click("markButton");
  const TextBuffer& b = pane.View().Doc().Buffer();
  EXPECT_TRUE(b.IsMarked(0));
  EXPECT_TRUE(b.IsMarked(1));
  EXPECT_TRUE(b.IsMarked(2));

  // Opening the Replace dialog closes the Find dialog; the settings carry over.
  QPointer<SearchDialog> findDialog = Dialog();
  window.RouteCommand(CommandId(57641));
  QApplication::processEvents();
  ASSERT_NE(Dialog(), nullptr);
  EXPECT_EQ(Dialog()->Kind(), SearchDialogKind::Replace);
  EXPECT_TRUE(findDialog.isNull() || !findDialog->isVisible());
  EXPECT_FALSE(Child<QCheckBox>("wrap")->isChecked());
  EXPECT_TRUE(Child<QCheckBox>("wholeWord")->isChecked());

  // The multi-line toggle shows the edits; a line break typed there finds a
  // match across two lines.
  Click("toggle");
  auto* edit = Child<QPlainTextEdit>("findEdit");
  ASSERT_NE(edit, nullptr);
  EXPECT_TRUE(edit->isVisible());
  EXPECT_EQ(Child<QPushButton>("toggle")->text(), QStringLiteral("↑↑"));
  Click("wholeWord");
  edit->setPlainText(QStringLiteral("x;\nprint"));
  pane.View().SetCaretPos(TextPos{0, 0});
  pane.View().Doc().Sel().Clear();
  Click("findButton");
  EXPECT_EQ(Selected(pane), std::make_pair(TextPos{0, 4}, TextPos{1, 5}));
  Click("toggle");
  EXPECT_FALSE(Child<QPlainTextEdit>("findEdit")->isVisible());
  Click("closeButton");
  EXPECT_EQ(Dialog(), nullptr);

  // "查找上一个单词": the word at the caret becomes the find text.
  pane.View().Doc().Sel().Clear();
  pane.View().SetCaretPos(TextPos{2, 1});
  window.RouteCommand(CommandId(33094));
  EXPECT_EQ(AppSearchSettings().findText, u"int");
  EXPECT_EQ(Selected(pane), std::make_pair(TextPos{1, 6}, TextPos{1, 9}));
}

// A Replace All that takes long shows its progress and a Stop button in the
// status bar; keys meanwhile do not reach the document, and Escape stops it
// with nothing changed.
TEST_F(FindDialogsTest, ALongReplaceAllCanBeStoppedAndChangesNothing) {
  std::string text;
  for (int i = 0; i < 100000; ++i) text += "a line of text to be replaced, character by character\n";
  EditorWidget& pane = Open(text, "large.txt");
  pane.setFocus();
  QTest::keyClick(&pane, Qt::Key_H, Qt::ControlModifier);
  QApplication::processEvents();
  ASSERT_NE(Dialog(), nullptr);
  Click("regex");
  TypeInto("findCombo", QStringLiteral("."));
  TypeInto("replaceCombo", QStringLiteral("&&"));
  // Once the Stop button shows: a key for the document, which must not
  // arrive, then Escape.
  bool sawStop = false;
  std::function<void()> watch = [&] {
    if (auto* stop = window.findChild<QPushButton*>(QStringLiteral("stopSearchButton")); stop && stop->isVisible()) {
      sawStop = true;
      QTest::keyClick(&pane, Qt::Key_X);
      QTest::keyClick(window.windowHandle(), Qt::Key_Escape);
      return;
    }
    QTimer::singleShot(20, watch);
  };
  QTimer::singleShot(20, watch);
  Click("replaceAllButton");
  EXPECT_TRUE(sawStop);
  EXPECT_FALSE(pane.View().Doc().IsModified());
  EXPECT_EQ(Utf16ToUtf8(pane.View().Doc().Buffer().LineView(0)), "a line of text to be replaced, character by character");
  EXPECT_EQ(MessagePane(window), std::string(LoadString(ids::kSearchStopped)));
  EXPECT_EQ(window.findChild<QPushButton*>(QStringLiteral("stopSearchButton")), nullptr);
}

// The history drops down under the field as the user types; nothing is
// completed into it, so Enter searches exactly what was typed.
TEST_F(FindDialogsTest, TypingNeverCompletesFromTheHistory) {
  EditorWidget& pane = Open("Py_DECREF_LATER here\nPy_DE there\n", "sample.c");
  pane.setFocus();
  QTest::keyClick(&pane, Qt::Key_F, Qt::ControlModifier);
  QApplication::processEvents();
  ASSERT_NE(Dialog(), nullptr);
  TypeInto("findCombo", QStringLiteral("Py_DECREF_LATER"));
  QTest::keyClick(Child<QComboBox>("findCombo")->lineEdit(), Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_EQ(Selected(pane), std::make_pair(TextPos{0, 0}, TextPos{0, 15}));
  TypeInto("findCombo", QStringLiteral("Py_DE"));
  QLineEdit* field = Child<QComboBox>("findCombo")->lineEdit();
  EXPECT_EQ(field->text(), QStringLiteral("Py_DE"));
  EXPECT_FALSE(field->hasSelectedText());
  ASSERT_NE(field->completer(), nullptr);
  EXPECT_EQ(field->completer()->completionMode(), QCompleter::PopupCompletion);
  QTest::keyClick(field, Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_EQ(Selected(pane), std::make_pair(TextPos{1, 0}, TextPos{1, 5}));
  EXPECT_EQ(Child<QComboBox>("findCombo")->itemText(0), QStringLiteral("Py_DE"));
}

}  // namespace
}  // namespace kastrell
