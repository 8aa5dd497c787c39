// The Open and Save As dialogs on Qt's widget file dialog (offscreen): the
// extra fields in the tab order, Alt+E, the "..." button refilling the list,
// the filters deciding which files show, OK completing a name from the chosen
// type, the encoding and line style reaching the save, and Qt's own texts in
// the interface language.
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTest>
#include <QTimer>

#include "app/FileDialogModel.h"
#include "app/IniFiles.h"
#include "app/Language.h"
#include "platform/Path.h"
#include "lang/FileTypes.h"
#include "ui/EncodingDialogs.h"
#include "ui/FileDialogs.h"
#include "ui/QtTranslations.h"
#include "ui/UiText.h"
#include "ui/WindowTestSupport.h"

namespace kastrell {
namespace {

// Fixture for the file dialog tests; each test builds its own CMyFileDlg on the fixture's window
// and creates its files under the fixture's home folder.
class FileDialogsTest : public test::WindowTest {
 protected:
  // Searches the dialog's filter entries in order and returns the first whose type matches; if
  // none matches it records a non-fatal failure and returns 0, so the test goes on with the first
  // entry rather than an index past the end.
  std::size_t IndexOfType(const CMyFileDlg& dialog, int type) {
    for (std::size_t i = 0; i < dialog.Filters().size(); ++i) {
      if (dialog.Filters()[i].type == type) return i;
    }
    ADD_FAILURE() << "no entry for type " << type;
    return 0;
  }
  // The names the dialog's list shows for folder, once the model has read it.
  QStringList Shown(CMyFileDlg& dialog, const std::string& folder) {
    // Requires the dialog's proxy to be a QSortFilterProxyModel over a QFileSystemModel; neither
    // cast is checked here.
    auto* proxy = qobject_cast<QSortFilterProxyModel*>(dialog.proxyModel());
    auto* files = qobject_cast<QFileSystemModel*>(proxy->sourceModel());
    // The folder's index is mapped into the proxy so that rows are counted after the dialog's
    // filtering, not from the raw file system model.
    const QModelIndex root = proxy->mapFromSource(files->index(QString::fromStdString(folder)));
    QStringList names;
    // QFileSystemModel fills folders asynchronously, so this polls up to 200 times at 10 ms (about
    // 2 s); it returns the names from the first pass that sees any row, or an empty list if none
    // appears in that time.
    for (int i = 0; i < 200 && names.isEmpty(); ++i) {
      QTest::qWait(10);
      for (int r = 0; r < proxy->rowCount(root); ++r) names << proxy->index(r, 0, root).data().toString();
    }
    return names;
  }
  void Type(CMyFileDlg& dialog, const QString& text) {
    // Writes the name straight into the dialog's file name field, found by its Qt object name, in
    // place of typed keys.
    dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(text);
  }
};

// The same checks run for Open and for Save As: after the file type combo, focus goes to the
// encoding combo, then the more button, then the read-only box for Open or the line style combo
// for Save As.
TEST_F(FileDialogsTest, ExtraFieldsFollowTheFileTypeInTheTabOrderAndAltEFocusesTheEncoding) {
  for (bool open : {true, false}) {
    SCOPED_TRACE(open ? "open" : "save as");
    CMyFileDlg dialog(&window, open);
    dialog.show();
    // Focus settles only once the window is exposed, so the hasFocus checks below rely on this
    // wait.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QWidget* type = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->nextInFocusChain(), dialog.EncodingCombo());
    EXPECT_EQ(dialog.EncodingCombo()->nextInFocusChain(), dialog.MoreButton());
    // The cast only gives both branches of the conditional the same type.
    QWidget* third = open ? static_cast<QWidget*>(dialog.findChild<QWidget*>(QStringLiteral("openReadOnly")))
                          : dialog.LineStyleCombo();
    EXPECT_EQ(dialog.MoreButton()->nextInFocusChain(), third);
    EXPECT_TRUE(dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->hasFocus());
    // The key goes to the dialog itself, not to a child, so the Alt+E shortcut must be handled at
    // dialog level.
    QTest::keyClick(&dialog, Qt::Key_E, Qt::AltModifier);
    EXPECT_TRUE(dialog.EncodingCombo()->hasFocus());
  }
}

TEST_F(FileDialogsTest, TheMoreButtonRefillsTheListKeepingTheChoice) {
  CMyFileDlg dialog(&window, true);
  // A value is chosen before the refill so the last check can confirm that refilling keeps it.
  dialog.SetEncoding(65001);
  const int before = dialog.EncodingCombo()->count();
  // The configuration dialog: add the first system code page, then OK.
  QTimer::singleShot(0, [] {
    auto* config = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(config, nullptr);
    QList<QListWidget*> lists = config->findChildren<QListWidget*>();
    // Exactly two lists are expected; the first row of the second is moved over with the "<--"
    // button before OK.
    ASSERT_EQ(lists.size(), 2);
    lists[1]->setCurrentRow(0);
    for (QPushButton* b : config->findChildren<QPushButton*>()) {
      if (b->text() == QStringLiteral("<--")) b->click();
    }
    config->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
  });
  dialog.MoreButton()->click();
  // One code page was added, so the combo grows by exactly one entry while the earlier choice
  // stays selected.
  EXPECT_EQ(dialog.EncodingCombo()->count(), before + 1);
  EXPECT_EQ(dialog.Encoding(), 65001);
}

TEST_F(FileDialogsTest, ConverterListThatCannotBeWrittenKeepsTheConfigurationOpen) {
  // A folder in the settings file's place: it can be neither read nor replaced.
  const std::string ini = IniPath(kMainIni);
  ASSERT_TRUE(::mkdir(path::DirName(ini).c_str(), 0700) == 0 || errno == EEXIST);
  ::unlink(ini.c_str());
  // The settings file's path becomes a directory, so saving the converter list to it fails.
  ASSERT_EQ(::mkdir(ini.c_str(), 0700), 0);
  QString message;
  bool stillOpen = false;
  // This runs in the configuration dialog's modal loop; the check is scheduled before OK is
  // clicked, because the error box that the click opens blocks until it is answered.
  QTimer::singleShot(0, [&] {
    auto* config = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(config, nullptr);
    // After 50 ms the error box should be the active modal widget; its text is kept and it is
    // accepted, and if no box is there the message stays empty.
    QTimer::singleShot(50, [&, config] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        message = box->text();
        box->accept();
      }
      // One more event loop turn lets the configuration dialog resume after the box; it must still
      // be visible, and reject() then ends it so ConfigureEncodings returns.
      QTimer::singleShot(0, [&, config] {
        stillOpen = config->isVisible();
        config->reject();
      });
    });
    config->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
  });
  // The configuration was rejected, so ConfigureEncodings reports false.
  EXPECT_FALSE(ConfigureEncodings(&window));
  EXPECT_TRUE(message.startsWith(UiText(ids::kFileOperationFailed))) << message.toStdString();
  EXPECT_TRUE(stillOpen);
}

