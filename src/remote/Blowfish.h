// The Blowfish block cipher (16 rounds, the start tables from the digits of
// pi), for the scrambled login records of the account file. OpenSSL 3 keeps
// Blowfish only in its legacy provider, which a system need not load, so the
// cipher is our own; the tests check it against the published vectors.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

namespace kastrell {

class Blowfish {
 public:
  // key: 1 to 56 bytes (longer keys use their first 56).
  explicit Blowfish(std::string_view key);
  // One 64-bit block as two 32-bit halves, left the high half of the
  // big-endian block.
  void Encrypt(std::uint32_t& left, std::uint32_t& right) const;
  void Decrypt(std::uint32_t& left, std::uint32_t& right) const;

 private:
  std::uint32_t Round(std::uint32_t x) const;

  std::array<std::uint32_t, 18> subkeys_{};
  std::array<std::array<std::uint32_t, 256>, 4> boxes_{};
};

}  // namespace kastrell
