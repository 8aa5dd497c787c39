#include "ui/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QInputDialog>
#include <QStatusBar>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QKeyEvent>
#include <QTimer>
#include <limits>

#include "app/Directories.h"
#include "app/FileDialogModel.h"
#include "app/FileSettings.h"
#include "app/GlobalOptions.h"
#include "app/IniFiles.h"
#include "app/InstanceTempFiles.h"
#include "app/MainMenu.h"
#include "app/RecoveryList.h"
#include "app/WindowTitle.h"
#include "lang/DocumentFileTypes.h"
#include "lang/FileTypes.h"
#include "platform/ChildProcess.h"
#include "platform/Platform.h"
#include "platform/SystemInfo.h"
#include "platform/StringIds.h"
#include "platform/Strings.h"
#include "platform/Utf.h"
#include "platform/qt/QtCanvas.h"
#include "platform/qt/QtFontMeasurer.h"
#include "text/DocumentEnvironment.h"
#include "text/DocumentCommands.h"
#include "ui/ChildFrame.h"
#include "ui/DocumentDialogs.h"
#include "ui/DocumentWindows.h"
#include "ui/EditDialogs.h"
#include "ui/TransformDialogs.h"
#include "ui/EditorWidget.h"
#include "ui/EncodingDialogs.h"
#include "ui/FileDialogs.h"
#include "ui/FilePropertiesDialog.h"
#include "ui/FindDialogs.h"
#include "ui/FindInFilesDialog.h"
#include "ui/SideWindow.h"
#include "ui/UserTools.h"
#include "ui/HelpCommands.h"
#include "ui/PrintCommands.h"
#include "ui/RemoteCommands.h"
#include "ui/RemoteFilesHost.h"
#include "ui/KeyCodes.h"
#include "ui/KeyboardPage.h"
#include "ui/PreferencesDialog.h"
#include "ui/KeystrokeRecordings.h"
#include "ui/MenuLabels.h"
#include "ui/ScreenFonts.h"
#include "ui/SpellCheckDialog.h"
#include "ui/StatusBarWidget.h"
#include "ui/TemplateCommands.h"
#include "ui/HtmlCommands.h"
#include "ui/Toolbars.h"
#include "ui/PreferencesEntry.h"
#include "ui/ViewToggles.h"
#include "view/EditCommands.h"
#include "view/DocumentSession.h"
#include "view/FontMetrics.h"
#include "view/SelectionCommands.h"

