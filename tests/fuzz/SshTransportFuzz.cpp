// A hostile SSH server before the key exchange completes: the input is all
// the server sends (identification, packets in clear). The transport must
// end with a failure and a message, never crash, hang or leave the socket
// open, and never send the password.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/UserValues.h"
#include "platform/PolicyInteraction.h"
#include "platform/headless/HeadlessPlatform.h"
#include "platform/headless/ScriptedSockets.h"
#include "remote/SshHostKeys.h"
#include "remote/SshTransport.h"

using namespace kastrell;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static HeadlessPlatform platform;
  ScriptedSocketService sockets;
  sockets.Serve({0x7F000001, 22}, {std::string(reinterpret_cast<const char*>(data), size)});
  UserValues values("");  // reads give nothing, writes fail
  SshKnownHosts hosts(values);
  PolicyInteraction ui;
  NoFtpPrompts prompts;
  FtpOptions options;
  options.waitMs = 1;
  SshTransport ssh(sockets, ui, prompts, hosts, options);
  if (ssh.Connect(u"127.0.0.1", 22, u"joe", u"fuzz-password")) std::abort();
  if (ssh.Connected() || ssh.LastError() < 0 || ssh.ErrorText().empty()) std::abort();
  for (const std::string& sent : sockets.Commands())
    if (sent.find("fuzz-password") != std::string::npos) std::abort();
  if (sockets.Unfinished().find("fuzz-password") != std::string::npos) std::abort();
  return 0;
}
