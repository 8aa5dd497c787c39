// The real main window between runs, on Qt's offscreen platform with its own
// settings folder: closing writes the settings (the placement among them)
// before any document closes
// (a cancelled save question cancels the exit but leaves them written), the
// next window restores the workspace with carets and marks, a closed file
// reopens where it was, and the status bar follows the active pane. A
// termination signal keeps a copy of a modified document without asking.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/GlobalOptions.h"
#include "app/IniFiles.h"
#include "app/RestoreList.h"
#include "app/UserValues.h"
#include "app/Workspace.h"
#include "lang/FileTypes.h"
#include "platform/StringIds.h"
#include "platform/Strings.h"
#include "platform/headless/FakeMessageBoxes.h"
#include "platform/qt/QtPlatform.h"
#include "support/TempDir.h"
#include "ui/ChildFrame.h"
#include "ui/EditorWidget.h"
#include "ui/MainWindow.h"
#include "ui/MainWindowShellTarget.h"
#include "ui/StartUp.h"
#include "ui/StatusBarWidget.h"
#include "ui/TerminationSignal.h"
#include "view/DocumentSession.h"
#include "view/EditCommands.h"

namespace kastrell {
namespace {

int argc = 1;
char name[] = "test_ui";
char* argv[] = {name, nullptr};

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string Lines(int count, const char* word) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += std::string(word) + " " + std::to_string(i) + "\n";
  return text;
}

class SessionWindowTest : public ::testing::Test {
 protected:
  SessionWindowTest() {
    ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (home / "state").c_str(), 1);  // backups and copies stay in the test's folder
    platform.boxes = &boxes;
    PrepareStart();
    AppFileTypes().SetBuiltinDefaults();
    EXPECT_TRUE(WriteOption(u"Save Workspace", 1));
    EXPECT_TRUE(WriteOption(u"Restore", 1));
    EXPECT_TRUE(WriteOption(u"Maximize", 0));
    AppOptions() = ReadGlobalOptions();
    AppRestoreList().Clear();
  }
  ~SessionWindowTest() override {
    AppOptions() = GlobalOptions{};
    AppRestoreList().Clear();
    SetInsertMode(true);
    const std::vector<std::string> failures = boxes.Failures();
    for (const std::string& f : failures) ADD_FAILURE() << f;
  }

  static ChildFrame* FrameOf(MainWindow& w, const std::string& path) {
    for (ChildFrame* f : w.Frames())
      if (f->Session().Doc().PathName() == path) return f;
    return nullptr;
  }
  static std::string PaneText(MainWindow& w, int pane) {
    const std::vector<StatusPane>& panes = w.StatusModel().Panes();
    return std::size_t(pane) < panes.size() ? panes[std::size_t(pane)].text : "<no pane>";
  }
  static std::string LineText(int line) { return FormatString(LoadString(ids::kStatusLine), {std::to_string(line)}); }

  QApplication app{argc, argv};
  QtPlatform qt;
  Platform platform = qt.platform;
  FakeMessageBoxes boxes;
  ScopedPlatform installed{platform};
  test::TempDir home;
  const std::string a = home.Write("a.txt", Lines(8, "alpha"));
  const std::string b = home.Write("b.txt", Lines(6, "beta"));
};

