// The printing commands of the editor: Print (the print dialog), Print
// Directly (the session's printer, no dialog), Print Preview, Print All and
// Print Setup, and printing a file for the command line and the execute
// strings (a CUPS queue, or a PDF file when the port names one).
#pragma once
#include <QObject>
#include <memory>
#include <optional>
#include <string>

#include "app/CommandTarget.h"
#include "platform/CommandId.h"

class QFont;
class QPrinter;

namespace kastrell {

class DocumentSession;
class MainWindow;
struct PrinterChoice;

namespace cmd {
inline constexpr CommandId kPrintSetup{57606}, kPrint{57607}, kPrintDirect{57608}, kPrintPreview{57609},
    kPrintAll{57347};
}  // namespace cmd

// The font printing uses: the editor's font with "Mirror" on, else the
// "Printer" slot's.
QFont PrintFont();

class PrintCommands final : public QObject {
 public:
  explicit PrintCommands(MainWindow& window);
  ~PrintCommands() override;

  bool OnCommand(CommandId id);
  std::optional<CommandState> UpdateCommand(CommandId id) const;

  // Prints a session's document at once: to the queue of choice (its
  // printer; empty: the default) or, with a port ending in ".pdf", into
  // that file; without a choice to the session's printer. False with the
  // reason in error when nothing was printed.
  bool PrintDirectly(DocumentSession& session, const PrinterChoice* choice, std::string& error);
  bool PreviewOpen() const { return previewOpen_; }

 private:
  // The printer Print Setup chose, kept for the session; made on first use
  // for the default printer. Null when there is no printer at all.
  QPrinter* SessionPrinter();
  bool Print(DocumentSession& session, QPrinter& printer, bool selectionOnly, int fromPage, int toPage,
             std::string& error);
  void PrintWithDialog(DocumentSession& session);
  void Preview(DocumentSession& session);
  void PrintAll();
  bool PrintSetup();
  void ReportFailure(const std::string& error);

  MainWindow& window_;
  std::unique_ptr<QPrinter> printer_;
  bool previewOpen_ = false;
};

}  // namespace kastrell
