/*
 * Runs the four spelling commands and hosts the dialog that follows a check. RunSpellCommand maps
 * the command to a scope, opens a SpellSession from the main ini and the user dictionary, and cuts
 * the text to check from the pane. It then runs the dialog modally and reports how the check
 * ended. The dialog is the SpellFrontEnd of a SpellWorker, which starts on the first show and is
 * given a function that posts work to the platform event loop. Through the dialog the worker shows
 * progress, selects or replaces words at document offsets, stops at unknown words, and ends with
 * Finished. The buttons act only while the worker waits for an answer.
 */
#include "ui/SpellCheckDialog.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/Directories.h"
#include "app/IniFiles.h"
#include "app/IniStore.h"
#include "app/UserValues.h"
#include "platform/EventLoop.h"
#include "platform/MessageBoxes.h"
#include "platform/Platform.h"
#include "platform/PlatformInteraction.h"
#include "platform/Utf.h"
#include "spell/HunspellEngine.h"
#include "spell/SpellSession.h"
#include "spell/SpellText.h"
#include "text/CMyEditDoc.h"
#include "ui/MainWindow.h"
#include "ui/PreferencesDialog.h"
#include "ui/UiText.h"
#include "view/CMyEditView.h"
#include "view/EditCommands.h"

namespace kastrell {

namespace {

QString Q(std::u16string_view s) { return QString::fromUtf16(s.data(), qsizetype(s.size())); }
std::u16string U(const QString& s) { return s.toStdU16String(); }

// Any other id gives nullopt, which makes both public functions decline it.
std::optional<SpellScope> ScopeOf(CommandId id) {
  if (id == cmd::kSpellDocument) return SpellScope::Document;
  if (id == cmd::kSpellFromCaret) return SpellScope::FromCaret;
  if (id == cmd::kSpellSelection) return SpellScope::Selection;
  if (id == cmd::kSpellWord) return SpellScope::Word;
  return std::nullopt;
}

// An engine error of adding a word.
void ReportError(int code) {
  // 0 is success and shows nothing. Any other code is shown in the general spelling error form
  // with the code.
  if (code == 0) return;
  SpellOpenError error;
  error.message = ids::kSpellError;
  error.code = code;
  ShowMessage(ids::kSpellError, SpellOpenMessage(error), Buttons::Ok, Icon::Stop);
}

constexpr int kSpellingPage = 110;

// The message of the last failed opening.
int& LastOpenError() {
  // Function-local static: it keeps the message of the latest OpenSession across calls and is 0
  // after a successful open.
  static int message = 0;
  return message;
}
bool NoLanguageChosen() { return LastOpenError() == ids::kNoSpellLanguage; }

// The settings, opened in a session; false after the message when it cannot open.
bool OpenSession(SpellSession& session) {
  const Directories& dirs = AppDirectories();
  const SpellSettings settings = IniStore::ReadFile(IniPath(kMainIni), [&](const IniBuffer* ini) {
    return ReadSpellSettings(ini, AppUserValues(), *CurrentPlatform().system, dirs.install);
  });
  // The user dictionary, custom.usd, lives in the ini folder; the dictionaries come from the
  // install folder. The error is recorded before the message box so NoLanguageChosen can be asked
  // afterwards.
  const SpellOpenError error = session.Open(settings, dirs.install, dirs.ini + "/custom.usd");
  LastOpenError() = error.message;
  if (error.message == 0) return true;
  // The general spelling error gets the stop icon; every other opening message gets a warning.
  ShowMessage(static_cast<unsigned>(error.message), SpellOpenMessage(error), Buttons::Ok,
              error.message == ids::kSpellError ? Icon::Stop : Icon::Warning);
  return false;
}

}  // namespace

std::optional<CommandState> SpellCommandState(CommandId id, bool hasDocument) {
  if (!ScopeOf(id)) return std::nullopt;
  return CommandState{hasDocument, false};
}

bool RunSpellCommand(QWidget* parent, CommandId id, CMyEditView* view) {
  const std::optional<SpellScope> scope = ScopeOf(id);
  if (!scope) return false;
  // true even without a pane or when refused, so the id still counts as handled.
  if (!view) return true;
  if (view->Doc().Buffer().EditingPrevented()) {
    ShowMessage(ids::kReadOnlyDocument, Buttons::Ok, Icon::Warning);
    return true;
  }
  HunspellEngine engine;
  SpellSession session(engine);
  if (!OpenSession(session)) {
    // No language chosen: the preferences open where one is chosen.
    if (auto* window = qobject_cast<MainWindow*>(parent); window && NoLanguageChosen())
      RunPreferences(*window, kSpellingPage);
    return true;
  }
  const TextBuffer& buffer = view->Doc().Buffer();
  const TextPos caret = view->CaretPos();
  // The word around the caret is passed for every scope; SpellRangeOf chooses which range applies
  // to the scope.
  const UnitRange word = WordBounds(buffer.LineView(caret.line), caret.column, view->WordDelimiters());
  const auto [from, to] = SpellRangeOf(*scope, buffer, view->Doc().Sel(), caret, word.start, word.end);
  // base is the document offset of the range start, so offsets the worker reports are counted from
  // the document start, as SelectWord expects.
  SpellCheckDialog dialog(parent, session, *view, SpellTextOf(buffer, from, to), DocumentOffset(buffer, from));
  dialog.exec();
  const auto& outcome = dialog.Outcome();
  // Without an outcome nothing is reported. A cancelled check reports nothing either; only Done
  // and TextChanged get a message.
  if (!outcome) return true;
  if (outcome->end == SpellOutcome::End::Done) {
    ShowMessage(ids::kSpellDone,
                FormatString(LoadString(ids::kSpellDone), {std::to_string(outcome->checked), std::to_string(outcome->replaced)}),
                Buttons::Ok, Icon::Information);
  } else if (outcome->end == SpellOutcome::End::TextChanged) {
    ShowMessage(ids::kSpellTextChanged, Buttons::Ok, Icon::Warning);
  }
  return true;
}

SpellCheckDialog::SpellCheckDialog(QWidget* parent, SpellSession& session, CMyEditView& view, std::u16string text,
                                   std::int64_t base)
    : QDialog(parent),
      session_(session),
      view_(view),
      worker_(session, std::move(text), base, *this,
              [](std::function<void()> fn) { CurrentPlatform().loop->Post(std::move(fn)); }) {
  setWindowTitle(UiText(ids::kSpellTitle));
  setObjectName("spellCheckDialog");
  notFound_ = new QLineEdit(this);
  notFound_->setObjectName("notFound");
  notFound_->setReadOnly(true);
  changeTo_ = new QLineEdit(this);
  changeTo_->setObjectName("changeTo");
  suggestions_ = new QListWidget(this);
  suggestions_->setObjectName("suggestions");
  // BuddyLabel ties each label to its field.
  auto label = [this](unsigned id, QWidget* buddy) { return BuddyLabel(id, buddy, this); };
  auto* fields = new QGridLayout;
  fields->addWidget(label(ids::kSpellNotFound, notFound_), 0, 0);
  fields->addWidget(notFound_, 0, 1);
  fields->addWidget(label(ids::kSpellChangeTo, changeTo_), 1, 0);
  fields->addWidget(changeTo_, 1, 1);
  fields->addWidget(label(ids::kSpellSuggestions, suggestions_), 2, 0, Qt::AlignTop);
  fields->addWidget(suggestions_, 2, 1);

  replace_ = Button(ids::kSpellReplace, "replaceButton");
  replaceAll_ = Button(ids::kSpellReplaceAll, "replaceAllButton");
  QPushButton* ignore = Button(ids::kSpellIgnore, "ignoreButton");
  QPushButton* ignoreAll = Button(ids::kSpellIgnoreAll, "ignoreAllButton");
  QPushButton* add = Button(ids::kSpellAdd, "addButton");
  QPushButton* addLower = Button(ids::kSpellAddLower, "addLowerButton");
  QPushButton* more = Button(ids::kSpellMore, "moreButton");
  QPushButton* options = Button(ids::kSpellOptions, "optionsButton");
  QPushButton* close = Button(ids::kCloseButton, "closeButton");
  auto* buttons = new QVBoxLayout;
  for (QPushButton* b : {replace_, replaceAll_, ignore, ignoreAll, add, addLower, more, options, close})
    buttons->addWidget(b);
  buttons->addStretch();

  progressBar_ = new QProgressBar(this);
  progressBar_->setRange(0, 100);
  progressBar_->setTextVisible(false);
  progress_ = new QLabel(this);
  progress_->setObjectName("progress");
  auto* status = new QHBoxLayout;
  status->addWidget(progressBar_, 1);
  status->addWidget(progress_);

  auto* top = new QHBoxLayout;
  top->addLayout(fields, 1);
  top->addLayout(buttons);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(status);

  connect(replace_, &QPushButton::clicked, this, [this] { Act({SpellAnswer::Kind::Replace, U(changeTo_->text())}); });
  connect(replaceAll_, &QPushButton::clicked, this,
          [this] { Act({SpellAnswer::Kind::ReplaceAll, U(changeTo_->text())}); });
  // The default answer moves on without changing the word. AddWord and IgnoreAll send the same
  // answer after their own step.
  connect(ignore, &QPushButton::clicked, this, [this] { Act({}); });
  connect(ignoreAll, &QPushButton::clicked, this, [this] { IgnoreAll(); });
  connect(add, &QPushButton::clicked, this, [this] { AddWord(false); });
  connect(addLower, &QPushButton::clicked, this, [this] { AddWord(true); });
  connect(more, &QPushButton::clicked, this, [this] { More(); });
  // The preferences at the spelling page; then the settings are read again
  // and the dictionaries opened anew.
  connect(options, &QPushButton::clicked, this, [this] {
    if (auto* window = qobject_cast<MainWindow*>(parentWidget())) RunPreferences(*window, kSpellingPage);
    // The session is reopened only while a word is waiting. If it cannot open again, the check is
    // cancelled through reject.
    if (worker_.WaitingForUser() && !OpenSession(session_)) reject();
  });
  connect(close, &QPushButton::clicked, this, &SpellCheckDialog::reject);
  connect(suggestions_, &QListWidget::currentTextChanged, this, [this](const QString& s) {
    // Guarded by the Replace button, so the "no suggestions" placeholder item is never copied into
    // the change field.
    if (replace_->isEnabled()) changeTo_->setText(s);
  });
  connect(suggestions_, &QListWidget::itemDoubleClicked, this, [this] {
    if (replace_->isEnabled()) replace_->click();
  });
  connect(changeTo_, &QLineEdit::textEdited, this, [this] {
    // Typing a replacement enables replacing even when there were no suggestions.
    replace_->setEnabled(true);
    replaceAll_->setEnabled(true);
  });
  // Starts with empty fields and Replace disabled until the first stop.
  Clear();
}

// The worker is closed before the members it reports to are destroyed.
SpellCheckDialog::~SpellCheckDialog() { worker_.Close(); }

QPushButton* SpellCheckDialog::Button(unsigned text, const char* name) {
  auto* b = new QPushButton(UiText(text), this);
  b->setObjectName(name);
  // Not auto-default, so focusing a button does not make it the default one that Enter presses.
  b->setAutoDefault(false);
  return b;
}

void SpellCheckDialog::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // Starts once. A later show after an outcome, or while running, does not start a second check.
  if (!worker_.Running() && !outcome_) worker_.Start();
}

