// The main window between runs and at its edges: the status bar fed from the
// active pane, the placement, recent files, workspace and restore list, the
// settings written at close (before any document closes), the exit on a
// termination signal, automatic saving and the check for files changed by
// other programs when the window becomes active.
#include <QApplication>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QScreen>
#include <QTimer>

#include "app/Directories.h"
#include "app/FileSettings.h"
#include "app/GlobalOptions.h"
#include "app/InstanceTempFiles.h"
#include "app/UserValues.h"
#include "platform/Busy.h"
#include "platform/Platform.h"
#include "platform/StringIds.h"
#include "platform/Strings.h"
#include "text/DocumentEnvironment.h"
#include "text/OutsideChangeCheck.h"
#include "ui/PrintCommands.h"
#include "ui/SideWindow.h"
#include "ui/ChildFrame.h"
#include "ui/DocumentWindows.h"
#include "ui/KeystrokeRecordings.h"
#include "ui/MainWindow.h"
#include "ui/StatusBarWidget.h"
#include "ui/Toolbars.h"
#include "view/DocumentSession.h"
#include "view/EditCommands.h"

namespace kastrell {

namespace {

std::string Bytes(const QByteArray& a) { return std::string(a.constData(), std::size_t(a.size())); }
QByteArray ToBytes(const std::string& s) { return QByteArray(s.data(), qsizetype(s.size())); }

PlacementRect ToPlacement(const QRect& r) {
  return PlacementRect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

std::vector<PlacementRect> Screens() {
  std::vector<PlacementRect> out;
  for (QScreen* s : QGuiApplication::screens()) out.push_back(ToPlacement(s->availableGeometry()));
  return out;
}

}  // namespace

// ---------------------------------------------------------------- status bar

void MainWindow::UpdateStatusMode() {
  statusModel_.SetMode(ActiveFrame() ? StatusMode::Text : StatusMode::None);
  RefreshStatusBar();
}

void MainWindow::RefreshStatusBar() {
  // A print preview keeps the status bar at its message pane (mode 0).
  if (printing_ && printing_->PreviewOpen()) {
    statusModel_.SetMode(StatusMode::None);
    return;
  }
  ChildFrame* frame = ActiveFrame();
  if (!frame) {
    if (statusModel_.Mode() == StatusMode::Text) statusModel_.SetMode(StatusMode::None);
    return;
  }
  statusModel_.SetMode(StatusMode::Text);
  CMyEditView& view = frame->ActiveView();
  const CMyEditDoc& doc = frame->Session().Doc();
  TextPos caret = view.CaretPos();
  if (caret.line >= doc.Buffer().LineCount()) caret = doc.Buffer().ClampPos(caret);
  const std::int64_t column = frame->Session().Layout().DisplayColumn(caret);
  statusModel_.ShowViewStatus(MakeViewStatus(doc, caret, column, view.VirtualCols(), InsertMode()));
}

void MainWindow::CaretMoved(CMyEditView& view) {
  ChildFrame* frame = ActiveFrame();
  if (frame && &frame->ActiveView() == &view) RefreshStatusBar();
}

void MainWindow::ViewFocused(CMyEditView&) { RefreshStatusBar(); }

void MainWindow::RefreshStatus(CMyEditDoc& doc) {
  if (Active() == &doc) RefreshStatusBar();
}

void MainWindow::FlashMessage(const std::string& text) { statusModel_.FlashMessage(text, true); }

// ---------------------------------------------------------------- restore list and recent files

std::optional<RememberedState> MainWindow::FindRememberedState(const std::string& path) {
  return restoreHooks_.FindRememberedState(path);
}

void MainWindow::RememberState(const RememberedState& state) { restoreHooks_.RememberState(state); }

TextPos MainWindow::CaretOfFirstView(const CMyEditDoc& doc) {
  ChildFrame* frame = FrameOf(doc);
  return frame ? frame->FirstPaneCaret() : TextPos{};
}

void MainWindow::PostCaret(CMyEditDoc& doc, TextPos pos) {
  // The document's window is not shown yet while it opens: the caret moves
  // once it is laid out. The document is found again by address, so a window
  // closed meanwhile is simply not there.
  const CMyEditDoc* target = &doc;
  QTimer::singleShot(0, this, [this, target, pos] {
    for (ChildFrame* f : Frames()) {
      if (&f->Session().Doc() != target) continue;
      f->ActiveView().SetCaretPos(f->Session().Doc().Buffer().ClampPos(pos));
      f->ActiveView().EnsureCaretVisible();
    }
  });
}

void MainWindow::AddToRecentFiles(const std::string& path) {
  if (!AppOptions().noMru && addToRecent_) recent_.Add(path, AppDirectories().start);
}

void MainWindow::RemoveFromRecentFiles(const std::string& path) {
  const std::vector<std::string>& entries = recent_.files.Entries();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i] == path) {
      recent_.files.Remove(i);
      return;
    }
  }
}

