// The dialogs of FTP work: the user-name prompt, the password dialog, the
// warning about a silent server (its check box writes "Timeout"=0 at once)
// and the transfer dialog, which runs a transfer on a worker thread and
// closes only once that worker has ended.
#pragma once
#include <QDialog>
#include <memory>

#include "remote/FtpPrompts.h"
#include "remote/FtpTransfer.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace kastrell {

class Interaction;

// The prompts of a session, asked with the dialogs below (interface thread).
class QtFtpPrompts final : public FtpPrompts {
 public:
  explicit QtFtpPrompts(QWidget* parent) : parent_(parent) {}
  std::optional<std::u16string> AskUserName() override;
  std::optional<PasswordAnswer> AskPassword(bool rememberChecked) override;
  WaitAnswer NotResponding(int waitSeconds) override;

 private:
  QWidget* parent_;
};

// Dialog 268: the password, "remember for this session", OK or Skip.
class FtpPasswordDialog final : public QDialog {
  Q_OBJECT
 public:
  FtpPasswordDialog(QWidget* parent, bool rememberChecked);
  PasswordAnswer Answer() const;
  bool Skipped() const { return skipped_; }

 private:
  QLineEdit* password_;
  QCheckBox* remember_;
  bool skipped_ = false;
};

// Dialog 306: Retry or Cancel; with the box ticked the warning is given up.
class FtpNotRespondingDialog final : public QDialog {
  Q_OBJECT
 public:
  explicit FtpNotRespondingDialog(QWidget* parent);
  WaitAnswer Answer() const { return answer_; }

 private:
  QCheckBox* stop_;
  WaitAnswer answer_ = WaitAnswer::Cancel;
};

// Dialog 254: exec() gives 1 (success) or 2 (failure).
class FtpTransferDialog final : public QDialog, public FtpTransferView {
  Q_OBJECT
 public:
  FtpTransferDialog(QWidget* parent, FtpSession& session, FtpTransferRequest request, Interaction& user,
                    FtpPrompts& prompts);
  ~FtpTransferDialog() override;
  const FtpTransferResult& Result() const { return result_; }

  void TransferStatus(const std::string& text) override;
  void TransferProgress(std::int64_t bytes, std::int64_t total) override;
  void TransferFinished(const FtpTransferResult& result) override;

  void reject() override;  // Cancel, Escape and the close box

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  std::unique_ptr<FtpTransferRunner> runner_;
  FtpTransferResult result_;
  bool started_ = false;
  std::int64_t shownBytes_ = 0;
  QLabel* status_;
  QLabel* bytes_;
  QProgressBar* bar_;
  QPushButton* cancel_;
};

}  // namespace kastrell
