// The output window in Qt: a dock at the bottom of the main window whose view
// paints the OutputWindow model's lines (only the rows on screen are drawn,
// so a million lines cost nothing to add). Up, Down, Page Up, Page Down,
// Home and End (with Ctrl: the first and last line) move the current line,
// Enter and a double-click jump from it, the wheel scrolls, and the context
// menu holds the output window's commands.
#pragma once
#include <QAbstractScrollArea>
#include <QDockWidget>
#include <cstdint>
#include <functional>

#include "platform/CommandId.h"
#include "tools/OutputWindow.h"

namespace kastrell {

class OutputView final : public QAbstractScrollArea {
 public:
  OutputView(OutputWindow& window, QWidget* parent);
  std::function<void()> jump;  // Enter, a double-click

  // The model added lines, or lost them all: the scroll ranges follow, and
  // while no line is current the view follows the end.
  void LinesChanged();
  // Shows the model's current line.
  void ShowCurrent();
  void SetTabSize(int tab);
  // The lines the view knows of.
  std::size_t ShownLines() const { return shown_; }
  int FirstVisibleLine() const;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;

 private:
  int RowHeight() const;
  int VisibleRows() const;
  long LineAt(int y) const;
  void UpdateRanges();

  OutputWindow& window_;
  std::size_t shown_ = 0;
  std::size_t widestUnits_ = 0;  // the longest line seen, in units (tabs expanded)
  int tab_ = 4;
};

class OutputDock final : public QDockWidget {
 public:
  // runCommand: a command of the context menu, routed as the main menu's.
  OutputDock(OutputWindow& window, std::function<void(CommandId)> runCommand, QWidget* parent);
  OutputView* List() const { return view_; }
  // Whether a context command is enabled now.
  std::function<bool(CommandId)> enabled;
  void SetTabSize(int tab) { view_->SetTabSize(tab); }
  // The "Output window" colour slot (0x00BBGGRR); the current line is drawn
  // highlighted while the view has the focus, else on the button colour.
  void SetColours(std::uint32_t foreground, std::uint32_t background);

 private:
  OutputView* view_;
};

}  // namespace kastrell
