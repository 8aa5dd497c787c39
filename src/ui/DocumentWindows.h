// The document windows as the user moves between them: the tab list and the
// selector strip that shows it, the window menu, the window list, the
// window commands (next and previous with the Ctrl+Tab cycle, last visited,
// find, arrange, minimize and restore, close all and close others), the
// main window's on-top, translucent and full-screen modes, and the project
// button and menus. The tab order is the workbench's document order: a move
// in the strip or the window list reorders both.
#pragma once
#include <QByteArray>
#include <QObject>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "app/CommandTarget.h"
#include "app/Projects.h"
#include "app/WindowCommands.h"
#include "app/Workbench.h"
#include "side/SelectorLayout.h"
#include "side/TabList.h"
#include "ui/WindowListDialog.h"

class QMenu;
class QMenuBar;
class QMdiSubWindow;
class QToolBar;

namespace kastrell {

class ChildFrame;
class DocumentSelector;
class MainWindow;

class DocumentWindows final : public QObject, public WorkbenchObserver, public DocumentHooks {
  Q_OBJECT

 public:
  // Makes the selector's bar (docked at its side); call before the bars'
  // saved arrangement is restored.
  explicit DocumentWindows(MainWindow& window);
  ~DocumentWindows() override;

  // Once the menus and the fonts exist: the window and project menus fill
  // themselves when they open; the selector takes its font slot.
  void Attach(QMenuBar* bar);

  const TabList& Tabs() const { return tabs_; }
  DocumentSelector* Selector() const { return selector_; }
  QToolBar* SelectorBar() const { return bar_; }
  Projects& Project() { return projects_; }
  // The frames in tab order.
  std::vector<ChildFrame*> FramesInTabOrder() const;
  ChildFrame* FrameAt(int tab) const;

  // Activates the window of a tab (restored when minimized).
  void ActivateTab(int tab);
  // Moves a tab (the strip's drop); the workbench follows.
  void MoveTab(int from, int to);
  // Puts the tabs in a new order (order[k]: the tab that goes to k).
  void ReorderTabs(const std::vector<int>& order);

  bool OnCommand(CommandId id);
  std::optional<CommandState> UpdateCommand(CommandId id) const;

  // The selector's settings changed (the settings page's OK): written,
  // docked at its side and laid out again.
  void ApplySelectorSettings(const SelectorSettings& s);
  // The window list in a mode (choose: for the multi-document commands;
  // file: for a tool's "$(WindowList)").
  WindowListResult ShowWindowList(WindowListMode mode);

  // Full-screen mode.
  bool FullScreen() const { return fullScreen_; }
  void SetFullScreen(bool on);
  // Leaves full-screen mode before the window closes; tells whether it was on.
  bool LeaveFullScreenForClose();
  bool LeftFullScreenForClose() const { return leftForClose_; }
  bool AlwaysOnTop() const { return onTop_; }
  bool Translucent() const { return translucent_; }

  // Ends a Ctrl+Tab cycle (Ctrl released, the window deactivated).
  void EndCycle();

  // ---- WorkbenchObserver
  void DocumentAdded(const std::shared_ptr<DocumentSession>& session) override;
  void ActiveChanged(DocumentSession* session) override;
  void DocumentRemoved(DocumentSession& session) override;
  // ---- DocumentHooks: a new name or read-only state shows in the tab.
  void UpdateTab(CMyEditDoc& doc) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void RefreshTab(ChildFrame& frame);
  void FillWindowMenu(QMenu* menu);
  void FillProjectMenu(QMenu* menu);
  void FillSelectProjectMenu(QMenu* menu);
  QMenu* ProjectButtonMenu();
  void ShowTabMenu(const QPoint& global);
  void ShowStripMenu(const QPoint& global);
  void AddCommand(QMenu& menu, CommandId id, const QString& text = {});
  bool RunProjectCommand(unsigned id);
  void CloseAll();
  void CloseOthers();
  void FindWindowByName();
  void Tile(const std::vector<int>& tabs, bool horizontal);
  void ArrangeIcons();
  QMdiSubWindow* ActiveSub() const;
  void DockSelector();
  void SetSelectorFont();
  WindowListActions ListActions();
  std::vector<std::string> PathsOf(const std::vector<int>& tabs, bool createLocal);
  void UpdateTitle();

  MainWindow& window_;
  TabList tabs_;
  DocumentSelector* selector_ = nullptr;
  QToolBar* bar_ = nullptr;
  std::map<const DocumentSession*, ChildFrame*> frames_;
  WindowCycle cycle_;
  Projects projects_;
  QMenu* windowMenu_ = nullptr;
  QAction* closeAllAction_ = nullptr;
  std::vector<QAction*> windowItems_;  // the window menu's own entries, rebuilt when it opens
  bool fullScreen_ = false, leftForClose_ = false, onTop_ = false, translucent_ = false;
  QByteArray normalGeometry_;
  bool filterOrdered_ = false;
};

}  // namespace kastrell
