// What the ssh and sftp subcommands share: their login options, the
// password's source, and the connection up to a started "sftp" subsystem
// with the editor's known hosts.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/PolicyInteraction.h"
#include "platform/posix/PosixSockets.h"
#include "remote/FtpAccount.h"
#include "remote/FtpPrompts.h"
#include "remote/RemoteUrl.h"
#include "remote/SshHostKeys.h"
#include "remote/SshTransport.h"

namespace kastrell::cli {

struct SshLoginOptions {
  std::string passwordEnv = "KASTRELL_PASSWORD";
  std::string passwordFile;
  bool acceptNewHostKey = false;
  FtpOptions options;
};

enum class OptionTaken { Yes, No, Bad };
// Takes argv[i] (and its value, moving i past it) when it is a login option:
// --password-env, --password-file, --accept-new-host-key, --wait; refuses
// --password. Bad sets why.
OptionTaken TakeSshLoginOption(int argc, char** argv, int& i, SshLoginOptions& login, std::string& why);

// The connection of one subcommand: the known hosts, the answers to their
// questions, the sockets and the transport.
class SshLogin {
 public:
  explicit SshLogin(const SshLoginOptions& login);
  // Reads the password, connects, logs in and starts the "sftp" subsystem
  // with its version exchange; on failure writes the questions answered and
  // the reason to standard error as "kastrell-cli COMMAND: ..." and
  // disconnects.
  bool Open(const RemoteUrl& url, const char* command, std::uint32_t& sftpVersion);
  SshTransport& Transport() { return ssh_; }

 private:
  const SshLoginOptions& login_;
  SshKnownHosts knownHosts_;
  PolicyInteraction interaction_;
  NoFtpPrompts prompts_;
  PosixSocketService sockets_;
  SshTransport ssh_;
};

}  // namespace kastrell::cli