void SpellCheckDialog::Clear() {
  word_.clear();
  notFound_->clear();
  changeTo_->clear();
  suggestions_->clear();
  replace_->setEnabled(false);
  replaceAll_->setEnabled(false);
}

void SpellCheckDialog::ShowProgress(int percent) {
  progressBar_->setValue(percent);
  progress_->setText(QString::number(percent) + QLatin1Char('%'));
}

bool SpellCheckDialog::SelectWord(std::int64_t offset, std::u16string_view word) {
  // The document must still hold the word where the check found it: a
  // changed document would get the replacement in the wrong place.
  const EditOps& edits = view_.Doc().Edits();
  // Example: offset 120 and word "teh". The position must advance a full 120 units from the start,
  // else the document got shorter. Then units 120 to 123 must still read "teh", else false and
  // nothing is selected.
  const AdvanceResult start = edits.AdvancePosition({0, 0}, offset);
  if (start.moved != offset) return false;
  const AdvanceResult end = edits.AdvancePosition(start.pos, static_cast<std::int64_t>(word.size()));
  if (SpellTextOf(view_.Doc().Buffer(), start.pos, end.pos) != word) return false;
  view_.SelectRange(start.pos, end.pos);
  return true;
}

bool SpellCheckDialog::ReplaceWord(std::int64_t offset, std::u16string_view word, std::u16string_view replacement) {
  // The replacement happens only when the word is still in place; otherwise false and the document
  // is left alone.
  return SelectWord(offset, word) && view_.ReplaceSelection(replacement, false, false);
}

