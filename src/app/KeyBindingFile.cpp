/*
 * Writes and reads key-binding files. EncodeKeyBindingFile lays out an 80-byte zero-padded title,
 * the magic, a 32-bit count, six bytes per binding and the magic again, all through Put.
 * DecodeKeyBindingFile checks the leading magic, the exact length the count implies and the
 * trailing magic before Get reads any binding. A file of n bindings is 88 + 6n + 4 bytes, so two
 * bindings make 104.
 */
#include "app/KeyBindingFile.h"

#include <cstring>

namespace kastrell {

namespace {

constexpr std::string_view kTitle = "Kastrell Keyboard Binding File";
constexpr std::size_t kTitleSize = 80;
constexpr std::size_t kHead = kTitleSize + 8;  // title, magic, count

// Appends the low `bytes` bytes of v, lowest first: v = 0x1234 with bytes 2 appends 0x34, then
// 0x12.
void Put(std::string& out, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out += char((v >> (8 * i)) & 0xFF);
}

std::uint32_t Get(std::string_view in, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  // Reads from the highest byte down, so each shift moves the earlier bytes lower, which undoes
  // Put; the caller must make sure that at + bytes lies within in.
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | std::uint8_t(in[at + std::size_t(i)]);
  return v;
}

}  // namespace

std::string EncodeKeyBindingFile(std::span<const StoredBinding> bindings) {
  std::string out(kTitle);
  out.resize(kTitleSize, '\0');
  Put(out, kKeyFileMagic, 4);
  Put(out, std::uint32_t(bindings.size()), 4);
  for (const StoredBinding& b : bindings) {
    Put(out, b.flags, 1);
    // The padding byte is always written as zero, and the decoder skips it by reading the key at
    // at + 2.
    Put(out, 0, 1);
    Put(out, b.key, 2);
    Put(out, b.command, 2);
  }
  Put(out, kKeyFileMagic, 4);
  return out;
}

std::optional<std::vector<StoredBinding>> DecodeKeyBindingFile(std::string_view in) {
  if (in.size() < kHead + 4 || Get(in, kTitleSize, 4) != kKeyFileMagic) return std::nullopt;
  const std::uint64_t n = Get(in, kTitleSize + 4, 4);
  // The length must be exactly what the count says, so a count that runs
  // past the end (or wraps in 32 bits) is refused before anything is read.
  if (n > kKeyFileMaxBindings || std::uint64_t(in.size()) != kHead + 6 * n + 4) return std::nullopt;
  // The trailing magic starts right after the last binding, which the length check has placed at
  // size - 4.
  if (Get(in, std::size_t(kHead + 6 * n), 4) != kKeyFileMagic) return std::nullopt;
  std::vector<StoredBinding> out(static_cast<std::size_t>(n));
  for (std::size_t i = 0; i < out.size(); ++i) {
    const std::size_t at = kHead + 6 * i;
    out[i] = StoredBinding{std::uint8_t(Get(in, at, 1)), std::uint16_t(Get(in, at + 2, 2)),
                           std::uint16_t(Get(in, at + 4, 2))};
  }
  return out;
}

}  // namespace kastrell
