/*
 * Links copies of the program on Linux so that only one of them runs as the main instance. That
 * copy holds an flock on a lock file, and a Unix stream socket in the same private folder carries
 * commands to it from later copies. Listen takes the marker that TryAcquire returns, binds the
 * socket and wraps it in a PosixCommandListener. The caller polls that listener, which accepts
 * connections, splits each byte stream into length-prefixed frames and collects commands. Send is
 * the other end: it sends a greeting frame (which may carry an activation token), then one frame
 * per command, and waits for a one-byte answer after each. Both ends refuse a peer whose effective
 * uid differs from their own.
 */
#include "platform/posix/PosixInstanceLink.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <thread>

#include "platform/Path.h"
#include "platform/SystemInfo.h"
#include "platform/Utf.h"

namespace kastrell {

namespace {

using Clock = std::chrono::steady_clock;

// PlaceIn joins these names to the chosen folder.
constexpr std::string_view kLockName = "instance.lock";
constexpr std::string_view kSocketName = "commands.socket";
// Accept closes any connection that arrives while this many are open.
constexpr std::size_t kMaxConnections = 32;
// A sender writes all its commands at once; one that sits silent this long is gone.
constexpr auto kIdleLimit = std::chrono::seconds(10);
// An activation token is a short printable word; anything else is dropped.
constexpr std::size_t kMaxTokenBytes = 4096;

// Builds "what: reason" from strerror; failed system calls in this file report their errors in
// this form.
std::string SystemText(const std::string& what, int code) { return what + ": " + std::strerror(code); }

// Counts one byte between the folder and the socket name for the separator. The limit
// kMaxSocketPathBytes already leaves room for sun_path's terminating NUL.
bool FitsSocketPath(const std::string& folder) {
  return folder.size() + 1 + kSocketName.size() <= kMaxSocketPathBytes;
}

LinkPlace PlaceIn(std::string folder) {
  LinkPlace p;
  p.lockPath = path::Join(folder, kLockName);
  p.socketPath = path::Join(folder, kSocketName);
  p.folder = std::move(folder);
  return p;
}

// Owns one descriptor (-1 means none) and closes it when destroyed unless Release hands it on. The
// early returns in TryAcquire, Listen and Send rely on this to close their descriptors.
class FdGuard {
 public:
  explicit FdGuard(int fd = -1) : fd_(fd) {}
  ~FdGuard() {
    if (fd_ >= 0) ::close(fd_);
  }
  FdGuard(const FdGuard&) = delete;
  FdGuard& operator=(const FdGuard&) = delete;
  int Get() const { return fd_; }
  int Release() {
    int f = fd_;
    fd_ = -1;
    return f;
  }
  // Closes the descriptor it still holds before adopting the new one.
  void Reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

// SO_PEERCRED gives the credentials of the process at the other end of a connected Unix socket. A
// failed call or a short structure counts as another user, so any doubt refuses.
bool PeerIsThisUser(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred) return false;
  return cred.uid == ::geteuid();
}

// The scratch buffer has one UTF-16 unit per input byte, which is always enough: no UTF-8 sequence
// yields more units than it has bytes. Only the success flag is used.
bool ValidUtf8(std::string_view s) {
  std::u16string units(s.size(), u'\0');
  std::size_t written = 0;
  return Utf8ToUtf16(s.data(), s.size(), units.data(), true, written);
}

// Accepts only bytes from 0x21 to 0x7E, so spaces and control bytes are refused. An empty token
// passes.
bool ValidToken(std::string_view t) {
  if (t.size() > kMaxTokenBytes) return false;
  for (char c : t) {
    if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7F) return false;
  }
  return true;
}

// Decodes a little-endian length; the caller makes sure four bytes are present. For example, bytes
// 01 02 00 00 give 0x0201, which is 513.
std::uint32_t FrameLength(const char* p) {
  const auto* b = reinterpret_cast<const unsigned char*>(p);
  return std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 | std::uint32_t(b[3]) << 24;
}

// A path of at most 107 bytes copied into the zeroed 108-byte sun_path always leaves a NUL after
// it.
bool FillAddress(const std::string& socketPath, sockaddr_un& addr) {
  if (socketPath.size() > kMaxSocketPathBytes) return false;
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, socketPath.data(), socketPath.size());
  return true;
}

