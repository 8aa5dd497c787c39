/*
 * Edits the toolbar layouts in a ToolbarPageModel working copy and hands them to the apply
 * callback on OK or Apply. ButtonList serves both lists: the category list only starts drags, and
 * the toolbar list takes drops from the page's two lists. The payload is the button written as raw
 * UTF-16 bytes under kButtonMimeType. A drop never lets Qt move an item; it reports the button,
 * the source list and both rows to the page. The page changes the model and then calls Refill, the
 * one place that redraws the toolbar list and sets Apply from the model's Changed state.
 */
#include "ui/ToolbarPage.h"

#include <QComboBox>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstring>

#include "app/IniFiles.h"
#include "app/IniStore.h"
#include "platform/Interaction.h"
#include "platform/PlatformInteraction.h"
#include "platform/Utf.h"
#include "ui/MainWindow.h"
#include "ui/ToolbarImages.h"
#include "ui/Toolbars.h"
#include "ui/UiText.h"

namespace kastrell {

// The program's layouts are reloaded from the buffer only after a successful write, and only then
// is the buffer closed to the file. A missing buffer, a failed write or a failed close all show
// the same Stop message naming the path and skip the relayout.
bool ApplyToolbarLayouts(MainWindow& window, const ToolbarLayouts& layouts) {
  const std::string path = IniPath(kMainIni);
  std::unique_ptr<IniBuffer> ini = IniStore::Open(path);
  const bool written = ini && WriteToolbarLayouts(ini.get(), layouts);
  if (written) LoadToolbarLayouts(ini.get());
  if (!written || !IniStore::Close(std::move(ini), path)) {
    UserInteraction().Message(ids::kFileOperationFailed,
                              FormatString("%s\n%s", {LoadString(ids::kFileOperationFailed), path}), Buttons::Ok,
                              Icon::Stop);
    return false;
  }
  window.Bars().Relayout();
  return true;
}

// The apply callback holds the window by reference; exec blocks until the dialog closes, so every
// call happens while the window lives.
void RunToolbarPage(MainWindow& window) {
  ToolbarPage page(AppToolbarLayouts(), [&window](const ToolbarLayouts& l) { return ApplyToolbarLayouts(window, l); },
                   &window);
  page.exec();
}

// ---------------------------------------------------------------- ButtonList

namespace {

std::optional<int> ButtonOfDrop(const QMimeData* data) {
  const QByteArray bytes = data ? data->data(QString::fromLatin1(kButtonMimeType)) : QByteArray();
  // Read as UTF-16 code units: an odd trailing byte is dropped by the division, and a null MIME
  // object or absent format gives an empty string for ParseButtonPayload to reject.
  std::u16string payload(std::size_t(bytes.size()) / 2, u'\0');
  std::memcpy(payload.data(), bytes.constData(), payload.size() * 2);
  return ParseButtonPayload(payload);
}

}  // namespace

ButtonList::ButtonList(QWidget* parent) : QListWidget(parent) {
  // Each row as tall as a bar's button: its picture, then its label.
  setIconSize(QSize(16, 16));
  setUniformItemSizes(true);
  setDragEnabled(true);
  setDragDropMode(QAbstractItemView::DragDrop);
  setDropIndicatorShown(true);
  setAutoScroll(true);
  setAutoScrollMargin(8);
  setSelectionMode(QAbstractItemView::SingleSelection);
}

void ButtonList::Fill(const ToolbarLayout& items) {
  clear();
  for (int button : items) {
    // Separators get no picture. Each row keeps its catalogue index, or the separator value, in
    // Qt::UserRole for ButtonAt, and the list shows the drawn picture rather than the theme's.
    auto* item = new QListWidgetItem(button == kSeparatorEntry ? QIcon() : DrawnButtonIcon(button),
                                     ToQString(ButtonLabel(button)), this);
    item->setData(Qt::UserRole, button);
    item->setSizeHint(QSize(0, 22));
  }
}

int ButtonList::ButtonAt(int row) const {
  const QListWidgetItem* it = item(row);
  // A row past either end reads as a separator.
  return it ? it->data(Qt::UserRole).toInt() : kSeparatorEntry;
}

void ButtonList::startDrag(Qt::DropActions) {
  const int row = currentRow();
  if (row < 0) return;
  // The drag carries the current row, not the item under the cursor, and is offered only as a
  // move; ButtonOfDrop reverses this byte encoding.
  const std::u16string payload = ButtonPayload(ButtonAt(row));
  auto* data = new QMimeData;
  data->setData(QString::fromLatin1(kButtonMimeType),
                QByteArray(reinterpret_cast<const char*>(payload.data()), qsizetype(payload.size() * 2)));
  auto* drag = new QDrag(this);
  drag->setMimeData(data);
  drag->setPixmap(item(row)->icon().pixmap(16, 16));
  drag->exec(Qt::MoveAction);
}

bool ButtonList::Accepts(const QDropEvent* e) const {
  // Only drags that started on this page, with a payload that names a button.
  const auto* from = qobject_cast<const ButtonList*>(e->source());
  // The category list has an empty sources, so it refuses every drag; drags from other widgets or
  // programs have no ButtonList source and are refused too.
  if (!from || std::find(sources.begin(), sources.end(), from) == sources.end()) return false;
  return ButtonOfDrop(e->mimeData()).has_value();
}

int ButtonList::RowUnder(const QPoint& pos) const {
  const QModelIndex index = indexAt(pos);
  if (index.isValid()) return index.row();
  // An empty spot above the first row means the top; any other empty spot, say below three rows,
  // gives 3, the end.
  return pos.y() < 0 ? 0 : count();  // below the last row
}

bool ButtonList::Take(QDropEvent* e) const {
  if (!Accepts(e)) {
    e->ignore();
    return false;
  }
  e->setDropAction(Qt::MoveAction);
  e->accept();
  return true;
}

void ButtonList::dragEnterEvent(QDragEnterEvent* e) { Take(e); }

void ButtonList::dragMoveEvent(QDragMoveEvent* e) {
  if (!Take(e)) return;
  QListWidget::dragMoveEvent(e);  // the scrolling near the edges and the marker
  // Take runs again after the base handler, which may reset the event's action and acceptance, so
  // the drag stays an accepted move.
  Take(e);
}

void ButtonList::dropEvent(QDropEvent* e) {
  if (!Accepts(e)) {
    e->ignore();
    return;
  }
  const auto* from = qobject_cast<const ButtonList*>(e->source());
  const int button = *ButtonOfDrop(e->mimeData());
  // The list itself is refilled from the page's copy: Qt moves nothing.
  e->setDropAction(Qt::IgnoreAction);
  e->accept();
  // The source row is the source list's current row, the one startDrag dragged; `dropped` may be
  // unset, and then the drop does nothing.
  if (dropped) dropped(button, from, from->currentRow(), RowUnder(e->position().toPoint()));
}

// ---------------------------------------------------------------- ToolbarPage

ToolbarPage::ToolbarPage(ToolbarLayouts current, std::function<bool(const ToolbarLayouts&)> apply, QWidget* parent)
    : QDialog(parent),
      model_(std::move(current)),
      apply_(std::move(apply)),
      toolbars_(new QComboBox(this)),
      categories_(new QComboBox(this)),
      toolbarList_(new ButtonList(this)),
      categoryList_(new ButtonList(this)) {
  setWindowTitle(UiText(ids::kToolbarPageTitle));
  for (int i = 0; i < kToolbarCount; ++i) toolbars_->addItem(UiText(ToolbarNameId(i)));
  for (const ToolbarCategory& c : ToolbarCategories()) categories_->addItem(UiText(c.nameId));
  // Only the toolbar list takes drops: from itself, a reorder, or from the category list, a copy.
  toolbarList_->sources = {toolbarList_, categoryList_};
  categoryList_->setAcceptDrops(false);
  toolbarList_->dropped = [this](int button, const ButtonList* from, int fromRow, int row) {
    // The model turns the list row into its own drop row and returns the row to select after the
    // move or insert.
    const int at = model_.DropRow(row);
    Refill(from == toolbarList_ ? model_.DropMove(fromRow, at) : model_.DropCopy(button, at));
  };
  auto label = [this](unsigned id, QWidget* buddy) { return BuddyLabel(id, buddy, this); };
  auto* grid = new QGridLayout;
  grid->addWidget(label(ids::kToolbarPageBars, toolbars_), 0, 0);
  grid->addWidget(toolbars_, 1, 0);
  grid->addWidget(toolbarList_, 2, 0);
  grid->addWidget(label(ids::kToolbarPageButtons, categories_), 0, 2);
  grid->addWidget(categories_, 1, 2);
  grid->addWidget(categoryList_, 2, 2);
  auto* middle = new QVBoxLayout;
  auto button = [this, middle](unsigned id, void (ToolbarPage::*run)()) {
    auto* b = new QPushButton(UiText(id), this);
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this, run);
    middle->addWidget(b);
  };
  middle->addStretch(1);
  button(ids::kToolbarPageAdd, &ToolbarPage::Add);
  button(ids::kToolbarPageRemove, &ToolbarPage::Remove);
  button(ids::kToolbarPageUp, &ToolbarPage::MoveUp);
  button(ids::kToolbarPageDown, &ToolbarPage::MoveDown);
  button(ids::kToolbarPageReset, &ToolbarPage::Reset);
  middle->addStretch(1);
  grid->addLayout(middle, 2, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addWidget(OkCancelApplyButtons(*this, [this] { return Apply(); }, &applyButton_));
  // Apply starts disabled; after this, Refill turns it on and off from model_.Changed().
  applyButton_->setEnabled(false);
  connect(toolbars_, &QComboBox::currentIndexChanged, this, &ToolbarPage::ChooseToolbar);
  connect(categories_, &QComboBox::currentIndexChanged, this, &ToolbarPage::ChooseCategory);
  // Filled directly because the combo boxes emit currentIndexChanged only when the index actually
  // changes.
  ChooseToolbar(kStandardToolbar);
  ChooseCategory(0);
  resize(560, 420);
}

void ToolbarPage::ChooseToolbar(int toolbar) {
  // The guard sets the index only when it differs, so the signal's re-entry finds them equal and
  // stops there.
  if (toolbars_->currentIndex() != toolbar) toolbars_->setCurrentIndex(toolbar);
  model_.ChooseToolbar(toolbar);
  // Nothing is selected on a newly chosen bar.
  Refill(-1);
}

void ToolbarPage::ChooseCategory(int category) {
  if (categories_->currentIndex() != category) categories_->setCurrentIndex(category);
  categoryList_->Fill(CategoryItems(category));
}

void ToolbarPage::Refill(int row) {
  toolbarList_->Fill(model_.Shown());
  toolbarList_->setCurrentRow(row);
  applyButton_->setEnabled(model_.Changed());
}

void ToolbarPage::Add() {
  const int row = categoryList_->currentRow();
  if (row < 0) return;
  // The button goes in at the toolbar list's current row (-1 when none), as the model places it.
  Refill(model_.Add(categoryList_->ButtonAt(row), toolbarList_->currentRow()));
}

// Each edit passes the current row to the model and selects the row it returns.
void ToolbarPage::Remove() { Refill(model_.Remove(toolbarList_->currentRow())); }
void ToolbarPage::MoveUp() { Refill(model_.MoveUp(toolbarList_->currentRow())); }
void ToolbarPage::MoveDown() { Refill(model_.MoveDown(toolbarList_->currentRow())); }

void ToolbarPage::Reset() {
  model_.Reset();
  Refill(-1);
}

bool ToolbarPage::Apply() {
  // An unchanged model counts as kept. When apply_ fails, the changes stay pending and Apply stays
  // enabled. With no apply_, the copies are marked applied without being handed anywhere.
  if (!model_.Changed()) return true;
  if (apply_ && !apply_(model_.Copies())) return false;
  model_.MarkApplied();
  applyButton_->setEnabled(false);
  return true;
}

}  // namespace kastrell
