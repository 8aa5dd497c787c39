// The HTML tools on the real main window (offscreen): the HTML bar of each
// child window shown and hidden by 32833, toggles and inserts from the
// shipped htmlbar.acp, the table grid picker and the special-character
// dialog driven by keys, copy as HTML on the clipboard, and the preview:
// a recorder script as the browser program, a web server root served by
// python3 -m http.server on a loopback port, names with spaces, '#' and
// non-ASCII letters, and the temporary copy of a modified page.
#include <QClipboard>
#include <QColorDialog>
#include <QInputDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <sys/stat.h>

#include "app/GlobalOptions.h"
#include "app/IniFiles.h"
#include "app/IniStore.h"
#include "platform/headless/FakeMessageBoxes.h"
#include "lang/CompletionTable.h"
#include "platform/Utf.h"
#include "ui/HtmlCommands.h"
#include "ui/HtmlDialogs.h"
#include "ui/Toolbars.h"
#include "ui/WindowTestSupport.h"
#include "view/HtmlTools.h"

namespace kastrell {
namespace {

// Command ids used by the tests below, taken as the window routes them.
constexpr CommandId kHtmlBar{32833}, kBold{32834}, kTable{32857}, kNbsp{32843}, kCopyAsHtml{33331};
constexpr CommandId kToEntities{33202}, kViewInBrowser{12778}, kObject{32923};

// Lines are joined with one \n between them and none after the last, so a one-line page compares
// equal to its own text.
std::u16string Text(CMyEditView& v) {
  std::u16string out;
  const TextBuffer& b = v.Doc().Buffer();
  for (std::int32_t i = 0; i < b.LineCount(); ++i) {
    if (i) out += u"\n";
    out += b.LineView(i);
  }
  return out;
}

// Waits (processing events) until done() holds, at most 20 seconds.
template <typename Done>
bool WaitFor(Done done) {
  // Each pass processes events for up to 20 ms and then waits 10 ms. The final done() is returned,
  // so a condition that becomes true on the last pass still counts.
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < 20000) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    QTest::qWait(10);
  }
  return done();
}

class HtmlWidgetTest : public test::WindowTest {
 protected:
  // The table is loaded from the source tree's data folder into the shared HtmlBarTable. The
  // destructor clears that table again, so it is reset after every test.
  HtmlWidgetTest() {
    // The shipped table, as the start-up reads it from the syntax folder.
    LoadHtmlBarTable(false);
    ParseCompletionBytes(HtmlBarTable(), test::ReadBytes(std::string(KASTRELL_TEST_SOURCE_DIR) + "/../data/htmlbar.acp"));
  }
  ~HtmlWidgetTest() override { HtmlBarTable().Clear(); }
  // Without a name the page opens as page.html, which gives it HTML file handling.
  CMyEditView& OpenPage(const std::string& text, const char* name = "page.html") {
    return Open(text, name).View();
  }
  bool Enabled(CommandId id) { return window.CommandStateOf(id).enabled; }
  // The pointer from findChild is dereferenced without a check, so the window must own an
  // HtmlCommands object.
  HtmlCommands& Html() { return *window.findChild<HtmlCommands*>(); }
};

TEST_F(HtmlWidgetTest, EachWindowHasItsBarShownAndHiddenBy32833) {
  OpenPage("<p>one</p>", "one.html");
  ChildFrame* first = window.ActiveFrame();
  OpenPage("<p>two</p>", "two.html");
  ChildFrame* second = window.ActiveFrame();
  CFlatToolBar* bar1 = Toolbars::HtmlBarOf(*first);
  CFlatToolBar* bar2 = Toolbars::HtmlBarOf(*second);
  ASSERT_TRUE(bar1 && bar2);
  // The starting visibility is read rather than assumed, so the test holds whichever default the
  // bar has.
  const bool shown = !bar2->isHidden();
  EXPECT_EQ(window.CommandStateOf(kHtmlBar).checked, shown);
  EXPECT_TRUE(window.RouteCommand(kHtmlBar));
  EXPECT_EQ(bar2->isHidden(), shown);
  EXPECT_EQ(window.CommandStateOf(kHtmlBar).checked, !shown);
  // Only the second window is active, so toggling leaves the first bar as it was and the two now
  // differ.
  EXPECT_NE(bar1->isHidden(), bar2->isHidden());  // only the active window's bar changed
  window.RouteCommand(kHtmlBar);
  EXPECT_EQ(bar2->isHidden(), !shown);
  // The object command means nothing here and stays disabled.
  EXPECT_FALSE(Enabled(kObject));
  EXPECT_TRUE(Enabled(kBold));
}