TEST_F(SessionWindowTest, ExitWritesTheSettingsFirstAndTheNextWindowRestoresTheWorkspace) {
  {
    MainWindow window;
    window.RestorePlacement();
    window.showNormal();
    window.setGeometry(40, 50, 640, 480);
    ASSERT_TRUE(window.OpenDocumentFile(a));
    ASSERT_TRUE(window.OpenDocumentFile(b));
    QApplication::processEvents();
    ChildFrame* fa = FrameOf(window, a);
    ChildFrame* fb = FrameOf(window, b);
    ASSERT_TRUE(fa && fb);

    // b: caret on line 5, lines 2 and 6 marked; the status bar shows b.
    fb->ActiveView().SetCaretPos(TextPos{4, 3});
    fb->Session().Doc().Buffer().SetMark(1, true);
    fb->Session().Doc().Buffer().SetMark(5, true);
    QApplication::processEvents();
    EXPECT_EQ(PaneText(window, kPaneLine), LineText(5));
    EXPECT_EQ(PaneText(window, kPaneCharCode), "61");  // the "a" of "beta"
    EXPECT_EQ(PaneText(window, kPaneLineStyle), "UNIX");

    // a: typed into on line 3, line 8 marked, left active.
    window.Activate(&fa->Session().Doc());
    QApplication::processEvents();
    EditorWidget& pane = fa->ActivePane();
    pane.setFocus();
    fa->ActiveView().SetCaretPos(TextPos{2, 0});
    QTest::keyClicks(&pane, QStringLiteral("new "));
    fa->Session().Doc().Buffer().SetMark(7, true);
    QApplication::processEvents();
    ASSERT_TRUE(fa->Session().Doc().IsModified());
    EXPECT_EQ(PaneText(window, kPaneLine), LineText(3));
    EXPECT_EQ(PaneText(window, kPaneColumn), FormatString(LoadString(ids::kStatusColumn), {"5"}));
    EXPECT_EQ(PaneText(window, kPaneLineCount), "9");

    // Cancel at the save question: the exit is cancelled, the settings are written.
    boxes.Expect(ExpectedBox{ids::kSaveChangesQuestion, Answer::Cancel, false, Buttons::YesNoCancel, {}, "a.txt"});
    EXPECT_FALSE(window.close());
    QApplication::processEvents();
    EXPECT_EQ(window.Frames().size(), 2u);
    EXPECT_TRUE(window.isVisible());
    Workspace saved = ReadWorkspace();
    ASSERT_EQ(saved.entries.size(), 2u);
    EXPECT_EQ(saved.entries[0].document.path, a);
    EXPECT_EQ(saved.entries[0].document.caret, (TextPos{2, 4}));
    EXPECT_EQ(saved.entries[0].document.markedLines, std::vector<std::int32_t>{8});
    EXPECT_EQ(saved.entries[1].document.path, b);
    EXPECT_EQ(saved.entries[1].document.caret, (TextPos{4, 3}));
    EXPECT_EQ(saved.entries[1].document.markedLines, (std::vector<std::int32_t>{2, 6}));
    EXPECT_EQ(saved.active, 0);
    {
      std::unique_ptr<IniBuffer> values = AppUserValues().Open();
      EXPECT_FALSE(ReadWindowPlacements(values.get()).mainGeometry.empty());
    }
    EXPECT_EQ(ReadAll(a), Lines(8, "alpha"));

    // Yes: a is saved, both close, the window goes.
    boxes.Expect(ids::kSaveChangesQuestion, Answer::Yes);
    EXPECT_TRUE(window.close());
    QApplication::processEvents();
    EXPECT_EQ(ReadAll(a).substr(0, 24), "alpha 1\nalpha 2\nnew alph");
  }

  // The next run: the window where it was; both documents, carets and
  // marks come back, a active.
  MainWindow window;
  window.RestorePlacement();
  window.show();
  EXPECT_EQ(window.geometry().size(), QSize(640, 480));
  EXPECT_FALSE(window.isMaximized());
  EXPECT_EQ(window.RestoreSavedWorkspace(), 2);
  QApplication::processEvents();
  ASSERT_EQ(window.Frames().size(), 2u);
  ChildFrame* fa = FrameOf(window, a);
  ChildFrame* fb = FrameOf(window, b);
  ASSERT_TRUE(fa && fb);
  EXPECT_EQ(window.ActiveFrame(), fa);
  EXPECT_EQ(fa->ActiveView().CaretPos(), (TextPos{2, 4}));
  EXPECT_TRUE(fa->Session().Doc().Buffer().IsMarked(7));
  EXPECT_EQ(fb->ActiveView().CaretPos(), (TextPos{4, 3}));
  EXPECT_TRUE(fb->Session().Doc().Buffer().IsMarked(1));
  EXPECT_TRUE(fb->Session().Doc().Buffer().IsMarked(5));
  EXPECT_FALSE(fb->Session().Doc().Buffer().IsMarked(0));
  EXPECT_EQ(PaneText(window, kPaneLine), LineText(3));

  // b closed alone goes into the restore list; opened again, it is back
  // where it was, with a caret moved and a mark changed first.
  window.Activate(&fb->Session().Doc());
  fb->ActiveView().SetCaretPos(TextPos{3, 1});
  fb->Session().Doc().Buffer().SetMark(1, false);
  window.RouteCommand(cmd::kFileClose);
  QApplication::processEvents();
  ASSERT_EQ(FrameOf(window, b), nullptr);
  ASSERT_TRUE(window.OpenDocumentFile(b));
  QApplication::processEvents();
  fb = FrameOf(window, b);
  ASSERT_NE(fb, nullptr);
  EXPECT_EQ(fb->ActiveView().CaretPos(), (TextPos{3, 1}));
  EXPECT_FALSE(fb->Session().Doc().Buffer().IsMarked(1));
  EXPECT_TRUE(fb->Session().Doc().Buffer().IsMarked(5));
  EXPECT_EQ(PaneText(window, kPaneLine), LineText(4));

  // The recent files menu lists both, the newest first.
  ASSERT_GE(window.Recent().files.Entries().size(), 2u);
  EXPECT_EQ(window.Recent().files.Entries()[0], b);
  // A file opened with "-u" stays out of it.
  MainWindowShellTarget target;
  target.SetWindow(&window);
  OpenFlags quiet;
  quiet.noRecent = true;
  ASSERT_TRUE(target.OpenDocument(home.Write("c.txt", "c\n"), quiet));
  EXPECT_EQ(window.Recent().files.Entries()[0], b);
}

