/*
 * Opens non-blocking IPv4 TCP sockets for the socket service and turns errno and resolver codes
 * into message ids. Each stream or listener owns a Descriptor that pairs its socket with an
 * eventfd. Wait polls both, so a Shutdown from another thread wakes any wait in progress and makes
 * later waits and transfers fail as interrupted. Connect returns before the handshake ends, and
 * the stream's first Wait completes it. Errors are kept per object and read back through Error().
 */
#include "platform/posix/PosixSockets.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

#include "platform/StringIds.h"

namespace kastrell {
namespace {

// Converts the host-order address and port to network order; FromSockaddr does the reverse.
sockaddr_in ToSockaddr(SocketAddress a) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(a.ip);
  sa.sin_port = htons(a.port);
  return sa;
}

SocketAddress FromSockaddr(const sockaddr_in& sa) { return {ntohl(sa.sin_addr.s_addr), ntohs(sa.sin_port)}; }

// A descriptor with its wake-up eventfd; both closed at the end.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd), wake_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
    if (wake_ >= 0) close(wake_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  int fd() const { return fd_; }
  bool down() const { return down_.load(std::memory_order_acquire); }

  // The eventfd is never drained, so once written it stays readable and every later Wait fails as
  // interrupted; shutdown also ends the connection at the socket level.
  void Shutdown() {
    down_.store(true, std::memory_order_release);
    const std::uint64_t one = 1;
    [[maybe_unused]] ssize_t n = write(wake_, &one, sizeof one);
    ::shutdown(fd_, SHUT_RDWR);
  }

  // Ready, TimedOut, or Failed with the error in `error`.
  WaitResult Wait(short events, int timeoutMs, int& error) {
    if (down()) {
      error = ids::kSocketInterrupted;
      return WaitResult::Failed;
    }
    // The eventfd sits beside the socket so that a Shutdown from another thread ends the poll at
    // once rather than after timeoutMs.
    pollfd p[2] = {{fd_, events, 0}, {wake_, POLLIN, 0}};
    int r;
    // A signal that interrupts poll restarts it with the full timeoutMs, unless a Shutdown has
    // begun.
    do {
      r = poll(p, 2, timeoutMs);
    } while (r < 0 && errno == EINTR && !down());
    if (r < 0) {
      error = SocketErrorMessage(errno);
      return WaitResult::Failed;
    }
    if (down() || (p[1].revents & POLLIN)) {
      error = ids::kSocketInterrupted;
      return WaitResult::Failed;
    }
    return r == 0 ? WaitResult::TimedOut : WaitResult::Ready;
  }

 private:
  int fd_;
  int wake_;
  std::atomic<bool> down_{false};
};

// Returns -1 with error set to a message id on failure; the descriptor is non-blocking and
// close-on-exec.
int NewSocket(int& error) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    error = SocketErrorMessage(errno);
    return -1;
  }
  // Linger a second on close, and allow a quick reuse of the local address.
  const linger l{1, 1};
  setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
  const int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  return fd;
}

// A connected or connecting stream. While connecting_ is set, any Wait polls for writability,
// which is when a non-blocking connect finishes, and then reads SO_ERROR for the connect's result.
class PosixStreamSocket final : public StreamSocket {
 public:
  PosixStreamSocket(int fd, bool connecting) : d_(fd), connecting_(connecting) {}

  WaitResult Wait(bool forWrite, int timeoutMs) override {
    const WaitResult r = d_.Wait(forWrite || connecting_ ? POLLOUT : POLLIN, timeoutMs, error_);
    if (r != WaitResult::Ready || !connecting_) return r;
    int so = 0;
    socklen_t len = sizeof so;
    if (getsockopt(d_.fd(), SOL_SOCKET, SO_ERROR, &so, &len) != 0) so = errno;
    if (so != 0) {
      error_ = SocketErrorMessage(so);
      return WaitResult::Failed;
    }
    connecting_ = false;
    // A read wait that follows a completed connect polls again with a fresh timeoutMs: Wait(false,
    // 5000) whose connect ends after 1 s may return as late as 6 s.
    return forWrite ? r : Wait(false, timeoutMs);
  }

