#include "remote/SshHostKeys.h"

#include <zlib.h>

#include <cstdio>
#include <vector>

#include "app/UserValues.h"
#include "platform/Utf.h"

namespace kastrell {
namespace {

// The record's seed, and the generator of its length masks: a fixed mixing
// function of our own, so that every build reads what any build stored.
constexpr std::uint32_t kRecordSeed = 0x4B535348;  // "KSSH"

std::uint16_t Mask(std::uint32_t seed) {
  std::uint32_t x = seed * 2654435761u + 0x9E3779B9u;
  x ^= x >> 15;
  x *= 0x2C1B3C6Du;
  x ^= x >> 12;
  return std::uint16_t(x);
}

void PutLe16(std::string& out, std::uint16_t v) {
  out += char(v & 0xFF);
  out += char(v >> 8);
}

std::uint16_t GetLe16(std::string_view s, std::size_t at) {
  return std::uint16_t(static_cast<unsigned char>(s[at]) | static_cast<unsigned char>(s[at + 1]) << 8);
}

}  // namespace

std::string KeyDescription(const SshHostKey& key) {
  std::string out;
  for (const std::string& number : key.numbers) {
    if (!out.empty()) out += ',';
    out += "0x" + ToHex(number);
  }
  return out;
}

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

std::u16string HostKeyName(std::u16string_view host, int port) {
  std::u16string name(host);
  if (port > 0 && port != 22) name += u":" + Utf8ToUtf16(std::to_string(port));
  return name;
}

std::string EncodeHostKeyRecord(std::string_view description) {
  uLongf size = compressBound(uLong(description.size()));
  std::vector<Bytef> packed(size);
  if (description.size() > kMaxKeyDescription ||
      compress(packed.data(), &size, reinterpret_cast<const Bytef*>(description.data()), uLong(description.size())) !=
          Z_OK ||
      size > 0xFFFF)
    return {};
  std::string out;
  for (int i = 0; i < 4; ++i) out += char(kRecordSeed >> (8 * i) & 0xFF);
  PutLe16(out, std::uint16_t(description.size() + Mask(kRecordSeed)));
  PutLe16(out, std::uint16_t(size + Mask(kRecordSeed + 1)));
  out.append(reinterpret_cast<const char*>(packed.data()), size);
  return out;
}

std::optional<std::string> DecodeHostKeyRecord(std::string_view record) {
  if (record.size() < 8) return std::nullopt;
  std::uint32_t seed = 0;
  for (int i = 0; i < 4; ++i) seed |= std::uint32_t(static_cast<unsigned char>(record[std::size_t(i)])) << (8 * i);
  if (seed != kRecordSeed) return std::nullopt;
  const std::size_t plain = std::uint16_t(GetLe16(record, 4) - Mask(kRecordSeed));
  const std::size_t packed = std::uint16_t(GetLe16(record, 6) - Mask(kRecordSeed + 1));
  if (plain == 0 || plain > kMaxKeyDescription || packed != record.size() - 8) return std::nullopt;
  std::string out(plain, '\0');
  uLongf size = uLongf(plain);
  if (uncompress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(record.data() + 8),
                 uLong(packed)) != Z_OK ||
      size != plain)
    return std::nullopt;
  return out;
}

std::optional<std::string> SshKnownHosts::Find(std::u16string_view name) const {
  const int length = values_.GetInt(kSshHostKeysSection, std::u16string(name) + u" Length", 0);
  if (length <= 8 || length > 0xFFFF) return std::nullopt;
  std::string record(std::size_t(length), '\0');
  if (!values_.GetBinary(kSshHostKeysSection, name, record.data(), record.size())) return std::nullopt;
  return DecodeHostKeyRecord(record);
}

bool SshKnownHosts::Store(std::u16string_view name, std::string_view description) {
  const std::string record = EncodeHostKeyRecord(description);
  if (record.empty()) return false;
  return values_.SetBinary(kSshHostKeysSection, name, record.data(), record.size()) &&
         values_.SetInt(kSshHostKeysSection, std::u16string(name) + u" Length", int(record.size()));
}

}  // namespace kastrell
