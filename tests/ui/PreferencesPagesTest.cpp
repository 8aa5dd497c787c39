// The preferences pages of file types, files, directories and the view
// toggles on the real widgets (offscreen), in Chinese and in English.
#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <set>

#include "app/Directories.h"
#include "app/IniFiles.h"
#include "app/IniStore.h"
#include "platform/StringIds.h"
#include <QComboBox>
#include "app/Language.h"
#include "lang/FileTypes.h"
#include "platform/Strings.h"
#include "ui/FileTypesPage.h"
#include "ui/FilesPage.h"
#include "ui/ViewToggles.h"
#include "app/GlobalOptions.h"
#include <QAction>
#include <QDialog>
#include "ui/WindowTestSupport.h"
#include "view/DocumentSession.h"

namespace kastrell {
namespace {

// Answers every message box that opens with the given button and keeps its text.
class BoxAnswerer {
 public:
  // Polls every 10 ms from construction, because a message box opened by the code under test runs
  // its own event loop and blocks the caller; the timer still fires inside that loop. The timer is
  // a member, so it stops when the answerer goes out of scope, and a block around a call limits
  // which boxes get this answer.
  explicit BoxAnswerer(QMessageBox::StandardButton button) {
    QObject::connect(&timer_, &QTimer::timeout, [this, button] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        texts.push_back(box->text());
        // When the box has no such button, accept() closes it anyway, so a box with only OK still
        // goes away when No or Yes was asked for.
        if (QAbstractButton* b = box->button(button)) b->click();
        else box->accept();
      }
    });
    timer_.start(10);
  }
  // Texts in the order the boxes appeared; tests compare its size to count the boxes a call
  // raised.
  std::vector<QString> texts;

 private:
  QTimer timer_;
};

// The access keys of a page's labels and buttons, each once.
void ExpectUniqueAccessKeys(QWidget& page) {
  // Labels and buttons share one set, and keys are lowered, so "&Tab" and "&tab" count as the same
  // key.
  std::set<QChar> seen;
  auto take = [&](const QString& text) {
    // Only the first '&' of each text is taken; a text without one, or ending in one, adds
    // nothing.
    const qsizetype amp = text.indexOf(u'&');
    if (amp < 0 || amp + 1 >= text.size()) return;
    const QChar key = text.at(amp + 1).toLower();
    EXPECT_TRUE(seen.insert(key).second) << "access key " << QString(key).toStdString() << " twice: "
                                         << text.toStdString();
  };
  for (QLabel* l : page.findChildren<QLabel*>()) take(l->text());
  for (QAbstractButton* b : page.findChildren<QAbstractButton*>()) take(b->text());
}

// The tests expect the Chinese texts until UseEnglish swaps in the English table; the destructor
// clears the table so no later test inherits English.
class PreferencesPagesTest : public test::WindowTest {
 protected:
  // The table is read from the source tree's data folder; if loading fails, the test stops with
  // the loader's error text.
  void UseEnglish() {
    auto strings = std::make_unique<LanguageStrings>();
    std::string error;
    ASSERT_EQ(LoadLanguageTable(std::string(KASTRELL_TEST_SOURCE_DIR) + "/../data/lang/1252/strings.txt",
                                ProgramVersion(), *strings, error),
              LanguageLoad::Loaded)
        << error;
    SetLanguageStrings(std::move(strings));
  }
  ~PreferencesPagesTest() override { SetLanguageStrings(nullptr); }
  // Per-type settings such as the tab width are written here, not to the main ini.
  std::string SettingIni() const { return IniPath(kSettingIni); }
};

