// The side window on the real main window (offscreen): the page commands and
// where the focus goes, Enter inserting an item around its caret marker,
// text dropped on the item list, the directory page's listing and Enter,
// and the sizes kept in the settings.
#include <QComboBox>
#include <QDialog>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include "app/Directories.h"
#include "app/IniFiles.h"
#include "app/Projects.h"
#include "platform/Utf.h"
#include "ui/SideWindow.h"
#include "ui/WindowTestSupport.h"
#include "view/DocumentSession.h"

namespace kastrell {
namespace {

// Command ids that the tests route through MainWindow::RouteCommand and read back with
// CommandStateOf. The fixture routes kRefresh after writing the library file and before any test
// reads the item list.
constexpr CommandId kCliptextWindow{32858}, kDirectoryWindow{33231}, kHide{32987}, kRefresh{32988};

// Reads the whole buffer from {0, 0} to EndPos with Unix line ends and joined wrap points, so
// expected strings use "\n" even though the library file uses "\r\n". For example, the list item's
// lines compare as "\n  <li>".
std::u16string AllText(CMyEditDoc& doc) {
  return doc.Buffer().GetTextString({0, 0}, doc.Buffer().EndPos(), LineStyle::Unix, WrapPoints::Joined);
}

// Builds on test::WindowTest's window and home directory. It points the syntax directory at a
// fresh folder holding one HTML library with the two items "bold" and "list", then shows the
// window on page 0.
class SideWindowTest : public test::WindowTest {
 protected:
  SideWindowTest() {
    AppDirectories().syntax = home / "syntax";
    // Clearing the shipped directory leaves the file written below as the only library, which is
    // why the tests can count exactly two items.
    AppDirectories().shippedSyntax.clear();
    std::filesystem::create_directories(home / "syntax");
    // "^!" marks where the caret lands after an insert. The item "<b>^!</b>" inserts "<b></b>"
    // with the caret at column 3.
    home.Write("syntax/html.ctl", "#TITLE=HTML\r\n#T=bold\r\n<b>^!</b>\r\n#T=list\r\n<ul>\r\n<li>^!\r\n</ul>\r\n#");
    window.resize(800, 500);
    window.show();
    // Page 0 is the item list: routing kCliptextWindow selects index 0, and kDirectoryWindow
    // selects index 1.
    Side().Tabs()->setCurrentIndex(0);
    window.RouteCommand(kRefresh);
    QApplication::processEvents();
  }
  SideWindow& Side() { return window.Side(); }
  // Answers the next modal dialog with fill, then OK.
  void OnNextDialog(std::function<void(QDialog&)> fill) {
    // The command routed after this call runs the dialog modally. Posting the answer with a zero
    // timer makes it fire inside that modal loop, where the dialog is the active modal widget.
    QTimer::singleShot(0, [fill] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      fill(*dialog);
      dialog->accept();
    });
  }
};

// A page command switches to its page and focuses that page's list when the dock shows another
// page. It hides the dock when the dock already shows that page. The checked state follows the
// page shown.
TEST_F(SideWindowTest, PageCommandsShowHideAndFocus) {
  QDockWidget* dock = Side().Dock();
  EXPECT_TRUE(dock->isVisible());  // shown at the first start
  // Starting on page 1 makes the first kCliptextWindow a switch rather than a hide.
  Side().Tabs()->setCurrentIndex(1);
  ASSERT_TRUE(window.RouteCommand(kCliptextWindow));
  EXPECT_EQ(Side().Tabs()->currentIndex(), 0);
  EXPECT_TRUE(Side().ItemList()->hasFocus());
  EXPECT_TRUE(window.CommandStateOf(kCliptextWindow).checked);
  EXPECT_FALSE(window.CommandStateOf(kDirectoryWindow).checked);
  ASSERT_TRUE(window.RouteCommand(kCliptextWindow));  // shown at that page: hides
  EXPECT_FALSE(dock->isVisible());
  ASSERT_TRUE(window.RouteCommand(kDirectoryWindow));
  EXPECT_TRUE(dock->isVisible());
  EXPECT_EQ(Side().Tabs()->currentIndex(), 1);
  EXPECT_TRUE(Side().FileList()->hasFocus());
  ASSERT_TRUE(window.RouteCommand(kHide));
  EXPECT_FALSE(dock->isVisible());
}

TEST_F(SideWindowTest, EnterInsertsAroundTheCaretMarkerAndFocusesTheView) {
  // The fixture's library yields two items in file order, "bold" first.
  ASSERT_EQ(Side().ItemList()->count(), 2);
  EXPECT_EQ(Side().ItemList()->item(0)->text(), QStringLiteral("bold"));
  // No document open: a new one takes the item.
  window.RouteCommand(kCliptextWindow);
  Side().ItemList()->setCurrentRow(0);
  QTest::keyClick(Side().ItemList(), Qt::Key_Return);
  ChildFrame* frame = window.ActiveFrame();
  ASSERT_NE(frame, nullptr);
  // The marker leaves no text behind: "<b>^!</b>" becomes "<b></b>" with the caret at column 3.
  // The editor pane, not the list, holds the focus afterwards.
  EXPECT_EQ(AllText(frame->Session().Doc()), u"<b></b>");
  EXPECT_EQ(frame->ActiveView().CaretPos(), (TextPos{0, 3}));
  EXPECT_TRUE(frame->ActivePane().hasFocus());
  // The list item indents its lines as the caret's line is indented.
  frame->ActiveView().InsertTemplate(u"\r\n  x", nullptr, 0, false);
  Side().ItemList()->setCurrentRow(1);
  QTest::keyClick(Side().ItemList(), Qt::Key_Return);
  EXPECT_EQ(AllText(frame->Session().Doc()), u"<b>\n  x<ul>\n  <li>\n  </ul></b>");
}

TEST_F(SideWindowTest, F2ExpandsTheWordFromTheTitles) {
  // Leaves the caret at column 4, after the partial word "bo".
  EditorWidget& pane = Open("x bo", "f2.txt");
  CMyEditView& view = pane.View();
  view.SetCaretPos({0, 4});
  ASSERT_TRUE(window.CommandStateOf(CommandId(32977)).enabled);
  // The command completes "bo" from the item titles, matching "bold", and puts that item's body in
  // its place. The caret goes to the marker: "x <b>" is 5 characters, so column 5.
  ASSERT_TRUE(window.RouteCommand(CommandId(32977)));
  EXPECT_EQ(AllText(view.Doc()), u"x <b></b>");
  EXPECT_EQ(view.CaretPos(), (TextPos{0, 5}));
}

TEST_F(SideWindowTest, DroppedTextOpensAddWithItsBodyAndDeleteRemoves) {
  QMimeData data;
  data.setText(QStringLiteral("dropped\nbody"));
  // The dropped text opens the add dialog with that text as its body. This check confirms the
  // body, then names the new item "alpha".
  OnNextDialog([](QDialog& d) {
    EXPECT_EQ(d.findChild<QPlainTextEdit*>(QStringLiteral("body"))->toPlainText(), QStringLiteral("dropped\nbody"));
    d.findChild<QLineEdit*>(QStringLiteral("title"))->setText(QStringLiteral("alpha"));
  });
  // The drag-enter must be accepted at the same point before the drop is sent. Both events go to
  // the list's viewport.
  const QPoint at = Side().ItemList()->viewport()->rect().center();
  // The drop goes where the drag entered.
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(Side().ItemList()->viewport(), &enter);
  ASSERT_TRUE(enter.isAccepted());
  QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(Side().ItemList()->viewport(), &drop);
  // With three items, "alpha" comes first because the list is sorted. Its body is stored with
  // "\r\n" line ends.
  ASSERT_EQ(Side().ItemList()->count(), 3);
  EXPECT_EQ(Side().ItemList()->item(0)->text(), QStringLiteral("alpha"));  // sorted
  EXPECT_EQ(Side().Cliptext().Body(0), u"dropped\r\nbody");
  EXPECT_TRUE(Side().Cliptext().Modified());
  // Delete asks 21633 first; the library is written when it is saved.
  Side().ItemList()->setCurrentRow(0);
  // The window must be active and the list focused for the Delete key press to reach the list. The
  // zero timer then answers the confirmation box with Yes.
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  Side().ItemList()->setFocus();
  QTimer::singleShot(0, [] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    box->button(QMessageBox::Yes)->click();
  });
  QTest::keyClick(Side().ItemList(), Qt::Key_Delete);
  EXPECT_EQ(Side().ItemList()->count(), 2);
  // After "alpha" is deleted, the remaining two items are written back unchanged. The file gains a
  // "#SORT=y" line and a blank line after the title.
  Side().SaveAtExit(true);
  EXPECT_EQ(test::TempDir::Read(home / "syntax/html.ctl"),
            "#TITLE=HTML\r\n#SORT=y\r\n\r\n#T=bold\r\n<b>^!</b>\r\n#T=list\r\n<ul>\r\n<li>^!\r\n</ul>\r\n#");
}

