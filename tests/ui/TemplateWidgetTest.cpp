// File > New from templates and auto-completion in the real main window on
// Qt's offscreen platform: the HTML page, a configured entry of the New
// menu, the configuration dialog, and "if " typed in a C document.
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "app/Directories.h"
#include "app/IniFiles.h"
#include "app/IniStore.h"
#include "lang/FileTypes.h"
#include "lang/TemplateList.h"
#include "platform/Utf.h"
#include "ui/TemplateCommands.h"
#include "ui/TemplateDialog.h"
#include "ui/WindowTestSupport.h"
#include "view/DocumentSession.h"

namespace kastrell {
namespace {

// Gives each test a fresh user syntax folder and points the shipped directory at the source tree's
// data folder, where the HTML page template is found.
class TemplateWidgetTest : public test::WindowTest {
 protected:
  TemplateWidgetTest() {
    std::filesystem::create_directories(home / "syntax");
    AppDirectories().syntax = home / "syntax";
    AppDirectories().shippedSyntax = std::string(KASTRELL_TEST_SOURCE_DIR) + "/../data";
    window.resize(700, 420);
    window.show();
  }
  // AppTemplates is global, and the tests assign entries to it, so it is reset after each test.
  ~TemplateWidgetTest() override { AppTemplates() = TemplateList(); }

  // The File > New menu, opened as the user opens it.
  QMenu* NewMenu() {
    // The New menu is recognized as the menu bar submenu that holds the configure-templates
    // action.
    for (QMenu* m : window.menuBar()->findChildren<QMenu*>())
      if (m->actions().contains(window.ActionOf(cmd::kConfigureTemplates))) return m;
    return nullptr;
  }
  QAction* Entry(QMenu* menu, const QString& text) {
    // Emitting aboutToShow rebuilds the menu's entries as opening it would, so the entries are
    // looked up by their current text.
    Q_EMIT menu->aboutToShow();
    for (QAction* a : menu->actions())
      if (a->text() == text) return a;
    return nullptr;
  }
  CMyEditDoc& ActiveDoc() { return window.ActiveFrame()->Session().Doc(); }
  std::string Line(int line) { return Utf16ToUtf8(ActiveDoc().Buffer().LineView(line)); }
};

TEST_F(TemplateWidgetTest, HtmlPageAndAConfiguredEntryStartNewDocuments) {
  QAction* html = window.ActionOf(cmd::kHtmlPage);
  ASSERT_NE(html, nullptr);
  html->trigger();
  QApplication::processEvents();
  ASSERT_NE(window.ActiveFrame(), nullptr);
  EXPECT_EQ(ActiveDoc().FileType(), kTypeHtml);
  EXPECT_TRUE(TitleWithoutMarker(ActiveDoc().Title()).ends_with(".html")) << ActiveDoc().Title();
  EXPECT_EQ(Line(4), "<title></title>");
  EXPECT_EQ(window.ActiveFrame()->ActiveView().CaretPos(), (TextPos{4, 7}));

  home.Write("syntax/notes.c", "/* ^! */\n");
  AppTemplates().entries = {{u"R&D", u"notes.c"}};
  QMenu* menu = NewMenu();
  ASSERT_NE(menu, nullptr);
  // The description "R&D" shows as "R&&D" because a single & in an action's text marks an access
  // key.
  QAction* entry = Entry(menu, QStringLiteral("R&&D"));
  ASSERT_NE(entry, nullptr);
  entry->trigger();
  QApplication::processEvents();
  EXPECT_EQ(ActiveDoc().FileType(), kTypeCpp);
  EXPECT_TRUE(TitleWithoutMarker(ActiveDoc().Title()).ends_with(".c"));
  EXPECT_EQ(Line(0), "/*  */");
  // The menu shows the list as it is when it opens.
  AppTemplates().entries.clear();
  EXPECT_EQ(Entry(menu, QStringLiteral("R&&D")), nullptr);
}

TEST_F(TemplateWidgetTest, TheDialogWritesTheListAndCancelChangesNothing) {
  AppTemplates().entries = {{u"One", u"one.txt"}, {u"Two", u"two.txt"}};
  // Queues the dialog's answer before triggering it. The answer moves row 1 up so "Two" comes
  // first, adds a third row with file "three.txt", and sets the HTML file. OK keeps these changes
  // and Cancel drops them.
  auto run = [&](bool ok) {
    QTimer::singleShot(0, [ok] {
      auto* dialog = qobject_cast<TemplateDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      dialog->Table()->setCurrentCell(1, 0);
      dialog->MoveEntry(-1);
      dialog->AddEntry();
      dialog->Table()->item(2, 1)->setText(QStringLiteral("three.txt"));
      dialog->HtmlEdit()->setText(QStringLiteral("page.html"));
      if (ok) dialog->accept();
      else dialog->reject();
    });
    window.ActionOf(cmd::kConfigureTemplates)->trigger();
    QApplication::processEvents();
  };
  const TemplateList before = AppTemplates();
  run(false);
  EXPECT_EQ(AppTemplates(), before);
  run(true);
  ASSERT_EQ(AppTemplates().entries.size(), 3u);
  EXPECT_EQ(AppTemplates().entries[0].description, u"Two");
  EXPECT_EQ(AppTemplates().entries[2].file, u"three.txt");
  EXPECT_EQ(AppTemplates().html, u"page.html");
  const TemplateList written = AppTemplates();
  AppTemplates() = TemplateList();
  // Reloading from the stored settings must give back what the dialog wrote.
  LoadTemplates();
  EXPECT_EQ(AppTemplates(), written);
}

TEST_F(TemplateWidgetTest, IfTypedInACDocumentExpands) {
  const std::string path = home.Write("typed.c", "");
  ASSERT_TRUE(window.OpenDocumentFile(path));
  QApplication::processEvents();
  EditorWidget& pane = window.ActiveFrame()->ActivePane();
  pane.setFocus();
  // Typing "if " expands to "if () {" and "}", with the caret at column 4, between the
  // parentheses.
  QTest::keyClicks(&pane, QStringLiteral("if "));
  QApplication::processEvents();
  EXPECT_EQ(Line(0), "if () {");
  EXPECT_EQ(Line(1), "}");
  EXPECT_EQ(pane.View().CaretPos(), (TextPos{0, 4}));
  // One Ctrl+Z gives back what was typed.
  QTest::keyClick(&pane, Qt::Key_Z, Qt::ControlModifier);
  QApplication::processEvents();
  EXPECT_EQ(Line(0), "if ");
}

}  // namespace
}  // namespace kastrell
