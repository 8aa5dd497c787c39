// The user tools on the real main window (offscreen): the output window's
// keys, jumps and context commands, Stop's state while a captured tool runs,
// the Tools menu's tools and groups, and the tools page.
#include <QComboBox>
#include <QDialog>
#include <QDockWidget>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <fstream>

#include "app/ComboHistory.h"
#include "app/IniFiles.h"
#include "platform/StringIds.h"
#include "platform/Strings.h"
#include "platform/Utf.h"
#include "tools/ToolRecord.h"
#include "ui/OutputDock.h"
#include "ui/UserTools.h"
#include "ui/WindowTestSupport.h"
#include "view/DocumentSession.h"

namespace kastrell {
namespace {

// Command ids routed through the main window by these tests.
constexpr CommandId kStop{32817}, kOpenNext{33267}, kOpenPrevious{33268}, kClear{32992}, kCopyAll{33025};
constexpr CommandId kConfigure{32859}, kFirstTool{11459}, kGroup2{33174};

class UserToolsTest : public test::WindowTest {
 protected:
  // Clears group 0 so tools set by one test do not reach the next.
  ~UserToolsTest() override { AppToolGroups().Set(0, {}); }
  OutputWindow& Output() { return window.Tools().Output(); }
  OutputView* List() { return window.Tools().Dock()->List(); }
  std::string Line(std::size_t i) { return Utf16ToUtf8(Output().Line(i).text); }
  TextPos Caret() { return window.ActiveFrame()->ActiveView().CaretPos(); }
  // captureOutput sends the tool's output to the output window, where the tests read it; saveFirst
  // is off so running a tool never asks to save.
  static ToolRecord Tool(std::u16string text, std::u16string command, std::u16string argument) {
    ToolRecord t;
    t.text = std::move(text);
    t.command = std::move(command);
    t.argument = std::move(argument);
    t.captureOutput = true;
    t.saveFirst = false;
    return t;
  }
};

TEST_F(UserToolsTest, OutputKeysAndNextPreviousJump) {
  Open("one\ntwo\nthree\nfour\n", "a.c");
  const std::string file = home / "a.c";
  window.Tools().ShowOutputWindow(true);
  const OutputRun run = Output().Begin(u"make", {}, home.Path());
  // Begin and End add a header and a footer line, so four texts make six shown lines, with the
  // texts at indexes 1 to 4.
  Output().AddTexts(run, {Utf8ToUtf16(file + ":3:2: error"), u"noise", u"missing.c:1: gone", u"a.c:4: w"});
  Output().End(run, u"done");
  QApplication::processEvents();
  EXPECT_EQ(List()->ShownLines(), 6u);
  EXPECT_EQ(Output().current(), -1);  // a new output has no current line

  ASSERT_TRUE(window.RouteCommand(kOpenNext));
  EXPECT_EQ(Output().current(), 1);
  EXPECT_EQ(Caret(), (TextPos{2, 1}));
  // "noise" does not match, and missing.c does not exist, so the jump goes to index 4. There a.c
  // is found relative to the run's folder, home.
  ASSERT_TRUE(window.RouteCommand(kOpenNext));  // skips the missing file
  EXPECT_EQ(Output().current(), 4);
  EXPECT_EQ(Caret(), (TextPos{3, 0}));
  ASSERT_TRUE(window.RouteCommand(kOpenPrevious));
  EXPECT_EQ(Output().current(), 1);

  // Keys in the list move the current line; Enter jumps from it.
  List()->setFocus();
  QTest::keyClick(List(), Qt::Key_End, Qt::ControlModifier);
  // Ctrl+End reaches the footer at index 5; Up moves back to 4.
  EXPECT_EQ(Output().current(), 5);
  QTest::keyClick(List(), Qt::Key_Up);
  EXPECT_EQ(Output().current(), 4);
  window.ActiveFrame()->ActiveView().SetCaretPos({0, 0});
  QTest::keyClick(List(), Qt::Key_Return);
  EXPECT_EQ(Caret(), (TextPos{3, 0}));
  // Jumping to a.c again reuses the document that is already open rather than opening a second
  // one.
  EXPECT_EQ(window.Documents().size(), 1u);

  ASSERT_TRUE(window.RouteCommand(kCopyAll));
  ASSERT_TRUE(window.RouteCommand(kClear));
  QApplication::processEvents();
  EXPECT_EQ(List()->ShownLines(), 0u);
  // After Clear there is no line left to jump to, so Open Next is disabled.
  EXPECT_FALSE(window.CommandStateOf(kOpenNext).enabled);
}

TEST_F(UserToolsTest, StopIsEnabledOnlyWhileACapturedToolRuns) {
  Open("x\n");
  EXPECT_FALSE(window.CommandStateOf(kStop).enabled);
  // The command also leaves a background sleep behind. The ten-second wait below checks that Stop
  // ends the run long before either sixty-second sleep finishes.
  AppToolGroups().Set(0, {Tool(u"&Sleep", u"sh", u"-c 'sleep 60 & sleep 60'")});
  ASSERT_TRUE(window.RouteCommand(kFirstTool));
  EXPECT_TRUE(window.CommandStateOf(kStop).enabled);
  EXPECT_FALSE(window.Tools().Dock()->isHidden());
  // The header shows the tool's text without its `&`.
  EXPECT_EQ(Line(0), "---------- Sleep ----------");
  QTest::qWait(300);
  ASSERT_TRUE(window.RouteCommand(kStop));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window.Tools().Runner().Running(); }, 10000));
  EXPECT_FALSE(window.CommandStateOf(kStop).enabled);
  EXPECT_NE(Line(Output().LineCount() - 1).find(" - 已停止"), std::string::npos);
}

