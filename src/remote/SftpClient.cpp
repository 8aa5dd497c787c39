/*
 * Speaks SFTP version 3 over an SftpChannel. Each request is a length-prefixed packet of type, id
 * and big-endian fields built with PutU32 and PutString; ReadAnswer cuts each answer out of the
 * buffered incoming bytes, and Reader parses it. Single operations go through Call, which expects
 * the answer to carry the request's id, while transfers keep many ids in an inFlight map and match
 * answers with NextAnswer. A channel or framing fault goes through Broke and marks the session
 * unusable, whereas a server STATUS only sets lastReply_. Init has to run first, so that the
 * version and the offered extension names are known.
 */
#include "remote/SftpClient.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <memory>

#include "platform/AnsiText.h"
#include "platform/Utf.h"

namespace kastrell {

namespace {

// Packet type numbers of SFTP version 3: requests are below 100, answers run from 101 to 105, and
// EXTENDED (200) carries named extension requests.
enum : std::uint8_t {
  kInit = 1,
  kVersion = 2,
  kOpen = 3,
  kClose = 4,
  kRead = 5,
  kWrite = 6,
  kFstat = 8,
  kSetstat = 9,
  kOpendir = 11,
  kReaddir = 12,
  kRemove = 13,
  kMkdir = 14,
  kRmdir = 15,
  kRealpath = 16,
  kStat = 17,
  kRename = 18,
  kExtended = 200,
  kStatus = 101,
  kHandle = 102,
  kData = 103,
  kName = 104,
  kAttrs = 105,
};

constexpr std::uint32_t kStatusOk = 0, kStatusEof = 1;
constexpr std::size_t kMaxHandle = 256;
// A folder listing longer than this is taken for a server that never ends it.
constexpr std::size_t kMaxListing = 1000000;
// Open flags as the protocol numbers them: READ is 1, and WRITE, CREAT and TRUNC are 2, 8 and 16.
// The kAttr values are the flag bits that say which attribute fields follow.
constexpr std::uint32_t kOpenRead = 1, kOpenWriteCreateTruncate = 2 | 8 | 16;
constexpr std::uint32_t kAttrSize = 0x1, kAttrIds = 0x2, kAttrPermissions = 0x4, kAttrTimes = 0x8,
                        kAttrExtended = 0x80000000u;

// Big-endian, most significant byte first, as every SFTP integer is.
void PutU32(std::string& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((v >> shift) & 0xFF));
}
void PutU64(std::string& out, std::uint64_t v) {
  PutU32(out, std::uint32_t(v >> 32));
  PutU32(out, std::uint32_t(v));
}
void PutString(std::string& out, std::string_view s) {
  PutU32(out, std::uint32_t(s.size()));
  out += s;
}

// Reads the fields of an answer; every read checks the bytes left.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}
  bool U32(std::uint32_t& v) {
    // `bytes_.size() - at_` cannot wrap, because at_ only advances after a check and never passes
    // the end.
    if (bytes_.size() - at_ < 4) return false;
    v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(bytes_[at_++]);
    return true;
  }
  bool U64(std::uint64_t& v) {
    std::uint32_t hi = 0, lo = 0;
    if (!U32(hi) || !U32(lo)) return false;
    v = (std::uint64_t(hi) << 32) | lo;
    return true;
  }
  bool String(std::string_view& s) {
    std::uint32_t n = 0;
    // The declared length is checked against the bytes left before the substring is taken, so a
    // lying length fails instead of reading past the answer.
    if (!U32(n) || bytes_.size() - at_ < n) return false;
    s = bytes_.substr(at_, n);
    at_ += n;
    return true;
  }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
};

