/*
 * Reads and writes FTP accounts and the remote dialogs' settings in an INI buffer through
 * IniStore. Each account has its own numbered section, and the "FTP" section holds the count and
 * the dialog values. Each login and password pair is stored as a packed record blob with a
 * separate length key, and every temporary copy of a record is wiped with ForgetSecret after use.
 * LoadFtpAccountFile prefers the new file; only when it is blank does it read the older file's
 * accounts and save them under the new path. Around each open and save, the file's mode is
 * narrowed to its owner's bits.
 */
#include "remote/FtpAccountFile.h"

#include <algorithm>
#include <string_view>

#include "app/IniStore.h"
#include "platform/FileSystem.h"
#include "platform/Platform.h"
#include "remote/LoginRecord.h"

namespace kastrell {

namespace {

constexpr std::u16string_view kFtp = u"FTP";
// More accounts than any list holds is a damaged "Count".
constexpr int kMaxAccounts = 10000;
// The keys of the four column widths, indexed like FtpAccountList::columns.
constexpr std::u16string_view kColumnKeys[4] = {u"Col", u"Col2", u"Col3", u"Col4"};

// Example: account 12 lives in section "FTP\12"; the digits are ASCII, so widening each char gives
// their UTF-16 form.
std::u16string AccountSection(std::size_t number) {
  std::string n = std::to_string(number);
  return std::u16string(kFtp) + u"\\" + std::u16string(n.begin(), n.end());
}

std::u16string GetText(const IniBuffer* ini, std::u16string_view section, std::u16string_view key) {
  return IniStore::GetString(ini, section, key, u"").value_or(u"");
}

// Any nonzero integer counts as true.
bool GetFlag(const IniBuffer* ini, std::u16string_view section, std::u16string_view key, bool def) {
  return IniStore::GetInt(ini, section, key, def ? 1 : 0) != 0;
}

// A login record and its length value; a missing, short or unreadable one
// gives empty texts.
LoginPair ReadLogin(const IniBuffer* ini, std::u16string_view section, std::u16string_view key, bool utf8,
                    bool oldForm) {
  std::optional<std::string> blob = IniStore::GetBlob(ini, section, key);
  if (!blob) return {};
  // The length key is the record's key plus " Length"; a missing or negative length, or one longer
  // than the blob, rejects the record.
  const int length = IniStore::GetInt(ini, section, std::u16string(key) + u" Length", -1);
  if (length < 0 || std::size_t(length) > blob->size()) {
    ForgetSecret(*blob);
    return {};
  }
  // The blob is cut to the stored length before unpacking, so any bytes after it are ignored.
  blob->resize(std::size_t(length));
  std::optional<LoginPair> pair = oldForm ? UnpackOldLoginRecord(*blob, utf8) : UnpackLoginRecord(*blob, utf8);
  ForgetSecret(*blob);
  return pair ? std::move(*pair) : LoginPair{};
}

bool WriteLogin(IniBuffer* ini, std::u16string_view section, std::u16string_view key, const LoginPair& pair,
                bool utf8) {
  // An empty packed record counts as a failure, and nothing is written for it.
  std::string record = PackLoginRecord(pair, utf8);
  bool ok = !record.empty() && IniStore::SetBlob(ini, section, key, record) &&
            IniStore::SetInt(ini, section, std::u16string(key) + u" Length", int(record.size()));
  ForgetSecret(record);
  return ok;
}

FtpAccountEntry ReadEntry(const IniBuffer* ini, std::u16string_view section, bool oldForm) {
  FtpAccountEntry e;
  FtpAccount& a = e.account;
  e.description = GetText(ini, section, u"Description");
  a.host = GetText(ini, section, u"Server");
  e.subdir = GetText(ini, section, u"Subdir");
  a.firewallHost = GetText(ini, section, u"Firewall Host");
  // Out-of-range ports are clamped: 70000 becomes 65535 and -5 becomes -1.
  a.port = std::clamp(IniStore::GetInt(ini, section, u"Port", -1), -1, 65535);
  a.firewallPort = std::clamp(IniStore::GetInt(ini, section, u"Firewall Port", -1), -1, 65535);
  a.serverType = std::clamp(IniStore::GetInt(ini, section, u"Server Type", 0), 0, 4);
  a.passive = GetFlag(ini, section, u"Passive", true);
  a.utf8 = GetFlag(ini, section, u"utf8", false);
  a.sftp = GetFlag(ini, section, u"sftp", false);
  a.ascii = GetFlag(ini, section, u"Ascii", true);
  a.firewall = static_cast<FirewallStyle>(std::clamp(IniStore::GetInt(ini, section, u"Firewall", 0), 0, 3));
  // Logins are unpacked with the account's utf8 flag, so that flag must be read first.
  LoginPair login = ReadLogin(ini, section, u"Login", a.utf8, oldForm);
  a.login = std::move(login.login);
  a.password = std::move(login.password);
  LoginPair firewall = ReadLogin(ini, section, u"Firewall Login", a.utf8, oldForm);
  a.firewallLogin = std::move(firewall.login);
  a.firewallPassword = std::move(firewall.password);
  return e;
}

// Each key is tried even after a failure; ok tells whether all were accepted.
bool WriteEntry(IniBuffer* ini, std::u16string_view section, const FtpAccountEntry& e) {
  const FtpAccount& a = e.account;
  bool ok = IniStore::SetString(ini, section, u"Description", e.description);
  ok &= IniStore::SetString(ini, section, u"Server", a.host);
  ok &= IniStore::SetString(ini, section, u"Subdir", e.subdir);
  ok &= IniStore::SetString(ini, section, u"Firewall Host", a.firewallHost);
  ok &= IniStore::SetInt(ini, section, u"Port", a.port);
  ok &= IniStore::SetInt(ini, section, u"Firewall Port", a.firewallPort);
  ok &= IniStore::SetInt(ini, section, u"Server Type", a.serverType);
  ok &= IniStore::SetInt(ini, section, u"Passive", a.passive ? 1 : 0);
  ok &= IniStore::SetInt(ini, section, u"utf8", a.utf8 ? 1 : 0);
  ok &= IniStore::SetInt(ini, section, u"sftp", a.sftp ? 1 : 0);
  ok &= IniStore::SetInt(ini, section, u"Ascii", a.ascii ? 1 : 0);
  ok &= IniStore::SetInt(ini, section, u"Firewall", static_cast<int>(a.firewall));
  ok &= WriteLogin(ini, section, u"Login", LoginPair{a.login, a.password}, a.utf8);
  ok &= WriteLogin(ini, section, u"Firewall Login", LoginPair{a.firewallLogin, a.firewallPassword}, a.utf8);
  return ok;
}

// The account file holds logins and passwords: only its owner may read it.
void KeepPrivate(const std::string& path) {
  FileSystem& fs = *CurrentPlatform().files;
  FileInfo info;
  // info is used only when Stat returns false; the mode is narrowed only for a regular file with a
  // group or other bit set, so 0644 becomes 0600.
  if (!fs.Stat(path, info) && info.kind == FileKind::Regular && (info.mode & 077) != 0)
    fs.SetMode(path, info.mode & 0700);
}

// A text of only byte order marks, spaces, tabs and line ends counts as blank, and so does an
// empty one.
bool Blank(std::u16string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char16_t c) { return c == 0xFEFF || c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; });
}

}  // namespace