TEST_F(UserToolsTest, ToolsMenuListsTheGroupsTools) {
  Open("x\n");
  QMenu* tools = nullptr;
  for (QAction* a : window.menuBar()->actions())
    if (a->menu() && a->text() == QString::fromUtf8(LoadString(ids::kMenuBarTools).data())) tools = a->menu();
  ASSERT_NE(tools, nullptr);
  // Emitting aboutToShow rebuilds the menu's tool items without opening the menu.
  Q_EMIT tools->aboutToShow();
  const QString empty = QString::fromUtf8(LoadString(ids::kEmptyMenuItem).data());
  QAction* last = tools->actions().back();
  // With no tools in the group, the menu ends with one disabled placeholder.
  EXPECT_EQ(last->text(), empty);
  EXPECT_FALSE(last->isEnabled());

  AppToolGroups().Set(0, {Tool(u"&Make", u"make", u""), Tool(u"&Grep", u"grep", u"")});
  Q_EMIT tools->aboutToShow();
  const QList<QAction*> actions = tools->actions();
  ASSERT_GE(actions.size(), 2);
  // The group's tools are appended at the end of the menu, in their stored order.
  EXPECT_EQ(actions[actions.size() - 2]->text(), QStringLiteral("&Make"));
  EXPECT_EQ(actions.back()->text(), QStringLiteral("&Grep"));
  EXPECT_EQ(window.ActionOf(kGroup2)->text(), QStringLiteral("群组 2"));
  // Ctrl+1 runs the first tool: its keys are the command's.
  EXPECT_FALSE(window.Keys().KeysOf(kFirstTool).empty());
}

