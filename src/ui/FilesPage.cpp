/*
 * Shows the Files options from the main ini file in a form and writes them back on Apply. Two
 * snapshots are kept. opened_ holds the options as last read or applied; Changed compares against
 * it and WriteFilesOptions receives it as the old state. backup_ is what the backup options dialog
 * edits and what Values starts from, so that dialog's fields travel with the form's. Show fills
 * the widgets with filling_ set, so their signals are not reported as edits.
 */
#include "ui/FilesPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/IniFiles.h"
#include "app/IniStore.h"
#include "platform/MessageBoxes.h"
#include "platform/Strings.h"
#include "text/CMyEditDoc.h"
#include "ui/EncodingDialogs.h"
#include "ui/MainWindow.h"
#include "ui/UiText.h"

namespace kastrell {

namespace {

// Texts of the table that carry no name of their own.
constexpr unsigned kRestartMessage = 21462;  // "你必须重新启动 Kastrell 以激活你的输入。"
constexpr unsigned kBomWhenNeeded = 21697, kBomAlways = 21698, kBomNever = 21699, kBomKeep = 21700;

FilesOptions ReadFromDisk() {
  std::unique_ptr<IniBuffer> ini = IniStore::Open(IniPath(kMainIni));
  FilesOptions o = ReadFilesOptions(ini.get());
  IniStore::Close(std::move(ini));
  return o;
}

QComboBox* Combo(QWidget* parent, const char* name) {
  auto* c = new QComboBox(parent);
  c->setObjectName(QLatin1String(name));
  return c;
}

// Selects the item whose data equals the value, or the first item when none does. A stored bom
// value with no matching item therefore shows Keep, and the next Values stores it as 3.
void Select(QComboBox* c, int data) {
  const int at = c->findData(data);
  c->setCurrentIndex(at >= 0 ? at : 0);
}

}  // namespace

// backup_ starts as a copy of opened_, so until the backup dialog is used, Values carries the
// stored backup fields unchanged.
FilesPage::FilesPage(QWidget* parent) : PreferencesPage(parent), opened_(ReadFromDisk()), backup_(opened_) {
  setObjectName(QStringLiteral("filesPage"));
  auto* form = new QFormLayout(this);
  autoSave_ = new QLineEdit(this);
  autoSave_->setObjectName(QStringLiteral("autoSave"));
  // At most nine characters can be typed; ParseAutoSave splits the text into the two auto-save
  // values.
  autoSave_->setMaxLength(9);
  auto* autoSaveLabel = new QLabel(UiText(ids::kAutoSaveLabel), this);
  autoSaveLabel->setBuddy(autoSave_);
  form->addRow(autoSaveLabel, autoSave_);
  saveTemp_ = NamedWidget<QCheckBox>(this, ids::kSaveTempFileCheck, "saveTempFile");
  form->addRow(saveTemp_);
  format_ = Combo(this, "newFileFormat");
  // The item data is the stored value, regardless of item order: PC is 1, UNIX 0 and MAC 2.
  format_->addItem(QStringLiteral("PC"), 1);
  format_->addItem(QStringLiteral("UNIX"), 0);
  format_->addItem(QStringLiteral("MAC"), 2);
  form->addRow(UiText(ids::kNewFileFormatLabel), format_);
  encoding_ = Combo(this, "defaultEncoding");
  auto* configure = new QPushButton(QStringLiteral("..."), this);
  configure->setObjectName(QStringLiteral("configureEncodings"));
  configure->setAutoDefault(false);
  auto* encodingRow = new QHBoxLayout;
  encodingRow->addWidget(encoding_, 1);
  encodingRow->addWidget(configure);
  form->addRow(UiText(ids::kDefaultEncodingLabel), encodingRow);
  bom_ = Combo(this, "utf8Signature");
  // Keep is listed first, so it is what Select falls back to.
  bom_->addItem(UiText(kBomKeep), 3);
  bom_->addItem(UiText(kBomAlways), 1);
  bom_->addItem(UiText(kBomNever), 2);
  bom_->addItem(UiText(kBomWhenNeeded), 0);
  form->addRow(UiText(ids::kUtf8SignatureLabel), bom_);
  backup_check_ = NamedWidget<QCheckBox>(this, ids::kBackupCheck, "backup");
  auto* backupOptions = NamedWidget<QPushButton>(this, ids::kBackupOptionsButton, "backupOptions");
  backupOptions->setAutoDefault(false);
  auto* backupRow = new QHBoxLayout;
  backupRow->addWidget(backup_check_, 1);
  backupRow->addWidget(backupOptions);
  form->addRow(backupRow);
  checkModify_ = NamedWidget<QCheckBox>(this, ids::kCheckModifyCheck, "checkModify");
  reload_ = NamedWidget<QCheckBox>(this, ids::kReloadCheck, "reload");
  jscript_ = NamedWidget<QCheckBox>(this, ids::kJScriptCheck, "jscript");
  preventEditing_ = NamedWidget<QCheckBox>(this, ids::kPreventEditingCheck, "preventEditing");
  checkInvalid_ = NamedWidget<QCheckBox>(this, ids::kCheckInvalidCheck, "checkInvalid");
  noMru_ = NamedWidget<QCheckBox>(this, ids::kNoMruCheck, "noMru");
  for (QCheckBox* c : {checkModify_, reload_, jscript_, preventEditing_, checkInvalid_, noMru_}) form->addRow(c);
  // Show runs before any signal is connected.
  Show(opened_);

  // This reports an edit only outside Show, and only when an edited callback is set.
  auto edited_ = [this] {
    if (!filling_ && edited) edited();
  };
  connect(autoSave_, &QLineEdit::textEdited, this, edited_);
  for (QComboBox* c : {format_, encoding_, bom_}) connect(c, &QComboBox::currentIndexChanged, this, edited_);
  for (QCheckBox* c : {saveTemp_, backup_check_, checkModify_, reload_, jscript_, preventEditing_, checkInvalid_, noMru_})
    connect(c, &QCheckBox::toggled, this, edited_);
  // Without the check there is nothing to reload.
  connect(checkModify_, &QCheckBox::toggled, this, [this](bool on) {
    // Unticking the check also clears reload, so Values never reports reload without the check.
    if (!on) reload_->setChecked(false);
    reload_->setEnabled(on);
  });
  // The restart notice appears on every click, whichever way the box is turned.
  connect(noMru_, &QCheckBox::clicked, this, [] { ShowMessage(kRestartMessage); });
  connect(configure, &QPushButton::clicked, this, [this] {
    // The encoding currently chosen is passed to the refill, so it stays selected when the combo
    // is rebuilt, but only if the configure dialog reports a change.
    const std::int32_t current = encoding_->currentData().toInt();
    if (ConfigureEncodings(this)) FillEncodings(current);
  });
  // A change made in the backup dialog counts as an edit only when that dialog was accepted.
  connect(backupOptions, &QPushButton::clicked, this, [this, edited_] {
    if (EditBackupOptions()) edited_();
  });
}

QString FilesPage::Title() const { return UiText(ids::kFilesPageTitle); }

void FilesPage::FillEncodings(std::int32_t current) {
  // filling_ is saved and restored because Show calls this while already filling; the clear and
  // refill report no edits.
  const bool was = filling_;
  filling_ = true;
  encoding_->clear();
  FillEncodingCombo(*encoding_, current);
  filling_ = was;
}

void FilesPage::Show(const FilesOptions& o) {
  filling_ = true;
  autoSave_->setText(QString::fromStdString(AutoSaveText(o.autoSave, o.autoSaveDec)));
  saveTemp_->setChecked(o.saveTempFile);
  Select(format_, o.pcFormat);
  FillEncodings(o.encoding);
  Select(bom_, o.bom);
  backup_check_->setChecked(o.backup);
  checkModify_->setChecked(o.checkModify);
  // Reload shows as ticked only when the check is on, whatever value is stored.
  reload_->setChecked(o.checkModify && o.reload);
  reload_->setEnabled(o.checkModify);
  jscript_->setChecked(o.jscript);
  preventEditing_->setChecked(o.preventEditing);
  checkInvalid_->setChecked(o.checkInvalidCrLf);
  noMru_->setChecked(o.noMru);
  filling_ = false;
}

FilesOptions FilesPage::Values() const {
  FilesOptions o = backup_;  // the backup options dialog's fields
  // The auto-save text is parsed on every call, so Changed follows typing at once.
  std::tie(o.autoSave, o.autoSaveDec) = ParseAutoSave(autoSave_->text().toStdString());
  o.saveTempFile = saveTemp_->isChecked();
  o.pcFormat = format_->currentData().toInt();
  o.encoding = encoding_->currentData().toInt();
  o.bom = bom_->currentData().toInt();
  o.backup = backup_check_->isChecked();
  o.checkModify = checkModify_->isChecked();
  o.reload = reload_->isChecked();
  o.jscript = jscript_->isChecked();
  o.preventEditing = preventEditing_->isChecked();
  o.checkInvalidCrLf = checkInvalid_->isChecked();
  o.noMru = noMru_->isChecked();
  return o;
}

// The values are compared against the snapshot, so editing back to the stored values clears the
// changed state.
bool FilesPage::Changed() const { return !(Values() == opened_); }

// Nothing is checked here; the backup extension is checked inside its own dialog.
bool FilesPage::Validate() { return true; }

bool FilesPage::EditBackupOptions() {
  // Changes backup_ only, and only on OK; the main ini file is written later, by Apply.
  QDialog dialog(this);
  dialog.setObjectName(QStringLiteral("backupOptionsDialog"));
  dialog.setWindowTitle(UiText(ids::kBackupOptionsTitle));
  auto* layout = new QVBoxLayout(&dialog);
  auto* form = new QFormLayout;
  auto* dir = new QLineEdit(QString::fromStdU16String(backup_.backupDir), &dialog);
  dir->setObjectName(QStringLiteral("backupDir"));
  auto* pick = new QPushButton(QStringLiteral("..."), &dialog);
  pick->setAutoDefault(false);
  auto* dirRow = new QHBoxLayout;
  dirRow->addWidget(dir, 1);
  dirRow->addWidget(pick);
  form->addRow(UiText(ids::kBackupDirLabel), dirRow);
  auto* extension = new QLineEdit(QString::fromStdU16String(backup_.backupExtension), &dialog);
  extension->setObjectName(QStringLiteral("backupExtension"));
  form->addRow(UiText(ids::kBackupExtensionLabel), extension);
  layout->addLayout(form);
  QCheckBox* remote = NamedWidget<QCheckBox>(&dialog, ids::kBackupRemoteCheck, "backupRemote");
  QCheckBox* dirname = NamedWidget<QCheckBox>(&dialog, ids::kBackupDirnameCheck, "backupDirname");
  QCheckBox* datetime = NamedWidget<QCheckBox>(&dialog, ids::kBackupDatetimeCheck, "backupDatetime");
  remote->setChecked(backup_.backupRemote);
  dirname->setChecked(backup_.backupDirname);
  datetime->setChecked(backup_.backupDatetime);
  for (QCheckBox* c : {remote, dirname, datetime}) layout->addWidget(c);
  QDialogButtonBox* buttons = OkCancelButtons(dialog);
  layout->addWidget(buttons);
  connect(pick, &QPushButton::clicked, &dialog, [&] {
    // An empty result means the folder picker was cancelled, and the typed folder is kept.
    const QString chosen = QFileDialog::getExistingDirectory(&dialog, UiText(ids::kBackupDirLabel), dir->text());
    if (!chosen.isEmpty()) dir->setText(chosen);
  });
  // OK keeps the dialog open while the extension would name another folder.
  disconnect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  // The warning leaves focus and selection on the extension so it can be typed again.
  connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
    if (!NormalizeBackupExtension(extension->text().toStdU16String())) {
      ShowMessage(ids::kBackupExtensionInvalid, Buttons::Ok, Icon::Warning);
      extension->setFocus();
      extension->selectAll();
      return;
    }
    dialog.accept();
  });
  // Cancel leaves backup_ as it was.
  if (dialog.exec() != QDialog::Accepted) return false;
  backup_.backupDir = dir->text().toStdU16String();
  // The normalised extension is stored; the OK handler has already made sure it exists.
  backup_.backupExtension = *NormalizeBackupExtension(extension->text().toStdU16String());
  backup_.backupRemote = remote->isChecked();
  backup_.backupDirname = dirname->isChecked();
  backup_.backupDatetime = datetime->isChecked();
  return true;
}