TEST_F(PreferencesPagesTest, FileTypesPageChangesTheOpenDocumentsTabWidthByKeyboard) {
  EditorWidget& pane = Open("int main()\n{\n\treturn 0;\n}\n", "tabs.c");
  DocumentSession& session = window.ActiveFrame()->Session();
  ASSERT_EQ(session.Doc().FileType(), kTypeCpp);
  ASSERT_EQ(session.Layout().TabSize(), 4);
  // Built with the document's type, the page opens with that type selected in its list.
  FileTypesPage page(session.Doc().FileType());
  int edits = 0;
  // Counts the page's notifications to its host, which the dialog would use to enable Apply.
  page.edited = [&] { ++edits; };
  page.show();
  // Opens at the document's type.
  auto* list = page.findChild<QListWidget*>("typeList");
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->currentItem()->text(), QStringLiteral("C/C++"));
  EXPECT_EQ(page.CurrentType(), kTypeCpp);
  EXPECT_FALSE(page.findChild<QAbstractButton*>("removeType")->isEnabled());  // built in
  auto* tab = page.findChild<QSpinBox*>("tabWidth");
  tab->setFocus();
  // Ctrl+A selects the spin box's text, so typing "2" replaces the 4; without it the field would
  // read 42.
  QTest::keyClick(tab, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(tab, "2");
  EXPECT_TRUE(page.Changed());
  EXPECT_GT(edits, 0);
  // Validate runs first, as the dialog's OK would do; Apply then changes the open session's layout
  // and writes the "Tab" key.
  ASSERT_TRUE(page.Validate());
  ASSERT_TRUE(page.Apply(window));
  EXPECT_FALSE(page.Changed());
  EXPECT_EQ(session.Doc().typeValues.tabWidth, 2);
  EXPECT_EQ(session.Layout().TabSize(), 2);
  EXPECT_EQ(IniStore::ReadInt(SettingIni(), u"Settings\\1", u"Tab", 0), 2);
  (void)pane;
}

TEST_F(PreferencesPagesTest, FileTypesPageAddsChecksAndRemovesACustomType) {
  Open("x\n", "a.nim");
  // ".nim" matches no type yet, so the document is on type 0.
  ASSERT_EQ(window.Active()->FileType(), 0);
  const int before = AppFileTypes().Count();
  FileTypesPage page(0);
  page.show();
  // Adding appends a type at index before, the old count, and moves the focus to its description
  // so it can be typed at once.
  QTest::mouseClick(page.findChild<QAbstractButton*>("addType"), Qt::LeftButton);
  ASSERT_EQ(page.Edit().Count(), before + 1);
  EXPECT_EQ(page.CurrentType(), before);
  auto* description = page.findChild<QLineEdit*>("description");
  EXPECT_EQ(page.focusWidget(), description);
  description->selectAll();
  QTest::keyClick(description, Qt::Key_Delete);
  {
    // Scoped to this block, so this answerer is gone before the typing that follows.
    BoxAnswerer ok(QMessageBox::Ok);
    EXPECT_FALSE(page.Validate());  // an empty description is refused
    ASSERT_EQ(ok.texts.size(), 1u);
    EXPECT_EQ(ok.texts[0].toStdString(), LoadString(ids::kTypeDescriptionEmpty));
  }
  // After the refusal the focus is back in the description field, where the user can correct it.
  EXPECT_EQ(page.focusWidget(), description);
  QTest::keyClicks(description, "Nim");
  QTest::keyClicks(page.findChild<QLineEdit*>("extensions"), "*.nim");
  // An indent character takes one unit only.
  auto* open = page.findChild<QLineEdit*>("indentOpen");
  QTest::keyClicks(open, "({");
  EXPECT_EQ(open->text(), QStringLiteral("("));
  // Apply matches the open document again, moving it from type 0 to the new type.
  ASSERT_TRUE(page.Apply(window));
  EXPECT_EQ(window.Active()->FileType(), before);
  // The typed "*.nim" is stored without its wildcard and dot, as "nim".
  EXPECT_EQ(AppFileTypes().types[std::size_t(before)].extensions, std::vector<std::u16string>{u"nim"});
  EXPECT_EQ(AppFileTypes().types[std::size_t(before)].indentOpen, u'(');

  // Removal asks; No keeps the type, Yes removes it and the document is matched again.
  auto* remove = page.findChild<QAbstractButton*>("removeType");
  ASSERT_TRUE(remove->isEnabled());
  {
    // Answering No must leave the edited list at before + 1.
    BoxAnswerer no(QMessageBox::No);
    remove->click();
    ASSERT_EQ(no.texts.size(), 1u);
    EXPECT_TRUE(no.texts[0].contains(QStringLiteral("Nim")));
  }
  EXPECT_EQ(page.Edit().Count(), before + 1);
  {
    BoxAnswerer yes(QMessageBox::Yes);
    remove->click();
  }
  EXPECT_EQ(page.Edit().Count(), before);
  // The removal reaches the global list only with Apply, and the document then falls back to type
  // 0.
  ASSERT_TRUE(page.Apply(window));
  EXPECT_EQ(window.Active()->FileType(), 0);
  EXPECT_EQ(AppFileTypes().Count(), before);
}

