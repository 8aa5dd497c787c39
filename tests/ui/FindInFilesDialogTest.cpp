// The find in files dialog on the real main window (offscreen): the range
// group and the boxes it enables, Enter starting a folder search into the
// output window, the jump to a match, the histories, and Stop.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <fstream>

#include "app/ComboHistory.h"
#include "platform/Utf.h"
#include "search/SearchRecording.h"
#include "ui/ChildFrame.h"
#include "ui/FindInFilesDialog.h"
#include "ui/UserTools.h"
#include "ui/WindowTestSupport.h"
#include "view/DocumentSession.h"

namespace kastrell {
namespace {

// Commands routed to the main window: find in files by its named id, stop and open next by raw
// command ids.
constexpr CommandId kFindInFiles{kCmdFindInFiles}, kStop{32817}, kOpenNext{33267};

// Fixture that drives the find in files dialog on the shown main window and reads the results from
// the output window.
class FindInFilesDialogTest : public test::WindowTest {
 protected:
  FindInFilesDialogTest() {
    std::filesystem::create_directories(tree);
    std::ofstream(tree + "/a.c") << "int a;\n  int needle = 1;\n";
    std::ofstream(tree + "/b.txt") << "needle\n";
    window.resize(700, 420);
    window.show();
  }
  // Null when the dialog is not open, which the tests use to check that it closed.
  FindInFilesDialog* Dialog() { return window.FindInFiles().Dialog(); }
  template <typename W>
  W* Child(const char* name) {
    FindInFilesDialog* d = Dialog();
    return d ? d->findChild<W*>(QLatin1String(name)) : nullptr;
  }
  // The named widget must exist; these helpers do not check for null.
  bool Checked(const char* name) { return Child<QCheckBox>(name)->isChecked(); }
  bool Enabled(const char* name) { return Child<QWidget>(name)->isEnabled(); }
  // Clicks near the left edge, where a check box reacts to its box and label.
  void Click(const char* name) {
    auto* b = Child<QAbstractButton>(name);
    ASSERT_NE(b, nullptr) << name;
    QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, QPoint(8, b->height() / 2));
    QApplication::processEvents();
  }
  // Selecting all first makes the typed keys replace whatever the field already held.
  void Type(const char* combo, const QString& text) {
    auto* c = Child<QComboBox>(combo);
    ASSERT_NE(c, nullptr) << combo;
    c->lineEdit()->selectAll();
    QTest::keyClicks(c->lineEdit(), text);
  }
  void Open() {
    window.RouteCommand(kFindInFiles);
    QApplication::processEvents();
    ASSERT_NE(Dialog(), nullptr);
  }
  // Fills the dialog for a search of the tree and presses Enter.
  void SearchTree(const QString& text) {
    // File types *.c;*.txt match both files in the tree.
    Open();
    Type("findCombo", text);
    Type("typesCombo", QStringLiteral("*.c;*.txt"));
    Type("folderCombo", QString::fromStdString(tree));
    // Enter in the find field starts the search, as the OK button would.
    QTest::keyClick(Child<QComboBox>("findCombo")->lineEdit(), Qt::Key_Return);
    QApplication::processEvents();
  }
  // Copies every output window line as UTF-8, from first to last.
  std::vector<std::string> OutputLines() {
    std::vector<std::string> out;
    OutputWindow& o = window.Tools().Output();
    for (std::size_t i = 0; i < o.LineCount(); ++i) out.push_back(Utf16ToUtf8(o.Line(i).text));
    return out;
  }
  // Waits up to 20 s for the search to finish and returns false on timeout.
  bool WaitForEnd() {
    return QTest::qWaitFor([&] { return !window.FindInFiles().Searching(); }, 20000);
  }

