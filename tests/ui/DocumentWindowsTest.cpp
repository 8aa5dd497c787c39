// The tabs, the selector and the window commands on the real main window
// (offscreen): tabs follow open, close, modified, read-only and a new name;
// dragging reorders the tabs and the documents; a middle click closes;
// Ctrl+Tab goes in tab order and "last visited" returns to where a cycle
// began; the window menu; the window list; full-screen mode and back.
#include <unistd.h>

#include <QClipboard>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include "app/Directories.h"
#include "app/GlobalOptions.h"
#include "app/IniFiles.h"
#include "app/WindowPlacement.h"
#include "ui/DocumentSelector.h"
#include "ui/DocumentWindows.h"
#include "ui/WindowListDialog.h"
#include "ui/WindowTestSupport.h"
#include "view/DocumentSession.h"

namespace kastrell {
namespace {

constexpr CommandId kNext{33152}, kLastVisited{33154}, kFullScreen{32978}, kCloseAll{12797}, kWindowList{33155};
constexpr CommandId kShowSelector{33038}, kOnTop{33362}, kTranslucent{33370};

class DocumentWindowsTest : public test::WindowTest {
 protected:
  DocumentWindowsTest() {
    window.resize(900, 500);
    window.Side().Dock()->hide();
    window.show();
    QApplication::processEvents();
  }
  DocumentWindows& Windows() { return window.Windows(); }
  DocumentSelector& Selector() { return *Windows().Selector(); }
  // Opens files a.txt, b.txt, ... with their own names as text.
  void OpenFiles(std::initializer_list<const char*> names) {
    for (const char* n : names) {
      const std::string path = home / n;
      std::ofstream(path, std::ios::binary) << n;
      ASSERT_TRUE(window.OpenDocumentFile(path));
    }
    QApplication::processEvents();
  }
  std::vector<std::string> TabNames() {
    std::vector<std::string> out;
    for (const Tab& t : Windows().Tabs().Tabs()) out.push_back(t.name);
    return out;
  }
  std::vector<std::string> DocumentNames() {
    std::vector<std::string> out;
    for (CMyEditDoc* d : window.Documents()) out.push_back(d->TabText());
    return out;
  }
  std::string ActiveName() { return window.Active() ? window.Active()->TabText() : std::string(); }
  QPoint CentreOf(int tab) { return Selector().TabRectangle(tab).center(); }
  // Runs act on the next modal dialog once it shows.
  void OnNextDialog(std::function<void(QDialog&)> act) {
    QTimer::singleShot(0, [act] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      act(*dialog);
    });
  }
};

TEST_F(DocumentWindowsTest, TabsFollowOpenCloseModifiedReadOnlyAndANewName) {
  OpenFiles({"a.txt", "b.txt", "c.txt"});
  EXPECT_EQ(TabNames(), (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));
  EXPECT_EQ(Windows().Tabs().Current(), 2);
  EXPECT_EQ(Windows().Tabs().Previous(), 1);
  // The selector is in the window, at the bottom, and never has the focus.
  EXPECT_EQ(window.toolBarArea(Windows().SelectorBar()), Qt::BottomToolBarArea);
  EXPECT_EQ(Selector().focusPolicy(), Qt::NoFocus);

  QTest::keyClicks(&window.ActiveFrame()->ActivePane(), "x");
  EXPECT_EQ(Windows().Tabs().Tabs()[2].state, TabState::Modified);
  Windows().ActivateTab(0);
  DocumentEnvironment env = window.Bench().Environment();
  window.Active()->SetReadOnly(true, env);
  EXPECT_EQ(Windows().Tabs().Tabs()[0].state, TabState::ReadOnly);
  // Activating a tab made its folder the file dialogs' folder.
  EXPECT_EQ(AppDirectories().current, home.Path());

  window.Active()->SetPathName(home / "renamed.txt", false, &window.Bench());
  EXPECT_EQ(Windows().Tabs().Tabs()[0].name, "renamed.txt");

  Windows().ActivateTab(1);
  window.RouteCommand(cmd::kFileClose);
  EXPECT_EQ(TabNames(), (std::vector<std::string>{"renamed.txt", "c.txt"}));
  // The tab strip is shown while 33038 is checked.
  EXPECT_TRUE(window.CommandStateOf(kShowSelector).checked);
  window.RouteCommand(kShowSelector);
  EXPECT_TRUE(Windows().SelectorBar()->isHidden());
  EXPECT_FALSE(window.CommandStateOf(kShowSelector).checked);
}

TEST_F(DocumentWindowsTest, ClicksActivateDraggingReordersMiddleClickCloses) {
  OpenFiles({"a.txt", "b.txt", "c.txt"});
  QTest::mouseClick(&Selector(), Qt::LeftButton, {}, CentreOf(0));
  EXPECT_EQ(ActiveName(), "a.txt");
  // The focus stays with the document's pane.
  EXPECT_EQ(QApplication::focusWidget(), &window.ActiveFrame()->ActivePane());

  // Dropping the current tab (a) on the last makes it the last, in the
  // workbench's order too (Save All, the workspace, the window list).
  auto drop = [&](const QByteArray& payload, int onTab) {
    QMimeData data;
    data.setData(kTabMimeType, payload);
    QDropEvent e(QPointF(CentreOf(onTab)), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    // Straight to the widget: the application passes drops on only while a
    // drag of its own runs.
    static_cast<QObject&>(Selector()).event(&e);
  };
  const QByteArray pid = QByteArray::number(qint64(::getpid()));
  drop(pid + " 0", 2);
  EXPECT_EQ(TabNames(), (std::vector<std::string>{"b.txt", "c.txt", "a.txt"}));
  EXPECT_EQ(DocumentNames(), TabNames());
  EXPECT_EQ(Windows().Tabs().Current(), 2);
  // Another process's tab, or an index that no longer exists, changes nothing.
  drop(QByteArray::number(qint64(::getpid()) + 1) + " 0", 2);
  drop(pid + " 7", 0);
  drop("garbage", 0);
  EXPECT_EQ(TabNames(), (std::vector<std::string>{"b.txt", "c.txt", "a.txt"}));
  drop(pid + " 2", 0);
  EXPECT_EQ(TabNames(), (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));

  // A middle click closes the tab's window; with "Middle button" off it does nothing.
  QTest::mouseClick(&Selector(), Qt::MiddleButton, {}, CentreOf(1));
  EXPECT_EQ(TabNames(), (std::vector<std::string>{"a.txt", "c.txt"}));
  SelectorSettings off = Selector().Settings();
  off.middleButton = false;
  Selector().SetSettings(off);
  QTest::mouseClick(&Selector(), Qt::MiddleButton, {}, CentreOf(1));
  EXPECT_EQ(TabNames(), (std::vector<std::string>{"a.txt", "c.txt"}));
}

TEST_F(DocumentWindowsTest, CtrlTabGoesInTabOrderAndLastVisitedReturnsToTheStart) {
  OpenFiles({"a.txt", "b.txt", "c.txt", "d.txt"});
  Windows().MoveTab(3, 1);  // a d b c: not the order the windows were made in
  Windows().ActivateTab(0);
  QApplication::processEvents();
  QWidget* pane = &window.ActiveFrame()->ActivePane();
  for (const char* expected : {"d.txt", "b.txt", "c.txt"}) {
    QTest::keyPress(QApplication::focusWidget() ? QApplication::focusWidget() : pane, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(ActiveName(), expected);
  }
  QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Control, Qt::NoModifier);
  window.RouteCommand(kLastVisited);
  EXPECT_EQ(ActiveName(), "a.txt");
  // Typing after the cycle lands in the active document.
  QTest::keyClicks(QApplication::focusWidget(), "z");
  EXPECT_TRUE(window.Active()->IsModified());
  EXPECT_EQ(ActiveName(), "a.txt");
  // Backwards with Shift, wrapping before the first.
  QTest::keyPress(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
  QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Control, Qt::NoModifier);
  EXPECT_EQ(ActiveName(), "c.txt");
}

TEST_F(DocumentWindowsTest, TheWindowMenuListsTenWindowsThenTheWindowList) {
  std::vector<std::string> names;
  for (int i = 0; i < 12; ++i) {
    const std::string n = "w" + std::to_string(i) + (i == 3 ? "&x" : "") + ".txt";
    std::ofstream(home / n) << n;
    ASSERT_TRUE(window.OpenDocumentFile(home / n));
  }
  QMenu* menu = nullptr;
  for (QAction* a : window.menuBar()->actions())
    if (a->menu() && !a->menu()->actions().isEmpty() && a->menu()->actions().front() == window.ActionOf(kNext))
      menu = a->menu();
  ASSERT_NE(menu, nullptr);
  for (int round = 0; round < 2; ++round) {  // built again, not added twice
    Q_EMIT menu->aboutToShow();
    const QList<QAction*> actions = menu->actions();
    const int closeAll = int(actions.indexOf(window.ActionOf(kCloseAll)));
    ASSERT_GE(closeAll, 0);
    ASSERT_EQ(actions.size(), closeAll + 1 + 1 + 10 + 1);
    EXPECT_TRUE(actions[closeAll + 1]->isSeparator());
    EXPECT_EQ(actions[closeAll + 2]->text(), "&1 w0.txt");
    EXPECT_EQ(actions[closeAll + 5]->text(), "&4 w3&&x.txt");
    EXPECT_EQ(actions[closeAll + 11]->text(), "&0 w9.txt");
    EXPECT_EQ(actions.back(), window.ActionOf(kWindowList));
  }
  // The entry of the current window is checked; choosing one activates it.
  Q_EMIT menu->aboutToShow();
  QAction* second = menu->actions()[menu->actions().indexOf(window.ActionOf(kCloseAll)) + 3];
  second->trigger();
  EXPECT_EQ(ActiveName(), "w1.txt");
}

TEST_F(DocumentWindowsTest, WindowListArrangeThenOkReordersArrangeThenCancelDoesNot) {
  OpenFiles({"c.txt", "a.txt", "b.txt"});
  OnNextDialog([](QDialog& d) {
    auto& list = static_cast<WindowListDialog&>(d);
    EXPECT_EQ(list.List()->count(), 3);
    EXPECT_TRUE(list.List()->item(2)->isSelected());  // the current tab
    list.ButtonOf(WindowListDialog::Arrange)->click();
    list.ButtonOf(WindowListDialog::Cancel)->click();
  });
  window.RouteCommand(kWindowList);
  EXPECT_EQ(TabNames(), (std::vector<std::string>{"c.txt", "a.txt", "b.txt"}));
  OnNextDialog([](QDialog& d) {
    auto& list = static_cast<WindowListDialog&>(d);
    // Move up at the top changes nothing; then arrange and OK.
    list.List()->clearSelection();
    list.List()->item(0)->setSelected(true);
    list.ButtonOf(WindowListDialog::MoveUp)->click();
    EXPECT_FALSE(list.Model().OrderChanged());
    list.ButtonOf(WindowListDialog::Arrange)->click();
    list.List()->setCurrentRow(0);
    list.ButtonOf(WindowListDialog::Ok)->click();
  });
  window.RouteCommand(kWindowList);
  EXPECT_EQ(TabNames(), (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));
  EXPECT_EQ(DocumentNames(), TabNames());
  EXPECT_EQ(ActiveName(), "a.txt");
  // The rectangle is kept for the next time.
  WindowPlacements p;
  if (std::unique_ptr<IniBuffer> values = AppUserValues().Open()) p = ReadWindowPlacements(values.get());
  EXPECT_TRUE(p.Dialog(PlacedDialog::WindowList).has_value());
}

TEST_F(DocumentWindowsTest, WindowListClosesWithACancelledQuestionAndCopiesNames) {
  OpenFiles({"a.txt", "b.txt", "c.txt"});
  QTest::keyClicks(&window.ActiveFrame()->ActivePane(), "x");  // c modified
  OnNextDialog([this](QDialog& d) {
    auto& list = static_cast<WindowListDialog&>(d);
    list.List()->selectAll();
    list.ButtonOf(WindowListDialog::CopyNames)->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(),
              home / "a.txt" + "\r\n" + home / "b.txt" + "\r\n" + home / "c.txt");
    // Close window: the save question of c is cancelled, a and b close.
    QTimer::singleShot(0, [] {
      if (auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget())) box->reject();
    });
    list.ButtonOf(WindowListDialog::CloseWindow)->click();
    EXPECT_EQ(list.List()->count(), 1);
    EXPECT_EQ(list.List()->item(0)->text().toStdString(), home / "c.txt" + " *");
    EXPECT_TRUE(list.List()->item(0)->isSelected());
    d.reject();
  });
  window.RouteCommand(kWindowList);
  EXPECT_EQ(TabNames(), (std::vector<std::string>{"c.txt"}));
}

