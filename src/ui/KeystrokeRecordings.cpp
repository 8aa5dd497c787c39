/*
 * Runs the main window's keystroke recording commands and plays recordings back into the active
 * pane. KeystrokeRecordings keeps the slots, answers command states and handles Record, Play,
 * Repeat, Export and Import. Each command that needs a slot asks through RecordingSlotDialog, and
 * the row chosen becomes the row the dialog opens on next time. Recording puts a RecordingRecorder
 * on the window's dispatcher and pushes the recording pointer; StopRecording undoes both. Playback
 * gives a slot to RepeatRecording with this object as the PlaybackTarget, whose methods pass typed
 * text, commands and search records on to the window.
 */
#include "ui/KeystrokeRecordings.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QProgressDialog>
#include <QPushButton>
#include <QVBoxLayout>
#include <limits>
#include <string>

#include "app/Directories.h"
#include "app/GlobalOptions.h"
#include "platform/MessageBoxes.h"
#include "platform/Platform.h"
#include "platform/PlatformInteraction.h"
#include "search/SearchSettings.h"
#include "text/FileErrors.h"
#include "ui/ChildFrame.h"
#include "ui/FindDialogs.h"
#include "ui/FindInFilesDialog.h"
#include "ui/MainWindow.h"
#include "ui/UiText.h"
#include "view/DocumentSession.h"

namespace kastrell {

namespace {

constexpr CommandId kRecord{32924}, kPlayFirst{32925}, kRepeat{33065}, kExport{33066}, kImport{33067};
constexpr CommandId kAutoCompleteCommand{33275};
// Play slots 1-9 are one contiguous id range, so PlaySlotOf can map them by subtraction.
constexpr int kPlaySecond = 33215, kPlayLast = 33223;

// Slot 0 for 32925, slots 1-9 for 33215-33223.
std::optional<int> PlaySlotOf(CommandId id) {
  if (id == kPlayFirst) return 0;
  // For example 33215 gives slot 1 and 33223 gives slot 9; 33224 falls outside the range and gives
  // nullopt.
  if (RawId(id) >= kPlaySecond && RawId(id) <= kPlayLast) return RawId(id) - kPlaySecond + 1;
  return std::nullopt;
}

QString SlotText(int slot) {
  // Slot 0 shows as "1: label". The index is not checked, so slot must be a valid slot number.
  return QStringLiteral("%1: %2").arg(slot + 1).arg(QString::fromStdU16String(AppOptions().recordingNames[std::size_t(slot)]));
}

// The pointer while a recording runs: an arrow with a red recording dot.
QCursor RecordingCursor() {
  QPixmap p(32, 32);
  p.fill(Qt::transparent);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  const QPointF arrow[] = {{1, 1}, {1, 17}, {5, 13}, {8, 20}, {11, 19}, {8, 12}, {13, 12}};
  g.setPen(QPen(Qt::white, 1));
  g.setBrush(Qt::black);
  g.drawPolygon(arrow, 7);
  g.setPen(QPen(Qt::white, 1.5));
  g.setBrush(QColor(220, 0, 0));
  g.drawEllipse(QPointF(22, 22), 7, 7);
  // The hotspot (1,1) is the arrow's tip, so clicks land where the arrow points.
  return QCursor(p, 1, 1);
}

// The search settings a record carries, taken over by the find and replace.
void TakeSearchSettings(const SearchRecord& r, bool replace) {
  SearchSettings& s = AppSearchSettings();
  s.findText = r.settings.findText;
  // A find leaves the current replace text untouched.
  if (replace) s.replaceText = r.settings.replaceText;
  s.matchCase = r.settings.matchCase;
  // Regex is switched off while the whole-word flag is set, and only then set to the record's
  // value; these three calls keep that order.
  s.SetRegex(false);
  s.SetWholeWord(r.settings.WholeWord());
  s.SetRegex(r.settings.regex);
  s.wrap = r.settings.wrap;
}

}  // namespace

// ---------------------------------------------------------------- dialog 272

RecordingSlotDialog::RecordingSlotDialog(RecordingSlotArray& slots, int slot, QWidget* parent)
    : QDialog(parent), slots_(slots), list_(new QListWidget(this)), label_(new QLineEdit(this)) {
  setWindowTitle(UiText(ids::kRecordSlotDialogTitle));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(list_);
  auto* labelRow = new QHBoxLayout;
  auto* labelText = new QLabel(UiText(ids::kRecordLabelLabel), this);
  labelText->setBuddy(label_);
  auto* change = new QPushButton(UiText(ids::kChangeLabelButton), this);
  auto* clear = new QPushButton(UiText(ids::kClearRecordingButton), this);
  change->setAutoDefault(false);
  clear->setAutoDefault(false);
  labelRow->addWidget(labelText);
  labelRow->addWidget(label_, 1);
  labelRow->addWidget(change);
  layout->addLayout(labelRow);
  auto* buttons = OkCancelButtons(*this);
  buttons->addButton(clear, QDialogButtonBox::ActionRole);
  layout->addWidget(buttons);
  Fill();
  // The clamp keeps an out-of-range start slot inside the list; -1, for example, opens on the
  // first row.
  list_->setCurrentRow(std::clamp(slot, 0, kRecordingSlots - 1));
  // Slot() reads the row just set, so the label field matches the chosen row.
  label_->setText(QString::fromStdU16String(AppOptions().recordingNames[std::size_t(Slot())]));
  connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
    // Fill's clear() reports row -1; that row is skipped rather than used as an index.
    if (row >= 0) label_->setText(QString::fromStdU16String(AppOptions().recordingNames[std::size_t(row)]));
  });
  connect(list_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
  connect(change, &QPushButton::clicked, this, &RecordingSlotDialog::ChangeLabel);
  connect(clear, &QPushButton::clicked, this, &RecordingSlotDialog::ClearSlot);
  list_->setFocus();
}