TEST_F(UserToolsTest, ToolsPageAddsAToolAndSaves) {
  Open("x\n");
  // The tools page opens modally. The timer adds a tool, fills it in and accepts, and accepting
  // stores the group.
  QTimer::singleShot(0, [&] {
    QWidget* page = QApplication::activeModalWidget();
    ASSERT_NE(page, nullptr);
    QTest::mouseClick(page->findChild<QPushButton*>(QStringLiteral("toolAdd")), Qt::LeftButton);
    page->findChild<QLineEdit*>(QStringLiteral("toolText"))->setText(QStringLiteral("&List"));
    page->findChild<QLineEdit*>(QStringLiteral("toolCommand"))->setText(QStringLiteral("ls"));
    page->findChild<QLineEdit*>(QStringLiteral("toolArgument"))->setText(QStringLiteral("-l $(FileDir)"));
    qobject_cast<QDialog*>(page)->accept();
  });
  ASSERT_TRUE(window.RouteCommand(kConfigure));
  ASSERT_EQ(AppToolGroups().tools().size(), 1u);
  EXPECT_EQ(AppToolGroups().tools()[0].command, u"ls");
  ToolGroups again;
  // A fresh ToolGroups loaded from the tool ini shows the tool was written to the file, not only
  // kept in memory.
  again.Load(IniPath(kToolIni));
  ASSERT_EQ(again.tools().size(), 1u);
  EXPECT_EQ(again.tools()[0].argument, u"-l $(FileDir)");
}

// F7 reads the caret's line with the last output's pattern and opens the
// file at its line.
TEST_F(UserToolsTest, GoToFileFromTheCaretLine) {
  std::ofstream(home / "target.c") << "a\nb\nc\n";
  Open(home / "target.c" + ":3: here\nnothing\n", "notes.txt");
  ASSERT_TRUE(window.RouteCommand(CommandId(33096)));
  ASSERT_NE(window.Active(), nullptr);
  EXPECT_EQ(window.Active()->PathName(), home / "target.c");
  EXPECT_EQ(Caret(), (TextPos{2, 0}));
}

// Event tools run with the document being opened or saved, before its window
// exists too.
TEST_F(UserToolsTest, EventToolsRunOnOpenAndSave) {
  // In the fourth argument, the first list holds the tool that runs on open and the last the tool
  // that runs on save; the two lists in between stay empty.
  AppToolGroups().Set(0, {}, {std::vector<ToolRecord>{Tool(u"Before", u"echo", u"before $(FileName)")},
                              std::vector<ToolRecord>{}, std::vector<ToolRecord>{},
                              std::vector<ToolRecord>{Tool(u"Saved", u"wc", u"-c $(FilePath)")}});
  Open("abc\n", "ev.c");
  ASSERT_GE(Output().LineCount(), 2u);
  EXPECT_EQ(Line(1), "before ev.c");
  ASSERT_TRUE(window.RouteCommand(CommandId(57603)));  // Save
  ASSERT_GE(Output().LineCount(), 2u);
  // "abc\n" is four bytes, and wc prints the count before the path.
  EXPECT_EQ(Line(1), "4 " + home / "ev.c");
}

// $(Prompt): the typed text is split like the argument and kept in the history.
TEST_F(UserToolsTest, PromptTextBecomesWords) {
  Open("x\n");
  AppToolGroups().Set(0, {Tool(u"&Echo", u"printf", u"'[%s]' $(Prompt)")});
  QTimer::singleShot(0, [&] {
    QWidget* dialog = QApplication::activeModalWidget();
    ASSERT_NE(dialog, nullptr);
    // The typed text is split like the argument: "a 'b c'" becomes two words. printf repeats its
    // format for each word, which gives "[a][b c]".
    dialog->findChild<QComboBox*>(QStringLiteral("promptField"))->setCurrentText(QStringLiteral("a 'b c'"));
    qobject_cast<QDialog*>(dialog)->accept();
  });
  ASSERT_TRUE(window.RouteCommand(kFirstTool));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window.Tools().Runner().Running(); }, 10000));
  EXPECT_EQ(Line(1), "[a][b c]");
  // The typed text goes to the front of the argument history.
  EXPECT_EQ(LoadComboHistory(u"Combo\\Argument").Entries().front(), u"a 'b c'");
}

}  // namespace
}  // namespace kastrell
