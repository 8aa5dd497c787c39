// Dialog 253, the account list: accounts added, removed, moved and sorted,
// every field of the account record, the advanced options of dialog 271
// (firewall) and the six global remote options. Accepting it leaves the
// edited list in List() and the options written; the caller saves the list.
#pragma once
#include <QDialog>
#include <array>

#include "remote/FtpAccountFile.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QSpinBox;

namespace kastrell {

// Dialog 271: the firewall fields of one account.
class FtpAdvancedDialog final : public QDialog {
  Q_OBJECT
 public:
  FtpAdvancedDialog(QWidget* parent, const FtpAccount& account);
  // The account with the dialog's firewall fields.
  FtpAccount Apply(FtpAccount account) const;

 private:
  QLineEdit* host_;
  QLineEdit* port_;  // empty: the server's port (-1)
  QLineEdit* login_;
  QLineEdit* password_;
  std::array<QRadioButton*, 4> styles_{};
};

class FtpAccountsDialog final : public QDialog {
  Q_OBJECT
 public:
  FtpAccountsDialog(QWidget* parent, FtpAccountList list);
  const FtpAccountList& List() const { return list_; }
  void accept() override;

 private:
  void Select(int row);
  void StoreFields();
  void LoadFields();
  void FillList();
  void Add();
  void Remove();
  void Move(int by);
  void Sort();
  void Advanced();
  void UpdateTypeBoxes();

  FtpAccountList list_;
  int shown_ = -1;  // the account whose fields are shown
  QListWidget* accounts_;
  QLineEdit* description_;
  QLineEdit* server_;
  QSpinBox* port_;
  QCheckBox* defaultPort_;
  QLineEdit* login_;
  QLineEdit* password_;
  QLineEdit* subdir_;
  QComboBox* serverType_;
  QCheckBox* passive_;
  QCheckBox* utf8_;
  QCheckBox* sftp_;
  QRadioButton* ascii_;
  QRadioButton* binary_;
  QWidget* fields_;
  // FtpCheck, Disconnect, Show hidden, Timeout, FtpV2, Cache Dir.
  std::array<QCheckBox*, 6> options_{};
};

}  // namespace kastrell
