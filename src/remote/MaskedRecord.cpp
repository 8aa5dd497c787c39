/*
 * Builds and reads small zlib records behind an 8-byte header. Packing compresses at the best
 * level, then writes the seed and the plain and compressed lengths, each offset by the first
 * generator output for seed and seed + 1 and kept to 16 bits. Unpacking checks the seed, removes
 * the offsets modulo 65536, bounds both lengths, requires any bytes after the compressed data to
 * be zero, and inflates into a buffer one byte larger than announced.
 */
#include "remote/MaskedRecord.h"

#include <zlib.h>

namespace kastrell {

namespace {

constexpr std::size_t kHeader = 8;

void PutLittle(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

std::uint32_t GetLittle(std::string_view in, std::size_t at, int bytes) {
  std::uint32_t value = 0;
  // Reads from the highest byte down to the lowest, so the byte at `at` ends up as the low byte
  // (little-endian).
  for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(in[at + std::size_t(i)]);
  return value;
}

// A fresh generator is made for each call, so the mask depends only on the seed.
std::uint16_t FirstMask(std::uint32_t seed) { return RecordMaskGenerator(seed).Next(); }

}  // namespace

std::string PackMaskedRecord(std::string_view plain, std::uint32_t seed) {
  if (plain.size() > 0xFFFF) return {};
  uLongf compressedSize = compressBound(uLong(plain.size()));
  std::string compressed(compressedSize, '\0');
  if (compress2(reinterpret_cast<Bytef*>(compressed.data()), &compressedSize,
                reinterpret_cast<const Bytef*>(plain.data()), uLong(plain.size()), Z_BEST_COMPRESSION) != Z_OK ||
      compressedSize > 0xFFFF)
    return {};
  compressed.resize(compressedSize);
  std::string out;
  out.reserve(kHeader + compressed.size());
  PutLittle(out, seed, 4);
  // Example: a mask of 32000 and a plain length of 40000 give 72000 & 0xFFFF = 6464. Unpacking
  // computes 6464 − 32000 in 32 bits and masks it back to 40000.
  PutLittle(out, (std::uint32_t(plain.size()) + FirstMask(seed)) & 0xFFFF, 2);
  PutLittle(out, (std::uint32_t(compressed.size()) + FirstMask(seed + 1)) & 0xFFFF, 2);
  out += compressed;
  return out;
}

std::optional<std::string> UnpackMaskedRecord(std::string_view packed, std::size_t maxPlain, std::uint32_t seed) {
  if (packed.size() < kHeader || GetLittle(packed, 0, 4) != seed) return std::nullopt;
  const std::size_t plainSize = (GetLittle(packed, 4, 2) - FirstMask(seed)) & 0xFFFF;
  const std::size_t compressedSize = (GetLittle(packed, 6, 2) - FirstMask(seed + 1)) & 0xFFFF;
  const std::size_t room = packed.size() - kHeader;
  // Rejects an empty compressed part, and also rejects more than 3 bytes left after it, which is
  // the most word padding can add.
  if (plainSize > maxPlain || compressedSize == 0 || compressedSize > room || room - compressedSize > 3)
    return std::nullopt;
  for (std::size_t i = kHeader + compressedSize; i < packed.size(); ++i)
    if (packed[i] != '\0') return std::nullopt;
  // One byte more than announced, so that zlib data giving more is caught.
  std::string plain(plainSize + 1, '\0');
  uLongf got = uLongf(plain.size());
  if (uncompress(reinterpret_cast<Bytef*>(plain.data()), &got, reinterpret_cast<const Bytef*>(packed.data() + kHeader),
                 uLong(compressedSize)) != Z_OK ||
      got != plainSize)
    return std::nullopt;
  plain.resize(plainSize);
  return plain;
}

}  // namespace kastrell
