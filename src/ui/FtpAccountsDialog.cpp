/*
 * Two dialogs for FTP accounts. FtpAdvancedDialog shows the firewall fields of one account and,
 * through Apply, returns an edited copy of it. FtpAccountsDialog works on its own copy, list_: the
 * list widget mirrors its entries, and shown_ is the row whose fields are on screen, or -1. Every
 * action first runs StoreFields to keep typed edits in list_, then changes the list, refills the
 * widget and calls Select, which loads the new row's fields. accept stores the fields, repairs
 * list_.index and writes each global option box that changed.
 */
#include "ui/FtpAccountsDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "app/GlobalOptions.h"
#include "remote/RemoteBrowse.h"
#include "ui/UiText.h"

namespace kastrell {

namespace {

QString Q16(const std::u16string& s) { return QString::fromStdU16String(s); }
std::u16string Text16(const QLineEdit* e) { return e->text().toStdU16String(); }

QLineEdit* NamedEdit(QWidget* parent, const char* name) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QLatin1String(name));
  return e;
}

// The keys of the six global boxes, in the order of the dialog.
constexpr std::array<std::u16string_view, 6> kOptionKeys = {u"FtpCheck", u"Disconnect", u"Show hidden",
                                                            u"Timeout",  u"FtpV2",      u"Cache Dir"};
// The pointers follow the order of kOptionKeys and of the option boxes, so index i names the same
// option in all three.
std::array<bool*, 6> OptionFields(GlobalOptions& o) {
  return {&o.ftpCheck, &o.disconnect, &o.showHidden, &o.timeout, &o.ftpV2, &o.cacheDir};
}

}  // namespace

// ---------------------------------------------------------------- dialog 271

FtpAdvancedDialog::FtpAdvancedDialog(QWidget* parent, const FtpAccount& account) : QDialog(parent) {
  setObjectName("ftpAdvanced");
  setWindowTitle(UiText(ids::kFtpAdvancedTitle));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  host_ = NamedEdit(this, "firewallHost");
  host_->setText(Q16(account.firewallHost));
  port_ = NamedEdit(this, "firewallPort");
  // Typed text is limited to 1–65535, but the field may be left empty. Apply turns empty text into
  // -1.
  port_->setValidator(new QIntValidator(1, 65535, port_));
  // A port of 0 or below leaves the field empty.
  if (account.firewallPort > 0) port_->setText(QString::number(account.firewallPort));
  login_ = NamedEdit(this, "firewallLogin");
  login_->setText(Q16(account.firewallLogin));
  password_ = NamedEdit(this, "firewallPassword");
  password_->setEchoMode(QLineEdit::Password);
  password_->setText(Q16(account.firewallPassword));
  form->addRow(UiText(ids::kFtpFirewallHost), host_);
  form->addRow(UiText(ids::kFtpFirewallPort), port_);
  form->addRow(UiText(ids::kFtpFirewallLogin), login_);
  form->addRow(UiText(ids::kFtpFirewallPassword), password_);
  layout->addLayout(form);
  const unsigned texts[4] = {ids::kFtpFirewallNone, ids::kFtpFirewallStyle1, ids::kFtpFirewallStyle2,
                             ids::kFtpFirewallStyle3};
  for (int i = 0; i < 4; ++i) {
    styles_[std::size_t(i)] = new QRadioButton(UiText(texts[i]), this);
    styles_[std::size_t(i)]->setObjectName(QStringLiteral("firewallStyle%1").arg(i));
    layout->addWidget(styles_[std::size_t(i)]);
  }
  // The stored style is clamped to 0–3, so an out-of-range value still checks one of the four
  // buttons.
  styles_[std::size_t(std::clamp(int(account.firewall), 0, 3))]->setChecked(true);
  layout->addWidget(OkCancelButtons(*this));
}

// Takes the account by value and changes only the firewall fields, leaving the rest as passed. For
// example, an empty port field fails toInt, so the port becomes -1.
FtpAccount FtpAdvancedDialog::Apply(FtpAccount account) const {
  account.firewallHost = Text16(host_);
  bool number = false;
  const int port = port_->text().toInt(&number);
  account.firewallPort = number && port > 0 ? port : -1;
  account.firewallLogin = Text16(login_);
  account.firewallPassword = Text16(password_);
  // The four radios share one parent and are exclusive, so at most one sets the style. If none is
  // checked, the passed style is kept.
  for (int i = 0; i < 4; ++i)
    if (styles_[std::size_t(i)]->isChecked()) account.firewall = FirewallStyle(i);
  return account;
}

// ---------------------------------------------------------------- dialog 253

