/*
 * Holds the window-free logic of the remote dialogs: path joining, folder history, listing and
 * account-list ordering, mode text checks, and a batch runner that loops over items and asks a
 * callback after each failure. The comparisons here fold only ASCII letters.
 */
#include "remote/RemoteBrowse.h"

#include <algorithm>
#include <cstdio>

#include "platform/StringIds.h"
#include "platform/Utf.h"
#include "remote/RemoteNames.h"

namespace kastrell {

namespace {

// Only A–Z are folded; all other characters compare by their code unit.
char16_t Fold(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; }

int CompareNoCase(std::u16string_view a, std::u16string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const char16_t x = Fold(a[i]), y = Fold(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  // When one name is a prefix of the other, the shorter name sorts first.
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

int CompareDates(const ListingDate& a, const ListingDate& b) {
  const auto key = [](const ListingDate& d) {
    // This mixed-radix key (13 months, 32 days, 24 hours, 60 minutes) orders dates chronologically
    // as long as each field stays within its range.
    return ((((std::int64_t(d.year) * 13 + d.month) * 32 + d.day) * 24 + d.hour) * 60) + d.minute;
  };
  const std::int64_t x = key(a), y = key(b);
  return x == y ? 0 : (x < y ? -1 : 1);
}

}  // namespace

std::u16string ResolveRemotePath(std::u16string_view folder, std::u16string_view typed) {
  if (!typed.empty() && (typed[0] == u'/' || typed[0] == u'~')) return std::u16string(typed);
  std::u16string path(folder);
  if (typed.empty()) return path;
  // Example: folder "/pub" with "x" gives "/pub/x"; folder "/pub/" gets no second slash.
  if (path.empty() || path.back() != u'/') path += u'/';
  return path + std::u16string(typed);
}

std::u16string RemoteParent(std::u16string_view path) {
  std::u16string p(path);
  while (p.size() > 1 && p.back() == u'/') p.pop_back();
  const std::size_t slash = p.rfind(u'/');
  if (slash == std::u16string::npos) return p;
  if (slash == 0) return u"/";
  return p.substr(0, slash);
}

void RemoteFolderHistory::BeforeListing(std::u16string_view path) {
  // Listing the same folder again leaves the recent folder unchanged.
  if (!shown.empty() && shown != path) recent = shown;
}

void RemoteFolderHistory::Listed(std::u16string_view path) {
  shown = std::u16string(path);
  if (start.empty()) start = shown;
}

void SortRemoteEntries(std::vector<RemoteDirEntry>& entries, int column, bool ascend) {
  std::stable_sort(entries.begin(), entries.end(), [column, ascend](const RemoteDirEntry& a, const RemoteDirEntry& b) {
    // Folders come before files whatever `ascend` is, because this test comes before the reversal.
    if (a.IsDirectory() != b.IsDirectory()) return a.IsDirectory();
    // Returning false for every pair of the same kind makes stable_sort keep the listing's order.
    if (column < 0) return false;
    int c = 0;
    switch (RemoteColumn(column)) {
      case RemoteColumn::Size: c = a.size == b.size ? 0 : (a.size < b.size ? -1 : 1); break;
      case RemoteColumn::Date: c = CompareDates(a.date, b.date); break;
      case RemoteColumn::Permissions: c = a.permissions.compare(b.permissions); break;
      case RemoteColumn::Name: break;
    }
    if (c == 0) c = CompareNoCase(a.name, b.name);
    // The case-sensitive tiebreak gives names that differ only in case a fixed order.
    if (c == 0) c = a.name.compare(b.name);
    return ascend ? c < 0 : c > 0;
  });
}

std::string RemoteDateText(const ListingDate& d) {
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", d.year, d.month, d.day, d.hour, d.minute);
  return text;
}

std::u16string OfferedModeText(std::u16string_view permissions) {
  if (permissions.size() < 10) return u"644";
  char text[16];
  std::snprintf(text, sizeof text, "%x", unsigned(PermissionDigits(Utf16ToUtf8(permissions))));
  return Utf8ToUtf16(text);
}

bool ValidModeText(std::u16string_view text) {
  if (text.empty() || text.size() > 4) return false;
  return std::all_of(text.begin(), text.end(), [](char16_t c) { return c >= u'0' && c <= u'7'; });
}

void RemoveAccount(FtpAccountList& list, int at) {
  if (at < 0 || at >= int(list.entries.size())) return;
  list.entries.erase(list.entries.begin() + at);
  // Entries after the removed one shift down by one, and the clamp keeps index at 0 when the list
  // becomes empty.
  if (list.index > at) --list.index;
  list.index = std::clamp(list.index, 0, std::max(0, int(list.entries.size()) - 1));
}

bool MoveAccount(FtpAccountList& list, int at, int by) {
  const int to = at + by;
  if (at < 0 || at >= int(list.entries.size()) || to < 0 || to >= int(list.entries.size())) return false;
  std::swap(list.entries[std::size_t(at)], list.entries[std::size_t(to)]);
  if (list.index == at) list.index = to;
  else if (list.index == to) list.index = at;
  return true;
}

void SortAccounts(FtpAccountList& list) {
  // The pointer is taken before any reordering. Entries are copied out of the unchanged vector, so
  // the address comparison finds the selected account's new place.
  const FtpAccountEntry* selected = list.At(list.index);
  std::vector<int> order(list.entries.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = int(i);
  std::stable_sort(order.begin(), order.end(), [&list](int a, int b) {
    return CompareNoCase(list.entries[std::size_t(a)].description, list.entries[std::size_t(b)].description) < 0;
  });
  std::vector<FtpAccountEntry> sorted;
  int index = 0;
  for (int i : order) {
    if (selected == &list.entries[std::size_t(i)]) index = int(sorted.size());
    sorted.push_back(list.entries[std::size_t(i)]);
  }
  list.entries = std::move(sorted);
  list.index = index;
}

BatchOutcome RunBatch(int count, const std::function<bool(int)>& op, const std::function<BatchFailure(int)>& onFailure,
                      const std::function<bool()>& cancelled) {
  BatchOutcome out;
  for (int i = 0; i < count; ++i) {
    if (cancelled && cancelled()) {
      // A cancel reports the item it reached as failedAt, even though op never ran on it.
      out.failedAt = i;
      return out;
    }
    if (op(i)) {
      ++out.done;
      continue;
    }
    // Without an onFailure callback, any failure stops the batch.
    const BatchFailure step = onFailure ? onFailure(i) : BatchFailure::Stop;
    if (step == BatchFailure::Stop) {
      out.failedAt = i;
      return out;
    }
    // Decrementing i cancels out the loop's ++i, so the same item runs again; the number of
    // retries has no limit.
    if (step == BatchFailure::Retry) --i;
  }
  return out;
}

std::u16string OfferedUploadFolder(const FtpAccountEntry& account, bool uploadDir, std::u16string_view lastUsed) {
  if (uploadDir && !lastUsed.empty()) return std::u16string(lastUsed);
  return account.subdir;
}

std::optional<unsigned> UploadRefusal(const std::string& path, bool exists) {
  if (LooksRemote(path)) return ids::kNotLocalFile;
  if (!exists) return ids::kFilesNotFound;
  return std::nullopt;
}

}  // namespace kastrell
