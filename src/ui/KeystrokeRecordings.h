// The keystroke recording commands of the main window: Record (32924),
// Play 1-10 (32925, 33215-33223), Repeat (33065), Export (33066) and Import
// (33067); the slot dialog, the recording pointer, and the ten slots, read
// at start and written on every way out of the program.
#pragma once
#include <QDialog>
#include <memory>
#include <optional>

#include "app/CommandTarget.h"
#include "app/KeystrokeRecording.h"
#include "app/RecordingPlayer.h"

class QLineEdit;
class QListWidget;

namespace kastrell {

class MainWindow;

// Dialog 272: the ten slots as "n: label", the label field with its change
// button, and Clear. Return is OK, Escape cancels.
class RecordingSlotDialog final : public QDialog {
  Q_OBJECT

 public:
  RecordingSlotDialog(RecordingSlotArray& slots, int slot, QWidget* parent);
  int Slot() const;
  QListWidget* List() const { return list_; }
  QLineEdit* LabelField() const { return label_; }
  // Changes the chosen slot's label; clears its recording after the question.
  void ChangeLabel();
  void ClearSlot();

 private:
  void Fill();
  RecordingSlotArray& slots_;
  QListWidget* list_;
  QLineEdit* label_;
};

class KeystrokeRecordings final : public PlaybackTarget {
 public:
  explicit KeystrokeRecordings(MainWindow& window);
  ~KeystrokeRecordings() override;

  bool OnCommand(CommandId id);
  std::optional<CommandState> UpdateCommand(CommandId id) const;
  // The searches' recorder while a recording runs, else null.
  SearchRecorder* Recorder() { return recorder_.get(); }
  bool IsRecording() const { return recorder_ != nullptr; }
  RecordingSlotArray& Slots() { return slots_; }
  // Records into a slot (its old records go) or stops; the slot dialog's
  // choice. Public for the tests that drive it without the dialog.
  void StartRecording(int slot);
  void StopRecording();
  // Plays a slot count times (an empty slot shows 21593).
  void Play(int slot, std::int64_t count);
  // The slot files: each non-empty slot written, each empty one's deleted.
  // report: a file that could not be written shows its error.
  void StoreSlots(bool report);

  // ---- PlaybackTarget: the active pane and the search commands.
  void Type(std::u16string_view text) override;
  void Command(CommandId id) override;
  bool Find(const SearchRecord& record) override;
  bool ReplaceAll(const SearchRecord& record) override;
  bool RepeatSearch(SearchDirection direction) override;
  bool FindWord(SearchDirection direction) override;
  void AutoComplete() override;
  bool FindInFiles(std::u16string_view parameter) override;

 private:
  std::optional<int> ChooseSlot();
  void Export();
  void Import();

  MainWindow& window_;
  RecordingSlotArray slots_;
  int lastSlot_ = 0;  // the slot the dialog opens on
  std::unique_ptr<RecordingRecorder> recorder_;
};

}  // namespace kastrell
