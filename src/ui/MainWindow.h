// The main window: a multiple-document area under the main menu. It owns the
// workbench (the list of open documents) and shows each of its documents in
// a child window, made when the workbench adds the document and closed when
// it removes it; it owns the editor font every pane draws with, hears the
// documents' hooks through the workbench, and routes commands by id: the
// active pane first, then the main window itself.
#pragma once
#include "platform/CommandId.h"
#include <QMainWindow>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/BindingTable.h"
#include "app/CommandTarget.h"
#include "app/Dispatcher.h"
#include "app/KeyMap.h"
#include "app/RecentLists.h"
#include "app/RestoreList.h"
#include "app/SessionState.h"
#include "app/Workbench.h"
#include "app/Workspace.h"
#include "side/CMyStatusBar.h"
#include "side/StatusProgress.h"
#include "text/DocumentHooks.h"
#include "text/DocumentSave.h"
#include "view/CMyEditView.h"

class QAction;
class QKeyEvent;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QTimer;

namespace kastrell {

struct RecoveryOpen;
class ChildFrame;
class DocumentSession;
class QtCanvasFonts;
class QtFontMeasurer;
class QtEncodingChooser;
class QtSaveAsDialog;
class QtEditDialogs;
class StatusBarWidget;
class FindDialogs;
class FindInFilesCommands;
class TemplateCommands;
class HtmlCommands;
class KeystrokeRecordings;
class UserTools;
class Toolbars;
class ScreenFonts;
class PrintCommands;
class RemoteCommands;
class SideWindow;
class DocumentWindows;
class RemoteFilesHost;
struct DocumentEnvironment;

// Main-window commands by id.
namespace cmd {
inline constexpr CommandId kFileNew{57600}, kFileOpen{57601}, kFileClose{57602}, kFileSave{57603}, kFileSaveAs{57604};
inline constexpr CommandId kFileSaveAll{12798}, kFileCloseAll{12797}, kAppExit{57665}, kFileProperties{33274};
inline constexpr CommandId kWindowCascade{57650}, kWindowTileHorizontal{57651}, kWindowTileVertical{57652};
inline constexpr CommandId kWindowSplit{57653};
// Document menu: reloading, encoding and file format.
inline constexpr CommandId kReload{33084}, kReloadWithEncoding{33258};
inline constexpr CommandId kChangeEncoding{33387}, kChangeEncodingMulti{33388};
inline constexpr CommandId kChangeFileFormat{33325}, kChangeFileFormatMulti{33333};
}  // namespace cmd

class MainWindow : public QMainWindow,
                   public DocumentHooks,
                   public WorkbenchObserver,
                   public CommandTarget,
                   public ViewServices,
                   public ViewObserver,
                   public WorkspaceTarget {
  Q_OBJECT

 public:
  explicit MainWindow(QWidget* parent = nullptr);
  ~MainWindow() override;
  QMdiArea* MdiArea() const { return mdi_; }
  // The open documents; the child windows are views of its list.
  Workbench& Bench() { return *workbench_; }

  // Opens a file into a new child window; false (after the document's own
  // message) when it could not be opened.
  // encoding: the load's override (number 0: none); batch: the batch the
  // load belongs to (null: none).
  bool OpenDocumentFile(const std::string& path, CodePage encoding = {}, LoadBatch* batch = nullptr);
  // A new empty document in a child window.
  ChildFrame* NewDocument();
  // A copy of work kept when the program last ended, as a modified document
  // under its original name; false (after its message) when it cannot be read.
  bool OpenRecoveredDocument(const RecoveryOpen& what);
  // The child window of the active document, null when none is open.
  ChildFrame* ActiveFrame() const;
  std::vector<ChildFrame*> Frames() const;
  // Takes a new editor font (every pane re-measures and re-wraps).
  void SetEditorFont(const QFont& font);

  // ---- Commands: the route asks the active pane, then this window.
  Dispatcher& Commands() { return dispatcher_; }
  const KeyMap& Keys() const { return keys_; }
  // The binding table the key map is made from; a new one takes effect at
  // once: the key map (column selection included) and every menu label.
  const BindingTable& Bindings() const { return bindings_; }
  void SetBindings(BindingTable table);
  // The keystroke recording commands and the ten slots.
  KeystrokeRecordings& Recordings() { return *recordings_; }
  bool RouteCommand(CommandId id);
  CommandState CommandStateOf(CommandId id) const;
  // The action of a command id (menus and shortcuts share it); null when the
  // menu has none.
  QAction* ActionOf(CommandId id) const;
  // Refreshes the enabled and checked states of every action, once the
  // current event is done (several requests make one refresh).
  void RequestCommandUpdate();
  // The search commands and the Find or Replace dialog that is open.
  FindDialogs& Search() { return *findDialogs_; }
  // The user tools and the output window.
  UserTools& Tools() { return *tools_; }
  // The standard and user bars and the child windows' HTML bars.
  Toolbars& Bars() { return *toolbars_; }
  // The screen-font commands and the editor's font slot.
  ScreenFonts& Fonts() { return *screenFonts_; }
  PrintCommands& Printing() { return *printing_; }
  // The File > FTP commands and their dialogs.
  RemoteCommands& Remote() { return *remote_; }
  FindInFilesCommands& FindInFiles() { return *findInFiles_; }
  SideWindow& Side() { return *side_; }
  // The tabs, the selector, the window list and the window commands.
  DocumentWindows& Windows() { return *windows_; }
  // The accounts, sessions and remote documents (remote/RemoteDocuments.h).
  RemoteFilesHost& RemoteFiles() { return *remoteFiles_; }

  // ---- CommandTarget (the main window's own commands)
  bool OnCommand(CommandId id) override;
  std::optional<CommandState> UpdateCommand(CommandId id) const override;

  // ---- DocumentHooks
  void RunTools(CMyEditDoc& doc, DocumentEvent event) override;
  void UpdateTab(CMyEditDoc& doc) override;
  void TextReplaced(CMyEditDoc& doc) override;
  void DocumentClosed(CMyEditDoc& doc) override;
  std::optional<RememberedState> FindRememberedState(const std::string& path) override;
  void RememberState(const RememberedState& state) override;
  TextPos CaretOfFirstView(const CMyEditDoc& doc) override;
  void PostCaret(CMyEditDoc& doc, TextPos pos) override;
  void AddToRecentFiles(const std::string& path) override;
  void RemoveFromRecentFiles(const std::string& path) override;
  void RefreshStatus(CMyEditDoc& doc) override;
  void FlashMessage(const std::string& text) override;

  // ---- ViewObserver: the status bar follows the active pane.
  void CaretMoved(CMyEditView& view) override;
  void ViewFocused(CMyEditView& view) override;

  // ---- Status bar
  CMyStatusBar& StatusModel() { return statusModel_; }
  StatusBarWidget* StatusWidget() const { return statusWidget_; }
  // Shows the active pane's values (or the empty bar when none is active).
  void RefreshStatusBar();

  // ---- Between runs (MainWindowSession.cpp)
  // The placement of the last run, clamped to the screens; without one the
  // window opens maximized. Call before the window is shown.
  void RestorePlacement();
  // The recent lists of the per-user values.
  void LoadRecentLists();
  // The "-w" switch: no workspace is restored or saved.
  void SetSkipWorkspace(bool skip) { skipWorkspace_ = skip; }
  // Reopens the documents of the last run ("Save Workspace") and reads the
  // restore list ("Restore"); returns how many documents opened.
  int RestoreSavedWorkspace();
  // What the close sequence writes, gathered from the windows now.
  CloseSettings GatherCloseSettings() const;
  // The settings steps of closing (placements, exit options, workspace,
  // restore list, recent lists); nothing is closed.
  CloseSettingsResult WriteSettingsForClose();
  // What an exit without questions keeps: copies of modified documents and
  // the settings. Nothing is closed.
  EmergencyReport KeepWorkForExit();
  // The exit on a termination signal: KeepWorkForExit, then the window
  // closes without asking anything.
  EmergencyReport TerminateBySignal();
  // The end of the desktop session: the modified documents are offered for
  // saving as at a normal close; unless that is cancelled, the close
  // settings are written and the window closes without asking again.
  // False: the user cancelled (the session should not end).
  bool EndOfSession();
  // (Re)starts the automatic-save timer from the "Files" settings.
  void StartAutoSaveTimer();
  const RecentLists& Recent() const { return recent_; }
  // Off while a file is opened with the "-u" switch (or its command).
  void SetAddToRecent(bool on) { addToRecent_ = on; }

  // ---- WorkspaceTarget
  CMyEditDoc* OpenForWorkspace(const std::string& path, const std::string& placement, CodePage encoding,
                               LoadBatch* batch) override;
  void PlaceCaret(CMyEditDoc& doc, TextPos pos) override;
  void MakeReadOnly(CMyEditDoc& doc) override;
  void Activate(CMyEditDoc& doc) override { Activate(&doc); }

  // ---- ViewServices
  std::optional<std::int64_t> AskNumber(std::uint32_t titleId, const std::string& prompt, std::int64_t minimum,
                                        std::int64_t maximum, std::int64_t preset) override;
  void StatusMessage(const std::string& text) override;
  void OpenFile(const std::string& path) override { OpenDocumentFile(path); }
  bool OpenUrl(const std::string& url) override;

  // ---- The open documents (the workbench's)
  std::vector<CMyEditDoc*> Documents() { return workbench_->Documents(); }
  CMyEditDoc* Active() { return workbench_->Active(); }
  // The files of the open documents but the active one (Save As refuses them).
  std::vector<std::string> OtherDocumentPaths();
  void Activate(CMyEditDoc* doc) { workbench_->Activate(doc); }

  // ---- WorkbenchObserver: a window for every document of the list.
  void DocumentAdded(const std::shared_ptr<DocumentSession>& session) override;
  void ActiveChanged(DocumentSession* session) override;
  void DocumentRemoved(DocumentSession& session) override;
  void TypeApplied(DocumentSession& session) override;

 protected:
  void closeEvent(QCloseEvent* e) override;
  void changeEvent(QEvent* e) override;
  // Files dropped on the window (outside a pane that takes them) are opened.
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dropEvent(QDropEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void BuildMenus();
  void UpdateCommandStates();
  void UpdateCommandState(const CommandState& state, QAction* action);
  // The route of the dispatcher: the active pane, then this window; and
  // where typed text goes: the active pane.
  std::vector<CommandTarget*> Route();
  TypingTarget* Typist();
  // The command a key press runs here, when the key map has one for it and
  // the focus leaves it to the map.
  std::optional<CommandId> CommandOfKey(QObject* watched, const QKeyEvent& key) const;
  void UpdateTitle();
  // The dialogs, settings and progress of a document operation; the
  // workbench adds the hooks (Bench().Environment() is the whole one).
  DocumentEnvironment BaseEnvironment();
  ChildFrame* FrameOf(const CMyEditDoc& doc) const;
  ChildFrame* FrameOf(const DocumentSession* session) const;
  QMdiSubWindow* SubWindowOf(const ChildFrame* frame) const;
  // Adds a frame as a child window and shows it.
  void ShowFrame(ChildFrame* frame);
  // Runs the documents' idle-time work while any is left.
  void StartBackgroundWork();
  // The close question and the close of the document, when its window is
  // about to close; false when the user cancelled.
  bool QueryCloseFrame(ChildFrame& frame);
  bool SaveFrame(ChildFrame* frame, bool saveAs);
  // The Document menu's reload, encoding and file-format commands.
  bool OnDocumentCommand(CommandId id);
  // The documents the user picks from the list of open ones (one: the
  // active document preset); empty when cancelled.
  std::vector<CMyEditDoc*> ChooseOpenDocuments();
  // The status mode of the active window, and the pane values.
  void UpdateStatusMode();
  void FillRecentFilesMenu();
  // Runs the check for files changed by other programs, once the current
  // event is done.
  void ScheduleOutsideChangeCheck();

  QMdiArea* mdi_;
  std::unique_ptr<QtCanvasFonts> fonts_;
  std::unique_ptr<QtFontMeasurer> measurer_;
  std::unique_ptr<QtSaveAsDialog> saveAsDialog_;
  std::unique_ptr<QtEncodingChooser> encodingChooser_;
  std::unique_ptr<QtEditDialogs> editDialogs_;
  std::unique_ptr<FindDialogs> findDialogs_;  // the search commands and their dialogs
  std::unique_ptr<TemplateCommands> templates_;  // File > New from templates, 配置模板
  HtmlCommands* html_ = nullptr;  // the HTML bar's commands and the preview, a child of the window
  std::unique_ptr<KeystrokeRecordings> recordings_;
  UserTools* tools_ = nullptr;                // a child of the window
  Toolbars* toolbars_ = nullptr;              // a child of the window
  ScreenFonts* screenFonts_ = nullptr;        // a child of the window
  PrintCommands* printing_ = nullptr;         // a child of the window
  RemoteCommands* remote_ = nullptr;          // a child of the window
  SideWindow* side_ = nullptr;                // a child of the window
  DocumentWindows* windows_ = nullptr;        // a child of the window, deleted before the workbench
  friend class DocumentWindows;               // the project's name in the title
  QTimer* background_;
  QTimer* commandUpdate_;
  std::map<CommandId, QAction*> actions_;
  BindingTable bindings_;
  KeyMap keys_;
  Dispatcher dispatcher_{[this] { return Route(); }, [this] { return Typist(); }};
  // Before the workbench, so that it outlives the documents it serves.
  std::unique_ptr<RemoteFilesHost> remoteFiles_;
  std::unique_ptr<Workbench> workbench_;
  std::map<const DocumentSession*, ChildFrame*> frames_;  // the window of each listed document
  ChildFrame* closingFrame_ = nullptr;  // the window whose own close is asking now
  bool closing_ = false;
  CMyStatusBar statusModel_;
  StatusLoadProgress loadProgress_{statusModel_};
  StatusScanProgress scanProgress_{statusModel_};
  StatusBarWidget* statusWidget_ = nullptr;
  RestoreListHooks restoreHooks_{AppRestoreList()};
  RecentLists recent_;
  QMenu* recentFilesMenu_ = nullptr;
  QTimer* autoSave_ = nullptr;
  bool skipWorkspace_ = false;
  bool reopeningWorkspace_ = false;  // documents opened now skip the restore list
  bool terminating_ = false;         // a termination signal: close without questions
  bool outsideCheckPending_ = false;
  bool addToRecent_ = true;
  QString title_;  // the window title UpdateTitle chose
  // Find in files (32832); last, so that it goes first and its worker stops
  // before the output window goes.
  std::unique_ptr<FindInFilesCommands> findInFiles_;
};

}  // namespace kastrell
