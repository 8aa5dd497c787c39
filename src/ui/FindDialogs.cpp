/*
 * Builds the modeless Find and Replace dialogs and runs the main window's search commands through
 * one FindReplace core. A SearchDialog mirrors its option boxes into the app-wide SearchSettings
 * as soon as they are toggled. Each request button first copies the fields into the settings and
 * the histories, then hands a lambda to FindDialogs::Run. Run calls the lambda with the active
 * document and its caret, keeps a progress pump alive for the whole call, and then moves the caret
 * and repaints. FindDialogs keeps one dialog through a QPointer, and a session-wide array keeps
 * each kind's last position. Each dialog loads the histories when it is built and saves them
 * exactly once, in done() or else in its destructor.
 */
#include "ui/FindDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>
#include <array>
#include <span>

#include "app/Manual.h"
#include "app/SearchSettingsIni.h"
#include "platform/StringIds.h"
#include "platform/Strings.h"
#include "ui/ChildFrame.h"
#include "ui/HelpCommands.h"
#include "ui/KeystrokeRecordings.h"
#include "ui/MainWindow.h"
#include "ui/SearchProgressPump.h"
#include "ui/UiText.h"
#include "view/DocumentSession.h"

namespace kastrell {

namespace {

// Command ids of the search commands.
constexpr CommandId kFind{57636}, kReplace{57641}, kFindNext{12793}, kFindPrevious{32820};
// OnCommand and UpdateCommand switch on these ids, and any other id falls through to their default
// case, so it is left to other command targets.
constexpr CommandId kFindNextWord{33093}, kFindPreviousWord{33094}, kNextFunction{33396}, kPreviousFunction{33397};

// Loads a string resource, which is UTF-8, and converts it; the size is passed on, so the view
// does not have to end in a null.
QString Text(unsigned id) {
  std::string_view s = LoadString(id);
  return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// Conversions between QString and the UTF-16 strings that the search code uses; the length is
// passed explicitly, so embedded line breaks and nulls survive.
QString ToQ(std::u16string_view s) { return QString::fromUtf16(s.data(), qsizetype(s.size())); }
std::u16string FromQ(const QString& s) { return s.toStdU16String(); }

// A multi-line edit shows CR LF breaks as plain line feeds.
QString EditText(std::u16string_view crlf) { return ToQ(crlf).replace(QStringLiteral("\r\n"), QStringLiteral("\n")); }

// Where each kind of dialog stood when it was last closed (for the session).
std::array<std::optional<QPoint>, 2>& Positions() {
  // Indexed by int(kind), one slot for each dialog kind. It is static, so a position outlives the
  // dialog that set it; a slot stays empty until that kind is first closed, and Open then centres
  // the dialog on the window.
  static std::array<std::optional<QPoint>, 2> positions;
  return positions;
}

// Every button in both dialogs is made here, so each one gets a lookup name and loses auto-default
// in the same way; Build then marks only the find button as the default.
QPushButton* Button(QWidget* parent, unsigned textId, const char* name) {
  auto* b = new QPushButton(Text(textId), parent);
  b->setObjectName(QLatin1String(name));
  // Enter always finds (the find button is the default); a focused Replace
  // All button must not take Enter over.
  b->setAutoDefault(false);
  return b;
}

}  // namespace

// ---------------------------------------------------------------- the dialog

SearchDialog::SearchDialog(FindDialogs& owner, SearchDialogKind kind, QWidget* parent)
    : QDialog(parent), owner_(owner), kind_(kind), histories_(LoadSearchHistories()) {
  // The dialog deletes itself once it is closed; the QPointer in FindDialogs then reads null, so
  // Open builds a fresh dialog.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(Text(kind == SearchDialogKind::Find ? ids::kFindDialogTitle : ids::kReplaceDialogTitle));
  Build();
  // Must run after Build because it shows and hides the fields that Build made. The dialog is not
  // visible yet, so SetMultiLine does not move the focus here.
  SetMultiLine(AppSearchDialogSession().multiLine[int(kind_)]);
}

// Covers a dialog that is destroyed without done(), for example by the owner's destructor; saved_
// stops a second write when done() already saved.
SearchDialog::~SearchDialog() {
  if (!saved_) SaveSearchHistories(histories_);
}

// The position is stored before QDialog::done hides the dialog. The owner is told last, so it
// drops its pointer and returns the focus only after the dialog has finished closing.
void SearchDialog::done(int result) {
  // The histories go back to the file before a dialog of the other kind reads them.
  if (!saved_) {
    SaveSearchHistories(histories_);
    saved_ = true;
  }
  Positions()[std::size_t(kind_)] = pos();
  QDialog::done(result);
  owner_.DialogClosed(this);
}

void SearchDialog::Build() {
  const bool replace = kind_ == SearchDialogKind::Replace;
  auto* fields = new QGridLayout;
  // Lays out one text field over two grid rows: on row 2*row sit the label, the single-line combo
  // and the helper button in column 2, and on the next row the multi-line edit spans columns 0 and
  // 1. Only one of the combo and the edit is visible at a time, as SetMultiLine decides.
  auto addField = [&](int row, unsigned labelId, const char* comboName, const char* editName, const char* helperName,
                      bool replaceField, QComboBox*& combo, QPlainTextEdit*& edit) {
    auto* label = new QLabel(Text(labelId), this);
    combo = new QComboBox(this);
    combo->setObjectName(QLatin1String(comboName));
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setMinimumWidth(280);
    combo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Matching history entries drop down below the field for the user to
    // pick; nothing is completed into the field, so Enter searches exactly
    // what was typed.
    if (!AppComboboxSettings().autoCompletion) {
      combo->setCompleter(nullptr);
    } else if (QCompleter* completer = combo->completer()) {
      completer->setCompletionMode(QCompleter::PopupCompletion);
      completer->setCaseSensitivity(Qt::CaseInsensitive);
    }
    edit = new QPlainTextEdit(this);
    edit->setObjectName(QLatin1String(editName));
    edit->setTabChangesFocus(true);
    // Four text lines plus 12 pixels of frame and margin, so the multi-line form keeps a fixed
    // height and the fixed-size layout does not jump.
    edit->setFixedHeight(edit->fontMetrics().lineSpacing() * 4 + 12);
    label->setBuddy(combo);
    auto* helper = Button(this, ids::kHelperButton, helperName);
    helper->setToolTip(Text(ids::kHelperButtonTip));
    // The width follows the button's height, so the helper button stays close to square whatever
    // the font is.
    helper->setFixedWidth(helper->sizeHint().height() + 4);
    connect(helper, &QPushButton::clicked, this, [this, replaceField] { ShowHelperMenu(replaceField); });
    fields->addWidget(label, row * 2, 0, Qt::AlignLeft | Qt::AlignVCenter);
    fields->addWidget(combo, row * 2, 1);
    fields->addWidget(edit, row * 2 + 1, 0, 1, 2);
    fields->addWidget(helper, row * 2, 2, Qt::AlignTop);
  };
  addField(0, ids::kFindWhatLabel, "findCombo", "findEdit", "findHelper", false, findCombo_, findEdit_);
  // The combo lists the stored history and shows the current find text; the edit below shows the
  // same text with LF breaks for the multi-line form.
  FillCombo(findCombo_, histories_.find, ToQ(AppSearchSettings().findText));
  findEdit_->setPlainText(EditText(AppSearchSettings().findText));
  if (replace) {
    addField(1, ids::kReplaceWithLabel, "replaceCombo", "replaceEdit", "replaceHelper", true, replaceCombo_,
             replaceEdit_);
    FillCombo(replaceCombo_, histories_.replace, ToQ(AppSearchSettings().replaceText));
    replaceEdit_->setPlainText(EditText(AppSearchSettings().replaceText));
  }

  // The options.
  auto* options = new QGroupBox(Text(ids::kOptionsGroup), this);
  auto* optionsLayout = new QVBoxLayout(options);
  matchCase_ = NamedWidget<QCheckBox>(options, ids::kMatchCaseBox, "matchCase");
  wholeWord_ = NamedWidget<QCheckBox>(options, ids::kWholeWordBox, "wholeWord");
  regex_ = NamedWidget<QCheckBox>(options, ids::kRegexBox, "regex");
  wrap_ = NamedWidget<QCheckBox>(options, replace ? ids::kWrapFindReplaceBox : ids::kWrapFindBox, "wrap");
  for (QCheckBox* b : {matchCase_, wholeWord_, regex_, wrap_}) optionsLayout->addWidget(b);
  // Every box writes its change straight into the shared settings, so the state shows up in
  // repeated searches and in the other dialog even before a button is pressed.
  SearchSettings& settings = AppSearchSettings();
  connect(matchCase_, &QCheckBox::toggled, this, [&settings](bool on) { settings.matchCase = on; });
  connect(wholeWord_, &QCheckBox::toggled, this, [&settings](bool on) { settings.SetWholeWord(on); });
  // Regex and whole word are coupled inside SearchSettings, so after SetRegex all boxes are read
  // back; this can change the whole-word tick and disables that box while regex is on.
  connect(regex_, &QCheckBox::toggled, this, [this, &settings](bool on) {
    settings.SetRegex(on);
    SyncBoxes();
  });
  connect(wrap_, &QCheckBox::toggled, this, [&settings](bool on) {
    // The check skips SetWrapFind when the box only echoes the value the settings already hold.
    if (on != settings.wrap) SetWrapFind(settings, on);
  });
  // Gives the boxes their first state from the settings; SyncBoxes blocks their signals, so
  // nothing is written back.
  SyncBoxes();

  auto* lower = new QHBoxLayout;
  lower->addWidget(options);
  if (replace) {
    SearchDialogSession& session = AppSearchDialogSession();
    auto* direction = new QGroupBox(Text(ids::kDirectionGroup), this);
    auto* directionLayout = new QVBoxLayout(direction);
    up_ = NamedWidget<QRadioButton>(direction, ids::kDirectionUp, "up");
    down_ = NamedWidget<QRadioButton>(direction, ids::kDirectionDown, "down");
    directionLayout->addWidget(up_);
    directionLayout->addWidget(down_);
    directionLayout->addStretch();
    (session.replaceDirection == SearchDirection::Up ? up_ : down_)->setChecked(true);
    // Only Up is connected: both radios sit in one exclusive group box, so every change toggles
    // Up, either on or off.
    connect(up_, &QRadioButton::toggled, this, [&session](bool on) {
      session.replaceDirection = on ? SearchDirection::Up : SearchDirection::Down;
    });
    auto* scope = new QGroupBox(Text(ids::kReplaceAllScopeGroup), this);
    auto* scopeLayout = new QVBoxLayout(scope);
    scopeDocument_ = NamedWidget<QRadioButton>(scope, ids::kScopeDocument, "scopeDocument");
    scopeSelection_ = NamedWidget<QRadioButton>(scope, ids::kScopeSelection, "scopeSelection");
    scopeAll_ = NamedWidget<QRadioButton>(scope, ids::kScopeAllDocuments, "scopeAll");
    const std::pair<QRadioButton*, ReplaceScope> scopes[] = {{scopeDocument_, ReplaceScope::Document},
                                                             {scopeSelection_, ReplaceScope::Selection},
                                                             {scopeAll_, ReplaceScope::AllDocuments}};
    // Each radio is checked when its value matches the session scope; if the session held none of
    // the three values, all three would start unchecked.
    for (auto [radio, value] : scopes) {
      scopeLayout->addWidget(radio);
      radio->setChecked(session.replaceScope == value);
      // A radio that loses its check fires toggled(false) too; only the newly checked one writes,
      // so the scope is set once for each change.
      connect(radio, &QRadioButton::toggled, this, [&session, value](bool on) {
        if (on) session.replaceScope = value;
      });
    }
    lower->addWidget(direction);
    lower->addWidget(scope);
  }

  // The buttons; Enter presses the find button.
  auto* buttons = new QVBoxLayout;
  struct RequestButton {
    unsigned text;
    const char* name;
    Action action;
  };
  // Each table lists a dialog kind's request buttons in their on-screen order; both start with
  // Find, and that button becomes the default.
  static constexpr RequestButton kFindButtons[] = {{ids::kFindButton, "findButton", Action::Find},
                                                   {ids::kFindPreviousButton, "previousButton", Action::FindPrevious},
                                                   {ids::kMarkAllButton, "markButton", Action::MarkAll}};
  static constexpr RequestButton kReplaceButtons[] = {{ids::kFindButton, "findButton", Action::Find},
                                                      {ids::kReplaceButton, "replaceButton", Action::Replace},
                                                      {ids::kReplaceAllButton, "replaceAllButton", Action::ReplaceAll}};
  for (const RequestButton& r : replace ? std::span(kReplaceButtons) : std::span(kFindButtons)) {
    QPushButton* b = Button(this, r.text, r.name);
    b->setDefault(r.action == Action::Find);
    buttons->addWidget(b);
    // The action is captured by value, so each button keeps its own Request even though r belongs
    // to a table row.
    connect(b, &QPushButton::clicked, this, [this, action = r.action] { Request(action); });
  }
  auto* close = Button(this, ids::kCloseButton, "closeButton");
  buttons->addWidget(close);
  // Close goes through reject and then done(), so the histories are saved and the position is
  // kept.
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  if (replace) {
    auto* help = Button(this, ids::kHelpButton, "helpButton");
    connect(help, &QPushButton::clicked, this, [] { OpenManualPage(kManualSearchPage); });
    buttons->addWidget(help);
  }
  buttons->addStretch();
  toggle_ = new QPushButton(this);
  toggle_->setObjectName(QStringLiteral("toggle"));
  toggle_->setToolTip(Text(ids::kMultiLineToggleTip));
  toggle_->setAutoDefault(false);  // Enter always finds
  // The stored mode is read when the button is clicked, so the button always switches to the form
  // that is not showing.
  connect(toggle_, &QPushButton::clicked, this,
          [this] { SetMultiLine(!AppSearchDialogSession().multiLine[int(kind_)]); });
  buttons->addWidget(toggle_);

  auto* left = new QVBoxLayout;
  left->addLayout(fields);
  left->addLayout(lower);
  auto* top = new QHBoxLayout(this);
  top->addLayout(left, 1);
  top->addLayout(buttons);
  // The dialog snaps to its layout's size hint, so it shrinks or grows as the single-line and
  // multi-line fields swap.
  top->setSizeConstraint(QLayout::SetFixedSize);
}

// Rebuilds the items from the history in its present order, then puts text back into the edit
// part; the blocker stops clear() and addItem from emitting change signals on the way.
void SearchDialog::FillCombo(QComboBox* combo, const ComboHistory& history, const QString& text) {
  QSignalBlocker block(combo);
  combo->clear();
  for (const std::u16string& entry : history.Entries()) combo->addItem(ToQ(entry));
  combo->setEditText(text);
}

// Writes the settings into the boxes with their signals blocked, because their toggled handlers
// would write the same values back into the settings; whole word is unavailable while regex is on.
void SearchDialog::SyncBoxes() {
  const SearchSettings& s = AppSearchSettings();
  for (auto [box, on] : {std::pair{matchCase_, s.matchCase}, std::pair{wholeWord_, s.WholeWord()},
                         std::pair{regex_, s.regex}, std::pair{wrap_, s.wrap}}) {
    QSignalBlocker block(box);
    box->setChecked(on);
  }
  wholeWord_->setEnabled(!s.regex);
}

// Without a find text only the boxes are refreshed and the field keeps what the user typed; a text
// goes into whichever form of the field is active.
void SearchDialog::Refresh(const std::optional<std::u16string>& findText) {
  SyncBoxes();
  if (!findText) return;
  if (AppSearchDialogSession().multiLine[int(kind_)]) findEdit_->setPlainText(EditText(*findText));
  else findCombo_->setEditText(ToQ(*findText));
}

// Selecting the whole text lets the next keystroke replace the old search instead of adding to it.
void SearchDialog::FocusFindField() {
  activateWindow();
  if (AppSearchDialogSession().multiLine[int(kind_)]) {
    findEdit_->setFocus(Qt::OtherFocusReason);
    findEdit_->selectAll();
  } else {
    findCombo_->setFocus(Qt::OtherFocusReason);
    findCombo_->lineEdit()->selectAll();
  }
}

// The mode is stored per dialog kind in the session. When the form switches to single line, only
// the first line is kept: "ab\ncd" becomes "ab" in the combo.
void SearchDialog::SetMultiLine(bool on) {
  bool& multiLine = AppSearchDialogSession().multiLine[int(kind_)];
  // The text typed in one form of a field carries over to the other.
  if (on != multiLine) {
    if (on) {
      findEdit_->setPlainText(findCombo_->currentText());
      if (replaceEdit_) replaceEdit_->setPlainText(replaceCombo_->currentText());
    } else {
      findCombo_->setEditText(findEdit_->toPlainText().section(QLatin1Char('\n'), 0, 0));
      if (replaceCombo_) replaceCombo_->setEditText(replaceEdit_->toPlainText().section(QLatin1Char('\n'), 0, 0));
    }
  }
  multiLine = on;
  findCombo_->setVisible(!on);
  findEdit_->setVisible(on);
  if (replaceCombo_) {
    replaceCombo_->setVisible(!on);
    replaceEdit_->setVisible(on);
  }
  toggle_->setText(Text(MultiLineToggleCaption(on)));
  // While the constructor runs the dialog is hidden, so the focus is moved only when the user
  // flips the mode.
  if (isVisible()) FocusFindField();
}

// The menu lists the insertable pieces for the find or the replace field. InsertHelperText returns
// the new text and caret for the chosen entry; the field is rewritten and the caret placed there.
void SearchDialog::ShowHelperMenu(bool replaceField) {
  QMenu menu(this);
  const std::span<const HelperEntry> entries = replaceField ? ReplaceHelperEntries() : FindHelperEntries();
  for (const HelperEntry& entry : entries) {
    QAction* action = menu.addAction(QString::fromStdString(HelperLabel(entry)));
    connect(action, &QAction::triggered, this, [this, replaceField, &entry] {
      // The mode is read when the entry is chosen, not when the menu was built.
      const bool multiLine = AppSearchDialogSession().multiLine[int(kind_)];
      SearchSettings& settings = AppSearchSettings();
      if (multiLine) {
        QPlainTextEdit* edit = replaceField ? replaceEdit_ : findEdit_;
        QTextCursor c = edit->textCursor();
        const FieldEdit e = InsertHelperText(settings, FromQ(edit->toPlainText()), std::size_t(c.selectionStart()),
                                             std::size_t(c.selectionEnd()), entry);
        edit->setPlainText(ToQ(e.text));
        c = edit->textCursor();
        c.setPosition(int(e.caret));
        edit->setTextCursor(c);
        edit->setFocus(Qt::OtherFocusReason);
      } else {
        QLineEdit* line = (replaceField ? replaceCombo_ : findCombo_)->lineEdit();
        // With no selection, start and end both equal the caret, so the helper text is inserted at
        // the caret instead of replacing text.
        const int start = line->hasSelectedText() ? line->selectionStart() : line->cursorPosition();
        const int end = line->hasSelectedText() ? line->selectionEnd() : start;
        const FieldEdit e =
            InsertHelperText(settings, FromQ(line->text()), std::size_t(start), std::size_t(end), entry);
        line->setText(ToQ(e.text));
        line->setCursorPosition(int(e.caret));
        line->setFocus(Qt::OtherFocusReason);
      }
      // InsertHelperText is given the settings by non-const reference, so the boxes are read back
      // from them after each insertion.
      SyncBoxes();
    });
  }
  // The menu opens at the top-right corner of the helper button that asked for it, or at the mouse
  // if that button is not found.
  auto* button = findChild<QPushButton*>(replaceField ? QStringLiteral("replaceHelper") : QStringLiteral("findHelper"));
  menu.exec(button ? button->mapToGlobal(QPoint(button->width(), 0)) : QCursor::pos());
}

SearchDirection SearchDialog::Direction() const {
  // The Find dialog has no up_, so it always reports Down; its backward search comes from the
  // separate Find Previous action.
  return up_ && up_->isChecked() ? SearchDirection::Up : SearchDirection::Down;
}

// The replace text is read only when a replace field exists, and the settings get a null replace
// pointer otherwise, so a Find request leaves the stored replace text alone.
void SearchDialog::TakeFields() {
  const bool multiLine = AppSearchDialogSession().multiLine[int(kind_)];
  const QString find = multiLine ? findEdit_->toPlainText() : findCombo_->currentText();
  const std::u16string findText = FromQ(find);
  std::u16string replaceText;
  if (replaceCombo_) replaceText = FromQ(multiLine ? replaceEdit_->toPlainText() : replaceCombo_->currentText());
  const std::u16string_view replaceView = replaceText;
  TakeSearchFields(AppSearchSettings(), histories_, findText, replaceCombo_ ? &replaceView : nullptr, multiLine);
  // In multi-line mode the combos are hidden, so their item lists are not rebuilt.
  if (multiLine) return;
  FillCombo(findCombo_, histories_.find, find);
  if (replaceCombo_) FillCombo(replaceCombo_, histories_.replace, ToQ(replaceText));
}

// The fields are taken first, so the request and any repeated search later use exactly what is in
// the dialog now.
void SearchDialog::Request(Action action) {
  TakeFields();
  // Shift held on Replace All: replace without undo records, when the user agrees.
  const bool shift = QApplication::keyboardModifiers().testFlag(Qt::ShiftModifier);
  const SearchDirection direction = Direction();
  // The Find dialog has no scope radios, so both pointers are null there and the scope is always
  // Document.
  const ReplaceScope scope = scopeSelection_ && scopeSelection_->isChecked() ? ReplaceScope::Selection
                             : scopeAll_ && scopeAll_->isChecked()           ? ReplaceScope::AllDocuments
                                                                             : ReplaceScope::Document;
  // The open documents are listed only for Replace All, the one action that can reach past the
  // active document.
  const std::vector<CMyEditDoc*> documents = action == Action::ReplaceAll ? owner_.Documents() : std::vector<CMyEditDoc*>();
  // Run gives the lambda the active document and a caret that it may move; the direction, scope
  // and list are taken by reference and outlive the call.
  const SearchReport report = owner_.Run([&](FindReplace& core, CMyEditDoc& doc, TextPos& caret) {
    switch (action) {
      case Action::Find: return core.FindFromDialog(doc, caret, direction);
      case Action::FindPrevious: return core.FindFromDialog(doc, caret, SearchDirection::Up);
      case Action::Replace: return core.Replace(doc, caret, direction);
      case Action::ReplaceAll: return core.ReplaceAll(doc, caret, scope, direction, documents, shift);
      case Action::MarkAll: return core.MarkAll(doc);
    }
    // Reached only for a value outside the enum; an empty report then changes nothing.
    return SearchReport{};
  });
  // After "not found" the user corrects the find text.
  if (report.outcome == SearchOutcome::NotFound) FocusFindField();
}

// ---------------------------------------------------------------- the commands

FindDialogs::FindDialogs(MainWindow& window) : window_(window), core_(AppSearchSettings(), *this) {}

FindDialogs::~FindDialogs() {
  // The dialog may still be open when the commands are destroyed; a null QPointer means it already
  // closed and deleted itself.
  if (dialog_) delete dialog_.data();
}

std::vector<CMyEditDoc*> FindDialogs::Documents() const { return window_.Documents(); }

// An empty text clears the message pane instead of showing an empty message.
void FindDialogs::ShowStatus(const std::string& text) {
  if (text.empty()) window_.statusBar()->clearMessage();
  else window_.StatusMessage(text);
}

SearchRecorder* FindDialogs::Recorder() { return window_.Recordings().Recorder(); }

// Returns a default SearchReport when no frame is active. The caret is copied out of the active
// view, changed by the request, and written back only afterwards.
SearchReport FindDialogs::Run(const std::function<SearchReport(FindReplace&, CMyEditDoc&, TextPos&)>& request) {
  ChildFrame* frame = window_.ActiveFrame();
  if (!frame) return SearchReport{};
  CMyEditView& view = frame->ActiveView();
  TextPos caret = view.CaretPos();
  SearchReport report;
  {
    // A long search shows its progress and can be stopped (Escape, Stop).
    SearchProgressPump pump(window_);
    // Progress() returns the pump only while this block runs, so search code that asks for
    // progress at any other time gets null.
    progress_ = &pump;
    report = request(core_, frame->Session().Doc(), caret);
    progress_ = nullptr;
  }
  // The progress held the message pane until now.
  if (report.outcome == SearchOutcome::Stopped) ShowStatus(std::string(LoadString(ids::kSearchStopped)));
  // The command may have closed or replaced nothing but the caret; the pane
  // follows the caret (scrolling the match into view) and repaints the
  // selection and marks.
  if (window_.ActiveFrame() == frame) {
    // The view reference is used only when the frame that ran the request is still the active one.
    view.SetCaretPos(caret);
    frame->Session().InvalidateViews();
  }
  // Asks for the command states to be recomputed after every request, since a search can change
  // the selection or the open documents.
  window_.RequestCommandUpdate();
  return report;
}

// The selection's find text is read before any dialog is closed or built, because closing a dialog
// moves the focus back to the document.
void FindDialogs::Open(SearchDialogKind kind) {
  std::optional<std::u16string> findText;
  if (ChildFrame* frame = window_.ActiveFrame()) findText = FindReplace::SelectionFindText(frame->Session().Doc());
  // Closing runs done(), which through DialogClosed already clears dialog_; the explicit null
  // makes the next test certain.
  if (dialog_ && dialog_->Kind() != kind) {
    dialog_->close();
    dialog_ = nullptr;
  }
  if (!dialog_) {
    dialog_ = new SearchDialog(*this, kind, &window_);
    // adjustSize is done before moving, so rect() already has the final size when the dialog is
    // centred on the window.
    dialog_->adjustSize();
    const std::optional<QPoint>& at = Positions()[std::size_t(kind)];
    if (at) dialog_->move(*at);
    else dialog_->move(window_.geometry().center() - dialog_->rect().center());
  }
  // An already-open dialog is reused: its boxes follow the settings, and a selected text replaces
  // the find field.
  dialog_->Refresh(findText);
  dialog_->show();
  dialog_->raise();
  dialog_->FocusFindField();
}

void FindDialogs::DialogClosed(SearchDialog* dialog) {
  // The pointer is cleared only when the closing dialog is the current one, so a different dialog
  // that is still open keeps its place.
  if (dialog_ == dialog) dialog_ = nullptr;
  // Back to the document, where the match is selected.
  window_.activateWindow();
  if (ChildFrame* frame = window_.ActiveFrame()) frame->FocusActivePane();
}

bool FindDialogs::OnCommand(CommandId id) {
  // Wraps a request for Run and drops the report, which only the dialog's Request looks at.
  auto run = [this](auto request) {
    Run([&](FindReplace& core, CMyEditDoc& doc, TextPos& caret) { return request(core, doc, caret); });
  };
  switch (id) {
    case kFind: Open(SearchDialogKind::Find); return true;
    case kReplace: Open(SearchDialogKind::Replace); return true;
    case kFindNext:
    case kFindPrevious: {
      const SearchDirection direction = id == kFindNext ? SearchDirection::Down : SearchDirection::Up;
      bool openDialog = false;
      run([&](FindReplace& core, CMyEditDoc& doc, TextPos& caret) {
        SearchReport r = core.RepeatSearch(doc, caret, direction);
        // The outcome is saved and the dialog opened after Run has returned, so the progress pump
        // is gone before the dialog is shown.
        openDialog = r.outcome == SearchOutcome::OpenDialog;
        return r;
      });
      if (openDialog) Open(SearchDialogKind::Find);
      return true;
    }
    case kFindNextWord:
    case kFindPreviousWord:
      run([&](FindReplace& core, CMyEditDoc& doc, TextPos& caret) {
        return core.FindWordAtCaret(doc, caret, id == kFindNextWord ? SearchDirection::Down : SearchDirection::Up);
      });
      return true;
    case kNextFunction:
    case kPreviousFunction:
      run([&](FindReplace& core, CMyEditDoc& doc, TextPos& caret) {
        return core.FindFunction(doc, caret, id == kNextFunction ? SearchDirection::Down : SearchDirection::Up);
      });
      return true;
    default: return false;
  }
}

// Every search command is enabled exactly when a document frame is active; ids not listed here are
// left to other handlers.
std::optional<CommandState> FindDialogs::UpdateCommand(CommandId id) const {
  switch (id) {
    case kFind:
    case kReplace:
    case kFindNext:
    case kFindPrevious:
    case kFindNextWord:
    case kFindPreviousWord:
    case kNextFunction:
    case kPreviousFunction: return CommandState{window_.ActiveFrame() != nullptr, false};
    default: return std::nullopt;
  }
}

}  // namespace kastrell
