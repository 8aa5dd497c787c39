/*
 * Builds and reads KEXINIT messages, picks a connection's algorithms from two proposals, and
 * derives session keys. ClientProposal gives the client's ordered lists and BuildKexInit encodes
 * them. ParseKexInit decodes the server's message into the same SshProposal shape, and Negotiate
 * walks the slots in message order, stopping at the first slot with no common name. KexHash gives
 * the hash of the chosen exchange, which DeriveKey then applies to the shared secret and exchange
 * hash.
 */
#include "remote/SshKex.h"

#include <algorithm>

#include "platform/StringIds.h"
#include "remote/SshWire.h"

namespace kastrell {
namespace {

// These failure codes are string numbers; Negotiate returns the one for the slot that found no
// match.
constexpr int kNoHostKeyAlgorithm = ids::kSshNoHostKeyAlgorithm;
constexpr int kNoCipher = ids::kSshNoCipher;
constexpr int kNoMac = ids::kSshNoMac;
constexpr int kNoCompression = ids::kSshNoCompression;

// The client's order decides: the first client name that the server also lists wins, whatever the
// server's order. The result is empty when no name is shared.
std::string FirstCommon(const std::vector<std::string>& client, const std::vector<std::string>& server) {
  for (const std::string& name : client)
    if (std::find(server.begin(), server.end(), name) != server.end()) return name;
  return {};
}

}  // namespace

SshProposal ClientProposal(std::string_view preferredKeyType) {
  SshProposal p;
  p.lists[SshProposal::Kex] = {"curve25519-sha256",
                               "curve25519-sha256@libssh.org",
                               "diffie-hellman-group-exchange-sha256",
                               "diffie-hellman-group14-sha256",
                               "diffie-hellman-group1-sha1",
                               "diffie-hellman-group-exchange-sha1"};
  std::vector<std::string> hostKeys = {"ssh-ed25519", "rsa-sha2-512", "rsa-sha2-256", "ssh-dss", "ssh-rsa"};
  // stable_partition moves the algorithms of the stored key type to the front and keeps their
  // order. For example, "ssh-rsa" gives rsa-sha2-512, rsa-sha2-256, ssh-rsa, ssh-ed25519, ssh-dss.
  if (!preferredKeyType.empty())
    std::stable_partition(hostKeys.begin(), hostKeys.end(),
                          [&](const std::string& a) { return HostKeyType(a) == preferredKeyType; });
  p.lists[SshProposal::HostKey] = hostKeys;
  const std::vector<std::string> ciphers = {"aes128-gcm@openssh.com", "aes256-gcm@openssh.com", "aes128-ctr",
                                            "aes256-ctr", "3des-cbc"};
  const std::vector<std::string> macs = {"hmac-sha2-256", "hmac-sha2-512", "hmac-sha1"};
  p.lists[SshProposal::CipherCs] = p.lists[SshProposal::CipherSc] = ciphers;
  p.lists[SshProposal::MacCs] = p.lists[SshProposal::MacSc] = macs;
  // Only "none" is offered for compression; the two language slots stay empty lists.
  p.lists[SshProposal::CompCs] = p.lists[SshProposal::CompSc] = {"none"};
  return p;
}

std::string BuildKexInit(const SshProposal& proposal) {
  SshWriter w;
  w.Byte(ssh_msg::kKexInit);
  char cookie[16] = {};
  RandomBytes(cookie, sizeof cookie);
  w.Raw(std::string_view(cookie, sizeof cookie));
  for (const auto& list : proposal.lists) w.NameList(list);
  // first_kex_packet_follows and the reserved uint32 0 end the message.
  w.Bool(proposal.firstKexFollows).Uint32(0);
  return w.Bytes();
}

bool ParseKexInit(std::string_view payload, SshProposal& proposal) {
  SshReader r(payload);
  if (r.Byte() != ssh_msg::kKexInit) return false;
  // The cookie is skipped, and all ten lists are read in slot order.
  r.Bytes(16);
  for (auto& list : proposal.lists) list = r.NameList();
  proposal.firstKexFollows = r.Bool();
  r.Uint32();
  return r.Ok();
}

int Negotiate(const SshProposal& client, const SshProposal& server, SshAlgorithms& chosen, std::string& serverList) {
  // When a slot fails, the server's list for it is joined into serverList and the slot's failure
  // code is returned; later slots are not examined.
  const auto pick = [&](SshProposal::Slot slot, std::string& out, int failure) {
    out = FirstCommon(client.lists[slot], server.lists[slot]);
    if (out.empty()) serverList = JoinNames(server.lists[slot]);
    return out.empty() ? failure : 0;
  };
  if (int e = pick(SshProposal::Kex, chosen.kex, ids::kSshNoKexAlgorithm)) return e;
  if (int e = pick(SshProposal::HostKey, chosen.hostKey, kNoHostKeyAlgorithm)) return e;
  if (int e = pick(SshProposal::CipherCs, chosen.cipher[0], kNoCipher)) return e;
  if (int e = pick(SshProposal::CipherSc, chosen.cipher[1], kNoCipher)) return e;
  // AES-GCM carries its own authentication; the MAC lists do not apply.
  for (int d = 0; d < 2; ++d) {
    const auto slot = SshProposal::Slot(SshProposal::MacCs + d);
    // When a direction uses a GCM cipher, its MAC is left empty and not negotiated, so a server
    // with no common MAC still succeeds there.
    if (chosen.cipher[d].find("-gcm@") != std::string::npos) {
      chosen.mac[d].clear();
    } else if (int e = pick(slot, chosen.mac[d], kNoMac)) {
      return e;
    }
  }
  if (int e = pick(SshProposal::CompCs, chosen.compression[0], kNoCompression)) return e;
  if (int e = pick(SshProposal::CompSc, chosen.compression[1], kNoCompression)) return e;
  return 0;
}

// Matters only when the server announced a guessed packet; any empty list counts as a wrong guess.
bool WrongGuess(const SshProposal& client, const SshProposal& server) {
  if (!server.firstKexFollows) return false;
  const auto& sk = server.lists[SshProposal::Kex];
  const auto& sh = server.lists[SshProposal::HostKey];
  const auto& ck = client.lists[SshProposal::Kex];
  const auto& ch = client.lists[SshProposal::HostKey];
  // The guess is right when both sides' first choices agree.
  return sk.empty() || ck.empty() || sh.empty() || ch.empty() || sk[0] != ck[0] || sh[0] != ch[0];
}

// Only the two SHA-1 methods map to SHA-1; every other name, unknown ones included, gives SHA-256.
SshHash KexHash(std::string_view kex) {
  if (kex == "diffie-hellman-group1-sha1" || kex == "diffie-hellman-group-exchange-sha1") return SshHash::Sha1;
  return SshHash::Sha256;
}

// Names other than the two rsa-sha2 ones pass through unchanged; for example, "ssh-ed25519" stays
// itself.
std::string_view HostKeyType(std::string_view algorithm) {
  if (algorithm == "rsa-sha2-256" || algorithm == "rsa-sha2-512") return "ssh-rsa";
  return algorithm;
}

// For example, with SHA-256 and size 64, the first digest gives 32 bytes, and one more round
// hashes K || H || those 32 bytes for the next 32. A size under 32 truncates the first digest.
// Each buffer that held K is wiped.
std::string DeriveKey(SshHash hash, std::string_view kMpint, std::string_view h, char letter,
                      std::string_view sessionId, std::size_t size) {
  std::string input(kMpint);
  input += h;
  std::string first = input;
  first += letter;
  first += sessionId;
  std::string out = Digest(hash, first);
  Wipe(first);
  while (out.size() < size) {
    std::string more = input + out;
    out += Digest(hash, more);
    Wipe(more);
  }
  Wipe(input);
  out.resize(size);
  return out;
}

}  // namespace kastrell