  // Folder under the test's home that the fixture fills.
  std::string tree = home / "tree";
};

// Clicking a range button checks it and disables the fields it does not use; clicking the checked
// one again returns to a folder search.
TEST_F(FindInFilesDialogTest, RangeGroupEnablesTheFields) {
  Open();
  // At first: range 0, so the folder and its types are used.
  for (const char* r : {"rangeOpen", "rangeActive", "rangeDocumentFolder", "rangeProject"}) EXPECT_FALSE(Checked(r));
  EXPECT_TRUE(Enabled("folderCombo"));
  EXPECT_TRUE(Enabled("browseButton"));
  EXPECT_TRUE(Enabled("typesCombo"));
  // Each row gives the button clicked, the one expected checked afterwards, and whether the types
  // and folder fields should be enabled.
  struct Row {
    const char* click;
    const char* checked;  // null: none
    bool types, folder;
  };
  // For example, the Project button clicked twice unchecks itself and enables all four fields
  // again.
  const Row rows[] = {
      {"rangeOpen", "rangeOpen", false, false},
      {"rangeDocumentFolder", "rangeDocumentFolder", true, false},
      {"rangeProject", "rangeProject", false, false},
      {"rangeProject", nullptr, true, true},  // clicking the checked one: back to a folder
      {"rangeActive", "rangeActive", false, false},
  };
  for (const Row& r : rows) {
    Click(r.click);
    for (const char* name : {"rangeOpen", "rangeActive", "rangeDocumentFolder", "rangeProject"})
      EXPECT_EQ(Checked(name), r.checked && std::string(name) == r.checked) << r.click << ": " << name;
    EXPECT_EQ(Enabled("typesCombo"), r.types) << r.click;
    EXPECT_EQ(Enabled("excludeCombo"), r.types) << r.click;
    EXPECT_EQ(Enabled("folderCombo"), r.folder) << r.click;
    EXPECT_EQ(Enabled("browseButton"), r.folder) << r.click;
  }
  // Regular expression and whole word are coupled.
  Click("wholeWord");
  // Regular expression clears and disables whole word; unchecking it restores the earlier
  // whole-word state.
  Click("regex");
  EXPECT_FALSE(Checked("wholeWord"));
  EXPECT_FALSE(Enabled("wholeWord"));
  Click("regex");
  EXPECT_TRUE(Checked("wholeWord"));
  // Escape closes it.
  QTest::keyClick(Child<QComboBox>("findCombo")->lineEdit(), Qt::Key_Escape);
  QApplication::processEvents();
  EXPECT_EQ(Dialog(), nullptr);
}

TEST_F(FindInFilesDialogTest, EnterSearchesTheFolderAndCtrlF5LandsOnTheMatch) {
  SearchTree(QStringLiteral("needle"));
  // The dialog closes before the search runs in the background.
  EXPECT_EQ(Dialog(), nullptr);  // closed before the search
  ASSERT_TRUE(WaitForEnd());
  QApplication::processEvents();
  // Each match reads as the quoted path, then (line,column) counting from 1, then the line text;
  // a.c matches at (2,7), and a count line comes last.
  const std::vector<std::string> want = {"---------- 在文件中查找 ----------",
                                         "\"" + tree + "/a.c\"(2,7):  int needle = 1;",
                                         "\"" + tree + "/b.txt\"(1,1):needle", "共找到 2 处。"};
  EXPECT_EQ(OutputLines(), want);
  // Open next jumps to the first match: (2,7) becomes the 0-based caret {1,6}.
  ASSERT_TRUE(window.RouteCommand(kOpenNext));
  QApplication::processEvents();
  ChildFrame* frame = window.ActiveFrame();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->Session().Doc().PathName(), tree + "/a.c");
  EXPECT_EQ(frame->ActivePane().View().CaretPos(), (TextPos{1, 6}));

  // The fields went to their histories; the dialog opens with the last settings.
  EXPECT_EQ(LoadComboHistory(u"Combo\\Find in Files").Entries().front(), u"needle");
  // Both the find text and the folder go to the top of their histories, and reopening the dialog
  // restores the text and the types.
  EXPECT_EQ(LoadComboHistory(u"Combo\\Find in File Folder").Entries().front(), Utf8ToUtf16(tree));
  Open();
  EXPECT_EQ(Child<QComboBox>("findCombo")->currentText(), QStringLiteral("needle"));
  EXPECT_EQ(Child<QComboBox>("typesCombo")->currentText(), QStringLiteral("*.c;*.txt"));
}

