/*
 * Builds the upload dialog from a copy of the account list and two folder histories, and turns its
 * fields into an UploadRequest. The constructor lays out the file list (with add and remove
 * buttons only in the multi-file form), the account chooser, the remote and local folder combos,
 * the transfer-type radios and the close box. It then selects the stored account with signals
 * blocked and calls AccountChosen once directly, so the remote folder and transfer type match that
 * account. Upload reads Request, records both folders and the restore option, updates the copied
 * settings and hands the request to the callback, closing first when the close box is ticked.
 */
#include "ui/UploadDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/GlobalOptions.h"
#include "app/IniFiles.h"
#include "platform/Utf.h"
#include "remote/RemoteBrowse.h"
#include "ui/UiText.h"

namespace kastrell {

namespace {

// Keys of the two combo histories, which the constructor loads and Upload saves again; the third
// names the [Options] entry behind the restore-folder box.
constexpr std::u16string_view kSubdirHistory = u"Combo\\FtpSubdir";
constexpr std::u16string_view kBasedirHistory = u"Combo\\FtpBasedir";
constexpr std::u16string_view kUploadDirKey = u"Upload Dir";

// Turns UTF-16 text from the histories and account entries into a QString directly, without a
// UTF-8 step.
QString Q16(std::u16string_view s) { return QString::fromUtf16(s.data(), qsizetype(s.size())); }

// An editable combo filled with a history's entries; NoInsert keeps typed text out of the list, so
// the history changes only when Upload calls ComboHistory::Use.
QComboBox* HistoryField(QWidget* parent, const char* name, const ComboHistory& history) {
  auto* combo = new QComboBox(parent);
  combo->setObjectName(QLatin1String(name));
  combo->setEditable(true);
  combo->setInsertPolicy(QComboBox::NoInsert);
  combo->setMinimumWidth(280);
  for (const std::u16string& e : history.Entries()) combo->addItem(Q16(e));
  return combo;
}

}  // namespace

UploadDialog::UploadDialog(QWidget* parent, const FtpAccountList& accounts, std::vector<std::string> files, bool multi,
                           unsigned titleId, std::function<bool(const UploadRequest&)> upload)
    : QDialog(parent),
      settings_(accounts),
      upload_(std::move(upload)),
      subdirs_(LoadComboHistory(kSubdirHistory)),
      basedirs_(LoadComboHistory(kBasedirHistory)) {
  setObjectName(multi ? "multiUpload" : "upload");
  setWindowTitle(UiText(titleId));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  files_ = new QListWidget(this);
  files_->setObjectName("files");
  files_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  for (const std::string& f : files) files_->addItem(ToQString(f));
  // The single-file form is about two rows high: twice the first row's height plus 8, so a
  // 20-pixel row gives 48 pixels.
  if (!multi) files_->setMaximumHeight(files_->sizeHintForRow(0) * 2 + 8);
  form->addRow(UiText(ids::kUploadFiles), files_);
  if (multi) {
    auto* row = new QHBoxLayout;
    auto* add = NamedWidget<QPushButton>(this, ids::kToolAddButton, "addFiles");
    auto* remove = NamedWidget<QPushButton>(this, ids::kToolRemoveButton, "removeFiles");
    // Neither button may become the default, so Enter still reaches the upload button that is made
    // the default below.
    add->setAutoDefault(false);
    remove->setAutoDefault(false);
    row->addWidget(add);
    row->addWidget(remove);
    row->addStretch(1);
    form->addRow(QString(), row);
    connect(add, &QPushButton::clicked, this, &UploadDialog::AddFiles);
    connect(remove, &QPushButton::clicked, this, &UploadDialog::RemoveFiles);
  }
  account_ = new QComboBox(this);
  account_->setObjectName("account");
  for (const FtpAccountEntry& e : settings_.entries) account_->addItem(Q16(e.description));
  form->addRow(UiText(ids::kFtpAccountLabel), account_);
  remote_ = HistoryField(this, "remoteFolder", subdirs_);
  form->addRow(UiText(ids::kUploadRemoteDir), remote_);
  restore_ = NamedWidget<QCheckBox>(this, ids::kUploadRestoreDir, "restoreDir");
  // Any non-zero stored value ticks the box. It must be set before AccountChosen runs at the end
  // of the constructor, which reads it to pick the offered remote folder.
  restore_->setChecked(GetIniInt(kMainIni, u"Options", kUploadDirKey, 0) != 0);
  form->addRow(QString(), restore_);
  localRoot_ = HistoryField(this, "localRoot", basedirs_);
  // The local root starts with the first history entry; with an empty history it stays blank.
  if (!basedirs_.Entries().empty()) localRoot_->setEditText(Q16(basedirs_.Entries().front()));
  form->addRow(UiText(ids::kUploadLocalRoot), localRoot_);
  layout->addLayout(form);
  auto* typeRow = new QHBoxLayout;
  ascii_ = NamedWidget<QRadioButton>(this, ids::kFtpAsciiMode, "ascii");
  binary_ = NamedWidget<QRadioButton>(this, ids::kFtpBinaryMode, "binary");
  typeRow->addWidget(ascii_);
  typeRow->addWidget(binary_);
  typeRow->addStretch(1);
  layout->addLayout(typeRow);
  close_ = NamedWidget<QCheckBox>(this, ids::kFtpCloseWhenDone, "closeWhenDone");
  close_->setChecked(settings_.closeAfterTransfer);
  layout->addWidget(close_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto* go = NamedWidget<QPushButton>(this, ids::kUploadButton, "upload");
  go->setDefault(true);
  auto* cancel = NamedWidget<QPushButton>(this, ids::kCancelButton, "cancel");
  cancel->setAutoDefault(false);
  buttons->addWidget(go);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  connect(go, &QPushButton::clicked, this, &UploadDialog::Upload);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(account_, &QComboBox::currentIndexChanged, this, &UploadDialog::AccountChosen);
  // A stored index that At rejects falls back to 0; with no accounts the combo selects nothing
  // (-1).
  const int index = settings_.At(settings_.index) ? settings_.index : 0;
  {
    // The signal is blocked while the index is set and AccountChosen is called directly
    // afterwards. It therefore runs exactly once, even when the index does not change, as with 0
    // on a combo whose first added item is already current.
    const QSignalBlocker block(account_);
    account_->setCurrentIndex(settings_.entries.empty() ? -1 : index);
  }
  AccountChosen(account_->currentIndex());
}

// Fills the remote folder and transfer type from the chosen account and stores its index in the
// copied settings. OfferedUploadFolder gets the restore box state and the first subdir history
// entry, or an empty string when there is none. When At yields no entry, nothing changes.
void UploadDialog::AccountChosen(int index) {
  const FtpAccountEntry* entry = settings_.At(index);
  if (!entry) return;
  settings_.index = index;
  const std::u16string last = subdirs_.Entries().empty() ? std::u16string() : subdirs_.Entries().front();
  remote_->setEditText(Q16(OfferedUploadFolder(*entry, restore_->isChecked(), last)));
  // SFTP moves the bytes as they are.
  const bool sftp = entry->account.sftp;
  // For SFTP the radios are disabled but still checked from the account's ascii flag; Request
  // ignores them for such accounts.
  ascii_->setEnabled(!sftp);
  binary_->setEnabled(!sftp);
  ascii_->setChecked(entry->account.ascii);
  binary_->setChecked(!entry->account.ascii);
}

// Uses Qt's own file dialog, starting in the current local-root text. A file whose text already
// matches a listed entry exactly is not added a second time.
void UploadDialog::AddFiles() {
  const QStringList chosen = QFileDialog::getOpenFileNames(this, UiText(ids::kChooseFilesTitle), localRoot_->currentText(),
                                                           QString(), nullptr, QFileDialog::DontUseNativeDialog);
  for (const QString& f : chosen)
    if (files_->findItems(f, Qt::MatchExactly).isEmpty()) files_->addItem(f);
}

// Deleting a QListWidgetItem takes it out of its list, so deleting the selected items is the whole
// removal.
void UploadDialog::RemoveFiles() { qDeleteAll(files_->selectedItems()); }

// Builds the request from the widgets as they stand: every listed file in list order, the current
// account index (-1 with no accounts) and both folder texts trimmed of surrounding blanks. ascii
// is set only for a non-SFTP account found by At; otherwise it keeps UploadRequest's default.
UploadRequest UploadDialog::Request() const {
  UploadRequest r;
  for (int i = 0; i < files_->count(); ++i) r.files.push_back(files_->item(i)->text().toStdString());
  r.account = account_->currentIndex();
  r.remoteFolder = remote_->currentText().trimmed().toStdU16String();
  r.localRoot = localRoot_->currentText().trimmed().toStdString();
  if (const FtpAccountEntry* e = settings_.At(r.account); e && !e->account.sftp) r.ascii = ascii_->isChecked();
  return r;
}

void UploadDialog::Upload() {
  const UploadRequest request = Request();
  // Nothing is saved or sent with an empty file list or without a valid account.
  if (request.files.empty() || !settings_.At(request.account)) return;
  subdirs_.Use(request.remoteFolder);
  basedirs_.Use(Utf8ToUtf16(request.localRoot));
  SaveComboHistory(subdirs_);
  SaveComboHistory(basedirs_);
  const int uploadDir = restore_->isChecked() ? 1 : 0;
  // The restore state is written only when it differs from the stored one: with the box ticked and
  // a stored 0, WriteOption stores 1; ticked with a stored 1, nothing is written.
  if (GetIniInt(kMainIni, u"Options", kUploadDirKey, 0) != uploadDir) WriteOption(kUploadDirKey, uploadDir);
  // The close flag and the account go into the copied settings, which callers read back through
  // Settings.
  settings_.closeAfterTransfer = close_->isChecked();
  settings_.index = request.account;
  const bool closeAfter = close_->isChecked();
  // With the close box ticked, the dialog is accepted before the callback runs.
  if (closeAfter) accept();
  if (upload_) upload_(request);
}

}  // namespace kastrell
