// The SSH 2 transport of an SFTP session: the identification exchange, key
// exchange (and re-keying whenever the server asks), the host key check
// against the known hosts, password and keyboard-interactive user
// authentication, and one "session" channel carrying a subsystem.
//
// Use: Connect (up to authentication), OpenChannel, StartSubsystem("sftp"),
// then SendChannelData / ReceiveChannelData as often as needed, Disconnect.
// Every call returns false on failure; LastError / ErrorText tell why, and
// the connection is then closed. Abort, from any thread, ends a running
// call at once.
#pragma once
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/Sockets.h"
#include "remote/FtpAccount.h"
#include "remote/FtpPrompts.h"
#include "remote/SshCrypto.h"
#include "remote/SshKex.h"
#include "remote/SshPacket.h"

namespace kastrell {

class Interaction;
class SshKnownHosts;

// Our identification, without its line end.
inline constexpr std::string_view kSshClientVersion = "SSH-2.0-Kastrell";
// The local channel window, topped up once half of it is used, and the
// largest data packet we accept.
inline constexpr std::uint32_t kSshLocalWindow = 2 * 1024 * 1024;
inline constexpr std::uint32_t kSshLocalMaxPacket = 32768;

// What a connection settled on, for reports.
struct SshConnectionInfo {
  SshAlgorithms algorithms;
  std::string serverVersion;
  std::string auth;               // "keyboard-interactive" or "password"
  std::string md5Fingerprint;     // "ssh-rsa 3072 xx:xx:..."
  std::string sha256Fingerprint;  // "SHA256:..."
  int keyExchanges = 0;
};

class SshTransport {
 public:
  SshTransport(SocketService& sockets, Interaction& interaction, FtpPrompts& prompts, SshKnownHosts& knownHosts,
               FtpOptions options = {});
  ~SshTransport();
  SshTransport(const SshTransport&) = delete;
  SshTransport& operator=(const SshTransport&) = delete;

  // Connects to host:port (0 or less: the "ssh" service, else 22), checks
  // the host key and logs in. The password is forgotten (zeroed) before
  // this returns.
  bool Connect(std::u16string_view host, int port, std::u16string_view user, std::u16string_view password);
  // Opens the one "session" channel and starts a subsystem on it.
  bool OpenChannel();
  bool StartSubsystem(std::string_view name);
  // Sends bytes on the channel, split to the server's maximum packet and
  // paced by its window.
  bool SendChannelData(std::string_view bytes);
  // The next bytes the server sent on the channel (at least one); false when
  // the channel ended or the connection failed.
  bool ReceiveChannelData(std::string& bytes);
  // Closes the channel (waiting at most 2 seconds per answer), says goodbye
  // and forgets every key. Safe to call at any time.
  void Disconnect();
  // From any thread: the running call fails at once.
  void Abort();

  bool Connected() const { return socket_ != nullptr; }
  const SshConnectionInfo& Info() const { return info_; }
  // The string number of the last failure (-1: none) and its full text.
  int LastError() const { return lastError_; }
  std::string ErrorText() const;
  // Shows the last failure in a message box (error icon) with `messageId`'s
  // text above it (0: the failure alone).
  void ReportError(unsigned messageId = 0);
  // Called once when the user ticks "do not show again" in the wait dialog,
  // so that "Timeout"=0 is written at once.
  void OnWarningStopped(std::function<void()> fn) { warningStopped_ = std::move(fn); }

  // The SFTP version exchange on a started "sftp" subsystem: INIT with
  // version 3, then the server's VERSION (21678 none, 21679 4 or above).
  bool SftpVersion(std::uint32_t& version);

  void SetOptions(const FtpOptions& options) { options_ = options; }

 private:
  bool Fail(int id, std::string detail = {});
  bool WaitSocket(bool forWrite, int limitMs);
  bool SendRaw(std::string_view bytes);
  bool ReceiveMore(int limitMs);
  bool ReadIdentification();
  bool SendPacket(std::string_view payload);
  bool ReadPacket(std::string& payload, int limitMs = -1);
  // A packet for the layers above the key exchange: IGNORE, DEBUG, banners,
  // global and channel requests, window adjustments are handled here, a
  // KEXINIT runs a key exchange.
  bool NextMessage(std::string& payload, int limitMs = -1);
  bool KeyExchange(std::string serverKexInit);
  bool ReadKexMessage(std::string& payload, int expected, int failure);
  bool CheckHostKey(const SshHostKey& key);
  bool InstallKeys(SshHash hash, std::string_view kMpint, std::string_view h);
  bool Authenticate(const std::string& user, std::string& password);
  bool KeyboardInteractive(const std::string& user, const std::string& password, bool& success);
  bool HandleChannelData(std::string_view payload);
  void CloseSocket();

  SocketService& sockets_;
  Interaction& interaction_;
  FtpPrompts& prompts_;
  SshKnownHosts& knownHosts_;
  FtpOptions options_;
  std::function<void()> warningStopped_;

  std::mutex socketMutex_;  // guards socket_ against Abort
  std::unique_ptr<StreamSocket> socket_;
  std::atomic<bool> abort_{false};
  std::string inbox_;            // received, not yet taken
  std::size_t inboxStart_ = 0;   // where the unread bytes begin
  SshPacketCodec sealer_, opener_;
  std::uint32_t sendSeq_ = 0, receiveSeq_ = 0;

  std::u16string hostName_;  // the known-hosts name
  std::string clientVersion_, serverVersion_;
  std::string sessionId_;
  std::string hostKeyBlob_;  // of the first key exchange
  std::string kexInitSent_;  // our KEXINIT of a running exchange
  SshProposal proposal_;
  bool inKex_ = false;

  std::uint32_t localChannel_ = 0, remoteChannel_ = 0;
  bool channelOpen_ = false, channelClosedByServer_ = false, closeSent_ = false, eofReceived_ = false;
  std::uint64_t remoteWindow_ = 0;
  std::uint32_t remoteMaxPacket_ = 0;
  std::uint64_t localWindow_ = 0;
  std::deque<std::string> received_;  // channel data that arrived while we waited for window
  std::string lastData_;              // the data of the last CHANNEL_DATA read
  bool disconnecting_ = false;
  bool waitingForWindow_ = false;  // SendChannelData waits for a WINDOW_ADJUST

  SshConnectionInfo info_;
  int lastError_ = -1;
  std::string lastDetail_;
};

}  // namespace kastrell