void SpellCheckDialog::FillSuggestions(const std::vector<std::u16string>& list) {
  suggestions_->clear();
  if (list.empty()) {
    // With no suggestions the change field holds the unknown word itself, and Replace stays
    // disabled until it is edited.
    suggestions_->addItem(UiText(ids::kSpellNoSuggestions));
    changeTo_->setText(Q(word_));
    replace_->setEnabled(false);
    replaceAll_->setEnabled(false);
    return;
  }
  for (const auto& s : list) suggestions_->addItem(Q(s));
  changeTo_->setText(Q(list.front()));
  replace_->setEnabled(true);
  replaceAll_->setEnabled(true);
}

void SpellCheckDialog::ShowStop(const SpellStop& stop) {
  word_ = stop.word;
  // Each new word starts More from the first depth again.
  depth_ = 35;
  notFound_->setText(Q(word_));
  FillSuggestions(stop.suggestions);
}

void SpellCheckDialog::Finished(const SpellOutcome& outcome) {
  outcome_ = outcome;
  // Result code 2 for a cancelled check, the same one reject uses, and 1 for every other end.
  QDialog::done(outcome.end == SpellOutcome::End::Cancelled ? 2 : 1);
}

void SpellCheckDialog::Act(SpellAnswer answer) {
  if (!worker_.WaitingForUser()) return;
  // Cleared first, so the old word is not shown while the worker runs on to the next one.
  Clear();
  worker_.Answer(std::move(answer));
}