TEST_F(PreferencesPagesTest, FileTypesPageInBothLanguages) {
  // UseEnglish runs only in the second pass, and each page is built after the switch, so it takes
  // its texts from the table then in effect.
  for (bool english : {false, true}) {
    if (english) UseEnglish();
    FileTypesPage page(kTypeHtml);
    EXPECT_EQ(page.Title(), english ? QStringLiteral("File Types") : QStringLiteral("文件类型"));
    bool found = false;
    for (QLabel* l : page.findChildren<QLabel*>())
      found = found || l->text() == (english ? QStringLiteral("&Tab width:") : QStringLiteral("制表符宽度(&T):"));
    EXPECT_TRUE(found);
    ExpectUniqueAccessKeys(page);
    // The HTML type's colour list is the HTML one.
    auto* slots = page.findChild<QComboBox*>("colourSlot");
    ASSERT_NE(slots, nullptr);
    // The entry is looked up under its English text in both passes.
    EXPECT_GE(slots->findText(QStringLiteral("Undefined tags")), 0);
  }
}

TEST_F(PreferencesPagesTest, FilesPageWritesOnlyTheChangedKeys) {
  for (bool english : {false, true}) {
    if (english) UseEnglish();
    FilesPage page;
    EXPECT_EQ(page.Title(), english ? QStringLiteral("Files") : QStringLiteral("文件"));
    ExpectUniqueAccessKeys(page);
  }
  Open("x\n", "a.txt");
  FilesPage page;
  page.show();
  EXPECT_FALSE(page.Changed());
  auto* autoSave = page.findChild<QLineEdit*>("autoSave");
  // Auto save is shown with one decimal, so the default reads "0.0".
  EXPECT_EQ(autoSave->text(), QStringLiteral("0.0"));
  autoSave->selectAll();
  // Written below as "Auto Save" 5 and "Auto Save Dec" 9: the whole part and one decimal digit,
  // without the last digit.
  QTest::keyClicks(autoSave, "5.97");
  page.findChild<QCheckBox*>("preventEditing")->click();
  auto* checkModify = page.findChild<QCheckBox*>("checkModify");
  auto* reload = page.findChild<QCheckBox*>("reload");
  reload->click();
  checkModify->click();  // off: reload goes off and cannot be chosen
  EXPECT_FALSE(reload->isChecked());
  EXPECT_FALSE(reload->isEnabled());
  // The backup options dialog refuses "/" in the extension and keeps its values until the page's OK.
  int step = 0;
  // Acknowledges the refusal raised for "a/b"; exactly one box is expected.
  BoxAnswerer ok(QMessageBox::Ok);
  // Runs once EditBackupOptions has opened its modal dialog and entered its loop.
  QTimer::singleShot(0, [&] {
    auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    auto* extension = d->findChild<QLineEdit*>("backupExtension");
    EXPECT_EQ(extension->text(), QStringLiteral(".bak"));
    extension->setText(QStringLiteral("a/b"));
    // Return presses the default button; "a/b" is refused, a message box opens, and the dialog
    // stays.
    QTest::keyClick(extension, Qt::Key_Return);
    step = 1;
    // The 50 ms delay gives the answerer's 10 ms poll time to close the refusal box before the
    // dialog is used again.
    QTimer::singleShot(50, [&, d, extension] {
      EXPECT_TRUE(d->isVisible());
      // Typed without a dot; it is stored as ".old".
      extension->setText(QStringLiteral("old"));
      d->findChild<QCheckBox*>("backupDatetime")->setChecked(true);
      QTest::keyClick(extension, Qt::Key_Return);
      step = 2;
    });
  });
  EXPECT_TRUE(page.EditBackupOptions());
  EXPECT_EQ(step, 2);
  ASSERT_EQ(ok.texts.size(), 1u);
  // Nothing is written yet: the page holds the backup values until its own Apply.
  EXPECT_EQ(IniStore::ReadString(IniPath(kMainIni), u"Files", u"Backup Extension"), std::nullopt);
  EXPECT_TRUE(page.Changed());
  ASSERT_TRUE(page.Apply(window));
  EXPECT_FALSE(page.Changed());
  const std::string ini = IniPath(kMainIni);
  EXPECT_EQ(IniStore::ReadInt(ini, u"Files", u"Auto Save", -1), 5);
  EXPECT_EQ(IniStore::ReadInt(ini, u"Files", u"Auto Save Dec", -1), 9);
  EXPECT_EQ(IniStore::ReadInt(ini, u"Files", u"Prevent Editing", -1), 1);
  EXPECT_EQ(IniStore::ReadInt(ini, u"Files", u"Check Mofify", -1), 0);
  EXPECT_EQ(IniStore::ReadInt(ini, u"Files", u"Backup Datetime", -1), 1);
  EXPECT_EQ(IniStore::ReadString(ini, u"Files", u"Backup Extension").value_or(u""), u".old");
  EXPECT_EQ(IniStore::ReadInt(ini, u"Files", u"BOM", -1), -1);  // not changed, not written
  // Reload ends where it started once Check Modify forced it off, so despite the click it is not
  // written.
  EXPECT_EQ(IniStore::ReadInt(ini, u"Files", u"Reload", -1), -1);
}

