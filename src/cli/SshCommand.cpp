// ssh probe: connects to an SFTP server over the editor's SSH transport,
// checks its host key against the editor's known hosts, logs in, starts the
// "sftp" subsystem, reads its version and prints what was negotiated.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/UserValues.h"
#include "cli/Commands.h"
#include "cli/Json.h"
#include "cli/LoadOptions.h"
#include "cli/Output.h"
#include "platform/PolicyInteraction.h"
#include "platform/StringIds.h"
#include "platform/Utf.h"
#include "platform/posix/PosixPlatform.h"
#include "platform/posix/PosixSockets.h"
#include "remote/RemoteUrl.h"
#include "remote/SshHostKeys.h"
#include "remote/SshTransport.h"
#include "remote/SshWire.h"
#include "cli/SshLogin.h"

namespace kastrell::cli {

namespace {

// Usage errors exit with 2 after the reason and the whole usage text.
int Usage(const std::string& why) {
  std::fprintf(stderr, "kastrell-cli ssh: %s\n%s", why.c_str(), kSshUsage);
  return 2;
}

// Prints a two-element array, client to server and then server to client, such as ["A","B"].
std::string JsonPair(const std::string (&pair)[2]) {
  std::string out = "[";
  AppendJsonString(out, pair[0]);
  out += ",";
  AppendJsonString(out, pair[1]);
  return out + "]";
}

// Sends `kib` KiB as SFTP extended requests the server does not know, each
// answered by a STATUS: traffic that makes a server with a small
// RekeyLimit re-key while data flows both ways.
bool SendTraffic(SshTransport& ssh, long kib, long& replies) {
  // The data is sent in chunks. For kib 100, the 102400 bytes go out as 40960, 40960 and 20480
  // bytes, with request ids 1 to 3.
  constexpr std::size_t kChunk = 40 * 1024;  // more than one channel packet
  std::size_t left = std::size_t(kib) * 1024;
  std::string pending;
  for (std::uint32_t id = 1; left > 0; ++id) {
    const std::size_t filler = std::min(left, kChunk);
    left -= filler;
    SshWriter body;
    // Type 200 is an SFTP extended request. The unknown name makes the server answer with a
    // STATUS, and the filler follows the name unframed.
    body.Byte(200).Uint32(id).String("traffic@kastrell").Raw(std::string(filler, 'k'));
    SshWriter packet;
    // Wrapping the body as an SSH string puts the 4-byte length in front that SFTP framing
    // expects.
    packet.String(body.Bytes());
    if (!ssh.SendChannelData(packet.Bytes())) return false;
    // Each request's STATUS answer, before the next request.
    for (;;) {
      // A reply is parsed only when it is whole: its 4-byte length plus that many bytes must be
      // buffered. Otherwise more channel data is read.
      if (pending.size() >= 4 && pending.size() >= 4 + std::size_t(GetUint32(pending.data()))) {
        SshReader r(pending);
        const std::uint32_t length = r.Uint32();
        const int type = r.Byte();
        const std::uint32_t answered = r.Uint32();
        // A reply that is not STATUS (101), or that answers another id, ends the exchange with
        // false.
        if (!r.Ok() || type != 101 || answered != id) return false;
        // Only this reply is removed; bytes already received beyond it stay buffered for the next
        // request.
        pending.erase(0, 4 + length);
        ++replies;
        break;
      }
      std::string more;
      if (!ssh.ReceiveChannelData(more)) return false;
      pending += more;
    }
  }
  return true;
}

}  // namespace

const char* const kSshUsage =
    "usage: kastrell-cli ssh probe [options] sftp://USER@HOST[:PORT]\n"
    "Connects over SSH 2, checks the host key against the editor's known hosts, logs in,\n"
    "starts the sftp subsystem, reads its version and disconnects. Prints one JSON object:\n"
    "kex, hostkey, cipher and mac (client to server, server to client; mac \"\" under\n"
    "AES-GCM), auth, fingerprint (MD5), sha256, sftp_version, key_exchanges.\n"
    "Options:\n"
    "  --password-env NAME     the environment variable holding the password (KASTRELL_PASSWORD)\n"
    "  --password-file FILE    the password is the first line of FILE\n"
    "  --accept-new-host-key   trust and store the key of a host not seen before\n"
    "                          (a changed key is always refused)\n"
    "  --traffic KIB           after the version, exchange about KIB KiB with the server\n"
    "  --wait SECONDS          give up on a server silent this long (default 10)\n"
    "Known hosts are kept in $XDG_CONFIG_HOME/kastrell/registry_u.ini, as in the editor.\n"
    "Exit status: 0 done, 1 failed (message on standard error), 2 usage.\n";

int RunSsh(int argc, char** argv) {
  if (argc < 1) return Usage("no operation given (probe)");
  const std::string op = argv[0];
  if (op == "--help" || op == "-h") {
    PrintOutput("%s", kSshUsage);
    return FinishOutput("ssh") ? 0 : 1;
  }
  if (op != "probe") return Usage("unknown operation " + op);
  SshLoginOptions login;
  long traffic = 0;
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    std::string why;
    const OptionTaken taken = TakeSshLoginOption(argc, argv, i, login, why);
    if (taken == OptionTaken::Bad) return Usage(why);
    if (taken == OptionTaken::Yes) continue;
    if (a == "--help" || a == "-h") {
      PrintOutput("%s", kSshUsage);
      return FinishOutput("ssh") ? 0 : 1;
    } else if (a == "--traffic") {
      // The value is taken with ++i before parsing, and a bad or missing value ends the command
      // with the usage message.
      if (i + 1 >= argc || !ParseInt(argv[++i], 0, 1024 * 1024, traffic))
        return Usage("--traffic must be 0 to 1048576 KiB");
    } else if (a == "--") {
      for (++i; i < argc; ++i) args.push_back(argv[i]);
    } else if (a.size() > 1 && a[0] == '-') {
      return Usage("unknown option " + std::string(a));
    } else {
      args.push_back(argv[i]);
    }
  }
  if (args.size() != 1) return Usage("probe takes one URL");
  RemoteUrl url;
  std::string why;
  if (!ParseRemoteUrl(args[0], "sftp", url, why)) return Usage(why);
  if (url.user.empty()) return Usage("the URL names no user");