namespace kastrell {

namespace {

QString Text(unsigned id) {
  std::string_view s = LoadString(id);
  return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

QString ToQ(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

}  // namespace

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent),
      mdi_(new QMdiArea(this)),
      saveAsDialog_(std::make_unique<QtSaveAsDialog>(this, [this] { return OtherDocumentPaths(); })),
      encodingChooser_(std::make_unique<QtEncodingChooser>(this)),
      editDialogs_(std::make_unique<QtEditDialogs>(this, [this] { return Documents(); })),
      findDialogs_(std::make_unique<FindDialogs>(*this)),
      recordings_(std::make_unique<KeystrokeRecordings>(*this)),
      background_(new QTimer(this)),
      commandUpdate_(new QTimer(this)),
      workbench_(std::make_unique<Workbench>([this] { return BaseEnvironment(); })) {
  // The restore list hears of the documents first, then this window.
  workbench_->AddHooks(&restoreHooks_);
  workbench_->AddHooks(this);
  workbench_->AddObserver(this);
  // Remote documents: their local copies go when they close.
  remoteFiles_ = std::make_unique<RemoteFilesHost>(this);
  workbench_->AddHooks(&remoteFiles_->Documents().Hooks());
  dispatcher_.changed = [this] { RequestCommandUpdate(); };
  // The status bar comes first, before any bar or document.
  statusWidget_ = new StatusBarWidget(statusModel_, this);
  statusWidget_->runCommand = [this](CommandId id) { return ActiveFrame() && RouteCommand(id); };
  statusWidget_->statusClickOption = [] { return AppOptions().statusClick; };
  setStatusBar(statusWidget_);
  autoSave_ = new QTimer(this);
  connect(autoSave_, &QTimer::timeout, this, [this] {
    DocumentEnvironment env = workbench_->Environment();
    AutoSaveTick(*workbench_, env.save);
  });
  // A zero timer runs when the event queue is empty: idle time.
  background_->setInterval(0);
  connect(background_, &QTimer::timeout, this, [this] {
    bool more = false;
    for (ChildFrame* f : Frames()) more = f->Session().ContinueBackgroundWork() || more;
    if (!more) background_->stop();
  });
  commandUpdate_->setSingleShot(true);
  commandUpdate_->setInterval(0);
  connect(commandUpdate_, &QTimer::timeout, this, &MainWindow::UpdateCommandStates);
  mdi_->setViewMode(QMdiArea::SubWindowView);
  mdi_->setActivationOrder(QMdiArea::ActivationHistoryOrder);
  connect(mdi_, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* sub) {
    // The window the user brought forward makes its document the active one.
    // The window the workbench reports (ActiveChanged) follows from there.
    if (auto* frame = sub ? qobject_cast<ChildFrame*>(sub->widget()) : nullptr) workbench_->Activate(frame->Session());
  });
  setCentralWidget(mdi_);
  // The editor's font slot; the start-up reads the stored slots later.
  SetEditorFont(QFontOf(AppFontSlots().Screen(), ScreenDpi()));
  SetAppEditDialogs(editDialogs_.get());
  // Yes to a failed remote backup opens the files page; the backup is tried again after OK.
  BackupOptionsEditor() = [this]() -> std::optional<SaveSettings> {
    if (!OpenPreferencesAt(*this, kFilesPagePlace)) return std::nullopt;
    return ReadSaveSettings();
  };
  templates_ = std::make_unique<TemplateCommands>(*this);
  new QtTransformDialogs(this);  // the sort, function list and pattern dialogs, owned by the window
  bindings_ = LoadStartBindings(*CurrentPlatform().files, DefaultKeyFilePath());
  keys_ = bindings_.ToKeyMap();
  tools_ = new UserTools(*this);
  findInFiles_ = std::make_unique<FindInFilesCommands>(*this);
  side_ = new SideWindow(*this);
  side_->findInFolder = [this](const std::string& folder) { findInFiles_->ShowFindInFilesAt(Utf8ToUtf16(folder)); };
  // The tabs before the bars, whose saved arrangement places the selector.
  windows_ = new DocumentWindows(*this);
  BuildMenus();
  toolbars_ = new Toolbars(*this);
  screenFonts_ = new ScreenFonts(*this);
  html_ = new HtmlCommands(*this);
  printing_ = new PrintCommands(*this);
  remote_ = new RemoteCommands(*this);
  screenFonts_->printPreviewOpen = [this] { return printing_->PreviewOpen(); };
  windows_->Attach(menuBar());
  UpdateTitle();
  qApp->installEventFilter(this);
  setAcceptDrops(true);
  resize(1000, 700);
}

MainWindow::~MainWindow() {
  qApp->removeEventFilter(this);
  delete windows_;
  windows_ = nullptr;
  if (AppEditDialogs() == editDialogs_.get()) SetAppEditDialogs(nullptr);
  BackupOptionsEditor() = nullptr;
  // The HTML tools hear the workbench: they go before it.
  delete html_;
  html_ = nullptr;
  // The child windows go before the fonts they draw with, the documents
  // after their windows.
  workbench_->RemoveObserver(this);
  workbench_->RemoveHooks(this);
  if (remoteFiles_) workbench_->RemoveHooks(&remoteFiles_->Documents().Hooks());
  frames_.clear();
  for (QMdiSubWindow* w : mdi_->subWindowList()) delete w;
  workbench_.reset();
  // The status bar draws the model, which is a member: it goes first.
  delete statusWidget_;
  statusWidget_ = nullptr;
}

// ---------------------------------------------------------------- menus and commands

void MainWindow::BuildMenus() {
  std::vector<QMenu*> open;  // the menu of each level
  for (const MenuEntry& e : MainMenuTable()) {
    const std::size_t level = e.level;
    if (e.kind == MenuEntry::Kind::Menu) {
      QMenu* menu = level == 0 ? menuBar()->addMenu(Text(e.textId)) : open.at(level - 1)->addMenu(Text(e.textId));
      connect(menu, &QMenu::aboutToShow, this, &MainWindow::UpdateCommandStates);
      // Choosing a recent folder shows it in the directory window.
      if (e.textId == ids::kMenuRecentDirectories) side_->AttachRecentDirectoriesMenu(menu);
      if (e.textId == ids::kMenuNew) templates_->AttachNewMenu(menu);
      if (e.textId == ids::kMenuBarTools) tools_->AttachToolsMenu(menu);
      if (e.textId == ids::kMenuRecentFiles) {
        recentFilesMenu_ = menu;
        connect(menu, &QMenu::aboutToShow, this, &MainWindow::FillRecentFilesMenu);
      }
      open.resize(level + 1);
      open[level] = menu;
      continue;
    }
    QMenu* parent = level >= 1 && level - 1 < open.size() ? open[level - 1] : nullptr;
    if (!parent) continue;
    if (e.kind == MenuEntry::Kind::Separator) {
      parent->addSeparator();
      continue;
    }
    QAction*& action = actions_[e.command];
    if (!action) {
      // The command's menu key after a tab, where menus show keys; the
      // key itself is the key map's (the event filter runs it), never a
      // shortcut of the action.
      action = new QAction(MenuLabel(QString::fromStdString(MenuText(e)), e.command, keys_), this);
      const CommandId id = e.command;
      connect(action, &QAction::triggered, this, [this, id] { RouteCommand(id); });
    }
    parent->addAction(action);
  }
  UpdateCommandStates();
}

void MainWindow::SetBindings(BindingTable table) {
  bindings_ = std::move(table);
  keys_ = bindings_.ToKeyMap();
  for (auto& [id, action] : actions_) action->setText(MenuLabel(action->text(), id, keys_));
}

QAction* MainWindow::ActionOf(CommandId id) const {
  auto it = actions_.find(id);
  return it == actions_.end() ? nullptr : it->second;
}

bool MainWindow::RouteCommand(CommandId id) { return dispatcher_.Dispatch(id); }

// A command nobody runs yet is shown disabled.
CommandState MainWindow::CommandStateOf(CommandId id) const { return dispatcher_.State(id); }

std::vector<CommandTarget*> MainWindow::Route() {
  std::vector<CommandTarget*> route;
  if (ChildFrame* f = ActiveFrame()) route.push_back(&f->ActiveView());
  route.push_back(this);
  return route;
}

TypingTarget* MainWindow::Typist() {
  ChildFrame* f = ActiveFrame();
  return f ? &f->ActiveView() : nullptr;
}

void MainWindow::RequestCommandUpdate() {
  if (!commandUpdate_->isActive()) commandUpdate_->start();
}

void MainWindow::UpdateCommandState(const CommandState& s, QAction* action) {
  action->setEnabled(s.enabled);
  action->setCheckable(s.checked || action->isCheckable());
  action->setChecked(s.checked);
}

void MainWindow::UpdateCommandStates() {
  // Every entry of the menus after every key: the route is taken once.
  const std::vector<CommandTarget*> route = dispatcher_.CurrentRoute();
  for (auto& [id, action] : actions_) UpdateCommandState(Dispatcher::StateOn(route, id), action);
  if (toolbars_) toolbars_->UpdateStates(route);
  if (recentFilesMenu_) recentFilesMenu_->menuAction()->setEnabled(!recent_.files.Entries().empty());
  RefreshStatusBar();
}

namespace {

// Keys that other input widgets of the window use themselves: without Ctrl
// or Alt and no function key.
bool PlainKey(KeyChord chord) {
  const bool function = chord.key >= 0x70 && chord.key <= 0x87;
  return !(chord.modifiers & (KeyChord::kCtrl | KeyChord::kAlt)) && !function;
}

}  // namespace

std::optional<CommandId> MainWindow::CommandOfKey(QObject* watched, const QKeyEvent& key) const {
  if (!watched->isWidgetType() || static_cast<QWidget*>(watched)->window() != this) return std::nullopt;
  QWidget* focus = QApplication::focusWidget();
  const std::optional<KeyChord> chord = ChordOf(key);
  // A character binding runs when its character is typed into a pane.
  if (key.type() == QEvent::KeyPress || key.type() == QEvent::ShortcutOverride)
    if (const QString text = key.text(); text.size() == 1 && qobject_cast<EditorWidget*>(focus) &&
                                          !(key.modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
      if (!chord || !keys_.Find(*chord))
        if (std::optional<CommandId> id = keys_.FindCharacter(text.at(0).unicode())) return id;
  if (!chord) return std::nullopt;
  const std::optional<CommandId> id = keys_.Find(*chord);
  // A plain key belongs to the widget that has the focus unless that is an
  // editor pane (or nothing).
  if (id && PlainKey(*chord) && focus && focus->window() == this && !qobject_cast<EditorWidget*>(focus)) return std::nullopt;
  if (id && tools_->OwnsKey(focus, *chord)) return std::nullopt;
  return id;
}

bool MainWindow::eventFilter(QObject* watched, QEvent* e) {
  // Focus moves change what the commands apply to, and typing what Undo can do.
  if (e->type() == QEvent::FocusIn || e->type() == QEvent::InputMethod) RequestCommandUpdate();
  // Every key of the key map runs its command through the dispatcher: it is
  // taken from Qt's shortcuts first (no action has one), then handled on the
  // key press. A key whose command is disabled does nothing; a keypad key is
  // never taken for its main-keyboard twin, its code is its own.
  if (e->type() == QEvent::ShortcutOverride || e->type() == QEvent::KeyPress) {
    if (std::optional<CommandId> id = CommandOfKey(watched, *static_cast<QKeyEvent*>(e))) {
      e->accept();
      if (e->type() == QEvent::KeyPress) RouteCommand(*id);
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, e);
}

bool MainWindow::OnCommand(CommandId id) {
  if (RunPreferencesCommand(*this, id) || windows_->OnCommand(id) || findDialogs_->OnCommand(id) || findInFiles_->OnCommand(id) || recordings_->OnCommand(id) ||
      RunKeyboardCommand(*this, id) || tools_->OnCommand(id) || side_->OnCommand(id) || RunHelpCommand(this, id) ||
      OnDocumentCommand(id) || templates_->OnCommand(id) || toolbars_->OnCommand(id) || screenFonts_->OnCommand(id) ||
      (html_ && html_->OnCommand(id)) || printing_->OnCommand(id) || remote_->OnCommand(id) ||
      RunViewToggle(*this, id))
    return true;
  ChildFrame* frame = ActiveFrame();
  if (RunSpellCommand(this, id, frame ? &frame->ActiveView() : nullptr)) return true;
  switch (id) {
    case cmd::kFileNew: NewDocument(); return true;
    case cmd::kFileOpen:
      RunOpenCommand(*this);
      return true;
    case cmd::kFileClose:
      if (frame) workbench_->Close(frame->Session());
      return true;
    case cmd::kFileCloseAll: workbench_->CloseAll(); return true;
    case cmd::kFileSave:
    case cmd::kFileSaveAs:
      if (frame) SaveFrame(frame, id == cmd::kFileSaveAs);
      return true;
    case cmd::kFileSaveAll: {
      DocumentEnvironment env = workbench_->Environment();
      SaveAll(*workbench_, true, env.save);
      return true;
    }
    case cmd::kFileProperties:
      if (frame) {
        DocumentEnvironment env = workbench_->Environment();
        if (std::optional<FileProperties> p = PropertiesCommand(frame->Session().Doc(), env))
          ShowFilePropertiesDialog(this, *p);
      }
      return true;
    case cmd::kAppExit: close(); return true;
    case cmd::kWindowCascade: mdi_->cascadeSubWindows(); return true;
    case cmd::kWindowTileHorizontal:
    case cmd::kWindowTileVertical: mdi_->tileSubWindows(); return true;
    case cmd::kMonitorClipboard:
      if (frame) frame->SetMonitorClipboard(!frame->MonitorsClipboard());
      return true;
    case cmd::kWindowSplit:
      // One pane, then two rows, then two rows and two columns (not while
      // wrapping at the window width), then one pane again.
      if (!frame) return true;
      if (frame->PaneRows() == 1) frame->SetPaneGrid(2, 1);
      else if (frame->PaneColumns() == 1 && !frame->Session().Layout().WrapsAtWindow()) frame->SetPaneGrid(2, 2);
      else frame->SetPaneGrid(1, 1);
      return true;
    default: return false;
  }
}

std::optional<CommandState> MainWindow::UpdateCommand(CommandId id) const {
  if (std::optional<CommandState> s = PreferencesCommandState(id)) return s;
  if (windows_)
    if (std::optional<CommandState> s = windows_->UpdateCommand(id)) return s;
  if (std::optional<CommandState> s = findDialogs_->UpdateCommand(id)) return s;
  if (std::optional<CommandState> s = findInFiles_->UpdateCommand(id)) return s;
  if (std::optional<CommandState> s = recordings_->UpdateCommand(id)) return s;
  if (std::optional<CommandState> s = KeyboardCommandState(id)) return s;
  if (std::optional<CommandState> s = tools_->UpdateCommand(id)) return s;
  if (std::optional<CommandState> s = side_->UpdateCommand(id)) return s;
  if (std::optional<CommandState> s = HelpCommandState(id)) return s;
  if (std::optional<CommandState> s = templates_->UpdateCommand(id)) return s;
  // The bars and fonts are made after the menus, whose first update asks too.
  if (toolbars_)
    if (std::optional<CommandState> s = toolbars_->UpdateCommand(id)) return s;
  if (screenFonts_)
    if (std::optional<CommandState> s = screenFonts_->UpdateCommand(id)) return s;
  if (html_)
    if (std::optional<CommandState> s = html_->UpdateCommand(id)) return s;
  if (printing_)
    if (std::optional<CommandState> s = printing_->UpdateCommand(id)) return s;
  if (remote_)
    if (std::optional<CommandState> s = remote_->UpdateCommand(id)) return s;
  if (std::optional<CommandState> s = SpellCommandState(id, ActiveFrame() != nullptr)) return s;
  if (std::optional<CommandState> s = ViewToggleState(*this, id)) return s;
  const bool hasFrame = ActiveFrame() != nullptr;
  switch (id) {
    case cmd::kReload:
    case cmd::kReloadWithEncoding:
    case cmd::kFileProperties:
      return CommandState{hasFrame && !ActiveFrame()->Session().Doc().PathName().empty(), false};
    case cmd::kChangeEncoding:
    case cmd::kChangeFileFormat:
      return CommandState{hasFrame && !ActiveFrame()->Session().Doc().Buffer().EditingPrevented(), false};
    case cmd::kChangeEncodingMulti:
    case cmd::kChangeFileFormatMulti: return CommandState{hasFrame, false};
    case cmd::kFileNew:
    case cmd::kFileOpen:
    case cmd::kAppExit: return CommandState{true, false};
    case cmd::kFileClose:
    case cmd::kFileCloseAll:
    case cmd::kFileSave:
    case cmd::kFileSaveAs:
    case cmd::kFileSaveAll:
    case cmd::kWindowCascade:
    case cmd::kWindowTileHorizontal:
    case cmd::kWindowTileVertical: return CommandState{hasFrame, false};
    case cmd::kWindowSplit: return CommandState{hasFrame, hasFrame && ActiveFrame()->PaneRows() > 1};
    case cmd::kMonitorClipboard:
      return CommandState{hasFrame && CurrentPlatform().clipboard, hasFrame && ActiveFrame()->MonitorsClipboard()};
    default: return std::nullopt;
  }
}

// ---------------------------------------------------------------- document commands

std::vector<CMyEditDoc*> MainWindow::ChooseOpenDocuments() {
  // The window list in choose mode: the chosen tabs' documents.
  std::vector<CMyEditDoc*> chosen;
  const WindowListResult r = windows_->ShowWindowList(WindowListMode::Choose);
  if (!r.ok) return chosen;
  for (int tab : r.tabs)
    if (ChildFrame* f = windows_->FrameAt(tab)) chosen.push_back(&f->Session().Doc());
  return chosen;
}

bool MainWindow::OnDocumentCommand(CommandId id) {
  CMyEditDoc* doc = Active();
  DocumentEnvironment env = workbench_->Environment();
  switch (id) {
    case cmd::kReload:
      if (doc) ReloadCommand(*doc, env);
      return true;
    case cmd::kReloadWithEncoding:
      if (doc) ReloadWithEncodingCommand(*doc, env, *encodingChooser_);
      return true;
    default: break;
  }
  // The encoding and file-format commands: the active document, or the
  // documents the user picks for the multi-file forms.
  const bool encoding = id == cmd::kChangeEncoding || id == cmd::kChangeEncodingMulti;
  if (!encoding && id != cmd::kChangeFileFormat && id != cmd::kChangeFileFormatMulti) return false;
  std::vector<CMyEditDoc*> chosen;
  if (id == cmd::kChangeEncodingMulti || id == cmd::kChangeFileFormatMulti) chosen = ChooseOpenDocuments();
  else if (doc) chosen.push_back(doc);
  if (chosen.empty()) return true;
  if (encoding) SetEncodingOfDocuments(chosen, encodingChooser_->ChooseEncoding(PresetEncoding(chosen)), env);
  else if (std::optional<LineStyleChoice> choice = ChooseLineStyle(this, PresetLineStyle(chosen)))
    SetLineStyleOfDocuments(chosen, choice->style, env);
  return true;
}

// ---------------------------------------------------------------- documents

void MainWindow::SetEditorFont(const QFont& font) {
  // The panes keep a reference to the fonts: a new font replaces them in place.
  QtCanvasFonts fonts(font);
  if (fonts_) *fonts_ = std::move(fonts);
  else fonts_ = std::make_unique<QtCanvasFonts>(std::move(fonts));
  measurer_ = std::make_unique<QtFontMeasurer>(fonts_->Editor());
  AppEditorFont().Apply(*measurer_, AppOptions().lineSpace);
  AppViewStyle().Derive();
  for (ChildFrame* f : Frames()) {
    f->Session().Layout().FontChanged();
    for (CMyEditView* v : f->Session().Views()) v->RecalcMargins(true);
    f->Session().InvalidateViews();
  }
}

DocumentEnvironment MainWindow::BaseEnvironment() {
  DocumentEnvironment env;
  env.settings = ReadDocumentSettings();
  env.load.settings = ReadLoadSettings();
  env.save.settings = ReadSaveSettings();
  env.save.dialog = saveAsDialog_.get();
  env.load.chooser = encodingChooser_.get();
  env.save.write.chooser = encodingChooser_.get();
  env.load.status = &loadProgress_;
  env.save.write.status = &loadProgress_;
  // Copies that keep work (automatic saving, a termination signal, a write
  // in place under way) are listed, so the next start can offer them.
  env.save.write.copies = &AppRecoveryList();
  env.reopeningWorkspace = reopeningWorkspace_;
  if (remoteFiles_) {
    remoteFiles_->RefreshSettings(env.load.settings.backupRemote);
    env.load.remote = &remoteFiles_->Documents().Loading();
    env.save.hooks = &remoteFiles_->Documents().Saving();
  }
  return env;
}

std::vector<std::string> MainWindow::OtherDocumentPaths() {
  std::vector<std::string> paths;
  for (CMyEditDoc* doc : Documents()) {
    if (doc != Active()) paths.push_back(doc->PathName());
  }
  return paths;
}

std::vector<ChildFrame*> MainWindow::Frames() const {
  std::vector<ChildFrame*> out;
  for (const auto& session : workbench_->Sessions())
    if (ChildFrame* f = FrameOf(session.get())) out.push_back(f);
  return out;
}

ChildFrame* MainWindow::ActiveFrame() const { return FrameOf(workbench_->ActiveSession()); }

ChildFrame* MainWindow::FrameOf(const DocumentSession* session) const {
  auto it = session ? frames_.find(session) : frames_.end();
  return it == frames_.end() ? nullptr : it->second;
}

ChildFrame* MainWindow::FrameOf(const CMyEditDoc& doc) const { return FrameOf(workbench_->SessionOf(doc)); }

QMdiSubWindow* MainWindow::SubWindowOf(const ChildFrame* frame) const {
  for (QMdiSubWindow* w : mdi_->subWindowList())
    if (w->widget() == frame) return w;
  return nullptr;
}

void MainWindow::ShowFrame(ChildFrame* frame) {
  frame->closeRequest = [this](ChildFrame& f) { return QueryCloseFrame(f); };
  frame->titleChanged = [this](ChildFrame&) { UpdateTitle(); };
  frame->SetViewObserver(this);
  frame->Session().Layout().SetProgress(&scanProgress_);
  QMdiSubWindow* sub = mdi_->addSubWindow(frame);
  frame->UpdateTitle();
  sub->setAttribute(Qt::WA_DeleteOnClose);
  // The child window's menu brings keys of its own (Ctrl+W, Ctrl+F4) that
  // the key table gives to commands: two owners of a key make Qt run neither.
  if (QMenu* menu = sub->systemMenu())
    for (QAction* a : menu->actions()) a->setShortcuts({});
  if (AppOptions().maximize) sub->showMaximized();
  else sub->show();
  mdi_->setActiveSubWindow(sub);
  frame->FocusActivePane();
  StartBackgroundWork();
  UpdateTitle();
  RequestCommandUpdate();
}

bool MainWindow::OpenDocumentFile(const std::string& path, CodePage encoding, LoadBatch* batch) {
  // A document of that file already open is activated instead of opened twice.
  if (DocumentSession* open = workbench_->FindOpen(path)) {
    workbench_->Activate(*open);
    return true;
  }
  DocumentSession* session = workbench_->Open(path, encoding, batch);
  // A log document (".LOG") gets a time stamp line when it is opened.
  if (ChildFrame* frame = FrameOf(session); frame && session->Doc().logFile) frame->ActiveView().StartLogEntry();
  return session != nullptr;
}

bool MainWindow::OpenRecoveredDocument(const RecoveryOpen& what) { return workbench_->OpenRecovered(what) != nullptr; }

ChildFrame* MainWindow::NewDocument() { return FrameOf(workbench_->New()); }

// ---------------------------------------------------------------- the workbench's list

void MainWindow::DocumentAdded(const std::shared_ptr<DocumentSession>& session) {
  auto* frame = new ChildFrame(session, *fonts_, AppOptions(), this);
  frames_[session.get()] = frame;
  toolbars_->AddHtmlBar(*frame);
  ShowFrame(frame);
}

void MainWindow::ActiveChanged(DocumentSession* session) {
  ChildFrame* frame = FrameOf(session);
  QMdiSubWindow* sub = SubWindowOf(frame);
  if (sub && mdi_->activeSubWindow() != sub) mdi_->setActiveSubWindow(sub);
  UpdateTitle();
  UpdateStatusMode();
  RequestCommandUpdate();
}

void MainWindow::DocumentRemoved(DocumentSession& session) {
  ChildFrame* frame = FrameOf(&session);
  frames_.erase(&session);
  if (!frame) return;
  frame->closeRequest = nullptr;
  // A window that is closing by itself goes on its own; any other closes now.
  // The title and status bar follow the active document (ActiveChanged).
  if (frame != closingFrame_)
    if (QMdiSubWindow* sub = SubWindowOf(frame)) sub->close();
  RequestCommandUpdate();
}

void MainWindow::TypeApplied(DocumentSession& session) {
  if (html_) html_->TypeApplied(session);
  StartBackgroundWork();
}

bool MainWindow::SaveFrame(ChildFrame* frame, bool saveAs) {
  CMyEditDoc& doc = frame->Session().Doc();
  DocumentEnvironment env = workbench_->Environment();
  const bool ok = saveAs ? doc.DoSave(std::string(), true, env) : doc.DoFileSave(env);
  frame->UpdateTitle();
  UpdateTitle();
  return ok;
}

bool MainWindow::QueryCloseFrame(ChildFrame& frame) {
  closingFrame_ = &frame;
  const bool closed = workbench_->Close(frame.Session());
  closingFrame_ = nullptr;
  return closed;
}

void MainWindow::closeEvent(QCloseEvent* e) {
  if (terminating_) {
    findInFiles_->Close();
    tools_->MayClose(false);
    e->accept();
    return;
  }
  if (closing_) {
    e->ignore();
    return;
  }
  // Full-screen mode is left first, so that the normal placement is kept.
  windows_->LeaveFullScreenForClose();
  // The settings are written first, so that they stay written when a save
  // question cancels the exit.
  WriteSettingsForClose();
  // A running search is cancelled; a running tool is stopped only when the
  // user agrees.
  findInFiles_->Close();
  if (!tools_->MayClose(true)) {
    e->ignore();
    return;
  }
  // Then every document asks to be saved, as one batch: documents closed
  // together are not recorded in the restore list one by one (the settings
  // step did that), and a Shift answer holds for the rest.
  closing_ = true;
  const bool cancelled = !workbench_->CloseAll();
  closing_ = false;
  if (cancelled) {
    e->ignore();
    return;
  }
  autoSave_->stop();
  setAcceptDrops(false);
  // Every server connection ends with the program.
  remoteFiles_->Documents().DisconnectAll();
  // This instance's temporary copies go with it (never another instance's).
  AppInstanceTempFiles().RemoveAll();
  e->accept();
}

void MainWindow::changeEvent(QEvent* e) {
  QMainWindow::changeEvent(e);
  // A maximized child window puts its own title into this one ("title -
  // [child]"), which would name the document twice: ours stays.
  if (e->type() == QEvent::WindowTitleChange && !title_.isEmpty() && windowTitle() != title_) setWindowTitle(title_);
  if (e->type() == QEvent::ActivationChange && isActiveWindow()) ScheduleOutsideChangeCheck();
  if (e->type() != QEvent::PaletteChange) return;
  // The colour slots that follow the desktop take its new colours.
  RefreshDefaultSlots(AppViewStyle().colours, CurrentPlatform().colours);
  AppViewStyle().Derive();
  for (ChildFrame* f : Frames()) f->Session().InvalidateViews();
}

namespace {

// The local files a drop carries; a drop with files and text is a file drop.
std::vector<std::string> DroppedFiles(const QMimeData* m) {
  std::vector<std::string> files;
  if (!m || !m->hasUrls()) return files;
  for (const QUrl& url : m->urls())
    if (url.isLocalFile()) files.push_back(url.toLocalFile().toStdString());
  return files;
}

}  // namespace

void MainWindow::dragEnterEvent(QDragEnterEvent* e) {
  if (DroppedFiles(e->mimeData()).empty()) return;
  e->setDropAction(Qt::CopyAction);
  e->accept();
}

void MainWindow::dropEvent(QDropEvent* e) {
  const std::vector<std::string> files = DroppedFiles(e->mimeData());
  if (files.empty()) return;
  e->setDropAction(Qt::CopyAction);
  e->accept();
  // Opened after the drop has finished, so the source is not kept waiting by a message.
  QTimer::singleShot(0, this, [this, files] {
    for (const std::string& f : files) OpenDocumentFile(f);
  });
}

void MainWindow::StartBackgroundWork() {
  if (!background_->isActive()) background_->start();
}

void MainWindow::UpdateTitle() {
  // The window title names the active document, as desktop programs do.
  ChildFrame* f = ActiveFrame();
  const std::string home = CurrentPlatform().system->GetEnv("HOME").value_or(std::string());
  // The current project's name follows the program's with "Show Name".
  const std::string app = windows_ ? windows_->Project().Title(std::string(LoadString(ids::kAppTitle)))
                                   : std::string(LoadString(ids::kAppTitle));
  title_ = ToQ(MainWindowTitle(f ? &f->Session().Doc() : nullptr, app, home));
  setWindowTitle(title_);
}

void MainWindow::UpdateTab(CMyEditDoc& doc) {
  if (ChildFrame* f = FrameOf(doc)) f->UpdateTitle();
  UpdateTitle();
}

void MainWindow::TextReplaced(CMyEditDoc&) { StartBackgroundWork(); }

void MainWindow::DocumentClosed(CMyEditDoc& doc) {
  findDialogs_->Forget(doc);
  RestoreStartDirectory(AppDirectories());
}

void MainWindow::RunTools(CMyEditDoc& doc, DocumentEvent event) { tools_->RunEventTools(doc, event); }

std::optional<std::int64_t> MainWindow::AskNumber(std::uint32_t titleId, const std::string& prompt,
                                                  std::int64_t minimum, std::int64_t maximum, std::int64_t preset) {
  const int limit = std::numeric_limits<int>::max();
  QInputDialog dialog(this);
  dialog.setWindowTitle(Text(titleId));
  dialog.setLabelText(ToQ(prompt));
  dialog.setInputMode(QInputDialog::IntInput);
  dialog.setIntRange(int(std::min<std::int64_t>(minimum, limit)), int(std::min<std::int64_t>(maximum, limit)));
  dialog.setIntValue(int(std::min<std::int64_t>(preset, limit)));
  // The buttons in the interface's language (Qt's own are English).
  dialog.setOkButtonText(Text(ids::kOkButton));
  dialog.setCancelButtonText(Text(ids::kCancelButton));
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.intValue();
}

void MainWindow::StatusMessage(const std::string& text) {
  if (text.empty()) statusModel_.SetText(LoadString(ids::kIdleMessage));
  else statusModel_.FlashMessage(text, false);
}

bool MainWindow::OpenUrl(const std::string& url) {
  // The desktop's handler, started without a shell and not waited for; a
  // handler that fails afterwards (a non-zero exit) is reported when it ends.
  const FileError e = CurrentPlatform().processes->StartDetached(
      ChildProcessOptions::Detached({"xdg-open", url}), [](const ChildExit& exit) {
        if (!exit.Success()) ShowMessage(ids::kBrowserFailed);
      });
  return !e;
}

}  // namespace kastrell
