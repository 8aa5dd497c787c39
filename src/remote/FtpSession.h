// One FTP connection to one account: login (directly or through one of three
// firewall styles), the current directory, listings with an optional cache,
// downloads and uploads over passive or active data connections, and the
// small file operations. Every wait is bounded and Abort, from any thread,
// ends it at once. Commands are never cut or spliced: one that would be too
// long or that holds a line break or NUL is refused unsent.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/Sockets.h"
#include "remote/RemoteDirEntry.h"
#include "remote/FtpAccount.h"
#include "remote/FtpPrompts.h"
#include "remote/ListingParser.h"

namespace kastrell {

class Interaction;
class SshKnownHosts;

// Progress events of the callback: the bytes of one block.
inline constexpr int kFtpProgressUpload = 31;
inline constexpr int kFtpProgressDownload = 41;

inline constexpr std::size_t kMaxCommandBytes = 999;
inline constexpr std::size_t kMaxReplyBytes = 64 * 1024;
inline constexpr int kMaxReplyLines = 1000;
inline constexpr std::size_t kMaxListingBytes = 64u * 1024 * 1024;
inline constexpr std::size_t kMaxRemotePath = 519;

class FtpSession {
 public:
  using ProgressCallback = std::function<void(int event, std::int64_t bytes)>;
  // The clock of the listing's year inference (UTC).
  using ListingClock = std::function<ListingDate()>;

  FtpSession(SocketService& sockets, const FtpAccount& account, FtpOptions options);
  ~FtpSession();
  FtpSession(const FtpSession&) = delete;
  FtpSession& operator=(const FtpSession&) = delete;

  // Who answers the session's questions and prompts for the next operations
  // (the interface thread's user, or a worker's posting stand-ins).
  void UseInteraction(Interaction& interaction, FtpPrompts& prompts);
  void SetOptions(const FtpOptions& options) { options_ = options; }
  const FtpOptions& Options() const { return options_; }
  const FtpAccount& Account() const { return account_; }
  // Called once when the user ticks "do not show again" in the wait dialog,
  // so that "Timeout"=0 is written at once.
  void OnWarningStopped(std::function<void()> fn) { warningStopped_ = std::move(fn); }
  void SetListingClock(ListingClock clock) { clock_ = std::move(clock); }
  // The known host keys an SFTP account's connection checks (default: those
  // of the per-user values).
  void UseKnownHosts(SshKnownHosts& hosts) { knownHosts_ = &hosts; }
  ProgressCallback SetProgressCallback(ProgressCallback cb);
  // Downloads fail (with the too-large message) once more than this many
  // bytes came; 0: no limit. A document's download stops at the load limit.
  void SetDownloadLimit(std::int64_t bytes) { downloadLimit_ = bytes; }

  bool Connect();
  bool IsAlive();
  void Disconnect();
  bool List(std::u16string_view path, bool singleFile, std::vector<RemoteDirEntry>& entries, bool refresh = false);
  // Writes the remote file into localPath (created or truncated). size: the
  // size the server announced, sizeKnown whether it did.
  bool Download(std::u16string_view remote, const std::string& localPath, bool ascii,
                std::int64_t* size = nullptr, bool* sizeKnown = nullptr);
  bool Upload(const std::string& localPath, std::u16string_view remote, bool ascii);
  bool ChangeDirectory(std::u16string_view path);
  bool PrintWorkingDirectory(std::u16string& path);
  bool MakeDirectory(std::u16string_view path);
  bool RemoveDirectory(std::u16string_view path);
  bool Delete(std::u16string_view path);
  // Asks 21601 first when newName exists; No stops with nothing sent.
  bool Rename(std::u16string_view oldName, std::u16string_view newName);
  bool ChangeMode(std::u16string_view path, std::u16string_view mode);
  bool RemoteTimeAndSize(std::u16string_view path, ListingDate& date, std::int64_t& size);
  // The message box of a failure: the message, then the reply-code message
  // and the server's text; clears the reply text.
  void ReportError(unsigned messageId);
  // The text ReportError would show (for a command line).
  std::string ErrorText(unsigned messageId) const;

  // From any thread: the running operation stops at once (its sockets are
  // shut down) and the session disconnects.
  void Abort();
  void ClearAbort() { abort_.store(false); }
  bool Aborted() const { return abort_.load(); }

