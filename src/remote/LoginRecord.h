// The scrambled login and password of an FTP account as the account file
// stores them ("Login" / "Login Length", "Firewall Login" / ...).
//
// The plain record is a byte with the login's length, a byte with the
// password's, then both texts, in UTF-8 when the account uses UTF-8 names,
// else in the ANSI code page (at most 255 bytes each). It
// is packed as a MaskedRecord, zero-padded to whole 32-bit words; the first
// word (the seed) is kept as it is and every following word w becomes an
// 8-byte block (a filler word from the clock, w) encrypted with Blowfish under
// a fixed key. The stored length is 4 + 8 x blocks.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace kastrell {

struct LoginPair {
  std::u16string login, password;
};

// The stored bytes of a login and password; empty when either is longer
// than 255 bytes in its encoding (refused, not cut).
std::string PackLoginRecord(const LoginPair& pair, bool utf8);
// The login and password, or nullopt when the record fails any step
// (length not 4 plus a multiple of 8, another seed, damaged lengths or data).
std::optional<LoginPair> UnpackLoginRecord(std::string_view stored, bool utf8);
// The older account file's records: the masked record alone, no Blowfish.
std::optional<LoginPair> UnpackOldLoginRecord(std::string_view stored, bool utf8);

// Forgets a password: overwrites its units before the string lets them go.
void ForgetSecret(std::u16string& secret);
void ForgetSecret(std::string& secret);

}  // namespace kastrell