TEST_F(FileDialogsTest, TheChosenEntryDecidesWhichFilesShow) {
  const std::string folder = home / "files";
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  for (const char* name : {"Makefile", "main.c", "MAIN.CPP", "notes.txt"}) test::WriteBytes(folder + "/" + name, "");
  CMyFileDlg dialog(&window, true);
  dialog.setDirectory(QString::fromStdString(folder));
  // The entry of type 0 shows every file, so all four names appear; the second Shown call only
  // prints the names if the count is wrong.
  dialog.SetFilterIndex(IndexOfType(dialog, 0));
  EXPECT_EQ(Shown(dialog, folder).size(), 4) << Shown(dialog, folder).join(u',').toStdString();
  dialog.SetFilterIndex(IndexOfType(dialog, kTypeCpp));
  QStringList cpp = Shown(dialog, folder);
  // Sorted so that the model's row order does not matter.
  cpp.sort();
  // The C/C++ entry matches main.c and MAIN.CPP whatever the case and hides Makefile and
  // notes.txt.
  EXPECT_EQ(cpp, (QStringList{QStringLiteral("MAIN.CPP"), QStringLiteral("main.c")}));
}

TEST_F(FileDialogsTest, OkCompletesANameFromTheChosenTypeAndEntersAFolder) {
  const std::string folder = home / "src";
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  ASSERT_EQ(::mkdir((folder + "/sub").c_str(), 0700), 0);
  test::WriteBytes(folder + "/main.c", "");
  CMyFileDlg dialog(&window, true);
  dialog.setDirectory(QString::fromStdString(folder));
  dialog.SetFilterIndex(IndexOfType(dialog, kTypeCpp));
  // "sub" names a folder: accept() enters it instead of closing, so the result is not Accepted.
  Type(dialog, QStringLiteral("sub"));
  dialog.accept();
  EXPECT_EQ(dialog.Folder(), folder + "/sub");
  EXPECT_NE(dialog.result(), QDialog::Accepted);
  // The folder is set back because the previous accept moved the dialog into sub.
  dialog.setDirectory(QString::fromStdString(folder));
  // "main" has no extension; accept() adds .c from the chosen C/C++ entry, finds main.c and closes
  // accepted.
  Type(dialog, QStringLiteral("main"));
  dialog.accept();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.Accepted(), std::vector<std::string>{folder + "/main.c"});
}