// "drwxr-xr-x" from the mode bits.
std::u16string PermissionText(std::uint32_t mode) {
  // The type comes from the POSIX type bits, and the tests run from the widest pattern down:
  // 0xA000 gives 'l' before 0x6000 gives 'b' and 0x2000 gives 'c'. A plain file (0x8000 alone)
  // keeps '-'.
  char16_t type = (mode & 0x4000) ? u'd' : u'-';
  if ((mode & 0x8000) && (mode & 0x2000)) type = u'l';
  else if ((mode & 0x4000) && (mode & 0x2000)) type = u'b';
  else if (mode & 0x2000) type = u'c';
  else if ((mode & 0x8000) && (mode & 0x4000)) type = u's';
  else if (mode & 0x1000) type = u'p';
  std::u16string text(1, type);
  static constexpr char16_t kLetters[3] = {u'r', u'w', u'x'};
  // Bit 8 maps to 'r', bit 7 to 'w' and bit 6 to 'x', and the pattern repeats; mode 0755 gives
  // "rwxr-xr-x".
  for (int bit = 8; bit >= 0; --bit) text.push_back((mode >> bit) & 1 ? kLetters[(8 - bit) % 3] : u'-');
  return text;
}

// The fields come in a fixed order (size, ids, permissions, times, extended pairs), each present
// only when its flag is set. Any field cut short fails the whole entry.
bool ReadAttributes(Reader& r, RemoteDirEntry& entry) {
  std::uint32_t flags = 0;
  if (!r.U32(flags)) return false;
  if (flags & kAttrSize) {
    std::uint64_t size = 0;
    if (!r.U64(size)) return false;
    // A size above INT64_MAX is clamped, so that the signed field never turns negative.
    entry.size = static_cast<std::int64_t>(std::min<std::uint64_t>(size, INT64_MAX));
  }
  if (flags & kAttrIds) {
    std::uint32_t uid = 0, gid = 0;
    if (!r.U32(uid) || !r.U32(gid)) return false;
  }
  if (flags & kAttrPermissions) {
    std::uint32_t mode = 0;
    if (!r.U32(mode)) return false;
    entry.type = mode;
    entry.permissions = PermissionText(mode);
  }
  if (flags & kAttrTimes) {
    std::uint32_t atime = 0, mtime = 0;
    if (!r.U32(atime) || !r.U32(mtime)) return false;
    // The access time is read only to step past it; the date shown is the modification time, in
    // UTC.
    const std::time_t t = static_cast<std::time_t>(mtime);
    std::tm tm{};
    if (gmtime_r(&t, &tm)) entry.date = ListingDate{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min};
  }
  if (flags & kAttrExtended) {
    std::uint32_t count = 0;
    if (!r.U32(count)) return false;
    for (std::uint32_t i = 0; i < count; ++i) {
      std::string_view name, value;
      if (!r.String(name) || !r.String(value)) return false;
    }
  }
  return true;
}

// A local file for a transfer, closed when it goes.
struct LocalFile {
  std::FILE* f = nullptr;
  ~LocalFile() {
    if (f) std::fclose(f);
  }
};

}  // namespace

std::string_view SftpStatusName(std::uint32_t code) {
  // The table is indexed by status code. Code 0 (OK) has an empty name, so a server message for OK
  // is kept as the reply.
  static constexpr std::string_view kNames[] = {
      "",           "EOF",        "NO_SUCH_FILE",   "PERMISSION_DENIED", "FAILURE",     "BAD_MESSAGE",   "NO_CONNECTION",
      "CONNECTION_LOST", "OP_UNSUPPORTED", "INVALID_HANDLE", "NO_SUCH_PATH", "FILE_ALREADY_EXISTS", "WRITE_PROTECT",
      "NO_MEDIA"};
  return code < std::size(kNames) ? kNames[code] : std::string_view();
}

std::string SftpClient::EncodeName(std::u16string_view name) const {
  return utf8_ ? Utf16ToUtf8(name) : Utf16ToAnsi(name);
}

std::u16string SftpClient::DecodeName(std::string_view bytes) const {
  return utf8_ ? Utf8ToUtf16(bytes) : AnsiToUtf16(bytes);
}

// Returns false so that callers can write `return Broke();`. An earlier reply is kept, so the
// cause of the failure stays visible.
bool SftpClient::Broke() {
  broken_ = true;
  if (lastReply_.empty()) lastReply_ = u"CONNECTION_LOST";
  return false;
}