TEST_F(HtmlWidgetTest, BoldTogglesAndInsertsComeFromTheTable) {
  CMyEditView& v = OpenPage("say hello now \xC3\xA9");
  // Columns 4 to 9 cover "hello". After wrapping, the selection stays on the inner word, not on
  // the tags.
  v.SelectRange(TextPos{0, 4}, TextPos{0, 9});
  window.RouteCommand(kBold);
  EXPECT_EQ(Text(v), u"say <B>hello</B> now \u00e9");
  EXPECT_EQ(v.GetSelectedText(), u"hello");
  v.SelectRange(TextPos{0, 3}, TextPos{0, 17});  // " <B>hello</B> "
  window.RouteCommand(kBold);
  EXPECT_EQ(Text(v), u"say hello now \u00e9");
  EXPECT_EQ(v.GetSelectedText(), u"hello");
  v.ClearSelection();
  window.RouteCommand(kNbsp);
  EXPECT_NE(Text(v).find(u"&nbsp;"), std::u16string::npos);
  // "Lower Tag" lower-cases what the bar inserts.
  AppOptions().lowerTag = true;
  // With lowerTag set, the table's tags are inserted in lower case. Resetting the option right
  // after keeps other tests unaffected.
  v.SelectRange(TextPos{0, 0}, TextPos{0, 3});
  window.RouteCommand(kBold);
  AppOptions().lowerTag = false;
  EXPECT_EQ(Text(v).substr(0, 10), u"<b>say</b>");
  // Characters to entities through the menu command over the whole page, one undo step.
  v.ClearSelection();
  // With no selection, the conversion covers the whole page; é becomes &eacute;.
  window.RouteCommand(kToEntities);
  EXPECT_TRUE(Text(v).ends_with(u" now &eacute;"));
  // One undo reverts the whole entity conversion, while the earlier lower-case bold stays in
  // place.
  EXPECT_TRUE(v.OnCommand(CommandId(57643)));  // Undo
  EXPECT_TRUE(Text(v).ends_with(u" now \u00e9"));
  EXPECT_EQ(Text(v).substr(0, 10), u"<b>say</b>");
}

TEST_F(HtmlWidgetTest, TableGridByKeys) {
  TableGridPicker picker;
  QTimer::singleShot(0, &picker, [&] {
    // The grid starts at 4 rows by 5 columns. The first Right selects 1×1, two more give 1×3, and
    // Down gives 2×3, reported as rows then columns.
    EXPECT_EQ(picker.GridSize(), std::make_pair(4, 5));
    QTest::keyClick(&picker, Qt::Key_Right);  // 1 × 1 first
    QTest::keyClick(&picker, Qt::Key_Right);
    QTest::keyClick(&picker, Qt::Key_Right);
    QTest::keyClick(&picker, Qt::Key_Down);
    EXPECT_EQ(picker.Covered(), std::make_pair(2, 3));
    EXPECT_EQ(picker.LabelText(), QStringLiteral("2 行 3 列的表格"));
    // Six more Rights push past the fifth column, so the grid grows to at least 10 columns. Six
    // Lefts come back to 2×3 before Return picks it.
    for (int i = 0; i < 6; ++i) QTest::keyClick(&picker, Qt::Key_Right);  // the grid grows
    EXPECT_GE(picker.GridSize().second, 10);
    for (int i = 0; i < 6; ++i) QTest::keyClick(&picker, Qt::Key_Left);
    QTest::keyClick(&picker, Qt::Key_Return);
  });
  // Pick shows the picker at (10, 10) and blocks until a choice is made or cancelled, returning
  // the covered size or nothing.
  EXPECT_EQ(picker.Pick(QPoint(10, 10)), std::make_optional(std::make_pair(2, 3)));

  TableGridPicker cancelled;
  QTimer::singleShot(0, &cancelled, [&] {
    QTest::keyClick(&cancelled, Qt::Key_Down);
    // Point (1, 1) lies outside every cell, which switches the label to its cancel text even
    // though Down had selected a cell.
    QTest::mouseMove(&cancelled, QPoint(1, 1));  // left of and above the cells
    EXPECT_EQ(cancelled.LabelText(), QStringLiteral("取消"));
    QTest::keyClick(&cancelled, Qt::Key_Escape);
  });
  EXPECT_FALSE(cancelled.Pick(QPoint(10, 10)));
}

