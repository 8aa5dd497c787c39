/*
 * Serves the command-target calls on the main window's MDI area with plain child windows. An open
 * adds an empty child titled with the file name and tags it with the full path, so a second open
 * of the same path activates that child instead of adding another. New documents are numbered from
 * the child count. Every call does nothing or returns false or zero while no window is set.
 */
#include "ui/MainWindowCommandTarget.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "platform/Busy.h"
#include "platform/Path.h"
#include "platform/StringIds.h"
#include "platform/Strings.h"
#include "ui/MainWindow.h"

namespace kastrell {

namespace {

// Converts using the view's explicit size, so the text need not be null-terminated.
QString FromUtf8(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

QMdiSubWindow* AddChild(MainWindow& window, const QString& title) {
  QMdiSubWindow* child = window.MdiArea()->addSubWindow(new QWidget);
  // The child is deleted when it closes, so the window list and DocumentCount shrink with it.
  child->setAttribute(Qt::WA_DeleteOnClose);
  child->setWindowTitle(title);
  child->show();
  return child;
}

}  // namespace

bool MainWindowCommandTarget::OpenDocument(const std::string& path, const OpenFlags&) {
  if (!window_) return false;
  QString title = FromUtf8(path::FileName(path));
  for (QMdiSubWindow* child : window_->MdiArea()->subWindowList()) {
    // Paths compare byte for byte, so two spellings of one file open two children.
    if (child->property("kastrellPath").toByteArray() == QByteArray::fromStdString(path)) {
      window_->MdiArea()->setActiveSubWindow(child);
      return true;
    }
  }
  QMdiSubWindow* child = AddChild(*window_, title);
  child->setProperty("kastrellPath", QByteArray::fromStdString(path));
  return true;
}

void MainWindowCommandTarget::NewDocument() {
  if (!window_) return;
  // With two children open, the new one is numbered 3; after a child closes, a number can repeat.
  int n = int(window_->MdiArea()->subWindowList().size()) + 1;
  AddChild(*window_, FromUtf8(LoadString(ids::kUntitled)) + QString::number(n));
}

bool MainWindowCommandTarget::PrintDocument(const std::string&, const PrinterChoice*) {
  // Printing comes with the printing subsystem.
  return false;
}

void MainWindowCommandTarget::Activate(const std::string& activationToken) {
  if (!window_) return;
  // A Wayland compositor lets a window take the focus with the token the
  // launcher gave the sender; Qt reads it from the environment when asked.
  bool token = !activationToken.empty();
  if (token) qputenv("XDG_ACTIVATION_TOKEN", QByteArray::fromStdString(activationToken));
  // Only the minimized bit is cleared, so a maximized window comes back maximized.
  if (window_->isMinimized()) window_->setWindowState(window_->windowState() & ~Qt::WindowMinimized);
  window_->show();
  window_->raise();
  window_->activateWindow();
  // Removed again so that a later call without a token does not pass this one on.
  if (token) qunsetenv("XDG_ACTIVATION_TOKEN");
}

void MainWindowCommandTarget::CloseUntouchedUntitled() {}

int MainWindowCommandTarget::DocumentCount() {
  return window_ ? int(window_->MdiArea()->subWindowList().size()) : 0;
}

bool MainWindowCommandTarget::ModalActive() {
  return QApplication::activeModalWidget() != nullptr || ModalOperationInProgress();
}

void MainWindowCommandTarget::CloseMainWindow() {
  if (window_) window_->close();
}

}  // namespace kastrell
