/*
 * Parses and builds remote names in two forms, "ftp(N):path" by account number and
 * "login@server:path" by account login and host, against the account list. LooksRemote is a purely
 * textual test; ParseRemoteName applies it and then resolves the name to an account index and a
 * path. MakeRemoteName and TranslateRemoteName write a name back in the form that ftpV2 selects.
 * Two helpers follow: one turns a listing's permission letters into bits, and one maps local files
 * to upload targets.
 */
#include "remote/RemoteNames.h"

#include <algorithm>

#include "platform/CharCase.h"
#include "platform/Utf.h"

namespace kastrell {

namespace {

constexpr std::string_view kAccountPrefix = "ftp(";

// Compares character by character after PlatformCharLower, so names of different lengths never
// match.
bool SameIgnoringCase(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char16_t x, char16_t y) {
           return PlatformCharLower(x) == PlatformCharLower(y);
         });
}

std::optional<ParsedRemoteName> ParseAccountForm(std::string_view name, const FtpAccountList& accounts) {
  const std::size_t close = name.find(')');
  const std::size_t colon = name.find(':');
  // A ')' after the first ':' is rejected, so "ftp(1:x)" fails.
  if (close == name.npos || colon == name.npos || close > colon) return std::nullopt;
  std::string_view digits = name.substr(kAccountPrefix.size(), close - kAccountPrefix.size());
  // At most ten digits keeps the number below 10^10, so the uint64 sum cannot overflow, and the
  // range check below then rejects it.
  if (digits.empty() || digits.size() > 10 ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  std::uint64_t number = 0;
  for (char c : digits) number = number * 10 + std::uint64_t(c - '0');
  // Only numbers of existing entries parse. With three accounts, "ftp(3):/a" yields nullopt.
  if (number >= accounts.entries.size()) return std::nullopt;
  return ParsedRemoteName{int(number), std::string(name.substr(colon + 1))};
}

// login@server:path; the server ends at the first ':', the login at the last
// '@' before it.
std::optional<ParsedRemoteName> ParseLoginForm(std::string_view name, const FtpAccountList& accounts) {
  const std::size_t colon = name.find(':');
  if (colon == name.npos) return std::nullopt;
  // Searching back keeps any '@' in the login: "a@b@host:/x" gives login "a@b" and server "host".
  // An empty login or server fails.
  const std::size_t at = name.substr(0, colon).rfind('@');
  if (at == name.npos || at == 0 || at + 1 == colon) return std::nullopt;
  const std::u16string login = Utf8ToUtf16(name.substr(0, at));
  const std::u16string server = Utf8ToUtf16(name.substr(at + 1, colon - at - 1));
  // When accounts repeat a login and host, the first match wins.
  for (std::size_t i = 0; i < accounts.entries.size(); ++i) {
    const FtpAccount& a = accounts.entries[i].account;
    if (SameIgnoringCase(a.host, server) && SameIgnoringCase(a.login, login))
      return ParsedRemoteName{int(i), std::string(name.substr(colon + 1))};
  }
  return std::nullopt;
}

}  // namespace

bool LooksRemote(std::string_view name) {
  // The account form needs only a ':' somewhere. Its number is checked later, when the name is
  // parsed.
  if (name.starts_with(kAccountPrefix)) return name.find(':') != name.npos;
  const std::size_t colon = name.find(':');
  if (colon == name.npos) return false;
  const std::string_view head = name.substr(0, colon);
  const std::size_t at = head.rfind('@');
  // A head like "C" from "C:\x" has no '@'. A '/' before the colon, as in "/dir/a@b:c", also makes
  // the name local.
  return at != head.npos && at > 0 && at + 1 < head.size() && head.find('/') == head.npos;
}

std::optional<ParsedRemoteName> ParseRemoteName(std::string_view name, const FtpAccountList& accounts) {
  if (!LooksRemote(name)) return std::nullopt;
  return name.starts_with(kAccountPrefix) ? ParseAccountForm(name, accounts) : ParseLoginForm(name, accounts);
}

std::string MakeRemoteName(const FtpAccountList& accounts, int account, std::string_view path, bool ftpV2) {
  const FtpAccountEntry* entry = accounts.At(account);
  // The number form is the fallback whenever the login form cannot be written, for example when
  // the login or host is empty or the account does not exist.
  if (ftpV2 || !entry || entry->account.login.empty() || entry->account.host.empty())
    return std::string(kAccountPrefix) + std::to_string(account) + "):" + std::string(path);
  return Utf16ToUtf8(entry->account.login) + "@" + Utf16ToUtf8(entry->account.host) + ":" + std::string(path);
}

std::string TranslateRemoteName(std::string_view name, const FtpAccountList& accounts, bool ftpV2) {
  std::optional<ParsedRemoteName> parsed = ParseRemoteName(name, accounts);
  if (!parsed) return std::string(name);
  return MakeRemoteName(accounts, parsed->account, parsed->path, ftpV2);
}

std::uint32_t PermissionDigits(std::string_view permissions) {
  // Each triplet: read, write, execute; the execute place may carry the
  // set-id or sticky letter instead.
  struct Place {
    std::uint32_t read, write, execute, lowerSpecial, upperSpecial;
    char special;
  };
  static constexpr Place kPlaces[3] = {
      {0x400, 0x200, 0x100, 0x4100, 0x4000, 's'},
      {0x40, 0x20, 0x10, 0x2010, 0x2000, 's'},
      {0x4, 0x2, 0x1, 0x1001, 0x1000, 't'},
  };
  std::uint32_t value = 0;
  // Character 0 of the permissions, the entry type, is skipped, and triplet p starts at 1 + 3p. A
  // string too short for a whole triplet stops at that triplet. "-rw-r--r--" gives
  // 0x400|0x200|0x40|0x4 = 0x644.
  for (std::size_t p = 0; p < 3; ++p) {
    const std::size_t at = 1 + 3 * p;
    if (permissions.size() < at + 3) break;
    const Place& place = kPlaces[p];
    if (permissions[at] == 'r') value |= place.read;
    if (permissions[at + 1] == 'w') value |= place.write;
    const char x = permissions[at + 2];
    if (x == 'x') value |= place.execute;
    else if (x == place.special) value |= place.lowerSpecial;
    else if (x == char(place.special - 'a' + 'A')) value |= place.upperSpecial;
  }
  return value;
}

std::string UploadTargetPath(std::string_view remoteFolder, std::string_view localFile, std::string_view localRoot) {
  std::string file(localFile), root(localRoot);
  std::replace(file.begin(), file.end(), '\\', '/');
  std::replace(root.begin(), root.end(), '\\', '/');
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  std::string relative;
  // The file must lie strictly below the root, with at least one character after the separator.
  // Remote folder "/www", file "C:\site\img\a.png" and root "C:\site\" give "/www/img/a.png".
  const bool under = !root.empty() && file.size() > root.size() + (root == "/" ? 0 : 1) &&
                     std::equal(root.begin(), root.end(), file.begin()) &&
                     (root == "/" || file[root.size()] == '/');
  if (under) {
    relative = file.substr(root == "/" ? 1 : root.size() + 1);
  } else {
    // A file outside the root keeps only its last name: "D:\x\b.txt" goes to "/www/b.txt".
    const std::size_t slash = file.rfind('/');
    relative = slash == file.npos ? file : file.substr(slash + 1);
  }
  std::string target(remoteFolder);
  std::replace(target.begin(), target.end(), '\\', '/');
  if (target.empty() || target.back() != '/') target += '/';
  return target + relative;
}

}  // namespace kastrell
