/*
 * Qt dialogs that answer an FTP session's questions, and the window that runs a transfer.
 * QtFtpPrompts runs the password, user-name and not-responding dialogs modally and turns their
 * buttons into an optional answer or a WaitAnswer. FtpTransferDialog creates an FtpTransferRunner
 * with itself as the view. It starts the runner once, shortly after it is first shown, then shows
 * the status and progress the runner reports. It ends with code 1 or 2 only from TransferFinished,
 * because its Cancel asks the runner to stop instead of closing the dialog.
 */
#include "ui/FtpDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "app/GlobalOptions.h"
#include "platform/Platform.h"
#include "platform/Utf.h"
#include "ui/UiText.h"

namespace kastrell {

std::optional<std::u16string> QtFtpPrompts::AskUserName() {
  QInputDialog dialog(parent_);
  dialog.setObjectName("ftpUserName");
  dialog.setWindowTitle(UiText(ids::kFtpUserNameTitle));
  dialog.setLabelText(UiText(ids::kFtpUserNamePrompt));
  dialog.setOkButtonText(UiText(ids::kOkButton));
  dialog.setCancelButtonText(UiText(ids::kCancelButton));
  // Any result other than Accepted (Cancel, Escape or the close box) means no name. An accepted
  // empty text is still returned as a name.
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.textValue().toStdU16String();
}

std::optional<PasswordAnswer> QtFtpPrompts::AskPassword(bool rememberChecked) {
  FtpPasswordDialog dialog(parent_, rememberChecked);
  // Skip also accepts the dialog, so Skipped() has to be checked as well. Skip and a rejection
  // both give nullopt, so the caller cannot tell them apart.
  if (dialog.exec() != QDialog::Accepted || dialog.Skipped()) return std::nullopt;
  return dialog.Answer();
}

// The wait time is not used. The result of exec is ignored because the answer is set by the button
// handlers. Escape or the close box leaves answer_ at its initial Cancel.
WaitAnswer QtFtpPrompts::NotResponding(int) {
  FtpNotRespondingDialog dialog(parent_);
  dialog.exec();
  return dialog.Answer();
}

FtpPasswordDialog::FtpPasswordDialog(QWidget* parent, bool rememberChecked) : QDialog(parent) {
  setObjectName("ftpPassword");
  setWindowTitle(UiText(ids::kFtpPasswordTitle));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(UiText(ids::kFtpPasswordPrompt), this));
  password_ = new QLineEdit(this);
  password_->setObjectName("password");
  password_->setEchoMode(QLineEdit::Password);
  layout->addWidget(password_);
  remember_ = new QCheckBox(UiText(ids::kFtpRememberPassword), this);
  remember_->setObjectName("remember");
  remember_->setChecked(rememberChecked);
  layout->addWidget(remember_);
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = buttons->addButton(UiText(ids::kOkButton), QDialogButtonBox::AcceptRole);
  ok->setDefault(true);
  QPushButton* skip = buttons->addButton(UiText(ids::kFtpSkipButton), QDialogButtonBox::RejectRole);
  skip->setObjectName("skip");
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  // Skip accepts rather than rejects, so exec returns Accepted and skipped_ is the only difference
  // from OK.
  connect(skip, &QPushButton::clicked, this, [this] {
    skipped_ = true;
    accept();
  });
  layout->addWidget(buttons);
}

PasswordAnswer FtpPasswordDialog::Answer() const {
  return {password_->text().toStdU16String(), remember_->isChecked()};
}

FtpNotRespondingDialog::FtpNotRespondingDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("ftpNotResponding");
  setWindowTitle(UiText(ids::kFtpNotRespondingTitle));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(UiText(ids::kFtpNotRespondingText), this));
  stop_ = new QCheckBox(UiText(ids::kFtpStopWarning), this);
  stop_->setObjectName("stopWarning");
  layout->addWidget(stop_);
  // The choice is written at once, whatever button follows.
  connect(stop_, &QCheckBox::toggled, this, [](bool on) {
    // The in-memory option is the inverse of the box. Ticked gives timeout false and a stored 0;
    // unticked gives true and 1.
    AppOptions().timeout = !on;
    WriteOption(u"Timeout", on ? 0 : 1);
  });
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* retry = buttons->addButton(UiText(ids::kFtpRetryButton), QDialogButtonBox::AcceptRole);
  retry->setObjectName("retry");
  retry->setDefault(true);
  QPushButton* cancel = buttons->addButton(UiText(ids::kCancelButton), QDialogButtonBox::RejectRole);
  connect(retry, &QPushButton::clicked, this, [this] {
    // A ticked box turns either button into StopWarning. The buttons then differ only in whether
    // the dialog is accepted or rejected.
    answer_ = stop_->isChecked() ? WaitAnswer::StopWarning : WaitAnswer::Retry;
    accept();
  });
  connect(cancel, &QPushButton::clicked, this, [this] {
    answer_ = stop_->isChecked() ? WaitAnswer::StopWarning : WaitAnswer::Cancel;
    reject();
  });
  layout->addWidget(buttons);
}

