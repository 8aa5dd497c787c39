// The SSH binary packet protocol of one direction: sealing a payload into a
// packet (padding, encryption, MAC) and opening packets from received bytes.
// Opening is incremental: it is handed what has arrived so far and says
// whether a whole packet is there. Every length is checked before use.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace kastrell {

// The largest packet_length accepted: a 32768-byte channel data packet with
// its header, padding and some room.
inline constexpr std::uint32_t kMaxSshPacketLength = 34996;

enum class SshCipher { None, Aes128Gcm, Aes256Gcm, Aes128Ctr, Aes256Ctr, TripleDesCbc };
enum class SshMac { None, HmacSha1, HmacSha256, HmacSha512 };

// Names as negotiated ("aes128-ctr", "hmac-sha1"); None for unknown names.
SshCipher CipherByName(std::string_view name);
SshMac MacByName(std::string_view name);
std::size_t CipherKeySize(SshCipher c);
std::size_t CipherIvSize(SshCipher c);
bool CipherIsAead(SshCipher c);
std::size_t MacKeySize(SshMac m);

struct SshDirectionKeys {
  SshCipher cipher = SshCipher::None;
  SshMac mac = SshMac::None;  // ignored under AES-GCM
  std::string key, iv, macKey;
};

enum class OpenStatus { NeedMore, Packet, Failed };

class SshPacketCodec {
 public:
  SshPacketCodec();
  ~SshPacketCodec();
  SshPacketCodec(const SshPacketCodec&) = delete;
  SshPacketCodec& operator=(const SshPacketCodec&) = delete;

  // Installs new keys for packets from now on; false when the library
  // refused them. `encrypt` chooses sealing or opening.
  bool SetKeys(const SshDirectionKeys& keys, bool encrypt);
  SshCipher Cipher() const { return cipher_; }
  SshMac Mac() const { return mac_; }

  // Appends the packet of `payload` with sequence number `seq` to `out`.
  bool Seal(std::string_view payload, std::uint32_t seq, std::string& out);

  // Looks at the received bytes `in` (from the start of a packet). Packet:
  // `used` bytes made the packet whose payload is in `payload`. NeedMore:
  // call again with the same bytes and more. Failed: `error` is the string
  // number (21659 a bad length, 21660 a bad MAC); the stream is unusable.
  OpenStatus Open(std::string_view in, std::uint32_t seq, std::size_t& used, std::string& payload, int& error);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  SshCipher cipher_ = SshCipher::None;
  SshMac mac_ = SshMac::None;
  std::size_t block_ = 8;
  std::size_t macSize_ = 0;
  // The first block, decrypted while waiting for the rest of its packet.
  bool haveFirst_ = false;
  std::string first_;
  std::uint32_t length_ = 0;
};

// The server's identification line among the first bytes received: up to 50
// lines of at most 255 bytes may come before the line starting "SSH-2.0-"
// (or "SSH-1.99-", a server that also speaks version 2).
enum class IdentificationStatus { NeedMore, Found, Failed };
IdentificationStatus FindIdentification(std::string_view received, std::size_t& used, std::string& version);

}  // namespace kastrell
