// One entry of a remote directory: what the FTP listing parser reads from a
// LIST line and what SFTP fills from its attributes.
#pragma once
#include <cstdint>
#include <string>

namespace kastrell {

// A calendar moment as listed, to the minute (UTC for the listing clock).
struct ListingDate {
  int year = 1900, month = 1, day = 1;
  int hour = 0, minute = 0;
  friend bool operator==(const ListingDate&, const ListingDate&) = default;
};

inline constexpr std::uint32_t kEntryDirectory = 0x4000;
inline constexpr std::uint32_t kEntryLink = 0xA000;
inline constexpr std::size_t kMaxEntryName = 519;

struct RemoteDirEntry {
  std::u16string name;      // for links without the arrow and target
  std::uint32_t type = 0;   // mode bits; the listing parser sets only directory or link
  std::int64_t size = 0;    // bytes (VMS: blocks of 512)
  ListingDate date;
  std::u16string permissions;  // the first token of a UNIX line, else empty
  int index = -1;              // position in the listing, set by the caller
  bool linkedDirectory = false;  // a link that the session could change into

  bool IsDirectory() const { return (type & 0xF000) == kEntryDirectory || linkedDirectory; }
  bool IsLink() const { return (type & 0xF000) == kEntryLink; }
};

}  // namespace kastrell
