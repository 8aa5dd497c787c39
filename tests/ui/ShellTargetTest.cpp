// The commands of later starts carried out on the real main window: files
// open into editor panes, read-only when asked, the cursor lands clamped and
// the type is given by name; a lone untouched untitled document makes way.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>

#include "app/CommandHandler.h"
#include "lang/FileTypes.h"
#include "platform/qt/QtPlatform.h"
#include "support/TempDir.h"
#include "ui/ChildFrame.h"
#include "ui/MainWindow.h"
#include "ui/MainWindowShellTarget.h"
#include "view/DocumentSession.h"

namespace kastrell {
namespace {

int argc = 1;
char name[] = "test_ui";
char* argv[] = {name, nullptr};

TEST(MainWindowShellTarget, CarriesOutHandedOverCommands) {
  test::TempDir dir;
  ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
  ::setenv("XDG_STATE_HOME", (dir / "state").c_str(), 1);
  QApplication app(argc, argv);
  QtPlatform qt;
  ScopedPlatform installed(qt.platform);
  AppFileTypes().SetBuiltinDefaults();
  MainWindow window;
  window.show();
  MainWindowShellTarget target;
  target.SetWindow(&window);
  CommandHandler handler(target, dir.Path());
  handler.SetReady(true);

  // The first untitled document, untouched, gives way to the opened file.
  window.NewDocument();
  ASSERT_EQ(target.DocumentCount(), 1);
  std::string a = dir.Write("a b.pl", "line one\r\nline two\r\nthree\r\n");
  handler.Queue({ReceivedCommand{1, OpenCommand(a, true, false), ""}, ReceivedCommand{1, CursorCommand(2, 99), ""},
                 ReceivedCommand{1, TypeCommand("java"), ""}, ReceivedCommand{1, "[activate]", ""}});
  EXPECT_EQ(handler.RunQueued(), 4u);
  QApplication::processEvents();
  ASSERT_EQ(target.DocumentCount(), 1);
  CMyEditDoc* doc = target.ActiveTextDocument();
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->PathName(), a);
  EXPECT_TRUE(doc->readOnly);
  EXPECT_EQ(window.ActiveFrame()->ActiveView().CaretPos(), (TextPos{1, 8}));
  EXPECT_EQ(doc->fileType, FindFileTypeByName("Java"));
  EXPECT_TRUE(window.isVisible());

  // A second open of the same file activates it; [new] makes another window.
  handler.Queue({ReceivedCommand{2, OpenCommand(a, false, false), ""}, ReceivedCommand{2, "[new]", ""}});
  handler.RunQueued();
  QApplication::processEvents();
  EXPECT_EQ(target.DocumentCount(), 2);
}

}  // namespace
}  // namespace kastrell