  std::int64_t Send(const void* data, std::size_t size) override {
    if (d_.down()) return Fail(ids::kSocketInterrupted);
    // MSG_NOSIGNAL makes a closed peer give EPIPE, reported as reset, instead of raising SIGPIPE.
    // The count may be below size, and a full buffer fails as would-block, so callers Wait and
    // send the rest.
    const ssize_t n = ::send(d_.fd(), data, size, MSG_NOSIGNAL);
    if (n < 0) return Fail(SocketErrorMessage(errno));
    return n;
  }

  std::int64_t Receive(void* data, std::size_t size) override {
    if (d_.down()) return Fail(ids::kSocketInterrupted);
    const ssize_t n = ::recv(d_.fd(), data, size, 0);
    if (n < 0) return Fail(SocketErrorMessage(errno));
    return n;
  }

  // Half-closes the stream: the peer reads end of stream while receiving here goes on.
  void FinishSending() override { ::shutdown(d_.fd(), SHUT_WR); }
  void Shutdown() override { d_.Shutdown(); }
  SocketAddress Local() const override { return Name(getsockname); }
  SocketAddress Peer() const override { return Name(getpeername); }
  int Error() const override { return error_; }

 private:
  std::int64_t Fail(int error) {
    error_ = error;
    return -1;
  }
  // Takes getsockname or getpeername; a failed call yields a zeroed address.
  SocketAddress Name(int (*get)(int, sockaddr*, socklen_t*)) const {
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    if (get(d_.fd(), reinterpret_cast<sockaddr*>(&sa), &len) != 0) return {};
    return FromSockaddr(sa);
  }

  Descriptor d_;
  bool connecting_;
  // Stays -1 until an error is recorded; SocketErrorMessage also gives -1 for an errno it does not
  // map.
  int error_ = -1;
};

class PosixListener final : public SocketListener {
 public:
  explicit PosixListener(int fd) : d_(fd) {}
  SocketAddress Local() const override {
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    if (getsockname(d_.fd(), reinterpret_cast<sockaddr*>(&sa), &len) != 0) return {};
    return FromSockaddr(sa);
  }
  WaitResult Wait(int timeoutMs) override { return d_.Wait(POLLIN, timeoutMs, error_); }
  std::unique_ptr<StreamSocket> Accept() override {
    const int fd = accept4(d_.fd(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      error_ = SocketErrorMessage(errno);
      return nullptr;
    }
    // Accepted streams are already connected, so their first Wait runs no connect check.
    return std::make_unique<PosixStreamSocket>(fd, false);
  }
  void Shutdown() override { d_.Shutdown(); }
  int Error() const override { return error_; }

 private:
  Descriptor d_;
  int error_ = -1;
};

}  // namespace

// Returns -1 for any errno not listed. Where EAGAIN equals EWOULDBLOCK, it maps to would-block as
// well.
int SocketErrorMessage(int e) {
  switch (e) {
    case EINTR: return ids::kSocketInterrupted;
    case EINVAL: return ids::kSocketInvalidArgument;
    case EMFILE:
    case ENFILE: return ids::kSocketNoDescriptors;
    case EWOULDBLOCK: return ids::kSocketWouldBlock;
    case EINPROGRESS:
    case EALREADY: return ids::kSocketInProgress;
    case ENOTSOCK: return ids::kSocketNotASocket;
    case EPROTOTYPE: return ids::kSocketWrongProtocol;
    case EPROTONOSUPPORT: return ids::kSocketProtocolUnsupported;
    case ESOCKTNOSUPPORT:
    case EOPNOTSUPP: return ids::kSocketTypeUnsupported;
    case EAFNOSUPPORT: return ids::kSocketFamilyUnsupported;
    case EADDRINUSE: return ids::kSocketAddressInUse;
    case EADDRNOTAVAIL: return ids::kSocketAddressUnavailable;
    case ENETDOWN: return ids::kSocketNetworkDown;
    case ECONNABORTED: return ids::kSocketAborted;
    case ECONNRESET:
    case EPIPE: return ids::kSocketReset;
    case ENOBUFS:
    case ENOMEM: return ids::kSocketNoBuffers;
    case ENOTCONN: return ids::kSocketNotConnected;
    case ETIMEDOUT: return ids::kSocketTimedOut;
    case ECONNREFUSED: return ids::kSocketRefused;
    case EHOSTDOWN: return ids::kSocketHostDown;
    case EHOSTUNREACH:
    case ENETUNREACH: return ids::kSocketHostUnreachable;
    default: return -1;
  }
}