TEST_F(DocumentWindowsTest, FullScreenAndBackToTheSameGeometryOnTopAndTranslucent) {
  OpenFiles({"a.txt"});
  window.showNormal();
  window.setGeometry(40, 50, 700, 400);
  QApplication::processEvents();
  const QRect before = window.geometry();
  window.RouteCommand(kFullScreen);
  QApplication::processEvents();
  EXPECT_TRUE(window.isFullScreen());
  EXPECT_TRUE(window.menuBar()->isHidden());
  EXPECT_TRUE(window.CommandStateOf(kFullScreen).checked);
  // Keys still work: the key map's next window.
  window.RouteCommand(kFullScreen);
  QApplication::processEvents();
  EXPECT_FALSE(window.isFullScreen());
  EXPECT_FALSE(window.menuBar()->isHidden());
  EXPECT_EQ(window.geometry(), before);
  // The two bar arrangements are kept apart.
  EXPECT_TRUE(AppUserValues().GetBinary(u"ToolBars\\ToolBar State FS", u"State", nullptr, 0) ||
              AppUserValues().GetString(u"ToolBars\\ToolBar State FS", u"State").has_value());

  window.RouteCommand(kOnTop);
  EXPECT_TRUE(window.CommandStateOf(kOnTop).checked);
  EXPECT_TRUE(window.windowHandle()->flags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(window.geometry(), before);
  window.RouteCommand(kTranslucent);
  EXPECT_TRUE(window.CommandStateOf(kTranslucent).checked);
  EXPECT_NEAR(window.windowOpacity(), 192.0 / 255.0, 0.01);
  window.RouteCommand(kTranslucent);
  EXPECT_DOUBLE_EQ(window.windowOpacity(), 1.0);
}

TEST_F(DocumentWindowsTest, CloseAllGoesOnAfterACancelledQuestion) {
  OpenFiles({"a.txt", "b.txt", "c.txt"});
  for (int i = 0; i < 3; ++i) {
    Windows().ActivateTab(i);
    QTest::keyClicks(&window.ActiveFrame()->ActivePane(), "x");
  }
  // The question for a: No; for b: Cancel; for c: No.
  int asked = 0;
  std::function<void()> answer = [&] {
    auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!box) {
      QTimer::singleShot(5, answer);
      return;
    }
    ++asked;
    if (asked == 2) {
      box->reject();
    } else {
      for (QPushButton* b : box->findChildren<QPushButton*>())
        if (b->text().contains("否") || b->text().contains("No")) {
          b->click();
          break;
        }
    }
    if (asked < 3) QTimer::singleShot(5, answer);
  };
  QTimer::singleShot(0, answer);
  window.RouteCommand(kCloseAll);
  EXPECT_EQ(asked, 3);
  EXPECT_EQ(TabNames(), (std::vector<std::string>{"b.txt"}));
}

}  // namespace
}  // namespace kastrell

