/*
 * Shows the document windows as a modal list backed by WindowListModel. List rows are model
 * positions, and model_.TabsAt turns positions into the tab indices that the owner's callbacks
 * take. Each button acts through actions_ and then redraws the rows with Refill or ShowModel so
 * they match the model again. The mode decides which buttons are visible and what OK does: Full
 * reorders and activates, File collects paths, and Choose returns the chosen tabs when the dialog
 * closes. Everything returned is gathered in result_, which Result() reads after exec.
 */
#include "ui/WindowListDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>
#include <algorithm>

#include "app/IniBuffer.h"
#include "app/IniFiles.h"
#include "app/UserValues.h"
#include "app/WindowPlacement.h"
#include "platform/StringIds.h"
#include "platform/Strings.h"
#include "ui/DialogPlacement.h"
#include "ui/UiText.h"

namespace kastrell {

namespace {


// Main ini section and key of the create-local check box, rewritten on each toggle and read when a
// File mode dialog opens.
constexpr std::u16string_view kOptions = u"Options";
constexpr std::u16string_view kCreateLocal = u"Create Local";

}  // namespace

WindowListDialog::WindowListDialog(WindowListMode mode, WindowListActions actions, QWidget* parent)
    : QDialog(parent), mode_(mode), actions_(std::move(actions)), list_(new QListWidget(this)) {
  setWindowTitle(UiText(mode == WindowListMode::Full ? ids::kWindowListTitle : ids::kChooseFilesTitle));
  setSizeGripEnabled(true);
  list_->setObjectName("1043");
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // Indexed by the Button enum, so this order must follow the enum's order.
  const unsigned texts[kButtonCount] = {ids::kWindowListActivate, ids::kWindowListOk, ids::kWindowListSave,
                                        ids::kWindowListCloseWindow, ids::kWindowListTileHorizontally,
                                        ids::kWindowListTileVertically, ids::kWindowListUp, ids::kWindowListDown,
                                        ids::kWindowListUpload, ids::kWindowListArrange, ids::kWindowListCopyNames,
                                        ids::kCancelButton};
  auto* buttons = new QVBoxLayout;
  for (int b = 0; b < kButtonCount; ++b) {
    buttons_[b] = new QPushButton(UiText(texts[b]), this);
    buttons_[b]->setAutoDefault(false);
    // Outside Full mode only the OK button is visible.
    buttons_[b]->setVisible(mode == WindowListMode::Full || b == Ok);
    buttons->addWidget(buttons_[b]);
  }
  buttons_[Ok]->setDefault(true);
  buttons->addStretch(1);
  if (mode == WindowListMode::File) {
    createLocal_ = new QCheckBox(UiText(ids::kWindowListCreateLocal), this);
    createLocal_->setChecked(GetIniInt(kMainIni, kOptions, kCreateLocal, 0) != 0);
    connect(createLocal_, &QCheckBox::toggled, this,
            [](bool on) { SetIniInt(kMainIni, kOptions, kCreateLocal, on ? 1 : 0); });
    buttons->addWidget(createLocal_);
  }
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(list_, 1);
  layout->addLayout(buttons);
  // Enabled only when the owner supplies the callback and it returns true; the default callback
  // returns false.
  buttons_[Upload]->setEnabled(actions_.uploadAvailable && actions_.uploadAvailable());

  connect(buttons_[Activate], &QPushButton::clicked, this, [this] {
    const std::vector<int> tabs = model_.TabsAt({FocusPosition()});
    if (!tabs.empty() && actions_.activate) actions_.activate(tabs.front());
  });
  connect(buttons_[Ok], &QPushButton::clicked, this, &WindowListDialog::OnOk);
  connect(list_, &QListWidget::itemDoubleClicked, this, &WindowListDialog::OnOk);
  connect(buttons_[Cancel], &QPushButton::clicked, this, &QDialog::reject);
  connect(buttons_[Save], &QPushButton::clicked, this, [this] {
    const std::vector<int> chosen = Chosen();
    if (actions_.save) actions_.save(model_.TabsAt(chosen));
    // The list is rebuilt from the owner's entries, keeping the same selection and focus.
    Refill(chosen, FocusPosition());
  });
  connect(buttons_[CloseWindow], &QPushButton::clicked, this, [this] {
    const int focus = FocusPosition();
    if (actions_.close) actions_.close(model_.TabsAt(Chosen()));
    // The closed rows are gone, so the list is rebuilt with nothing chosen; PositionAfterClose
    // then picks a row from the old focus and the new count, and a negative answer leaves nothing
    // selected.
    Refill({}, focus);
    const int p = PositionAfterClose(focus, list_->count());
    if (p >= 0) ShowModel({p}, p);
  });
  for (bool horizontal : {true, false})
    connect(buttons_[horizontal ? TileHorizontally : TileVertically], &QPushButton::clicked, this, [this, horizontal] {
      if (actions_.tile) actions_.tile(model_.TabsAt(Chosen()), horizontal);
    });
  connect(buttons_[MoveUp], &QPushButton::clicked, this, [this] { OnMove(true); });
  connect(buttons_[MoveDown], &QPushButton::clicked, this, [this] { OnMove(false); });
  // Alt+P and Alt+N press the move buttons.
  auto* up = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_P), this);
  auto* down = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_N), this);
  connect(up, &QShortcut::activated, this, [this] {
    // The shortcuts do nothing unless the move buttons are visible, which is only in Full mode.
    if (buttons_[MoveUp]->isVisible()) OnMove(true);
  });
  connect(down, &QShortcut::activated, this, [this] {
    if (buttons_[MoveDown]->isVisible()) OnMove(false);
  });
  connect(buttons_[Arrange], &QPushButton::clicked, this, [this] {
    model_.Arrange();
    // After sorting, the list is redrawn with no row chosen and no focus.
    ShowModel({}, -1);
  });
  connect(buttons_[CopyNames], &QPushButton::clicked, this, [this] {
    const std::string text = model_.CopyNames(Chosen());
    // An empty text is not copied, so the clipboard keeps its contents.
    if (!text.empty()) QGuiApplication::clipboard()->setText(ToQString(text));
  });
  // Upload needs at least one chosen row; with none it neither collects paths nor closes.
  connect(buttons_[Upload], &QPushButton::clicked, this, [this] { CollectPaths(false); });

  // The current tab's item is chosen.
  model_.Fill(actions_.entries ? actions_.entries() : std::vector<WindowListEntry>{});
  const int current = actions_.currentTab ? actions_.currentTab() : -1;
  // The current tab index is used directly as a row, since a fresh fill lists the tabs in tab
  // order; -1 or an index out of range leaves nothing chosen.
  if (current >= 0 && current < int(model_.Items().size())) ShowModel({current}, current);
  else ShowModel({}, -1);

  adjustSize();
  initialSize_ = size();
  // Half the natural width and the full natural height; max keeps the minimum width at least 1.
  setMinimumSize(std::max(1, initialSize_.width() / 2), initialSize_.height());
  // The last rectangle: its size, and its place kept on the screens.
  RestoreDialogRect(*this, PlacedDialog::WindowList);
}