// The list is rebuilt after a label change; the current row is kept so the selection does not
// move.
void RecordingSlotDialog::Fill() {
  const int row = list_->currentRow();
  list_->clear();
  for (int i = 0; i < kRecordingSlots; ++i) list_->addItem(SlotText(i));
  if (row >= 0) list_->setCurrentRow(row);
}

// With no current row this gives slot 0, never a negative index.
int RecordingSlotDialog::Slot() const { return std::max(0, list_->currentRow()); }

void RecordingSlotDialog::ChangeLabel() {
  // The label lives in the global options, not in the slot array; Fill redraws the "n: label"
  // rows.
  AppOptions().recordingNames[std::size_t(Slot())] = label_->text().toStdU16String();
  Fill();
}

void RecordingSlotDialog::ClearSlot() {
  if (ShowMessage(ids::kClearRecordingQuestion, Buttons::YesNo, Icon::Question).answer != Answer::Yes) return;
  // The slot is cleared in the shared array at once, so cancelling the dialog afterwards does not
  // bring the recording back.
  slots_[std::size_t(Slot())].clear();
}

// ---------------------------------------------------------------- the commands

KeystrokeRecordings::KeystrokeRecordings(MainWindow& window) : window_(window) {
  const Platform& p = CurrentPlatform();
  // Without files or code pages the slots stay as constructed.
  if (p.files && p.codePages) slots_ = LoadRecordingSlots(*p.files, *p.codePages, AppDirectories());
}

KeystrokeRecordings::~KeystrokeRecordings() {
  // The window's dispatcher may be gone already: only the pointer is put back.
  if (IsRecording()) QApplication::restoreOverrideCursor();
}

std::optional<CommandState> KeystrokeRecordings::UpdateCommand(CommandId id) const {
  // Record is always enabled and shows checked while a recorder is installed.
  if (id == kRecord) return CommandState{true, IsRecording()};
  // Play and Repeat need an active frame and no playback already running.
  if (PlaySlotOf(id) || id == kRepeat) return CommandState{window_.ActiveFrame() != nullptr && !PlaybackRunning(), false};
  if (id == kExport || id == kImport) return CommandState{true, false};
  return std::nullopt;
}

bool KeystrokeRecordings::OnCommand(CommandId id) {
  if (id == kRecord) {
    // Record toggles. Cancelling the slot dialog starts nothing, but the command still counts as
    // handled.
    if (IsRecording()) StopRecording();
    else if (const std::optional<int> slot = ChooseSlot()) StartRecording(*slot);
    return true;
  }
  if (const std::optional<int> slot = PlaySlotOf(id)) {
    Play(*slot, 1);
    return true;
  }
  if (id == kRepeat) {
    const std::optional<int> slot = ChooseSlot();
    if (!slot) return true;
    // An empty slot is reported before the count is asked for, so the user is not asked in vain.
    if (slots_[std::size_t(*slot)].empty()) {
      ShowMessage(ids::kRecordingEmpty);
      return true;
    }
    // The count runs from 1 up to the largest int, with 1 preset; a cancelled dialog plays
    // nothing.
    const std::optional<std::int64_t> count = window_.AskNumber(
        ids::kRepeatRecordingTitle, std::string(LoadString(ids::kRepeatRecordingPrompt)), 1,
        std::numeric_limits<int>::max(), 1);
    if (count) Play(*slot, *count);
    return true;
  }
  if (id == kExport) {
    Export();
    return true;
  }
  if (id == kImport) {
    Import();
    return true;
  }
  return false;
}

