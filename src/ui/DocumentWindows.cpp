/*
 * Keeps the main window's document windows and the selector strip in step. As a workbench observer
 * it adds a tab when a document's window appears, removes it when the document goes, and marks the
 * active one; frames_ maps each session to its frame and tabs_ holds the strip's order and names.
 * The same object answers the enabled and checked state of the window and project commands, runs
 * them, rebuilds the window and project menus each time they open, and switches full screen. Event
 * filters on the main window and the application end a Ctrl+Tab cycle when Ctrl is released or the
 * window loses activation. Attach must be called once the menu bar exists, to find the menus it
 * fills.
 */
#include "ui/DocumentWindows.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QTimer>
#include <QToolBar>
#include <QWindow>
#include <algorithm>

#include "app/Directories.h"
#include "app/FontSlots.h"
#include "app/GlobalOptions.h"
#include "app/IniFiles.h"
#include "app/InstanceTempFiles.h"
#include "app/MainMenu.h"
#include "platform/Platform.h"
#include "platform/StringIds.h"
#include "platform/Strings.h"
#include "text/DocumentEnvironment.h"
#include "text/FileWriter.h"
#include "ui/ChildFrame.h"
#include "ui/DocumentSelector.h"
#include "ui/MainWindow.h"
#include "ui/MenuLabels.h"
#include "ui/RemoteCommands.h"
#include "ui/ScreenFonts.h"
#include "ui/Toolbars.h"
#include "ui/UiText.h"
#include "view/DocumentSession.h"

