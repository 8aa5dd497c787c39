/*
 * Runs the client side of one SSH connection over a blocking socket: it exchanges version lines,
 * runs key exchange, authenticates with keyboard-interactive and then password, and opens one
 * session channel for a subsystem whose data is then sent and received. Received bytes pile up in
 * inbox_, and the opener cuts packets from it starting at inboxStart_. ReadPacket drops ignore and
 * debug packets, and NextMessage deals with re-keys, window adjustments and requests before
 * handing the other messages to its callers. Keys, sequence numbers, the session id and channel
 * flags are shared state that CloseSocket resets. Every failure goes through Fail, which records
 * the error and closes the connection, so callers only pass false upward.
 */
#include "remote/SshTransport.h"

#include <algorithm>
#include <chrono>
#include <functional>

#include "platform/Interaction.h"
#include "platform/StringIds.h"
#include "platform/Strings.h"
#include "platform/Utf.h"
#include "remote/SshHostKeys.h"
#include "remote/SshWire.h"

namespace kastrell {
namespace {

// Without the not-responding question a silent server is still given up
// after this long.
constexpr int kSilentSliceMs = 1000;
// With the question off, slices of kSilentSliceMs are counted, so 120 silent one-second waits in a
// row end the connection.
constexpr std::int64_t kSilentLimitMs = 120000;
// Disconnect waits this long for each answer.
constexpr int kGoodbyeWaitMs = 2000;
// More than this many ignore or debug packets in a row fail ReadPacket, so a server cannot keep a
// read busy with them forever.
constexpr int kMaxIgnoredInARow = 10;
// An info request asking for more prompts than this is not answered, and authentication moves on
// to the password method.
constexpr int kMaxPrompts = 16;
// Rounds of info requests tolerated before keyboard-interactive is abandoned for the password
// method.
constexpr int kMaxInfoRounds = 8;
// RFC 4419 group exchange request: minimum, preferred and maximum bits.
constexpr std::uint32_t kGexMin = 2048, kGexPreferred = 3072, kGexMax = 8192;
// A channel whose server allows smaller data packets than this is refused in OpenChannel.
constexpr std::uint32_t kMinRemoteMaxPacket = 512;
// The remote window is held in a wider type and clamped here, so repeated window adjustments stop
// at 2^32-1 instead of wrapping.
constexpr std::uint64_t kMaxWindow = 0xFFFFFFFFu;
// An SFTP reply announcing a longer body than 256 KiB is refused before any more of it is
// buffered.
constexpr std::uint32_t kMaxSftpPacket = 256 * 1024;

// Returns -1 for an empty payload, so callers can tell "no type byte" apart from every real
// message number.
int MessageType(std::string_view payload) { return payload.empty() ? -1 : static_cast<unsigned char>(payload[0]); }

// Builds a message payload: the type byte first, then whatever the optional callback writes, e.g.
// Payload(kChannelClose, write channel) gives one byte and a uint32.
std::string Payload(int type, const std::function<void(SshWriter&)>& fields = {}) {
  SshWriter w;
  w.Byte(std::uint8_t(type));
  if (fields) fields(w);
  return w.Bytes();
}

}  // namespace

SshTransport::SshTransport(SocketService& sockets, Interaction& interaction, FtpPrompts& prompts,
                           SshKnownHosts& knownHosts, FtpOptions options)
    : sockets_(sockets), interaction_(interaction), prompts_(prompts), knownHosts_(knownHosts), options_(options) {}

// Closing also wipes the keys and session id, so a transport that is destroyed while connected
// leaves no key material behind.
SshTransport::~SshTransport() { CloseSocket(); }

// Built to be called from another thread while a read or write blocks: the atomic flag is set
// first, so when Shutdown makes the pending Wait fail, WaitSocket reports an interruption rather
// than the socket error.
void SshTransport::Abort() {
  abort_.store(true);
  std::lock_guard<std::mutex> lock(socketMutex_);
  if (socket_) socket_->Shutdown();
}

// Resets everything a new Connect relies on; the socket pointer is dropped under socketMutex_
// because Abort may touch it at the same time.
void SshTransport::CloseSocket() {
  {
    std::lock_guard<std::mutex> lock(socketMutex_);
    socket_.reset();
  }
  // Forget every key and the state of the connection.
  sealer_.SetKeys({}, true);
  opener_.SetKeys({}, false);
  Wipe(sessionId_);
  Wipe(inbox_);
  inboxStart_ = 0;
  sendSeq_ = receiveSeq_ = 0;
  inKex_ = false;
  channelOpen_ = channelClosedByServer_ = closeSent_ = eofReceived_ = false;
  waitingForWindow_ = false;
  received_.clear();
}

// Always returns false, so a caller can write `return Fail(id)`; because it closes the socket, any
// failure ends the connection, and the first recorded id is the one ErrorText reports.
bool SshTransport::Fail(int id, std::string detail) {
  lastError_ = id;
  lastDetail_ = std::move(detail);
  CloseSocket();
  return false;
}

// lastError_ is -1 until a failure, giving empty text. A "%.50s" in the message is replaced by the
// first 50 bytes of the detail, other %d or %s go through FormatString, and otherwise a non-empty
// detail is appended after a blank line.
std::string SshTransport::ErrorText() const {
  if (lastError_ < 0) return {};
  std::string text(LoadString(unsigned(lastError_)));
  const std::size_t cut = text.find("%.50s");
  if (cut != std::string::npos) return text.replace(cut, 5, lastDetail_.substr(0, 50));
  if (text.find("%d") != std::string::npos || text.find("%s") != std::string::npos)
    return FormatString(text, {lastDetail_});
  if (!lastDetail_.empty()) text += "\n\n" + lastDetail_;
  return text;
}

// A nonzero messageId heads the text and becomes the message id, with the error text below it;
// with zero, the last error id is used, clamped to 0 when there was none.
void SshTransport::ReportError(unsigned messageId) {
  std::string text = ErrorText();
  if (messageId != 0) text = std::string(LoadString(messageId)) + (text.empty() ? "" : "\n\n" + text);
  interaction_.Message(messageId != 0 ? messageId : unsigned(std::max(lastError_, 0)), text, Buttons::Ok, Icon::Stop);
}

// ---- bytes on the socket

bool SshTransport::WaitSocket(bool forWrite, int limitMs) {
  // A non-negative limit means one wait of that length, as used during disconnect; -1 means
  // waiting in slices until data, abort, failure or a timeout decision.
  if (!socket_) return Fail(ids::kSocketNotConnected);
  if (limitMs >= 0) {
    switch (socket_->Wait(forWrite, limitMs)) {
      case WaitResult::Ready: return true;
      case WaitResult::TimedOut: return Fail(ids::kSocketTimedOut);
      case WaitResult::Failed: return Fail(abort_.load() ? ids::kSocketInterrupted : socket_->Error());
    }
  }
  std::int64_t silentMs = 0;
  for (;;) {
    if (abort_.load()) return Fail(ids::kSocketInterrupted);
    const bool warn = options_.timeoutWarning;
    // With the warning on, each slice is the configured wait (at least 1 ms) and ends with a
    // question to the user; without it, one-second slices are counted toward kSilentLimitMs.
    const int slice = warn ? std::max(options_.waitMs, 1) : kSilentSliceMs;
    switch (socket_->Wait(forWrite, slice)) {
      case WaitResult::Ready: return true;
      case WaitResult::Failed: return Fail(abort_.load() ? ids::kSocketInterrupted : socket_->Error());
      case WaitResult::TimedOut: break;
    }
    // Going round again lands on the abort check at the top, so an abort during a timed-out slice
    // ends with kSocketInterrupted.
    if (abort_.load()) continue;
    if (!warn) {
      silentMs += slice;
      if (silentMs >= kSilentLimitMs) return Fail(ids::kSocketTimedOut);
      continue;
    }
    // The wait is shown in whole seconds rounded up, e.g. 1500 ms becomes 2.
    switch (prompts_.NotResponding((options_.waitMs + 999) / 1000)) {
      case WaitAnswer::Retry: break;
      case WaitAnswer::Cancel: return Fail(ids::kSocketTimedOut);
      // Stopping the warning switches this wait and later ones to the silent limit, and the
      // optional callback lets the owner remember the choice.
      case WaitAnswer::StopWarning:
        options_.timeoutWarning = false;
        if (warningStopped_) warningStopped_();
        break;
    }
  }
}

bool SshTransport::SendRaw(std::string_view bytes) {
  while (!bytes.empty()) {
    // While disconnecting each write gets at most kGoodbyeWaitMs, so a server that stops reading
    // cannot hold up the goodbye.
    if (!WaitSocket(true, disconnecting_ ? kGoodbyeWaitMs : -1)) return false;
    const std::int64_t n = socket_->Send(bytes.data(), bytes.size());
    // A zero-byte send counts as a reset connection; a negative one reports the socket's own
    // error.
    if (n <= 0) return Fail(n < 0 ? socket_->Error() : ids::kSocketReset);
    bytes.remove_prefix(std::size_t(n));
  }
  return true;
}

bool SshTransport::ReceiveMore(int limitMs) {
  if (!WaitSocket(false, limitMs)) return false;
  // The consumed prefix is cut away once it is more than half the buffer, e.g. with 1000 bytes and
  // 600 consumed the 600 are erased; no view into inbox_ is held across this call, since Open is
  // always given a fresh substring.
  if (inboxStart_ > 0 && inboxStart_ * 2 > inbox_.size()) {
    inbox_.erase(0, inboxStart_);
    inboxStart_ = 0;
  }
  char buffer[64 * 1024];
  const std::int64_t n = socket_->Receive(buffer, sizeof buffer);
  if (n <= 0) return Fail(n < 0 ? socket_->Error() : ids::kSocketReset);
  inbox_.append(buffer, std::size_t(n));
  return true;
}

bool SshTransport::ReadIdentification() {
  for (;;) {
    std::size_t used = 0;
    // The server's line is searched only in bytes not yet consumed, and FindIdentification keeps
    // being called with the same bytes plus newly received ones until it decides.
    switch (FindIdentification(std::string_view(inbox_).substr(inboxStart_), used, serverVersion_)) {
      case IdentificationStatus::Found:
        // What follows the line belongs to the first packet and stays.
        inboxStart_ += used;
        info_.serverVersion = serverVersion_;
        return true;
      case IdentificationStatus::Failed: return Fail(ids::kSshBadIdentification);
      case IdentificationStatus::NeedMore:
        if (!ReceiveMore(-1)) return false;
        break;
    }
  }
}

// ---- packets

bool SshTransport::SendPacket(std::string_view payload) {
  if (!socket_) return Fail(ids::kSocketNotConnected);
  std::string packet;
  // The sequence number advances only after sealing succeeds, so sender and receiver numbering
  // stay in step.
  if (!sealer_.Seal(payload, sendSeq_, packet)) return Fail(ids::kSshKeyImportFailed);
  ++sendSeq_;
  return SendRaw(packet);
}

// limitMs bounds each socket wait while a packet is incomplete; -1 waits under WaitSocket's own
// rules.
bool SshTransport::ReadPacket(std::string& payload, int limitMs) {
  int ignored = 0;
  for (;;) {
    if (!socket_) return Fail(ids::kSocketNotConnected);
    std::size_t used = 0;
    int error = 0;
    switch (opener_.Open(std::string_view(inbox_).substr(inboxStart_), receiveSeq_, used, payload, error)) {
      case OpenStatus::NeedMore:
        if (!ReceiveMore(limitMs)) return false;
        continue;
      case OpenStatus::Failed: return Fail(error);
      case OpenStatus::Packet: break;
    }
    inboxStart_ += used;
    // Ignore and debug packets also consume a sequence number, so this runs before they are
    // skipped.
    ++receiveSeq_;
    const int type = MessageType(payload);
    if (type == ssh_msg::kIgnore || type == ssh_msg::kDebug) {
      if (++ignored > kMaxIgnoredInARow) return Fail(ids::kSshIgnoreFlood);
      continue;
    }
    // An empty payload (-1) or type 0 is no valid message and fails like a malformed packet.
    if (type <= 0) return Fail(ids::kSshBadPacketSize);
    return true;
  }
}

// Transport-level messages are handled here and the loop goes on; channel data, EOF, close and the
// listed connection and authentication replies come back to the caller, which checks their type.
bool SshTransport::NextMessage(std::string& payload, int limitMs) {
  for (;;) {
    if (!ReadPacket(payload, limitMs)) return false;
    SshReader r(payload);
    const int type = r.Byte();
    switch (type) {
      case ssh_msg::kDisconnect: {
        // During Disconnect a server disconnect is the answer being waited for, so it is handed
        // back instead of becoming an error.
        if (disconnecting_) return true;
        r.Uint32();
        const std::string description(r.String());
        // The server's description is kept only when it parsed, cut to 500 bytes.
        return Fail(ids::kSshServerDisconnect, r.Ok() ? description.substr(0, 500) : std::string());
      }
      case ssh_msg::kKexInit:
        // A KEXINIT in mid-session starts a re-key using the server's message already read;
        // traffic then goes on under the new keys.
        if (!KeyExchange(payload)) return false;
        continue;
      case ssh_msg::kUserauthBanner: continue;
      case ssh_msg::kGlobalRequest: {
        r.String();
        if (!r.Ok()) return Fail(ids::kSshBadPacketSize);
        // Only a request with want_reply set is answered, and it is always refused.
        if (r.Bool() && !SendPacket(Payload(ssh_msg::kRequestFailure))) return false;
        continue;
      }
      case ssh_msg::kChannelWindowAdjust: {
        const std::uint32_t recipient = r.Uint32();
        const std::uint32_t more = r.Uint32();
        if (!r.Ok() || !channelOpen_ || recipient != localChannel_) return Fail(ids::kSshBadPacketSize);
        // remoteWindow_ is wider than 32 bits, so the sum cannot wrap before the clamp.
        remoteWindow_ = std::min(remoteWindow_ + more, kMaxWindow);
        // SendChannelData sets waitingForWindow_ while blocked on a zero window, so this
        // adjustment is returned to it instead of being absorbed.
        if (waitingForWindow_) return true;  // a sender waits for exactly this
        continue;
      }
      case ssh_msg::kChannelData:
      case ssh_msg::kChannelExtendedData:
        if (!HandleChannelData(payload)) return false;
        return true;
      case ssh_msg::kChannelRequest: {
        const std::uint32_t recipient = r.Uint32();
        r.String();
        const bool wantReply = r.Bool();
        if (!r.Ok() || !channelOpen_ || recipient != localChannel_) return Fail(ids::kSshBadPacketSize);
        // Every channel request from the server that wants a reply is refused on the server's
        // channel number.
        if (wantReply && !SendPacket(Payload(ssh_msg::kChannelFailure, [&](SshWriter& w) { w.Uint32(remoteChannel_); })))
          return false;
        continue;
      }
      case ssh_msg::kChannelClose:
        channelClosedByServer_ = true;
        // The close is answered once; closeSent_ also stops Disconnect from sending a second
        // close.
        if (!closeSent_) {
          closeSent_ = true;
          if (!SendPacket(Payload(ssh_msg::kChannelClose, [&](SshWriter& w) { w.Uint32(remoteChannel_); })))
            return false;
        }
        return true;
      case ssh_msg::kChannelEof: eofReceived_ = true; return true;
      case ssh_msg::kUnimplemented:
      case ssh_msg::kServiceRequest:
      case ssh_msg::kServiceAccept:
      case ssh_msg::kNewKeys:
      case ssh_msg::kKex30:
      case ssh_msg::kKex31:
      case ssh_msg::kKex32:
      case ssh_msg::kKex33:
      case ssh_msg::kUserauthRequest:
      case ssh_msg::kUserauthFailure:
      case ssh_msg::kUserauthSuccess:
      case ssh_msg::kUserauthInfoRequest:
      case ssh_msg::kRequestSuccess:
      case ssh_msg::kRequestFailure:
      case ssh_msg::kChannelOpen:
      case ssh_msg::kChannelOpenConfirmation:
      case ssh_msg::kChannelOpenFailure:
      case ssh_msg::kChannelSuccess:
      case ssh_msg::kChannelFailure: return true;
      default:
        // Unknown message types get UNIMPLEMENTED carrying their own sequence number, which is
        // receiveSeq_ - 1 because ReadPacket has already advanced it.
        if (!SendPacket(Payload(ssh_msg::kUnimplemented, [&](SshWriter& w) { w.Uint32(receiveSeq_ - 1); })))
          return false;
        continue;
    }
  }
}

// The packet must fill exactly one data string for the open channel and fit both the remaining
// local window and the local maximum packet size.
bool SshTransport::HandleChannelData(std::string_view payload) {
  SshReader r(payload);
  const int type = r.Byte();
  const std::uint32_t recipient = r.Uint32();
  // The extended-data type code is skipped; such data uses up window but is never kept in
  // lastData_.
  if (type == ssh_msg::kChannelExtendedData) r.Uint32();
  const std::string_view data = r.String();
  if (!r.Ok() || !r.AtEnd() || !channelOpen_ || recipient != localChannel_) return Fail(ids::kSshBadPacketSize);
  if (data.size() > localWindow_ || data.size() > kSshLocalMaxPacket) return Fail(ids::kSshWindowExceeded);
  localWindow_ -= data.size();
  if (type == ssh_msg::kChannelData) lastData_.assign(data);
  // Once less than half the window is left, it is refilled in one adjustment: with a window W and
  // W/2 - 1 left, the grant is W/2 + 1 and the window is W again.
  if (localWindow_ < kSshLocalWindow / 2) {
    const std::uint32_t grant = std::uint32_t(kSshLocalWindow - localWindow_);
    localWindow_ = kSshLocalWindow;
    return SendPacket(Payload(ssh_msg::kChannelWindowAdjust, [&](SshWriter& w) { w.Uint32(remoteChannel_).Uint32(grant); }));
  }
  return true;
}

// ---- key exchange

bool SshTransport::ReadKexMessage(std::string& payload, int expected, int failure) {
  // Reads the very next packet without NextMessage's handling, since during key exchange only the
  // expected message is valid; a server disconnect keeps its description, any other type fails
  // with `failure`.
  if (!ReadPacket(payload)) return false;
  const int type = MessageType(payload);
  if (type == expected) return true;
  if (type == ssh_msg::kDisconnect) {
    SshReader r(payload);
    r.Byte();
    r.Uint32();
    const std::string description(r.String());
    return Fail(ids::kSshServerDisconnect, r.Ok() ? description.substr(0, 500) : std::string());
  }
  return Fail(failure);
}

bool SshTransport::KeyExchange(std::string serverKexInit) {
  // A second KEXINIT before this exchange finishes fails; inKex_ is cleared on success here, or by
  // CloseSocket on any failure.
  if (inKex_) return Fail(ids::kSshNoKexReply);
  inKex_ = true;
  std::string preferred;
  // The preferred host key type comes from the known-hosts entry on the first exchange, and from
  // the first exchange's key on a re-key.
  if (sessionId_.empty()) {
    if (const std::optional<std::string> stored = knownHosts_.Find(hostName_)) preferred = DescriptionKeyType(*stored);
  } else if (SshHostKey key; ParseHostKey(hostKeyBlob_, key)) {
    preferred = key.type;  // a re-key keeps the host key of the first exchange
  }
  proposal_ = ClientProposal(preferred);
  kexInitSent_ = BuildKexInit(proposal_);
  if (!SendPacket(kexInitSent_)) return false;
  // An empty argument means this side starts the exchange and must still read the server's
  // KEXINIT; a re-key passes the one NextMessage already read.
  if (serverKexInit.empty() && !ReadKexMessage(serverKexInit, ssh_msg::kKexInit, ids::kSshNoKexInit)) return false;
  SshProposal server;
  if (!ParseKexInit(serverKexInit, server)) return Fail(ids::kSshBadPacketSize);
  SshAlgorithms chosen;
  std::string serverList;
  if (const int failure = Negotiate(proposal_, server, chosen, serverList)) return Fail(failure, serverList);
  // When WrongGuess reports true, the server's next packet is read and discarded unexamined.
  if (WrongGuess(proposal_, server)) {
    std::string dropped;
    if (!ReadPacket(dropped)) return false;
  }
  const SshHash hash = KexHash(chosen.kex);
  SshWriter exchange;
  // The exchange hash input starts with both version lines and both KEXINIT payloads exactly as
  // sent and received.
  exchange.String(clientVersion_).String(serverVersion_).String(kexInitSent_).String(serverKexInit);
  std::string hostKey, signature, k;
  // A negative mpint gets its own error id; any other malformed or trailing field counts as a bad
  // packet.
  const auto badField = [&](const SshReader& r) {
    return Fail(r.Negative() ? ids::kSshNegativeMpint : ids::kSshBadPacketSize);
  };
  if (chosen.kex == "curve25519-sha256" || chosen.kex == "curve25519-sha256@libssh.org") {
    std::string secretKey, publicKey;
    if (!X25519KeyPair(secretKey, publicKey)) return Fail(ids::kSshNoPublicValue);
    if (!SendPacket(Payload(ssh_msg::kKex30, [&](SshWriter& w) { w.String(publicKey); }))) return false;
    std::string reply;
    if (!ReadKexMessage(reply, ssh_msg::kKex31, ids::kSshNoKexReply)) return false;
    SshReader r(reply);
    r.Byte();
    hostKey = r.String();
    const std::string serverPublic(r.String());
    signature = r.String();
    if (!r.Ok() || !r.AtEnd()) return badField(r);
    const bool shared = X25519Shared(secretKey, serverPublic, k);
    // The private half is wiped as soon as the shared secret exists, whether or not computing it
    // succeeded.
    Wipe(secretKey);
    if (!shared) return Fail(ids::kSshNoSharedSecret);
    // The curve25519 hash input continues with the host key, both public values and the shared
    // secret as an mpint.
    exchange.String(hostKey).String(publicKey).String(serverPublic).Mpint(k);
  } else {
    const bool gex = chosen.kex.find("group-exchange") != std::string::npos;
    // g starts as a single byte 2 for the fixed groups; group exchange replaces both p and g with
    // what the server sends.
    std::string p, g = std::string(1, '\2');
    if (gex) {
      if (!SendPacket(Payload(ssh_msg::kKexGexRequest,
                              [&](SshWriter& w) { w.Uint32(kGexMin).Uint32(kGexPreferred).Uint32(kGexMax); })))
        return false;
      std::string group;
      if (!ReadKexMessage(group, ssh_msg::kKex31, ids::kSshNoKexGroup)) return false;
      SshReader r(group);
      r.Byte();
      p = MpintMagnitude(r.Mpint());
      g = MpintMagnitude(r.Mpint());
      if (!r.Ok() || !r.AtEnd()) return badField(r);
      const std::size_t bits = BitLength(p);
      // The server's prime must be between kGexMin and kGexMax bits, e.g. a 1024-bit prime fails
      // as it is under 2048.
      if (bits < kGexMin || bits > kGexMax) return Fail(ids::kSshNoKexGroup);
    } else {
      // "diffie-hellman-group1-sha1" uses the RFC 2409 prime; every other fixed-group method here
      // uses the RFC 3526 group 14 prime.
      p = chosen.kex == "diffie-hellman-group1-sha1" ? Rfc2409Group2Prime() : Rfc3526Group14Prime();
    }
    std::string x, e;
    if (!DhGenerate(p, g, x, e)) return Fail(gex ? ids::kSshNoKexGroup : ids::kSshNoPublicValue);
    if (!SendPacket(Payload(gex ? ssh_msg::kKex32 : ssh_msg::kKex30, [&](SshWriter& w) { w.Mpint(e); }))) return false;
    std::string reply;
    if (!ReadKexMessage(reply, gex ? ssh_msg::kKex33 : ssh_msg::kKex31, ids::kSshNoKexReply)) return false;
    SshReader r(reply);
    r.Byte();
    hostKey = r.String();
    const std::string f(MpintMagnitude(r.Mpint()));
    signature = r.String();
    if (!r.Ok() || !r.AtEnd()) return badField(r);
    const bool shared = DhShared(p, x, f, k);
    Wipe(x);
    if (!shared) return Fail(ids::kSshNoSharedSecret);
    exchange.String(hostKey);
    // Group exchange also hashes the requested min, preferred and max sizes and the server's p and
    // g, between the host key and e.
    if (gex) exchange.Uint32(kGexMin).Uint32(kGexPreferred).Uint32(kGexMax).Mpint(p).Mpint(g);
    exchange.Mpint(e).Mpint(f).Mpint(k);
  }
  const std::string h = Digest(hash, exchange.Bytes());
  Wipe(exchange.Out());
  SshHostKey key;
  // The host key must parse, be of the type negotiated, and have signed the exchange hash h;
  // otherwise the shared secret is wiped and the connection fails.
  if (!ParseHostKey(hostKey, key) || HostKeyType(chosen.hostKey) != key.type ||
      !VerifyHostSignature(key, chosen.hostKey, signature, h)) {
    Wipe(k);
    return Fail(ids::kSshBadHostKeySignature);
  }
  // Only the first exchange asks about the host key and fixes the session id; later re-keys must
  // present the identical key blob.
  if (sessionId_.empty()) {
    info_.md5Fingerprint = Md5Fingerprint(key, hostKey);
    info_.sha256Fingerprint = Sha256Fingerprint(hostKey);
    if (!CheckHostKey(key)) {
      Wipe(k);
      return false;
    }
    hostKeyBlob_ = hostKey;
    sessionId_ = h;
  } else if (hostKey != hostKeyBlob_) {
    Wipe(k);
    return Fail(ids::kSshBadHostKeySignature);
  }
  SshWriter kw;
  kw.Mpint(k);
  Wipe(k);
  // The shared secret is fed to key derivation in mpint form, and both temporary buffers holding
  // it are wiped.
  std::string kMpint = kw.Bytes();
  Wipe(kw.Out());
  // Both directions' keys now; ours start after our NEWKEYS, the server's
  // after its NEWKEYS.
  SshDirectionKeys keys[2];
  // Row 0 is client to server (key 'C', IV 'A', MAC 'E'), row 1 server to client (key 'D', IV 'B',
  // MAC 'F'), the letters of the SSH key derivation.
  const char letters[2][3] = {{'C', 'A', 'E'}, {'D', 'B', 'F'}};
  for (int d = 0; d < 2; ++d) {
    keys[d].cipher = CipherByName(chosen.cipher[d]);
    keys[d].mac = MacByName(chosen.mac[d]);
    keys[d].key = DeriveKey(hash, kMpint, h, letters[d][0], sessionId_, CipherKeySize(keys[d].cipher));
    keys[d].iv = DeriveKey(hash, kMpint, h, letters[d][1], sessionId_, CipherIvSize(keys[d].cipher));
    if (keys[d].mac != SshMac::None)
      keys[d].macKey = DeriveKey(hash, kMpint, h, letters[d][2], sessionId_, MacKeySize(keys[d].mac));
  }
  Wipe(kMpint);
  const auto forget = [&] {
    for (auto& dk : keys) {
      Wipe(dk.key);
      Wipe(dk.iv);
      Wipe(dk.macKey);
    }
  };
  // NEWKEYS is sealed with the old keys, and only then does the sealer switch, so the server gets
  // every later packet under the new keys.
  if (!SendPacket(Payload(ssh_msg::kNewKeys)) || !sealer_.SetKeys(keys[0], true)) {
    forget();
    // If sending failed, Fail already closed the socket with its own error, which is kept; a live
    // socket means the sealer refused the keys.
    return socket_ ? Fail(ids::kSshKeyImportFailed) : false;
  }
  std::string newKeys;
  if (!ReadKexMessage(newKeys, ssh_msg::kNewKeys, ids::kSshNoNewKeys)) {
    forget();
    return false;
  }
  // The opener switches only after the server's NEWKEYS, read under the old keys, and the derived
  // copies are wiped whether or not it worked.
  const bool installed = opener_.SetKeys(keys[1], false);
  forget();
  if (!installed) return Fail(ids::kSshKeyImportFailed);
  info_.algorithms = chosen;
  ++info_.keyExchanges;
  inKex_ = false;
  return true;
}

bool SshTransport::CheckHostKey(const SshHostKey& key) {
  const std::string description = KeyDescription(key);
  // A description longer than kMaxKeyDescription fails with its length as detail.
  if (description.size() > kMaxKeyDescription) return Fail(ids::kSshKeyTooLong, std::to_string(description.size()));
  const std::optional<std::string> stored = knownHosts_.Find(hostName_);
  // Only an exact match with the stored description connects without a question.
  if (stored && *stored == description) return true;
  MessageRequest q;
  q.id = stored ? ids::kSshHostKeyChangedQuestion : ids::kSshNewHostQuestion;
  q.text = FormatString(LoadString(q.id), {Utf16ToUtf8(hostName_), info_.md5Fingerprint + "\n" + info_.sha256Fingerprint});
  q.buttons = Buttons::YesNo;
  q.icon = stored ? Icon::Warning : Icon::Question;
  // For a changed key the question defaults to No and shows a warning icon; a new host gets a
  // plain question.
  if (stored) q.defaultAnswer = Answer::No;
  if (interaction_.Show(q).answer != Answer::Yes) return Fail(ids::kCancelledByUser);
  // A key that cannot be stored is still trusted for this connection.
  knownHosts_.Store(hostName_, description);
  return true;
}

// ---- connection, authentication, channel

bool SshTransport::Connect(std::u16string_view host, int port, std::u16string_view user,
                           std::u16string_view password) {
  // The UTF-8 copy of the password is wiped on every return path, since each one goes through
  // done.
  std::string pass = Utf16ToUtf8(password);
  const auto done = [&](bool ok) {
    Wipe(pass);
    return ok;
  };
  CloseSocket();
  abort_.store(false);
  disconnecting_ = false;
  lastError_ = -1;
  lastDetail_.clear();
  info_ = {};
  hostKeyBlob_.clear();
  // A port of zero or less is looked up as the "ssh" service, falling back to 22.
  if (port <= 0) {
    port = sockets_.ServicePort("ssh");
    if (port <= 0) port = 22;
  }
  hostName_ = HostKeyName(host, port);
  std::uint32_t ip = 0;
  int error = -1;
  if (!sockets_.Resolve(Utf16ToUtf8(host), ip, error)) return done(Fail(error));
  std::unique_ptr<StreamSocket> socket = sockets_.Connect({ip, std::uint16_t(port)}, error);
  if (!socket) return done(Fail(error));
  {
    std::lock_guard<std::mutex> lock(socketMutex_);
    socket_ = std::move(socket);
    // An Abort that came before socket_ was set found nothing to shut down, so it is applied to
    // the new socket here.
    if (abort_.load()) socket_->Shutdown();
  }
  clientVersion_ = std::string(kSshClientVersion);
  // The version line goes out with CRLF before anything is read; the same string without CRLF is
  // later hashed in key exchange.
  if (!WaitSocket(true, -1) || !SendRaw(clientVersion_ + "\r\n") || !ReadIdentification()) return done(false);
  if (!KeyExchange({})) return done(false);
  return done(Authenticate(Utf16ToUtf8(user), pass));
}

// Keyboard-interactive is tried first with the password, and only a plain failure of that attempt
// leads to the password method.
bool SshTransport::Authenticate(const std::string& user, std::string& password) {
  if (!SendPacket(Payload(ssh_msg::kServiceRequest, [](SshWriter& w) { w.String("ssh-userauth"); }))) return false;
  std::string m;
  if (!NextMessage(m)) return false;
  if (MessageType(m) != ssh_msg::kServiceAccept) return Fail(ids::kSshNoUserauth);
  bool success = false;
  if (!KeyboardInteractive(user, password, success)) return false;
  if (success) {
    info_.auth = "keyboard-interactive";
    return true;
  }
  std::string request = Payload(ssh_msg::kUserauthRequest, [&](SshWriter& w) {
    w.String(user).String("ssh-connection").String("password").Bool(false).String(password);
  });
  const bool sent = SendPacket(request);
  // The request holds the password in clear, so it is wiped right after sending, whether or not
  // sending worked.
  Wipe(request);
  if (!sent || !NextMessage(m)) return false;
  if (MessageType(m) != ssh_msg::kUserauthSuccess) return Fail(ids::kSshAuthFailed);
  info_.auth = "password";
  return true;
}

bool SshTransport::KeyboardInteractive(const std::string& user, const std::string& password, bool& success) {
  success = false;
  if (!SendPacket(Payload(ssh_msg::kUserauthRequest, [&](SshWriter& w) {
        w.String(user).String("ssh-connection").String("keyboard-interactive").String("").String("");
      })))
    return false;
  for (int round = 0;; ++round) {
    std::string m;
    if (!NextMessage(m)) return false;
    switch (MessageType(m)) {
      case ssh_msg::kUserauthSuccess: success = true; return true;
      case ssh_msg::kUserauthFailure: return true;
      case ssh_msg::kUserauthInfoRequest: break;
      default: return Fail(ids::kSshAuthFailed);
    }
    SshReader r(m);
    r.Byte();
    r.String();  // name
    r.String();  // instruction
    r.String();  // language
    const std::uint32_t prompts = r.Uint32();
    if (!r.Ok()) return Fail(ids::kSshBadPacketSize);
    // Too many prompts or rounds: the attempt ends here, and the password
    // request that follows supersedes it.
    if (prompts > kMaxPrompts || round >= kMaxInfoRounds) return true;
    for (std::uint32_t i = 0; i < prompts; ++i) {
      r.String();
      r.Bool();
    }
    if (!r.Ok()) return Fail(ids::kSshBadPacketSize);
    std::string response = Payload(ssh_msg::kUserauthInfoResponse, [&](SshWriter& w) {
      w.Uint32(prompts);
      // The password answers the first prompt and every later prompt gets an empty string; the
      // echo flags are read but not used.
      for (std::uint32_t i = 0; i < prompts; ++i) w.String(i == 0 ? std::string_view(password) : std::string_view());
    });
    const bool sent = SendPacket(response);
    Wipe(response);
    if (!sent) return false;
  }
}

bool SshTransport::OpenChannel() {
  if (!socket_) return Fail(ids::kSocketNotConnected);
  // The local channel number is the low 32 bits of the steady clock in milliseconds; every later
  // channel message must carry it back as recipient.
  localChannel_ = std::uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::steady_clock::now().time_since_epoch())
                                    .count());
  if (!SendPacket(Payload(ssh_msg::kChannelOpen, [&](SshWriter& w) {
        w.String("session").Uint32(localChannel_).Uint32(kSshLocalWindow).Uint32(kSshLocalMaxPacket);
      })))
    return false;
  std::string m;
  if (!NextMessage(m)) return false;
  SshReader r(m);
  const int type = r.Byte();
  if (type != ssh_msg::kChannelOpenConfirmation) {
    std::string why;
    if (type == ssh_msg::kChannelOpenFailure) {
      r.Uint32();
      r.Uint32();
      why = std::string(r.String()).substr(0, 500);
    }
    return Fail(ids::kSshChannelRefused, why);
  }
  const std::uint32_t recipient = r.Uint32();
  remoteChannel_ = r.Uint32();
  remoteWindow_ = r.Uint32();
  remoteMaxPacket_ = r.Uint32();
  // The confirmation must name our channel number and allow packets of at least
  // kMinRemoteMaxPacket bytes.
  if (!r.Ok() || recipient != localChannel_ || remoteMaxPacket_ < kMinRemoteMaxPacket)
    return Fail(ids::kSshChannelRefused);
  localWindow_ = kSshLocalWindow;
  channelOpen_ = true;
  return true;
}

