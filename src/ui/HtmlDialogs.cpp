/*
 * Implements the two HTML bar pickers. TableGridPicker is a popup frame that Pick shows at a
 * global point and then blocks in a local event loop until Finish emits finished. Mouse moves and
 * arrow keys go through Cover, which updates the covered corner and the label and calls Grow to
 * enlarge the grid within the screen. SpecialCharacterDialog lays the entity table out in a fixed
 * grid of read-only cells, each remembering its table index so that Chosen can map the current
 * cell back to an entity name.
 */
#include "ui/HtmlDialogs.h"

#include <QEventLoop>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "app/ToolbarLayout.h"
#include "html/EntityTable.h"
#include "ui/UiText.h"

namespace kastrell {

namespace {

constexpr unsigned kTableSizeText = 20025;  // "%d 行 %d 列的表格"
constexpr unsigned kCancelText = 20024;     // "取消"
// Space in pixels between the frame's edge and the first cell on every side; mouse positions are
// shifted by it before being turned into cells.
constexpr int kMargin = 4;

}  // namespace

// ---------------------------------------------------------------- the table grid

TableGridPicker::TableGridPicker(QWidget* parent) : QFrame(parent, Qt::Popup) {
  setObjectName(QStringLiteral("tableGridPicker"));
  setFrameStyle(QFrame::Box | QFrame::Plain);
  // Mouse tracking makes mouseMoveEvent arrive with no button held, so hovering alone changes the
  // covered cells; strong focus lets the arrow keys reach keyPressEvent.
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  label_ = new QLabel(this);
  label_->setObjectName(QStringLiteral("tableGridLabel"));
  label_->setAlignment(Qt::AlignCenter);
  // Sizes the frame for the initial 4 × 5 grid; Cover(0, 0) then puts the cancel text in the
  // label.
  Grow(gridRows_, gridColumns_);
  Cover(0, 0);
}

QString TableGridPicker::LabelText() const { return label_->text(); }

void TableGridPicker::Grow(int rows, int columns) {
  // Never past the screen's edge.
  const QScreen* s = screen();
  // Without a screen the limit is taken from a 4096-pixel square at the origin. While hidden,
  // pos() is used, which for this top-level popup is the point Pick moved it to.
  const QRect avail = s ? s->availableGeometry() : QRect(0, 0, 4096, 4096);
  const QPoint origin = isVisible() ? mapToGlobal(QPoint(0, 0)) : pos();
  // Example: an available right edge of 1919 and an origin x of 1800 give (1919 - 1800 - 8) / 18 =
  // 6 columns at most; the max with 1 keeps at least one.
  const int maxColumns = std::max(1, (avail.right() - origin.x() - 2 * kMargin) / kCell);
  const int maxRows = std::max(1, (avail.bottom() - origin.y() - 2 * kMargin - 24) / kCell);
  // The upper bound is never below the initial 4 rows and 5 columns, so even near the screen's
  // edge the grid may reach that size.
  gridRows_ = std::clamp(rows, 1, std::max(maxRows, 4));
  gridColumns_ = std::clamp(columns, 1, std::max(maxColumns, 5));
  // Example: 5 columns make 5 × 18 + 8 = 98 pixels, widened to 140 so the label fits; the extra 24
  // pixels below the cells hold the 22-pixel label.
  const int w = gridColumns_ * kCell + 2 * kMargin;
  const int h = gridRows_ * kCell + 2 * kMargin;
  label_->setGeometry(0, h, std::max(w, 140), 22);
  setFixedSize(std::max(w, 140), h + 24);
  update();
}

void TableGridPicker::Cover(int rows, int columns) {
  rows_ = rows;
  columns_ = columns;
  if (rows > 0 && columns > 0) {
    // When the covered corner reaches the last row or column the grid grows one past it, so a free
    // row or column always lies under the pointer to move into. Example: a 4 × 5 grid covered to 4
    // × 2 grows to 5 × 5.
    if (rows >= gridRows_ || columns >= gridColumns_)
      Grow(std::max(gridRows_, rows + (rows >= gridRows_ ? 1 : 0)),
           std::max(gridColumns_, columns + (columns >= gridColumns_ ? 1 : 0)));
    // "%d 行 %d 列的表格": the rows, then the columns.
    QString text = UiText(kTableSizeText);
    // Each %d is filled in order, rows first; a text with fewer placeholders simply leaves the
    // remaining numbers out.
    for (int n : {rows, columns}) {
      const int at = text.indexOf(QStringLiteral("%d"));
      if (at >= 0) text.replace(at, 2, QString::number(n));
    }
    label_->setText(text);
  } else {
    label_->setText(UiText(kCancelText));
  }
  update();
}

void TableGridPicker::paintEvent(QPaintEvent* e) {
  QFrame::paintEvent(e);
  QPainter p(this);
  const QPalette& pal = palette();
  for (int r = 0; r < gridRows_; ++r) {
    for (int c = 0; c < gridColumns_; ++c) {
      // Cells are drawn 2 pixels smaller than kCell, leaving a gap between neighbours; those
      // inside the covered corner use the highlight colour.
      const QRect cell(kMargin + c * kCell, kMargin + r * kCell, kCell - 2, kCell - 2);
      const bool covered = r < rows_ && c < columns_;
      p.fillRect(cell, covered ? pal.color(QPalette::Highlight) : pal.color(QPalette::Base));
      p.setPen(pal.color(QPalette::Mid));
      p.drawRect(cell);
    }
  }
}

void TableGridPicker::mouseMoveEvent(QMouseEvent* e) {
  // Left of or above the grid: nothing is covered; past its right or bottom
  // edge the grid grows under the pointer.
  const QPoint at = e->position().toPoint() - QPoint(kMargin, kMargin);
  // Example: a pointer at (45, 30) becomes (41, 26) after the margin, covering 26 / 18 + 1 = 2
  // rows and 41 / 18 + 1 = 3 columns.
  if (at.x() < 0 || at.y() < 0) Cover(0, 0);
  else Cover(at.y() / kCell + 1, at.x() / kCell + 1);
}

void TableGridPicker::mouseReleaseEvent(QMouseEvent* e) {
  // Releasing outside the frame cancels; inside, it accepts only when at least one cell is
  // covered.
  if (!rect().contains(e->position().toPoint())) {
    Finish(false);
    return;
  }
  Finish(rows_ > 0 && columns_ > 0);
}

void TableGridPicker::keyPressEvent(QKeyEvent* e) {
  // r and c are at least 1, so the first arrow from nothing covered gives 1 × 1 (Right and Down
  // add nothing while that side is 0), and Left or Up never go below 1.
  const int r = std::max(rows_, 1), c = std::max(columns_, 1);
  switch (e->key()) {
    case Qt::Key_Right: Cover(r, c + (columns_ > 0 ? 1 : 0)); return;
    case Qt::Key_Left: Cover(r, std::max(1, c - 1)); return;
    case Qt::Key_Down: Cover(r + (rows_ > 0 ? 1 : 0), c); return;
    case Qt::Key_Up: Cover(std::max(1, r - 1), c); return;
    case Qt::Key_Return:
    case Qt::Key_Enter: Finish(rows_ > 0 && columns_ > 0); return;
    case Qt::Key_Escape: Finish(false); return;
    default: QFrame::keyPressEvent(e);
  }
}

void TableGridPicker::hideEvent(QHideEvent* e) {
  QFrame::hideEvent(e);
  // Closed by a click outside (the popup's own rule): cancelled.
  if (!done_) Finish(false);
}

void TableGridPicker::Finish(bool accepted) {
  if (done_) return;
  // done_ is set before hide() so the hideEvent that hide causes does not finish again, and
  // further calls emit finished only once per Pick.
  done_ = true;
  accepted_ = accepted;
  hide();
  Q_EMIT finished();
}

std::optional<std::pair<int, int>> TableGridPicker::Pick(const QPoint& at) {
  // Flags are reset for this pick; Grow after move recomputes the screen limits from the new
  // position.
  done_ = accepted_ = false;
  move(at);
  Grow(gridRows_, gridColumns_);
  show();
  setFocus();
  QEventLoop loop;
  connect(this, &TableGridPicker::finished, &loop, &QEventLoop::quit);
  // If finished was already emitted while showing, exec is skipped, since that quit came before
  // the loop and it would otherwise wait for a signal done_ no longer lets through.
  if (!done_) loop.exec();
  if (!accepted_) return std::nullopt;
  // The result is the covered corner as it stood when Finish ran.
  return std::make_pair(rows_, columns_);
}

// ---------------------------------------------------------------- special characters

SpecialCharacterDialog::SpecialCharacterDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("specialCharacterDialog"));
  setWindowTitle(ToQString(CommandLabel(CommandId(32860))));
  // Ceiling division: 23 entries in 10 columns give (23 + 9) / 10 = 3 rows, the last 7 cells left
  // as padding.
  const int rows = (kEntityCount + kColumns - 1) / kColumns;
  grid_ = new QTableWidget(rows, kColumns, this);
  grid_->setObjectName(QStringLiteral("specialCharacterGrid"));
  grid_->horizontalHeader()->hide();
  grid_->verticalHeader()->hide();
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->setSelectionMode(QAbstractItemView::SingleSelection);
  grid_->setTabKeyNavigation(false);
  QFont big = grid_->font();
  big.setPointSizeF(big.pointSizeF() * 1.5);
  grid_->setFont(big);
  // Cells are square, the enlarged font's line height plus 12 pixels.
  const int side = QFontMetrics(big).height() + 12;
  for (int k = 0; k < kEntityCount; ++k) {
    auto* item = new QTableWidgetItem(QString(QChar(kEntityTable[k].character)));
    item->setTextAlignment(Qt::AlignCenter);
    item->setToolTip(QString::fromStdU16String(std::u16string(kEntityTable[k].name)));
    // The table index kept in UserRole is how Chosen maps the current cell back to its entity
    // name.
    item->setData(Qt::UserRole, k);
    grid_->setItem(k / kColumns, k % kColumns, item);
  }
  for (int k = kEntityCount; k < rows * kColumns; ++k) {
    auto* empty = new QTableWidgetItem();
    // Padding cells are neither enabled nor selectable, so double clicks on them are ignored and
    // Chosen returns an empty view for them.
    empty->setFlags(Qt::NoItemFlags);
    grid_->setItem(k / kColumns, k % kColumns, empty);
  }
  for (int c = 0; c < kColumns; ++c) grid_->setColumnWidth(c, side);
  for (int r = 0; r < rows; ++r) grid_->setRowHeight(r, side);
  grid_->setFixedSize(side * kColumns + 4, side * rows + 4);
  // Starting on the first cell means OK or Enter choose something even without a click.
  grid_->setCurrentCell(0, 0);
  connect(grid_, &QTableWidget::itemDoubleClicked, this, [this](QTableWidgetItem* item) {
    if (item->flags() & Qt::ItemIsEnabled) accept();
  });
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(grid_);
  layout->addWidget(OkCancelButtons(*this));
  grid_->setFocus();
}

std::u16string_view SpecialCharacterDialog::Chosen() const {
  const QTableWidgetItem* item = grid_->currentItem();
  // An empty view when nothing is current or the current cell is padding.
  if (!item || !(item->flags() & Qt::ItemIsEnabled)) return {};
  return kEntityTable[item->data(Qt::UserRole).toInt()].name;
}

}  // namespace kastrell