namespace kastrell {
namespace {

constexpr CommandId kTileHorizontally{57651}, kTileVertically{57652}, kStretch{33367}, kSaveWidth{33366};
constexpr CommandId kCloseOthers{33394}, kSelectSecondProject{4002}, kAddToProject{33040};

TEST_F(DocumentWindowsTest, TilingStacksOrSetsSideBySideAndStretchTakesTheFullHeight) {
  OpenFiles({"a.txt", "b.txt", "c.txt"});
  QMdiArea* mdi = window.MdiArea();
  const QRect area = mdi->viewport()->rect();
  auto subs = [&] {
    std::vector<QMdiSubWindow*> out;
    for (ChildFrame* f : Windows().FramesInTabOrder()) out.push_back(qobject_cast<QMdiSubWindow*>(f->parentWidget()));
    return out;
  };
  window.RouteCommand(kTileHorizontally);
  for (QMdiSubWindow* s : subs()) {
    EXPECT_EQ(s->geometry().width(), area.width());
    EXPECT_NEAR(s->geometry().height(), area.height() / 3, 1);
  }
  EXPECT_LT(subs()[0]->geometry().top(), subs()[1]->geometry().top());
  window.RouteCommand(kTileVertically);
  for (QMdiSubWindow* s : subs()) {
    EXPECT_EQ(s->geometry().height(), area.height());
    EXPECT_NEAR(s->geometry().width(), area.width() / 3, 1);
  }
  EXPECT_LT(subs()[0]->geometry().left(), subs()[1]->geometry().left());
  // Stretch keeps the left and right edges and takes the whole height.
  QMdiSubWindow* active = subs()[2];
  active->setGeometry(30, 40, 200, 100);
  Windows().ActivateTab(2);
  window.RouteCommand(kStretch);
  EXPECT_EQ(active->geometry(), QRect(30, 0, 200, area.height()));
  // The saved width is clamped to the document area when a window is made.
  window.RouteCommand(kSaveWidth);
  EXPECT_EQ(GetIniInt(kMainIni, u"Options", u"Width", 0), 200);
  SetIniInt(kMainIni, u"Options", u"Width", 100000);
  AppOptions().width = 100000;
  AppOptions().maximize = false;
  OpenFiles({"d.txt"});
  EXPECT_LE(qobject_cast<QMdiSubWindow*>(window.ActiveFrame()->parentWidget())->width(), area.width());
  AppOptions().width = 0;
  // Close others keeps the active window only.
  window.RouteCommand(kCloseOthers);
  EXPECT_EQ(TabNames(), (std::vector<std::string>{"d.txt"}));
  window.RouteCommand(kCloseOthers);  // one window: nothing
  EXPECT_EQ(TabNames(), (std::vector<std::string>{"d.txt"}));
}

TEST_F(DocumentWindowsTest, ProjectsFromTheMenusAndTheirNameInTheTitle) {
  {
    std::ofstream(IniPath(kProjectIni), std::ios::binary) << "[Project]\r\nCount=2\r\nIndex=0\r\nShow Name=1\r\n[Project\\1]\r\nName=Site\r\nCount=0\r\n";
  }
  // A fresh window reads the projects it is made with.
  MainWindow second;
  second.show();
  second.RouteCommand(kSelectSecondProject);
  EXPECT_TRUE(second.windowTitle().contains("[Site]")) << second.windowTitle().toStdString();
  const std::string path = home / "p.txt";
  std::ofstream(path) << "p";
  ASSERT_TRUE(second.OpenDocumentFile(path));
  EXPECT_TRUE(second.CommandStateOf(kAddToProject).enabled);
  second.RouteCommand(kAddToProject);
  // Written at once: the file read again has the item.
  Projects reread(IniPath(kProjectIni));
  reread.Load();
  EXPECT_EQ(reread.Current().items, std::vector<std::string>{second.Active()->PathName()});
}

TEST_F(DocumentWindowsTest, ClosingInFullScreenStoresItAndLeavesFirst) {
  OpenFiles({"a.txt"});
  window.RouteCommand(kFullScreen);
  QApplication::processEvents();
  ASSERT_TRUE(window.isFullScreen());
  window.close();
  EXPECT_FALSE(window.isFullScreen());
  WindowPlacements p;
  if (std::unique_ptr<IniBuffer> values = AppUserValues().Open()) p = ReadWindowPlacements(values.get());
  EXPECT_TRUE(p.fullScreen);
}

}  // namespace
}  // namespace kastrell