bool SshTransport::StartSubsystem(std::string_view name) {
  if (!channelOpen_) return Fail(ids::kSshChannelRefused);
  if (!SendPacket(Payload(ssh_msg::kChannelRequest, [&](SshWriter& w) {
        w.Uint32(remoteChannel_).String("subsystem").Bool(true).String(name);
      })))
    return false;
  for (;;) {
    std::string m;
    if (!NextMessage(m)) return false;
    switch (MessageType(m)) {
      case ssh_msg::kChannelSuccess: return true;
      // Data that arrives before the server confirms the subsystem is queued, so
      // ReceiveChannelData returns it first; extended data is dropped.
      case ssh_msg::kChannelData: received_.push_back(lastData_); continue;
      case ssh_msg::kChannelExtendedData: continue;
      default: return Fail(ids::kSshSubsystemRefused);
    }
  }
}

bool SshTransport::SendChannelData(std::string_view bytes) {
  while (!bytes.empty()) {
    if (!channelOpen_ || channelClosedByServer_) return Fail(ids::kSshChannelClosed);
    // With no window left, messages are read until a window adjustment; data read meanwhile is
    // queued, and a close or EOF ends the send.
    while (remoteWindow_ == 0) {
      std::string m;
      waitingForWindow_ = true;
      const bool read = NextMessage(m);
      waitingForWindow_ = false;
      if (!read) return false;
      const int type = MessageType(m);
      if (type == ssh_msg::kChannelData) received_.push_back(lastData_);
      if (type == ssh_msg::kChannelClose || type == ssh_msg::kChannelEof) return Fail(ids::kSshChannelClosed);
    }
    // Each packet carries at most what is left, the server's maximum packet and the window, e.g.
    // 100000 bytes with a 32768 maximum and ample window go out 32768 bytes first.
    const std::size_t n = std::min<std::uint64_t>({bytes.size(), remoteMaxPacket_, remoteWindow_});
    if (!SendPacket(Payload(ssh_msg::kChannelData,
                            [&](SshWriter& w) { w.Uint32(remoteChannel_).String(bytes.substr(0, n)); })))
      return false;
    remoteWindow_ -= n;
    bytes.remove_prefix(n);
  }
  return true;
}