bool FilesPage::Apply(MainWindow& window) {
  const FilesOptions now = Values();
  const std::string path = IniPath(kMainIni);
  std::unique_ptr<IniBuffer> ini = IniStore::Open(path);
  // WriteFilesOptions receives both the opened and the new options.
  bool ok = ini && WriteFilesOptions(ini.get(), opened_, now);
  // The buffer is closed with the path whenever it was opened, even after a failed write. A
  // missing buffer, a failed write or a failed close all count as failure.
  ok = ini ? IniStore::Close(std::move(ini), path) && ok : false;
  if (!ok) {
    ShowMessage(ids::kFileOperationFailed, std::string(LoadString(ids::kFileOperationFailed)) + "\r\n" + path,
                Buttons::Ok, Icon::Stop);
    return false;
  }
  // After a successful write, both snapshots and the form take the applied values, so Changed
  // becomes false again.
  opened_ = now;
  backup_ = now;
  Show(now);
  // Applied at once: the timer takes the new interval, the read-only
  // documents the new rule.
  window.StartAutoSaveTimer();
  for (CMyEditDoc* doc : window.Documents()) doc->ApplyPreventEditing(now.preventEditing);
  window.RequestCommandUpdate();
  return true;
}

PreferencesPageEntry FilesPageEntry() {
  // The page is at place 40 in the preferences list and needs nothing from the window to be built.
  return {40, [](MainWindow&, QWidget* parent) -> PreferencesPage* { return new FilesPage(parent); }};
}

}  // namespace kastrell
