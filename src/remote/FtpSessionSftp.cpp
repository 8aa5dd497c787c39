// The SFTP branch of a session: the same operations as FTP over the "sftp"
// subsystem of an SSH connection. Relative paths are taken from the listing
// directory, "~" from the login folder; a path that cannot be sent whole (a
// character the code page lacks, more than kMaxRemotePath bytes, a NUL) is
// refused, never cut. Failures leave the server's status name as the reply.
#include <algorithm>

#include "app/UserValues.h"
#include "platform/PlatformInteraction.h"
#include "platform/StringIds.h"
#include "platform/Utf.h"
#include "remote/FtpSession.h"
#include "remote/SftpLink.h"
#include "remote/SshHostKeys.h"

namespace kastrell {

namespace {

// The store used when UseKnownHosts supplied none: a function-local static, built from the
// per-user values on first use and then shared by the SFTP connections of every session.
SshKnownHosts& DefaultKnownHosts() {
  static SshKnownHosts hosts(AppUserValues());
  return hosts;
}

// The text after the last slash, or the whole path when it has none: "a/b/c.txt" gives "c.txt",
// and "dir/" gives an empty view.
std::u16string_view LastPart(std::u16string_view path) {
  const std::size_t slash = path.find_last_of(u'/');
  return slash == std::u16string_view::npos ? path : path.substr(slash + 1);
}

// "chmod" text: 1 to 4 octal digits.
bool IsModeText(std::u16string_view text) {
  return !text.empty() && text.size() <= 4 &&
         std::all_of(text.begin(), text.end(), [](char16_t c) { return c >= u'0' && c <= u'7'; });
}

}  // namespace

Interaction& FtpSession::SftpLink::Asker::Ui() { return s_.interaction_ ? *s_.interaction_ : UserInteraction(); }

// Always returns false, so callers can write "return ok || SftpFailed(...)". With no link it keeps
// any earlier error, else reports not connected. An abort reports interrupted. A broken connection
// takes the SSH error text when there is one, else the client's reply. Those last two cases drop
// the link; any other failure keeps it and shows the client's last reply.
bool FtpSession::SftpFailed(bool broken) {
  if (!sftp_) {
    if (lastError_ < 0 && lastReply_.empty()) lastError_ = ids::kSocketNotConnected;
    return false;
  }
  SftpLink& link = *sftp_;
  if (abort_.load()) {
    lastError_ = ids::kSocketInterrupted;
    lastReply_.clear();
    SftpDisconnect();
    return false;
  }
  if (broken || link.client.Broken() || !link.ssh.Connected()) {
    // The connection is no use any more: its own error, or the protocol's.
    lastError_ = -1;
    lastReply_ = link.ssh.LastError() >= 0 ? Utf8ToUtf16(link.ssh.ErrorText()) : link.client.LastReply();
    SftpDisconnect();
    return false;
  }
  lastError_ = -1;
  lastReply_ = link.client.LastReply();
  return false;
}

bool FtpSession::SftpPath(std::u16string_view path, std::u16string& out) {
  // With listingDir_ and home_ both "/home/u": "" gives "/home/u", "/etc" stays, "~/x" gives
  // "/home/u/x", "~x" is relative and gives "/home/u/~x", and "a" gives "/home/u/a". An empty
  // listing directory turns "" into "." and "a" into "/a".
  if (path.empty()) {
    out = listingDir_.empty() ? u"." : listingDir_;
  } else if (path[0] == u'/') {
    out = path;
  } else if (path[0] == u'~' && (path.size() == 1 || path[1] == u'/')) {
    out = home_ + std::u16string(path.substr(1));
  } else {
    out = listingDir_;
    if (out.empty() || out.back() != u'/') out += u'/';
    out += path;
  }
  std::string bytes;
  // The limit counts encoded bytes, so a multi-byte character weighs more than one. A refusal puts
  // the caller's path as given, not the resolved one, in the reply.
  if (Encode(out, bytes) && bytes.size() <= kMaxRemotePath && bytes.find('\0') == std::string::npos) return true;
  lastError_ = ids::kRemotePathRefused;
  lastReply_ = std::u16string(path);
  return false;
}

bool FtpSession::SftpConnect() {
  SftpDisconnect();
  lastError_ = -1;
  lastReply_.clear();
  std::u16string user = account_.login;
  // An empty login is asked for and then kept in the account, so later reconnects of this session
  // do not ask again.
  if (user.empty()) {
    const std::optional<std::u16string> name = prompts_->AskUserName();
    if (!name || name->empty()) return false;
    user = *name;
    account_.login = user;
  }
  std::u16string password;
  if (!GetPassword(user, account_.password, &sessionPassword_, password)) return false;
  auto link = std::make_unique<SftpLink>(*this, knownHosts_ ? *knownHosts_ : DefaultKnownHosts());
  link->ssh.OnWarningStopped([this] {
    options_.timeoutWarning = false;
    if (warningStopped_) warningStopped_();
  });
  {
    // Abort can reach the link only once it is stored under the mutex. An abort that came earlier
    // is passed on here, so the Connect below ends at once instead of running its waits.
    std::lock_guard<std::mutex> lock(socketsMutex_);
    sftp_ = std::move(link);
    if (abort_.load()) sftp_->Abort();
  }
  SftpLink& l = *sftp_;
  const bool connected = l.ssh.Connect(account_.host, account_.port, user, password);
  std::fill(password.begin(), password.end(), u'\0');
  if (!connected && l.ssh.LastError() == int(ids::kSshAuthFailed)) {
    // A wrong password is asked again next time.
    std::fill(sessionPassword_.begin(), sessionPassword_.end(), u'\0');
    sessionPassword_.clear();
  }
  if (!connected || !l.ssh.OpenChannel() || !l.ssh.StartSubsystem("sftp")) return SftpFailed(true);
  std::uint32_t version = 0;
  if (!l.client.Init(version)) {
    lastError_ = l.client.InitError() ? l.client.InitError() : -1;
    lastReply_.clear();
    if (l.ssh.LastError() >= 0) lastReply_ = Utf8ToUtf16(l.ssh.ErrorText());
    SftpDisconnect();
    return false;
  }
  std::u16string home;
  // The server's canonical form of "." is the login folder. It becomes home_ for "~" paths and the
  // start of both the current and the listing directory.
  if (!l.client.RealPath(u".", home)) return SftpFailed(false);
  home_ = current_ = listingDir_ = home;
  return true;
}

bool FtpSession::SftpIsAlive() {
  if (!sftp_ || !sftp_->ssh.Connected() || sftp_->client.Broken()) return false;
  std::u16string here;
  if (sftp_->client.RealPath(u".", here)) return true;
  SftpDisconnect();
  return false;
}

void FtpSession::SftpDisconnect() {
  // The link leaves sftp_ under the mutex, so Abort no longer reaches it; the disconnect then runs
  // outside the lock.
  std::unique_ptr<SftpLink> link;
  {
    std::lock_guard<std::mutex> lock(socketsMutex_);
    link = std::move(sftp_);
  }
  if (!link) return;
  // The quiet options apply to this closing link only; the session's options_ are left as they
  // were.
  const FtpOptions saved = options_;
  link->ssh.SetOptions([&] {
    FtpOptions quiet = saved;
    quiet.timeoutWarning = false;  // a silent server is not worth a question on the way out
    return quiet;
  }());
  link->ssh.Disconnect();
}

bool FtpSession::SftpChangeDirectory(std::u16string_view path) {
  if (!sftp_) return SftpFailed(true);
  std::u16string full, canonical;
  if (!SftpPath(path, full)) return false;
  SftpClient& c = sftp_->client;
  // RealPath gives the canonical path and the directory open proves it is a folder. On any failure
  // current_ stays unchanged.
  if (!c.RealPath(full, canonical) || !c.OpenDirectoryCheck(canonical)) return SftpFailed(false);
  current_ = canonical;
  return true;
}

bool FtpSession::SftpList(std::u16string_view path, bool singleFile, std::vector<RemoteDirEntry>& entries) {
  if (!sftp_) return SftpFailed(true);
  // A single file is described by a Stat of its path, named by its last part and numbered 0;
  // neither directory changes.
  if (singleFile) {
    std::u16string full;
    if (!SftpPath(path, full)) return false;
    RemoteDirEntry entry;
    if (!sftp_->client.Stat(full, entry)) return SftpFailed(false);
    entry.name = LastPart(full);
    entry.index = 0;
    entries.assign(1, std::move(entry));
    return true;
  }
  // current_ moves to the listed folder first; listingDir_ follows only when the listing itself
  // succeeded.
  if (!SftpChangeDirectory(path)) return false;
  if (!sftp_->client.ListDirectory(current_, entries)) return SftpFailed(false);
  listingDir_ = current_;
  return true;
}

bool FtpSession::SftpDownload(std::u16string_view remote, const std::string& localPath, std::int64_t* size,
                              bool* sizeKnown) {
  if (!sftp_) return SftpFailed(true);
  std::u16string full;
  if (!SftpPath(remote, full)) return false;
  std::int64_t hint = -1;
  bool told = false;
  // The size FSTAT gave is known before the first block: the progress has its total.
  const auto progress = [&](std::int64_t n) {
    // At the first block a size of 0, or none, counts as unknown. After success 0 counts as known,
    // so an empty file ends with size 0 known.
    if (!told) {
      told = true;
      if (size && hint > 0) *size = hint;
      if (sizeKnown) *sizeKnown = hint > 0;
    }
    if (progress_) progress_(kFtpProgressDownload, n);
  };
  // A negative limit becomes 0, which means no limit.
  sftp_->client.SetDownloadLimit(std::uint64_t(std::max<std::int64_t>(downloadLimit_, 0)));
  if (!sftp_->client.Download(full, localPath, progress, &hint)) {
    // A stop at the limit reports the too-large message with no server text; other failures go
    // through SftpFailed.
    if (!sftp_->client.OverLimit()) return SftpFailed(false);
    lastError_ = ids::kFileTooLarge;
    lastReply_.clear();
    return false;
  }
  if (size && hint >= 0) *size = hint;
  if (sizeKnown) *sizeKnown = hint >= 0;
  return true;
}

bool FtpSession::SftpUpload(const std::string& localPath, std::u16string_view remote) {
  if (!sftp_) return SftpFailed(true);
  std::u16string full;
  if (!SftpPath(remote, full)) return false;
  const auto progress = [&](std::int64_t n) {
    if (progress_) progress_(kFtpProgressUpload, n);
  };
  return sftp_->client.Upload(localPath, full, progress) || SftpFailed(false);
}

bool FtpSession::SftpSimple(int op, std::u16string_view path) {
  if (!sftp_) return SftpFailed(true);
  std::u16string full;
  if (!SftpPath(path, full)) return false;
  SftpClient& c = sftp_->client;
  // op 0 makes a directory, 1 removes one, and any other value removes a file.
  const bool ok = op == 0 ? c.MakeDirectory(full) : op == 1 ? c.RemoveDirectory(full) : c.Remove(full);
  return ok || SftpFailed(false);
}

bool FtpSession::SftpRename(std::u16string_view oldName, std::u16string_view newName) {
  if (!sftp_) return SftpFailed(true);
  std::u16string from, to;
  if (!SftpPath(oldName, from) || !SftpPath(newName, to)) return false;
  SftpClient& c = sftp_->client;
  RemoteDirEntry existing;
  // A failed Stat means either a missing target or a broken connection, and Broken tells the two
  // apart. The Stat's failure text is then cleared, so a declined replace shows none.
  const bool exists = c.Stat(to, existing);
  if (c.Broken()) return SftpFailed(true);
  lastError_ = -1;
  lastReply_.clear();
  if (!exists) return c.Rename(from, to) || SftpFailed(false);
  if (!AskReplace(newName)) return false;
  // A plain RENAME onto an existing file is refused by OpenSSH: the server's
  // atomic rename when it offers one, else the old file goes first.
  if (c.Offers("posix-rename@openssh.com")) return c.PosixRename(from, to) || SftpFailed(false);
  return (c.Remove(to) && c.Rename(from, to)) || SftpFailed(false);
}

bool FtpSession::SftpChangeMode(std::u16string_view path, std::u16string_view mode) {
  if (!sftp_) return SftpFailed(true);
  std::u16string full;
  if (!SftpPath(path, full)) return false;
  // The path is checked first, so a refused path is reported ahead of a bad mode; a bad mode puts
  // its own text in the reply.
  if (!IsModeText(mode)) {
    // Nothing is sent for a mode that is no octal number of 1 to 4 digits.
    lastError_ = -1;
    lastReply_ = std::u16string(mode);
    return false;
  }
  SftpClient& c = sftp_->client;
  RemoteDirEntry now;
  // The entry's current type goes to ChangeMode along with the mode text.
  if (!c.Stat(full, now) || !c.ChangeMode(full, mode, now.type)) return SftpFailed(false);
  return true;
}

}  // namespace kastrell
