// The spell check dialog on the real main window (offscreen) with the real
// engine: Replace, Replace All, Add through the dialog's access keys, the
// closing message, and Close in the middle of a check.
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <deque>
#include <functional>

#include "platform/Utf.h"
#include "ui/SpellCheckDialog.h"
#include "ui/WindowTestSupport.h"
#include "view/EditCommands.h"

namespace kastrell {
namespace {

class SpellCheckDialogTest : public test::WindowTest {
 protected:
  SpellCheckDialogTest() {
    UserValues(home / "kastrell/registry_u.ini").SetInt(u"Spell Checker", u"0", 1);
  }
  using Step = std::function<void(SpellCheckDialog&)>;

  // Runs a spell command; each time the dialog shows a word, the next step
  // acts on it; message boxes are accepted and their texts kept.
  void Run(CommandId id, std::deque<Step> steps) {
    QTimer timer;
    int ticks = 0;
    bool busy = false;  // a step that waits runs the event loop, and this timer with it
    QObject::connect(&timer, &QTimer::timeout, [&] {
      if (busy) return;
      busy = true;
      QWidget* modal = QApplication::activeModalWidget();
      if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        messages.push_back(box->text().toStdString());
        box->accept();
      } else if (auto* dialog = qobject_cast<SpellCheckDialog*>(modal)) {
        if (!Field(*dialog, "notFound")->text().isEmpty()) {
          shown.push_back(Field(*dialog, "notFound")->text().toStdString());
          if (steps.empty() || ++ticks > 500) {
            dialog->reject();
          } else {
            Step step = std::move(steps.front());
            steps.pop_front();
            step(*dialog);
          }
        }
      }
      busy = false;
    });
    timer.start(5);
    window.RouteCommand(id);
    QApplication::processEvents();
  }
  static QLineEdit* Field(SpellCheckDialog& d, const char* name) { return d.findChild<QLineEdit*>(name); }
  // A key pressed in the dialog, as the user presses it: to the widget with
  // the focus in the active window, where the access keys are shortcuts.
  static void Key(SpellCheckDialog& d, Qt::Key key, Qt::KeyboardModifiers mods = Qt::AltModifier) {
    if (QApplication::activeWindow() != &d) {
      d.activateWindow();
      EXPECT_TRUE(QTest::qWaitForWindowActive(&d, 2000));
    }
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus && focus->window() == &d ? focus : &d, key, mods);
    // A button's access key clicks it a moment later, as the eye sees it.
    QTest::qWait(200);
  }
  std::string Text(EditorWidget& pane) {
    const TextBuffer& b = pane.View().Doc().Buffer();
    std::string out;
    for (std::int32_t l = 0; l < b.LineCount(); ++l) out += (l ? "\n" : "") + Utf16ToUtf8(b.LineView(l));
    return out;
  }
  std::vector<std::string> messages;
  std::vector<std::string> shown;
};

TEST_F(SpellCheckDialogTest, ReplaceReplaceAllAndAddThroughTheAccessKeys) {
  EditorWidget& pane = Open("teh cat wrng teh\nhelo\n", "letter.txt");
  Run(cmd::kSpellDocument,
      {[](SpellCheckDialog& d) {
         // The correction list's answer is the suggestion; Alt+E is Replace All.
         EXPECT_EQ(Field(d, "changeTo")->text(), QStringLiteral("the"));
         Key(d, Qt::Key_E);
       },
       [](SpellCheckDialog& d) {
         EXPECT_GT(d.findChild<QListWidget*>("suggestions")->count(), 0);
         // Alt+C puts the focus in the replacement field; Alt+R replaces.
         Key(d, Qt::Key_C);
         EXPECT_EQ(QApplication::focusWidget(), Field(d, "changeTo"));
         Field(d, "changeTo")->selectAll();
         QTest::keyClicks(Field(d, "changeTo"), QStringLiteral("wrong"));
         Key(d, Qt::Key_R);
       },
       [](SpellCheckDialog& d) { Key(d, Qt::Key_D); }});  // Alt+D adds "helo"
  EXPECT_EQ(shown, (std::vector<std::string>{"teh", "wrng", "helo"}));
  EXPECT_EQ(Text(pane), "the cat wrong the\nhelo\n");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "拼写检查已完成。\n\n已检查 5 个单词。\n已替换 3 个单词。");
  std::ifstream usd(home / "kastrell/custom.usd");
  std::string word;
  EXPECT_TRUE(std::getline(usd, word));
  EXPECT_EQ(word, "helo");
  // The replacements are undoable.
  window.RouteCommand(cmd::kUndo);
  EXPECT_NE(Text(pane), "the cat wrong the\nhelo\n");

  // The added word no longer stops a check; Ignore All holds for the check.
  shown.clear();
  messages.clear();
  Open("helo zorp zorp\n", "again.txt");
  Run(cmd::kSpellDocument, {[](SpellCheckDialog& d) { Key(d, Qt::Key_A); }});
  EXPECT_EQ(shown, std::vector<std::string>{"zorp"});
  ASSERT_EQ(messages.size(), 1u);
}

TEST_F(SpellCheckDialogTest, CloseMidwayAndEscapeLeaveTheDocumentAsItIs) {
  EditorWidget& pane = Open("wrng one\ntwo wrds\n", "note.txt");
  Run(cmd::kSpellDocument, {[](SpellCheckDialog& d) { d.findChild<QPushButton*>("closeButton")->click(); }});
  EXPECT_EQ(shown, std::vector<std::string>{"wrng"});
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(Text(pane), "wrng one\ntwo wrds\n");
  shown.clear();
  // The caret stayed after the selected "wrng": the check from it starts there.
  Run(cmd::kSpellFromCaret, {[](SpellCheckDialog& d) { Key(d, Qt::Key_Escape, Qt::NoModifier); }});
  EXPECT_EQ(shown, std::vector<std::string>{"wrds"});
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(Text(pane), "wrng one\ntwo wrds\n");
}

TEST_F(SpellCheckDialogTest, NoWordAtTheCaretEndsAtOnceAndReadOnlyIsRefused) {
  EditorWidget& pane = Open("  \n", "blank.txt");
  Run(cmd::kSpellWord, {});
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "拼写检查已完成。\n\n已检查 0 个单词。\n已替换 0 个单词。");
  messages.clear();
  pane.View().Doc().Buffer().SetEditingPrevented(true);
  Run(cmd::kSpellDocument, {});
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "这是一个只读文档。");
}

}  // namespace
}  // namespace kastrell