// Keeps the flocked lock file open; the lock lasts as long as this descriptor is open.
class PosixMarker final : public InstanceMarker {
 public:
  explicit PosixMarker(int fd) : fd_(fd) {}
  ~PosixMarker() override { ::close(fd_); }

 private:
  int fd_;
};

class PosixCommandListener final : public CommandListener {
 public:
  PosixCommandListener(int listenFd, int epollFd, std::string socketPath)
      : listen_(listenFd), epoll_(epollFd), socketPath_(std::move(socketPath)) {}
  ~PosixCommandListener() override {
    for (auto& [fd, c] : connections_) ::close(fd);
    ::close(epoll_);
    ::close(listen_);
    // Only the holder of the marker listens, so the name is still ours.
    ::unlink(socketPath_.c_str());
  }

  int WaitDescriptor() const override { return epoll_; }
  bool HasConnections() const override { return !connections_.empty(); }

  void Poll(std::vector<ReceivedCommand>& out) override {
    epoll_event events[16];
    // Each round drains what it is told about; a few rounds keep a busy
    // sender from holding the user interface.
    for (int round = 0; round < 8; ++round) {
      // A timeout of 0 returns at once, and a count of zero or an error ends the rounds.
      int n = ::epoll_wait(epoll_, events, 16, 0);
      if (n <= 0) break;
      for (int i = 0; i < n; ++i) {
        // Readiness on the listening socket means connections are waiting; every other descriptor
        // carries client data.
        if (events[i].data.fd == listen_) Accept();
        else Service(events[i].data.fd, out);
      }
    }
    CloseIdle();
  }

 private:
  // id tags the commands from this connection; in holds bytes not yet formed into a whole frame;
  // last is when data last arrived, which CloseIdle checks.
  struct Connection {
    std::uint64_t id = 0;
    std::string in;
    bool greeted = false;
    std::string token;
    Clock::time_point last;
  };