TEST_F(FindInFilesDialogTest, TheDirectoryWindowOpensItOnAFolder) {
  // Opening at a folder fills the folder field and leaves every range button clear, so that folder
  // is searched.
  window.FindInFiles().ShowFindInFilesAt(Utf8ToUtf16(tree));
  QApplication::processEvents();
  ASSERT_NE(Dialog(), nullptr);
  EXPECT_EQ(Child<QComboBox>("folderCombo")->currentText(), QString::fromStdString(tree));
  for (const char* r : {"rangeOpen", "rangeActive", "rangeDocumentFolder", "rangeProject"}) EXPECT_FALSE(Checked(r));
  EXPECT_TRUE(Enabled("folderCombo"));
}

TEST_F(FindInFilesDialogTest, AnUntitledDocumentShowsItsTitle) {
  ChildFrame* frame = window.NewDocument();
  ASSERT_NE(frame, nullptr);
  QTest::keyClicks(&frame->ActivePane(), QStringLiteral("a needle"));
  FindInFilesSettings s;
  s.text = u"needle";
  s.range = FindInFilesRange::ActiveDocument;
  // With no path the document is listed under its title; in "a needle" the match starts at column
  // 3.
  ASSERT_TRUE(window.FindInFiles().Start(s));
  const std::string title = OutputDocumentName(frame->Session().Doc());
  EXPECT_TRUE(frame->Session().Doc().PathName().empty());
  EXPECT_FALSE(title.empty());
  const std::vector<std::string> want = {"---------- 在文件中查找 ----------", "\"" + title + "\"(1,3):a needle",
                                         "共找到 1 处。"};
  EXPECT_EQ(OutputLines(), want);
  // The folder of an untitled document: nothing is searched.
  s.range = FindInFilesRange::DocumentFolder;
  s.fileTypes = u"*.*";
  // An untitled document has no folder, so Start refuses and returns false.
  EXPECT_FALSE(window.FindInFiles().Start(s));
}

TEST_F(FindInFilesDialogTest, AnEmptyFindTextBeepsAndKeepsTheDialog) {
  Open();
  Type("folderCombo", QString::fromStdString(tree));
  // With no find text Enter starts nothing and the dialog stays open.
  QTest::keyClick(Child<QComboBox>("findCombo")->lineEdit(), Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_NE(Dialog(), nullptr);
  EXPECT_FALSE(window.FindInFiles().Searching());
}

TEST_F(FindInFilesDialogTest, StopCancelsAFolderSearch) {
  // 3000 more files keep the search running long enough for Stop to arrive while it is still
  // searching.
  for (int i = 0; i < 3000; ++i) std::ofstream(tree + "/f" + std::to_string(i) + ".c") << "needle\n";
  SearchTree(QStringLiteral("needle"));
  EXPECT_TRUE(window.FindInFiles().Searching());
  ASSERT_TRUE(window.RouteCommand(kStop));
  ASSERT_TRUE(WaitForEnd());
  QApplication::processEvents();
  // A stopped search ends with the cancel line and leaves the output window idle.
  EXPECT_EQ(OutputLines().back(), "已被用户取消。");
  EXPECT_FALSE(window.Tools().Output().Running());
}

TEST_F(FindInFilesDialogTest, ARecordPlaysWithoutTheDialog) {
  FindInFilesSettings s;
  s.text = u"needle";
  s.fileTypes = u"*.txt";
  s.folder = Utf8ToUtf16(tree);
  // A record built from the settings runs the search without opening the dialog; only b.txt
  // matches *.txt, so one match is counted.
  ASSERT_TRUE(window.FindInFiles().PlayRecord(*FindInFilesRecordParameter(s)));
  EXPECT_EQ(Dialog(), nullptr);
  ASSERT_TRUE(WaitForEnd());
  QApplication::processEvents();
  EXPECT_EQ(OutputLines().back(), "共找到 1 处。");
  // A parameter that cannot be parsed is refused.
  EXPECT_FALSE(window.FindInFiles().PlayRecord(u"garbage"));
}

}  // namespace
}  // namespace kastrell
