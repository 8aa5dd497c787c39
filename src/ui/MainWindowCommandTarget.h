// The main window as the target of the start-up's and later starts'
// commands. Until documents open in real views, "open" shows an empty child
// window titled with the file name, so that the command flow can be seen and
// tested end to end.
#pragma once
#include "app/CommandTarget.h"

namespace kastrell {

class MainWindow;

class MainWindowCommandTarget final : public CommandTarget {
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
  CMyEditDoc* ActiveTextDocument() override { return nullptr; }
  void SetCaret(TextPos) override {}
  void CloseMainWindow() override;

 private:
  MainWindow* window_ = nullptr;
};

}  // namespace kastrell