FtpAccountsDialog::FtpAccountsDialog(QWidget* parent, FtpAccountList list) : QDialog(parent), list_(std::move(list)) {
  setObjectName("ftpAccounts");
  setWindowTitle(UiText(ids::kFtpSettingsTitle));
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  layout->addLayout(top);

  // The list and its buttons.
  auto* left = new QVBoxLayout;
  accounts_ = new QListWidget(this);
  accounts_->setObjectName("accounts");
  left->addWidget(accounts_, 1);
  auto* buttons = new QHBoxLayout;
  // Each pair is a text id and an object name. Their order fixes the b indices that the connects
  // below use: 0 add, 1 remove, 2 up, 3 down, 4 sort.
  const std::pair<unsigned, const char*> names[] = {{ids::kToolAddButton, "add"},    {ids::kToolRemoveButton, "remove"},
                                                    {ids::kToolUpButton, "up"},      {ids::kToolDownButton, "down"},
                                                    {ids::kSortButton, "sort"}};
  std::array<QPushButton*, 5> b{};
  for (std::size_t i = 0; i < 5; ++i) {
    b[i] = NamedWidget<QPushButton>(this, names[i].first, names[i].second);
    // With autoDefault off, a focused list button does not become the default, so Enter does not
    // trigger it.
    b[i]->setAutoDefault(false);
    buttons->addWidget(b[i]);
  }
  left->addLayout(buttons);
  top->addLayout(left, 1);
  connect(b[0], &QPushButton::clicked, this, &FtpAccountsDialog::Add);
  connect(b[1], &QPushButton::clicked, this, &FtpAccountsDialog::Remove);
  connect(b[2], &QPushButton::clicked, this, [this] { Move(-1); });
  connect(b[3], &QPushButton::clicked, this, [this] { Move(+1); });
  connect(b[4], &QPushButton::clicked, this, &FtpAccountsDialog::Sort);

  // The fields of the selected account.
  fields_ = new QWidget(this);
  auto* fieldsLayout = new QVBoxLayout(fields_);
  fieldsLayout->setContentsMargins(0, 0, 0, 0);
  auto* form = new QFormLayout;
  description_ = NamedEdit(fields_, "description");
  server_ = NamedEdit(fields_, "server");
  port_ = new QSpinBox(fields_);
  port_->setObjectName("port");
  port_->setRange(1, 65535);
  // 21 is the starting value. LoadFields later shows 21 or 22 for an account that uses the default
  // port.
  port_->setValue(21);
  defaultPort_ = NamedWidget<QCheckBox>(fields_, ids::kFtpDefaultPort, "defaultPort");
  auto* portRow = new QHBoxLayout;
  portRow->addWidget(port_);
  portRow->addWidget(defaultPort_);
  login_ = NamedEdit(fields_, "login");
  password_ = NamedEdit(fields_, "password");
  password_->setEchoMode(QLineEdit::Password);
  // The stored record holds at most 255 bytes of each; the file refuses longer ones.
  login_->setMaxLength(255);
  password_->setMaxLength(255);
  subdir_ = NamedEdit(fields_, "subdir");
  serverType_ = new QComboBox(fields_);
  serverType_->setObjectName("serverType");
  // The dialect names other than "automatic" are the systems' own names.
  serverType_->addItems({UiText(ids::kServerTypeAuto), QStringLiteral("Unix"), QStringLiteral("Windows"),
                         QStringLiteral("VMS"), QStringLiteral("DOS")});
  form->addRow(UiText(ids::kFtpDescription), description_);
  form->addRow(UiText(ids::kFtpServerLabel), server_);
  // The port's row is a layout: its label needs the buddy for its mnemonic.
  auto* portLabel = new QLabel(UiText(ids::kFtpPortLabel), fields_);
  portLabel->setBuddy(port_);
  form->addRow(portLabel, portRow);
  form->addRow(UiText(ids::kFtpLoginLabel), login_);
  form->addRow(UiText(ids::kFtpPasswordLabel), password_);
  form->addRow(UiText(ids::kFtpSubdirLabel), subdir_);
  form->addRow(UiText(ids::kFtpServerTypeLabel), serverType_);
  fieldsLayout->addLayout(form);
  passive_ = NamedWidget<QCheckBox>(fields_, ids::kFtpPassive, "passive");
  utf8_ = NamedWidget<QCheckBox>(fields_, ids::kFtpUtf8Names, "utf8");
  sftp_ = NamedWidget<QCheckBox>(fields_, ids::kFtpUseSftp, "sftp");
  ascii_ = NamedWidget<QRadioButton>(fields_, ids::kFtpAsciiMode, "ascii");
  binary_ = NamedWidget<QRadioButton>(fields_, ids::kFtpBinaryMode, "binary");
  for (QWidget* w : {static_cast<QWidget*>(passive_), static_cast<QWidget*>(utf8_), static_cast<QWidget*>(sftp_)})
    fieldsLayout->addWidget(w);
  auto* typeRow = new QHBoxLayout;
  typeRow->addWidget(ascii_);
  typeRow->addWidget(binary_);
  fieldsLayout->addLayout(typeRow);
  auto* advanced = NamedWidget<QPushButton>(fields_, ids::kFtpAdvancedButton, "advanced");
  advanced->setAutoDefault(false);
  fieldsLayout->addWidget(advanced, 0, Qt::AlignLeft);
  top->addWidget(fields_, 2);
  connect(advanced, &QPushButton::clicked, this, &FtpAccountsDialog::Advanced);
  // Checking the default-port box disables the spin box. StoreFields then stores -1 whatever the
  // box shows.
  connect(defaultPort_, &QCheckBox::toggled, port_, [this](bool on) { port_->setEnabled(!on); });
  connect(sftp_, &QCheckBox::toggled, this, &FtpAccountsDialog::UpdateTypeBoxes);
  // The list follows the description as it is typed.
  connect(description_, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (QListWidgetItem* item = accounts_->item(shown_)) item->setText(text);
  });

  // The global options.
  auto* group = new QGroupBox(this);
  auto* groupLayout = new QVBoxLayout(group);
  const unsigned optionTexts[6] = {ids::kFtpCheckModified, ids::kFtpAutoDisconnect, ids::kFtpShowHidden,
                                   ids::kFtpTimeoutWarning, ids::kFtpDuplicateAccounts, ids::kFtpCacheDir};
  // The boxes start from the options as they are in memory when the dialog opens. accept compares
  // against the same pointers.
  const std::array<bool*, 6> values = OptionFields(AppOptions());
  for (std::size_t i = 0; i < 6; ++i) {
    options_[i] = new QCheckBox(UiText(optionTexts[i]), group);
    options_[i]->setObjectName(QString::fromStdU16String(std::u16string(kOptionKeys[i])));
    options_[i]->setChecked(*values[i]);
    groupLayout->addWidget(options_[i]);
  }
  layout->addWidget(group);
  layout->addWidget(OkCancelButtons(*this));

  // The list is filled before currentRowChanged is connected. The first row is then the stored
  // index if it is valid, else 0, else -1 for an empty list.
  FillList();
  connect(accounts_, &QListWidget::currentRowChanged, this, &FtpAccountsDialog::Select);
  Select(list_.At(list_.index) ? list_.index : (list_.entries.empty() ? -1 : 0));
}

