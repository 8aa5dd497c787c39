// The toolbars: the standard and user bars of the main window and the HTML
// bar of every text child window, each a CFlatToolBar whose buttons come from
// its layout (app/ToolbarLayout). Buttons run their command through the main
// window's route, take their enabled and checked states from the same
// update pass as the menus, show the command's prompt in the status bar
// while the pointer is on them, and a drop-down button opens its menu on a
// press, never running its command. The arrangement of the bars is kept in
// the per-user values between runs.
#pragma once
#include <QToolBar>
#include <QToolButton>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "app/CommandTarget.h"
#include "app/ToolbarLayout.h"

class QMenu;

namespace kastrell {

class ChildFrame;
class MainWindow;

// One button of a bar: the catalogue index it shows and its command.
class FlatButton final : public QToolButton {
  Q_OBJECT

 public:
  FlatButton(int index, QWidget* parent);
  int Index() const { return index_; }
  CommandId Command() const { return ButtonCommand(index_); }
  std::function<QString(CommandId)> tooltipOf;
  std::function<void(std::optional<CommandId>)> hovered;  // nullopt: the pointer left

 protected:
  bool event(QEvent* e) override;

 private:
  int index_;
};

class CFlatToolBar final : public QToolBar {
  Q_OBJECT

 public:
  // toolbar: kStandardToolbar, kHtmlToolbar or kUserToolbar; the object name
  // is the bar id, under which the window keeps the bar's place.
  CFlatToolBar(int toolbar, QWidget* parent);
  int Toolbar() const { return toolbar_; }
  // One button per entry (a repeated entry gets a button of its own), the
  // separators as stored. A drop-down command's button gets menuOf's menu.
  // Docked left or right with doubleColumn on, the buttons go two to a row.
  void SetButtons(const ToolbarLayout& layout);
  std::vector<FlatButton*> Buttons() const;

  std::function<void(CommandId)> run;
  std::function<QMenu*(CommandId)> menuOf;
  std::function<QString(CommandId)> tooltipOf;
  std::function<void(std::optional<CommandId>)> hovered;
  std::function<bool()> doubleColumn;
  // Each button's state as the route gives it.
  void UpdateStates(const std::vector<CommandTarget*>& route);

 private:
  FlatButton* MakeButton(int index, QWidget* parent);
  int toolbar_;
  ToolbarLayout layout_;
};

class Toolbars final : public QObject {
  Q_OBJECT

 public:
  // Makes the standard bar (docked at the top, under the menu bar) and the
  // user bar (hidden), then restores the saved arrangement.
  explicit Toolbars(MainWindow& window);

  CFlatToolBar* Bar(int toolbar) const;
  // The HTML bar of a child window, made hidden at the top of it (its
  // visibility belongs to the HTML tools).
  CFlatToolBar* AddHtmlBar(ChildFrame& frame);
  static CFlatToolBar* HtmlBarOf(const ChildFrame& frame);

  // 59392 and 33043 show or hide their bars; 33146, 33139 and 33183 open
  // their menus at the pointer (a key bound to them).
  bool OnCommand(CommandId id);
  std::optional<CommandState> UpdateCommand(CommandId id) const;
  void UpdateStates(const std::vector<CommandTarget*>& route);
  // Every bar takes the program's current layouts again.
  void Relayout();

  // "ToolBars\ToolBar State" / "State" of the per-user values; the
  // full-screen arrangement is "ToolBars\ToolBar State FS" (a missing one
  // keeps the bars as they are).
  void SaveState(bool fullScreen = false);
  void RestoreState(bool fullScreen = false);

  // The tooltip of a command's button.
  QString Tooltip(CommandId id) const;
  // The menu a drop-down command's button opens; null when it has none here.
  QMenu* MenuOf(CommandId id) const;

 private:
  void Connect(CFlatToolBar* bar);
  void ShowPrompt(std::optional<CommandId> id);
  void ShowContextMenu(const QPoint& global);
  void DefaultArrangement();

  MainWindow& window_;
  CFlatToolBar* standard_;
  CFlatToolBar* user_;
  std::map<CommandId, QMenu*> menus_;  // the drop-down commands' menus
};

}  // namespace kastrell
