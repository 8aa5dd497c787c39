// The socket service over POSIX sockets: non-blocking descriptors waited on
// with poll, beside an eventfd that Shutdown signals.
#pragma once
#include "platform/Sockets.h"

namespace kastrell {

class PosixSocketService final : public SocketService {
 public:
  bool Resolve(std::string_view host, std::uint32_t& ip, int& error) override;
  int ServicePort(std::string_view service) override;
  std::unique_ptr<StreamSocket> Connect(SocketAddress to, int& error) override;
  std::unique_ptr<SocketListener> Listen(std::uint32_t localIp, int& error) override;
};

// The message of a POSIX error number, of a resolver (getaddrinfo) error.
int SocketErrorMessage(int posixError);
int ResolverErrorMessage(int resolverError);

}  // namespace kastrell
