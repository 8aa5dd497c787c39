// Starts the real main window on Qt's offscreen platform.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <functional>

#include <QApplication>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QRadioButton>
#include <QShortcut>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include "app/UserValues.h"
#include "platform/StringIds.h"
#include "platform/Strings.h"
#include "platform/qt/QtPlatform.h"
#include "side/CMyStatusBar.h"
#include "support/TempDir.h"
#include "ui/KeyCodes.h"
#include "ui/MainWindow.h"
#include "ui/StartUp.h"
#include "ui/StatusBarWidget.h"
#include "ui/WindowTestSupport.h"

namespace kastrell {
namespace {

int argc = 1;
char name[] = "test_ui";
char* argv[] = {name, nullptr};

TEST(MainWindow, OpensWithItsTitleAnEmptyMdiAreaAndMenus) {
  QApplication app(argc, argv);
  QtPlatform qt;
  ScopedPlatform installed(qt.platform);
  MainWindow window;
  window.show();
  QApplication::processEvents();
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Kastrell 3"));
  ASSERT_NE(window.MdiArea(), nullptr);
  EXPECT_TRUE(window.MdiArea()->subWindowList().isEmpty());
  ASSERT_EQ(window.menuBar()->actions().size(), 10);
  EXPECT_EQ(window.menuBar()->actions().front()->text(), QStringLiteral("文件(&F)"));
  EXPECT_TRUE(window.isVisible());
}

// The start-up of the program as main() runs it, with the user's `Language`
// set to 1252 on a system whose ANSI code page is 1252. An invalid syntax
// directory makes the start-up show a message, which must be English too.
TEST(MainWindow, StartsInEnglishWhenTheLanguageIs1252) {
  test::TempDir home;
  ::setenv("XDG_CONFIG_HOME", home.Path().c_str(), 1);
  ::setenv("XDG_STATE_HOME", (home / "state").c_str(), 1);
  ::setenv("KASTRELL_ACP", "1252", 1);
  QApplication app(argc, argv);
  QtPlatform qt;
  ScopedPlatform installed(qt.platform);
  UserValues values(home / "kastrell/registry_u.ini");
  ASSERT_TRUE(values.SetInt(user_values::kInstall, user_values::kLanguage, 1252));
  ASSERT_TRUE(values.SetString(user_values::kInstall, user_values::kSyntaxDirectory, u"/no/such/folder"));
  QString message;
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      message = box->text();
      box->accept();
    }
  });
  closer.start(20);
  PrepareStart();
  closer.stop();
  EXPECT_EQ(message, QStringLiteral("/no/such/folder\n\nInvalid directory setting."));

  MainWindow window;
  window.show();
  QApplication::processEvents();
  QList<QAction*> menus = window.menuBar()->actions();
  ASSERT_EQ(menus.size(), 10);
  EXPECT_EQ(menus.front()->text(), QStringLiteral("&File"));
  EXPECT_EQ(menus.back()->text(), QStringLiteral("&Help"));
  ASSERT_FALSE(menus.front()->menu()->actions().isEmpty());
  EXPECT_EQ(menus.front()->menu()->actions().back()->text(), QStringLiteral("E&xit\tCtrl+Q"));
  SetLanguageStrings(nullptr);
}

using MainWindowChrome = test::WindowTest;

// Every key the running window reacts to has one owner: the key map runs
// commands, and the few Qt shortcuts left (of the window's own widgets) take
// neither a key of the map nor one another's (two owners of a key make Qt run
// neither).
TEST_F(MainWindowChrome, NoKeyHasTwoOwners) {
  Open("int x;\n");
  Open("a\n", "second.txt");
  std::map<int, QStringList> owners;
  auto note = [&](const QList<QKeySequence>& keys, const QString& who) {
    for (const QKeySequence& k : keys)
      if (!k.isEmpty()) owners[k[0].toCombined()].push_back(who);
  };
  for (QAction* a : window.findChildren<QAction*>())
    if (a->isEnabled() || !a->shortcuts().isEmpty()) note(a->shortcuts(), a->text().isEmpty() ? a->objectName() : a->text());
  for (QShortcut* s : window.findChildren<QShortcut*>()) note(s->keys(), s->objectName());
  for (const auto& [key, who] : owners) {
    EXPECT_EQ(who.size(), 1) << QKeySequence(key).toString().toStdString() << ": " << who.join(", ").toStdString();
    const QKeyCombination combination = QKeyCombination::fromCombined(key);
    const QKeyEvent press(QEvent::KeyPress, int(combination.key()), combination.keyboardModifiers());
    if (const std::optional<KeyChord> chord = ChordOf(press)) {
      EXPECT_FALSE(window.Keys().Find(*chord)) << QKeySequence(key).toString().toStdString();
    }
  }
  // The menus show the keys of the map without owning them.
  EXPECT_TRUE(window.Keys().Find(KeyChord{'S', KeyChord::kCtrl}));
  for (QAction* a : window.menuBar()->actions()) EXPECT_TRUE(a->menu()->actions().front()->shortcuts().isEmpty());
}