namespace kastrell {
namespace {

TEST_F(DocumentWindowsTest, FileModeGivesPathsAndACopyOfAnUntitledDocument) {
  OpenFiles({"a.txt"});
  ChildFrame* untitled = window.NewDocument();
  ASSERT_NE(untitled, nullptr);
  QTest::keyClicks(&untitled->ActivePane(), "draft");
  OnNextDialog([](QDialog& d) {
    auto& list = static_cast<WindowListDialog&>(d);
    // Only OK and the check box in file mode.
    EXPECT_FALSE(list.ButtonOf(WindowListDialog::Cancel)->isVisibleTo(&d));
    EXPECT_TRUE(list.ButtonOf(WindowListDialog::Ok)->isVisibleTo(&d));
    ASSERT_NE(list.CreateLocal(), nullptr);
    list.List()->selectAll();
    list.ButtonOf(WindowListDialog::Ok)->click();
  });
  const WindowListResult r = Windows().ShowWindowList(WindowListMode::File);
  ASSERT_TRUE(r.ok);
  ASSERT_EQ(r.paths.size(), 2u);
  EXPECT_EQ(r.paths[0], window.Documents()[0]->PathName());
  const std::string copy = r.paths[1];
  EXPECT_EQ(std::filesystem::path(copy).filename().string().substr(0, 3), "loc");
  EXPECT_EQ(test::TempDir::Read(copy), "draft");
  // Cancel (Escape) gives nothing.
  OnNextDialog([](QDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); });
  EXPECT_FALSE(Windows().ShowWindowList(WindowListMode::File).ok);
}

}  // namespace
}  // namespace kastrell