void MainWindow::LoadRecentLists() { recent_.Load(AppUserValues()); }

void MainWindow::FillRecentFilesMenu() {
  if (!recentFilesMenu_) return;
  recentFilesMenu_->clear();
  const std::vector<std::string> entries = recent_.files.Entries();
  if (entries.empty()) {
    QAction* none = recentFilesMenu_->addAction(QString::fromUtf8(LoadString(ids::kEmptyMenuItem).data()));
    none->setEnabled(false);
    return;
  }
  for (std::size_t i = 0; i < entries.size(); ++i) {
    QAction* a = recentFilesMenu_->addAction(QString::fromStdString(recent_.files.MenuLabel(i, 60)));
    const std::string path = entries[i];
    connect(a, &QAction::triggered, this, [this, path] { OpenDocumentFile(path); });
  }
}

// ---------------------------------------------------------------- placement and workspace

void MainWindow::RestorePlacement() {
  WindowPlacements placements;
  if (std::unique_ptr<IniBuffer> values = AppUserValues().Open()) placements = ReadWindowPlacements(values.get());
  // A window closed in full-screen mode enters it again once it is shown.
  if (placements.fullScreen && windows_)
    QTimer::singleShot(0, windows_, [this] { windows_->SetFullScreen(true); });
  if (placements.mainGeometry.empty() || !restoreGeometry(ToBytes(placements.mainGeometry))) {
    setWindowState(windowState() | Qt::WindowMaximized);
    return;
  }
  if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) return;
  // The screens may have changed since: the window goes onto one that exists.
  const PlacementRect r = ClampToScreens(ToPlacement(geometry()), Screens());
  setGeometry(QRect(r.left, r.top, int(r.Width()), int(r.Height())));
}

int MainWindow::RestoreSavedWorkspace() {
  if (!AppOptions().saveWorkspace || skipWorkspace_) return 0;
  const Workspace w = ReadWorkspace();
  reopeningWorkspace_ = true;
  const int opened = RestoreWorkspace(w, *this);
  reopeningWorkspace_ = false;
  return opened;
}

CMyEditDoc* MainWindow::OpenForWorkspace(const std::string& path, const std::string& placement, CodePage encoding,
                                         LoadBatch* batch) {
  if (!OpenDocumentFile(path, encoding, batch)) return nullptr;
  ChildFrame* frame = ActiveFrame();
  if (!frame) return nullptr;
  if (!placement.empty()) {
    for (QMdiSubWindow* w : mdi_->subWindowList())
      if (w->widget() == frame && !w->isMaximized()) w->restoreGeometry(ToBytes(placement));
  }
  return &frame->Session().Doc();
}

void MainWindow::PlaceCaret(CMyEditDoc& doc, TextPos pos) {
  if (ChildFrame* f = FrameOf(doc)) {
    f->ActiveView().SetCaretPos(pos);
    f->ActiveView().EnsureCaretVisible();
  }
}