TEST_F(PreferencesPagesTest, TogglesFlipWriteAndShowTheirCheck) {
  Open("int x;\n", "t.c");
  window.show();
  DocumentSession& session = window.ActiveFrame()->Session();
  const std::string ini = IniPath(kMainIni);
  // Records the starting state so the test holds whatever the ini held before.
  const bool numbers = AppOptions().lineNumber;
  ASSERT_TRUE(window.CommandStateOf(CommandId{12804}).enabled);
  EXPECT_EQ(window.CommandStateOf(CommandId{12804}).checked, numbers);
  // One routed command flips the option, the session's layout, the command's check mark and the
  // "Line Number" key together.
  ASSERT_TRUE(window.RouteCommand(CommandId{12804}));
  EXPECT_EQ(AppOptions().lineNumber, !numbers);
  EXPECT_EQ(session.Layout().ShowLineNumbers(), !numbers);
  EXPECT_EQ(window.CommandStateOf(CommandId{12804}).checked, !numbers);
  EXPECT_EQ(IniStore::ReadInt(ini, u"Options", u"Line Number", -1), numbers ? 0 : 1);
  // Routed a second time to restore the state for the rest of the test.
  ASSERT_TRUE(window.RouteCommand(CommandId{12804}));
  EXPECT_EQ(AppOptions().lineNumber, numbers);
  // Each of these ids is checked only for being enabled and flipping its check, and is routed
  // twice so it ends as it began.
  for (unsigned id : {33167u, 33078u, 33168u, 33170u, 33283u, 33129u, 33347u, 33079u, 33392u}) {
    const CommandState before = window.CommandStateOf(CommandId(id));
    EXPECT_TRUE(before.enabled) << id;
    ASSERT_TRUE(window.RouteCommand(CommandId(id))) << id;
    EXPECT_NE(window.CommandStateOf(CommandId(id)).checked, before.checked) << id;
    ASSERT_TRUE(window.RouteCommand(CommandId(id))) << id;
  }
  // Syntax highlighting off and on again.
  EXPECT_TRUE(window.CommandStateOf(CommandId{33229}).checked);
  ASSERT_TRUE(window.RouteCommand(CommandId{33229}));
  EXPECT_FALSE(window.CommandStateOf(CommandId{33229}).checked);
  EXPECT_FALSE(session.Highlight().Scanning());
  ASSERT_TRUE(window.RouteCommand(CommandId{33229}));
  EXPECT_TRUE(session.Highlight().Scanning());
  // 33204: dialog 267 gives the document the Perl type and keeps it there.
  QTimer::singleShot(0, [] {
    auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    auto* list = d->findChild<QListWidget*>("fileTypes");
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("自动"));
    EXPECT_EQ(list->currentItem()->text(), QStringLiteral("C/C++"));
    list->setCurrentItem(list->findItems(QStringLiteral("Perl"), Qt::MatchExactly).front());
    d->accept();
  });
  ASSERT_TRUE(window.RouteCommand(CommandId{33204}));
  EXPECT_EQ(window.Active()->FileType(), kTypePerl);
  EXPECT_TRUE(window.Active()->fileTypeChosen);
}

}  // namespace
}  // namespace kastrell