bool SftpClient::SendRequest(std::uint8_t type, std::uint32_t id, std::string_view fields) {
  std::string packet;
  packet.reserve(9 + fields.size());
  // The length counts the type byte and the 4-byte id as well as the fields; 10 bytes of fields
  // give a length of 15 and a packet of 19 bytes.
  PutU32(packet, std::uint32_t(5 + fields.size()));
  packet.push_back(static_cast<char>(type));
  PutU32(packet, id);
  packet += fields;
  return channel_.Send(packet) || Broke();
}

bool SftpClient::ReadAnswer(Answer& answer) {
  for (;;) {
    // Reads more until a whole packet is buffered. A length under 5 cannot hold a type and an id,
    // and one over kSftpMaxPacket is refused so that the buffer stays bounded.
    if (incoming_.size() >= 4) {
      std::uint32_t length = 0;
      Reader(incoming_).U32(length);
      if (length < 5 || length > kSftpMaxPacket) return Broke();
      if (incoming_.size() >= 4 + std::size_t(length)) {
        answer.type = static_cast<std::uint8_t>(incoming_[4]);
        Reader(std::string_view(incoming_).substr(5)).U32(answer.id);
        // The body starts at offset 9 (4 length bytes, 1 type byte, 4 id bytes). Bytes past this
        // packet stay in incoming_ for the next answer.
        answer.body.assign(incoming_, 9, length - 5);
        incoming_.erase(0, 4 + std::size_t(length));
        return true;
      }
    }
    std::string more;
    if (!channel_.Receive(more)) return Broke();
    incoming_ += more;
  }
}

template <class Asked>
bool SftpClient::NextAnswer(std::map<std::uint32_t, Asked>& inFlight, Answer& answer, Asked& asked) {
  if (!ReadAnswer(answer)) return false;
  auto it = inFlight.find(answer.id);
  // An id that was never sent, or that was already answered, means the stream is out of step.
  if (it == inFlight.end()) return Broke();
  asked = it->second;
  inFlight.erase(it);
  return true;
}

bool SftpClient::Call(std::uint8_t type, std::string_view fields, Answer& answer) {
  const std::uint32_t id = NextId();
  if (!SendRequest(type, id, fields) || !ReadAnswer(answer)) return false;
  // Only one request is outstanding here, so any other id means the answers no longer pair with
  // the requests.
  if (answer.id != id) return Broke();
  return true;
}

bool SftpClient::NoteStatus(const Answer& answer, std::uint32_t* code) {
  Reader r(answer.body);
  std::uint32_t c = 0;
  // An answer that is not a STATUS sets BAD_MESSAGE but does not break the session.
  if (answer.type != kStatus || !r.U32(c)) {
    lastReply_ = u"BAD_MESSAGE";
    return false;
  }
  std::string_view message;
  lastReply_.clear();
  if (r.String(message)) lastReply_ = DecodeName(message.substr(0, 999));
  // The status name replaces the server's text for codes 1 to 13, so the text (capped at 999
  // bytes) only shows for other codes.
  if (std::string_view name = SftpStatusName(c); !name.empty()) lastReply_.assign(name.begin(), name.end());
  if (code) *code = c;
  return true;
}

bool SftpClient::ExpectStatusOk(const Answer& answer) {
  std::uint32_t code = 0;
  return NoteStatus(answer, &code) && code == kStatusOk;
}

bool SftpClient::Init(std::uint32_t& version) {
  initError_ = 0;
  std::string packet;
  // INIT is built by hand because it carries no id: its length of 5 covers the type byte and the
  // 4-byte version.
  PutU32(packet, 5);
  packet.push_back(static_cast<char>(kInit));
  PutU32(packet, 3);
  Answer answer;
  if (!channel_.Send(packet)) {
    initError_ = 21678;
    return Broke();
  }
  // VERSION has no id: its version stands where other answers have theirs.
  if (!ReadAnswer(answer) || answer.type != kVersion) {
    initError_ = 21678;
    return Broke();
  }
  version = answer.id;
  // Version 4 and above change the packet layouts read here, so such a server is refused.
  if (version >= 4) {
    initError_ = 21679;
    return Broke();
  }
  // The extension pairs that follow: their names say what the server offers.
  extensions_.clear();
  Reader r(answer.body);
  std::string_view name, data;
  while (extensions_.size() < 64 && r.String(name) && r.String(data)) extensions_.emplace_back(name);
  return true;
}