void FtpAccountsDialog::FillList() {
  // Without the blocker, clear and addItem would change the current row and run Select in the
  // middle of the rebuild.
  const QSignalBlocker block(accounts_);
  accounts_->clear();
  for (const FtpAccountEntry& e : list_.entries) accounts_->addItem(Q16(e.description));
}

// Stores the visible fields into the old row before switching, so edits survive a change of row.
// An invalid row gives -1, which LoadFields shows as blank and disabled fields.
void FtpAccountsDialog::Select(int row) {
  StoreFields();
  shown_ = list_.At(row) ? row : -1;
  // list_.index keeps the last valid selection, and accept and the list operations start from it.
  if (shown_ >= 0) list_.index = shown_;
  {
    // Blocked so that setCurrentRow does not call Select again through currentRowChanged.
    const QSignalBlocker block(accounts_);
    accounts_->setCurrentRow(shown_);
  }
  LoadFields();
}

void FtpAccountsDialog::StoreFields() {
  if (!list_.At(shown_)) return;
  FtpAccountEntry& e = list_.entries[std::size_t(shown_)];
  e.description = Text16(description_);
  e.subdir = Text16(subdir_);
  FtpAccount& a = e.account;
  a.host = Text16(server_);
  // A checked default box is stored as -1, not as the number in the spin box.
  a.port = defaultPort_->isChecked() ? -1 : port_->value();
  a.login = Text16(login_);
  a.password = Text16(password_);
  a.serverType = serverType_->currentIndex();
  a.passive = passive_->isChecked();
  a.utf8 = utf8_->isChecked();
  a.sftp = sftp_->isChecked();
  a.ascii = ascii_->isChecked();
}

