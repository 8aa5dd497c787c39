// The SFTP client's channel on an SSH connection's "sftp" subsystem.
#pragma once
#include "remote/SftpClient.h"
#include "remote/SshTransport.h"

namespace kastrell {

class SftpOverSsh final : public SftpChannel {
 public:
  explicit SftpOverSsh(SshTransport& ssh) : ssh_(ssh) {}
  bool Send(std::string_view bytes) override { return ssh_.SendChannelData(bytes); }
  bool Receive(std::string& bytes) override { return ssh_.ReceiveChannelData(bytes); }

 private:
  SshTransport& ssh_;
};

}  // namespace kastrell