void MainWindow::MakeReadOnly(CMyEditDoc& doc) {
  DocumentEnvironment env = workbench_->Environment();
  doc.SetReadOnly(true, env);
}

// ---------------------------------------------------------------- close

CloseSettings MainWindow::GatherCloseSettings() const {
  CloseSettings close;
  // The dialogs' positions are kept as they are; the main window's is new.
  if (std::unique_ptr<IniBuffer> values = AppUserValues().Open())
    close.placements = ReadWindowPlacements(values.get());
  close.placements.mainGeometry = Bytes(saveGeometry());
  close.placements.fullScreen = isFullScreen() || (windows_ && windows_->LeftFullScreenForClose());
  close.currentDirectory = AppDirectories().current;
  close.skipWorkspace = skipWorkspace_;
  QMdiSubWindow* active = mdi_->activeSubWindow() ? mdi_->activeSubWindow() : mdi_->currentSubWindow();
  if (active) close.activeMaximized = active->isMaximized();
  // In tab order, the order of the window list.
  for (ChildFrame* frame : Frames()) {
    QMdiSubWindow* w = SubWindowOf(frame);
    if (!w) continue;
    OpenWindow win;
    win.doc = &frame->Session().Doc();
    win.caret = frame->FirstPaneCaret();
    win.placement = Bytes(w->saveGeometry());
    win.active = w == active;
    close.windows.push_back(std::move(win));
  }
  return close;
}

CloseSettingsResult MainWindow::WriteSettingsForClose() {
  const CloseSettings close = GatherCloseSettings();
  const CloseSettingsResult result = WriteCloseSettings(close, AppOptions(), AppRestoreList(), SettingsFiles::App());
  if (!AppOptions().noMru) recent_.Save(AppUserValues());
  recordings_->StoreSlots(true);
  toolbars_->SaveState();
  side_->SaveAtExit(true);
  return result;
}

EmergencyReport MainWindow::KeepWorkForExit() {
  DocumentEnvironment env = workbench_->Environment();
  EmergencyReport report =
      EmergencyExit(GatherCloseSettings(), AppOptions(), AppRestoreList(), SettingsFiles::App(), Documents(),
                    env.save.settings, env.save.write, DefaultRecoveryDirectory(*CurrentPlatform().system),
                    &AppInstanceTempFiles());
  if (!AppOptions().noMru) recent_.Save(AppUserValues());
  // Nobody may be asked now: a slot file that cannot be written stays as it was.
  recordings_->StoreSlots(false);
  toolbars_->SaveState();
  side_->SaveAtExit(false);
  return report;
}

EmergencyReport MainWindow::TerminateBySignal() {
  EmergencyReport report = KeepWorkForExit();
  // Nobody answers now: the window closes without a question.
  terminating_ = true;
  autoSave_->stop();
  close();
  return report;
}

bool MainWindow::EndOfSession() {
  if (!workbench_->SaveModifiedAll()) return false;
  WriteSettingsForClose();
  AppInstanceTempFiles().RemoveAll();
  terminating_ = true;
  autoSave_->stop();
  close();
  return true;
}

// ---------------------------------------------------------------- timers and activation

void MainWindow::StartAutoSaveTimer() {
  const std::int32_t ms = AutoSaveTimerMs(ReadSaveSettings());
  if (ms > 0) autoSave_->start(ms);
  else autoSave_->stop();
}

void MainWindow::ScheduleOutsideChangeCheck() {
  if (outsideCheckPending_) return;
  outsideCheckPending_ = true;
  QTimer::singleShot(0, this, [this] {
    outsideCheckPending_ = false;
    // Not while a question or a load is open: its answer comes first.
    if (closing_ || terminating_ || QApplication::activeModalWidget() || ModalOperationInProgress()) return;
    DocumentEnvironment env = workbench_->Environment();
    RunOutsideChangeCheck(*workbench_, env);
  });
}

}  // namespace kastrell
