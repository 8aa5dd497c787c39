// The Qt side of the remote documents: the program's RemoteDocuments over
// real sockets, its transfers run behind the transfer dialog (254), its
// prompts asked with the FTP dialogs.
#pragma once
#include <memory>

#include "platform/posix/PosixSockets.h"
#include "remote/RemoteDocuments.h"
#include "ui/FtpDialogs.h"

class QWidget;

namespace kastrell {

class RemoteFilesHost final : public RemoteTransferHost {
 public:
  // window: the parent of every dialog. Installs itself as AppRemoteDocuments().
  explicit RemoteFilesHost(QWidget* window);
  ~RemoteFilesHost() override;
  RemoteFilesHost(const RemoteFilesHost&) = delete;
  RemoteFilesHost& operator=(const RemoteFilesHost&) = delete;

  RemoteDocuments& Documents() { return *remote_; }
  QtFtpPrompts& Prompts() { return prompts_; }
  // The options and "Backup Remote" as they stand now.
  void RefreshSettings(bool backupRemote);

  FtpTransferResult RunTransfer(FtpSession& session, const FtpTransferRequest& request) override;

 private:
  QWidget* window_;
  PosixSocketService sockets_;
  QtFtpPrompts prompts_;
  std::unique_ptr<RemoteDocuments> remote_;
};

}  // namespace kastrell