  SshLogin connection(login);
  SshTransport& ssh = connection.Transport();
  std::uint32_t version = 0;
  long replies = 0;
  if (!connection.Open(url, "ssh", version)) return 1;
  // The traffic runs after Open has read the SFTP version, over the same session.
  if (traffic > 0 && !SendTraffic(ssh, traffic, replies)) {
    // ErrorText is used only when the transport recorded an error; a bad reply gets the generic
    // message.
    std::fprintf(stderr, "kastrell-cli ssh: %s\n",
                 ssh.LastError() >= 0 ? ssh.ErrorText().c_str() : "the exchange failed");
    ssh.Disconnect();
    return 1;
  }
  // Info is read after Disconnect, so the printed counts cover the whole session, including any
  // traffic.
  ssh.Disconnect();
  const SshConnectionInfo& info = ssh.Info();
  // Builds one JSON line. Besides the fields the usage lists, it also carries server and
  // traffic_replies.
  std::string line = "{\"kex\":";
  AppendJsonString(line, info.algorithms.kex);
  line += ",\"hostkey\":";
  AppendJsonString(line, info.algorithms.hostKey);
  line += ",\"cipher\":" + JsonPair(info.algorithms.cipher);
  line += ",\"mac\":" + JsonPair(info.algorithms.mac);
  line += ",\"auth\":";
  AppendJsonString(line, info.auth);
  line += ",\"fingerprint\":";
  AppendJsonString(line, info.md5Fingerprint);
  line += ",\"sha256\":";
  AppendJsonString(line, info.sha256Fingerprint);
  line += ",\"server\":";
  AppendJsonString(line, info.serverVersion);
  line += ",\"sftp_version\":" + std::to_string(version);
  line += ",\"key_exchanges\":" + std::to_string(info.keyExchanges);
  line += ",\"traffic_replies\":" + std::to_string(replies) + "}\n";
  // The result of the write is not checked here; FinishOutput reports any failure and turns it
  // into exit 1.
  WriteOutput(line);
  return FinishOutput("ssh") ? 0 : 1;
}

}  // namespace kastrell::cli