int ResolverErrorMessage(int e) {
  switch (e) {
    case EAI_NONAME: return ids::kSocketHostNotFound;
    case EAI_AGAIN: return ids::kSocketTryAgain;
    case EAI_FAIL: return ids::kSocketNonRecoverable;
#ifdef EAI_NODATA
    case EAI_NODATA: return ids::kSocketNoData;
#endif
    case EAI_MEMORY: return ids::kSocketNoBuffers;
    // Unknown resolver codes fall back to host not found rather than -1, so a failed lookup always
    // carries a message.
    default: return ids::kSocketHostNotFound;
  }
}

bool PosixSocketService::Resolve(std::string_view host, std::uint32_t& ip, int& error) {
  // A host that ParseIpv4 accepts is used as is, without a lookup.
  if (ParseIpv4(host, ip)) return true;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const int r = getaddrinfo(std::string(host).c_str(), nullptr, &hints, &found);
  if (r != 0 || !found) {
    error = r == EAI_SYSTEM ? SocketErrorMessage(errno) : ResolverErrorMessage(r);
    if (found) freeaddrinfo(found);
    return false;
  }
  // Only the first result is used, converted to host byte order.
  ip = ntohl(reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr);
  freeaddrinfo(found);
  return true;
}

// Looks up the TCP port of a service name through the reentrant call with a 1024-byte work buffer;
// 0 means unknown or failed.
int PosixSocketService::ServicePort(std::string_view service) {
  servent buf{};
  servent* found = nullptr;
  char text[1024];
  if (getservbyname_r(std::string(service).c_str(), "tcp", &buf, text, sizeof text, &found) != 0 || !found)
    return 0;
  // s_port holds the port in network order inside an int, so it is narrowed to 16 bits before
  // ntohs.
  return ntohs(std::uint16_t(found->s_port));
}

std::unique_ptr<StreamSocket> PosixSocketService::Connect(SocketAddress to, int& error) {
  const int fd = NewSocket(error);
  if (fd < 0) return nullptr;
  const sockaddr_in sa = ToSockaddr(to);
  // EINPROGRESS is the normal result for a non-blocking socket; the handshake's outcome is read in
  // the stream's first Wait.
  if (connect(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0 && errno != EINPROGRESS) {
    error = SocketErrorMessage(errno);
    close(fd);
    return nullptr;
  }
  // Requests are small and each waits for its answer (FTP commands, SSH
  // packets, pipelined SFTP reads): sent at once, not held back for the
  // previous segment's acknowledgement.
  const int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  return std::make_unique<PosixStreamSocket>(fd, true);
}

std::unique_ptr<SocketListener> PosixSocketService::Listen(std::uint32_t localIp, int& error) {
  const int fd = NewSocket(error);
  if (fd < 0) return nullptr;
  const sockaddr_in sa = ToSockaddr({localIp, 0});
  // Port 0 lets the kernel pick a free port, which Local() then reports; the listen backlog is 1.
  if (bind(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0 || listen(fd, 1) != 0) {
    error = SocketErrorMessage(errno);
    close(fd);
    return nullptr;
  }
  return std::make_unique<PosixListener>(fd);
}

}  // namespace kastrell