  // The listening socket is non-blocking, so the loop ends once accept4 has no connection left to
  // give. Accepted sockets are non-blocking too, which lets Service's recv loop stop when no data
  // is left.
  void Accept() {
    for (;;) {
      int fd = ::accept4(listen_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd < 0) return;
      // The socket's folder keeps other users out; the credentials decide even
      // where the modes were opened up.
      if (!PeerIsThisUser(fd) || connections_.size() >= kMaxConnections) {
        ::close(fd);
        continue;
      }
      epoll_event ev{};
      ev.events = EPOLLIN;
      ev.data.fd = fd;
      if (::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &ev) != 0) {
        ::close(fd);
        continue;
      }
      // The map is keyed by descriptor. Close erases the entry, so a descriptor number the kernel
      // reuses starts a fresh Connection.
      Connection& c = connections_[fd];
      c.id = nextId_++;
      c.last = Clock::now();
    }
  }

  // Removes the descriptor from epoll before closing it and then erases its state. Any Connection
  // reference held by a caller dangles afterwards, which is why TakeFrames returns false at once.
  void Close(int fd) {
    ::epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
    ::close(fd);
    connections_.erase(fd);
  }

  // MSG_NOSIGNAL stops a vanished peer from raising SIGPIPE. The result is false when the byte was
  // not sent, including when the send buffer is full.
  bool Reply(int fd, char answer) { return ::send(fd, &answer, 1, MSG_NOSIGNAL | MSG_DONTWAIT) == 1; }

  void Service(int fd, std::vector<ReceivedCommand>& out) {
    auto it = connections_.find(fd);
    if (it == connections_.end()) return;
    Connection& c = it->second;
    char buffer[16384];
    bool ended = false;
    for (;;) {
      ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
      if (got > 0) {
        c.in.append(buffer, std::size_t(got));
        c.last = Clock::now();
        if (!TakeFrames(fd, c, out)) return;  // closed
        continue;
      }
      if (got < 0 && errno == EINTR) continue;
      // The connection has ended when the peer closed it (got is 0) or on any error other than
      // "would block". errno is only consulted when got is negative.
      ended = got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
      break;
    }
    if (ended) Close(fd);
  }

  // Handles the complete frames in c.in; false when the connection was closed.
  bool TakeFrames(int fd, Connection& c, std::vector<ReceivedCommand>& out) {
    // at walks over the whole frames; the consumed prefix is erased once at the end, not once per
    // frame.
    std::size_t at = 0;
    while (c.in.size() - at >= 4) {
      std::uint32_t n = FrameLength(c.in.data() + at);
      // A zero or oversized length closes the connection without any answer.
      if (n == 0 || n > kMaxLinkFrameBytes) {
        Close(fd);
        return false;
      }
      // With an incomplete frame, the header stays in c.in until more bytes arrive.
      if (c.in.size() - at - 4 < n) break;
      std::string_view payload(c.in.data() + at + 4, n);
      at += 4 + n;
      if (!c.greeted) {
        // Only two greetings are accepted: exactly kLinkGreeting, or kLinkGreeting followed by
        // '\n' and a token. When starts_with holds but the payload is not equal, it is longer than
        // the greeting, so the index is in range.
        bool ok = payload == kLinkGreeting ||
                  (payload.starts_with(kLinkGreeting) && payload[kLinkGreeting.size()] == '\n');
        if (!ok) {
          Reply(fd, kLinkRefused);
          Close(fd);
          return false;
        }
        c.greeted = true;
        // For a bare greeting the substr is empty. A token that fails ValidToken is dropped, but
        // the greeting is still acknowledged.
        std::string_view token = payload.substr(std::min(payload.size(), kLinkGreeting.size() + 1));
        if (ValidToken(token)) c.token = std::string(token);
      } else if (!ValidUtf8(payload)) {
        if (!Reply(fd, kLinkRefused)) {
          Close(fd);
          return false;
        }
        continue;
      } else {
        out.push_back(ReceivedCommand{c.id, std::string(payload), c.token});
      }
      // Each accepted greeting and command gets kLinkAck; Send waits for it before writing the
      // next frame.
      if (!Reply(fd, kLinkAck)) {
        Close(fd);
        return false;
      }
    }
    c.in.erase(0, at);
    return true;
  }

  // Idle descriptors are collected first because Close erases entries from the map being walked.
  void CloseIdle() {
    Clock::time_point now = Clock::now();
    std::vector<int> idle;
    for (auto& [fd, c] : connections_) {
      if (now - c.last > kIdleLimit) idle.push_back(fd);
    }
    for (int fd : idle) Close(fd);
  }

  int listen_;
  int epoll_;
  std::string socketPath_;
  std::map<int, Connection> connections_;
  std::uint64_t nextId_ = 1;
};

// Waits until fd is ready for `events` or the deadline passes.
bool WaitFor(int fd, short events, Clock::time_point deadline) {
  // The time left is worked out again on each pass, so an EINTR does not stretch the deadline.
  // Past the deadline, poll runs with 0 and checks once.
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left < 0) left = 0;
    pollfd p{fd, events, 0};
    int r = ::poll(&p, 1, int(left));
    // Any returned event counts, including a hang-up or an error; the following send or recv then
    // reports it.
    if (r > 0) return true;
    if (r == 0) return false;
    if (errno != EINTR) return false;
  }
}

enum class Io { Ok, TimedOut, Closed, Failed };

// The client socket is non-blocking, so a full send buffer waits for POLLOUT until the deadline.
Io WriteAll(int fd, std::string_view bytes, Clock::time_point deadline) {
  while (!bytes.empty()) {
    ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n > 0) {
      bytes.remove_prefix(std::size_t(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!WaitFor(fd, POLLOUT, deadline)) return Io::TimedOut;
      continue;
    }
    // A peer that went away is reported as Closed, which Send treats as a refusal.
    return errno == EPIPE || errno == ECONNRESET ? Io::Closed : Io::Failed;
  }
  return Io::Ok;
}

