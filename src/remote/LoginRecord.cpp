/*
 * Packs and unpacks the stored login and password of an account. Packing encodes both texts, puts
 * their two length bytes in front, passes the result through PackMaskedRecord, pads it to whole
 * 32-bit words, and then encrypts every word after the first alongside a clock-based filler word
 * with one shared Blowfish cipher. Unpacking checks the length shape, decrypts each 8-byte block,
 * keeps only its second word, rebuilds the masked record and lets ParsePlain check the length
 * bytes. Each buffer that held secret bytes goes through ForgetSecret once it is no longer needed.
 * UnpackOldLoginRecord skips the Blowfish layer.
 */
#include "remote/LoginRecord.h"

#include <chrono>
#include <cstdint>

#include "platform/AnsiText.h"
#include "platform/Utf.h"
#include "remote/Blowfish.h"
#include "remote/MaskedRecord.h"

namespace kastrell {

namespace {

// The records' fixed key: any five printable bytes, the same for writing and reading.
constexpr std::string_view kLoginKey = "k4$tR";
// The largest plain record is 2 + 255 + 255 = 512 bytes, so this cap passed to UnpackMaskedRecord
// never refuses a record that PackLoginRecord could have written.
constexpr std::size_t kMaxPlain = 1000;
constexpr std::size_t kMaxField = 255;

// The function-local static builds the key schedule once, on the first call, and every pack and
// unpack reuses it.
const Blowfish& LoginCipher() {
  static const Blowfish cipher(kLoginKey);
  return cipher;
}

// Reads four bytes at `at` as a little-endian word; the caller must make sure that at + 3 lies
// inside `in`.
std::uint32_t Word(std::string_view in, std::size_t at) {
  return std::uint32_t(static_cast<unsigned char>(in[at])) | std::uint32_t(static_cast<unsigned char>(in[at + 1])) << 8 |
         std::uint32_t(static_cast<unsigned char>(in[at + 2])) << 16 |
         std::uint32_t(static_cast<unsigned char>(in[at + 3])) << 24;
}

void PutWord(std::string& out, std::uint32_t w) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((w >> (8 * i)) & 0xFF));
}

std::string Encode(std::u16string_view text, bool utf8) {
  return utf8 ? Utf16ToUtf8(text) : Utf16ToAnsi(text);
}

std::u16string Decode(std::string_view bytes, bool utf8) {
  return utf8 ? Utf8ToUtf16(bytes) : AnsiToUtf16(bytes);
}

// The field's bytes; nullopt when they are more than 255 (a longer login or
// password is refused, never cut).
std::optional<std::string> FieldBytes(std::u16string_view text, bool utf8) {
  std::string bytes = Encode(text, utf8);
  if (bytes.size() > kMaxField) {
    ForgetSecret(bytes);
    return std::nullopt;
  }
  return bytes;
}

// Example: plain "\x03\x02abcxy" has size 7 = 2 + 3 + 2, which gives login "abc" and password
// "xy". Any other size, or fewer than 2 bytes, gives nullopt. In both cases plain is wiped.
std::optional<LoginPair> ParsePlain(std::string& plain, bool utf8) {
  std::optional<LoginPair> pair;
  if (plain.size() >= 2) {
    const std::size_t loginSize = static_cast<unsigned char>(plain[0]);
    const std::size_t passwordSize = static_cast<unsigned char>(plain[1]);
    if (plain.size() == 2 + loginSize + passwordSize) {
      pair.emplace();
      pair->login = Decode(std::string_view(plain).substr(2, loginSize), utf8);
      pair->password = Decode(std::string_view(plain).substr(2 + loginSize, passwordSize), utf8);
    }
  }
  ForgetSecret(plain);
  return pair;
}

}  // namespace

void ForgetSecret(std::u16string& secret) {
  // Writing through a volatile pointer keeps the zeroing from being dropped as dead stores before
  // clear().
  volatile char16_t* p = secret.data();
  for (std::size_t i = 0; i < secret.size(); ++i) p[i] = 0;
  secret.clear();
}

void ForgetSecret(std::string& secret) {
  volatile char* p = secret.data();
  for (std::size_t i = 0; i < secret.size(); ++i) p[i] = 0;
  secret.clear();
}

std::string PackLoginRecord(const LoginPair& pair, bool utf8) {
  std::optional<std::string> loginBytes = FieldBytes(pair.login, utf8);
  std::optional<std::string> passwordBytes = FieldBytes(pair.password, utf8);
  // When only one field is refused, the other field's bytes are still wiped before the empty
  // result is returned.
  if (!loginBytes || !passwordBytes) {
    if (loginBytes) ForgetSecret(*loginBytes);
    if (passwordBytes) ForgetSecret(*passwordBytes);
    return {};
  }
  std::string login = std::move(*loginBytes), password = std::move(*passwordBytes);
  std::string plain;
  plain.push_back(static_cast<char>(login.size()));
  plain.push_back(static_cast<char>(password.size()));
  plain += login;
  plain += password;
  ForgetSecret(login);
  ForgetSecret(password);
  std::string packed = PackMaskedRecord(plain);
  ForgetSecret(plain);
  if (packed.empty()) return {};
  // Example: an 8-byte header plus 13 compressed bytes is 21 bytes, padded to 24. The unpacker
  // accepts up to 3 trailing zero bytes.
  packed.resize((packed.size() + 3) / 4 * 4, '\0');

  std::string out;
  // The 4 seed bytes stay as they are and each further 4-byte word becomes 8 bytes, so 24 packed
  // bytes give 4 + 40 = 44.
  out.reserve(4 + (packed.size() - 4) * 2);
  PutWord(out, Word(packed, 0));
  // The filler changes from call to call, so the same login gives different stored bytes.
  // Unpacking decrypts the filler and then discards it.
  const auto tick = static_cast<std::uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
  for (std::size_t at = 4; at < packed.size(); at += 4) {
    std::uint32_t filler = tick + std::uint32_t(at), word = Word(packed, at);
    LoginCipher().Encrypt(filler, word);
    PutWord(out, filler);
    PutWord(out, word);
  }
  ForgetSecret(packed);
  return out;
}

std::optional<LoginPair> UnpackLoginRecord(std::string_view stored, bool utf8) {
  // Example: 44 bytes pass (4 + 5 × 8), while 43 or 3 bytes are refused before any decryption.
  if (stored.size() < 4 || (stored.size() - 4) % 8 != 0) return std::nullopt;
  std::string packed;
  PutWord(packed, Word(stored, 0));
  for (std::size_t at = 4; at < stored.size(); at += 8) {
    std::uint32_t filler = Word(stored, at), word = Word(stored, at + 4);
    LoginCipher().Decrypt(filler, word);
    PutWord(packed, word);
  }
  std::optional<std::string> plain = UnpackMaskedRecord(packed, kMaxPlain);
  ForgetSecret(packed);
  if (!plain) return std::nullopt;
  return ParsePlain(*plain, utf8);
}

std::optional<LoginPair> UnpackOldLoginRecord(std::string_view stored, bool utf8) {
  std::optional<std::string> plain = UnpackMaskedRecord(stored, kMaxPlain);
  if (!plain) return std::nullopt;
  return ParsePlain(*plain, utf8);
}

}  // namespace kastrell
