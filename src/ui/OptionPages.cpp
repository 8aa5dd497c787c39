/*
 * Builds the General, Display and Editing preference pages on a shared base that binds each check
 * box, spin box and line edit to one member of an edited copy of the program options through a
 * pointer to member. Each binder records its member, so Apply writes only the changed keys to the
 * ini files and then copies just this page's members into the live options before ApplyEffects
 * brings the open windows up to date. Settings kept outside the options, the interface language
 * and syntax highlighting, go through ExtraChanged and ApplyExtra, which Apply runs after the
 * options step.
 */
#include "ui/OptionPages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QSpinBox>

#include "app/Commands.h"
#include "app/IniFiles.h"
#include "app/IniStore.h"
#include "app/Language.h"
#include "app/PreferenceValues.h"
#include "app/UserValues.h"
#include "lang/FileTypes.h"
#include "lang/SyntaxDef.h"
#include "text/CharTables.h"
#include "platform/MessageBoxes.h"
#include "platform/Platform.h"
#include "platform/StringIds.h"
#include "ui/ChildFrame.h"
#include "ui/MainWindow.h"
#include "ui/PreferencesDialog.h"
#include "ui/ScreenFonts.h"
#include "ui/UiText.h"
#include "view/DocumentSession.h"

namespace kastrell {

namespace {

// Q and U convert between std::u16string and QString as UTF-16 both ways; Q takes a view, so it
// needs no terminator.
QString Q(std::u16string_view s) { return QString::fromUtf16(s.data(), qsizetype(s.size())); }
std::u16string U(const QString& s) { return s.toStdU16String(); }
// A menu command's text, for a switch the menu also has.
QString MenuText(unsigned id) { return ToQString(CommandText(CommandId(id))); }

// The section in the setting ini under which the Display page stores "Disable Syntax".
constexpr std::u16string_view kSettings = u"Settings";
constexpr unsigned kRestartMessage = 21462;  // the change takes effect at the next start
constexpr unsigned kFoldingLabel = 46545;  // the menu's own text shares its access key with URL Hilite

}  // namespace

// ---------------------------------------------------------------- OptionsPage

OptionsPage::OptionsPage(QWidget* parent) : PreferencesPage(parent), shown_(AppOptions()), edit_(AppOptions()) {
  // shown_ and edit_ both start as copies of the current options, so Changed is false until a
  // field is edited; Flag and the derived constructors add their rows to this form.
  form_ = new QFormLayout(this);
}

// Flag adds its own row, while Number and Text leave the row to the caller, which pairs the field
// with a buddy label.
QCheckBox* OptionsPage::Flag(const QString& text, const char* name, bool GlobalOptions::*member) {
  auto* box = new QCheckBox(text, this);
  box->setObjectName(QLatin1String(name));
  // The state is set before the signal is connected, so the initial value neither writes back nor
  // reports.
  box->setChecked(edit_.*member);
  connect(box, &QCheckBox::toggled, this, [this, member](bool on) {
    edit_.*member = on;
    Report();
  });
  // Recorded so Apply copies this member, and only the members recorded here, into AppOptions.
  flags_.push_back(member);
  form_->addRow(box);
  return box;
}

QSpinBox* OptionsPage::Number(const char* name, std::int32_t GlobalOptions::*member, int lo, int hi) {
  auto* spin = new QSpinBox(this);
  spin->setObjectName(QLatin1String(name));
  // The range is set before the value, so QSpinBox clamps the shown value to lo..hi; because the
  // signal is connected afterwards, that clamping does not reach edit_.
  spin->setRange(lo, hi);
  spin->setValue(edit_.*member);
  // valueChanged fires on every step or typed digit, and each one writes edit_ and reports.
  connect(spin, &QSpinBox::valueChanged, this, [this, member](int v) {
    edit_.*member = v;
    Report();
  });
  ints_.push_back(member);
  return spin;
}

QLineEdit* OptionsPage::Text(const char* name, std::u16string GlobalOptions::*member, int maxLength) {
  auto* edit = new QLineEdit(Q(edit_.*member), this);
  edit->setObjectName(QLatin1String(name));
  edit->setMaxLength(maxLength);
  connect(edit, &QLineEdit::textChanged, this, [this, member](const QString& text) {
    edit_.*member = U(text);
    Report();
  });
  texts_.push_back(member);
  return edit;
}

// Whole copies are compared, so a field edited and then set back to its first value counts as
// unchanged.
bool OptionsPage::Changed() const { return shown_ != edit_ || ExtraChanged(); }

// If either ini write fails, Apply returns false before AppOptions or shown_ change, so a later
// Apply tries the same writes again; the extra settings are applied even when no option changed.
bool OptionsPage::Apply(MainWindow& window) {
  if (shown_ != edit_) {
    // The combobox ini is written only when the history size or auto-completion changed; the main
    // ini gets its buffer as the first argument and the combobox ini as the second.
    const bool combo = shown_.comboboxHistory != edit_.comboboxHistory ||
                       shown_.comboboxAutoCompletion != edit_.comboboxAutoCompletion;
    if (!WritePreferencesIni(IniPath(kMainIni),
                             [this](IniBuffer* b) { return WriteChangedOptions(b, nullptr, shown_, edit_); }))
      return false;
    if (combo && !WritePreferencesIni(IniPath(kComboboxIni), [this](IniBuffer* b) {
          return WriteChangedOptions(nullptr, b, shown_, edit_);
        }))
      return false;
    // Only this page's values go into the program's: another page applied
    // in the same OK keeps its own.
    const GlobalOptions before = AppOptions();
    // before is taken first, so ApplyEffects can compare the old and new values of this page's
    // members.
    for (auto m : flags_) AppOptions().*m = edit_.*m;
    for (auto m : ints_) AppOptions().*m = edit_.*m;
    for (auto m : texts_) AppOptions().*m = edit_.*m;
    ApplyEffects(window, before);
    // After this the page counts as unchanged, and a second Apply writes nothing for the options.
    shown_ = edit_;
  }
  return ApplyExtra(window);
}

// Only changes cost more work: the editor font is rebuilt only on a new line spacing, and line
// numbers and folding are set per document only when they changed; margins and repaint are done
// for every view whatever changed.
void ApplyViewOptions(MainWindow& window, const GlobalOptions& before) {
  const GlobalOptions& now = AppOptions();
  // The line spacing changes the row height: the measurer is made again.
  if (before.lineSpace != now.lineSpace) window.SetEditorFont(QFontOf(AppFontSlots().Screen(), ScreenDpi()));
  for (ChildFrame* frame : window.Frames()) {
    DocumentSession& session = frame->Session();
    if (before.lineNumber != now.lineNumber) session.Layout().SetShowLineNumbers(now.lineNumber);
    if (before.folding != now.folding) session.Layout().SetFoldingActive(now.folding);
    for (CMyEditView* v : session.Views()) v->RecalcMargins(true);
    session.InvalidateViews();
  }
}

// ---------------------------------------------------------------- General

GeneralPage::GeneralPage(QWidget* parent) : OptionsPage(parent) {
  setObjectName(QStringLiteral("generalPage"));
  Flag(UiText(ids::kPrefAllowMultiple), "allowMultiple", &GlobalOptions::allowMultipleInstances);
  Flag(UiText(ids::kPrefBlank), "blank", &GlobalOptions::blank);
  Flag(UiText(ids::kPrefSaveWorkspace), "saveWorkspace", &GlobalOptions::saveWorkspace);
  Flag(UiText(ids::kPrefRestore), "restore", &GlobalOptions::restore);
  Flag(UiText(ids::kPrefStatusClick), "statusClick", &GlobalOptions::statusClick);
  // Number adds no row, so the history spin box gets its own row with a label here.
  QSpinBox* history = Number("comboboxHistory", &GlobalOptions::comboboxHistory, 0, 100);
  form_->addRow(BuddyLabel(ids::kPrefHistory, history, this), history);
  Flag(UiText(ids::kPrefAutoCompletion), "autoCompletion", &GlobalOptions::comboboxAutoCompletion);
  language_ = new QComboBox(this);
  language_->setObjectName(QStringLiteral("language"));
  // Each item's data holds its language value; ExtraChanged compares the selected item's data with
  // the stored value, and only the English value selects the second item.
  language_->addItem(UiText(ids::kPrefLanguageChinese), kBuiltInLanguage);
  language_->addItem(UiText(ids::kPrefLanguageEnglish), kEnglishLanguage);
  shownLanguage_ = StoredLanguage(AppUserValues(), *CurrentPlatform().system);
  language_->setCurrentIndex(shownLanguage_ == kEnglishLanguage ? 1 : 0);
  connect(language_, &QComboBox::currentIndexChanged, this, [this] { Report(); });
  form_->addRow(BuddyLabel(ids::kPrefLanguage, language_, this), language_);
}

QString GeneralPage::Title() const { return UiText(ids::kPrefGeneralTitle); }

bool GeneralPage::ExtraChanged() const { return language_->currentData().toInt() != shownLanguage_; }

// shownLanguage_ moves to the new value only after the user-values ini is written, so the restart
// message appears once for each change that was actually saved.
bool GeneralPage::ApplyExtra(MainWindow&) {
  if (!ExtraChanged()) return true;
  // The language is taken at the next start, whatever the locale's code page.
  const int language = language_->currentData().toInt();
  if (!WritePreferencesIni(AppUserValues().Path(), [language](IniBuffer* b) {
        return IniStore::SetInt(b, user_values::kInstall, user_values::kLanguage, language);
      }))
    return false;
  shownLanguage_ = language;
  ShowMessage(kRestartMessage, Buttons::Ok, Icon::Information);
  return true;
}

// ---------------------------------------------------------------- Display

DisplayPage::DisplayPage(QWidget* parent) : OptionsPage(parent) {
  setObjectName(QStringLiteral("displayPage"));
  // These switches take their labels from the menu's command texts, so they read as the menu does.
  Flag(MenuText(12804), "lineNumber", &GlobalOptions::lineNumber);
  Flag(MenuText(33167), "ruler", &GlobalOptions::ruler);
  Flag(MenuText(33170), "indicator", &GlobalOptions::indicator);
  Flag(UiText(ids::kPrefInvisibles), "invisibles", &GlobalOptions::invisibles);
  Flag(MenuText(33168), "lineBreaks", &GlobalOptions::lineBreaks);
  Flag(MenuText(33129), "urlHilite", &GlobalOptions::urlHilite);
  Flag(MenuText(33283), "matchingBrace", &GlobalOptions::matchingBrace);
  Flag(UiText(kFoldingLabel), "folding", &GlobalOptions::folding);
  // Highlighting lives in the file types as its inverse, disableSyntax, not in GlobalOptions, so
  // it is handled as an extra setting.
  shownHighlighting_ = !AppFileTypes().disableSyntax;
  highlighting_ = new QCheckBox(UiText(ids::kPrefHighlighting), this);
  highlighting_->setObjectName(QStringLiteral("highlighting"));
  highlighting_->setChecked(shownHighlighting_);
  connect(highlighting_, &QCheckBox::toggled, this, [this] { Report(); });
  form_->addRow(highlighting_);
  QSpinBox* space = Number("lineSpace", &GlobalOptions::lineSpace, 0, 100);
  form_->addRow(BuddyLabel(ids::kPrefLineSpace, space, this), space);
}

QString DisplayPage::Title() const { return UiText(ids::kPrefDisplayTitle); }

bool DisplayPage::ExtraChanged() const { return highlighting_->isChecked() != shownHighlighting_; }

// The ini stores the inverse, 1 for off; then every open document's highlighter follows, and a
// document turned back on is scanned again through RecomputeFirst and repainted.
bool DisplayPage::ApplyExtra(MainWindow& window) {
  if (!ExtraChanged()) return true;
  const bool on = highlighting_->isChecked();
  if (!WritePreferencesIni(IniPath(kSettingIni),
                           [on](IniBuffer* b) { return IniStore::SetInt(b, kSettings, u"Disable Syntax", on ? 0 : 1); }))
    return false;
  shownHighlighting_ = on;
  AppFileTypes().disableSyntax = !on;
  for (ChildFrame* frame : window.Frames()) {
    Highlighter& h = frame->Session().Highlight();
    h.SetDisabled(!on);
    if (on) h.RecomputeFirst(4000);
    frame->Session().InvalidateViews();
  }
  return true;
}

void DisplayPage::ApplyEffects(MainWindow& window, const GlobalOptions& before) { ApplyViewOptions(window, before); }

// ---------------------------------------------------------------- Editing

EditingPage::EditingPage(QWidget* parent) : OptionsPage(parent) {
  setObjectName(QStringLiteral("editingPage"));
  // kMaxDelimiters caps what can be typed; Validate checks whether the text can be stored.
  delimiters_ = Text("delimiters", &GlobalOptions::delimiters, int(kMaxDelimiters));
  form_->addRow(BuddyLabel(ids::kPrefDelimiters, delimiters_, this), delimiters_);
  Flag(UiText(ids::kPrefAltHome), "altHome", &GlobalOptions::altHome);
  Flag(UiText(ids::kPrefCloseBracket), "closeBracket", &GlobalOptions::closeBracket);
  Flag(MenuText(33347), "lockInsert", &GlobalOptions::lockInsert);
  Flag(MenuText(33079), "virtualSpace", &GlobalOptions::virtualSpace);
  Flag(MenuText(33392), "dragDrop", &GlobalOptions::dragDrop);
}

QString EditingPage::Title() const { return UiText(ids::kPrefEditingTitle); }

// The check reads edit_, which textChanged keeps equal to the field; on refusal the message is
// shown, focus returns to the field and the page reports failure.
bool EditingPage::Validate() {
  if (StorableFieldText(edit_.delimiters)) return true;
  ShowMessage(ids::kPrefBadText, Buttons::Ok, Icon::Stop);
  delimiters_->setFocus();
  return false;
}

void EditingPage::ApplyEffects(MainWindow& window, const GlobalOptions& before) {
  if (before.delimiters != AppOptions().delimiters) {
    // Syntaxes without a set of their own end words at the default set:
    // their documents are scanned again.
    SetDefaultDelimiterSet(AppOptions().delimiters);
    // Only highlighters that report Scanning are recomputed.
    for (ChildFrame* frame : window.Frames())
      if (frame->Session().Highlight().Scanning()) frame->Session().Highlight().RecomputeFirst(4000);
  }
  // Delimiter changes aside, the editing switches take effect through the same pane update as the
  // Display page.
  ApplyViewOptions(window, before);
}

}  // namespace kastrell