namespace kastrell {

namespace {

// The window commands.
constexpr unsigned kNext = 33152, kPrevious = 33153, kLastVisited = 33154, kWindowList = 33155;
constexpr unsigned kFindWindow = 33395, kMinimizeAll = 33074, kRestoreAll = 33081;
constexpr unsigned kRestore = 33056, kMinimize = 33057, kMaximize = 33058;
constexpr unsigned kCloseAll = 12797, kSaveAll = 12798, kCloseOthers = 33394, kSaveWidth = 33366, kStretch = 33367;
constexpr unsigned kArrangeIcons = 57649, kCascade = 57650, kTileHorizontally = 57651, kTileVertically = 57652;
constexpr unsigned kAlwaysOnTop = 33362, kTranslucent = 33370, kFullScreen = 32978, kShowSelector = 33038;
constexpr unsigned kSelectorOptions = 33249, kSplit = 57653, kFileSave = 57603, kFileClose = 57602;
// Upper ends of the ranges starting at kCmdWindowFirst, kCmdSelectProjectFirst and
// kCmdProjectItemFirst: any id inside a range is read as an index, its offset from the range's
// first id.
constexpr unsigned kWindowLast = 5000, kProjectLast = 4500, kProjectItemLast = 3500;
// An opacity of about 0.75 for the Translucent command.
constexpr double kTranslucentOpacity = 192.0 / 255.0;

// Modified is checked first, so a modified read-only document shows as Modified.
TabState StateOf(const CMyEditDoc& doc) {
  if (doc.IsModified()) return TabState::Modified;
  if (doc.readOnly) return TabState::ReadOnly;
  return TabState::Plain;
}

// A frame's parent widget is its MDI subwindow; a null frame, or a parent of another type, gives
// null.
QMdiSubWindow* SubOf(const ChildFrame* frame) {
  return frame ? qobject_cast<QMdiSubWindow*>(frame->parentWidget()) : nullptr;
}

// The folder of a local path, for the file dialogs: "/" keeps its separator.
std::string FolderOf(const std::string& path) {
  // For example "/home/a/b.txt" gives "/home/a", "/b.txt" gives "/", and "b.txt", with no slash,
  // gives an empty string.
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The text of a command's string without its mnemonic part "(&X)" and tool tip.
QString LabelOf(unsigned id) {
  // Only the first line is kept, for example "Find &Window...(&W)\ntip" becomes "Find &Window...",
  // then "Find Window" once the ampersands, the dots and the outer spaces are gone.
  QString t = UiText(id).section('\n', 0, 0);
  const int paren = t.indexOf("(&");
  if (paren >= 0) t.truncate(paren);
  return t.remove('&').remove("...").trimmed();
}

}  // namespace

// Loads the project list from its ini file, then builds the selector and wraps it in a fixed
// toolbar; the callbacks are wired only after docking, and the observers and filters are installed
// last.
DocumentWindows::DocumentWindows(MainWindow& window)
    : QObject(&window), window_(window), projects_(IniPath(kProjectIni)) {
  projects_.Load();
  // The selector keeps a reference to tabs_, so tabs_ must outlive it; the destructor deletes the
  // bar first for this reason.
  selector_ = new DocumentSelector(tabs_);
  SelectorSettings settings = ReadSelectorSettings();
  selector_->SetSettings(settings);
  bar_ = new QToolBar(UiText(ids::kSelectorBarTitle), &window);
  bar_->setObjectName("DocumentSelector");
  bar_->setMovable(false);
  bar_->setFloatable(false);
  bar_->setFocusPolicy(Qt::NoFocus);
  bar_->setContentsMargins(0, 0, 0, 0);
  bar_->addWidget(selector_);
  DockSelector();

  selector_->activate = [this](int tab) { ActivateTab(tab); };
  // Only asks the workbench to close the session, which may refuse; the tab itself is taken away
  // in DocumentRemoved.
  selector_->closeTab = [this](int tab) {
    if (ChildFrame* f = FrameAt(tab)) window_.Bench().Close(f->Session());
  };
  selector_->moveTab = [this](int from, int to) { MoveTab(from, to); };
  // The tab index is dropped: the tab menu's commands act on the active window.
  selector_->tabMenu = [this](int, const QPoint& at) { ShowTabMenu(at); };
  selector_->stripMenu = [this](const QPoint& at) { ShowStripMenu(at); };
  selector_->projectMenu = [this](const QPoint& at) { ProjectButtonMenu()->exec(at); };
  selector_->projectTooltip = [this] {
    QString tip = UiText(ids::kMenuProject);
    // An index above 0 adds the current project's name after a dash.
    if (projects_.Settings().index > 0) tip += " - " + ToQString(projects_.Name(projects_.Settings().index));
    return tip;
  };
  selector_->hovered = [this](std::optional<int> tab) {
    // The pointer resting on a tab shows its file in the status bar.
    ChildFrame* f = tab ? FrameAt(*tab) : nullptr;
    if (!f) {
      window_.StatusModel().SetText(LoadString(ids::kIdleMessage));
      return;
    }
    const CMyEditDoc& doc = f->Session().Doc();
    // Unnamed and remote documents show their title, since their path is not a local file.
    window_.StatusModel().SetText(doc.PathName().empty() || doc.remote ? doc.Title() : doc.PathName());
  };

  window_.Bench().AddObserver(this);
  window_.Bench().AddHooks(this);
  window_.installEventFilter(this);
  // The application filter sees Ctrl key releases whichever widget has the focus; the window
  // filter sees its activation and first show.
  qApp->installEventFilter(this);
}

DocumentWindows::~DocumentWindows() {
  // The application filter is removed first, so no event reaches this object while it is being
  // taken apart.
  qApp->removeEventFilter(this);
  // The strip draws the tab list, which goes with this object.
  delete bar_;
  // Observer and hooks are removed after the strip is gone, so no workbench notice arrives for a
  // deleted selector.
  window_.Bench().RemoveObserver(this);
  window_.Bench().RemoveHooks(this);
}

void DocumentWindows::Attach(QMenuBar* menuBar) {
  // The window menu is the one that starts with Next; the project menu the
  // one that starts with the project choice.
  QAction* next = window_.ActionOf(CommandId(kNext));
  // The window menu is recognised by identity with the shared Next action, the project menu by the
  // text of its first submenu; menus matching neither are left alone.
  for (QAction* top : menuBar->actions()) {
    QMenu* menu = top->menu();
    if (!menu || menu->actions().isEmpty()) continue;
    QAction* first = menu->actions().front();
    if (first == next) {
      windowMenu_ = menu;
      closeAllAction_ = window_.ActionOf(CommandId(kCloseAll));
      // The window list part is rebuilt on every opening, so it always shows the current tabs.
      connect(menu, &QMenu::aboutToShow, this, [this] { FillWindowMenu(windowMenu_); });
    } else if (first->menu() && first->text() == UiText(ids::kMenuSelectProject)) {
      QMenu* select = first->menu();
      connect(select, &QMenu::aboutToShow, this, [this, select] { FillSelectProjectMenu(select); });
      connect(menu, &QMenu::aboutToShow, this, [this, menu] { FillProjectMenu(menu); });
    }
  }
  SetSelectorFont();
  // The strip's font follows changes to the font slots.
  connect(&window_.Fonts(), &ScreenFonts::SlotsChanged, this, [this] { SetSelectorFont(); });
  UpdateTitle();
}

void DocumentWindows::SetSelectorFont() {
  selector_->setFont(QFontOf(AppFontSlots().Slot(kSelectorSlot), ScreenDpi()));
}

// Removing and adding again moves the bar between the top and bottom areas; a break first puts it
// on a row of its own below any other top toolbar.
void DocumentWindows::DockSelector() {
  const Qt::ToolBarArea area = selector_->Settings().top ? Qt::TopToolBarArea : Qt::BottomToolBarArea;
  window_.removeToolBar(bar_);
  if (area == Qt::TopToolBarArea) window_.addToolBarBreak(area);
  window_.addToolBar(area, bar_);
  bar_->show();
  // The strip's width may differ in its new place, so the tabs are laid out again.
  selector_->TabsChanged();
}

// The old side must be read before SetSettings replaces it; the bar is docked again only when it
// moves between top and bottom.
void DocumentWindows::ApplySelectorSettings(const SelectorSettings& s) {
  const SelectorSettings clamped = ClampSelectorSettings(s);
  WriteSelectorSettings(clamped);
  const bool moved = clamped.top != selector_->Settings().top;
  selector_->SetSettings(clamped);
  if (moved) DockSelector();
  selector_->TabsChanged();
}

// ---------------------------------------------------------------- tabs

std::vector<ChildFrame*> DocumentWindows::FramesInTabOrder() const {
  std::vector<ChildFrame*> out;
  // A tab stores its window as a const pointer; it is the frame added in DocumentAdded, cast back.
  for (const Tab& t : tabs_.Tabs()) out.push_back(const_cast<ChildFrame*>(static_cast<const ChildFrame*>(t.window)));
  return out;
}

ChildFrame* DocumentWindows::FrameAt(int tab) const {
  return const_cast<ChildFrame*>(static_cast<const ChildFrame*>(tabs_.WindowAt(tab)));
}

// Gives a tab only to a session whose frame the main window already lists; any other session is
// ignored and gets no entry in frames_.
void DocumentWindows::DocumentAdded(const std::shared_ptr<DocumentSession>& session) {
  ChildFrame* frame = nullptr;
  for (ChildFrame* f : window_.Frames())
    if (&f->Session() == session.get()) frame = f;
  if (!frame) return;
  frames_[session.get()] = frame;
  // The title follows the modified marker; the tab too.
  auto previous = frame->titleChanged;
  // The earlier handler is chained, not replaced, so whatever it did still happens before the tab
  // is refreshed.
  frame->titleChanged = [this, previous](ChildFrame& f) {
    if (previous) previous(f);
    RefreshTab(f);
  };
  tabs_.AddTab(frame, session->Doc().TabText(), StateOf(session->Doc()));
  // A stored window width, never beyond the document area.
  if (QMdiSubWindow* sub = SubOf(frame); sub && AppOptions().width > 0 && !sub->isMaximized()) {
    const int area = window_.MdiArea()->viewport()->width();
    // The stored width is kept between 50 and the area's width: 800 in a 600-wide area gives 600,
    // and an area under 50 wide still gives 50.
    sub->resize(std::clamp(int(AppOptions().width), 50, std::max(50, area)), sub->height());
  }
  selector_->TabsChanged();
  // The document became active while its window was made, before it had a tab.
  if (window_.Bench().ActiveSession() == session.get()) ActiveChanged(session.get());
  window_.RequestCommandUpdate();
}

// Sessions that never got a tab are ignored.
void DocumentWindows::DocumentRemoved(DocumentSession& session) {
  auto it = frames_.find(&session);
  if (it == frames_.end()) return;
  tabs_.RemoveTab(it->second);
  frames_.erase(it);
  selector_->TabsChanged();
  window_.RequestCommandUpdate();
}

void DocumentWindows::ActiveChanged(DocumentSession* session) {
  // A null or unknown session leaves the current tab as it was.
  auto it = session ? frames_.find(session) : frames_.end();
  if (it == frames_.end()) return;
  tabs_.ActivateTab(it->second);
  selector_->TabChanged();
  // File dialogs start in the active document's folder; the process's own
  // folder never changes.
  const CMyEditDoc& doc = session->Doc();
  // Remote and unnamed documents leave the folder as it was.
  if (!doc.remote && !doc.PathName().empty())
    if (std::string folder = FolderOf(doc.PathName()); !folder.empty()) AppDirectories().current = folder;
}

// A document is matched by its address, so every frame showing this document is refreshed.
void DocumentWindows::UpdateTab(CMyEditDoc& doc) {
  for (auto& [session, frame] : frames_)
    if (&session->Doc() == &doc) RefreshTab(*frame);
}

void DocumentWindows::RefreshTab(ChildFrame& frame) {
  const CMyEditDoc& doc = frame.Session().Doc();
  // Both setters run, so name and state are both stored even when each report changed.
  const bool named = tabs_.SetTabName(&frame, doc.TabText());
  const bool state = tabs_.SetTabState(&frame, StateOf(doc));
  // A new name can change tab widths and rows, so it needs a full layout; a state change only
  // needs a repaint.
  if (named) selector_->TabsChanged();
  else if (state) selector_->TabChanged();
}

void DocumentWindows::ActivateTab(int tab) {
  // A tab with no frame or subwindow does nothing; a minimized window is restored before it is
  // activated.
  ChildFrame* frame = FrameAt(tab);
  QMdiSubWindow* sub = SubOf(frame);
  if (!sub) return;
  if (sub->isMinimized()) sub->showNormal();
  window_.MdiArea()->setActiveSubWindow(sub);
  window_.Bench().Activate(frame->Session());
  // The active pane takes the keyboard focus, never the strip.
  frame->FocusActivePane();
}

// Builds the new order as a list of old indices: with 4 tabs, moving 1 to 3 turns [0,1,2,3] into
// [0,2,3] and then [0,2,3,1].
void DocumentWindows::MoveTab(int from, int to) {
  std::vector<int> order(std::size_t(tabs_.Count()));
  for (int k = 0; k < tabs_.Count(); ++k) order[std::size_t(k)] = k;
  // Indices out of range, or a move onto itself, change nothing.
  if (from < 0 || to < 0 || from >= tabs_.Count() || to >= tabs_.Count() || from == to) return;
  order.erase(order.begin() + from);
  order.insert(order.begin() + to, from);
  ReorderTabs(order);
}

void DocumentWindows::ReorderTabs(const std::vector<int>& order) {
  // The workbench is reordered only when the tab list accepted the order, so the two never
  // disagree.
  if (!tabs_.Reorder(order)) return;
  window_.Bench().Reorder(order);
  selector_->TabsChanged();
}

// ---------------------------------------------------------------- commands

QMdiSubWindow* DocumentWindows::ActiveSub() const { return SubOf(window_.ActiveFrame()); }

// The id ranges are answered before the switch: a window item is enabled while its tab exists and
// checked for the current tab, a project choice is checked for the selected project. Ids named
// nowhere here give std::nullopt.
std::optional<CommandState> DocumentWindows::UpdateCommand(CommandId cid) const {
  const unsigned id = unsigned(RawId(cid));
  const bool any = tabs_.Count() > 0;
  if (id >= kCmdWindowFirst && id <= kWindowLast) {
    const int tab = int(id - kCmdWindowFirst);
    return CommandState{tab < tabs_.Count(), tab == tabs_.Current()};
  }
  if (id >= kCmdSelectProjectFirst && id <= kProjectLast)
    return CommandState{true, int(id - kCmdSelectProjectFirst) == projects_.Settings().index};
  if (id >= kCmdProjectItemFirst && id <= kProjectItemLast)
    return CommandState{int(id - kCmdProjectItemFirst) < int(projects_.Current().items.size()), false};
  const QMdiSubWindow* sub = ActiveSub();
  const CMyEditDoc* active = window_.ActiveFrame() ? &window_.ActiveFrame()->Session().Doc() : nullptr;
  switch (id) {
    case kNext:
    case kPrevious:
    case kFindWindow:
    case kWindowList:
    case kMinimizeAll:
    case kRestoreAll:
    case kCloseAll:
    case kCascade:
    case kTileHorizontally:
    case kTileVertically:
    case kArrangeIcons:
    case kSaveWidth:
    case kStretch: return CommandState{any, false};
    case kLastVisited: return CommandState{tabs_.Previous() >= 0, false};
    case kCloseOthers: return CommandState{tabs_.Count() >= 2, false};
    case kMaximize: return CommandState{sub && !sub->isMaximized(), false};
    case kMinimize: return CommandState{sub && !sub->isMinimized(), false};
    case kRestore: return CommandState{sub && (sub->isMaximized() || sub->isMinimized()), false};
    case kAlwaysOnTop: return CommandState{true, onTop_};
    case kTranslucent: return CommandState{true, translucent_};
    case kFullScreen: return CommandState{true, fullScreen_};
    case kShowSelector: return CommandState{true, !bar_->isHidden()};
    case kCmdLoadProject: return CommandState{!projects_.Current().items.empty(), false};
    case kCmdAddToProject: return CommandState{active && !active->PathName().empty(), false};
    case kCmdAddAllToProject: return CommandState{any, false};
    case kCmdRemoveFromProject:
      return CommandState{active && projects_.Contains(active->PathName()), false};
    case kCmdCloseProject: return CommandState{any, false};
    // Next is enabled while another project follows the selected one, Previous while the selected
    // index is above 0.
    case kCmdNextProject: return CommandState{projects_.Settings().index + 1 < projects_.Settings().count, false};
    case kCmdPreviousProject: return CommandState{projects_.Settings().index > 0, false};
    default: return std::nullopt;
  }
}

// Returns true for every command handled here, including ones that turn out to do nothing. Project
// ids go to RunProjectCommand before the switch, so they never reach the window cases.
bool DocumentWindows::OnCommand(CommandId cid) {
  const unsigned id = unsigned(RawId(cid));
  if (id >= kCmdWindowFirst && id <= kWindowLast) {
    ActivateTab(int(id - kCmdWindowFirst));
    return true;
  }
  if (RunProjectCommand(id)) return true;
  QMdiArea* mdi = window_.MdiArea();
  QMdiSubWindow* sub = ActiveSub();
  switch (id) {
    case kNext:
    case kPrevious: {
      const std::optional<int> to =
          id == kNext ? NextTab(tabs_.Current(), tabs_.Count()) : PreviousTab(tabs_.Current(), tabs_.Count());
      // Nothing to step to still counts as handled.
      if (!to) return true;
      // The tab left is recorded before switching, so when the cycle ends EndCycle can make the
      // tab it started from the last visited one.
      cycle_.Step(tabs_.Current());
      ActivateTab(*to);
      return true;
    }
    case kLastVisited:
      if (tabs_.Previous() >= 0) ActivateTab(tabs_.Previous());
      return true;
    case kFindWindow: FindWindowByName(); return true;
    case kWindowList: {
      // Upload: the chosen documents' files go to the multi-file upload.
      const WindowListResult r = ShowWindowList(WindowListMode::Full);
      // A cancelled list, or one with no files chosen, uploads nothing.
      if (r.ok && !r.paths.empty()) window_.Remote().ShowUploadDialog(r.paths, true, ids::kMultiUploadTitle);
      return true;
    }
    case kMinimizeAll:
      for (ChildFrame* f : FramesInTabOrder())
        if (QMdiSubWindow* s = SubOf(f)) s->showMinimized();
      return true;
    case kRestoreAll:
      for (ChildFrame* f : FramesInTabOrder())
        if (QMdiSubWindow* s = SubOf(f); s && s->isMinimized()) s->showNormal();
      return true;
    case kMaximize:
      if (sub) sub->showMaximized();
      return true;
    case kMinimize:
      if (sub) sub->showMinimized();
      return true;
    case kRestore:
      if (sub) sub->showNormal();
      return true;
    case kCloseAll: CloseAll(); return true;
    case kCloseOthers: CloseOthers(); return true;
    case kSaveWidth:
      if (sub) {
        // A maximized or minimized window stores 0, which DocumentAdded treats as no stored width.
        const int width = sub->isMaximized() || sub->isMinimized() ? 0 : sub->frameGeometry().width();
        AppOptions().width = width;
        SetIniInt(kMainIni, u"Options", u"Width", width);
      }
      return true;
    case kStretch:
      if (sub) {
        if (sub->isMaximized() || sub->isMinimized()) sub->showNormal();
        const QRect g = sub->geometry();
        // Keeps the window's left edge and width and gives it the document area's full height.
        sub->setGeometry(g.left(), 0, g.width(), mdi->viewport()->height());
      }
      return true;
    case kCascade: mdi->cascadeSubWindows(); return true;
    case kTileHorizontally:
    case kTileVertically: {
      std::vector<int> all;
      for (int i = 0; i < tabs_.Count(); ++i) all.push_back(i);
      Tile(all, id == kTileHorizontally);
      return true;
    }
    case kArrangeIcons: ArrangeIcons(); return true;
    case kAlwaysOnTop:
      onTop_ = !onTop_;
      // On the window's handle: the window neither hides, moves nor resizes.
      if (QWindow* handle = window_.windowHandle()) handle->setFlag(Qt::WindowStaysOnTopHint, onTop_);
      window_.RequestCommandUpdate();
      return true;
    case kTranslucent:
      translucent_ = !translucent_;
      window_.setWindowOpacity(translucent_ ? kTranslucentOpacity : 1.0);
      window_.RequestCommandUpdate();
      return true;
    case kFullScreen: SetFullScreen(!fullScreen_); return true;
    case kShowSelector:
      // Shows the bar when hidden and hides it when shown.
      bar_->setVisible(bar_->isHidden());
      window_.RequestCommandUpdate();
      return true;
    default: return false;
  }
}

void DocumentWindows::EndCycle() {
  // Gives nothing while no cycle runs, so a stray call leaves the last visited tab alone.
  if (std::optional<int> start = cycle_.End()) tabs_.SetPrevious(*start);
}

// Never consumes an event; every one goes on to the base filter.
bool DocumentWindows::eventFilter(QObject* watched, QEvent* e) {
  switch (e->type()) {
    case QEvent::KeyRelease:
      // Releasing Ctrl ends a Ctrl+Tab cycle; releases of other keys, or with no cycle running,
      // are ignored.
      if (static_cast<QKeyEvent*>(e)->key() == Qt::Key_Control && cycle_.Running()) EndCycle();
      break;
    case QEvent::WindowDeactivate:
      // The Ctrl release may go to another program: the cycle ends here.
      if (watched == &window_) EndCycle();
      break;
    case QEvent::Show:
      if (watched == &window_ && !filterOrdered_) {
        // The MDI area takes Ctrl+Tab for its own activation order through
        // an application filter of its own; the main window's key filter,
        // installed again, comes first and keeps the tab order.
        filterOrdered_ = true;
        // Deferred to the event loop so it runs after the show, when the area's own filter is in
        // place; of the two installed again, this object's is the newer. filterOrdered_ limits
        // this to the first show.
        QTimer::singleShot(0, this, [this] {
          qApp->removeEventFilter(&window_);
          qApp->installEventFilter(&window_);
          qApp->removeEventFilter(this);
          qApp->installEventFilter(this);
        });
      }
      break;
    default: break;
  }
  return QObject::eventFilter(watched, e);
}

void DocumentWindows::CloseAll() {
  // The count is read afresh each time because every close removes a tab; the closer reports false
  // when a tab has no frame or its close is refused.
  CloseInTabOrder([this] { return tabs_.Count(); },
                  [this](int i) {
                    ChildFrame* f = FrameAt(i);
                    return f && window_.Bench().Close(f->Session());
                  });
}

void DocumentWindows::CloseOthers() {
  if (tabs_.Count() < 2) return;
  // The frames are listed before any close, so closing does not upset the loop; with no active
  // frame, keep is null and every window is closed.
  ChildFrame* keep = window_.ActiveFrame();
  for (ChildFrame* f : FramesInTabOrder())
    if (f != keep) window_.Bench().Close(f->Session());
}

void DocumentWindows::FindWindowByName() {
  QInputDialog dialog(&window_);
  dialog.setWindowTitle(LabelOf(kFindWindow));
  dialog.setLabelText(UiText(ids::kEnterName));
  dialog.setOkButtonText(UiText(ids::kOkButton));
  dialog.setCancelButtonText(UiText(ids::kCancelButton));
  if (dialog.exec() != QDialog::Accepted) return;
  std::vector<std::string> titles;
  for (ChildFrame* f : FramesInTabOrder()) titles.push_back(f->Session().Doc().Title());
  // A cancelled dialog searches nothing; the search is given the current tab as its starting
  // point, and no match activates nothing.
  if (std::optional<int> i = FindWindow(titles, tabs_.Current(), dialog.textValue().toStdString())) ActivateTab(*i);
}

void DocumentWindows::Tile(const std::vector<int>& tabs, bool horizontal) {
  // The chosen windows are shown and share the area, the others minimized:
  // horizontally they are stacked at full width, vertically side by side.
  std::vector<QMdiSubWindow*> shown;
  // Every tab not in the list is minimized; listed indices that match no tab are ignored.
  for (int i = 0; i < tabs_.Count(); ++i) {
    QMdiSubWindow* s = SubOf(FrameAt(i));
    if (!s) continue;
    if (std::find(tabs.begin(), tabs.end(), i) == tabs.end()) {
      s->showMinimized();
      continue;
    }
    if (s->isMinimized() || s->isMaximized()) s->showNormal();
    shown.push_back(s);
  }
  if (shown.empty()) return;
  const QRect area = window_.MdiArea()->viewport()->rect();
  const int n = int(shown.size());
  for (int k = 0; k < n; ++k) {
    QRect r;
    if (horizontal) {
      // Integer division spreads the remainder: 500 pixels in 3 rows give tops 0, 166, 333 and
      // heights 166, 167, 167.
      const int top = area.height() * k / n, bottom = area.height() * (k + 1) / n;
      r = QRect(0, top, area.width(), bottom - top);
    } else {
      const int left = area.width() * k / n, right = area.width() * (k + 1) / n;
      r = QRect(left, 0, right - left, area.height());
    }
    shown[std::size_t(k)]->setGeometry(r);
  }
}

void DocumentWindows::ArrangeIcons() {
  // Minimized windows in a row along the bottom edge, in tab order.
  const QRect area = window_.MdiArea()->viewport()->rect();
  // Each icon's bottom edge sits on y, starting at the area's bottom row and moving up by one icon
  // height for each new row.
  int x = 0, y = area.bottom();
  for (ChildFrame* f : FramesInTabOrder()) {
    QMdiSubWindow* s = SubOf(f);
    if (!s || !s->isMinimized()) continue;
    const QSize size = s->size();
    // A row wraps only after its first icon, so an icon wider than the area still gets a row of
    // its own: in a 300-wide area, icons 160 wide go one per row.
    if (x > 0 && x + size.width() > area.width()) {
      x = 0;
      y -= size.height();
    }
    s->move(x, y - size.height() + 1);
    x += size.width();
  }
}

// ---------------------------------------------------------------- window list

std::vector<std::string> DocumentWindows::PathsOf(const std::vector<int>& tabs, bool createLocal) {
  std::vector<std::string> paths;
  for (int tab : tabs) {
    ChildFrame* f = FrameAt(tab);
    if (!f) continue;
    CMyEditDoc& doc = f->Session().Doc();
    std::string path = doc.PathName();
    if (path.empty() || (createLocal && doc.remote)) {
      // A temporary copy that lives until this instance ends.
      path = AppInstanceTempFiles().Create();
      DocumentEnvironment env = window_.Bench().Environment();
      if (!path.empty() && !WriteDocumentFile(doc, path, WriteMode::Silent, env.save.write)) path.clear();
    }
    if (!path.empty()) paths.push_back(path);
  }
  return paths;
}

// The window list dialog works only through these closures, all of which act on the live tab list.
WindowListActions DocumentWindows::ListActions() {
  WindowListActions a;
  a.entries = [this] {
    std::vector<WindowListEntry> out;
    for (ChildFrame* f : FramesInTabOrder()) {
      const CMyEditDoc& doc = f->Session().Doc();
      out.push_back(WindowListEntry{doc.PathName(), doc.TabText(), doc.IsModified()});
    }
    return out;
  };
  a.currentTab = [this] { return tabs_.Current(); };
  a.activate = [this](int tab) { ActivateTab(tab); };
  a.save = [this](const std::vector<int>& tabs) {
    // The frames are resolved before any save, so changes that saving makes to the tabs do not
    // shift the indices.
    std::vector<ChildFrame*> frames;
    for (int t : tabs) frames.push_back(FrameAt(t));
    for (ChildFrame* f : frames) {
      if (!f || !f->Session().Doc().IsModified()) continue;
      DocumentEnvironment env = window_.Bench().Environment();
      f->Session().Doc().DoFileSave(env);
    }
  };
  a.close = [this](const std::vector<int>& tabs) {
    std::vector<ChildFrame*> frames;
    for (int t : tabs) frames.push_back(FrameAt(t));
    // Frames closed meanwhile are no longer in the tab list and are skipped.
    for (ChildFrame* f : frames)
      if (f && tabs_.IndexOf(f) >= 0) window_.Bench().Close(f->Session());
  };
  a.tile = [this](const std::vector<int>& tabs, bool horizontal) { Tile(tabs, horizontal); };
  a.reorder = [this](const std::vector<int>& order) { ReorderTabs(order); };
  a.paths = [this](const std::vector<int>& tabs, bool createLocal) { return PathsOf(tabs, createLocal); };
  // Upload is offered only while at least one remote account is set up.
  a.uploadAvailable = [this] { return !window_.Remote().Accounts().entries.empty(); };
  return a;
}

WindowListResult DocumentWindows::ShowWindowList(WindowListMode mode) {
  return kastrell::ShowWindowList(&window_, mode, ListActions());
}

// ---------------------------------------------------------------- menus

void DocumentWindows::AddCommand(QMenu& menu, CommandId id, const QString& text) {
  // With no text of its own, the menu gets the main window's shared action; otherwise a new action
  // with a snapshot of the command's state taken now, checkable only while checked.
  if (QAction* shared = window_.ActionOf(id); shared && text.isEmpty()) {
    menu.addAction(shared);
    return;
  }
  const QString label = text.isEmpty() ? UiText(unsigned(RawId(id))).section('\n', 0, 0) : text;
  QAction* a = menu.addAction(MenuLabel(label, id, window_.Keys()));
  const CommandState s = window_.CommandStateOf(id);
  a->setEnabled(s.enabled);
  a->setCheckable(s.checked);
  a->setChecked(s.checked);
  connect(a, &QAction::triggered, this, [this, id] { window_.RouteCommand(id); });
}

void DocumentWindows::FillWindowMenu(QMenu* menu) {
  // Everything after Close All is rebuilt: the first ten windows, then the
  // window list.
  for (QAction* a : windowItems_) delete a;
  windowItems_.clear();
  const QList<QAction*> actions = menu->actions();
  const int at = int(actions.indexOf(closeAllAction_));
  // Without Close All in the menu nothing is rebuilt, although the old items are already gone.
  if (at < 0) return;
  for (int i = at + 1; i < actions.size(); ++i) menu->removeAction(actions[i]);
  QAction* separator = menu->addSeparator();
  windowItems_.push_back(separator);
  const QFontMetrics dialogFont(QApplication::font("QDialog"));
  std::vector<std::string> names;
  for (const Tab& t : tabs_.Tabs()) names.push_back(t.name);
  // The labels are measured with the dialog font, for WindowMenuItems to size them.
  for (const WindowMenuItem& item : WindowMenuItems(names, tabs_.Current(), [&](const std::string& s) {
         return dialogFont.horizontalAdvance(ToQString(s));
       })) {
    QAction* a = menu->addAction(MenuLabel(ToQString(item.label), item.command, window_.Keys()));
    a->setCheckable(true);
    a->setChecked(item.checked);
    const CommandId id = item.command;
    connect(a, &QAction::triggered, this, [this, id] { window_.RouteCommand(id); });
    windowItems_.push_back(a);
  }
  // The shared Window List action gets its menu label and goes back at the end each time.
  if (QAction* list = window_.ActionOf(CommandId(kWindowList))) {
    list->setText(MenuLabel(UiText(ids::kMenuItemWindowList), CommandId(kWindowList), window_.Keys()));
    menu->addAction(list);
  }
}

void DocumentWindows::FillSelectProjectMenu(QMenu* menu) {
  // clear deletes the previous entries owned by the menu, so each opening builds the list from
  // scratch.
  menu->clear();
  for (const ProjectMenuItem& item : projects_.ProjectMenu()) {
    QAction* a = menu->addAction(ToQString(item.label));
    a->setCheckable(true);
    a->setChecked(item.checked);
    a->setEnabled(item.enabled);
    const CommandId id = CommandId(item.command);
    connect(a, &QAction::triggered, this, [this, id] { window_.RouteCommand(id); });
  }
}

void DocumentWindows::FillProjectMenu(QMenu* menu) {
  // The project's files follow the fixed entries, after a separator.
  const QList<QAction*> actions = menu->actions();
  // The dynamic entries are found by their property, which leaves the fixed entries untouched;
  // they are deleted later, once the menu no longer uses them.
  for (QAction* a : actions)
    if (a->property("projectItem").toBool()) {
      menu->removeAction(a);
      a->deleteLater();
    }
  QAction* sep = menu->addSeparator();
  // The separator is tagged too, so the next opening removes it with the items.
  sep->setProperty("projectItem", true);
  for (const ProjectMenuItem& item : projects_.ItemMenu()) {
    QAction* a = menu->addAction(ToQString(item.label));
    a->setProperty("projectItem", true);
    a->setEnabled(item.enabled);
    const CommandId id = CommandId(item.command);
    connect(a, &QAction::triggered, this, [this, id] { window_.RouteCommand(id); });
  }
}

QMenu* DocumentWindows::ProjectButtonMenu() {
  // Menu 2019: the project choice and the project commands.
  auto* menu = new QMenu(&window_);
  // The caller runs exec on the new menu; it deletes itself once closed.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  QMenu* select = menu->addMenu(UiText(ids::kMenuSelectProject));
  FillSelectProjectMenu(select);
  QMenu* manage = menu->addMenu(UiText(ids::kMenuManageProject));
  for (unsigned id : {kCmdAddToProject, kCmdRemoveFromProject, kCmdAddAllToProject, kCmdLoadProject,
                      kCmdCloseProject, kCmdNextProject, kCmdPreviousProject, kCmdEditProjects})
    AddCommand(*manage, CommandId(id));
  return menu;
}

void DocumentWindows::ShowTabMenu(const QPoint& global) {
  QMenu menu;
  for (unsigned id : {kSelectorOptions, kSaveAll, kCloseAll, kCloseOthers, kSplit, kRestore, kMinimize, kMaximize,
                      kCmdAddToProject, kCmdRemoveFromProject, kFileSave, kFileClose}) {
    // A separator goes before the split, project and file groups.
    if (id == kSplit || id == kCmdAddToProject || id == kFileSave) menu.addSeparator();
    AddCommand(menu, CommandId(id));
  }
  menu.exec(global);
}

void DocumentWindows::ShowStripMenu(const QPoint& global) {
  QMenu menu;
  for (unsigned id : {kSelectorOptions, kCascade, kTileHorizontally, kTileVertically, kArrangeIcons, kMinimizeAll,
                      kRestoreAll, kCmdAddAllToProject, kCmdEditProjects, kSaveAll, kCloseAll}) {
    // Separators go before the arrange, minimize, project and save groups.
    if (id == kCascade || id == kMinimizeAll || id == kCmdAddAllToProject || id == kSaveAll) menu.addSeparator();
    AddCommand(menu, CommandId(id));
  }
  menu.exec(global);
}

// ---------------------------------------------------------------- projects

// The title shows the current project's name with "Show Name".
void DocumentWindows::UpdateTitle() { window_.UpdateTitle(); }

// Returns true for every project id, even one that acts on nothing, and false for all other ids,
// which OnCommand then handles. The title and command states are updated only when the project
// data changed.
bool DocumentWindows::RunProjectCommand(unsigned id) {
  Workbench& bench = window_.Bench();
  ChildFrame* frame = window_.ActiveFrame();
  bool changed = false;
  if (id >= kCmdSelectProjectFirst && id <= kProjectLast) {
    changed = projects_.Select(std::int32_t(id - kCmdSelectProjectFirst));
  } else if (id >= kCmdProjectItemFirst && id <= kProjectItemLast) {
    const std::size_t i = id - kCmdProjectItemFirst;
    // An item index past the project's items opens nothing.
    if (i < projects_.Current().items.size())
      for (const std::string& file : ProjectItemFiles(projects_.Current().items[i])) window_.OpenDocumentFile(file);
    return true;
  } else {
    switch (id) {
      case kCmdNextProject: changed = projects_.SelectNext(); break;
      case kCmdPreviousProject: changed = projects_.SelectPrevious(); break;
      case kCmdAddToProject:
        if (frame) changed = projects_.Add(frame->Session().Doc().PathName());
        break;
      case kCmdRemoveFromProject:
        if (frame) changed = projects_.Remove(frame->Session().Doc().PathName());
        break;
      case kCmdAddAllToProject: {
        std::vector<std::string> paths;
        for (CMyEditDoc* d : bench.Documents())
          if (!d->PathName().empty()) paths.push_back(d->PathName());
        changed = projects_.AddAll(paths) > 0;
        break;
      }
      case kCmdLoadProject: {
        if (bench.Count() > 0) {
          // With documents open, Cancel stops the load; Yes saves all and closes all, and stops if
          // any close is refused; No keeps the open documents and opens the project's files as
          // well.
          const Answer a = AskCloseAllBeforeLoadingProject();
          if (a == Answer::Cancel) return true;
          if (a == Answer::Yes) {
            DocumentEnvironment env = bench.Environment();
            SaveAll(bench, true, env.save);
            if (!bench.CloseAll()) return true;
          }
        }
        for (const std::string& file : projects_.FilesToOpen()) window_.OpenDocumentFile(file);
        return true;
      }
      case kCmdCloseProject:
        for (ChildFrame* f : FramesInTabOrder())
          if (projects_.Covers(f->Session().Doc().PathName())) bench.Close(f->Session());
        return true;
      default: return false;
    }
  }
  if (changed) {
    UpdateTitle();
    window_.RequestCommandUpdate();
  }
  return true;
}

// ---------------------------------------------------------------- full screen

void DocumentWindows::SetFullScreen(bool on) {
  // Repeating the current mode does nothing, so the stored geometry and toolbar states are not
  // overwritten.
  if (on == fullScreen_) return;
  Toolbars& bars = window_.Bars();
  if (on) {
    // The normal toolbar layout and the window's geometry are saved before the full-screen layout
    // is brought in.
    bars.SaveState(false);
    normalGeometry_ = window_.saveGeometry();
    bars.RestoreState(true);
    // Only the client area stays on the screen; every key still works.
    window_.menuBar()->hide();
    window_.showFullScreen();
  } else {
    // The reverse order: the full-screen layout is stored, then the normal one is brought back.
    bars.SaveState(true);
    bars.RestoreState(false);
    window_.menuBar()->show();
    window_.showNormal();
    // The placement before, maximized too.
    window_.restoreGeometry(normalGeometry_);
  }
  fullScreen_ = on;
  window_.RequestCommandUpdate();
}

// Returns whether the window was in full screen, after leaving it; leftForClose_ keeps the same
// answer.
bool DocumentWindows::LeaveFullScreenForClose() {
  leftForClose_ = fullScreen_;
  SetFullScreen(false);
  return leftForClose_;
}

}  // namespace kastrell