bool SshTransport::ReceiveChannelData(std::string& bytes) {
  if (!received_.empty()) {
    bytes = std::move(received_.front());
    received_.pop_front();
    return true;
  }
  for (;;) {
    // EOF and close end reading even before queued data would run out, so this is only checked
    // once the queue is empty.
    if (!channelOpen_ || channelClosedByServer_ || eofReceived_) return Fail(ids::kSshChannelClosed);
    std::string m;
    if (!NextMessage(m)) return false;
    switch (MessageType(m)) {
      case ssh_msg::kChannelData:
        // Empty data messages are skipped so callers never get an empty chunk.
        if (lastData_.empty()) continue;
        bytes = std::move(lastData_);
        lastData_.clear();
        return true;
      case ssh_msg::kChannelClose:
      case ssh_msg::kChannelEof: return Fail(ids::kSshChannelClosed);
      default: continue;
    }
  }
}

void SshTransport::Disconnect() {
  if (socket_ && !abort_.load()) {
    disconnecting_ = true;
    bool ok = true;
    // EOF and close are sent only if the server has not closed first; each answer then gets
    // kGoodbyeWaitMs, up to 64 messages, until the server's close or disconnect.
    if (channelOpen_ && !closeSent_) {
      ok = SendPacket(Payload(ssh_msg::kChannelEof, [&](SshWriter& w) { w.Uint32(remoteChannel_); })) &&
           SendPacket(Payload(ssh_msg::kChannelClose, [&](SshWriter& w) { w.Uint32(remoteChannel_); }));
      closeSent_ = true;
      // The server's answers: at most 2 seconds each, until its close.
      for (int answers = 0; ok && !channelClosedByServer_ && answers < 64; ++answers) {
        std::string m;
        ok = NextMessage(m, kGoodbyeWaitMs);
        if (ok && MessageType(m) == ssh_msg::kDisconnect) break;
      }
    }
    // The final DISCONNECT is sent only while the connection is still good, and a failure to send
    // it is not reported.
    if (ok && socket_) {
      SendPacket(Payload(ssh_msg::kDisconnect,
                         [](SshWriter& w) { w.Uint32(11).String("").String(""); }));  // by application
    }
    disconnecting_ = false;
  }
  CloseSocket();
}

