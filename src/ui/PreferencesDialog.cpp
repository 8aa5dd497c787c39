/*
 * Builds the preferences dialog from the page makers and keeps pages_ in step with the list's rows
 * and the stack's indexes, so one row number finds the title, the widget and the page's place.
 * Picking a row switches the stack and records the place in a function-local static, so the next
 * opening in this run starts there. Each page's edited callback re-polls every page to enable
 * Apply. OK and Apply share ApplyChanged, which validates every changed page before any of them
 * writes. The free functions route the four preferences commands and wrap one IniStore batch with
 * its error message.
 */
#include "ui/PreferencesDialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "app/FontSlots.h"
#include "app/IniStore.h"
#include "platform/MessageBoxes.h"
#include "platform/PlatformInteraction.h"
#include "platform/StringIds.h"
#include "platform/Strings.h"
#include "ui/ChildFrame.h"
#include "ui/FontsPage.h"
#include "ui/MainWindow.h"
#include "ui/ScreenFonts.h"
#include "ui/UiText.h"

namespace kastrell {

namespace {

constexpr CommandId kPreferences{12783}, kSetFont{33044}, kSetPrinterFont{33230}, kSelectorOptions{33249};
// These are the Fonts and Windows places listed in PreferencesPages.
constexpr int kFontsPlace = 60, kWindowsPlace = 80;

// The page last shown in this run; the next opening starts there.
int& LastPlace() {
  // Starts at 0, which no page uses, so on the first opening ShowPage falls back to the first row.
  static int place = 0;
  return place;
}

}  // namespace

PreferencesDialog::PreferencesDialog(MainWindow& window, int order) : QDialog(&window), window_(window) {
  setObjectName(QStringLiteral("preferencesDialog"));
  setWindowTitle(UiText(ids::kPreferencesTitle));
  list_ = new QListWidget(this);
  list_->setObjectName(QStringLiteral("preferencesPages"));
  stack_ = new QStackedWidget(this);
  for (const PreferencesPageEntry& entry : PreferencesPages()) {
    PreferencesPage* page = entry.make(window, stack_);
    // A page whose maker returns null is skipped; pages_, the stack and the list are appended
    // together, so their indexes stay equal.
    if (!page) continue;
    // Edited polls every page rather than the one that fired, so Apply turns off again once an
    // edit is undone.
    page->edited = [this] { Edited(); };
    pages_.emplace_back(entry.order, page);
    stack_->addWidget(page);
    list_->addItem(page->Title());
  }
  int widest = 0;
  for (int i = 0; i < list_->count(); ++i)
    widest = std::max(widest, list_->fontMetrics().horizontalAdvance(list_->item(i)->text()));
  // The list is as wide as its widest title plus a 32-pixel margin.
  list_->setFixedWidth(widest + 32);

  auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  QPushButton* ok = box->button(QDialogButtonBox::Ok);
  ok->setText(UiText(ids::kOkButton));
  ok->setObjectName(QStringLiteral("preferencesOk"));
  ok->setDefault(true);
  box->button(QDialogButtonBox::Cancel)->setText(UiText(ids::kCancelButton));
  apply_ = box->addButton(UiText(ids::kApplyButton), QDialogButtonBox::ApplyRole);
  apply_->setObjectName(QStringLiteral("preferencesApply"));
  // Apply starts off; Edited turns it on once a page reports a change.
  apply_->setEnabled(false);
  connect(box, &QDialogButtonBox::accepted, this, [this] {
    // The dialog closes only when every changed page validated and applied; otherwise it stays
    // open at the failing page.
    if (ApplyChanged()) accept();
  });
  connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(apply_, &QPushButton::clicked, this, [this] { ApplyChanged(); });
  connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
    // currentRowChanged passes -1 when no row is current; that must not index pages_.
    if (row < 0) return;
    stack_->setCurrentIndex(row);
    // ShowPage also goes through this handler, so a page shown for validation becomes the place
    // remembered for the next opening.
    LastPlace() = pages_[std::size_t(row)].first;
  });

  auto* top = new QHBoxLayout;
  top->addWidget(list_);
  top->addWidget(stack_, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top, 1);
  layout->addWidget(box);
  ShowPage(order);
  list_->setFocus();
}

PreferencesPage* PreferencesDialog::PageAt(int order) const {
  for (const auto& [place, page] : pages_)
    if (place == order) return page;
  return nullptr;
}

PreferencesPage* PreferencesDialog::Current() const {
  const int row = list_->currentRow();
  return row >= 0 ? pages_[std::size_t(row)].second : nullptr;
}

int PreferencesDialog::CurrentOrder() const {
  const int row = list_->currentRow();
  // 0 when no row is current, a place no page uses.
  return row >= 0 ? pages_[std::size_t(row)].first : 0;
}