  int LastError() const { return lastError_; }
  const std::u16string& LastReply() const { return lastReply_; }
  const std::u16string& CurrentDirectory() const { return current_; }
  const std::u16string& ListingDirectory() const { return listingDir_; }
  ListingDialect Dialect() const { return dialect_; }
  // The code of the last reply (0: none could be read).
  int LastCode() const { return lastCode_; }

 private:
  struct DataChannel;
  class BusyGuard;

  bool Login(const std::u16string& user, const std::u16string& password, const std::u16string& account,
             std::u16string* remembered);
  bool GetPassword(const std::u16string& login, const std::u16string& given, std::u16string* remembered,
                   std::u16string& out);
  void DetectDialect();
  int Command(std::u16string_view text);
  bool Send(std::u16string_view text);
  int ReadReply();
  bool ReadLine(std::string& line);
  bool WaitFor(StreamSocket& socket, bool forWrite);
  bool WaitUntil(const std::function<WaitResult(int)>& wait, const std::function<int()>& error);
  bool SendAll(StreamSocket& socket, const char* data, std::size_t size);
  bool OpenData(bool ascii, std::u16string_view command, DataChannel& channel);
  bool AcceptData(DataChannel& channel);
  bool FinishData(DataChannel& channel, bool needReply);
  bool CwdForVms(std::u16string_view path, std::u16string& last);
  bool ListRaw(std::u16string_view path, bool singleFile, std::string& bytes);
  bool Encode(std::u16string_view text, std::string& out) const;
  std::u16string Decode(std::string_view bytes) const;
  void SetReplyError(int code, const std::string& firstLine);
  void Fail(int messageId);
  void CloseSockets();
  void Adopt(std::unique_ptr<StreamSocket>* slot, std::unique_ptr<StreamSocket> socket);
  bool PathsEqual(std::u16string_view a, std::u16string_view b) const;

  // The SFTP branch of the operations (FtpSessionSftp.cpp).
  struct SftpLink;
  bool SftpConnect();
  bool SftpIsAlive();
  void SftpDisconnect();
  bool SftpFailed(bool broken);
  bool SftpPath(std::u16string_view path, std::u16string& out);
  bool SftpChangeDirectory(std::u16string_view path);
  bool SftpList(std::u16string_view path, bool singleFile, std::vector<RemoteDirEntry>& entries);
  bool SftpDownload(std::u16string_view remote, const std::string& localPath, std::int64_t* size, bool* sizeKnown);
  bool SftpUpload(const std::string& localPath, std::u16string_view remote);
  bool SftpSimple(int op, std::u16string_view path);
  bool SftpRename(std::u16string_view oldName, std::u16string_view newName);
  bool SftpChangeMode(std::u16string_view path, std::u16string_view mode);
  bool AskReplace(std::u16string_view name);

  SocketService& sockets_;
  FtpAccount account_;
  FtpOptions options_;
  Interaction* interaction_ = nullptr;
  FtpPrompts* prompts_ = nullptr;
  NoFtpPrompts noPrompts_;
  std::function<void()> warningStopped_;
  ListingClock clock_;
  ProgressCallback progress_;
  std::int64_t downloadLimit_ = 0;

  std::mutex socketsMutex_;  // guards the socket pointers against Abort
  std::unique_ptr<StreamSocket> control_;
  std::unique_ptr<StreamSocket> data_;
  std::unique_ptr<SocketListener> listener_;
  std::string controlBuffer_;
  std::atomic<bool> abort_{false};
  std::atomic<std::thread::id> owner_{};  // the thread of the running operation
  bool disconnecting_ = false;

  ListingDialect dialect_ = ListingDialect::Unix;
  std::u16string current_, listingDir_;
  std::u16string sessionPassword_, sessionPassword2_;
  bool rememberChecked_ = false;
  int lastError_ = -1;
  int lastCode_ = 0;
  std::u16string lastReply_;
  std::string lastLine_;  // the first line of the last reply, whatever its code
  struct CachedDirectory {
    std::u16string path;
    std::vector<RemoteDirEntry> entries;
  };
  std::vector<CachedDirectory> cache_;  // most recent last

  SshKnownHosts* knownHosts_ = nullptr;
  std::unique_ptr<SftpLink> sftp_;  // the SFTP connection; the pointer is guarded by socketsMutex_
  std::u16string home_;             // SFTP: the login folder, for paths starting with "~"
};

}  // namespace kastrell