bool SftpClient::RealPath(std::u16string_view path, std::u16string& canonical) {
  std::string fields;
  PutString(fields, EncodeName(path));
  Answer answer;
  if (!Call(kRealpath, fields, answer)) return false;
  // A STATUS (or anything else) is noted as the last reply, and the call fails without breaking
  // the session.
  if (answer.type != kName) return NoteStatus(answer), false;
  Reader r(answer.body);
  std::uint32_t count = 0;
  std::string_view name;
  // REALPATH must answer with exactly one name; anything else is a protocol error.
  if (!r.U32(count) || count != 1 || !r.String(name)) return Broke();
  canonical = DecodeName(name);
  return true;
}

bool SftpClient::TakeHandle(const Answer& answer, std::string& handle) {
  std::string_view h;
  if (answer.type != kHandle) return NoteStatus(answer), false;
  // A handle longer than kMaxHandle, or one that does not parse, breaks the session.
  if (!Reader(answer.body).String(h) || h.size() > kMaxHandle) return Broke();
  handle = h;
  return true;
}

bool SftpClient::OpenHandle(std::u16string_view path, std::uint32_t flags, std::string& handle) {
  std::string fields;
  PutString(fields, EncodeName(path));
  PutU32(fields, flags);
  // An attribute flags word of 0 means that no attribute fields follow.
  PutU32(fields, 0);  // no attributes
  Answer answer;
  if (!Call(kOpen, fields, answer)) return false;
  return TakeHandle(answer, handle);
}

bool SftpClient::OpenDirectory(std::u16string_view path, std::string& handle) {
  std::string fields;
  PutString(fields, EncodeName(path));
  Answer answer;
  if (!Call(kOpendir, fields, answer)) return false;
  return TakeHandle(answer, handle);
}

void SftpClient::CloseHandle(const std::string& handle) {
  std::string fields;
  PutString(fields, handle);
  Answer answer;
  // The status code of CLOSE is not checked: only an answer of another type breaks the session.
  if (Call(kClose, fields, answer) && answer.type != kStatus) Broke();
}

bool SftpClient::OpenDirectoryCheck(std::u16string_view path) {
  std::string handle;
  if (!OpenDirectory(path, handle)) return false;
  CloseHandle(handle);
  // The directory opened, but a close that broke the session still fails the check.
  return !broken_;
}

bool SftpClient::StatPath(std::uint8_t type, std::string_view fields, RemoteDirEntry& entry) {
  Answer answer;
  if (!Call(type, fields, answer)) return false;
  if (answer.type != kAttrs) return NoteStatus(answer), false;
  Reader r(answer.body);
  // Attributes that do not parse leave the stream unreadable, so they break the session.
  return ReadAttributes(r, entry) || Broke();
}

bool SftpClient::Stat(std::u16string_view path, RemoteDirEntry& entry) {
  std::string fields;
  PutString(fields, EncodeName(path));
  return StatPath(kStat, fields, entry);
}

bool SftpClient::StatFile(std::u16string_view path, RemoteDirEntry& entry) {
  std::string handle;
  // Opens the file for reading, so a path that cannot be read fails here even when STAT could
  // describe it.
  if (!OpenHandle(path, kOpenRead, handle)) return false;
  std::string fields;
  PutString(fields, handle);
  const bool ok = StatPath(kFstat, fields, entry);
  CloseHandle(handle);
  return ok && !broken_;
}