// A main settings file in UTF-8 with a line that holds a NUL: the window
// starts with the settings that could be read; its exit keeps the original
// bytes beside the file, says so, and writes the normal form.
TEST_F(SessionWindowTest, ABrokenMainSettingsFileIsKeptAtExitWithWhatCouldBeRead) {
  const std::string main = IniPath(kMainIni);
  const std::string bytes("[Options]\nMaximize=0\nLine Number=0\nName=a\0b\n", 44);
  {
    std::ofstream out(main, std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  AppOptions() = ReadGlobalOptions();
  EXPECT_FALSE(AppOptions().lineNumber);
  boxes.Expect(ExpectedBox{ids::kSettingsFileKept, Answer::Ok, false, {}, {}, main + ".broken-"});
  {
    MainWindow window;
    window.RestorePlacement();
    window.show();
    QApplication::processEvents();
    EXPECT_TRUE(window.close());
    QApplication::processEvents();
  }
  std::vector<std::string> copies;
  for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(main).parent_path()))
    if (e.path().filename().string().starts_with("kastrell_u.ini.broken-")) copies.push_back(e.path());
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(ReadAll(copies[0]), bytes);
  EXPECT_TRUE(ReadAll(main).starts_with("\xFF\xFE"));
  EXPECT_FALSE(ReadGlobalOptions().lineNumber);
}