std::optional<int> KeystrokeRecordings::ChooseSlot() {
  // The dialog works on slots_ by reference, so its Clear button acts on the real slots.
  RecordingSlotDialog dialog(slots_, lastSlot_, &window_);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  // lastSlot_ changes only when the dialog is accepted.
  lastSlot_ = dialog.Slot();
  return lastSlot_;
}

void KeystrokeRecordings::StartRecording(int slot) {
  // A running recording is stopped first. This keeps a single recorder on the dispatcher and a
  // single pushed pointer, which one restore can pop.
  if (IsRecording()) StopRecording();
  Recording& r = slots_[std::size_t(slot)];
  // The slot's old records go before the recorder starts writing into it.
  r.clear();
  recorder_ = std::make_unique<RecordingRecorder>(r);
  window_.Commands().SetRecorder(recorder_.get());
  QApplication::setOverrideCursor(RecordingCursor());
  window_.RequestCommandUpdate();
}

void KeystrokeRecordings::StopRecording() {
  // The recorder is taken off the dispatcher before it is destroyed, so the dispatcher never holds
  // a dead pointer.
  window_.Commands().SetRecorder(nullptr);
  recorder_.reset();
  // Pops the pointer pushed by StartRecording.
  QApplication::restoreOverrideCursor();
  window_.RequestCommandUpdate();
}

void KeystrokeRecordings::Play(int slot, std::int64_t count) {
  const Recording& r = slots_[std::size_t(slot)];
  if (r.empty()) {
    ShowMessage(ids::kRecordingEmpty);
    return;
  }
  // With no active frame, playback returns without a message.
  if (!window_.ActiveFrame()) return;
  // Many repetitions show their progress after a second and can be
  // cancelled (Cancel or Escape) before the next one.
  std::unique_ptr<QProgressDialog> progress;
  QElapsedTimer clock;
  clock.start();
  // RepeatRecording calls goOn with the number of repetitions already done; returning false ends
  // the playback.
  auto goOn = [&](std::int64_t done) {
    // The progress dialog appears only once a second has passed, so short runs never show it.
    if (!progress && clock.elapsed() >= 1000) {
      progress = std::make_unique<QProgressDialog>(&window_);
      progress->setWindowModality(Qt::WindowModal);
      progress->setCancelButtonText(UiText(ids::kCancelButton));
      progress->setWindowTitle(UiText(ids::kRepeatRecordingTitle));
      // The range is in thousandths, so counts beyond int still fit: with 128 of 512 done, the
      // value is 128*1000/512 = 250.
      progress->setRange(0, 1000);
      progress->setMinimumDuration(0);
      progress->show();
    }
    // Only every 64th call (done 0, 64, 128, ...) updates the label, which shows done+1 and count,
    // and processes events.
    if (progress && (done & 63) == 0) {
      progress->setLabelText(ToQString(
          FormatString(LoadString(ids::kRepeatProgress), {std::to_string(done + 1), std::to_string(count)})));
      progress->setValue(int(done * 1000 / count));
      // Processing events lets a click on Cancel or a press of Escape set wasCanceled, which is
      // checked on every call.
      QApplication::processEvents();
    }
    return !(progress && progress->wasCanceled());
  };
  // Passing *this makes the replayed records come back through this class's PlaybackTarget
  // methods.
  RepeatRecording(r, *this, count, goOn);
  // The panes repaint once, now that the playback is over.
  if (ChildFrame* f = window_.ActiveFrame()) f->Session().InvalidateViews();
  window_.RequestCommandUpdate();
}

void KeystrokeRecordings::Export() {
  const std::optional<int> slot = ChooseSlot();
  if (!slot) return;
  // The empty check follows the slot choice, because the dialog can clear a slot.
  const Recording& r = slots_[std::size_t(*slot)];
  if (r.empty()) {
    ShowMessage(ids::kRecordingEmpty);
    return;
  }
  const QString path = QFileDialog::getSaveFileName(&window_, UiText(ids::kExportRecordingTitle),
                                                    ToQString(AppDirectories().current), QStringLiteral("*.mac"));
  if (path.isEmpty()) return;
  const Platform& p = CurrentPlatform();
  const std::string file = path.toStdString();
  // A failed write reports its error together with the path.
  if (FileError e = WriteRecordingFile(*p.files, *p.codePages, file, r)) ReportFileError(UserInteraction(), file, e);
}

