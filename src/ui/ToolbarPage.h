// The toolbar page (dialog 229): a toolbar's list of buttons and a
// category's list, the buttons that move buttons between and within them,
// and drag and drop from either list into the toolbar list. It edits working
// copies of the three layouts; Apply keeps them in the main settings file and
// re-lays every bar. Until the preferences dialog holds it, the page is a
// dialog of its own with OK, Cancel and Apply.
#pragma once
#include <QDialog>
#include <QListWidget>
#include <functional>

#include "app/ToolbarLayout.h"

class QComboBox;
class QPushButton;

namespace kastrell {

class MainWindow;

// The drag payload's type: the label, a line feed, the index and a 0, as UTF-16.
inline constexpr char kButtonMimeType[] = "application/x-kastrell-toolbar-button";

// Writes the layouts to the main settings file, reads them back as the
// program's and re-lays the bars; false (after the file's message) when the
// file could not be written.
bool ApplyToolbarLayouts(MainWindow& window, const ToolbarLayouts& layouts);
void RunToolbarPage(MainWindow& window);

// A list of buttons (catalogue indexes and separators) that starts drags
// with the payload; the toolbar list also takes drops from the page's lists.
class ButtonList final : public QListWidget {
  Q_OBJECT

 public:
  explicit ButtonList(QWidget* parent);
  void Fill(const ToolbarLayout& items);
  int ButtonAt(int row) const;
  // The page's lists whose drags this one takes (none: it takes no drops).
  std::vector<const ButtonList*> sources;
  // A drop: the button, its source list and row, and the row it goes before.
  std::function<void(int button, const ButtonList* from, int fromRow, int row)> dropped;

 protected:
  void startDrag(Qt::DropActions actions) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dragMoveEvent(QDragMoveEvent* e) override;
  void dropEvent(QDropEvent* e) override;

 private:
  bool Accepts(const QDropEvent* e) const;
  // Accepts a drag of this page as a move, or ignores it; false when ignored.
  bool Take(QDropEvent* e) const;
  int RowUnder(const QPoint& pos) const;
};

class ToolbarPage final : public QDialog {
  Q_OBJECT

 public:
  // apply: keeps the copies (OK and Apply); false when they could not be kept.
  ToolbarPage(ToolbarLayouts current, std::function<bool(const ToolbarLayouts&)> apply, QWidget* parent);

  ToolbarPageModel& Model() { return model_; }
  ButtonList* ToolbarList() const { return toolbarList_; }
  ButtonList* CategoryList() const { return categoryList_; }
  void ChooseToolbar(int toolbar);
  void ChooseCategory(int category);
  void Add();
  void Remove();
  void MoveUp();
  void MoveDown();
  void Reset();
  bool Apply();

 private:
  // Shows the shown copy again with `row` selected.
  void Refill(int row);

  ToolbarPageModel model_;
  std::function<bool(const ToolbarLayouts&)> apply_;
  QComboBox* toolbars_;
  QComboBox* categories_;
  ButtonList* toolbarList_;
  ButtonList* categoryList_;
  QPushButton* applyButton_ = nullptr;
};

}  // namespace kastrell