TEST_F(HtmlWidgetTest, TableCommandBuildsTheRowsAndCells) {
  CMyEditView& v = OpenPage("");
  // The 50 ms delay lets the popup open first. Two Rights select 1 row by 2 columns, so two cells
  // are expected.
  QTimer::singleShot(50, [] {
    auto* picker = qobject_cast<TableGridPicker*>(QApplication::activePopupWidget());
    ASSERT_NE(picker, nullptr);
    QTest::keyClick(picker, Qt::Key_Right);
    QTest::keyClick(picker, Qt::Key_Right);
    QTest::keyClick(picker, Qt::Key_Return);
  });
  window.RouteCommand(kTable);
  const std::u16string t = Text(v);
  EXPECT_EQ(t.find(u"<TABLE"), 0u);
  EXPECT_NE(t.find(u"<TD>"), std::u16string::npos);
  std::size_t cells = 0;
  // Each search restarts one character past the last hit, so every <TD> is counted once.
  for (std::size_t at = t.find(u"<TD>"); at != std::u16string::npos; at = t.find(u"<TD>", at + 1)) ++cells;
  EXPECT_EQ(cells, 2u);
}

TEST_F(HtmlWidgetTest, SpecialCharacterDialogByKeys) {
  CMyEditView& v = OpenPage("x");
  v.SetCaretPos(TextPos{0, 1});
  // A separate dialog instance is used only to inspect the grid: 70 cells carry an entity as
  // tooltip, and the first is &copy;.
  SpecialCharacterDialog probe;
  QTableWidget* grid = probe.Grid();
  int items = 0;
  for (int r = 0; r < grid->rowCount(); ++r)
    for (int c = 0; c < grid->columnCount(); ++c)
      if (grid->item(r, c) && !grid->item(r, c)->toolTip().isEmpty()) ++items;
  EXPECT_EQ(items, 70);
  EXPECT_EQ(grid->item(0, 0)->toolTip(), QStringLiteral("&copy;"));
  QTimer::singleShot(50, [] {
    auto* dialog = qobject_cast<SpecialCharacterDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    QTest::keyClick(dialog->Grid(), Qt::Key_Right);
    QTest::keyClick(dialog->Grid(), Qt::Key_Down);  // row 1, column 1: entry 11
    QTest::keyClick(dialog->Grid(), Qt::Key_Return);
  });
  window.RouteCommand(CommandId(32860));
  EXPECT_EQ(Text(v), u"x&Acirc;");
  // The second opening is cancelled with Escape, and the text must stay unchanged.
  QTimer::singleShot(50, [] {
    if (QWidget* d = QApplication::activeModalWidget()) QTest::keyClick(d, Qt::Key_Escape);
  });
  window.RouteCommand(CommandId(32860));
  EXPECT_EQ(Text(v), u"x&Acirc;");
}

TEST_F(HtmlWidgetTest, ColourDialogStartsFromASelectedCodeAndInsertsTheChoice) {
  CMyEditView& v = OpenPage("c=#00ff80;");
  // Columns 2 to 9 select "#00ff80", which the dialog takes as its starting colour. The choice
  // replaces the selection as an upper-case code.
  v.SelectRange(TextPos{0, 2}, TextPos{0, 9});
  QTimer::singleShot(50, [] {
    auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->currentColor(), QColor(0x00, 0xFF, 0x80));
    dialog->setCurrentColor(Qt::red);
    dialog->accept();
  });
  window.RouteCommand(CommandId(32864));
  EXPECT_EQ(Text(v), u"c=#FF0000;");
  // A selection that is no colour code: the dialog starts elsewhere; cancelled, nothing changes.
  v.SelectRange(TextPos{0, 0}, TextPos{0, 1});
  QTimer::singleShot(50, [] {
    if (QWidget* d = QApplication::activeModalWidget()) qobject_cast<QDialog*>(d)->reject();
  });
  window.RouteCommand(CommandId(32864));
  EXPECT_EQ(Text(v), u"c=#FF0000;");
}

TEST_F(HtmlWidgetTest, CopyAsHtmlPutsThePageOnTheClipboard) {
  OpenPage("a < b\nsecond");
  window.RouteCommand(kCopyAsHtml);
  const QString text = QApplication::clipboard()->text();
  // The page is wrapped in PRE and FONT with CRLF line ends, and < is escaped as &lt;.
  EXPECT_TRUE(text.startsWith(QStringLiteral("<PRE>\r\n<FONT FACE=\""))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("a &lt; b"))) << text.toStdString();
  EXPECT_TRUE(text.endsWith(QStringLiteral("</FONT>\r\n</PRE>\r\n")));
}

// ---- The preview