WindowListDialog::~WindowListDialog() = default;

// Accept, reject and closing all end here, so the rectangle is saved on every way out.
void WindowListDialog::done(int r) {
  // The rectangle is kept for the next time.
  SaveDialogRect(*this, PlacedDialog::WindowList);
  result_.ok = r == QDialog::Accepted;
  // However the dialog was accepted, choose mode gives the chosen tabs.
  if (result_.ok && mode_ == WindowListMode::Choose) result_.tabs = model_.TabsAt(Chosen());
  QDialog::done(r);
}

// Walks every row, so positions come out rising.
std::vector<int> WindowListDialog::Chosen() const {
  std::vector<int> out;
  for (int i = 0; i < list_->count(); ++i)
    if (list_->item(i)->isSelected()) out.push_back(i);
  return out;
}

// The current row, else the first selected row, else -1.
int WindowListDialog::FocusPosition() const {
  const int row = list_->currentRow();
  if (row >= 0) return row;
  const std::vector<int> chosen = Chosen();
  return chosen.empty() ? -1 : chosen.front();
}

void WindowListDialog::ShowModel(const std::vector<int>& choose, int focus) {
  list_->clear();
  for (const WindowListItem& item : model_.Items()) list_->addItem(ToQString(item.text));
  // NoUpdate moves the focus without touching the selection, which the loop below sets explicitly;
  // positions outside the list are ignored.
  if (focus >= 0 && focus < list_->count()) list_->setCurrentRow(focus, QItemSelectionModel::NoUpdate);
  for (int p : choose)
    if (p >= 0 && p < list_->count()) list_->item(p)->setSelected(true);
}

