// Turns the text of an FTP LIST reply into directory entries. Four dialects:
// UNIX (with its many long-listing variations, and the fallback), Windows
// (IIS), VMS (a long name on a line of its own) and DOS.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "remote/RemoteDirEntry.h"

namespace kastrell {

enum class ListingDialect { Unix = 1, Windows = 2, Vms = 3, Dos = 4 };

// A line keeps at most this many characters; the rest is dropped.
inline constexpr std::size_t kMaxListingLine = 500;

// 1-12 for "Jan" ... "Dec", compared ignoring case; 0 otherwise.
int MonthNumber(std::u16string_view name);

// What one listing carries from line to line: the VMS name line waiting for
// its details.
struct ListingState {
  std::u16string vmsPending;
};

// Whether `line` (without its line break) is an entry; fills `entry` when it
// is. `now` (UTC) gives the year of a UNIX date that shows a time instead.
bool ParseListingLine(std::u16string_view line, ListingDialect dialect, const ListingDate& now,
                      ListingState& state, RemoteDirEntry& entry);

// Whether a name may stand in a directory listing: not "", "." or "..", and
// no "/", CR, LF or NUL, so a hostile server cannot point a caller elsewhere.
bool IsSafeEntryName(std::u16string_view name);

// Every entry of a whole reply. Lines end at LF (a CR before it dropped).
// A directory listing keeps only entries with safe names; a single-file
// listing keeps every entry (servers may echo the path asked for).
std::vector<RemoteDirEntry> ParseListing(std::u16string_view text, ListingDialect dialect, const ListingDate& now,
                                   bool directoryListing = true);

// The present moment in UTC, for the year inference.
ListingDate UtcListingNow();

// The year a "Mon DD HH:MM" date means, seen at `now` (UTC): the listed
// date lies within six months of now.
int InferListingYear(const ListingDate& file, const ListingDate& now);

}  // namespace kastrell