FtpAccountList ReadFtpAccounts(const IniBuffer* ini, bool oldForm) {
  FtpAccountList list;
  // Count is clamped to 0 through 10000 before the sections are checked.
  int count = std::clamp(IniStore::GetInt(ini, kFtp, u"Count", 0), 0, kMaxAccounts);
  // A "Count" beyond the sections there are (a file cut short or edited by
  // hand) would make accounts of nothing, numbered where no section says.
  for (int present = 0; present < count; ++present)
    if (!ini || !ini->HasSection(AccountSection(std::size_t(present)))) count = present;
  // count is now the number of consecutive sections from 0: with Count 5 and sections 0, 1 and 3,
  // the check stops at 2 and only 2 accounts are read; a null buffer gives 0.
  list.entries.reserve(std::size_t(count));
  for (int i = 0; i < count; ++i) list.entries.push_back(ReadEntry(ini, AccountSection(std::size_t(i)), oldForm));
  // Index is kept within the accounts read, and is 0 when there are none.
  list.index = std::clamp(IniStore::GetInt(ini, kFtp, u"Index", 0), 0, std::max(count - 1, 0));
  list.sort = std::clamp(IniStore::GetInt(ini, kFtp, u"Sort", -1), -1, 3);
  list.ascend = GetFlag(ini, kFtp, u"Ascend", true);
  for (std::size_t c = 0; c < 4; ++c)
    list.columns[c] = std::clamp(IniStore::GetInt(ini, kFtp, kColumnKeys[c], -1), -1, 10000);
  list.closeAfterTransfer = GetFlag(ini, kFtp, u"Close", true);
  return list;
}