bool SftpClient::ListDirectory(std::u16string_view path, std::vector<RemoteDirEntry>& entries) {
  entries.clear();
  std::string handle;
  if (!OpenDirectory(path, handle)) return false;
  std::string fields;
  PutString(fields, handle);
  bool ok = true;
  // READDIR is asked again until a STATUS comes: EOF is the normal end, and any other code fails
  // the listing.
  for (;;) {
    Answer answer;
    if (!Call(kReaddir, fields, answer)) return false;
    if (answer.type == kStatus) {
      std::uint32_t code = 0;
      ok = NoteStatus(answer, &code) && code == kStatusEof;
      break;
    }
    if (answer.type != kName) {
      ok = false;
      lastReply_ = u"BAD_MESSAGE";
      break;
    }
    Reader r(answer.body);
    std::uint32_t count = 0;
    if (!r.U32(count)) return Broke();
    for (std::uint32_t i = 0; i < count; ++i) {
      std::string_view name, longName;
      RemoteDirEntry entry;
      if (!r.String(name) || !r.String(longName) || !ReadAttributes(r, entry)) return Broke();
      // "." and ".." are dropped before the limit check, so they never count toward it.
      if (name == "." || name == "..") continue;
      if (entries.size() >= kMaxListing) {
        lastReply_ = u"FAILURE";
        // The handle is closed before failing so that the server does not keep it open.
        CloseHandle(handle);
        return false;
      }
      entry.name = DecodeName(name);
      entries.push_back(std::move(entry));
    }
  }
  CloseHandle(handle);
  if (!ok || broken_) return false;
  // A link is a directory when what it points at is one.
  std::u16string base(path);
  if (base.empty() || base.back() != u'/') base += u'/';
  for (RemoteDirEntry& e : entries) {
    if (!e.IsLink()) continue;
    std::string statFields;
    PutString(statFields, EncodeName(base + e.name));
    RemoteDirEntry target;
    // 0xF000 masks the type bits of the target's mode.
    if (StatPath(kStat, statFields, target) && (target.type & 0xF000) == kEntryDirectory) e.linkedDirectory = true;
    if (broken_) return false;
  }
  std::sort(entries.begin(), entries.end(),
            [](const RemoteDirEntry& a, const RemoteDirEntry& b) { return a.name < b.name; });
  // Numbered after sorting, so each index is the entry's position in name order.
  for (std::size_t i = 0; i < entries.size(); ++i) entries[i].index = int(i);
  return true;
}

