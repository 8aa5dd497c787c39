/*
 * Shows a modal Find in Files dialog and starts the search it describes on a background
 * FindInFilesRun that writes to the output window. The dialog loads four combo histories from the
 * ini file, fills its fields from the settings it is given, and saves the histories once, when it
 * closes. Submit checks the fields, updates the histories, records the search, accepts the dialog
 * and only then calls Start. FindInFilesCommands keeps the last started settings as the next
 * dialog's defaults. It turns the chosen range into a list of documents, project items or a folder
 * tree, and passes the run a callback that walks that list.
 */
#include "ui/FindInFilesDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/FileSettings.h"
#include "app/GlobalOptions.h"
#include "app/IniFiles.h"
#include "app/IniStore.h"
#include "app/Manual.h"
#include "app/Projects.h"
#include "app/RecentLists.h"
#include "app/SearchDialogModel.h"
#include "lang/DocumentSearchHooks.h"
#include "lang/FileTypeDelimiters.h"
#include "platform/Clock.h"
#include "platform/EventLoop.h"
#include "platform/Path.h"
#include "platform/Platform.h"
#include "platform/PlatformInteraction.h"
#include "platform/Utf.h"
#include "search/FindReplace.h"
#include "search/SearchRecording.h"
#include "text/CMyEditDoc.h"
#include "text/DocumentSave.h"
#include "tools/FindInFilesRun.h"
#include "ui/ChildFrame.h"
#include "ui/HelpCommands.h"
#include "ui/KeystrokeRecordings.h"
#include "ui/MainWindow.h"
#include "ui/UiText.h"
#include "ui/UserTools.h"
#include "view/DocumentSession.h"