void KeystrokeRecordings::Import() {
  const std::optional<int> slot = ChooseSlot();
  if (!slot) return;
  const QString path = QFileDialog::getOpenFileName(&window_, UiText(ids::kImportRecordingTitle),
                                                    ToQString(AppDirectories().current), QStringLiteral("*.mac"));
  if (path.isEmpty()) return;
  const Platform& p = CurrentPlatform();
  const std::string file = path.toStdString();
  // The file is read into a temporary, so an unreadable or invalid file leaves the slot unchanged.
  Recording read;
  FileError error;
  switch (ReadRecordingFile(*p.files, *p.codePages, file, read, error)) {
    case RecordingFileStatus::Read: slots_[std::size_t(*slot)] = std::move(read); break;
    case RecordingFileStatus::Unreadable: ReportFileError(UserInteraction(), file, error); break;
    case RecordingFileStatus::Invalid:
      // The message names the file.
      ShowMessage(ids::kInvalidRecordingFile, FormatString(LoadString(ids::kInvalidRecordingFile), {file}));
      break;
  }
}

void KeystrokeRecordings::StoreSlots(bool report) {
  const Platform& p = CurrentPlatform();
  // Without files or code pages nothing is stored, and nothing is reported.
  if (!p.files || !p.codePages) return;
  // Errors are gathered for every slot; with report false they are dropped.
  for (const SlotFileError& e : StoreRecordingSlots(*p.files, *p.codePages, AppDirectories(), slots_))
    if (report) ReportFileError(UserInteraction(), e.path, e.error);
}

// ---------------------------------------------------------------- playback

void KeystrokeRecordings::Type(std::u16string_view text) { window_.Commands().Type(text); }

// A replayed command goes through the same routing as a menu choice.
void KeystrokeRecordings::Command(CommandId id) { window_.RouteCommand(id); }

bool KeystrokeRecordings::Find(const SearchRecord& record) {
  TakeSearchSettings(record, false);
  // Success means the find's outcome is Found.
  return window_.Search()
             .Run([&](FindReplace& core, CMyEditDoc& doc, TextPos& caret) {
               return core.FindFromDialog(doc, caret, record.direction);
             })
             .outcome == SearchOutcome::Found;
}

bool KeystrokeRecordings::ReplaceAll(const SearchRecord& record) {
  TakeSearchSettings(record, true);
  // The document list is taken once, before the search runs.
  const std::vector<CMyEditDoc*> documents = window_.Search().Documents();
  return window_.Search()
             .Run([&](FindReplace& core, CMyEditDoc& doc, TextPos& caret) {
               return core.ReplaceAll(doc, caret, record.scope, record.direction, documents, false);
             })
             .outcome == SearchOutcome::Done;
}

bool KeystrokeRecordings::RepeatSearch(SearchDirection direction) {
  // While a recorder is installed, the repeat is recorded as the find-next or find-previous
  // command for its direction.
  if (KeystrokeRecorder* r = window_.Commands().Recorder())
    r->Record(direction == SearchDirection::Down ? std::int32_t(kCmdFindNext) : std::int32_t(kCmdFindPrevious), {});
  return window_.Search()
             .Run([&](FindReplace& core, CMyEditDoc& doc, TextPos& caret) {
               return core.RepeatSearch(doc, caret, direction);
             })
             .outcome == SearchOutcome::Found;
}

bool KeystrokeRecordings::FindWord(SearchDirection direction) {
  if (KeystrokeRecorder* r = window_.Commands().Recorder())
    r->Record(direction == SearchDirection::Down ? std::int32_t(kCmdFindNextWord) : std::int32_t(kCmdFindPreviousWord),
              {});
  return window_.Search()
             .Run([&](FindReplace& core, CMyEditDoc& doc, TextPos& caret) {
               return core.FindWordAtCaret(doc, caret, direction);
             })
             .outcome == SearchOutcome::Found;
}

// Autocomplete is replayed as its command, through the normal routing.
void KeystrokeRecordings::AutoComplete() { window_.RouteCommand(kAutoCompleteCommand); }

bool KeystrokeRecordings::FindInFiles(std::u16string_view parameter) {
  // The recorded parameter is passed unchanged to the find-in-files commands, which report whether
  // playback goes on.
  return window_.FindInFiles().PlayRecord(parameter);
}

}  // namespace kastrell
