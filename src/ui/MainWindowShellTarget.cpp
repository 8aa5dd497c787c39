/*
 * Serves the shell-target calls with the main window's real documents. Opens go through the
 * window's document loading with per-call options. A print opens the file, prints it without a
 * dialog and closes it again if the open added it. The caret and the active document come from the
 * active frame. Every call does nothing or returns false, zero or null while no window is set, and
 * each failed print writes its reason to standard error.
 */
#include "ui/MainWindowShellTarget.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <cstdio>

#include "app/FileSettings.h"
#include "app/RecentLists.h"
#include "platform/FileSystem.h"
#include "platform/Platform.h"
#include "platform/Busy.h"
#include "platform/StringIds.h"
#include "platform/Strings.h"
#include "text/CMyEditDoc.h"
#include "text/DocumentEnvironment.h"
#include "ui/ChildFrame.h"
#include "ui/MainWindow.h"
#include "ui/PrintCommands.h"
#include "view/DocumentSession.h"

namespace kastrell {

bool MainWindowShellTarget::OpenDocument(const std::string& path, const OpenFlags& flags) {
  if (!window_) return false;
  // Recent-file adding is switched only for this open and is turned back on before the result is
  // checked, so it is also back on after a failed open.
  window_->SetAddToRecent(!flags.noRecent);
  const bool opened = window_->OpenDocumentFile(path, flags.encoding, flags.loadBatch);
  window_->SetAddToRecent(true);
  if (!opened) return false;
  CMyEditDoc* doc = window_->Active();
  // Read-only is set only when it was asked for and the document is not read-only yet, using an
  // environment built from the stored document settings with the window as hooks.
  if (flags.readOnly && doc && !doc->readOnly) {
    DocumentEnvironment env;
    env.settings = ReadDocumentSettings();
    env.hooks = window_;
    doc->SetReadOnly(true, env);
  }
  return true;
}

void MainWindowShellTarget::NewDocument() {
  if (window_) window_->NewDocument();
}

bool MainWindowShellTarget::PrintDocument(const std::string& path, const PrinterChoice* printer) {
  // A print that prints nothing says why: scripts see it on standard error
  // and in the exit status.
  auto fail = [&](const std::string& why) {
    std::fprintf(stderr, "kastrell: %s: %s\n", path.c_str(), why.c_str());
    return false;
  };
  if (!window_) return fail("there is no main window");
  // Local paths are checked first, so a folder or a missing file is reported with its own reason;
  // remote names go straight to the open.
  if (!IsRemoteName(path)) {
    FileInfo info;
    if (FileError e = CurrentPlatform().files->Stat(path, info); e || info.kind != FileKind::Regular)
      return fail(e ? e.message : "not a file");
  }
  // Compared after printing: the session is closed only when the number of frames grew.
  const std::size_t before = window_->Frames().size();
  if (!window_->OpenDocumentFile(path)) return fail("the file could not be opened");
  ChildFrame* frame = window_->ActiveFrame();
  // An open that reports success but leaves no active frame still counts as a failed open.
  if (!frame) return fail("the file could not be opened");
  DocumentSession& session = frame->Session();
  std::string error;
  const bool printed = window_->Printing().PrintDirectly(session, printer, error);
  // A document that was open before stays open.
  if (window_->Frames().size() > before) window_->Bench().Close(session);
  return printed ? true : fail(error);
}

void MainWindowShellTarget::Activate(const std::string& activationToken) {
  if (!window_) return;
  // A Wayland compositor lets a window take the focus with the token the
  // launcher gave the sender; Qt reads it from the environment when asked.
  bool token = !activationToken.empty();
  if (token) qputenv("XDG_ACTIVATION_TOKEN", QByteArray::fromStdString(activationToken));
  if (window_->isMinimized()) window_->setWindowState(window_->windowState() & ~Qt::WindowMinimized);
  window_->show();
  window_->raise();
  window_->activateWindow();
  if (token) qunsetenv("XDG_ACTIVATION_TOKEN");
}

void MainWindowShellTarget::CloseUntouchedUntitled() {
  if (!window_) return;
  std::vector<ChildFrame*> frames = window_->Frames();
  if (frames.size() != 1) return;
  const CMyEditDoc& doc = frames[0]->Session().Doc();
  std::string first = std::string(LoadString(ids::kUntitled)) + "1";
  // Only a lone window with no path, no modification and the first untitled name (the untitled
  // text followed by 1) counts as untouched; anything else stays open.
  if (!doc.PathName().empty() || doc.IsModified() || doc.Title() != first) return;
  for (QMdiSubWindow* sub : window_->MdiArea()->subWindowList()) {
    // The window is closed through its MDI sub-window, which holds the frame as its widget.
    if (sub->widget() == frames[0]) sub->close();
  }
}

int MainWindowShellTarget::DocumentCount() { return window_ ? int(window_->Frames().size()) : 0; }

bool MainWindowShellTarget::ModalActive() {
  return QApplication::activeModalWidget() != nullptr || ModalOperationInProgress();
}

CMyEditDoc* MainWindowShellTarget::ActiveTextDocument() { return window_ ? window_->Active() : nullptr; }

void MainWindowShellTarget::SetCaret(TextPos pos) {
  ChildFrame* frame = window_ ? window_->ActiveFrame() : nullptr;
  if (!frame) return;
  frame->ActiveView().SetCaretPos(pos);
  frame->ActiveView().EnsureCaretVisible();
}

void MainWindowShellTarget::CloseMainWindow() {
  if (window_) window_->close();
}

}  // namespace kastrell
