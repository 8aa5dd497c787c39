/*
 * Frames, encrypts and authenticates SSH binary packets, and finds the server's identification
 * line. SshPacketCodec holds one direction's state. SetKeys installs a cipher, plus an HMAC for
 * non-GCM ciphers, and Seal appends one packet per payload to an output buffer. Open is fed the
 * received bytes repeatedly: it decrypts the first block once to learn the length, and keeps it in
 * first_ across NeedMore returns until the whole packet and its MAC or tag have arrived. The
 * caller supplies the sequence number on every call.
 */
#include "remote/SshPacket.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include "platform/StringIds.h"
#include "remote/SshCrypto.h"
#include "remote/SshWire.h"

namespace kastrell {
namespace {

constexpr int kBadPacketSize = ids::kSshBadPacketSize;
constexpr int kBadMac = ids::kSshBadMac;
// The GCM tag is 16 bytes and follows the encrypted packet where a MAC would go.
constexpr std::size_t kGcmTag = 16;

const EVP_CIPHER* EvpCipher(SshCipher c) {
  switch (c) {
    case SshCipher::Aes128Gcm: return EVP_aes_128_gcm();
    case SshCipher::Aes256Gcm: return EVP_aes_256_gcm();
    case SshCipher::Aes128Ctr: return EVP_aes_128_ctr();
    case SshCipher::Aes256Ctr: return EVP_aes_256_ctr();
    case SshCipher::TripleDesCbc: return EVP_des_ede3_cbc();
    case SshCipher::None: break;
  }
  return nullptr;
}

const char* MacDigestName(SshMac m) {
  switch (m) {
    case SshMac::HmacSha1: return "SHA1";
    case SshMac::HmacSha256: return "SHA256";
    case SshMac::HmacSha512: return "SHA512";
    case SshMac::None: break;
  }
  return nullptr;
}

// The MAC length equals the full digest size, and MacKeySize uses the same number.
std::size_t MacSize(SshMac m) {
  switch (m) {
    case SshMac::HmacSha1: return 20;
    case SshMac::HmacSha256: return 32;
    case SshMac::HmacSha512: return 64;
    case SshMac::None: break;
  }
  return 0;
}

unsigned char* U(std::string& s, std::size_t at = 0) { return reinterpret_cast<unsigned char*>(s.data() + at); }
const unsigned char* U(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }

}  // namespace

// Unknown names give None, which SetKeys refuses.
SshCipher CipherByName(std::string_view name) {
  if (name == "aes128-gcm@openssh.com") return SshCipher::Aes128Gcm;
  if (name == "aes256-gcm@openssh.com") return SshCipher::Aes256Gcm;
  if (name == "aes128-ctr") return SshCipher::Aes128Ctr;
  if (name == "aes256-ctr") return SshCipher::Aes256Ctr;
  if (name == "3des-cbc") return SshCipher::TripleDesCbc;
  return SshCipher::None;
}

SshMac MacByName(std::string_view name) {
  if (name == "hmac-sha1") return SshMac::HmacSha1;
  if (name == "hmac-sha2-256") return SshMac::HmacSha256;
  if (name == "hmac-sha2-512") return SshMac::HmacSha512;
  return SshMac::None;
}

std::size_t CipherKeySize(SshCipher c) {
  switch (c) {
    case SshCipher::Aes128Gcm:
    case SshCipher::Aes128Ctr: return 16;
    case SshCipher::Aes256Gcm:
    case SshCipher::Aes256Ctr: return 32;
    case SshCipher::TripleDesCbc: return 24;
    case SshCipher::None: break;
  }
  return 0;
}

// GCM takes a 12-byte nonce, CTR a 16-byte counter block, and 3DES-CBC its 8-byte block.
std::size_t CipherIvSize(SshCipher c) {
  switch (c) {
    case SshCipher::Aes128Gcm:
    case SshCipher::Aes256Gcm: return 12;
    case SshCipher::Aes128Ctr:
    case SshCipher::Aes256Ctr: return 16;
    case SshCipher::TripleDesCbc: return 8;
    case SshCipher::None: break;
  }
  return 0;
}

bool CipherIsAead(SshCipher c) { return c == SshCipher::Aes128Gcm || c == SshCipher::Aes256Gcm; }

std::size_t MacKeySize(SshMac m) { return MacSize(m); }

struct SshPacketCodec::Impl {
  EVP_CIPHER_CTX* cipher = nullptr;
  EVP_MAC* macAlgorithm = nullptr;
  EVP_MAC_CTX* mac = nullptr;
  std::string macKey;
  std::string iv;  // AES-GCM: fixed part and invocation counter
  bool encrypt = true;
  // Random padding bytes, drawn from the generator in batches: one call per
  // packet costs as much as sealing a kilobyte.
  unsigned char pool[4096];
  std::size_t poolLeft = 0;