bool SshTransport::SftpVersion(std::uint32_t& version) {
  static constexpr char kInit[] = {0, 0, 0, 5, 1, 0, 0, 0, 3};
  if (!SendChannelData(std::string_view(kInit, sizeof kInit))) return false;
  std::string answer;
  // Reads until the four-byte length and that many bytes are buffered, e.g. a length of 5 needs 9
  // bytes in all.
  while (answer.size() < 4 || answer.size() < 4 + std::size_t(GetUint32(answer.data()))) {
    if (answer.size() >= 4 && GetUint32(answer.data()) > kMaxSftpPacket) return Fail(ids::kSftpNoVersion);
    std::string more;
    if (!ReceiveChannelData(more)) {
      // A channel that closes before the reply is reported as no SFTP version rather than a closed
      // channel.
      if (lastError_ == ids::kSshChannelClosed) lastError_ = ids::kSftpNoVersion;
      return false;
    }
    answer += more;
  }
  SshReader r(answer);
  const std::uint32_t length = r.Uint32();
  const int type = r.Byte();
  version = r.Uint32();
  // The reply needs a length of at least 5, room for the type byte and the four-byte version, and
  // only versions below 4 are accepted.
  if (!r.Ok() || length < 5 || type != 2) return Fail(ids::kSftpNoVersion);
  if (version >= 4) return Fail(ids::kSftpBadVersion, std::to_string(version));
  return true;
}

}  // namespace kastrell
