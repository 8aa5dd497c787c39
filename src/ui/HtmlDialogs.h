// The pickers of the HTML bar: the table grid (rows and columns chosen by
// pointer or keys) and the special-character dialog (the 70 characters of
// the entity table, their entity names as tooltips).
#pragma once
#include <QDialog>
#include <QFrame>
#include <optional>
#include <string_view>
#include <utility>

class QLabel;
class QTableWidget;

namespace kastrell {

// A popup grid of 18-pixel cells, 5 columns by 4 rows at first, growing while
// the pointer moves past its right or bottom edge (up to the screen's edge).
// The label under it names the table the covered cells make, or says
// "cancel" while the pointer is outside. The arrow keys move the covered
// corner, Enter or a click takes it, Escape or a click outside cancels.
class TableGridPicker final : public QFrame {
  Q_OBJECT

 public:
  static constexpr int kCell = 18;
  explicit TableGridPicker(QWidget* parent = nullptr);
  // Shows the picker with its top left corner at a global point and waits;
  // (rows, columns) or none when cancelled.
  std::optional<std::pair<int, int>> Pick(const QPoint& at);
  // The cells covered now (0 × 0: none) and the grid's size.
  std::pair<int, int> Covered() const { return {rows_, columns_}; }
  std::pair<int, int> GridSize() const { return {gridRows_, gridColumns_}; }
  QString LabelText() const;

 Q_SIGNALS:
  void finished();

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void hideEvent(QHideEvent* e) override;

 private:
  void Cover(int rows, int columns);
  void Grow(int rows, int columns);
  void Finish(bool accepted);
  int gridRows_ = 4, gridColumns_ = 5;
  int rows_ = 0, columns_ = 0;
  bool accepted_ = false, done_ = false;
  QLabel* label_;
};

// The 70 characters in a grid; Enter, a double click or OK chooses the
// current one.
class SpecialCharacterDialog final : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kColumns = 10;
  explicit SpecialCharacterDialog(QWidget* parent = nullptr);
  // The entity name of the chosen character (after Accepted).
  std::u16string_view Chosen() const;
  QTableWidget* Grid() const { return grid_; }

 private:
  QTableWidget* grid_;
};

}  // namespace kastrell