class PreviewTest : public HtmlWidgetTest {
 protected:
  // The recorder script writes its arguments one per line. When the last argument is a loopback
  // http URL, it also appends the bytes fetched from it. The log is written to a .part file and
  // renamed, so it appears complete at once.
  PreviewTest() {
    std::filesystem::create_directories(home / "site/sub dir");
    recorder = home / "recorder";
    // The browser: writes its arguments, then the bytes of the URL it got.
    test::WriteBytes(recorder,
                     "#!/usr/bin/env python3\n"
                     "import sys, urllib.request\n"
                     "out = sys.argv[0] + '.log'\n"
                     "data = b''\n"
                     "if sys.argv[-1].startswith('http://127.0.0.1'):\n"
                     "    data = urllib.request.urlopen(sys.argv[-1]).read()\n"
                     "open(out + '.part', 'wb').write(('\\n'.join(sys.argv[1:]) + '\\n').encode() + data)\n"
                     "import os; os.rename(out + '.part', out)\n");
    ::chmod(recorder.c_str(), 0755);
  }
  ~PreviewTest() override {
    // The server is killed and waited for, so no python process outlives the test.
    if (server.state() != QProcess::NotRunning) {
      server.kill();
      server.waitForFinished();
    }
  }
  void Settings(const std::u16string& kind, const std::u16string& root, const std::u16string& ip) {
    const std::string ini = IniPath(kMainIni);
    // These four keys in the main ini's Browser section select the browser kind, the program to
    // run, the local web root and the address that serves it.
    ASSERT_TRUE(IniStore::WriteString(ini, u"Browser", u"Kind", kind));
    ASSERT_TRUE(IniStore::WriteString(ini, u"Browser", u"Browser Location", Utf8ToUtf16(recorder)));
    ASSERT_TRUE(IniStore::WriteString(ini, u"Browser", u"Localhost", root));
    ASSERT_TRUE(IniStore::WriteString(ini, u"Browser", u"IP", ip));
  }
  // python3 -m http.server on a port of its choosing; the port.
  int StartServer(const std::string& folder) {
    // Port 0 lets the server pick a free port. -u unbuffers its output so the listening line with
    // " port " arrives promptly. The number after that word is the port.
    server.setProgram(QStringLiteral("python3"));
    server.setArguments({"-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory",
                         QString::fromStdString(folder)});
    server.start();
    int port = 0;
    WaitFor([&] {
      const QString line = QString::fromUtf8(server.readAllStandardOutput());
      const int at = line.indexOf(QStringLiteral(" port "));
      if (at >= 0) port = line.mid(at + 6).section(u' ', 0, 0).toInt();
      // Waiting also stops if the server exits, and the function then returns 0, which the
      // callers' ASSERT_GT rejects.
      return port > 0 || server.state() == QProcess::NotRunning;
    });
    return port;
  }
  // What the recorder got: its arguments and the bytes it fetched.
  std::string Recorded() {
    const std::string log = recorder + ".log";
    EXPECT_TRUE(WaitFor([&] { return std::filesystem::exists(log); }));
    const std::string got = test::ReadBytes(log);
    // The log is removed after reading, so the next Recorded call waits for a fresh one.
    std::filesystem::remove(log);
    return got;
  }
  std::string recorder;
  QProcess server;
};

TEST_F(PreviewTest, RootServedOverHttpForAwkwardNames) {
  const int port = StartServer(home / "site");
  ASSERT_GT(port, 0);
  Settings(u"5", Utf8ToUtf16(home / "site"), u"127.0.0.1:" + Utf8ToUtf16(std::to_string(port)));
  // The names hold a space, '#', '?' and non-ASCII letters. The URL must start with the encoded
  // folder sub%20dir, and the fetched body must equal the file, which shows the server resolved
  // the encoded name.
  for (const char* name : {"sub dir/my page.html", "sub dir/#1 ?.html", "sub dir/\xC3\xA9t\xC3\xA9.html"}) {
    const std::string body = std::string("<p>") + name + "</p>\n";
    test::WriteBytes(home / "site/" + name, body);
    ASSERT_TRUE(window.OpenDocumentFile(home / "site/" + name));
    window.RouteCommand(kViewInBrowser);
    const std::string got = Recorded();
    EXPECT_TRUE(got.starts_with("http://127.0.0.1:" + std::to_string(port) + "/sub%20dir/")) << got;
    EXPECT_TRUE(got.ends_with("\n" + body)) << name << ": " << got;
  }
}