TEST_F(SessionWindowTest, StatusBarFollowsPanesShowsLoadProgressAndRunsDoubleClicks) {
  MainWindow window;
  window.resize(900, 500);
  window.show();
  QApplication::processEvents();
  EXPECT_EQ(window.StatusModel().Mode(), StatusMode::None);
  EXPECT_EQ(window.StatusModel().Panes().size(), 1u);

  // A long file: the load draws its progress at once, then the idle text returns.
  const std::string big = home.Write("big.txt", Lines(20000, "line"));
  const int before = window.StatusWidget()->ImmediateRepaints();
  ASSERT_TRUE(window.OpenDocumentFile(big));
  EXPECT_GT(window.StatusWidget()->ImmediateRepaints(), before);
  EXPECT_FALSE(window.StatusModel().InProgress());
  QApplication::processEvents();
  EXPECT_EQ(window.StatusModel().Mode(), StatusMode::Text);
  EXPECT_EQ(PaneText(window, kPaneMessage), std::string(LoadString(ids::kIdleMessage)));
  EXPECT_EQ(PaneText(window, kPaneLineCount), "20001");

  // A save draws its progress at once too, and ends with the idle text.
  window.ActiveFrame()->ActivePane().setFocus();
  QTest::keyClicks(&window.ActiveFrame()->ActivePane(), QStringLiteral("x"));
  const int beforeSave = window.StatusWidget()->ImmediateRepaints();
  EXPECT_TRUE(window.RouteCommand(cmd::kFileSave));
  EXPECT_GT(window.StatusWidget()->ImmediateRepaints(), beforeSave);
  EXPECT_EQ(ReadAll(big).substr(0, 7), "xline 1");
  EXPECT_FALSE(window.StatusModel().InProgress());
  EXPECT_EQ(PaneText(window, kPaneMessage), std::string(LoadString(ids::kIdleMessage)));
  // The panes lie left to right inside the bar.
  StatusBarWidget& bar = *window.StatusWidget();
  for (int p = 1; p < kTextPaneCount; ++p) {
    EXPECT_FALSE(bar.PaneRect(p).isEmpty()) << p;
    EXPECT_GT(bar.PaneRect(p).left(), bar.PaneRect(p - 1).right()) << p;
    EXPECT_LE(bar.PaneRect(p).right(), bar.width()) << p;
  }

  // Double click on the insert pane: nothing while "Status Click" is off,
  // the insert/overwrite toggle while it is on.
  ASSERT_TRUE(InsertMode());
  QTest::mouseDClick(&bar, Qt::LeftButton, {}, bar.PaneRect(kPaneInsert).center());
  EXPECT_TRUE(InsertMode());
  AppOptions().statusClick = true;
  QTest::mouseDClick(&bar, Qt::LeftButton, {}, bar.PaneRect(kPaneInsert).center());
  QApplication::processEvents();
  EXPECT_FALSE(InsertMode());
  EXPECT_TRUE(window.StatusModel().Panes()[kPaneInsert].disabled);

  // A flashed message is highlighted; the last window closed empties the bar.
  window.StatusMessage("note");
  EXPECT_TRUE(window.StatusModel().Panes()[kPaneMessage].highlighted);
  window.RouteCommand(cmd::kFileClose);
  QApplication::processEvents();
  EXPECT_EQ(window.StatusModel().Mode(), StatusMode::None);
}

TEST_F(SessionWindowTest, TerminationSignalKeepsACopyAndWritesTheWorkspaceWithoutAsking) {
  MainWindow window;
  window.show();
  ASSERT_TRUE(window.OpenDocumentFile(a));
  QApplication::processEvents();
  EditorWidget& pane = window.ActiveFrame()->ActivePane();
  pane.setFocus();
  QTest::keyClicks(&pane, QStringLiteral("unsaved "));
  QApplication::processEvents();

  int received = 0;
  EmergencyReport report;
  TerminationSignal watcher([&](int signal) {
    received = signal;
    report = window.TerminateBySignal();
  });
  ASSERT_TRUE(watcher.Installed());
  ASSERT_EQ(::raise(SIGTERM), 0);
  QElapsedTimer clock;
  clock.start();
  while (received == 0 && clock.elapsed() < 5000) QApplication::processEvents(QEventLoop::AllEvents, 50);
  EXPECT_EQ(received, SIGTERM);
  EXPECT_FALSE(window.isVisible());
  EXPECT_TRUE(boxes.Shown().empty());
  ASSERT_EQ(report.kept.size(), 1u);
  EXPECT_EQ(ReadAll(report.kept[0].copy).substr(0, 8), "unsaved ");
  EXPECT_EQ(ReadAll(a), Lines(8, "alpha"));
  EXPECT_TRUE(report.settings.workspace);
  EXPECT_EQ(ReadWorkspace().entries.size(), 1u);
}

}  // namespace
}  // namespace kastrell