Io ReadAnswer(int fd, char& answer, Clock::time_point deadline) {
  for (;;) {
    ssize_t n = ::recv(fd, &answer, 1, 0);
    if (n == 1) return Io::Ok;
    if (n == 0) return Io::Closed;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (!WaitFor(fd, POLLIN, deadline)) return Io::TimedOut;
      continue;
    }
    return errno == ECONNRESET ? Io::Closed : Io::Failed;
  }
}

}  // namespace

// The length goes first, least significant byte first. For example, "abc" becomes 03 00 00 00
// followed by the bytes of abc.
std::string LinkFrame(std::string_view payload) {
  std::string frame(4, '\0');
  std::uint32_t n = std::uint32_t(payload.size());
  for (int i = 0; i < 4; ++i) frame[std::size_t(i)] = char((n >> (8 * i)) & 0xFF);
  frame.append(payload);
  return frame;
}

// The runtime folder is only used when stat (which follows links) shows a folder owned by this
// uid. For example, uid 1000 with neither variable usable gets /tmp/kastrell-1000.
LinkPlace ChooseLinkPlace(SystemInfo& system) {
  uid_t uid = ::geteuid();
  if (std::optional<std::string> runtime = system.GetEnv("XDG_RUNTIME_DIR"); runtime && path::IsAbsolute(*runtime)) {
    struct stat st {};
    if (::stat(runtime->c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == uid) {
      std::string folder = path::Join(*runtime, "kastrell");
      if (FitsSocketPath(folder)) return PlaceIn(std::move(folder));
    }
  }
  std::string name = "kastrell-" + std::to_string(uid);
  if (std::optional<std::string> tmp = system.GetEnv("TMPDIR"); tmp && path::IsAbsolute(*tmp)) {
    std::string folder = path::Join(*tmp, name);
    if (FitsSocketPath(folder)) return PlaceIn(std::move(folder));
  }
  return PlaceIn("/tmp/" + name);
}

// Because of lstat, a link at the name fails the folder check even when it points at a folder.
// chmod runs only when group or other bits are set.
std::string PrepareLinkFolder(const std::string& folder) {
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return SystemText(folder, errno);
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0) return SystemText(folder, errno);
  if (!S_ISDIR(st.st_mode)) return folder + ": not a folder";
  if (st.st_uid != ::geteuid()) return folder + ": the folder belongs to another user";
  if ((st.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) return SystemText(folder, errno);
  return {};
}

// O_NOFOLLOW makes open fail when the lock path is a link. When EWOULDBLOCK shows that another
// copy holds the lock, the call returns null with an empty error; any other failure fills in the
// error.
std::unique_ptr<InstanceMarker> PosixInstanceLink::TryAcquire(std::string& error) {
  error = PrepareLinkFolder(place_.folder);
  if (!error.empty()) return nullptr;
  int fd = ::open(place_.lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    error = SystemText(place_.lockPath, errno);
    return nullptr;
  }
  FdGuard guard(fd);
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) error = SystemText(place_.lockPath, errno);
    return nullptr;
  }
  // The holder's process id, for a person looking; nothing reads it.
  std::string pid = std::to_string(::getpid()) + "\n";
  // The lock file is emptied, then rewritten from offset 0; failures here are ignored.
  if (::ftruncate(fd, 0) == 0) (void)!::pwrite(fd, pid.data(), pid.size(), 0);
  return std::make_unique<PosixMarker>(guard.Release());
}

