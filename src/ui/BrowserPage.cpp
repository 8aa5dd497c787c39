/*
 * The preferences page for browser settings. It reads the main ini once when built and keeps those
 * values as shown_ and shownOptions_. Changed compares what the widgets hold, through Fields and
 * FieldOptions, with that snapshot. Validate checks every text field can be stored. Apply writes
 * only what changed, then updates the snapshot and the four HTML options in the application
 * options.
 */
#include "ui/BrowserPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "app/IniFiles.h"
#include "app/IniStore.h"
#include "app/PreferenceValues.h"
#include "platform/MessageBoxes.h"
#include "platform/StringIds.h"
#include "ui/MainWindow.h"
#include "ui/PageFields.h"
#include "ui/PreferencesDialog.h"
#include "ui/UiText.h"
#include "view/HtmlTools.h"

namespace kastrell {

namespace {

constexpr std::u16string_view kBrowser = u"Browser";
constexpr int kMaxRoots = 101;  // "Localhost" and at most 100 sections

// The kinds this build can start, with the names of the string table; a
// stored kind not listed is shown as well, so that it is kept.
constexpr std::pair<int, unsigned> kKinds[] = {{1, 21528}, {2, 21525}, {3, 21526}, {4, 21527}, {5, 21529}};


// Gives the section of further root i; for example, 2 gives Browser\2.
std::u16string SectionOf(int i) {
  const std::string n = std::to_string(i);
  return std::u16string(kBrowser) + u"\\" + std::u16string(n.begin(), n.end());
}

// Further roots are read only when the first root has a folder. The count is clamped to 0..100,
// and reading stops at the first section without a folder.
BrowserPage::Values ReadValues() {
  BrowserPage::Values v;
  std::unique_ptr<IniBuffer> ini = IniStore::Open(IniPath(kMainIni));
  v.kind = IniStore::GetInt(ini.get(), kBrowser, u"Kind", 1);
  v.kind2 = IniStore::GetInt(ini.get(), kBrowser, u"Kind2", 1);
  v.location = IniStore::GetString(ini.get(), kBrowser, u"Browser Location", u"").value_or(u"");
  v.location2 = IniStore::GetString(ini.get(), kBrowser, u"Browser 2 Location", u"").value_or(u"");
  const std::u16string first = IniStore::GetString(ini.get(), kBrowser, u"Localhost", u"").value_or(u"");
  if (!first.empty()) {
    v.roots.emplace_back(first, IniStore::GetString(ini.get(), kBrowser, u"IP", u"").value_or(u""));
    const int count = std::clamp(IniStore::GetInt(ini.get(), kBrowser, u"LH Count", 0), 0, kMaxRoots - 1);
    for (int i = 0; i < count; ++i) {
      const std::u16string folder = IniStore::GetString(ini.get(), SectionOf(i), u"Localhost", u"").value_or(u"");
      if (folder.empty()) break;
      v.roots.emplace_back(folder, IniStore::GetString(ini.get(), SectionOf(i), u"IP", u"").value_or(u""));
    }
  }
  IniStore::Close(std::move(ini));
  return v;
}

bool WriteValues(IniBuffer* b, const BrowserPage::Values& v) {
  // The writes stop at the first failing setter. With no roots, the main section gets an empty
  // Localhost and IP.
  bool ok = IniStore::SetInt(b, kBrowser, u"Kind", v.kind) && IniStore::SetInt(b, kBrowser, u"Kind2", v.kind2) &&
            IniStore::SetString(b, kBrowser, u"Browser Location", v.location) &&
            IniStore::SetString(b, kBrowser, u"Browser 2 Location", v.location2) &&
            IniStore::SetString(b, kBrowser, u"Localhost", v.roots.empty() ? u"" : v.roots[0].first) &&
            IniStore::SetString(b, kBrowser, u"IP", v.roots.empty() ? u"" : v.roots[0].second);
  // Three roots give an LH Count of 2, written to sections 0 and 1.
  const int further = std::max(int(v.roots.size()) - 1, 0);
  ok = ok && IniStore::SetInt(b, kBrowser, u"LH Count", further);
  for (int i = 0; ok && i < further; ++i)
    ok = IniStore::SetString(b, SectionOf(i), u"Localhost", v.roots[std::size_t(i) + 1].first) &&
         IniStore::SetString(b, SectionOf(i), u"IP", v.roots[std::size_t(i) + 1].second);
  // The sections of removed roots go: a later, larger count would read
  // them again.
  for (int i = further; ok && i < kMaxRoots; ++i)
    if (!IniStore::DeleteSection(b, SectionOf(i))) break;
  return ok;
}

// Each item's data is its kind number. A stored kind outside the list is appended so the box can
// select it and saving keeps it.
QComboBox* KindBox(QWidget* parent, const char* name, int kind) {
  auto* box = new QComboBox(parent);
  box->setObjectName(QLatin1String(name));
  for (auto [k, text] : kKinds) box->addItem(UiText(text), k);
  if (box->findData(kind) < 0) box->addItem(kind == 7 ? QStringLiteral("Firefox") : UiText(21524), kind);
  box->setCurrentIndex(box->findData(kind));
  return box;
}

}  // namespace

// shown_ and shownOptions_ are the baseline that Changed and Apply compare against.
BrowserPage::BrowserPage(QWidget* parent) : PreferencesPage(parent), shown_(ReadValues()), shownOptions_(AppOptions()) {
  setObjectName(QStringLiteral("browserPage"));
  auto report = [this] { ReportEdit(*this); };
  kind_ = KindBox(this, "browserKind", shown_.kind);
  kind2_ = KindBox(this, "browserKind2", shown_.kind2);
  location_ = new QLineEdit(QString::fromStdU16String(shown_.location), this);
  location_->setObjectName(QStringLiteral("browserLocation"));
  location2_ = new QLineEdit(QString::fromStdU16String(shown_.location2), this);
  location2_->setObjectName(QStringLiteral("browserLocation2"));
  roots_ = new QTableWidget(0, 2, this);
  roots_->setObjectName(QStringLiteral("webRoots"));
  roots_->setHorizontalHeaderLabels({UiText(ids::kPrefRootFolder), UiText(ids::kPrefRootHost)});
  roots_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  roots_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
  roots_->verticalHeader()->hide();
  for (const auto& [folder, host] : shown_.roots) {
    const int row = roots_->rowCount();
    roots_->insertRow(row);
    roots_->setItem(row, 0, new QTableWidgetItem(QString::fromStdU16String(folder)));
    roots_->setItem(row, 1, new QTableWidgetItem(QString::fromStdU16String(host)));
  }
  auto* add = new QPushButton(UiText(ids::kPrefAddRoot), this);
  add->setObjectName(QStringLiteral("addRoot"));
  auto* remove = new QPushButton(UiText(ids::kPrefRemoveRoot), this);
  remove->setObjectName(QStringLiteral("removeRoot"));
  auto flag = [this](unsigned text, const char* name, bool on) { return PageCheck(*this, UiText(text), name, on); };
  xhtml_ = flag(ids::kPrefXhtml, "xhtml", shownOptions_.xhtml);
  lowerTag_ = flag(ids::kPrefLowerTag, "lowerTag", shownOptions_.lowerTag);
  external_ = flag(ids::kPrefExternal, "external", shownOptions_.external);
  tempFile_ = flag(ids::kPrefTempFile, "tempFile", shownOptions_.tempFile);

  auto* form = new QFormLayout;
  form->addRow(BuddyLabel(ids::kPrefBrowser, kind_, this), kind_);
  form->addRow(BuddyLabel(ids::kPrefBrowserLocation, location_, this), location_);
  form->addRow(BuddyLabel(ids::kPrefBrowser2, kind2_, this), kind2_);
  form->addRow(BuddyLabel(ids::kPrefBrowser2Location, location2_, this), location2_);
  auto* rootButtons = new QHBoxLayout;
  rootButtons->addWidget(add);
  rootButtons->addWidget(remove);
  rootButtons->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(BuddyLabel(ids::kPrefWebRoots, roots_, this));
  layout->addWidget(roots_, 1);
  layout->addLayout(rootButtons);
  for (QCheckBox* c : {xhtml_, lowerTag_, external_, tempFile_}) layout->addWidget(c);

  // Every edit reports to the dialog so it can ask Changed again.
  for (QComboBox* c : {kind_, kind2_}) connect(c, &QComboBox::currentIndexChanged, this, report);
  for (QLineEdit* e : {location_, location2_}) connect(e, &QLineEdit::textChanged, this, report);
  connect(roots_, &QTableWidget::itemChanged, this, report);
  connect(add, &QPushButton::clicked, this, [this, report] {
    // At most kMaxRoots rows; the new row opens its folder cell for editing.
    if (roots_->rowCount() >= kMaxRoots) return;
    const int row = roots_->rowCount();
    roots_->insertRow(row);
    roots_->setItem(row, 0, new QTableWidgetItem);
    roots_->setItem(row, 1, new QTableWidgetItem);
    roots_->setCurrentCell(row, 0);
    roots_->editItem(roots_->item(row, 0));
    report();
  });
  connect(remove, &QPushButton::clicked, this, [this, report] {
    // Nothing happens when no row is current.
    if (roots_->currentRow() < 0) return;
    roots_->removeRow(roots_->currentRow());
    report();
  });
}

QString BrowserPage::Title() const { return UiText(ids::kPrefBrowserTitle); }

BrowserPage::Values BrowserPage::Fields() const {
  Values v;
  v.kind = kind_->currentData().toInt();
  v.kind2 = kind2_->currentData().toInt();
  v.location = location_->text().toStdU16String();
  v.location2 = location2_->text().toStdU16String();
  for (int row = 0; row < roots_->rowCount(); ++row) {
    auto text = [&](int column) {
      const QTableWidgetItem* item = roots_->item(row, column);
      // Text is trimmed, and a missing cell reads as empty.
      return item ? item->text().trimmed().toStdU16String() : std::u16string();
    };
    // A row without a folder maps nothing: it is not kept.
    if (!text(0).empty()) v.roots.emplace_back(text(0), text(1));
  }
  return v;
}

GlobalOptions BrowserPage::FieldOptions() const {
  // Starting from the snapshot keeps every option this page does not show unchanged.
  GlobalOptions o = shownOptions_;
  o.xhtml = xhtml_->isChecked();
  o.lowerTag = lowerTag_->isChecked();
  o.external = external_->isChecked();
  o.tempFile = tempFile_->isChecked();
  return o;
}

bool BrowserPage::Changed() const { return !(Fields() == shown_) || FieldOptions() != shownOptions_; }

bool BrowserPage::Validate() {
  const Values v = Fields();
  bool storable = StorableFieldText(v.location) && StorableFieldText(v.location2);
  // Every location, folder and host must pass; the first failure shows a single message.
  for (const auto& [folder, host] : v.roots) storable = storable && StorableFieldText(folder) && StorableFieldText(host);
  if (storable) return true;
  ShowMessage(ids::kPrefBadText, Buttons::Ok, Icon::Stop);
  return false;
}

bool BrowserPage::Apply(MainWindow&) {
  const Values v = Fields();
  const GlobalOptions options = FieldOptions();
  const bool written = WritePreferencesIni(IniPath(kMainIni), [&](IniBuffer* b) {
    // Browser values are written only when they differ; options go through WriteChangedOptions
    // against the snapshot.
    return (v == shown_ || WriteValues(b, v)) && WriteChangedOptions(b, nullptr, shownOptions_, options);
  });
  // On a failed write, neither the snapshot nor the application options change.
  if (!written) return false;
  // Computed before shownOptions_ is overwritten.
  const bool xhtmlChanged = options.xhtml != shownOptions_.xhtml;
  shown_ = v;
  shownOptions_ = options;
  GlobalOptions& o = AppOptions();
  // Only these four fields are copied, so other global options changed since the page opened are
  // kept.
  o.xhtml = options.xhtml;
  o.lowerTag = options.lowerTag;
  o.external = options.external;
  o.tempFile = options.tempFile;
  // The HTML bar's completions come from "xhtmlbar.acp" or "htmlbar.acp".
  if (xhtmlChanged) LoadHtmlBarTable(o.xhtml);
  return true;
}

}  // namespace kastrell