bool SftpClient::Download(std::u16string_view remote, const std::string& localPath, const Progress& progress,
                          std::int64_t* sizeHint) {
  // Both flags are reset for each transfer, so an earlier abort or limit does not carry over.
  abort_ = false;
  overLimit_ = false;
  std::string handle;
  if (!OpenHandle(remote, kOpenRead, handle)) return false;
  std::string handleField;
  PutString(handleField, handle);
  RemoteDirEntry attrs;
  attrs.size = -1;
  if (!StatPath(kFstat, handleField, attrs)) {
    // Once the session is broken no CLOSE can be sent, so the handle is only closed when the
    // session is still usable.
    if (!broken_) CloseHandle(handle);
    return false;
  }
  LocalFile local;
  local.f = std::fopen(localPath.c_str(), "wb");
  if (!local.f) {
    lastReply_ = Utf8ToUtf16(std::string("cannot write ") + localPath);
    CloseHandle(handle);
    return false;
  }

  // What was asked and not answered yet, by id; blocks that came before the
  // ones in front of them wait in `early`.
  struct Ask {
    std::uint64_t offset;
    std::uint32_t length;
  };
  std::map<std::uint32_t, Ask> inFlight;
  std::map<std::uint64_t, std::string> early;
  std::vector<Ask> retry;  // the rest of short answers
  // The size the server gave is a hint: the file is read until STATUS EOF
  // (it may have grown, or the server may not know its size). Past the hint
  // only a few reads go at once, as most of them will meet the end.
  if (sizeHint) *sizeHint = attrs.size;
  // An unknown or zero size gives a hint of 0, so only 4 reads go at once from the start.
  const std::uint64_t hint = attrs.size > 0 ? std::uint64_t(attrs.size) : 0;
  std::uint64_t next = 0, written = 0, end = UINT64_MAX;
  bool failed = false, ended = false;

  auto ask = [&](Ask a) {
    std::string fields = handleField;
    PutU64(fields, a.offset);
    PutU32(fields, a.length);
    const std::uint32_t id = NextId();
    if (!SendRequest(kRead, id, fields)) return false;
    inFlight.emplace(id, a);
    return true;
  };
  while (!broken_) {
    for (;;) {
      // With a hint of 100000 bytes, reads at 0, 32768, 65536 and 98304 fall below it. When next
      // reaches 131072 the window drops to 4 and those 4 reads fill it.
      const std::size_t window = next < hint ? std::size_t(kSftpWindow) : 4;
      if (failed || abort_ || inFlight.size() >= window) break;
      // Retries go first, so that the gaps in front of `written` fill before new offsets are
      // asked.
      if (!retry.empty()) {
        Ask a = retry.back();
        retry.pop_back();
        if (!ask(a)) break;
      } else if (!ended) {
        if (!ask(Ask{next, kSftpBlock})) break;
        next += kSftpBlock;
      } else {
        break;
      }
    }
    if (inFlight.empty() || broken_) break;
    Answer answer;
    Ask a{};
    if (!NextAnswer(inFlight, answer, a)) break;
    if (answer.type == kData) {
      std::string_view data;
      // An empty DATA, or one longer than was asked, cannot be placed, so it breaks the session.
      if (!Reader(answer.body).String(data) || data.empty() || data.size() > a.length) {
        Broke();
        break;
      }
      // A 32768-byte read at 0 that brings 20000 bytes queues a retry at offset 20000 for 12768
      // bytes.
      if (data.size() < a.length) retry.push_back(Ask{a.offset + data.size(), std::uint32_t(a.length - data.size())});
      early.emplace(a.offset, std::string(data));
    } else {
      std::uint32_t code = 0;
      if (!NoteStatus(answer, &code)) {
        failed = true;
      } else if (code == kStatusEof) {
        ended = true;
        // Reads past the end also get EOF, so the smallest EOF offset marks the end of the file.
        end = std::min(end, a.offset);
      } else {
        failed = true;
      }
    }
    // Writes what now follows on from what was written.
    for (auto e = early.begin(); e != early.end() && e->first == written; e = early.erase(e)) {
      if (std::fwrite(e->second.data(), 1, e->second.size(), local.f) != e->second.size()) {
        lastReply_ = Utf8ToUtf16(std::string("cannot write ") + localPath);
        failed = true;
        break;
      }
      written += e->second.size();
      if (progress) progress(std::int64_t(e->second.size()));
      // The limit is checked after each write, so the local file can hold up to one block past the
      // limit.
      if (downloadLimit_ > 0 && written > downloadLimit_) {
        overLimit_ = failed = true;
        lastReply_ = u"FAILURE";
        break;
      }
    }
    if (failed) {
      // Once failed, nothing more is sent, but the loop goes on until every answer in flight has
      // been collected.
      retry.clear();
    }
  }
  // A broken session can send no CLOSE; LocalFile's destructor closes the local file.
  if (broken_) return false;
  CloseHandle(handle);
  const bool closed = std::fclose(local.f) == 0;
  local.f = nullptr;
  if (abort_) {
    lastReply_ = u"Aborted";
    return false;
  }
  if (failed || !closed) return false;
  // Every byte before the end came: nothing waits behind a gap.
  if (!early.empty() || written != end) {
    lastReply_ = u"FAILURE";
    return false;
  }
  return !broken_;
}

