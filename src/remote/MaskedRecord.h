// The small stored records of the remote subsystem (the login records of the
// account file, the known host keys): the bytes compressed with zlib behind
// an 8-byte header that hides their lengths:
//
//   seed (32 bits) | plain length + m1 (16 bits) | compressed length + m2 (16 bits)
//
// all little-endian, where m1 and m2 are the first outputs of RecordMaskGenerator
// seeded with seed and seed + 1. The generator is our own (the C library's
// rand differs between libraries), so a record reads the same everywhere.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kastrell {

// The seed every record of this program carries; a record with another seed
// is not ours and is refused.
inline constexpr std::uint32_t kRecordSeed = 0x4B53544Cu;

// A linear congruential generator giving 15-bit values.
class RecordMaskGenerator {
 public:
  explicit RecordMaskGenerator(std::uint32_t seed) : state_(seed) {}
  std::uint16_t Next() {
    state_ = state_ * 1103515245u + 12345u;
    return static_cast<std::uint16_t>((state_ >> 16) & 0x7FFF);
  }

 private:
  std::uint32_t state_;
};

// Header and compressed bytes; empty when zlib fails or the plain text or its
// compressed form is longer than 65535 bytes.
std::string PackMaskedRecord(std::string_view plain, std::uint32_t seed = kRecordSeed);
// The plain bytes, or nullopt when the record is damaged: shorter than the
// header, another seed, a compressed length beyond the bytes there (up to 3
// bytes of zero padding may follow it), a plain length above maxPlain, or
// zlib data that does not give exactly the plain length.
std::optional<std::string> UnpackMaskedRecord(std::string_view packed, std::size_t maxPlain,
                                              std::uint32_t seed = kRecordSeed);

}  // namespace kastrell