void FtpAccountsDialog::LoadFields() {
  const FtpAccountEntry* e = list_.At(shown_);
  fields_->setEnabled(e != nullptr);
  // With no row selected, a default entry supplies blank values for the disabled fields.
  const FtpAccountEntry blank;
  const FtpAccountEntry& shown = e ? *e : blank;
  description_->setText(Q16(shown.description));
  subdir_->setText(Q16(shown.subdir));
  const FtpAccount& a = shown.account;
  server_->setText(Q16(a.host));
  defaultPort_->setChecked(a.port <= 0);
  // A port of 0 or below means the default: 22 for SFTP, otherwise 21, with the spin box disabled.
  // For example, an SFTP account with port -1 shows a checked box and a disabled 22.
  port_->setValue(a.port > 0 ? a.port : (a.sftp ? 22 : 21));
  port_->setEnabled(a.port > 0);
  login_->setText(Q16(a.login));
  password_->setText(Q16(a.password));
  // The value is clamped to 0–4, matching the five items of the server-type combo.
  serverType_->setCurrentIndex(std::clamp(a.serverType, 0, 4));
  passive_->setChecked(a.passive);
  utf8_->setChecked(a.utf8);
  sftp_->setChecked(a.sftp);
  ascii_->setChecked(a.ascii);
  // Binary is set as well, so a newly loaded account never keeps the previous account's radio
  // state.
  binary_->setChecked(!a.ascii);
  UpdateTypeBoxes();
}

void FtpAccountsDialog::UpdateTypeBoxes() {
  // SFTP moves bytes as they are: no transfer type, no passive mode.
  const bool ftp = !sftp_->isChecked();
  ascii_->setEnabled(ftp);
  binary_->setEnabled(ftp);
  passive_->setEnabled(ftp);
  serverType_->setEnabled(ftp);
}

void FtpAccountsDialog::Add() {
  StoreFields();
  FtpAccountEntry e;
  e.description = UiText(ids::kFtpNewAccount).toStdU16String();
  list_.entries.push_back(e);
  FillList();
  // The fields were stored above, so Select must not store them again. Setting -1 makes it skip
  // StoreFields and load the new last row.
  shown_ = -1;
  Select(int(list_.entries.size()) - 1);
  description_->setFocus();
  description_->selectAll();
}

void FtpAccountsDialog::Remove() {
  if (shown_ < 0) return;
  const int at = shown_;
  // The entry that moves into this row must not receive the removed account's fields from Select's
  // StoreFields.
  shown_ = -1;  // the fields belong to the removed account
  list_.index = at;
  RemoveAccount(list_, at);
  FillList();
  // Stays on the same row, clamped to the new last row. For example, removing row 2 of three
  // entries selects row 1, and removing the only entry gives -1.
  Select(list_.entries.empty() ? -1 : std::min(at, int(list_.entries.size()) - 1));
}

void FtpAccountsDialog::Move(int by) {
  StoreFields();
  list_.index = shown_;
  // When MoveAccount refuses, nothing is refilled, and the row and fields stay as they were.
  if (!MoveAccount(list_, shown_, by)) return;
  FillList();
  // After the move, rows hold other entries, so shown_ is cleared before Select. Otherwise the
  // visible fields would be stored into whatever entry now sits at the old row.
  shown_ = -1;
  Select(list_.index);
}

void FtpAccountsDialog::Sort() {
  StoreFields();
  // Sorting reorders the rows, so as in Move the row to reselect is read back from list_.index
  // afterwards.
  list_.index = shown_;
  SortAccounts(list_);
  FillList();
  shown_ = -1;
  Select(list_.index);
}

void FtpAccountsDialog::Advanced() {
  if (!list_.At(shown_)) return;
  // The fields are stored first, so the advanced dialog starts from what is on screen. Its changes
  // reach list_ only on OK.
  StoreFields();
  FtpAccount& a = list_.entries[std::size_t(shown_)].account;
  FtpAdvancedDialog dialog(this, a);
  if (dialog.exec() == QDialog::Accepted) a = dialog.Apply(a);
}

void FtpAccountsDialog::accept() {
  StoreFields();
  // An index that points at no entry, for example after the list was emptied, is reset to 0.
  if (!list_.At(list_.index)) list_.index = 0;
  // The global options are written with the list: each box that changed.
  const std::array<bool*, 6> values = OptionFields(AppOptions());
  for (std::size_t i = 0; i < 6; ++i) {
    const bool on = options_[i]->isChecked();
    // Only boxes that changed are written, and the in-memory option is updated with them.
    if (*values[i] == on) continue;
    *values[i] = on;
    WriteOption(kOptionKeys[i], on ? 1 : 0);
  }
  QDialog::accept();
}

}  // namespace kastrell