bool SftpClient::Upload(const std::string& localPath, std::u16string_view remote, const Progress& progress) {
  abort_ = false;
  LocalFile local;
  local.f = std::fopen(localPath.c_str(), "rb");
  if (!local.f) {
    lastReply_ = Utf8ToUtf16(std::string("cannot read ") + localPath);
    return false;
  }
  std::string handle;
  if (!OpenHandle(remote, kOpenWriteCreateTruncate, handle)) return false;
  std::string handleField;
  PutString(handleField, handle);
  // Each id maps to the byte count it carried, which is reported to progress when its OK comes.
  std::map<std::uint32_t, std::uint32_t> inFlight;  // id -> bytes
  std::uint64_t offset = 0;
  bool failed = false, atEnd = false;
  std::unique_ptr<char[]> block(new char[kSftpBlock]);
  while (!broken_) {
    while (!failed && !atEnd && !abort_ && inFlight.size() < std::size_t(kSftpWindow)) {
      const std::size_t got = std::fread(block.get(), 1, kSftpBlock, local.f);
      // Zero bytes read means either the end of the file or a read error; ferror tells the two
      // apart.
      if (got == 0) {
        if (std::ferror(local.f)) {
          lastReply_ = Utf8ToUtf16(std::string("cannot read ") + localPath);
          failed = true;
        }
        atEnd = true;
        break;
      }
      std::string fields = handleField;
      PutU64(fields, offset);
      PutString(fields, std::string_view(block.get(), got));
      const std::uint32_t id = NextId();
      // A failed send has already marked the session broken, so the outer loop ends next.
      if (!SendRequest(kWrite, id, fields)) break;
      inFlight.emplace(id, std::uint32_t(got));
      offset += got;
    }
    if (inFlight.empty() || broken_) break;
    Answer answer;
    std::uint32_t bytes = 0;
    if (!NextAnswer(inFlight, answer, bytes)) break;
    if (!ExpectStatusOk(answer)) {
      failed = true;
      // A failed status stops new WRITEs; the loop goes on to collect the answers still in flight.
      continue;
    }
    if (progress) progress(std::int64_t(bytes));
  }
  // Only a usable session gets a CLOSE; the local file is closed by LocalFile in either case.
  if (broken_) return false;
  CloseHandle(handle);
  if (abort_) {
    lastReply_ = u"Aborted";
    return false;
  }
  return !failed && !broken_;
}

namespace {
std::string PathField(const std::string& encoded) {
  std::string fields;
  PutString(fields, encoded);
  return fields;
}
}  // namespace

bool SftpClient::MakeDirectory(std::u16string_view path) {
  std::string fields = PathField(EncodeName(path));
  // An empty attribute set, so the server chooses the new directory's mode.
  PutU32(fields, 0);
  Answer answer;
  return Call(kMkdir, fields, answer) && ExpectStatusOk(answer);
}

bool SftpClient::RemoveDirectory(std::u16string_view path) {
  Answer answer;
  return Call(kRmdir, PathField(EncodeName(path)), answer) && ExpectStatusOk(answer);
}

bool SftpClient::Remove(std::u16string_view path) {
  Answer answer;
  return Call(kRemove, PathField(EncodeName(path)), answer) && ExpectStatusOk(answer);
}

bool SftpClient::Rename(std::u16string_view from, std::u16string_view to) {
  std::string fields = PathField(EncodeName(from));
  PutString(fields, EncodeName(to));
  Answer answer;
  return Call(kRename, fields, answer) && ExpectStatusOk(answer);
}

bool SftpClient::PosixRename(std::u16string_view from, std::u16string_view to) {
  std::string fields;
  // An EXTENDED request carries the extension's name first, and its own fields after it.
  PutString(fields, "posix-rename@openssh.com");
  PutString(fields, EncodeName(from));
  PutString(fields, EncodeName(to));
  Answer answer;
  return Call(kExtended, fields, answer) && ExpectStatusOk(answer);
}

bool SftpClient::Offers(std::string_view extension) const {
  return std::find(extensions_.begin(), extensions_.end(), extension) != extensions_.end();
}

bool SftpClient::ChangeMode(std::u16string_view path, std::u16string_view modeText, std::uint32_t currentMode) {
  std::uint32_t mode = 0;
  // One to four octal digits are accepted; "755" gives 0755.
  if (modeText.empty() || modeText.size() > 4) return false;
  for (char16_t c : modeText) {
    if (c < u'0' || c > u'7') return false;
    mode = mode * 8 + std::uint32_t(c - u'0');
  }
  std::string fields = PathField(EncodeName(path));
  PutU32(fields, kAttrPermissions);
  // Bits above 07777 come from currentMode, so 0100644 with "755" sends 0100755.
  PutU32(fields, (currentMode & ~07777u) | (mode & 07777u));
  Answer answer;
  return Call(kSetstat, fields, answer) && ExpectStatusOk(answer);
}

}  // namespace kastrell
