/*
 * Provides the key-binding dialog and the keyboard commands of the main window. KeyboardPage edits
 * its own copy of a BindingTable: the category combo fills the command list, choosing a command
 * shows its keys and description, and KeyBox captures a chord whose owner in the copy is shown
 * beneath it. The buttons change the copy and refresh the key list; Apply hands the copy to the
 * callback, and ApplyBindings fits that role by storing the table in the default key file before
 * installing it in the window. The keyboard-map command writes the current bindings as text into a
 * new document.
 */
#include "ui/KeyboardPage.h"

#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/Directories.h"
#include "app/KeyCategories.h"
#include "app/KeyboardMap.h"
#include "platform/MessageBoxes.h"
#include "platform/Platform.h"
#include "platform/PlatformInteraction.h"
#include "text/FileErrors.h"
#include "platform/Utf.h"
#include "ui/ChildFrame.h"
#include "ui/KeyCodes.h"
#include "ui/MainWindow.h"
#include "ui/UiText.h"

namespace kastrell {

namespace {

// The modifier keys alone make no key.
bool ModifierOnly(int key) {
  // KeyBox ignores these presses, so holding Ctrl on the way to Ctrl+X does not replace the chord
  // shown.
  return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta ||
         key == Qt::Key_AltGr;
}

constexpr CommandId kKeyboardMap{33243};

}  // namespace

bool ApplyBindings(MainWindow& window, const BindingTable& table) {
  const std::string path = DefaultKeyFilePath();
  // With no default key file path nothing is stored but the table is still installed; a failed
  // write is reported and leaves the window's bindings unchanged.
  if (!path.empty())
    if (FileError e = StoreBindings(*CurrentPlatform().files, path, table)) {
      ReportFileError(UserInteraction(), path, e);
      return false;
    }
  window.SetBindings(table);
  return true;
}

bool RunKeyboardCommand(MainWindow& window, CommandId id) {
  // Returns true for this command even when no new document opened, meaning the id was handled;
  // every other id gives false.
  if (id == kKeyboardMap) {
    const std::string text = KeyboardMapText(window.Bindings());
    if (ChildFrame* frame = window.NewDocument()) {
      frame->ActiveView().ReplaceSelection(Utf8ToUtf16(text), false, false);
      // After the text is inserted the caret goes back to the top of the document.
      frame->ActiveView().SetCaretPos(TextPos{0, 0});
    }
    return true;
  }
  return false;
}

std::optional<CommandState> KeyboardCommandState(CommandId id) {
  // Every other id gives no state from here.
  if (id == kKeyboardMap) return CommandState{true, false};
  return std::nullopt;
}

void KeyBox::SetChord(std::optional<KeyChord> chord) {
  chord_ = chord;
  setText(chord ? ToQString(KeyChordText(*chord, true)) : QString());
  // The callback runs on every call, also when the chord is unchanged or cleared.
  if (changed) changed();
}

bool KeyBox::event(QEvent* e) {
  // Tab with Ctrl or Shift is a key for the box; without, it moves the focus.
  if (e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    // QWidget::event turns Tab and Backtab into focus moves before keyPressEvent sees them, so
    // modified Tabs are handed to keyPressEvent directly; Shift+Tab arrives as Backtab.
    if ((k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) &&
        (k->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier))) {
      keyPressEvent(k);
      return true;
    }
  }
  return QLineEdit::event(e);
}

void KeyBox::keyPressEvent(QKeyEvent* e) {
  if (ModifierOnly(e->key())) return;
  // A key with no code leaves the previous chord. The event is accepted either way, so keys such
  // as Enter or Escape are captured by the box instead of reaching the dialog.
  if (const std::optional<KeyChord> chord = ChordOf(*e)) SetChord(chord);
  e->accept();
}

