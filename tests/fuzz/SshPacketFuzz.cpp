// Received bytes from a hostile SSH server: the first byte picks the cipher
// and MAC (none, or each suite with fixed keys), the rest is opened packet
// after packet. Opening must never read past the bytes, never crash, and
// every payload it gives must fit in what it consumed.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "remote/SshPacket.h"

using namespace kastrell;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static const SshCipher ciphers[] = {SshCipher::None, SshCipher::Aes128Gcm, SshCipher::Aes256Ctr,
                                      SshCipher::TripleDesCbc};
  static const SshMac macs[] = {SshMac::None, SshMac::None, SshMac::HmacSha256, SshMac::HmacSha1};
  const int suite = data[0] % 4;
  SshPacketCodec codec;
  if (suite > 0) {
    SshDirectionKeys keys;
    keys.cipher = ciphers[suite];
    keys.mac = macs[suite];
    keys.key.assign(CipherKeySize(keys.cipher), '\x11');
    keys.iv.assign(CipherIvSize(keys.cipher), '\x22');
    keys.macKey.assign(MacKeySize(keys.mac), '\x33');
    if (!codec.SetKeys(keys, false)) std::abort();
  }
  const std::string in(reinterpret_cast<const char*>(data + 1), size - 1);
  std::size_t at = 0;
  for (std::uint32_t seq = 0; at < in.size(); ++seq) {
    std::size_t used = 0;
    std::string payload;
    int error = 0;
    const OpenStatus status = codec.Open(std::string_view(in).substr(at), seq, used, payload, error);
    if (status != OpenStatus::Packet) break;
    if (used == 0 || used > in.size() - at || payload.empty() || payload.size() >= used) std::abort();
    at += used;
  }
  return 0;
}
