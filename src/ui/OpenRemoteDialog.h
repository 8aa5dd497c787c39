// Dialog 257, "打开远程文件": the selected account's folder in a list (name,
// size, date, permissions) with the operations of a remote folder (change
// folder, the recent and start folders, browse, make folder, rename,
// delete, change mode) and Open with the encoding chosen. In save mode
// (title 21510, button 21509) the same dialog names where a document is
// saved. Every server operation runs on a worker thread; Cancel stops it.
#pragma once
#include <QDialog>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "remote/FtpAccountFile.h"
#include "remote/RemoteBrowse.h"
#include "remote/RemoteDirEntry.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace kastrell {

class FtpSession;
class FtpSessions;
class FtpPrompts;
class RemoteWorker;

// What the dialog chose: the account, the remote path and the encoding.
struct RemoteChoice {
  int account = -1;
  std::u16string path;
  std::int32_t encoding = 0;
};

class OpenRemoteDialog final : public QDialog {
  Q_OBJECT
 public:
  // settings: the account list with "Index" and the list's settings, which
  // the dialog changes (Settings() gives them back when it closes).
  // open: called for each file opened while the dialog stays (open mode).
  OpenRemoteDialog(QWidget* parent, FtpSessions& sessions, FtpPrompts& prompts, FtpAccountList settings,
                   bool saveMode, std::function<void(const RemoteChoice&)> open = {});
  ~OpenRemoteDialog() override;

  const FtpAccountList& Settings() const { return settings_; }
  // Save mode: where to save, once accepted.
  const RemoteChoice& Choice() const { return choice_; }
  const std::u16string& Folder() const { return history_.shown; }
  bool Busy() const;

  // The operations (the buttons call them; tests too).
  bool ListFolder(std::u16string path, bool refresh = false);
  void Browse();
  void ChangeFolder();
  void GoRecent();
  void GoStart();
  void MakeFolder();
  void Rename();
  void Delete();
  void ChangeMode();
  void OpenChosen();

  void done(int result) override;
  void reject() override;

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  FtpSession* Session();
  bool RunOnServer(const std::function<bool(FtpSession&)>& work);
  void ShowEntries();
  std::vector<RemoteDirEntry> SelectedEntries() const;
  void AccountChosen(int index);
  void SetStatus(const QString& text);
  void EnableButtons();

  FtpSessions& sessions_;
  FtpPrompts& prompts_;
  FtpAccountList settings_;
  bool saveMode_;
  std::function<void(const RemoteChoice&)> open_;
  std::unique_ptr<RemoteWorker> worker_;
  RemoteFolderHistory history_;
  std::vector<RemoteDirEntry> entries_;
  RemoteChoice choice_;
  bool firstShow_ = true;
  bool closing_ = false;

  QComboBox* account_;
  QLabel* status_;
  QTreeWidget* list_;
  QLineEdit* name_;
  QComboBox* encoding_;
  QCheckBox* close_;
  QPushButton* ok_;
  QPushButton* cancel_;
  std::vector<QWidget*> serverButtons_;
};

}  // namespace kastrell
