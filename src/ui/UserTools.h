// The user tools in the main window: the Tools menu's tools and groups, the
// output window's dock and commands, running tools on the active document,
// the event tools of opening and saving, Go to File (F7), and the jump from
// an output line to its file and line.
#pragma once
#include <QList>
#include <QObject>
#include <QPointer>
#include <memory>
#include <optional>
#include <string>

#include "app/CommandTarget.h"
#include "app/Commands.h"
#include "text/DocumentHooks.h"
#include "tools/OutputWindow.h"
#include "tools/ToolRunner.h"

class QAction;
class QMenu;
class QWidget;

namespace kastrell {

class MainWindow;
class OutputDock;
class CMyEditDoc;

// The name a document is known by in output and macros: its path, or the
// title of an untitled one.
std::string OutputDocumentName(const CMyEditDoc& doc);

class UserTools final : public QObject {
 public:
  explicit UserTools(MainWindow& window);
  ~UserTools() override;

  bool OnCommand(CommandId id);
  std::optional<CommandState> UpdateCommand(CommandId id) const;
  // The Tools menu: its tools are listed again each time it opens.
  void AttachToolsMenu(QMenu* menu);
  void RunEventTools(CMyEditDoc& doc, DocumentEvent event);
  // Whether a key belongs to the output window's list, not to the key map:
  // the keys that move its current line and Enter, while it has the focus.
  bool OwnsKey(const QWidget* focus, const KeyChord& chord) const;
  // Closing: asks (20008) before stopping a running tool; false keeps the
  // window open. Unasked (a termination signal) it just stops.
  bool MayClose(bool ask);

  OutputWindow& Output() { return output_; }
  OutputDock* Dock() const { return dock_; }
  ToolRunner& Runner() { return *runner_; }
  // Opens a file (or activates its window, or the untitled document of that
  // title) and puts the caret at line and column (1-based).
  bool OpenAtLocation(const OutputLocation& location);
  void ShowOutputWindow(bool show);

 private:
  void FillToolsMenu();
  OutputJumpContext JumpContext();
  void JumpFromCurrent();
  void GoToFile();
  void ConfigureTools();
  void AskTabSize();

  MainWindow& window_;
  OutputWindow output_;
  std::unique_ptr<ToolRunner> runner_;
  OutputDock* dock_ = nullptr;
  QPointer<QMenu> toolsMenu_;
  QList<QAction*> toolActions_;
  bool benchmarkRun_ = false;
  bool shownOnce_ = false;  // KASTRELL_RUN_TOOL_AND_EXIT's tool runs
};

}  // namespace kastrell