// Picks the last row whose place matches; without a match the first row is shown. Example: places
// {10, 20, 30} and order 25 give row 0. With no pages nothing is selected.
void PreferencesDialog::ShowPage(int order) {
  int row = 0;
  for (std::size_t i = 0; i < pages_.size(); ++i)
    if (pages_[i].first == order) row = int(i);
  if (!pages_.empty()) list_->setCurrentRow(row);
}

void PreferencesDialog::Edited() {
  bool changed = false;
  // The || short-circuits, so Changed() stops being called once one page reports a change.
  for (const auto& entry : pages_) changed = changed || entry.second->Changed();
  apply_->setEnabled(changed);
}

// Two passes: all changed pages are validated before any writes, so one refusal writes nothing.
// Each ShowPage brings the page forward, so its message and focused field are visible. Even on
// success the list stays on the last changed page.
bool PreferencesDialog::ApplyChanged() {
  std::vector<std::pair<int, PreferencesPage*>> changed;
  for (const auto& entry : pages_)
    if (entry.second->Changed()) changed.push_back(entry);
  // Nothing is written while any page refuses a field.
  for (const auto& [place, page] : changed) {
    ShowPage(place);
    if (!page->Validate()) return false;
  }
  bool ok = true;
  for (const auto& [place, page] : changed) {
    // Applying stops at the first failure; pages applied before it stay applied.
    if (page->Apply(window_)) continue;
    ShowPage(place);
    ok = false;
    break;
  }
  // Applied pages report no change, so Apply usually turns off here.
  Edited();
  window_.RequestCommandUpdate();
  return ok;
}

bool RunPreferences(MainWindow& window, std::optional<int> order, const std::function<void(PreferencesPage&)>& prepare) {
  if (window.Fonts().printPreviewOpen()) {
    ShowMessage(ids::kPrintPreviewOpen, Buttons::Ok, Icon::Stop);
    return false;
  }
  PreferencesDialog dialog(window, order.value_or(LastPlace()));
  // prepare gets the page actually shown, which is the first page when `order` matched none, so it
  // must not assume the page's type.
  if (prepare)
    if (PreferencesPage* page = dialog.Current()) prepare(*page);
  const bool accepted = dialog.exec() == QDialog::Accepted;
  // The active pane gets the focus back whether the dialog was accepted or cancelled.
  if (ChildFrame* frame = window.ActiveFrame()) frame->FocusActivePane();
  return accepted;
}

bool RunPreferencesCommand(MainWindow& window, CommandId id) {
  if (id == kPreferences) RunPreferences(window);
  else if (id == kSetFont || id == kSetPrinterFont)
    RunPreferences(window, kFontsPlace, [id](PreferencesPage& page) {
      if (auto* fonts = dynamic_cast<FontsPage*>(&page))
        fonts->ChooseSlot(id == kSetFont ? AppFontSlots().screen : std::uint32_t(kPrinterSlot));
    });
  else if (id == kSelectorOptions) RunPreferences(window, kWindowsPlace);
  else return false;
  // True for each of the four commands, even when the dialog was refused or cancelled.
  return true;
}

std::optional<CommandState> PreferencesCommandState(CommandId id) {
  // All four commands get the same fixed state, whether or not a print preview is open; any other
  // id gets nullopt.
  if (id == kPreferences || id == kSetFont || id == kSetPrinterFont || id == kSelectorOptions)
    return CommandState{true, false};
  return std::nullopt;
}

void ShowPreferencesWriteError(const std::string& path, int error) {
  std::string text = FormatString("%s\n%s", {LoadString(ids::kFileOperationFailed), path});
  // An error of 0 leaves out the system's reason.
  if (error) text += "\n\n" + std::string(std::strerror(error));
  UserInteraction().Message(ids::kFileOperationFailed, text, Buttons::Ok, Icon::Stop);
}

bool WritePreferencesIni(const std::string& path, const std::function<bool(IniBuffer*)>& write) {
  // errno is cleared before each IniStore call, so the value reported belongs to that call alone;
  // 0 shows the message without a reason.
  errno = 0;
  std::unique_ptr<IniBuffer> ini = IniStore::Open(path);
  if (!ini) {
    ShowPreferencesWriteError(path, errno);
    return false;
  }
  if (!write(ini.get())) {
    // A refused value has no system reason, and the buffer is dropped without calling Close.
    ShowPreferencesWriteError(path, 0);
    return false;
  }
  errno = 0;
  if (IniStore::Close(std::move(ini), path)) return true;
  ShowPreferencesWriteError(path, errno);
  return false;
}

}  // namespace kastrell