std::unique_ptr<CommandListener> PosixInstanceLink::Listen(const InstanceMarker&, std::string& error) {
  sockaddr_un addr{};
  if (!FillAddress(place_.socketPath, addr)) {
    error = place_.socketPath + ": the path is too long for a socket";
    return nullptr;
  }
  // Non-blocking, so that Accept's loop stops when no connections are pending.
  FdGuard fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (fd.Get() < 0) {
    error = SystemText("socket", errno);
    return nullptr;
  }
  // The marker is ours, so whatever is at the name was left by a copy that died.
  ::unlink(place_.socketPath.c_str());
  if (::bind(fd.Get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    error = SystemText(place_.socketPath, errno);
    return nullptr;
  }
  // The folder already keeps others out; the socket itself says the same.
  ::chmod(place_.socketPath.c_str(), 0600);
  if (::listen(fd.Get(), 16) != 0) {
    error = SystemText(place_.socketPath, errno);
    ::unlink(place_.socketPath.c_str());
    return nullptr;
  }
  // The epoll descriptor starts out watching only the listening socket; Accept adds each
  // connection. WaitDescriptor hands this one descriptor to callers to wait on.
  FdGuard ep(::epoll_create1(EPOLL_CLOEXEC));
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.fd = fd.Get();
  if (ep.Get() < 0 || ::epoll_ctl(ep.Get(), EPOLL_CTL_ADD, fd.Get(), &ev) != 0) {
    error = SystemText("epoll", errno);
    ::unlink(place_.socketPath.c_str());
    return nullptr;
  }
  // The listener now owns both descriptors and unlinks the socket when it is destroyed.
  return std::make_unique<PosixCommandListener>(fd.Release(), ep.Release(), place_.socketPath);
}

LinkSendResult PosixInstanceLink::Send(const std::vector<std::string>& commands, const std::string& activationToken,
                                       const LinkSendOptions& options, std::string& error) {
  std::string greeting(kLinkGreeting);
  if (!activationToken.empty() && ValidToken(activationToken)) greeting += "\n" + activationToken;
  // All frames are built before connecting, so an empty or oversized command fails without
  // touching the socket. A token that fails ValidToken is left out silently.
  std::vector<std::string> frames{LinkFrame(greeting)};
  for (const std::string& c : commands) {
    if (c.empty() || c.size() > kMaxLinkFrameBytes) {
      error = "a command is longer than " + std::to_string(kMaxLinkFrameBytes) + " bytes";
      return LinkSendResult::Failed;
    }
    frames.push_back(LinkFrame(c));
  }
  sockaddr_un addr{};
  if (!FillAddress(place_.socketPath, addr)) {
    error = place_.socketPath + ": the path is too long for a socket";
    return LinkSendResult::Failed;
  }
  FdGuard fd;
  // The wait comes only between attempts. With attempts of 0 or less, nothing is tried and the
  // result is NoListener.
  for (int attempt = 0; attempt < options.attempts; ++attempt) {
    if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(options.intervalMs));
    FdGuard s(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (s.Get() < 0) {
      error = SystemText("socket", errno);
      return LinkSendResult::Failed;
    }
    if (::connect(s.Get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) {
      fd.Reset(s.Release());
      break;
    }
    error = SystemText(place_.socketPath, errno);
  }
  if (fd.Get() < 0) return LinkSendResult::NoListener;
  // A successful connect clears the messages left by earlier failed attempts.
  error.clear();
  // The commands name the user's files: they go only to a copy of this user.
  if (!PeerIsThisUser(fd.Get())) {
    error = place_.socketPath + ": the listening process belongs to another user";
    return LinkSendResult::Refused;
  }
  for (const std::string& frame : frames) {
    // Each frame gets its own deadline, which covers both its write and its answer. For example,
    // with timeoutMs 500 and three commands, each of the four frames has 500 ms.
    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(options.timeoutMs);
    Io io = WriteAll(fd.Get(), frame, deadline);
    char answer = 0;
    if (io == Io::Ok) io = ReadAnswer(fd.Get(), answer, deadline);
    if (io == Io::TimedOut) {
      error = "no acknowledgement within " + std::to_string(options.timeoutMs) + " ms";
      return LinkSendResult::TimedOut;
    }
    // The listener closes the connection on a bad greeting or a bad length, and answers
    // kLinkRefused to invalid UTF-8; Send reports both as Refused.
    if (io == Io::Closed || (io == Io::Ok && answer != kLinkAck)) {
      error = "the running copy refused the command";
      return LinkSendResult::Refused;
    }
    if (io == Io::Failed) {
      error = SystemText(place_.socketPath, errno);
      return LinkSendResult::Failed;
    }
  }
  return LinkSendResult::Delivered;
}

}  // namespace kastrell
