/*
 * Encodes and decodes SSH wire fields: big-endian integers, length-prefixed strings,
 * comma-separated name-lists and mpints. SshReader consumes from the front of a view. A read that
 * lacks bytes calls Fail, which empties the rest, so every later read also fails and yields zero
 * or empty. SshWriter appends to one string and returns itself for chaining. Views returned by the
 * reader point into its input, which must outlive them.
 */
#include "remote/SshWire.h"

namespace kastrell {

void PutUint32(char* to, std::uint32_t v) {
  to[0] = char(v >> 24);
  to[1] = char(v >> 16);
  to[2] = char(v >> 8);
  to[3] = char(v);
}

// The cast to unsigned keeps bytes of 0x80 and above from sign-extending; bytes 00 00 01 2C give
// 300.
std::uint32_t GetUint32(const char* from) {
  const auto* p = reinterpret_cast<const unsigned char*>(from);
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

std::uint8_t SshReader::Byte() {
  if (rest_.empty()) {
    Fail();
    return 0;
  }
  const auto b = static_cast<std::uint8_t>(rest_[0]);
  rest_.remove_prefix(1);
  return b;
}

std::uint32_t SshReader::Uint32() {
  if (rest_.size() < 4) {
    Fail();
    return 0;
  }
  const std::uint32_t v = GetUint32(rest_.data());
  rest_.remove_prefix(4);
  return v;
}

// The high half is read first; if it fails, rest_ is empty, so the low read fails too and the
// result is 0.
std::uint64_t SshReader::Uint64() {
  const std::uint64_t high = Uint32();
  return high << 32 | Uint32();
}

std::string_view SshReader::Bytes(std::size_t n) {
  if (rest_.size() < n) {
    Fail();
    return {};
  }
  const std::string_view out = rest_.substr(0, n);
  rest_.remove_prefix(n);
  return out;
}

// A length larger than the bytes left fails inside Bytes rather than reading past the end.
std::string_view SshReader::String() {
  const std::uint32_t n = Uint32();
  return ok_ ? Bytes(n) : std::string_view();
}

std::vector<std::string> SshReader::NameList() {
  const std::string_view list = String();
  return ok_ ? SplitNames(list) : std::vector<std::string>();
}

// A set top bit marks a negative two's-complement value; an empty string is zero and passes.
std::string_view SshReader::Mpint() {
  const std::string_view v = String();
  if (!v.empty() && (static_cast<unsigned char>(v[0]) & 0x80)) {
    negative_ = true;
    Fail();
    return {};
  }
  return v;
}

SshWriter& SshWriter::Byte(std::uint8_t b) {
  out_ += char(b);
  return *this;
}

SshWriter& SshWriter::Uint32(std::uint32_t v) {
  char b[4];
  PutUint32(b, v);
  out_.append(b, 4);
  return *this;
}

SshWriter& SshWriter::Uint64(std::uint64_t v) {
  Uint32(std::uint32_t(v >> 32));
  return Uint32(std::uint32_t(v));
}

SshWriter& SshWriter::Raw(std::string_view bytes) {
  out_ += bytes;
  return *this;
}

SshWriter& SshWriter::String(std::string_view bytes) {
  Uint32(std::uint32_t(bytes.size()));
  return Raw(bytes);
}

SshWriter& SshWriter::NameList(const std::vector<std::string>& names) { return String(JoinNames(names)); }

// Example: input 00 80 is stripped to 80, whose top bit is set, so the length 2 is written, then
// 00 80.
SshWriter& SshWriter::Mpint(std::string_view magnitude) {
  magnitude = MpintMagnitude(magnitude);
  const bool pad = !magnitude.empty() && (static_cast<unsigned char>(magnitude[0]) & 0x80);
  Uint32(std::uint32_t(magnitude.size() + (pad ? 1 : 0)));
  if (pad) out_ += '\0';
  return Raw(magnitude);
}

std::string_view MpintMagnitude(std::string_view mpint) {
  while (!mpint.empty() && mpint[0] == '\0') mpint.remove_prefix(1);
  return mpint;
}

std::string JoinNames(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) {
    if (!out.empty()) out += ',';
    out += n;
  }
  return out;
}

// "a,,b" gives "a", "", "b"; "a," gives only "a", since the loop stops once nothing is left after
// the comma.
std::vector<std::string> SplitNames(std::string_view list) {
  std::vector<std::string> out;
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    out.emplace_back(list.substr(0, comma));
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return out;
}

}  // namespace kastrell