bool WriteFtpDialogSettings(IniBuffer* ini, const FtpAccountList& list) {
  bool ok = IniStore::SetInt(ini, kFtp, u"Index", list.index);
  ok &= IniStore::SetInt(ini, kFtp, u"Sort", list.sort);
  ok &= IniStore::SetInt(ini, kFtp, u"Ascend", list.ascend ? 1 : 0);
  for (std::size_t c = 0; c < 4; ++c) ok &= IniStore::SetInt(ini, kFtp, kColumnKeys[c], list.columns[c]);
  ok &= IniStore::SetInt(ini, kFtp, u"Close", list.closeAfterTransfer ? 1 : 0);
  return ok;
}

bool WriteFtpAccounts(IniBuffer* ini, const FtpAccountList& list) {
  // Count comes from the entries themselves, so it always matches the sections written below.
  bool ok = IniStore::SetInt(ini, kFtp, u"Count", int(list.entries.size()));
  ok &= WriteFtpDialogSettings(ini, list);
  for (std::size_t i = 0; i < list.entries.size(); ++i) {
    const std::u16string section = AccountSection(i);
    // A section is written whole, so no key of an account removed from this
    // place is left behind.
    IniStore::DeleteSection(ini, section);
    ok &= WriteEntry(ini, section, list.entries[i]);
  }
  // Deletes sections from the new count upward until DeleteSection returns false, so the cleanup
  // stops at the first gap.
  for (std::size_t i = list.entries.size(); IniStore::DeleteSection(ini, AccountSection(i)); ++i) {
  }
  return ok;
}

FtpAccountsLoad LoadFtpAccountFile(const std::string& newPath, const std::string& oldPath) {
  FtpAccountsLoad load;
  KeepPrivate(newPath);
  std::unique_ptr<IniBuffer> ini = IniStore::Open(newPath);
  if (!ini) {
    load.readFailed = true;
    return load;
  }
  // A non-blank new file is read as it is; an empty oldPath also skips the older file.
  if (!Blank(ini->Text()) || oldPath.empty()) {
    load.list = ReadFtpAccounts(ini.get(), false);
    IniStore::Close(std::move(ini));
    return load;
  }
  IniStore::Close(std::move(ini));
  KeepPrivate(oldPath);
  std::unique_ptr<IniBuffer> old = IniStore::Open(oldPath);
  // A missing or blank older file leaves an empty list with no failure flagged.
  if (!old || Blank(old->Text())) {
    IniStore::Close(std::move(old));
    return load;
  }
  // The older file's text, with its accounts written back in the new form,
  // becomes the account file.
  load.list = ReadFtpAccounts(old.get(), true);
  // The accounts are written back into the older file's buffer, which keeps its other sections,
  // and that buffer is closed under newPath.
  const bool written = WriteFtpAccounts(old.get(), load.list);
  // writeFailed covers both a refused value and a failed save; movedFrom is set only when neither
  // happened.
  load.writeFailed = !IniStore::Close(std::move(old), newPath) || !written;
  KeepPrivate(newPath);
  if (!load.writeFailed) load.movedFrom = oldPath;
  return load;
}

bool SaveFtpAccountFile(const std::string& path, const FtpAccountList& list) {
  // The whole list is written in one Edit call; KeepPrivate runs after it whether or not the edit
  // succeeded.
  const bool saved = IniStore::Edit(path, [&](IniBuffer* ini) { return WriteFtpAccounts(ini, list); });
  KeepPrivate(path);
  return saved;
}

}  // namespace kastrell
