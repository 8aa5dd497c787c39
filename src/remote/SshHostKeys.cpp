/*
 * Turns a parsed host key into the texts shown to the user, and reads and writes the stored
 * records in the per-user values. A key's description lists its numbers in hex, and
 * EncodeHostKeyRecord packs it as a masked record. SshKnownHosts stores that record under the
 * host's value name, with its byte length in a separate "<name> Length" integer; Find reads that
 * length first to size its buffer.
 */
#include "remote/SshHostKeys.h"

#include <cstdio>
#include <vector>

#include "app/UserValues.h"
#include "platform/Utf.h"
#include "remote/MaskedRecord.h"

namespace kastrell {

// Numbers appear in SshHostKey order; for example, an RSA key gives "0x<e hex>,0x<n hex>".
std::string KeyDescription(const SshHostKey& key) {
  std::string out;
  for (const std::string& number : key.numbers) {
    if (!out.empty()) out += ',';
    out += "0x" + ToHex(number);
  }
  return out;
}

// Only the comma count decides. A description with 3 numbers, or with 5 or more, matches no type.
std::string DescriptionKeyType(std::string_view description) {
  std::size_t numbers = 1;
  for (char c : description) numbers += c == ',';
  switch (numbers) {
    case 1: return "ssh-ed25519";
    case 2: return "ssh-rsa";
    case 4: return "ssh-dss";
    default: return {};
  }
}

// The 16-byte MD5 gives 32 hex digits, written as 16 colon-separated pairs after the type and bit
// count.
std::string Md5Fingerprint(const SshHostKey& key, std::string_view blob) {
  std::string out = key.type + " " + std::to_string(key.bits) + " ";
  const std::string md5 = ToHex(Digest(SshHash::Md5, blob));
  for (std::size_t i = 0; i < md5.size(); i += 2) {
    if (i) out += ':';
    out += md5.substr(i, 2);
  }
  return out;
}

std::string Sha256Fingerprint(std::string_view blob) { return "SHA256:" + Base64(Digest(SshHash::Sha256, blob), false); }

// A port of 0 or below is treated like 22 and gives just the host.
std::u16string HostKeyName(std::u16string_view host, int port) {
  std::u16string name(host);
  if (port > 0 && port != 22) name += u":" + Utf8ToUtf16(std::to_string(port));
  return name;
}

// The record is the remote subsystem's masked record (remote/MaskedRecord.h),
// as the account file's login records are.
std::string EncodeHostKeyRecord(std::string_view description) {
  // An empty description, or one longer than kMaxKeyDescription bytes, gives an empty record,
  // which Store treats as failure.
  if (description.empty() || description.size() > kMaxKeyDescription) return {};
  return PackMaskedRecord(description);
}

std::optional<std::string> DecodeHostKeyRecord(std::string_view record) {
  std::optional<std::string> description = UnpackMaskedRecord(record, kMaxKeyDescription);
  if (!description || description->empty()) return std::nullopt;
  return description;
}

std::optional<std::string> SshKnownHosts::Find(std::u16string_view name) const {
  // A missing Length value (default 0), a length of 8 or less, or a length over 0xFFFF all mean no
  // usable stored key.
  const int length = values_.GetInt(kSshHostKeysSection, std::u16string(name) + u" Length", 0);
  if (length <= 8 || length > 0xFFFF) return std::nullopt;
  std::string record(std::size_t(length), '\0');
  if (!values_.GetBinary(kSshHostKeysSection, name, record.data(), record.size())) return std::nullopt;
  return DecodeHostKeyRecord(record);
}

bool SshKnownHosts::Store(std::u16string_view name, std::string_view description) {
  const std::string record = EncodeHostKeyRecord(description);
  if (record.empty()) return false;
  // Success needs both the record and its length to be written.
  return values_.SetBinary(kSshHostKeysSection, name, record.data(), record.size()) &&
         values_.SetInt(kSshHostKeysSection, std::u16string(name) + u" Length", int(record.size()));
}

}  // namespace kastrell
