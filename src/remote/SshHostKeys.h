// The known SSH host keys, kept in the per-user values (section
// "SshHostKeys"): per host and port a zlib-compressed description of the
// public key with masked lengths, and its byte length. Also the texts that
// identify a key to the user: its description and fingerprints.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "remote/SshCrypto.h"

namespace kastrell {

class UserValues;

inline constexpr std::u16string_view kSshHostKeysSection = u"SshHostKeys";
// Descriptions this long or longer are not stored (string 21690).
inline constexpr std::size_t kMaxKeyDescription = 3000;

// "0x" and the hex digits of each number of the key, joined by ",0x":
// ed25519 its 32 bytes; RSA e, n; DSS p, q, g, y.
std::string KeyDescription(const SshHostKey& key);
// The key blob type a stored description belongs to ("ssh-ed25519",
// "ssh-rsa", "ssh-dss"), told by its count of numbers; empty when unknown.
std::string DescriptionKeyType(std::string_view description);
// "ssh-rsa 3072 xx:xx:...": the type, the size in bits and the MD5 of the
// key blob in hex pairs.
std::string Md5Fingerprint(const SshHostKey& key, std::string_view blob);
// "SHA256:" and the unpadded base64 of the SHA-256 of the key blob.
std::string Sha256Fingerprint(std::string_view blob);

// The value name of a host: "host", or "host:port" unless the port is 22.
std::u16string HostKeyName(std::u16string_view host, int port);

// The stored record: seed, masked plain and compressed lengths, zlib data.
std::string EncodeHostKeyRecord(std::string_view description);
// The description of a record; nullopt for a damaged or foreign record.
std::optional<std::string> DecodeHostKeyRecord(std::string_view record);

class SshKnownHosts {
 public:
  explicit SshKnownHosts(UserValues& values) : values_(values) {}
  // The stored description of `name`; nullopt when none is stored or the
  // record is damaged (the host then counts as new).
  std::optional<std::string> Find(std::u16string_view name) const;
  bool Store(std::u16string_view name, std::string_view description);

 private:
  UserValues& values_;
};

}  // namespace kastrell
