// The cryptographic primitives of the SSH transport, on OpenSSL's libcrypto
// (default provider): digests, HMAC, random bytes, finite-field and X25519
// Diffie-Hellman, and host key signature checks. Numbers cross this
// interface as unsigned big-endian magnitudes.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kastrell {

enum class SshHash { Md5, Sha1, Sha256, Sha512 };

std::size_t DigestSize(SshHash hash);
std::string Digest(SshHash hash, std::string_view data);
std::string Hmac(SshHash hash, std::string_view key, std::string_view data);
// Cryptographically random bytes; false when the generator failed.
bool RandomBytes(void* to, std::size_t size);
// Equal in time independent of where the bytes differ.
bool ConstantTimeEqual(std::string_view a, std::string_view b);
// Zeroes a secret before its memory goes.
void Wipe(std::string& secret);

// The 1024-bit MODP group of RFC 2409 (Oakley group 2) and the 2048-bit
// group 14 of RFC 3526, both with generator 2.
std::string_view Rfc2409Group2Prime();
std::string_view Rfc3526Group14Prime();

// A fresh private exponent x and e = g^x mod p; false when p or g are unfit
// (p even or under 1024 bits, g not in 1 < g < p - 1).
bool DhGenerate(std::string_view p, std::string_view g, std::string& x, std::string& e);
// K = f^x mod p; false unless 1 < f < p - 1.
bool DhShared(std::string_view p, std::string_view x, std::string_view f, std::string& k);
std::size_t BitLength(std::string_view magnitude);
// Compares magnitudes as numbers: <0, 0, >0.
int CompareMagnitudes(std::string_view a, std::string_view b);

// X25519 (RFC 7748): a key pair, and the shared secret; false for a peer
// key of the wrong size or an all-zero secret.
bool X25519KeyPair(std::string& privateKey, std::string& publicKey);
bool X25519Shared(std::string_view privateKey, std::string_view peerPublic, std::string& secret);
// The public key of a private one (for known answers).
bool X25519Public(std::string_view privateKey, std::string& publicKey);

// A server's public host key: its type name as in the key blob ("ssh-ed25519",
// "ssh-rsa", "ssh-dss"), its numbers (ed25519: the 32 key bytes; RSA: e, n;
// DSS: p, q, g, y, each a magnitude) and its size in bits.
struct SshHostKey {
  std::string type;
  std::vector<std::string> numbers;
  int bits = 0;
};

// Parses a key blob; false for a malformed blob, an unknown type, an RSA key
// under 1024 bits or a DSS key whose q is not 160 bits.
bool ParseHostKey(std::string_view blob, SshHostKey& key);
// Whether `signatureBlob` (string algorithm, string signature) is a valid
// signature of `data` by `key` under the negotiated host key algorithm.
bool VerifyHostSignature(const SshHostKey& key, std::string_view algorithm, std::string_view signatureBlob,
                         std::string_view data);
// A signature check of ed25519 raw key bytes (for known answers).
bool VerifyEd25519(std::string_view publicKey, std::string_view signature, std::string_view data);

std::string ToHex(std::string_view bytes);
std::string FromHex(std::string_view hex);
std::string Base64(std::string_view bytes, bool pad);

}  // namespace kastrell
