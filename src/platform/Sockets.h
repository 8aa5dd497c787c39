// TCP over IPv4 as the remote-file sessions see it: name resolution,
// connections and listeners whose every wait has a time-out, and a shutdown
// that any thread may call to make a blocked wait return at once. Failures
// are told as the string-table number of their message (-1: none).
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace kastrell {

struct SocketAddress {
  std::uint32_t ip = 0;  // host byte order
  std::uint16_t port = 0;
  friend bool operator==(const SocketAddress&, const SocketAddress&) = default;
};

// "a.b.c.d".
std::string FormatIpv4(std::uint32_t ip);
// A dotted IPv4 address; false for anything else.
bool ParseIpv4(std::string_view text, std::uint32_t& ip);

enum class WaitResult { Ready, TimedOut, Failed };

class StreamSocket {
 public:
  virtual ~StreamSocket() = default;
  // Waits until the socket can be read (data, or the peer closed) or, with
  // forWrite, written; a new connection completes in its first write wait.
  // timeoutMs < 0 waits without limit (a shutdown still ends it).
  virtual WaitResult Wait(bool forWrite, int timeoutMs) = 0;
  // The bytes sent or received, without waiting once Wait said Ready; 0 from
  // Receive means that the peer closed; -1 a failure (Error()).
  virtual std::int64_t Send(const void* data, std::size_t size) = 0;
  virtual std::int64_t Receive(void* data, std::size_t size) = 0;
  // Sends the end of the data (a half close) after what is queued; the peer
  // then sees the end and closes.
  virtual void FinishSending() = 0;
  // Callable from any thread: every wait and call on the socket fails from
  // now on, at once.
  virtual void Shutdown() = 0;
  virtual SocketAddress Local() const = 0;
  virtual SocketAddress Peer() const = 0;
  virtual int Error() const = 0;
};

class SocketListener {
 public:
  virtual ~SocketListener() = default;
  virtual SocketAddress Local() const = 0;
  // Waits for a connection to accept.
  virtual WaitResult Wait(int timeoutMs) = 0;
  // The waiting connection; null on failure (Error()).
  virtual std::unique_ptr<StreamSocket> Accept() = 0;
  virtual void Shutdown() = 0;
  virtual int Error() const = 0;
};

class SocketService {
 public:
  virtual ~SocketService() = default;
  // A dotted address or a name resolved by the system.
  virtual bool Resolve(std::string_view host, std::uint32_t& ip, int& error) = 0;
  // The port of a named TCP service ("ftp"); 0 when unknown.
  virtual int ServicePort(std::string_view service) = 0;
  // Starts a connection; it completes in the socket's first write wait.
  virtual std::unique_ptr<StreamSocket> Connect(SocketAddress to, int& error) = 0;
  // A listener on `localIp` and a port the system chooses, backlog 1.
  virtual std::unique_ptr<SocketListener> Listen(std::uint32_t localIp, int& error) = 0;
};

}  // namespace kastrell