FtpTransferDialog::FtpTransferDialog(QWidget* parent, FtpSession& session, FtpTransferRequest request,
                                     Interaction& user, FtpPrompts& prompts)
    : QDialog(parent) {
  setObjectName("ftpTransfer");
  setWindowTitle(UiText(ids::kFtpStatusTitle));
  auto* layout = new QVBoxLayout(this);
  status_ = new QLabel(UiText(ids::kFtpPreparing), this);
  status_->setObjectName("status");
  layout->addWidget(status_);
  bar_ = new QProgressBar(this);
  bar_->setRange(0, 100);
  bar_->hide();
  layout->addWidget(bar_);
  bytes_ = new QLabel(this);
  bytes_->setObjectName("bytes");
  bytes_->hide();
  layout->addWidget(bytes_);
  cancel_ = new QPushButton(UiText(ids::kCancelButton), this);
  cancel_->setObjectName("cancel");
  // Cancel goes to the overridden reject, which never closes the dialog itself.
  connect(cancel_, &QPushButton::clicked, this, &FtpTransferDialog::reject);
  layout->addWidget(cancel_, 0, Qt::AlignHCenter);
  // The runner is only created here; showEvent starts it. It reports back through this dialog's
  // FtpTransferView methods.
  runner_ = std::make_unique<FtpTransferRunner>(*CurrentPlatform().loop, user, prompts, session, std::move(request),
                                                *this);
}

FtpTransferDialog::~FtpTransferDialog() = default;

void FtpTransferDialog::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  if (started_) return;
  started_ = true;
  // started_ keeps a later show from starting the runner a second time. The start is deferred 50
  // ms through the event loop instead of running inside showEvent.
  QTimer::singleShot(50, this, [this] { runner_->Start(); });
}

void FtpTransferDialog::TransferStatus(const std::string& text) { status_->setText(ToQString(text)); }

void FtpTransferDialog::TransferProgress(std::int64_t bytes, std::int64_t total) {
  // With a known total only the percentage bar is used. The byte label is used when the total is
  // zero or negative.
  if (total > 0) {
    bar_->show();
    bar_->setValue(TransferPercent(bytes, total));
    return;
  }
  // With an unknown total, the label is redrawn only once more than 1024 bytes have arrived since
  // the count last shown, or while the count shown is still 0. Example: after 5000 is shown, 5800
  // is skipped and 6100 is shown.
  if (bytes - shownBytes_ <= 1024 && shownBytes_ != 0) return;
  shownBytes_ = bytes;
  bytes_->show();
  bytes_->setText(ToQString(FormatString(LoadString(ids::kFtpBytesReceived), {GroupThousands(bytes)})));
}

void FtpTransferDialog::TransferFinished(const FtpTransferResult& result) {
  // The worker is joined before done(), so it has ended before exec returns. The code is 1 for a
  // result that is ok and 2 otherwise.
  runner_->Join();
  result_ = result;
  done(result.ok ? 1 : 2);
}

void FtpTransferDialog::reject() {
  // Once a cancel is pending, further Cancel, Escape or close-box requests do nothing; the dialog
  // still waits for TransferFinished.
  if (runner_->Cancelled()) return;
  // With Shift, Cancel only gets the window out of the way.
  if (QApplication::keyboardModifiers() & Qt::ShiftModifier) {
    // This minimises the parent's top-level window, if there is a parent. The transfer goes on and
    // this dialog stays open.
    if (QWidget* main = parentWidget() ? parentWidget()->window() : nullptr) main->showMinimized();
    return;
  }
  runner_->Cancel();
}

}  // namespace kastrell
