/*
 * Implements the cipher's key schedule and its 16-round Feistel network. The constructor starts
 * from the fixed tables of the included file and folds the key into the 18 subkeys. It then
 * replaces every subkey and box entry with successive encryptions that start from a zero block, so
 * Encrypt runs while the tables are still being filled. Decrypt runs the same rounds with the
 * subkeys in reverse order.
 */
#include "remote/Blowfish.h"

#include <utility>

namespace kastrell {

namespace {
#include "remote/BlowfishTables.inc"
}  // namespace

Blowfish::Blowfish(std::string_view key) {
  for (std::size_t i = 0; i < 18; ++i) subkeys_[i] = kStartSubkeys[i];
  for (std::size_t b = 0; b < 4; ++b)
    for (std::size_t i = 0; i < 256; ++i) boxes_[b][i] = kStartBoxes[b][i];
  // Key bytes beyond 56 are dropped; an empty key leaves the start subkeys unchanged.
  if (key.size() > 56) key = key.substr(0, 56);
  if (!key.empty()) {
    std::size_t at = 0;
    for (std::uint32_t& subkey : subkeys_) {
      std::uint32_t word = 0;
      for (int k = 0; k < 4; ++k) {
        // The key is read cyclically as big-endian 32-bit words: for a 5-byte key the 18 words
        // take 72 bytes, wrapping to its start every 5 bytes.
        word = (word << 8) | static_cast<unsigned char>(key[at]);
        at = (at + 1) % key.size();
      }
      subkey ^= word;
    }
  }
  // left and right carry over between iterations, so each pair of entries is the encryption of the
  // pair before it.
  std::uint32_t left = 0, right = 0;
  for (std::size_t i = 0; i < 18; i += 2) {
    Encrypt(left, right);
    subkeys_[i] = left;
    subkeys_[i + 1] = right;
  }
  for (auto& box : boxes_) {
    for (std::size_t i = 0; i < 256; i += 2) {
      Encrypt(left, right);
      box[i] = left;
      box[i + 1] = right;
    }
  }
}

std::uint32_t Blowfish::Round(std::uint32_t x) const {
  return ((boxes_[0][x >> 24] + boxes_[1][(x >> 16) & 0xFF]) ^ boxes_[2][(x >> 8) & 0xFF]) + boxes_[3][x & 0xFF];
}

void Blowfish::Encrypt(std::uint32_t& left, std::uint32_t& right) const {
  std::uint32_t l = left, r = right;
  for (std::size_t i = 0; i < 16; ++i) {
    l ^= subkeys_[i];
    r ^= Round(l);
    std::swap(l, r);
  }
  std::swap(l, r);
  r ^= subkeys_[16];
  l ^= subkeys_[17];
  left = l;
  right = r;
}

void Blowfish::Decrypt(std::uint32_t& left, std::uint32_t& right) const {
  std::uint32_t l = left, r = right;
  for (std::size_t i = 17; i > 1; --i) {
    l ^= subkeys_[i];
    r ^= Round(l);
    std::swap(l, r);
  }
  std::swap(l, r);
  r ^= subkeys_[1];
  l ^= subkeys_[0];
  left = l;
  right = r;
}

}  // namespace kastrell