// The main window names the active file once, by name and folder; the child
// window by its name, with the whole path as its tool tip.
TEST_F(MainWindowChrome, TitlesNameTheFileOnce) {
  EditorWidget& pane = Open("int x;\n");
  const std::string path = home / "sample.c";
  const QString folder = QString::fromStdString(home.Path());
  EXPECT_EQ(window.windowTitle(), QStringLiteral("sample.c \u2013 ") + folder + QStringLiteral(" \u2013 Kastrell 3"));
  ChildFrame* frame = window.ActiveFrame();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->windowTitle(), QStringLiteral("sample.c"));
  EXPECT_EQ(frame->parentWidget()->toolTip(), QString::fromStdString(path));
  EXPECT_FALSE(frame->parentWidget()->windowIcon().isNull() && !QApplication::windowIcon().isNull());
  QTest::keyClicks(&pane, "y");
  QApplication::processEvents();
  EXPECT_EQ(window.windowTitle(), QStringLiteral("sample.c * \u2013 ") + folder + QStringLiteral(" \u2013 Kastrell 3"));
  EXPECT_EQ(frame->windowTitle(), QStringLiteral("sample.c *"));
  // Maximized, the child window does not add its title to the main one.
  frame->parentWidget()->showMaximized();
  QApplication::processEvents();
  EXPECT_EQ(window.windowTitle().count(QStringLiteral("sample.c")), 1);
}

// Each indicator pane of the status bar names what it shows in its tool tip.
TEST_F(MainWindowChrome, StatusPanesHaveToolTips) {
  Open("int x;\n");
  QApplication::processEvents();
  StatusBarWidget* bar = window.StatusWidget();
  ASSERT_NE(bar, nullptr);
  const std::pair<int, unsigned> panes[] = {{kPaneLine, ids::kLinePaneTip},
                                            {kPaneColumn, ids::kColumnPaneTip},
                                            {kPaneLineCount, ids::kLineCountPaneTip},
                                            {kPaneCharCode, ids::kCharCodePaneTip},
                                            {kPaneLineStyle, ids::kLineStylePaneTip},
                                            {kPaneEncoding, ids::kEncodingPaneTip},
                                            {kPaneInsert, ids::kInsertPaneTip},
                                            {kPaneReadOnly, ids::kReadOnlyPaneTip}};
  for (const auto& [pane, tip] : panes) {
    const QRect r = bar->PaneRect(pane);
    ASSERT_FALSE(r.isEmpty()) << pane;
    QHelpEvent help(QEvent::ToolTip, r.center(), bar->mapToGlobal(r.center()));
    QApplication::sendEvent(bar, &help);
    EXPECT_EQ(QToolTip::text(), QString::fromUtf8(LoadString(tip).data())) << pane;
    // The text fits its pane: seven digits of column, the read-only word.
    if (pane == kPaneColumn || pane == kPaneReadOnly) {
      const QString sample = QString::fromUtf8(LoadString(pane == kPaneColumn ? ids::kColumnPaneSample : ids::kReadOnlyPane).data());
      EXPECT_GE(r.width(), bar->fontMetrics().horizontalAdvance(sample)) << pane;
    }
  }
}

// Document > File Format applies the chosen line style; the multi-file form
// lists the open documents first.
TEST_F(MainWindowChrome, FileFormatCommandsChangeTheLineStyle) {
  Open("a\nb\n", "one.txt");
  Open("c\n", "two.txt");
  ASSERT_TRUE(window.CommandStateOf(cmd::kChangeFileFormat).enabled);
  auto answer = [](std::function<void(QDialog*)> act) {
    QTimer::singleShot(20, [act] {
      if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) act(d);
    });
  };
  answer([](QDialog* d) {
    for (QRadioButton* b : d->findChildren<QRadioButton*>())
      if (b->text() == QStringLiteral("PC")) b->setChecked(true);
    d->accept();
  });
  window.RouteCommand(cmd::kChangeFileFormat);
  EXPECT_EQ(window.Active()->lineStyle, LineStyle::Pc);
  EXPECT_TRUE(window.Active()->IsModified());
  // Both documents chosen, then MAC for both.
  answer([&answer](QDialog* list) {
    list->findChild<QListWidget*>()->selectAll();
    answer([](QDialog* d) {
      for (QRadioButton* b : d->findChildren<QRadioButton*>())
        if (b->text() == QStringLiteral("MAC")) b->setChecked(true);
      d->accept();
    });
    list->accept();
  });
  window.RouteCommand(cmd::kChangeFileFormatMulti);
  for (CMyEditDoc* d : window.Documents()) EXPECT_EQ(d->lineStyle, LineStyle::Mac) << d->PathName();
}

}  // namespace
}  // namespace kastrell
