// The keyboard page (dialog 208): categories, their commands, a command's
// keys and description, the key box, and the buttons that edit a copy of
// the binding table; OK and Apply make the copy the window's table and keep
// it as "default.key". The preferences dialog holds it as a page; alone it
// is a dialog with OK, Cancel and Apply.
#pragma once
#include <QDialog>
#include <QLineEdit>
#include <functional>
#include <optional>

#include "app/BindingTable.h"
#include "app/CommandTarget.h"

class QComboBox;
class QLabel;
class QListWidget;

namespace kastrell {

class MainWindow;

// 33243 writes the keyboard map into a new document. False for other
// commands.
bool RunKeyboardCommand(MainWindow& window, CommandId id);
std::optional<CommandState> KeyboardCommandState(CommandId id);
// OK and Apply of the page: "default.key" deleted (the default table) or
// written, then the table is the window's. False (after the file error)
// when the file could not be kept.
bool ApplyBindings(MainWindow& window, const BindingTable& table);

// Takes the next key press with its Ctrl, Alt and Shift states; a plain Tab
// moves the focus instead.
class KeyBox final : public QLineEdit {
  Q_OBJECT

 public:
  explicit KeyBox(QWidget* parent) : QLineEdit(parent) { setReadOnly(true); }
  std::optional<KeyChord> Chord() const { return chord_; }
  void SetChord(std::optional<KeyChord> chord);
  std::function<void()> changed;

 protected:
  bool event(QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  std::optional<KeyChord> chord_;
};

class KeyboardPage final : public QDialog {
  Q_OBJECT

 public:
  // apply: makes a table the window's (OK and Apply); false when it could
  // not be kept (the error was shown).
  KeyboardPage(BindingTable table, std::function<bool(const BindingTable&)> apply, QWidget* parent);

  const BindingTable& Table() const { return table_; }
  // The page's operations on the chosen command, as its buttons run them.
  void ChooseCategory(int index);
  void ChooseCommand(int row);
  void SetKey(std::optional<KeyChord> chord) { keyBox_->SetChord(chord); }
  void Assign();
  void RemoveKey();
  void DefaultKeys();
  void ResetAll();
  bool Apply();
  std::optional<CommandId> Command() const;
  QListWidget* Keys() const { return keys_; }

 private:
  void SaveAs();
  void Load();
  void ShowKeys();
  void ShowAssignment();

  BindingTable table_;
  std::function<bool(const BindingTable&)> apply_;
  QComboBox* category_;
  QListWidget* commands_;
  QListWidget* keys_;
  QLabel* description_;
  KeyBox* keyBox_;
  QLabel* assignedTo_;
};

}  // namespace kastrell