  // Hands out the pool's next unused bytes and refills all 4096 bytes when fewer than `size`
  // remain; the leftover bytes are dropped on refill. Seal asks for at most 31 bytes at a time.
  bool Padding(char* to, std::size_t size) {
    if (poolLeft < size) {
      if (!RandomBytes(pool, sizeof pool)) return false;
      poolLeft = sizeof pool;
    }
    std::copy(pool + sizeof pool - poolLeft, pool + sizeof pool - poolLeft + size, to);
    poolLeft -= size;
    return true;
  }

  ~Impl() { Reset(); }
  // Frees the library contexts and wipes the key material. poolLeft = 0 forces a fresh random pool
  // for the next key.
  void Reset() {
    EVP_CIPHER_CTX_free(cipher);
    EVP_MAC_CTX_free(mac);
    EVP_MAC_free(macAlgorithm);
    cipher = nullptr;
    mac = nullptr;
    macAlgorithm = nullptr;
    Wipe(macKey);
    Wipe(iv);
    poolLeft = 0;
  }

  // Works in place, in the direction chosen at SetKeys; a size of zero succeeds without a library
  // call.
  bool Crypt(unsigned char* data, std::size_t size) {
    int out = 0;
    return size == 0 || EVP_CipherUpdate(cipher, data, &out, data, int(size)) == 1;
  }

  // HMAC over the sequence number and the plain packet.
  template <std::size_t N>
  bool Mac(std::uint32_t seq, const std::string_view (&parts)[N], unsigned char* to, std::size_t size) {
    // The sequence number goes in first as a 4-byte field, then the packet parts. The HMAC is
    // re-keyed on each call.
    char s[4];
    PutUint32(s, seq);
    std::size_t len = 0;
    if (EVP_MAC_init(mac, U(macKey), macKey.size(), nullptr) != 1 ||
        EVP_MAC_update(mac, reinterpret_cast<unsigned char*>(s), 4) != 1)
      return false;
    for (std::string_view part : parts)
      if (EVP_MAC_update(mac, U(part), part.size()) != 1) return false;
    // Succeeds only if the library writes exactly `size` bytes, the full digest length.
    return EVP_MAC_final(mac, to, &len, size) == 1 && len == size;
  }

  // Starts one AES-GCM packet: the library sets the nonce and counts the
  // invocation field (the IV's last 8 bytes), as set up in SetKeys.
  bool GcmStart() {
    // Asks the library to use the current nonce for this packet and advance its invocation counter
    // for the next; the bytes copied into `last` are not used.
    unsigned char last[8];
    return EVP_CIPHER_CTX_ctrl(cipher, EVP_CTRL_GCM_IV_GEN, 1, last) == 1;
  }
};

SshPacketCodec::SshPacketCodec() : impl_(std::make_unique<Impl>()) {}
SshPacketCodec::~SshPacketCodec() = default;

// Each call starts from scratch: the old contexts are freed and the state set to None before
// anything can fail, so a failed call leaves cipher_ as None.
bool SshPacketCodec::SetKeys(const SshDirectionKeys& keys, bool encrypt) {
  impl_->Reset();
  cipher_ = SshCipher::None;
  mac_ = SshMac::None;
  block_ = 8;
  macSize_ = 0;
  haveFirst_ = false;
  const EVP_CIPHER* evp = EvpCipher(keys.cipher);
  // Keys and IVs longer than needed are accepted and cut to the cipher's sizes.
  if (!evp || keys.key.size() < CipherKeySize(keys.cipher) || keys.iv.size() < CipherIvSize(keys.cipher)) return false;
  impl_->encrypt = encrypt;
  impl_->cipher = EVP_CIPHER_CTX_new();
  if (!impl_->cipher) return false;
  const bool aead = CipherIsAead(keys.cipher);
  const auto* key = reinterpret_cast<const unsigned char*>(keys.key.data());
  impl_->iv = keys.iv.substr(0, CipherIvSize(keys.cipher));
  // GCM starts without an IV, because the control call below sets the fixed field and counter; the
  // other ciphers take their IV here.
  if (EVP_CipherInit_ex(impl_->cipher, evp, nullptr, key, aead ? nullptr : U(impl_->iv), encrypt ? 1 : 0) != 1)
    return false;
  // Packets are always whole blocks, so the library's own padding is turned off.
  EVP_CIPHER_CTX_set_padding(impl_->cipher, 0);
  // AES-GCM: a fixed 4-byte field and a 64-bit invocation counter (RFC 5647).
  if (aead && EVP_CIPHER_CTX_ctrl(impl_->cipher, EVP_CTRL_GCM_SET_IV_FIXED, -1, U(impl_->iv)) != 1) return false;
  if (!aead) {
    const SshMac mac = keys.mac;
    const char* digest = MacDigestName(mac);
    if (!digest || keys.macKey.size() < MacSize(mac)) return false;
    impl_->macAlgorithm = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    impl_->mac = impl_->macAlgorithm ? EVP_MAC_CTX_new(impl_->macAlgorithm) : nullptr;
    if (!impl_->mac) return false;
    OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, const_cast<char*>(digest), 0),
                           OSSL_PARAM_construct_end()};
    if (EVP_MAC_CTX_set_params(impl_->mac, params) != 1) return false;
    impl_->macKey = keys.macKey.substr(0, MacSize(mac));
    mac_ = mac;
    macSize_ = MacSize(mac);
  } else {
    macSize_ = kGcmTag;
  }
  cipher_ = keys.cipher;
  // The framing block is at least 8 bytes. CTR and GCM are framed in 16-byte units whatever the
  // library reports, and 3DES-CBC gives 8.
  block_ = std::max<std::size_t>(8, std::size_t(EVP_CIPHER_get_block_size(evp)));
  if (aead || keys.cipher == SshCipher::Aes128Ctr || keys.cipher == SshCipher::Aes256Ctr) block_ = 16;
  return true;
}