TEST_F(FileDialogsTest, SaveAsHandsOnTheFieldsAndPresetsTheDocuments) {
  QtSaveAsDialog saveAs(&window, [] { return std::vector<std::string>{}; });
  SaveAsProposal proposal;
  proposal.fileName = "notes";
  proposal.initialDirectory = home.Path();
  proposal.encoding = 1200;
  proposal.lineStyle = LineStyle::Mac;
  proposal.untitled = true;
  // AskSaveAs runs the dialog modally, so the checks and changes are made from a zero-delay timer
  // inside its loop.
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<CMyFileDlg*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->Encoding(), 1200);
    EXPECT_EQ(dialog->ChosenLineStyle(), LineStyle::Mac);
    // An untitled proposal preselects the text type entry.
    EXPECT_EQ(dialog->Filters()[dialog->FilterIndex()].type, kTypeText);
    dialog->SetEncoding(65001);
    dialog->LineStyleCombo()->setCurrentIndex(dialog->LineStyleCombo()->findText(QStringLiteral("UNIX")));
    dialog->accept();
  });
  const std::optional<SaveAsChoice> choice = saveAs.AskSaveAs(proposal);
  ASSERT_TRUE(choice);
  // The name "notes" plus the text type's extension gives notes.txt in the proposed folder, and
  // the encoding and line style changed in the dialog are handed on.
  EXPECT_EQ(choice->path, home / "notes.txt");
  EXPECT_EQ(choice->encoding, 65001);
  EXPECT_EQ(choice->lineStyle, LineStyle::Unix);
}

TEST_F(FileDialogsTest, QtsOwnTextsFollowTheInterfaceLanguage) {
  // There is no Qt translation name for 1252.
  EXPECT_EQ(QtTranslationName(1252), "");
  // The test is skipped when Qt's Chinese translation files are missing.
  if (!InstallQtTranslation(kBuiltInLanguage)) GTEST_SKIP() << "Qt's Chinese translation is not installed";
  EXPECT_NE(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Look in:"));
  // Installing for 1252 fails and also removes the Chinese translation, so the English source text
  // returns.
  EXPECT_FALSE(InstallQtTranslation(1252));
  EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Look in:"));
}

}  // namespace
}  // namespace kastrell