KeyboardPage::KeyboardPage(BindingTable table, std::function<bool(const BindingTable&)> apply, QWidget* parent)
    : QDialog(parent),
      table_(std::move(table)),
      apply_(std::move(apply)),
      category_(new QComboBox(this)),
      commands_(new QListWidget(this)),
      keys_(new QListWidget(this)),
      description_(new QLabel(this)),
      keyBox_(new KeyBox(this)),
      assignedTo_(new QLabel(this)) {
  setWindowTitle(UiText(ids::kKeyboardPageTitle));
  auto* grid = new QGridLayout;
  auto label = [this](unsigned id, QWidget* buddy) { return BuddyLabel(id, buddy, this); };
  grid->addWidget(label(ids::kKeyCategoryLabel, category_), 0, 0);
  grid->addWidget(category_, 1, 0);
  grid->addWidget(label(ids::kKeyCommandsLabel, commands_), 2, 0);
  grid->addWidget(commands_, 3, 0, 5, 1);
  grid->addWidget(label(ids::kCurrentKeysLabel, keys_), 0, 1);
  grid->addWidget(keys_, 1, 1, 2, 1);
  grid->addWidget(label(ids::kNewKeyLabel, keyBox_), 3, 1);
  grid->addWidget(keyBox_, 4, 1);
  grid->addWidget(assignedTo_, 5, 1);
  auto* descriptionBox = new QVBoxLayout;
  descriptionBox->addWidget(new QLabel(UiText(ids::kKeyDescriptionLabel), this));
  description_->setWordWrap(true);
  descriptionBox->addWidget(description_);
  grid->addLayout(descriptionBox, 6, 1, 2, 1);
  auto* side = new QVBoxLayout;
  auto button = [this, side](unsigned id, void (KeyboardPage::*run)()) {
    auto* b = new QPushButton(UiText(id), this);
    // Not auto-default, so focusing a side button does not make it the one Enter presses.
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this, run);
    side->addWidget(b);
  };
  button(ids::kAssignKeyButton, &KeyboardPage::Assign);
  button(ids::kRemoveKeyButton, &KeyboardPage::RemoveKey);
  button(ids::kDefaultKeysButton, &KeyboardPage::DefaultKeys);
  button(ids::kResetAllKeysButton, &KeyboardPage::ResetAll);
  button(ids::kSaveKeysAsButton, &KeyboardPage::SaveAs);
  button(ids::kLoadKeysButton, &KeyboardPage::Load);
  side->addStretch(1);
  grid->addLayout(side, 0, 2, 8, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addWidget(OkCancelApplyButtons(*this, [this] { return Apply(); }));

  // Items are added before the signal is connected, so filling the combo does not call
  // ChooseCategory; the explicit call below loads the first category.
  for (const KeyCategory& c : KeyCategories()) category_->addItem(UiText(c.nameId));
  connect(category_, &QComboBox::currentIndexChanged, this, &KeyboardPage::ChooseCategory);
  connect(commands_, &QListWidget::currentRowChanged, this, &KeyboardPage::ChooseCommand);
  // The owner line follows each new chord as it is typed.
  keyBox_->changed = [this] { ShowAssignment(); };
  ChooseCategory(0);
}

std::optional<CommandId> KeyboardPage::Command() const {
  // Maps the category index and list row to a command id; nothing when either has no selection or
  // the row lies past the category's list.
  const int cat = category_->currentIndex(), row = commands_->currentRow();
  if (cat < 0 || row < 0) return std::nullopt;
  const std::span<const std::uint16_t> list = KeyCategories()[std::size_t(cat)].commands;
  if (std::size_t(row) >= list.size()) return std::nullopt;
  return CommandId(list[std::size_t(row)]);
}

void KeyboardPage::ChooseCategory(int index) {
  if (index < 0 || std::size_t(index) >= KeyCategories().size()) return;
  // Syncs the combo when called directly rather than from its signal; the list is then rebuilt
  // from the category's ids and the first command chosen.
  if (category_->currentIndex() != index) category_->setCurrentIndex(index);
  commands_->clear();
  for (std::uint16_t id : KeyCategories()[std::size_t(index)].commands)
    commands_->addItem(ToQString(CommandName(CommandId(id))));
  commands_->setCurrentRow(0);
}

