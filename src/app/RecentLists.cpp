/*
 * Keeps the two recent lists in memory, most recent first, and moves them to and from numbered
 * values of the user value store. Load reads values 1 up to capacity, and Save writes the entries
 * back as 1 to n and deletes the rest. Also holds helpers that tell remote names from local paths,
 * find the directory of a recent entry, and fit a path into a menu label with '&' escaped.
 */
#include "app/RecentLists.h"

#include <algorithm>

#include "app/IniStore.h"
#include "app/UserValues.h"
#include "platform/Path.h"
#include "platform/Utf.h"

namespace kastrell {

RecentList::RecentList(std::u16string section, std::u16string entryPrefix, std::size_t capacity)
    : section_(std::move(section)), prefix_(std::move(entryPrefix)), capacity_(capacity) {}

namespace {
// Remote names compare as written; local paths by the platform's path rules.
bool SameEntry(const std::string& a, const std::string& b) {
  return IsRemoteName(a) || IsRemoteName(b) ? a == b : path::Same(a, b);
}
}  // namespace

void RecentList::Add(const std::string& path) {
  if (path.empty() || capacity_ == 0) return;
  auto it = std::find_if(entries_.begin(), entries_.end(), [&](const std::string& e) { return SameEntry(e, path); });
  if (it != entries_.end()) {
    // The entry takes the spelling just used.
    *it = path;
    // rotate moves the found entry to the front and shifts the entries before it down by one,
    // keeping their order: adding c again to [a, b, c] gives [c, a, b].
    std::rotate(entries_.begin(), it, it + 1);
    return;
  }
  // A new path drops the last entry only when the list is full, so the list never grows past
  // capacity.
  if (entries_.size() == capacity_) entries_.pop_back();
  entries_.insert(entries_.begin(), path);
}

void RecentList::Remove(std::size_t index) {
  if (index < entries_.size()) entries_.erase(entries_.begin() + std::ptrdiff_t(index));
}

std::u16string RecentList::ValueName(std::size_t number) const {
  std::string n = std::to_string(number);
  // Widening each char is enough because the digits are ASCII: prefix "File" and number 3 give
  // "File3".
  return prefix_ + std::u16string(n.begin(), n.end());
}

void RecentList::Load(const IniBuffer* values) {
  entries_.clear();
  for (std::size_t i = 1; i <= capacity_; ++i) {
    std::optional<std::u16string> v = IniStore::GetString(values, section_, ValueName(i));
    // Skipped values leave no gap, so values File1 and File3 load as entries 0 and 1.
    if (v && !v->empty()) entries_.push_back(Utf16ToUtf8(*v));
  }
}

bool RecentList::Save(IniBuffer* values) const {
  if (!values) return false;
  bool ok = true;
  for (std::size_t i = 0; i < entries_.size(); ++i)
    ok = IniStore::SetString(values, section_, ValueName(i + 1), Utf8ToUtf16(entries_[i])) && ok;
  // Values after the last entry are deleted, so a shorter list leaves no stale numbered values
  // behind.
  for (std::size_t i = entries_.size() + 1; i <= capacity_; ++i) IniStore::DeleteEntry(values, section_, ValueName(i));
  return ok;
}

std::string RecentList::MenuLabel(std::size_t index, std::size_t maxChars) const {
  if (index >= entries_.size()) return {};
  static const char kKeys[] = "1234567890abcdef";
  std::string label = "&";
  // Entries past the sixteenth get '?' as their key character.
  label += index < 16 ? kKeys[index] : '?';
  label += ' ';
  return label + ShortenForMenu(entries_[index], maxChars);
}

bool IsRemoteName(std::string_view name) {
  if (name.starts_with("ftp(")) return true;
  // login@server:path, with no '/' before the ':' that ends the server.
  std::size_t at = name.find('@');
  std::size_t colon = name.find(':');
  std::size_t slash = name.find('/');
  // "user@host:/dir" passes: '@' is at 4, ':' comes after it, and the first '/' comes after the
  // ':'. "/a@b:c" fails because '/' comes first, and "@h:x" fails because '@' is at 0.
  return at != name.npos && at > 0 && colon != name.npos && colon > at + 1 && (slash == name.npos || slash > colon);
}

std::string RecentDirectoryOf(std::string_view p) {
  std::size_t slash = p.rfind('/');
  if (slash == p.npos) return std::string(p);
  // A separator at 0 or right after ':' ends a root, so "/file" gives "/" and "ftp(1):/x" gives
  // "ftp(1):/". "a/b/c" gives "a/b", and a name without '/' is returned whole.
  if (slash == 0 || p[slash - 1] == ':') return std::string(p.substr(0, slash + 1));
  return std::string(p.substr(0, slash));
}

std::string ShortenForMenu(std::string_view p, std::size_t maxChars) {
  std::u16string u = Utf8ToUtf16(p);
  if (u.size() > maxChars) {
    static const std::u16string kDots = u"...";
    std::size_t last = u.rfind(u'/');
    // A leading '/' is passed over, so for "/home/u/docs/f.txt" headEnd is 5 and the head becomes
    // "/home/...". Lengths are counted in UTF-16 units.
    std::size_t headEnd = u.find(u'/', u.size() > 0 && u[0] == u'/' ? 1 : 0);
    std::u16string shortened;
    if (last != u.npos && headEnd != u.npos && headEnd < last) {
      // Keep the first folder and as many whole trailing components as fit.
      std::u16string head = u.substr(0, headEnd) + u'/' + kDots;
      std::size_t cut = last;
      while (true) {
        std::size_t prev = cut == 0 ? u.npos : u.rfind(u'/', cut - 1);
        // Whole components are added from the end while the head plus the tail from prev still
        // fit. The '/' at headEnd itself is never taken.
        if (prev == u.npos || prev <= headEnd || head.size() + (u.size() - prev) > maxChars) break;
        cut = prev;
      }
      if (head.size() + (u.size() - cut) <= maxChars) shortened = head + u.substr(cut);
    }
    if (shortened.empty()) {
      // When no whole-component form fits, the end of the path is kept behind "...", trimmed to
      // maxChars in total. With maxChars of 3 or less, only "..." remains.
      std::size_t keep = maxChars > kDots.size() ? maxChars - kDots.size() : 0;
      shortened = kDots + u.substr(u.size() - std::min(keep, u.size()));
    }
    u = shortened;
  }
  return EscapeMenuText(Utf16ToUtf8(u));
}

std::string EscapeMenuText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    out += c;
    if (c == '&') out += '&';
  }
  return out;
}

void RecentLists::Add(const std::string& p, const std::string& baseDir, bool directoryOnly) {
  std::string full = IsRemoteName(p) ? p : path::Normalize(path::Join(baseDir, p));
  if (!directoryOnly) {
    files.Add(full);
    // The directory comes from RecentDirectoryOf, so adding "/a/b.txt" also puts "/a" on the
    // directory list.
    dirs.Add(RecentDirectoryOf(full));
  } else {
    dirs.Add(full);
  }
}

void RecentLists::Load(const UserValues& values) {
  std::unique_ptr<IniBuffer> b = values.Open();
  files.Load(b.get());
  dirs.Load(b.get());
}

bool RecentLists::Save(UserValues& values) const {
  std::unique_ptr<IniBuffer> b = values.Open();
  if (!b) return false;
  bool ok = files.Save(b.get());
  ok = dirs.Save(b.get()) && ok;
  // The buffer is saved once, after both lists have written to it, and ok carries a failure of
  // either list into the result.
  return values.Save(std::move(b)) && ok;
}

}  // namespace kastrell
