// The sort dialog, the function list and the function pattern dialog on the
// real main window (offscreen): what they show when they open, where the
// focus is, Enter, the buttons, and what they do to the document.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <functional>

#include "platform/Utf.h"
#include "ui/TransformDialogs.h"
#include "ui/WindowTestSupport.h"
#include "view/DocumentSession.h"

namespace kastrell {
namespace {

// Tests change the shared sort options, and the destructor clears them so the next test starts
// from defaults.
class TransformDialogsTest : public test::WindowTest {
 protected:
  ~TransformDialogsTest() override { AppSortOptions() = {}; }

  // Runs `act` on the modal dialog of type D once it is open, then dispatches
  // the command that opens it.
  template <typename D>
  void WithDialog(CommandId id, std::function<void(D&)> act) {
    // Dispatch runs the dialog modally and does not return until it closes. The zero-delay timer
    // fires inside that loop, finds the dialog and runs `act`. A failed ASSERT in the lambda only
    // leaves the lambda; `seen` then stays false and the EXPECT reports it. Rejecting a dialog
    // that is still visible lets Dispatch return.
    bool seen = false;
    QTimer::singleShot(0, [&] {
      auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      auto* dialog = dynamic_cast<D*>(d);
      ASSERT_NE(dialog, nullptr);
      seen = true;
      act(*dialog);
      if (dialog->isVisible()) dialog->reject();
    });
    window.Commands().Dispatch(id);
    EXPECT_TRUE(seen);
  }
  template <typename W>
  static W* Child(QWidget& d, const char* name) {
    // Looks the widget up by object name. A miss is reported with the name, and null is still
    // returned.
    auto* w = d.findChild<W*>(QLatin1String(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  static std::string Lines(EditorWidget& pane) {
    const TextBuffer& b = pane.View().Doc().Buffer();
    std::string out;
    // Each line is followed by "|", so text ending in a newline ends with an empty line:
    // "b\nC\na\n" gives "b|C|a||".
    for (std::int32_t l = 0; l < b.LineCount(); ++l) out += Utf16ToUtf8(b.LineView(l)) + "|";
    return out;
  }
};

TEST_F(TransformDialogsTest, SortOpensOnAscendingAndEnterSorts) {
  EditorWidget& pane = Open("b\nC\na\n", "list.txt");
  // The stored options say descending, but the dialog still opens on ascending. After Enter sorts
  // without case, the stored option reads ascending.
  AppSortOptions().caseSensitive = false;
  AppSortOptions().ascending = false;
  WithDialog<SortDialog>(cmd::kSort, [](SortDialog& d) {
    auto* ascending = Child<QRadioButton>(d, "ascending");
    EXPECT_TRUE(ascending->isChecked());
    EXPECT_EQ(d.focusWidget(), ascending);
    EXPECT_FALSE(Child<QCheckBox>(d, "caseSensitive")->isChecked());
    EXPECT_EQ(Child<QLineEdit>(d, "startColumn")->text(), QStringLiteral("1"));
    EXPECT_EQ(d.findChild<QLabel*>()->buddy(), Child<QLineEdit>(d, "startColumn"));
    QTest::keyClick(&d, Qt::Key_Return);
  });
  EXPECT_EQ(Lines(pane), "a|b|C||");
  EXPECT_TRUE(AppSortOptions().ascending);
  // The sort is a single edit, so one undo brings back the original order.
  pane.View().Session().Doc().Edits().Undo();
  EXPECT_EQ(Lines(pane), "b|C|a||");
}

TEST_F(TransformDialogsTest, SortDialogFields) {
  // With true as the last argument, the start-column field is disabled and empty.
  SortDialog column(&window, SortOptions{}, true);
  EXPECT_FALSE(column.findChild<QLineEdit*>(QStringLiteral("startColumn"))->isEnabled());
  EXPECT_TRUE(column.findChild<QLineEdit*>(QStringLiteral("startColumn"))->text().isEmpty());
  SortDialog d(&window, SortOptions{}, false);
  auto* field = d.findChild<QLineEdit*>(QStringLiteral("startColumn"));
  // The field is 1-based and the option 0-based: "7" gives 6, while "0", text that is not a
  // number, and an empty field all give 0.
  for (const auto& [text, column] : {std::pair{"7", 6}, std::pair{"0", 0}, std::pair{"x", 0}, std::pair{"", 0}}) {
    field->setText(QString::fromLatin1(text));
    EXPECT_EQ(d.Options().startColumn, column) << text;
  }
  d.findChild<QRadioButton*>(QStringLiteral("descending"))->setChecked(true);
  EXPECT_FALSE(d.Options().ascending);
}

TEST_F(TransformDialogsTest, FunctionListSelectsTheFunctionAtTheCaretAndEnterGoesThere) {
  EditorWidget& pane = Open("int alpha(void) {\n}\nint f(void);\nint beta(int x) {\n  return x;\n}\n", "list.c");
  pane.View().SetCaretPos(TextPos{4, 3});
  WithDialog<FunctionListDialog>(cmd::kFunctionList, [](FunctionListDialog& d) {
    auto* list = Child<QListWidget>(d, "entries");
    EXPECT_EQ(d.focusWidget(), list);
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("int alpha(void) {"));
    EXPECT_EQ(list->currentRow(), 1);
    list->setCurrentRow(0);
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_FALSE(d.isVisible());
  });
  // Enter on alpha's row closes the dialog and puts the caret at the start of that line.
  EXPECT_EQ(pane.View().CaretPos(), (TextPos{0, 0}));
}

TEST_F(TransformDialogsTest, FunctionListGoToCopyAndLongEntries) {
  const std::string longName(1500, 'x');
  EditorWidget& pane = Open("void " + longName + "(void)\n\nint main(void) {\n", "long.c");
  WithDialog<FunctionListDialog>(cmd::kFunctionList, [&](FunctionListDialog& d) {
    auto* list = Child<QListWidget>(d, "entries");
    ASSERT_EQ(list->count(), 2);
    // Entries are cut to 1000 characters in the list. Copy still yields the full lines, joined by
    // newlines; carriage returns are removed so the check does not depend on the newline the
    // clipboard uses.
    EXPECT_EQ(list->item(0)->text().size(), 1000);
    list->setCurrentRow(1);
    Child<QPushButton>(d, "goToButton")->click();
    // Go To moves the caret but leaves the dialog open, unlike Enter.
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(pane.View().CaretPos(), (TextPos{2, 0}));
    Child<QPushButton>(d, "copyButton")->click();
    const QString copied = QApplication::clipboard()->text().remove(QLatin1Char('\r'));
    EXPECT_EQ(copied, QString::fromStdString("void " + longName + "(void)\nint main(void) {\n"));
  });
}

TEST_F(TransformDialogsTest, AnEmptyFunctionListSelectsNothingAndGoesNowhere) {
  EditorWidget& pane = Open("plain\ntext\n", "notes.txt");
  pane.View().SetCaretPos(TextPos{1, 2});
  WithDialog<FunctionListDialog>(cmd::kFunctionList, [](FunctionListDialog& d) {
    auto* list = Child<QListWidget>(d, "entries");
    EXPECT_EQ(list->count(), 0);
    EXPECT_EQ(list->currentRow(), -1);
    // With no entry selected, neither Go To nor Enter moves the caret.
    Child<QPushButton>(d, "goToButton")->click();
    QTest::keyClick(list, Qt::Key_Return);
  });
  EXPECT_EQ(pane.View().CaretPos(), (TextPos{1, 2}));
}

TEST_F(TransformDialogsTest, PatternDialogRefusesABadPatternAndDefaultGivesTheTypes) {
  EditorWidget& pane = Open("sub a {\n", "code.c");
  CMyEditDoc& doc = pane.View().Session().Doc();
  QString refused;
  WithDialog<FunctionPatternDialog>(cmd::kFunctionPattern, [&](FunctionPatternDialog& d) {
    auto* pattern1 = Child<QLineEdit>(d, "pattern1");
    auto* pattern2 = Child<QLineEdit>(d, "pattern2");
    EXPECT_EQ(Child<QLabel>(d, "pattern1Label")->buddy(), pattern1);
    EXPECT_EQ(Child<QLabel>(d, "pattern2Label")->buddy(), pattern2);
    EXPECT_EQ(pattern1->text().toStdU16String(), doc.typeValues.function);
    // An unclosed group is not a valid pattern. Accepting then shows a box, caught by the timer,
    // and keeps the dialog open with the focus on the bad field.
    pattern2->setText(QStringLiteral("(unclosed"));
    QTimer::singleShot(0, [&] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        refused = box->text();
        box->accept();
      }
    });
    d.accept();
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.focusWidget(), pattern2);
    pattern1->setText(QStringLiteral("^sub ([a-z]+)"));
    Child<QLineEdit>(d, "group1")->setText(QStringLiteral("1"));
    // Default puts back the default function pattern and clears the second pattern; the typed
    // group is not checked here.
    Child<QPushButton>(d, "defaultButton")->click();
    EXPECT_EQ(pattern1->text(), QStringLiteral("^[a-z_].*\\([^;]*$"));
    EXPECT_TRUE(pattern2->text().isEmpty());
    pattern1->setText(QStringLiteral("^sub ([a-z]+)"));
    d.accept();
    EXPECT_FALSE(d.isVisible());
  });
  EXPECT_TRUE(refused.contains(QStringLiteral("&2")) || refused.contains(QStringLiteral("2")));
  // On a valid accept, the document's own copy takes the pattern and group 1.
  EXPECT_EQ(doc.typeValues.function, u"^sub ([a-z]+)");
  EXPECT_EQ(doc.typeValues.pattern, 1);
  // The list and the next-function command follow the document's copy.
  WithDialog<FunctionListDialog>(cmd::kFunctionList, [](FunctionListDialog& d) {
    auto* list = Child<QListWidget>(d, "entries");
    ASSERT_EQ(list->count(), 1);
    // The entry is the text captured by group 1 of `^sub ([a-z]+)`, not the whole line.
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("a"));
  });
}

}  // namespace
}  // namespace kastrell