TEST_F(PreviewTest, OutsideEveryRootTheUrlIsAsked) {
  Settings(u"5", Utf8ToUtf16(home / "site"), u"");
  OpenPage("<p>x</p>", "out.html");
  QTimer::singleShot(50, [] {
    auto* ask = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(ask, nullptr);
    EXPECT_EQ(ask->windowTitle(), QStringLiteral("网站 URL out.html"));
    EXPECT_EQ(ask->labelText(), QStringLiteral("输入该网站的 URL:"));
    EXPECT_EQ(ask->textValue(), QStringLiteral("http://"));
    ask->setTextValue(QStringLiteral("http://example.test/out.html"));
    ask->accept();
  });
  EXPECT_TRUE(Html().ViewInBrowser(false));
  EXPECT_EQ(Recorded(), "http://example.test/out.html\n");
  // Cancelled, or left at "http://": no browser.
  QTimer::singleShot(50, [] { QApplication::activeModalWidget()->close(); });
  EXPECT_FALSE(Html().ViewInBrowser(false));
  QTimer::singleShot(50, [] { qobject_cast<QDialog*>(QApplication::activeModalWidget())->accept(); });
  EXPECT_FALSE(Html().ViewInBrowser(false));
}

TEST_F(PreviewTest, KindOneGoesThroughXdgOpen) {
  // Without xdg-open on the system the test is skipped rather than failed.
  if (std::system("command -v xdg-open >/dev/null") != 0) GTEST_SKIP() << "no xdg-open";
  const int port = StartServer(home / "site");
  ASSERT_GT(port, 0);
  Settings(u"1", Utf8ToUtf16(home / "site"), u"127.0.0.1:" + Utf8ToUtf16(std::to_string(port)));
  const std::string body = "<p>desktop</p>";
  test::WriteBytes(home / "site/index.html", body);
  // The desktop's handler with no desktop around it hands the URL to $BROWSER.
  ::setenv("BROWSER", recorder.c_str(), 1);
  ::unsetenv("XDG_CURRENT_DESKTOP");
  ASSERT_TRUE(window.OpenDocumentFile(home / "site/index.html"));
  window.RouteCommand(kViewInBrowser);
  const std::string got = Recorded();
  ::unsetenv("BROWSER");
  // The recorder receives one argument, the URL under the served root, followed by the bytes it
  // fetched.
  EXPECT_EQ(got, "http://127.0.0.1:" + std::to_string(port) + "/index.html\n" + body);
}

TEST_F(PreviewTest, ModifiedPageIsPreviewedFromACopyRemovedOnClose) {
  Settings(u"5", u"", u"");  // no roots: the file's own URL, no question
  CMyEditView& v = OpenPage("<p>saved</p>", "draft page.html");
  // Columns 3 to 8 are "saved", replaced by "unsaved" without saving the file.
  v.SelectRange(TextPos{0, 3}, TextPos{0, 8});
  v.ReplaceSelection(u"unsaved", false, false);
  window.RouteCommand(kViewInBrowser);
  const std::string got = Recorded();
  const std::string copy = Html().PreviewCopyOf(v.Doc());
  ASSERT_FALSE(copy.empty());
  EXPECT_EQ(std::filesystem::path(copy).parent_path(), std::filesystem::path(home.Path()));
  EXPECT_EQ(std::filesystem::path(copy).filename().string()[0], '.');
  EXPECT_TRUE(got.starts_with("file://")) << got;
  EXPECT_NE(got.find("/.draft%20page.preview.html\n"), std::string::npos) << got;
  EXPECT_EQ(test::ReadBytes(copy), "<p>unsaved</p>");
  EXPECT_EQ(test::ReadBytes(home / "draft page.html"), "<p>saved</p>");  // never saved unasked
  // Clearing the modified flag lets Close go ahead without a save question. Closing the document
  // removes the copy.
  v.Doc().SetModified(false);
  window.RouteCommand(CommandId(57602));  // Close
  QApplication::processEvents();
  EXPECT_FALSE(std::filesystem::exists(copy));
}

TEST_F(PreviewTest, KindFiveWithoutAProgramSaysSo) {
  const std::string ini = IniPath(kMainIni);
  ASSERT_TRUE(IniStore::WriteString(ini, u"Browser", u"Kind", u"5"));
  ASSERT_TRUE(IniStore::WriteString(ini, u"Browser", u"Browser Location", u""));
  OpenPage("<p>x</p>");
  // Fake boxes are installed through ScopedPlatform for this test only. Every expectation they
  // could not meet is reported as a failure.
  FakeMessageBoxes boxes;
  Platform withBoxes = qt.platform;
  withBoxes.boxes = &boxes;
  ScopedPlatform scoped(withBoxes);
  boxes.Expect(20090, Answer::Ok);
  EXPECT_FALSE(Html().ViewInBrowser(false));
  for (const std::string& f : boxes.Failures()) ADD_FAILURE() << f;
}

}  // namespace
}  // namespace kastrell
