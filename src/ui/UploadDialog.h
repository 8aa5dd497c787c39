// Dialogs 252 "上传" (the active document) and 282 "多文件上传" (files
// added and removed; "全部上传" fills it with the open documents): the
// account, the remote folder (history "Combo\\FtpSubdir"; the account's
// "Subdir", or the last used folder with "Upload Dir"), the local root
// (history "Combo\\FtpBasedir"), the transfer type (not for SFTP accounts)
// and "Close". Upload hands the request over; the dialog closes after it
// when "Close" is ticked.
#pragma once
#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "app/ComboHistory.h"
#include "remote/FtpAccountFile.h"
#include "ui/RemoteCommands.h"

class QCheckBox;
class QComboBox;
class QListWidget;
class QRadioButton;

namespace kastrell {

class UploadDialog final : public QDialog {
  Q_OBJECT
 public:
  // multi: dialog 282 (files can be added and removed); titleId its title.
  // upload: runs the request; the dialog saves the settings first.
  UploadDialog(QWidget* parent, const FtpAccountList& accounts, std::vector<std::string> files, bool multi,
               unsigned titleId, std::function<bool(const UploadRequest&)> upload);
  // The request the fields make now.
  UploadRequest Request() const;
  const FtpAccountList& Settings() const { return settings_; }
  void Upload();

 private:
  void AccountChosen(int index);
  void AddFiles();
  void RemoveFiles();

  FtpAccountList settings_;
  std::function<bool(const UploadRequest&)> upload_;
  ComboHistory subdirs_, basedirs_;
  QListWidget* files_;
  QComboBox* account_;
  QComboBox* remote_;
  QComboBox* localRoot_;
  QCheckBox* restore_;
  QRadioButton* ascii_;
  QRadioButton* binary_;
  QCheckBox* close_;
};

}  // namespace kastrell
