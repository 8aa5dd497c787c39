/*
 * Owns the program's RemoteDocuments, built over the host's sockets and Qt prompts and published
 * as the global instance while the host lives; it copies the current options into it and runs each
 * transfer modally in the transfer dialog.
 */
#include "ui/RemoteFilesHost.h"

#include <QWidget>

#include "app/GlobalOptions.h"
#include "platform/PlatformInteraction.h"

namespace kastrell {

RemoteFilesHost::RemoteFilesHost(QWidget* window)
    : window_(window), prompts_(window), remote_(std::make_unique<RemoteDocuments>(sockets_, *this)) {
  remote_->UsePrompts(UserInteraction(), prompts_);
  SetAppRemoteDocuments(remote_.get());
}

RemoteFilesHost::~RemoteFilesHost() {
  // Clears the global only if it is still this host's documents.
  if (AppRemoteDocuments() == remote_.get()) SetAppRemoteDocuments(nullptr);
}

void RemoteFilesHost::RefreshSettings(bool backupRemote) {
  const GlobalOptions& o = AppOptions();
  RemoteSettings s;
  s.ftpV2 = o.ftpV2;
  s.ftpCheck = o.ftpCheck;
  s.disconnect = o.disconnect;
  s.backupRemote = backupRemote;
  remote_->SetSettings(s);
}

FtpTransferResult RemoteFilesHost::RunTransfer(FtpSession& session, const FtpTransferRequest& request) {
  FtpTransferDialog dialog(window_, session, request, UserInteraction(), prompts_);
  dialog.exec();
  return dialog.Result();
}

}  // namespace kastrell
