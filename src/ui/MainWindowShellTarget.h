// The main window as the target of the start-up's shell command and of the
// commands later starts hand over: opening, new documents, activation, the
// active document's caret.
#pragma once
#include "app/ShellTarget.h"

namespace kastrell {

class MainWindow;

class MainWindowShellTarget final : public ShellTarget {
 public:
  // The window comes later in the start-up than the target; null until then.
  void SetWindow(MainWindow* window) { window_ = window; }

  bool OpenDocument(const std::string& path, const OpenFlags& flags) override;
  void NewDocument() override;
  bool PrintDocument(const std::string& path, const PrinterChoice* printer) override;
  void Activate(const std::string& activationToken) override;
  void CloseUntouchedUntitled() override;
  int DocumentCount() override;
  bool ModalActive() override;
  CMyEditDoc* ActiveTextDocument() override;
  void SetCaret(TextPos pos) override;
  void CloseMainWindow() override;

 private:
  MainWindow* window_ = nullptr;
};

}  // namespace kastrell
