// The window list (dialog 246): every open document window in tab order, to
// activate, save, close, tile, reorder, sort and copy the names of, or, for
// another command, to choose documents or their files from. What the
// buttons do to the windows is the owner's (WindowListActions); the list's
// rules are side/WindowListModel's.
#pragma once
#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "side/WindowListModel.h"

class QCheckBox;
class QListWidget;
class QPushButton;

namespace kastrell {

struct WindowListActions {
  std::function<std::vector<WindowListEntry>()> entries;  // one per tab, in tab order
  std::function<int()> currentTab;
  std::function<void(int tab)> activate;  // restored when minimized
  std::function<void(const std::vector<int>& tabs)> save;
  std::function<void(const std::vector<int>& tabs)> close;
  // The chosen windows shown and tiled, the others minimized.
  std::function<void(const std::vector<int>& tabs, bool horizontal)> tile;
  // OK in full mode after a move or Arrange: order[k] is the tab at k.
  std::function<void(const std::vector<int>& order)> reorder;
  // The files of the chosen documents; a document without one, or a remote
  // one while createLocal is on, gives a temporary copy.
  std::function<std::vector<std::string>(const std::vector<int>& tabs, bool createLocal)> paths;
  // Whether remote files can take an upload (the upload button).
  std::function<bool()> uploadAvailable = [] { return false; };
};

struct WindowListResult {
  bool ok = false;
  std::vector<int> tabs;            // choose mode
  std::vector<std::string> paths;   // file mode and Upload
};

class WindowListDialog final : public QDialog {
  Q_OBJECT

 public:
  // Control ids of the dialog.
  enum Button { Activate, Ok, Save, CloseWindow, TileHorizontally, TileVertically, MoveUp, MoveDown, Upload,
                Arrange, CopyNames, Cancel, kButtonCount };

  WindowListDialog(WindowListMode mode, WindowListActions actions, QWidget* parent = nullptr);
  ~WindowListDialog() override;

  QListWidget* List() const { return list_; }
  QPushButton* ButtonOf(Button b) const { return buttons_[b]; }
  QCheckBox* CreateLocal() const { return createLocal_; }
  const WindowListResult& Result() const { return result_; }
  const WindowListModel& Model() const { return model_; }
  // The chosen positions, rising.
  std::vector<int> Chosen() const;

  void done(int r) override;

 private:
  void Refill(const std::vector<int>& choose, int focus);
  void ShowModel(const std::vector<int>& choose, int focus);
  void OnOk();
  void OnMove(bool up);
  void CollectPaths(bool closeWhenEmpty);
  int FocusPosition() const;

  WindowListMode mode_;
  WindowListActions actions_;
  WindowListModel model_;
  WindowListResult result_;
  QListWidget* list_;
  QPushButton* buttons_[kButtonCount] = {};
  QCheckBox* createLocal_ = nullptr;
  QSize initialSize_;
};

// Shows the dialog modally; the rectangle of the last one comes back clamped
// to the screens and is kept in "Install" / "Window List".
WindowListResult ShowWindowList(QWidget* parent, WindowListMode mode, const WindowListActions& actions);

}  // namespace kastrell
