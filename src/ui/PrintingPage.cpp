/*
 * Preferences page for the print settings kept in the main ini file's printing section. The
 * constructor reads the stored settings into shown_ and fills the widgets; margins are shown as
 * inches converted from twips. Fields builds a PrintSettings from the widgets, starting from
 * shown_. Changed compares the widgets against shown_, and Validate rejects unreadable margins and
 * unstorable header or footer text before Apply runs. Apply writes only the keys whose value
 * differs from shown_, then makes the written values the new shown_ and copies the four switches
 * into the global options.
 */
#include "ui/PrintingPage.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QSpinBox>

#include "app/GlobalOptions.h"
#include "app/IniFiles.h"
#include "app/IniStore.h"
#include "app/PreferenceValues.h"
#include "platform/MessageBoxes.h"
#include "platform/StringIds.h"
#include "platform/Strings.h"
#include "ui/MainWindow.h"
#include "ui/PageFields.h"
#include "ui/PreferencesDialog.h"
#include "ui/UiText.h"

namespace kastrell {

namespace {

// Section name under which Apply writes every key.
constexpr std::u16string_view kPrinting = u"Printing";
// Same order as kMargins, as the widget names in the constructor and as the consecutive margin
// label ids, so one index i ties all four together.
constexpr std::u16string_view kMarginKeys[4] = {u"Left Margin", u"Right Margin", u"Top Margin", u"Bottom Margin"};

// Pointers to members let the loops read and write the i-th margin field of any PrintSettings.
std::int32_t PrintSettings::*const kMargins[4] = {&PrintSettings::leftMargin, &PrintSettings::rightMargin,
                                                  &PrintSettings::topMargin, &PrintSettings::bottomMargin};

// Opens the main ini, reads the print settings with the current global options, and closes the ini
// again before returning the copy.
PrintSettings ReadShown() {
  std::unique_ptr<IniBuffer> ini = IniStore::Open(IniPath(kMainIni));
  PrintSettings s = ReadPrintSettings(ini.get(), AppOptions());
  IniStore::Close(std::move(ini));
  return s;
}

}  // namespace

PrintingPage::PrintingPage(QWidget* parent) : PreferencesPage(parent), shown_(ReadShown()) {
  setObjectName(QStringLiteral("printingPage"));
  auto* form = new QFormLayout(this);
  // Every edit in any field reports the page as edited through ReportEdit.
  auto report = [this] { ReportEdit(*this); };
  const char* names[4] = {"leftMargin", "rightMargin", "topMargin", "bottomMargin"};
  for (int i = 0; i < 4; ++i) {
    // shown_.*kMargins[i] picks the stored twips for margin i, which are formatted as inches for
    // the field.
    margins_[std::size_t(i)] = new QLineEdit(ToQString(InchesOfTwips(shown_.*kMargins[i])), this);
    margins_[std::size_t(i)]->setObjectName(QLatin1String(names[i]));
    // The label id is kPrefLeftMargin + i, so the four margin label strings must follow one
    // another in kMarginKeys order.
    form->addRow(BuddyLabel(ids::kPrefLeftMargin + unsigned(i), margins_[std::size_t(i)], this), margins_[std::size_t(i)]);
    connect(margins_[std::size_t(i)], &QLineEdit::textChanged, this, report);
  }
  auto check = [this](unsigned text, const char* name, bool on) { return PageCheck(*this, UiText(text), name, on); };
  ignoreHeader_ = check(ids::kPrefIgnoreHeader, "ignoreHeader", shown_.ignoreHeader);
  form->addRow(ignoreHeader_);
  header_ = new QLineEdit(QString::fromStdU16String(shown_.header), this);
  header_->setObjectName(QStringLiteral("header"));
  footer_ = new QLineEdit(QString::fromStdU16String(shown_.footer), this);
  footer_->setObjectName(QStringLiteral("footer"));
  form->addRow(BuddyLabel(ids::kPrefHeader, header_, this), header_);
  form->addRow(BuddyLabel(ids::kPrefFooter, footer_, this), footer_);
  for (QLineEdit* e : {header_, footer_}) connect(e, &QLineEdit::textChanged, this, report);
  pageNumber_ = new QSpinBox(this);
  pageNumber_->setObjectName(QStringLiteral("pageNumber"));
  // The first page number is kept between 0 and kMaxFirstPageNumber by the spin box itself.
  pageNumber_->setRange(0, kMaxFirstPageNumber);
  pageNumber_->setValue(shown_.pageNumber);
  connect(pageNumber_, &QSpinBox::valueChanged, this, report);
  form->addRow(BuddyLabel(ids::kPrefPageNumber, pageNumber_, this), pageNumber_);
  drawMargin_ = check(ids::kPrefDrawMargin, "drawMargin", shown_.drawMargin);
  ignoreColor_ = check(ids::kPrefIgnoreColor, "ignoreColor", shown_.ignoreColor);
  printWrap_ = check(ids::kPrefPrintWrap, "printWrap", shown_.printWrap);
  separator_ = check(ids::kPrefSeparator, "separator", shown_.separator);
  for (QCheckBox* c : {drawMargin_, ignoreColor_, printWrap_, separator_}) form->addRow(c);
}

QString PrintingPage::Title() const { return UiText(ids::kPrefPrintingTitle); }

PrintSettings PrintingPage::Fields() const {
  PrintSettings s = shown_;
  // A margin whose text does not parse, or is above kMaxMarginTwips, keeps the value copied from
  // shown_.
  for (int i = 0; i < 4; ++i)
    if (std::optional<int> t = TwipsOfInches(margins_[std::size_t(i)]->text().toStdString(), kMaxMarginTwips))
      s.*kMargins[i] = *t;
  s.ignoreHeader = ignoreHeader_->isChecked();
  s.header = header_->text().toStdU16String();
  s.footer = footer_->text().toStdU16String();
  s.pageNumber = pageNumber_->value();
  s.drawMargin = drawMargin_->isChecked();
  s.ignoreColor = ignoreColor_->isChecked();
  s.printWrap = printWrap_->isChecked();
  s.separator = separator_->isChecked();
  return s;
}

bool PrintingPage::Changed() const {
  const PrintSettings s = Fields();
  bool marginTyped = false;
  for (int i = 0; i < 4; ++i)
    marginTyped = marginTyped || margins_[std::size_t(i)]->text() != ToQString(InchesOfTwips(shown_.*kMargins[i]));
  return marginTyped || s.ignoreHeader != shown_.ignoreHeader || s.header != shown_.header ||
         s.footer != shown_.footer || s.pageNumber != shown_.pageNumber || s.drawMargin != shown_.drawMargin ||
         s.ignoreColor != shown_.ignoreColor || s.printWrap != shown_.printWrap || s.separator != shown_.separator;
}

bool PrintingPage::Validate() {
  for (QLineEdit* m : margins_)
    if (!TwipsOfInches(m->text().toStdString(), kMaxMarginTwips)) {
      ShowMessage(ids::kPrefBadMargin,
                  FormatString(LoadString(ids::kPrefBadMargin), {InchesOfTwips(kMaxMarginTwips)}), Buttons::Ok,
                  Icon::Stop);
      m->setFocus();
      m->selectAll();
      return false;
    }
  for (QLineEdit* e : {header_, footer_})
    if (!StorableFieldText(e->text().toStdU16String())) {
      ShowMessage(ids::kPrefBadText, Buttons::Ok, Icon::Stop);
      e->setFocus();
      return false;
    }
  return true;
}

bool PrintingPage::Apply(MainWindow&) {
  const PrintSettings s = Fields();
  // Once one write fails, ok stays false and the remaining keys are skipped. A key whose value
  // equals shown_ is never written.
  const bool written = WritePreferencesIni(IniPath(kMainIni), [&](IniBuffer* b) {
    bool ok = true;
    auto setInt = [&](std::u16string_view key, int now, int before) {
      if (ok && now != before) ok = IniStore::SetInt(b, kPrinting, key, now);
    };
    auto setText = [&](std::u16string_view key, const std::u16string& now, const std::u16string& before) {
      if (ok && now != before) ok = IniStore::SetString(b, kPrinting, key, now);
    };
    for (int i = 0; i < 4; ++i) setInt(kMarginKeys[i], s.*kMargins[i], shown_.*kMargins[i]);
    // The switches are stored as integers through setInt: false gives 0 and true gives 1.
    setInt(u"Ignore Header", s.ignoreHeader, shown_.ignoreHeader);
    setText(u"Header", s.header, shown_.header);
    setText(u"Footer", s.footer, shown_.footer);
    setInt(u"Page Number", s.pageNumber, shown_.pageNumber);
    setInt(u"Draw Margin", s.drawMargin, shown_.drawMargin);
    setInt(u"Ignore Color", s.ignoreColor, shown_.ignoreColor);
    setInt(u"Print Wrap", s.printWrap, shown_.printWrap);
    setInt(u"Separator", s.separator, shown_.separator);
    return ok;
  });
  // On failure shown_ is left as it was, so the page still reports changes and a later Apply tries
  // again.
  if (!written) return false;
  shown_ = s;
  // The margins are reformatted from the stored twips so the fields read as Changed expects, and
  // the page stops reporting a margin change.
  for (int i = 0; i < 4; ++i) margins_[std::size_t(i)]->setText(ToQString(InchesOfTwips(s.*kMargins[i])));
  // Only the four switches are copied into the running options here; the margins, header, footer
  // and page number are not.
  GlobalOptions& o = AppOptions();
  o.drawMargin = s.drawMargin;
  o.ignoreColor = s.ignoreColor;
  o.printWrap = s.printWrap;
  o.separator = s.separator;
  return true;
}

}  // namespace kastrell