bool SshPacketCodec::Seal(std::string_view payload, std::uint32_t seq, std::string& out) {
  const bool aead = CipherIsAead(cipher_);
  // The padded part is a multiple of the block: the whole packet, or under
  // AES-GCM all but its length field.
  const std::size_t counted = payload.size() + 1 + (aead ? 0 : 4);
  // For example, a 10-byte payload with a 16-byte block outside GCM gives counted = 15 and padding
  // = 1. Padding is raised to 17 because at least 4 are needed, so length = 1 + 10 + 17 = 28, and
  // 4 + 28 = 32 is two blocks.
  std::size_t padding = block_ - counted % block_;
  if (padding < 4) padding += block_;
  const std::size_t length = 1 + payload.size() + padding;
  char header[5];
  PutUint32(header, std::uint32_t(length));
  header[4] = char(padding);
  char pad[64];
  if (!impl_->Padding(pad, padding)) return false;
  const std::string_view parts[] = {std::string_view(header, 5), payload, std::string_view(pad, padding)};
  const std::size_t start = out.size();
  // The packet is appended after what `out` already holds; room for the MAC or tag is reserved
  // only when a cipher is set.
  out.resize(start + 4 + length + (cipher_ == SshCipher::None ? 0 : macSize_));
  unsigned char* packet = U(out, start);
  if (cipher_ == SshCipher::None) {
    std::size_t at = 0;
    for (std::string_view part : parts) {
      std::copy(part.begin(), part.end(), out.begin() + std::ptrdiff_t(start + at));
      at += part.size();
    }
    return true;
  }
  // The parts go straight from where they are into the packet, encrypted.
  std::size_t written = 0;
  const auto crypt = [&](std::string_view part) {
    int n = 0;
    if (part.empty()) return true;
    if (EVP_CipherUpdate(impl_->cipher, packet + written, &n, U(part), int(part.size())) != 1) return false;
    written += std::size_t(n);
    return true;
  };
  if (aead) {
    int n = 0;
    // Under GCM the length field stays in the clear but goes in as associated data, so the tag
    // covers it.
    std::copy(header, header + 4, packet);
    written = 4;
    if (!impl_->GcmStart() || EVP_CipherUpdate(impl_->cipher, nullptr, &n, packet, 4) != 1 ||
        !crypt(parts[0].substr(4)) || !crypt(parts[1]) || !crypt(parts[2]) ||
        EVP_CipherFinal_ex(impl_->cipher, packet + written, &n) != 1)
      return false;
    // The tag is placed right after the encrypted packet.
    return EVP_CIPHER_CTX_ctrl(impl_->cipher, EVP_CTRL_GCM_GET_TAG, int(kGcmTag), packet + 4 + length) == 1;
  }
  // The HMAC covers the plain parts and is written after the packet before the parts are
  // encrypted.
  if (!impl_->Mac(seq, parts, packet + 4 + length, macSize_)) return false;
  // CTR and CBC without padding put out as many bytes as they take in, so `written` must reach the
  // whole packet.
  return crypt(parts[0]) && crypt(parts[1]) && crypt(parts[2]) && written == 4 + length;
}