void SpellCheckDialog::AddWord(bool lowerCase) {
  if (!worker_.WaitingForUser()) return;
  std::u16string word = U(notFound_->text());
  // Lower-cased with QString's toLower; the engine error, if any, is shown and the check still
  // moves on.
  if (lowerCase) word = U(Q(word).toLower());
  ReportError(session_.AddToUser(word));
  Act({});
}

void SpellCheckDialog::IgnoreAll() {
  if (!worker_.WaitingForUser()) return;
  ReportError(session_.IgnoreAll(U(notFound_->text())));
  Act({});
}

void SpellCheckDialog::More() {
  if (!worker_.WaitingForUser()) return;
  // 0 means no deeper search is left, which beeps instead.
  const int next = NextSuggestDepth(depth_);
  if (next == 0) {
    UserInteraction().Beep(BeepKind::Information);
    return;
  }
  depth_ = next;
  // Suggest runs on this thread, so the wait cursor covers it.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  FillSuggestions(session_.Suggest(word_, depth_));
  QApplication::restoreOverrideCursor();
}

void SpellCheckDialog::reject() {
  // A running check is cancelled and joined; its posted requests then do nothing.
  if (!outcome_) {
    worker_.Close();
    outcome_ = SpellOutcome{SpellOutcome::End::Cancelled, 0, 0};
  }
  // With an outcome already set, the dialog only closes.
  QDialog::done(2);
}

}  // namespace kastrell