TEST_F(SideWindowTest, DirectoryPageListsAndEnterOpens) {
  std::filesystem::create_directories(home / "dir/sub");
  home.Write("dir/b.txt", "B");
  home.Write("dir/A.txt", "A");
  // The filter entry is found by its leading text. The listing then holds both .txt files and
  // leaves out the subfolder.
  QComboBox* filter = Side().FilterBox();
  filter->setCurrentIndex(filter->findText(QStringLiteral("所有文件"), Qt::MatchStartsWith));
  ASSERT_GE(filter->currentIndex(), 0);
  Side().ShowDirectory(home / "dir");
  // ShowDirectory starts a listing, and WaitForListing must return true before any count is read.
  ASSERT_TRUE(Side().WaitForListing());
  ASSERT_EQ(Side().FileList()->count(), 2);
  EXPECT_EQ(Side().FileList()->item(0)->text(), QStringLiteral("A.txt"));
  EXPECT_EQ(Side().CurrentFolder(), home / "dir");
  // The subfolder is the last entry of the folder list; Enter on it is used below.
  EXPECT_TRUE(Side().FolderList()->item(Side().FolderList()->count() - 1)->text().endsWith(QStringLiteral("sub")));
  // Row 1 is "b.txt", so Enter opens that file in a new frame.
  Side().FileList()->setCurrentRow(1);
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  Side().FileList()->setFocus();
  QTest::keyClick(Side().FileList(), Qt::Key_Return);
  ASSERT_NE(window.ActiveFrame(), nullptr);
  EXPECT_EQ(window.ActiveFrame()->Session().Doc().PathName(), home / "dir/b.txt");
  // Enter on the subfolder goes there.
  Side().FolderList()->setCurrentRow(Side().FolderList()->count() - 1);
  QTest::keyClick(Side().FolderList(), Qt::Key_Return);
  ASSERT_TRUE(Side().WaitForListing());
  EXPECT_EQ(Side().CurrentFolder(), home / "dir/sub");
  // The subfolder is empty, so the file list is too.
  EXPECT_EQ(Side().FileList()->count(), 0);
}

