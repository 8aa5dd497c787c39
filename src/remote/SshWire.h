// The field encodings of SSH messages: big-endian integers, strings (a 32-bit
// length and the bytes), name-lists and mpints. The reader checks every
// length against the bytes left and fails (once failed, stays failed)
// instead of reading past the end.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kastrell {

// SSH message numbers used by the transport.
namespace ssh_msg {
inline constexpr int kDisconnect = 1, kIgnore = 2, kUnimplemented = 3, kDebug = 4;
inline constexpr int kServiceRequest = 5, kServiceAccept = 6;
inline constexpr int kKexInit = 20, kNewKeys = 21;
inline constexpr int kKex30 = 30, kKex31 = 31, kKex32 = 32, kKex33 = 33, kKexGexRequest = 34;
inline constexpr int kUserauthRequest = 50, kUserauthFailure = 51, kUserauthSuccess = 52, kUserauthBanner = 53;
inline constexpr int kUserauthInfoRequest = 60, kUserauthInfoResponse = 61;
inline constexpr int kGlobalRequest = 80, kRequestSuccess = 81, kRequestFailure = 82;
inline constexpr int kChannelOpen = 90, kChannelOpenConfirmation = 91, kChannelOpenFailure = 92;
inline constexpr int kChannelWindowAdjust = 93, kChannelData = 94, kChannelExtendedData = 95;
inline constexpr int kChannelEof = 96, kChannelClose = 97, kChannelRequest = 98;
inline constexpr int kChannelSuccess = 99, kChannelFailure = 100;
}  // namespace ssh_msg

class SshReader {
 public:
  explicit SshReader(std::string_view bytes) : rest_(bytes) {}
  bool Ok() const { return ok_; }
  // Whether it failed on a negative mpint.
  bool Negative() const { return negative_; }
  bool AtEnd() const { return rest_.empty(); }
  std::size_t Left() const { return rest_.size(); }
  std::string_view Rest() const { return rest_; }

  std::uint8_t Byte();
  bool Bool() { return Byte() != 0; }
  std::uint32_t Uint32();
  std::uint64_t Uint64();
  std::string_view Bytes(std::size_t n);
  std::string_view String();
  // The names of a name-list; an empty list gives none.
  std::vector<std::string> NameList();
  // An mpint's bytes as sent; a negative number fails (positive-only values).
  std::string_view Mpint();

  // Marks the reader failed (a value out of its range).
  void Fail() { ok_ = false; rest_ = {}; }

 private:
  std::string_view rest_;
  bool ok_ = true;
  bool negative_ = false;
};

class SshWriter {
 public:
  std::string& Out() { return out_; }
  const std::string& Bytes() const { return out_; }
  SshWriter& Byte(std::uint8_t b);
  SshWriter& Bool(bool b) { return Byte(b ? 1 : 0); }
  SshWriter& Uint32(std::uint32_t v);
  SshWriter& Uint64(std::uint64_t v);
  SshWriter& Raw(std::string_view bytes);
  SshWriter& String(std::string_view bytes);
  SshWriter& NameList(const std::vector<std::string>& names);
  // An unsigned big-endian magnitude written as an mpint: leading zero bytes
  // dropped, one zero byte added when the top bit is set.
  SshWriter& Mpint(std::string_view magnitude);

 private:
  std::string out_;
};

// An mpint's magnitude without leading zero bytes.
std::string_view MpintMagnitude(std::string_view mpint);
std::string JoinNames(const std::vector<std::string>& names);
std::vector<std::string> SplitNames(std::string_view list);

void PutUint32(char* to, std::uint32_t v);
std::uint32_t GetUint32(const char* from);

}  // namespace kastrell
