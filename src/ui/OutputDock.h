// The output window in Qt: a dock at the bottom of the main window whose
// list shows the OutputWindow model's lines. Up, Down, Page Up, Page Down,
// Home and End (with Ctrl: the first and last line) move the current line,
// Enter and a double-click jump from it, the wheel scrolls, and the context
// menu holds the output window's commands.
#pragma once
#include <QAbstractListModel>
#include <QDockWidget>
#include <QListView>
#include <cstdint>
#include <functional>

#include "platform/CommandId.h"
#include "tools/OutputWindow.h"

namespace kastrell {

class OutputListModel final : public QAbstractListModel {
 public:
  explicit OutputListModel(OutputWindow& window, QObject* parent);
  int rowCount(const QModelIndex& parent) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  void LinesAdded();
  void Cleared();
  void SetTabSize(int tab) { tab_ = tab; }

 private:
  OutputWindow& window_;
  int shown_ = 0;  // the rows the view knows of
  int tab_ = 4;
};

class OutputList final : public QListView {
 public:
  explicit OutputList(QWidget* parent) : QListView(parent) {}
  std::function<void()> jump;  // Enter, a double-click

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
};

class OutputDock final : public QDockWidget {
 public:
  // runCommand: a command of the context menu, routed as the main menu's.
  OutputDock(OutputWindow& window, std::function<void(CommandId)> runCommand, QWidget* parent);
  // Whether a context command is enabled now.
  std::function<bool(CommandId)> enabled;
  OutputList* List() const { return list_; }
  OutputListModel* Model() const { return model_; }
  // Shows the model's current line in the list.
  void ShowCurrent();
  void SetTabSize(int tab);
  // The "Output window" colour slot (0x00BBGGRR); the current line is drawn
  // highlighted while the list has the focus, else on the button colour.
  void SetColours(std::uint32_t foreground, std::uint32_t background);

 private:
  OutputWindow& window_;
  OutputList* list_;
  OutputListModel* model_;
  bool syncing_ = false;
};

}  // namespace kastrell
