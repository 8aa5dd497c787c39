// The SSH File Transfer Protocol, version 3, over a byte channel (the "sftp"
// subsystem of an SSH connection, or a pipe to a local sftp-server in tests).
//
// Every request has an id of its own. Transfers keep many requests in flight
// (kSftpWindow READs or WRITEs of kSftpBlock bytes), as round trips and not
// bandwidth bound them on most links; a download writes its blocks in offset
// order whatever order the answers come in. A failure stops the sending, the
// answers still outstanding are collected, the handle is closed and the call
// fails with the server's status name as the last reply.
//
// Sizes are kept whole (64 bits). A short DATA answer is asked again for the
// rest; the end of file comes as STATUS EOF. Dates are the listing clock's
// (UTC).
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "remote/RemoteDirEntry.h"

namespace kastrell {

// The channel an SFTP client talks over.
class SftpChannel {
 public:
  virtual ~SftpChannel() = default;
  virtual bool Send(std::string_view bytes) = 0;
  // The next bytes from the server (at least one); false when the channel ended.
  virtual bool Receive(std::string& bytes) = 0;
};

inline constexpr std::uint32_t kSftpBlock = 32768;
inline constexpr int kSftpWindow = 64;
// The longest answer accepted: a READ's data with its header, or a NAME batch.
inline constexpr std::uint32_t kSftpMaxPacket = 256 * 1024;

// The status names recorded as the last reply (empty for other codes).
std::string_view SftpStatusName(std::uint32_t code);

class SftpClient {
 public:
  using Progress = std::function<void(std::int64_t bytes)>;

  // utf8: names in UTF-8, else in the ANSI code page.
  SftpClient(SftpChannel& channel, bool utf8) : channel_(channel), utf8_(utf8) {}

  // INIT with version 3 and the server's VERSION: false when none comes or
  // it is 4 or above (the last error then names the string to show).
  bool Init(std::uint32_t& version);
  bool RealPath(std::u16string_view path, std::u16string& canonical);
  // The entries of a directory without "." and "..", links to directories
  // marked as directories, sorted by name (code units) and numbered.
  bool ListDirectory(std::u16string_view path, std::vector<RemoteDirEntry>& entries);
  // One file's attributes (OPEN, FSTAT, CLOSE), as an entry without a name.
  bool StatFile(std::u16string_view path, RemoteDirEntry& entry);
  // What a path names, links followed (STAT), as an entry without a name.
  bool Stat(std::u16string_view path, RemoteDirEntry& entry);
  bool OpenDirectoryCheck(std::u16string_view path);
  // sizeHint: set to the size FSTAT gave (-1 when it gave none) before the
  // first block is written, so that the progress knows its total.
  bool Download(std::u16string_view remote, const std::string& localPath, const Progress& progress = {},
                std::int64_t* sizeHint = nullptr);
  bool Upload(const std::string& localPath, std::u16string_view remote, const Progress& progress = {});
  bool MakeDirectory(std::u16string_view path);
  bool RemoveDirectory(std::u16string_view path);
  bool Remove(std::u16string_view path);
  bool Rename(std::u16string_view from, std::u16string_view to);
  // Renames onto an existing name in one step (the server's
  // "posix-rename@openssh.com"; see Offers).
  bool PosixRename(std::u16string_view from, std::u16string_view to);
  // Whether the server's VERSION named the extension.
  bool Offers(std::string_view extension) const;
  // modeText read as octal; the current mode keeps its type bits. False
  // without sending anything when the text is no octal number.
  bool ChangeMode(std::u16string_view path, std::u16string_view modeText, std::uint32_t currentMode);

  // From any thread: the running transfer stops at its next answer.
  void Abort() { abort_ = true; }
  // Downloads fail once more than this many bytes came (0: no limit).
  void SetDownloadLimit(std::uint64_t bytes) { downloadLimit_ = bytes; }
  // Whether the last download failed at that limit.
  bool OverLimit() const { return overLimit_; }
  // The server's status text, or the status name, of the last failure.
  const std::u16string& LastReply() const { return lastReply_; }
  // Set when the failure is the channel's or the protocol's, not a status:
  // the connection is no use any more.
  bool Broken() const { return broken_; }
  // 21678 (no VERSION) or 21679 (version 4 or above) after a failed Init.
  int InitError() const { return initError_; }

 private:
  struct Answer {
    std::uint8_t type = 0;
    std::uint32_t id = 0;
    std::string body;  // after the id
  };
  std::uint32_t NextId() { return ++lastId_; }
  bool SendRequest(std::uint8_t type, std::uint32_t id, std::string_view fields);
  bool ReadAnswer(Answer& answer);
  // One request and its answer; false when the channel failed or the answer
  // is for another request.
  bool Call(std::uint8_t type, std::string_view fields, Answer& answer);
  // The next answer of a request in flight, taken out of inFlight with what
  // it asked; false when the channel failed or the id is unknown (the
  // session is then broken).
  template <class Asked>
  bool NextAnswer(std::map<std::uint32_t, Asked>& inFlight, Answer& answer, Asked& asked);
  bool ExpectStatusOk(const Answer& answer);
  bool NoteStatus(const Answer& answer, std::uint32_t* code = nullptr);
  bool Broke();
  // The handle of a HANDLE answer (a STATUS is noted as the last reply).
  bool TakeHandle(const Answer& answer, std::string& handle);
  bool OpenHandle(std::u16string_view path, std::uint32_t flags, std::string& handle);
  bool OpenDirectory(std::u16string_view path, std::string& handle);
  void CloseHandle(const std::string& handle);
  bool StatPath(std::uint8_t type, std::string_view fields, RemoteDirEntry& entry);
  std::string EncodeName(std::u16string_view name) const;
  std::u16string DecodeName(std::string_view bytes) const;

  SftpChannel& channel_;
  bool utf8_;
  std::string incoming_;
  std::uint32_t lastId_ = 0;
  std::atomic<bool> abort_{false};
  std::u16string lastReply_;
  bool broken_ = false;
  int initError_ = 0;
  std::uint64_t downloadLimit_ = 0;
  bool overLimit_ = false;
  std::vector<std::string> extensions_;  // the names of the VERSION's extension pairs
};

}  // namespace kastrell
