// The File > FTP commands: the account list (33212), open remote (33184),
// save as remote (33185), upload (33171), multi-file upload (33261), upload
// all (33273) and disconnect (33269), over the program's accounts and
// sessions (the window's RemoteFilesHost); installs the directory page's FTP
// locations over them.
#pragma once
#include <QObject>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/CommandTarget.h"
#include "platform/CommandId.h"
#include "remote/FtpAccountFile.h"
#include "remote/FtpSessions.h"

namespace kastrell {

class MainWindow;
class QtFtpPrompts;
class RemoteDocuments;
class RemoteFilesHost;
class RemoteFolders;

namespace cmd {
inline constexpr CommandId kFtpUpload{33171}, kOpenRemote{33184}, kSaveAsRemote{33185}, kFtpSettings{33212},
    kMultiUpload{33261}, kFtpDisconnect{33269}, kUploadAll{33273};
}  // namespace cmd

// What an upload dialog hands over: the files in order and where they go.
struct UploadRequest {
  std::vector<std::string> files;
  int account = 0;
  std::u16string remoteFolder;
  std::string localRoot;
  std::optional<bool> ascii;  // none: the account's default (SFTP accounts)
};

class RemoteCommands final : public QObject {
 public:
  explicit RemoteCommands(MainWindow& window);
  ~RemoteCommands() override;

  bool OnCommand(CommandId id);
  std::optional<CommandState> UpdateCommand(CommandId id) const;

  // Reads ftp2_u.ini (moving the older file's accounts over) and makes one
  // session per account; every session is closed first.
  void LoadAccounts();
  // Writes the list (one batch), closes every session and loads again.
  bool SaveAccounts(const FtpAccountList& list);
  const FtpAccountList& Accounts() const;
  FtpSessions& Sessions();
  QtFtpPrompts& Prompts();
  // Writes "Index" and the remote list's settings, which change without the list.
  void SaveDialogSettings(const FtpAccountList& settings);
  // The name of a remote file in the form "FtpV2" selects.
  std::string RemoteName(int account, const std::u16string& path) const;

  // The upload of Algorithm 6: modified documents of the files saved first,
  // then each file through the transfer dialog with Abort/Retry/Ignore on a
  // failure. False when the batch stopped before its end.
  bool Upload(const UploadRequest& request);
  // The folder last uploaded to ("Upload Dir").
  const std::u16string& LastUploadFolder() const { return lastUploadFolder_; }
  // Dialog 252 (one file) or 282 with the files; whether an upload ran to its end.
  bool ShowUploadDialog(std::vector<std::string> files, bool multi, unsigned titleId);

 private:
  void ShowRemoteDialog(bool saveMode);
  void ShowAccountsDialog();
  void DisconnectAll();

  RemoteDocuments& Documents() const;

  MainWindow& window_;
  RemoteFilesHost& host_;
  std::unique_ptr<RemoteFolders> folders_;
  std::u16string lastUploadFolder_;
};

}  // namespace kastrell