TEST_F(SideWindowTest, ProjectLocationListsProjectsAndOpensTheirFiles) {
  std::filesystem::create_directories(home / "p");
  std::filesystem::create_directories(home / "q");
  home.Write("p/one.txt", "1");
  home.Write("p/two.txt", "2");
  home.Write("q/other.txt", "3");
  Projects projects(IniPath(kProjectIni));
  ProjectSet set;
  set.settings.count = 2;
  // Two projects: the first has no name and holds folder p, and "Other" holds a single file. Saved
  // here, they are read when the location box switches to projects.
  set.projects = {Project{"", {home / "p"}, -1}, Project{"Other", {home / "q/other.txt"}, -1}};
  ASSERT_TRUE(projects.Save(set));
  QComboBox* box = Side().LocationBox();
  const int at = box->findText(QStringLiteral("工程"));
  ASSERT_GE(at, 0);
  // Emitting activated stands in for choosing the entry by hand. The wait lets the delayed
  // handling run.
  Q_EMIT box->activated(at);
  QTest::qWait(150);  // the choice lands once the drop-down has closed
  ASSERT_TRUE(Side().ProjectMode());
  SideList* folders = Side().FolderList();
  SideList* files = Side().FileList();
  ASSERT_EQ(folders->count(), 2);
  EXPECT_EQ(folders->item(1)->text(), QStringLiteral("Other"));
  // The bold entry marks the current project, here the first. The file list shows full paths in
  // this mode.
  EXPECT_TRUE(folders->item(0)->font().bold());
  ASSERT_EQ(files->count(), 2);
  EXPECT_EQ(files->item(0)->text(), QString::fromStdString(home / "p/one.txt"));
  // Project mode works on the project, never on a folder: Delete keeps the file.
  files->setCurrentRow(0);
  // Both commands stay disabled while a project is shown, and the Delete key leaves the file on
  // disk.
  EXPECT_FALSE(window.UpdateCommand(CommandId{33255})->enabled);
  EXPECT_FALSE(window.UpdateCommand(CommandId{33352})->enabled);
  QTest::keyClick(files, Qt::Key_Delete);
  EXPECT_TRUE(std::filesystem::exists(home / "p/one.txt"));
  // Enter on a project makes it current.
  folders->setCurrentRow(1);
  QTest::keyClick(folders, Qt::Key_Return);
  // Enter wrote the new index to the project file, so it is reloaded here to read it. The file
  // list now holds only q's one file.
  projects.Load();
  EXPECT_EQ(projects.Settings().index, 1);
  ASSERT_EQ(files->count(), 1);
  EXPECT_TRUE(folders->item(1)->font().bold());
  files->setCurrentRow(0);
  // Command 33233 opens the selected file of the list.
  window.RouteCommand(CommandId{33233});
  ASSERT_NE(window.ActiveFrame(), nullptr);
  EXPECT_EQ(window.ActiveFrame()->Session().Doc().PathName(), home / "q/other.txt");
  // The mode is kept; a folder shown leaves it.
  Side().SaveAtExit(true);
  // SaveAtExit stores the project index under Options/Project. Showing a folder afterwards leaves
  // project mode and lists bare file names again.
  EXPECT_EQ(GetIniInt(kMainIni, u"Options", u"Project", -1), 1);
  Side().ShowDirectory(home / "p");
  ASSERT_TRUE(Side().WaitForListing());
  EXPECT_FALSE(Side().ProjectMode());
  EXPECT_EQ(files->item(0)->text(), QStringLiteral("one.txt"));
}