void WindowListDialog::Refill(const std::vector<int>& choose, int focus) {
  // A changed order stays while the same windows are listed.
  const bool changed = model_.OrderChanged();
  const std::vector<int> order = model_.TabOrder();
  // A fresh model is filled from the owner again, and any saved order is applied on top of it.
  model_ = WindowListModel();
  model_.Fill(actions_.entries ? actions_.entries() : std::vector<WindowListEntry>{});
  if (changed) model_.SetOrder(order);
  ShowModel(choose, focus);
}

void WindowListDialog::OnMove(bool up) {
  const std::vector<int> moved = up ? model_.MoveUp(Chosen()) : model_.MoveDown(Chosen());
  // Focus follows the moved block's leading edge, the first row moving up and the last moving
  // down, so repeated presses keep the edge in view.
  const int focus = moved.empty() ? -1 : (up ? moved.front() : moved.back());
  ShowModel(moved, focus);
}

void WindowListDialog::CollectPaths(bool closeWhenEmpty) {
  const std::vector<int> chosen = Chosen();
  // With closeWhenEmpty false and nothing chosen, the dialog stays open; otherwise it accepts, and
  // paths stays empty when the owner gives no callback.
  if (chosen.empty() && !closeWhenEmpty) return;
  // createLocal_ exists only in File mode; elsewhere the flag is false.
  if (actions_.paths) result_.paths = actions_.paths(model_.TabsAt(chosen), createLocal_ && createLocal_->isChecked());
  accept();
}

void WindowListDialog::OnOk() {
  switch (mode_) {
    case WindowListMode::Choose: accept(); return;
    // OK in File mode closes even with nothing chosen.
    case WindowListMode::File: CollectPaths(true); return;
    case WindowListMode::Full: break;
  }
  // The focused tab is read in the old tab numbering, before any reorder is passed on.
  const std::vector<int> focus = model_.TabsAt({FocusPosition()});
  const std::vector<int> order = model_.TabOrder();
  if (model_.OrderChanged() && actions_.reorder) actions_.reorder(order);
  // The focused item's tab, wherever the new order put it.
  if (!focus.empty() && actions_.activate) {
    // After a reorder the old tab index is looked up in order; for example, with order {2,0,1} and
    // focused tab 0, find gives position 1, so activate(1).
    const int tab = model_.OrderChanged()
                        ? int(std::find(order.begin(), order.end(), focus.front()) - order.begin())
                        : focus.front();
    actions_.activate(tab);
  }
  accept();
}

WindowListResult ShowWindowList(QWidget* parent, WindowListMode mode, const WindowListActions& actions) {
  WindowListDialog dialog(mode, actions, parent);
  dialog.exec();
  // After Cancel, Result().ok is false and the lists are empty.
  return dialog.Result();
}

}  // namespace kastrell