namespace kastrell {

namespace {

// The only command that OnCommand and UpdateCommand accept; any other id returns false or nullopt.
constexpr CommandId kFindInFiles{kCmdFindInFiles};

// Passes the length explicitly, so a view that does not end in a null converts correctly.
QString ToQ(std::u16string_view s) { return QString::fromUtf16(s.data(), qsizetype(s.size())); }

// The multi-line mode of the find field, kept for the session.
bool& MultiLine() {
  // Static, so the multi-line mode is shared by all dialog instances and lasts for the session,
  // unlike the Find dialog's per-kind state.
  static bool multiLine = false;
  return multiLine;
}

// Builds an editable history combo that never adds typed text as an item. If the given text is
// empty and the history is not, the first entry is shown: with "" and a history of "foo" then
// "bar", the field reads "foo".
QComboBox* HistoryCombo(QWidget* parent, const char* name, const ComboHistory& history, std::u16string_view text) {
  auto* combo = new QComboBox(parent);
  combo->setObjectName(QLatin1String(name));
  combo->setEditable(true);
  combo->setInsertPolicy(QComboBox::NoInsert);
  combo->setMinimumWidth(320);
  if (!AppComboboxSettings().autoCompletion) combo->setCompleter(nullptr);
  for (const std::u16string& e : history.Entries()) combo->addItem(ToQ(e));
  // An empty field takes its history's first entry.
  combo->setEditText(text.empty() && !history.Entries().empty() ? ToQ(history.Entries().front()) : ToQ(text));
  return combo;
}

std::u16string FieldText(const QComboBox* combo) { return combo->currentText().toStdU16String(); }

}  // namespace

// ---------------------------------------------------------------- the dialog

FindInFilesDialog::FindInFilesDialog(FindInFilesCommands& owner, const FindInFilesSettings& settings, QWidget* parent)
    : QDialog(parent), owner_(owner) {
  setAttribute(Qt::WA_DeleteOnClose);
  setObjectName(QStringLiteral("findInFilesDialog"));
  setWindowTitle(UiText(ids::kFindInFilesTitle));
  // Each history is stored under its own key, separate from the Find dialog's histories.
  histories_.find = LoadComboHistory(u"Combo\\Find in Files");
  histories_.types = LoadComboHistory(u"Combo\\Find in File Type");
  histories_.folder = LoadComboHistory(u"Combo\\Find in File Folder");
  histories_.exclude = LoadComboHistory(u"Combo\\Find in File Exclude");
  // The baseline SaveOnce compares against, so [Options] is written only when the user changed the
  // box.
  initialSubfolders_ = AppOptions().subfolder;
  Build(settings);
  // Runs after Build, since it shows, hides and focuses the fields made there.
  SetMultiLine(MultiLine());
}

// Destruction without done() still saves; the saved_ flag in SaveOnce keeps this from writing a
// second time.
FindInFilesDialog::~FindInFilesDialog() { SaveOnce(); }

void FindInFilesDialog::done(int result) {
  SaveOnce();
  QDialog::done(result);
}

// done() and the destructor both call this; the flag limits the history and ini writes to one.
void FindInFilesDialog::SaveOnce() {
  if (saved_) return;
  saved_ = true;
  for (const ComboHistory* h : {&histories_.find, &histories_.types, &histories_.folder, &histories_.exclude})
    SaveComboHistory(*h);
  // [Options] "Subfolder" is written when the dialog closes with a changed value.
  const bool subfolders = subfolders_->isChecked();
  if (subfolders != initialSubfolders_) {
    AppOptions().subfolder = subfolders;
    IniStore::WriteInt(IniPath(kMainIni), u"Options", u"Subfolder", subfolders ? 1 : 0);
  }
}

void FindInFilesDialog::Build(const FindInFilesSettings& s) {
  auto* fields = new QGridLayout;
  // Places a label, its field and an optional button in one grid row, with the label acting as the
  // field's buddy for its shortcut key.
  auto addRow = [&](int row, unsigned label, QWidget* field, QWidget* extra) {
    auto* l = new QLabel(UiText(label), this);
    l->setBuddy(field);
    fields->addWidget(l, row, 0);
    fields->addWidget(field, row, 1);
    if (extra) fields->addWidget(extra, row, 2);
  };
  // A text that holds a CR does not fit the single-line combo, so the combo gets "" and falls back
  // to its first history entry, while the multi-line edit below keeps the full text.
  find_ = HistoryCombo(this, "findCombo", histories_.find, s.text.find(u'\r') == std::u16string::npos ? s.text : u"");
  findEdit_ = new QPlainTextEdit(this);
  findEdit_->setObjectName(QStringLiteral("findEdit"));
  findEdit_->setTabChangesFocus(true);
  findEdit_->setFixedHeight(findEdit_->fontMetrics().lineSpacing() * 4 + 12);
  // The edit shows CR LF breaks as plain line feeds; Fields puts the breaks back through
  // NormalizeLineBreaks.
  findEdit_->setPlainText(ToQ(s.text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
  auto* helper = NamedWidget<QPushButton>(this, ids::kHelperButton, "findHelper");
  helper->setToolTip(UiText(ids::kHelperButtonTip));
  helper->setAutoDefault(false);
  connect(helper, &QPushButton::clicked, this, [this] { ShowHelperMenu(); });
  addRow(0, ids::kFindWhatLabel, find_, helper);
  fields->addWidget(findEdit_, 1, 0, 1, 3);
  types_ = HistoryCombo(this, "typesCombo", histories_.types, s.fileTypes);
  addRow(2, ids::kFindInFilesTypesLabel, types_, nullptr);
  exclude_ = HistoryCombo(this, "excludeCombo", histories_.exclude, s.exclude);
  addRow(3, ids::kFindInFilesExcludeLabel, exclude_, nullptr);
  folder_ = HistoryCombo(this, "folderCombo", histories_.folder, s.folder);
  browse_ = NamedWidget<QPushButton>(this, ids::kFindInFilesBrowseButton, "browseButton");
  browse_->setAutoDefault(false);
  connect(browse_, &QPushButton::clicked, this, [this] { Browse(); });
  addRow(4, ids::kFindInFilesFolderLabel, folder_, browse_);

  // The ranges: one group of boxes that may be empty (range 0, a folder).
  auto* rangeBox = new QGroupBox(this);
  auto* rangeLayout = new QVBoxLayout(rangeBox);
  static constexpr std::pair<unsigned, const char*> kRanges[] = {
      {ids::kFindInFilesRangeOpen, "rangeOpen"},
      {ids::kFindInFilesRangeActive, "rangeActive"},
      {ids::kFindInFilesRangeDocumentFolder, "rangeDocumentFolder"},
      {ids::kFindInFilesRangeProject, "rangeProject"}};
  // Box i stands for FindInFilesRange(i + 1). No checked box means Folder, the range the ranges
  // group comment calls range 0, searched from the folder field.
  for (int i = 0; i < 4; ++i) {
    ranges_[i] = NamedWidget<QCheckBox>(rangeBox, kRanges[i].first, kRanges[i].second);
    rangeLayout->addWidget(ranges_[i]);
    // SetRange sets all four boxes with their signals blocked, so this handler does not run again
    // for the boxes it unchecks.
    connect(ranges_[i], &QCheckBox::toggled, this, [this, i](bool on) {
      // Checking one unchecks the others; unchecking leaves none (a folder).
      SetRange(on ? FindInFilesRange(i + 1) : FindInFilesRange::Folder);
    });
  }
  auto* options = new QGroupBox(UiText(ids::kOptionsGroup), this);
  auto* optionsLayout = new QVBoxLayout(options);
  matchCase_ = NamedWidget<QCheckBox>(options, ids::kMatchCaseBox, "matchCase");
  wholeWord_ = NamedWidget<QCheckBox>(options, ids::kWholeWordBox, "wholeWord");
  regex_ = NamedWidget<QCheckBox>(options, ids::kRegexBox, "regex");
  subfolders_ = NamedWidget<QCheckBox>(options, ids::kFindInFilesSubfolders, "subfolders");
  saveOpenFiles_ = NamedWidget<QCheckBox>(options, ids::kToolSaveFirstLabel, "saveOpenFiles");
  duplicates_ = NamedWidget<QCheckBox>(options, ids::kFindInFilesDuplicates, "duplicates");
  for (QCheckBox* b : {matchCase_, wholeWord_, regex_, subfolders_, saveOpenFiles_, duplicates_})
    optionsLayout->addWidget(b);
  matchCase_->setChecked(s.matchCase);
  // Remembers the whole-word choice while regex forces the box off, so unchecking regex brings the
  // choice back; with whole word and regex both set, the box starts unchecked but Fields still
  // reports true.
  wholeWordBeforeRegex_ = s.wholeWord;
  wholeWord_->setChecked(s.wholeWord && !s.regex);
  regex_->setChecked(s.regex);
  subfolders_->setChecked(s.subfolders);
  saveOpenFiles_->setChecked(s.saveOpenFiles);
  duplicates_->setChecked(s.duplicates);
  // Regular expression and whole word are coupled as in the Find dialog.
  connect(wholeWord_, &QCheckBox::toggled, this, [this](bool on) {
    // Changes are remembered only while regex is off; while it is on the box is disabled, and the
    // regex handler sets it with signals blocked.
    if (!regex_->isChecked()) wholeWordBeforeRegex_ = on;
  });
  connect(regex_, &QCheckBox::toggled, this, [this](bool on) {
    QSignalBlocker block(wholeWord_);
    // The box shows the remembered choice only when regex is off; signals are blocked, so this
    // does not overwrite wholeWordBeforeRegex_.
    wholeWord_->setChecked(!on && wholeWordBeforeRegex_);
    SyncEnabled();
  });
  // Runs last, because SyncEnabled reads the regex box and the folder and type fields that are
  // made above.
  SetRange(s.range);

  auto* buttons = new QVBoxLayout;
  auto* findButton = NamedWidget<QPushButton>(this, ids::kFindButton, "findButton");
  // The find button is the only default; every other button turns off auto-default, so Enter
  // always submits.
  findButton->setDefault(true);
  connect(findButton, &QPushButton::clicked, this, [this] { Submit(); });
  auto* cancel = NamedWidget<QPushButton>(this, ids::kCancelButton, "cancelButton");
  cancel->setAutoDefault(false);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* help = NamedWidget<QPushButton>(this, ids::kHelpButton, "helpButton");
  help->setAutoDefault(false);
  connect(help, &QPushButton::clicked, this, [] { OpenManualPage(kManualSearchPage); });
  toggle_ = new QPushButton(this);
  toggle_->setObjectName(QStringLiteral("toggle"));
  toggle_->setToolTip(UiText(ids::kMultiLineToggleTip));
  toggle_->setAutoDefault(false);
  connect(toggle_, &QPushButton::clicked, this, [this] { SetMultiLine(!MultiLine()); });
  for (QPushButton* b : {findButton, cancel, help}) buttons->addWidget(b);
  buttons->addStretch();
  buttons->addWidget(toggle_);

  auto* lower = new QHBoxLayout;
  lower->addWidget(rangeBox);
  lower->addWidget(options);
  auto* left = new QVBoxLayout;
  left->addLayout(fields);
  left->addLayout(lower);
  auto* top = new QHBoxLayout(this);
  top->addLayout(left, 1);
  top->addLayout(buttons);
}

// Returns the first checked box's range; SetRange and the toggled handlers keep at most one box
// checked.
FindInFilesRange FindInFilesDialog::Range() const {
  for (int i = 0; i < 4; ++i)
    if (ranges_[i]->isChecked()) return FindInFilesRange(i + 1);
  return FindInFilesRange::Folder;
}

// Folder matches no box, so passing it leaves all four unchecked.
void FindInFilesDialog::SetRange(FindInFilesRange range) {
  for (int i = 0; i < 4; ++i) {
    QSignalBlocker block(ranges_[i]);
    ranges_[i]->setChecked(int(range) == i + 1);
  }
  SyncEnabled();
}

// File types and excludes apply only to ranges that walk a folder; the folder field and Browse
// apply only when the folder is typed in, because Start takes DocumentFolder from the active
// document.
void FindInFilesDialog::SyncEnabled() {
  const FindInFilesRange r = Range();
  const bool files = r == FindInFilesRange::Folder || r == FindInFilesRange::DocumentFolder;
  types_->setEnabled(files);
  exclude_->setEnabled(files);
  folder_->setEnabled(r == FindInFilesRange::Folder);
  browse_->setEnabled(r == FindInFilesRange::Folder);
  wholeWord_->setEnabled(!regex_->isChecked());
}

// When the form switches to single line, only the first line survives: "ab\ncd" becomes "ab". The
// focus then moves to whichever form is now shown.
void FindInFilesDialog::SetMultiLine(bool on) {
  if (on != MultiLine()) {
    if (on) findEdit_->setPlainText(find_->currentText());
    else find_->setEditText(findEdit_->toPlainText().section(QLatin1Char('\n'), 0, 0));
  }
  MultiLine() = on;
  find_->setVisible(!on);
  findEdit_->setVisible(on);
  toggle_->setText(UiText(MultiLineToggleCaption(on)));
  if (on) findEdit_->setFocus(Qt::OtherFocusReason);
  else find_->setFocus(Qt::OtherFocusReason);
}

void FindInFilesDialog::ShowHelperMenu() {
  QMenu menu(this);
  for (const HelperEntry& entry : FindHelperEntries()) {
    QAction* action = menu.addAction(QString::fromStdString(HelperLabel(entry)));
    connect(action, &QAction::triggered, this, [this, &entry] {
      // Whatever InsertHelperText changes in the scratch settings is thrown away; the visible
      // effect is the regex box being checked, which turns off and disables whole word through its
      // handler.
      SearchSettings scratch;  // the helper only checks the regex box here
      regex_->setChecked(true);
      if (MultiLine()) {
        QTextCursor c = findEdit_->textCursor();
        const FieldEdit e = InsertHelperText(scratch, findEdit_->toPlainText().toStdU16String(),
                                             std::size_t(c.selectionStart()), std::size_t(c.selectionEnd()), entry);
        findEdit_->setPlainText(ToQ(e.text));
        c = findEdit_->textCursor();
        c.setPosition(int(e.caret));
        findEdit_->setTextCursor(c);
      } else {
        QLineEdit* line = find_->lineEdit();
        const int start = line->hasSelectedText() ? line->selectionStart() : line->cursorPosition();
        const int end = line->hasSelectedText() ? line->selectionEnd() : start;
        const FieldEdit e =
            InsertHelperText(scratch, line->text().toStdU16String(), std::size_t(start), std::size_t(end), entry);
        line->setText(ToQ(e.text));
        line->setCursorPosition(int(e.caret));
      }
    });
  }
  // This menu opens at the mouse pointer, not beside the helper button as in the Find dialog.
  menu.exec(QCursor::pos());
}

// The chooser starts at the folder in the field; a cancelled chooser returns an empty string and
// the field is left alone.
void FindInFilesDialog::Browse() {
  const QString chosen =
      QFileDialog::getExistingDirectory(this, UiText(ids::kFindInFilesChooseFolder), folder_->currentText());
  if (!chosen.isEmpty()) folder_->setEditText(chosen);
}

// Reads the visible form of the find field and puts its line breaks back with NormalizeLineBreaks;
// whole word comes from the remembered choice while regex hides it.
FindInFilesSettings FindInFilesDialog::Fields() const {
  FindInFilesSettings s;
  s.text = NormalizeLineBreaks(MultiLine() ? findEdit_->toPlainText().toStdU16String() : FieldText(find_));
  s.fileTypes = FieldText(types_);
  s.folder = FieldText(folder_);
  s.exclude = FieldText(exclude_);
  s.matchCase = matchCase_->isChecked();
  s.wholeWord = regex_->isChecked() ? wholeWordBeforeRegex_ : wholeWord_->isChecked();
  s.regex = regex_->isChecked();
  s.duplicates = duplicates_->isChecked();
  s.saveOpenFiles = saveOpenFiles_->isChecked();
  s.subfolders = subfolders_->isChecked();
  s.range = Range();
  return s;
}

void FindInFilesDialog::Submit() {
  const FindInFilesSettings s = Fields();
  // An empty find text, or a Folder range with no folder, only beeps and leaves the dialog open
  // for correction.
  if (s.text.empty() || (s.range == FindInFilesRange::Folder && s.folder.empty())) {
    UserInteraction().Beep(BeepKind::Information);
    return;
  }
  // Both ranges that walk a folder need a file-type pattern; the dialog stays open after the
  // message.
  if ((s.range == FindInFilesRange::Folder || s.range == FindInFilesRange::DocumentFolder) && s.fileTypes.empty()) {
    UserInteraction().Message(ids::kEnterFileType, Buttons::Ok, Icon::Information);
    return;
  }
  // A multi-line text is not added to the find history, whose combo shows one line.
  if (!MultiLine()) histories_.find.Use(s.text);
  histories_.types.Use(s.fileTypes);
  histories_.folder.Use(s.folder);
  histories_.exclude.Use(s.exclude);
  owner_.Record(s);
  // The owner is copied out before accept(): with WA_DeleteOnClose, done() may delete the dialog,
  // so Start must be reached without touching a member afterwards.
  FindInFilesCommands& owner = owner_;
  // The dialog is closed before the search starts.
  accept();
  owner.Start(s);
}

// ---------------------------------------------------------------- the commands

FindInFilesCommands::FindInFilesCommands(MainWindow& window) : window_(window) {
  // The first dialog's Subfolders box starts from the saved [Options] value; after that the box
  // follows the last started search.
  settings_.subfolders = AppOptions().subfolder;
  FindInFilesRun::Hooks hooks;
  // The run's notices are posted to the event loop. Progress shows the current folder and the
  // number of files seen so far, and finished clears the pane and refreshes the command states.
  hooks.post = [](std::function<void()> fn) { CurrentPlatform().loop->Post(std::move(fn)); };
  hooks.nowMs = [] { return CurrentPlatform().clock->MonotonicMs(); };
  hooks.progress = [this](const std::string& folder, std::uint64_t files) {
    window_.StatusMessage(
        FormatString(LoadString(ids::kFindInFilesProgress), {folder, std::to_string(files)}));
  };
  hooks.finished = [this] {
    window_.StatusMessage(std::string());  // back to the idle text
    window_.RequestCommandUpdate();
  };
  // The run writes its results into the tools' output window.
  run_ = std::make_unique<FindInFilesRun>(window_.Tools().Output(), std::move(hooks));
}

FindInFilesCommands::~FindInFilesCommands() { Close(); }

// The dialog closes first, then any running search is cancelled and awaited, so no callback
// reaches the window after this returns.
void FindInFilesCommands::Close() {
  if (dialog_) dialog_->close();
  run_->CancelAndWait();
}

bool FindInFilesCommands::Searching() const { return run_->Running(); }

bool FindInFilesCommands::OnCommand(CommandId id) {
  if (id != kFindInFiles) return false;
  std::optional<std::u16string> findText;
  // A selected text in the active document becomes the find text; otherwise the dialog keeps the
  // last search's text.
  if (ChildFrame* frame = window_.ActiveFrame()) findText = FindReplace::SelectionFindText(frame->Session().Doc());
  Open(findText, std::nullopt);
  return true;
}

std::optional<CommandState> FindInFilesCommands::UpdateCommand(CommandId id) const {
  if (id != kFindInFiles) return std::nullopt;
  // Find in Files stays available even with no document open, because a folder search needs none.
  return CommandState{true, false};
}

// Opening at a folder forces the Folder range, so the given folder is the one searched.
void FindInFilesCommands::ShowFindInFilesAt(const std::u16string& folder) { Open(std::nullopt, folder); }

// Every call builds a fresh, centred, modal dialog from the last started settings, closing any
// earlier one first.
void FindInFilesCommands::Open(std::optional<std::u16string> findText, std::optional<std::u16string> folder) {
  FindInFilesSettings s = settings_;
  if (findText) s.text = *findText;
  if (folder) {
    s.folder = *folder;
    s.range = FindInFilesRange::Folder;
  }
  if (dialog_) dialog_->close();
  dialog_ = new FindInFilesDialog(*this, s, &window_);
  dialog_->setModal(true);
  dialog_->adjustSize();
  dialog_->move(window_.geometry().center() - dialog_->rect().center());
  dialog_->show();
  dialog_->raise();
  dialog_->activateWindow();
}

// Nothing is recorded unless a keystroke recording is running.
void FindInFilesCommands::Record(const FindInFilesSettings& settings) {
  SearchRecorder* recorder = window_.Recordings().Recorder();
  if (!recorder) return;
  // A text too long for its eight hex digits is not recorded at all.
  if (std::optional<std::u16string> parameter = FindInFilesRecordParameter(settings))
    recorder->RecordSearch(kCmdFindInFiles, std::move(*parameter));
}

bool FindInFilesCommands::PlayRecord(std::u16string_view parameter) {
  const std::optional<FindInFilesSettings> s = ParseFindInFilesRecord(parameter);
  // A parameter that does not parse fails the playback without touching settings_.
  return s && Start(*s);
}

bool FindInFilesCommands::Start(const FindInFilesSettings& settings) {
  // Stored before any check, so even a refused search becomes the next dialog's defaults; the copy
  // s gets the resolved folder, while settings_ keeps the DocumentFolder range itself.
  settings_ = settings;
  FindInFilesSettings s = settings;
  CMyEditDoc* active = window_.Active();
  if (s.range == FindInFilesRange::DocumentFolder) {
    // An untitled or remote document has no folder here: searching "" would
    // search from "/".
    if (!active || active->PathName().empty() || IsRemoteName(active->PathName())) {
      UserInteraction().Beep(BeepKind::Information);
      return false;
    }
    // The active document's directory becomes the folder searched, and the rest goes as for
    // Folder.
    s.folder = Utf8ToUtf16(path::DirName(active->PathName()));
  }
  if (s.range == FindInFilesRange::ActiveDocument && !active) {
    UserInteraction().Beep(BeepKind::Information);
    return false;
  }
  // Open documents are saved before the search starts, so a file search reads their current
  // contents from disk.
  if (s.saveOpenFiles) {
    DocumentEnvironment env = window_.Bench().Environment();
    SaveAll(window_.Bench(), false, env.save);
  }
  // The search needs the output window; when it cannot be taken, nothing is started and Start
  // returns false.
  if (!window_.Tools().Runner().MayTakeOutputWindow()) return false;
  window_.Tools().ShowOutputWindow(true);

  Platform& p = CurrentPlatform();
  // Files are decoded with the configured load encoding, falling back on the system's ANSI code
  // page.
  const FindInFilesDecoding decoding{ReadLoadSettings().encoding, p.codePages->AnsiCodePage(), p.codePages};
  // Word delimiters are copied now, so the background search does not read the live file-type
  // settings.
  DelimitersOfFile delimiters = FileTypeDelimiterSnapshot(AppFileTypes());
  switch (s.range) {
    case FindInFilesRange::OpenDocuments:
    case FindInFilesRange::ActiveDocument: {
      std::vector<CMyEditDoc*> docs =
          s.range == FindInFilesRange::ActiveDocument ? std::vector<CMyEditDoc*>{active} : window_.Documents();
      return run_->Start(s, decoding, std::move(delimiters), *p.files,
                         [&docs](FindInFiles& f) {
                           // Each document's word delimiters come from its own type, so whole-word
                           // matching follows that document's language.
                           DocumentTypeSearchHooks hooks;
                           for (CMyEditDoc* d : docs) {
                             // Cancellation is checked between documents, so a stopped search ends
                             // before the next document.
                             if (f.Cancelled()) return;
                             const std::string name = OutputDocumentName(*d);
                             f.SearchBuffer(d->Buffer(), Utf8ToUtf16(name), name, hooks.WordDelimiters(*d));
                           }
                         },
                         false);
    }
    case FindInFilesRange::Project: {
      // The project list is read from its ini file now, and only the current project's items are
      // searched.
      Projects projects(IniPath(kProjectIni));
      projects.Load();
      std::vector<std::string> items = projects.Current().items;
      FileSystem& files = *p.files;
      return run_->Start(s, decoding, std::move(delimiters), files,
                         [items = std::move(items), &files](FindInFiles& f) {
                           for (const std::string& item : items) {
                             if (f.Cancelled()) return;
                             FileInfo info;
                             // When Stat returns false, a directory has the files inside it
                             // searched and a regular file is searched itself; any other kind is
                             // skipped.
                             if (files.Stat(item, info)) f.SearchFile(item);  // its "Error! - " line
                             else if (info.kind == FileKind::Directory) f.SearchFolderFiles(item);
                             else if (info.kind == FileKind::Regular) f.SearchFile(item);
                           }
                         },
                         true);
    }
    // Folder and DocumentFolder both reach here and search the tree under s.folder, which Start
    // has already resolved for DocumentFolder.
    default:
      return run_->Start(s, decoding, std::move(delimiters), *p.files,
                         [](FindInFiles& f) { f.SearchFolderTree(); }, true);
  }
}

}  // namespace kastrell