TEST_F(SideWindowTest, OpenWithEncodingAndProperties) {
  std::filesystem::create_directories(home / "enc");
  home.Write("enc/latin.txt", "plain");
  QComboBox* filter = Side().FilterBox();
  filter->setCurrentIndex(filter->findText(QStringLiteral("所有文件"), Qt::MatchStartsWith));
  Side().ShowDirectory(home / "enc");
  ASSERT_TRUE(Side().WaitForListing());
  ASSERT_EQ(Side().FileList()->count(), 1);
  Side().FileList()->setCurrentRow(0);
  int code = 0;
  OnNextDialog([&](QDialog& dialog) {
    auto* combo = dialog.findChild<QComboBox*>();
    ASSERT_NE(combo, nullptr);
    // The last code page of the list: never what detection would pick for plain ASCII.
    combo->setCurrentIndex(combo->count() - 1);
    code = combo->currentData().toInt();
  });
  window.RouteCommand(CommandId{33257});
  ASSERT_NE(code, 0);
  ASSERT_NE(window.ActiveFrame(), nullptr);
  EXPECT_EQ(window.ActiveFrame()->Session().Doc().encoding, code);
  // The properties dialog of the selected file.
  QString name, kind;
  OnNextDialog([&](QDialog& dialog) {
    EXPECT_EQ(dialog.objectName(), QStringLiteral("filePropertiesDialog"));
    // Labels are looked up by object name. A missing label leaves the string empty, so the EXPECT
    // below fails instead of dereferencing null.
    if (auto* v = dialog.findChild<QLabel*>(QStringLiteral("value0"))) name = v->text();
    if (auto* v = dialog.findChild<QLabel*>(QStringLiteral("value2"))) kind = v->text();
  });
  window.RouteCommand(CommandId{33312});
  EXPECT_EQ(name, QStringLiteral("latin.txt"));
  EXPECT_EQ(kind, QStringLiteral("文件"));
  // File > Properties shows the same dialog for the active document.
  name.clear();
  // File > Properties needs an active document; the one opened above with an encoding serves.
  ASSERT_TRUE(window.UpdateCommand(CommandId{33274}).value_or(CommandState{}).enabled);
  OnNextDialog([&](QDialog& dialog) {
    if (auto* v = dialog.findChild<QLabel*>(QStringLiteral("value0"))) name = v->text();
  });
  window.RouteCommand(CommandId{33274});
  EXPECT_EQ(name, QStringLiteral("latin.txt"));
}

TEST_F(SideWindowTest, SizesAndPageAreKept) {
  Side().Tabs()->setCurrentIndex(1);
  // The saved width is compared with the dock's actual width rather than 260, which resizeDocks
  // need not reach exactly. The last check only asks for at least 200.
  window.resizeDocks({Side().Dock()}, {260}, Qt::Horizontal);
  QApplication::processEvents();
  Side().SaveAtExit(true);
  EXPECT_EQ(GetIniInt(kMainIni, u"Options", u"Tab Index", -1), 1);
  EXPECT_EQ(GetIniInt(kMainIni, u"Options", u"Cliptext Window", -1), Side().Dock()->width());
  EXPECT_GE(Side().Dock()->width(), 200);
}

}  // namespace
}  // namespace kastrell
