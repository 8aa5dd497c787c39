// Key exchange logic that needs no connection: the client's algorithm
// proposal, KEXINIT messages, the negotiation of one algorithm per slot, and
// the derivation of the session keys from the shared secret.
#pragma once
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "remote/SshCrypto.h"

namespace kastrell {

// The ten name-lists of a KEXINIT, in message order.
struct SshProposal {
  enum Slot { Kex, HostKey, CipherCs, CipherSc, MacCs, MacSc, CompCs, CompSc, LangCs, LangSc, kSlots };
  std::array<std::vector<std::string>, kSlots> lists;
  bool firstKexFollows = false;
};

// What the client offers, in order of preference. `preferredKeyType` (a key
// blob type, "ssh-rsa" ...) moves the algorithms of that key type first: the
// type of the key stored for the host.
SshProposal ClientProposal(std::string_view preferredKeyType = {});

// A KEXINIT payload (message number included) with a fresh random cookie.
std::string BuildKexInit(const SshProposal& proposal);
// False for a malformed KEXINIT.
bool ParseKexInit(std::string_view payload, SshProposal& proposal);

struct SshAlgorithms {
  std::string kex, hostKey;
  std::string cipher[2], mac[2], compression[2];  // [0] client to server, [1] server to client
};

// The first client name the server also lists, per slot. 0 on success,
// otherwise the string number of the failure and the server's list of the
// slot in `serverList`.
int Negotiate(const SshProposal& client, const SshProposal& server, SshAlgorithms& chosen, std::string& serverList);
// Whether the server's guessed first kex packet (first_kex_packet_follows)
// guessed wrong and must be dropped.
bool WrongGuess(const SshProposal& client, const SshProposal& server);

// The exchange hash of a key exchange method ("curve25519-sha256" ...).
SshHash KexHash(std::string_view kex);
// The host key type a host key algorithm signs with ("rsa-sha2-256" ->
// "ssh-rsa").
std::string_view HostKeyType(std::string_view algorithm);

// Key derivation: HASH(K || H || letter || session id), extended by
// HASH(K || H || all so far) until `size` bytes; K is the mpint encoding.
std::string DeriveKey(SshHash hash, std::string_view kMpint, std::string_view h, char letter,
                      std::string_view sessionId, std::size_t size);

}  // namespace kastrell