OpenStatus SshPacketCodec::Open(std::string_view in, std::uint32_t seq, std::size_t& used, std::string& payload,
                                int& error) {
  const bool aead = CipherIsAead(cipher_);
  const auto fail = [&](int id) {
    error = id;
    haveFirst_ = false;
    return OpenStatus::Failed;
  };
  // The first block, or under GCM the 4 clear length bytes, is decrypted only once and kept in
  // first_, because the cipher has already moved past it. Later calls reuse it until the packet is
  // complete.
  if (!haveFirst_) {
    const std::size_t firstSize = aead ? 4 : block_;
    if (in.size() < firstSize) return OpenStatus::NeedMore;
    first_.assign(in.substr(0, firstSize));
    if (cipher_ != SshCipher::None && !aead && !impl_->Crypt(U(first_), firstSize)) return fail(kBadPacketSize);
    length_ = GetUint32(first_.data());
    // Room for the padding-length byte, at least 4 bytes of padding and a
    // message number; a whole number of blocks.
    const std::size_t aligned = aead ? length_ : length_ + 4;
    // For example, under CTR with 16-byte blocks a length of 28 gives 32, a multiple of 16, and is
    // accepted, while a length of 30 is refused. A failure also clears haveFirst_.
    if (length_ < 6 || length_ > kMaxSshPacketLength || aligned % block_ != 0) return fail(kBadPacketSize);
    haveFirst_ = true;
  }
  const std::size_t total = 4 + std::size_t(length_) + macSize_;
  if (in.size() < total) return OpenStatus::NeedMore;
  std::string packet = first_;
  // `in` must start at the same packet as on the earlier call; the bytes after first_ are appended
  // up to the end of the packet.
  packet.append(in.substr(first_.size(), 4 + length_ - first_.size()));
  if (aead) {
    std::string tag(in.substr(4 + length_, kGcmTag));
    int n = 0;
    // The final call checks the tag, and a mismatch fails the packet as a bad MAC.
    if (!impl_->GcmStart() || EVP_CipherUpdate(impl_->cipher, nullptr, &n, U(packet), 4) != 1 ||
        !impl_->Crypt(U(packet, 4), length_) ||
        EVP_CIPHER_CTX_ctrl(impl_->cipher, EVP_CTRL_GCM_SET_TAG, int(kGcmTag), tag.data()) != 1 ||
        EVP_CipherFinal_ex(impl_->cipher, U(tag), &n) != 1)
      return fail(kBadMac);
  } else if (cipher_ != SshCipher::None) {
    // Only the bytes after the already decrypted first block are decrypted here. The MAC is then
    // computed over the plain packet and compared in constant time.
    if (!impl_->Crypt(U(packet, first_.size()), packet.size() - first_.size())) return fail(kBadPacketSize);
    std::string mac(macSize_, '\0');
    const std::string_view whole[] = {packet};
    if (!impl_->Mac(seq, whole, U(mac), macSize_) || !ConstantTimeEqual(mac, in.substr(4 + length_, macSize_)))
      return fail(kBadMac);
  }
  const std::size_t padding = static_cast<unsigned char>(packet[4]);
  // The padding must be at least 4 bytes and must leave at least one payload byte.
  if (padding < 4 || padding + 1 >= length_) return fail(kBadPacketSize);
  payload.assign(packet, 5, length_ - padding - 1);
  used = total;
  haveFirst_ = false;
  return OpenStatus::Packet;
}

// Skips preamble lines before the version line. Each line may be up to 255 bytes before its
// newline, a trailing CR is dropped, and versions 2.0 and 1.99 are accepted. For example,
// "hello\r\nSSH-2.0-x\r\n" sets version to "SSH-2.0-x" and used to the bytes through the second
// newline.
IdentificationStatus FindIdentification(std::string_view received, std::size_t& used, std::string& version) {
  constexpr int kMaxPreambleLines = 50;
  constexpr std::size_t kMaxLineBytes = 255;
  std::size_t at = 0;
  for (int lines = 0;; ++lines) {
    const std::size_t end = received.find('\n', at);
    // With no newline yet, more data is awaited unless the partial line is already too long.
    if (end == std::string_view::npos)
      return received.size() - at > kMaxLineBytes ? IdentificationStatus::Failed : IdentificationStatus::NeedMore;
    if (end - at > kMaxLineBytes) return IdentificationStatus::Failed;
    std::string_view line = received.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.rfind("SSH-2.0-", 0) == 0 || line.rfind("SSH-1.99-", 0) == 0) {
      version.assign(line);
      used = at;
      return IdentificationStatus::Found;
    }
    // Another protocol version, or too long a preamble.
    if (line.rfind("SSH-", 0) == 0 || lines >= kMaxPreambleLines) return IdentificationStatus::Failed;
  }
}

}  // namespace kastrell