void KeyboardPage::ChooseCommand(int row) {
  // The row check avoids setting the row again when the call came from the list's own signal.
  if (row >= 0 && commands_->currentRow() != row) commands_->setCurrentRow(row);
  ShowKeys();
}

void KeyboardPage::ShowKeys() {
  keys_->clear();
  const std::optional<CommandId> id = Command();
  description_->setText(id ? ToQString(CommandDescription(*id)) : QString());
  if (!id) return;
  // Keys are listed in the order BindingsOf gives, so a row in keys_ is the index RemoveKey passes
  // to Remove.
  for (const StoredBinding& b : table_.BindingsOf(*id)) keys_->addItem(ToQString(BindingText(b, true)));
  if (keys_->count() > 0) keys_->setCurrentRow(0);
  // Refreshed because Assign or Remove may have changed which command holds the typed chord; with
  // no command selected the method returns before this, leaving the owner line as it was.
  ShowAssignment();
}

void KeyboardPage::ShowAssignment() {
  const std::optional<KeyChord> chord = keyBox_->Chord();
  if (!chord) {
    assignedTo_->clear();
    return;
  }
  // The owner is looked up in the edited copy, so changes not yet applied show at once.
  const std::optional<CommandId> owner = table_.CommandOf(*chord);
  assignedTo_->setText(owner ? UiText(ids::kKeyAssignedTo) + ToQString(CommandName(*owner))
                             : UiText(ids::kKeyUnassigned));
}

void KeyboardPage::Assign() {
  const std::optional<CommandId> id = Command();
  const std::optional<KeyChord> chord = keyBox_->Chord();
  // Needs both a selected command and a captured chord; otherwise nothing changes.
  if (!id || !chord) return;
  table_.Assign(*id, *chord);
  ShowKeys();
}

void KeyboardPage::RemoveKey() {
  const std::optional<CommandId> id = Command();
  // Without a selected key row only the list is refreshed.
  if (id && keys_->currentRow() >= 0) table_.Remove(*id, std::size_t(keys_->currentRow()));
  ShowKeys();
}

void KeyboardPage::DefaultKeys() {
  if (const std::optional<CommandId> id = Command()) table_.Default(*id);
  ShowKeys();
}

void KeyboardPage::ResetAll() {
  table_.ResetAll();
  ShowKeys();
}

// A missing callback counts as success; otherwise its result decides, e.g. false from
// ApplyBindings when the key file could not be written.
bool KeyboardPage::Apply() { return !apply_ || apply_(table_); }

void KeyboardPage::SaveAs() {
  const QString path = QFileDialog::getSaveFileName(this, UiText(ids::kSaveKeysTitle), ToQString(AppDirectories().ini),
                                                    QStringLiteral("*.key"));
  if (path.isEmpty()) return;
  const std::string file = path.toStdString();
  // Writes the edited copy, applied or not, to the chosen file; a failure is reported and the copy
  // is untouched.
  if (FileError e = WriteBindingFile(*CurrentPlatform().files, file, table_))
    ReportFileError(UserInteraction(), file, e);
}

void KeyboardPage::Load() {
  const QString path = QFileDialog::getOpenFileName(this, UiText(ids::kLoadKeysTitle), ToQString(AppDirectories().ini),
                                                    QStringLiteral("*.key"));
  if (path.isEmpty()) return;
  const std::string file = path.toStdString();
  FileError error;
  std::optional<BindingTable> read = ReadBindingFile(*CurrentPlatform().files, file, error);
  // A read error is reported; a read with no error but no table means an invalid file. In both
  // cases the copy stays as it was, and only a good read replaces it.
  if (error) ReportFileError(UserInteraction(), file, error);
  else if (!read) ShowMessage(ids::kInvalidKeyFile);
  else table_ = std::move(*read);
  ShowKeys();
}

}  // namespace kastrell
