// A socket service that plays a scripted server, for tests of the sessions
// without a network. The control connection answers each command line the
// client sends with the next reply of the script (the first is the
// greeting); data connections are queued by port with the bytes they
// deliver. Everything the client sends is recorded. No call blocks: a wait
// for a reply the script does not give returns TimedOut at once, as a silent
// server would after the wait.
#pragma once
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Sockets.h"

namespace kastrell {

class ScriptedSocketService final : public SocketService {
 public:
  ScriptedSocketService();
  ~ScriptedSocketService() override;

  // A reply that never comes: the client's wait times out.
  static constexpr const char* kSilence = "\x01silence";

  struct DataPeer {
    std::string toClient;   // sent, then the connection closes
    std::string fromClient; // what the client sent (uploads)
    bool silent = false;    // sends nothing and never closes
  };

  // The control server at `address`: greeting first, then one reply per
  // command line. A reply may hold several lines ("150 ...\r\n226 ...\r\n").
  void Serve(SocketAddress address, std::vector<std::string> replies);
  // A data connection the client makes to `port` (passive), or that the
  // server makes to the client's listener (port 0: active).
  void AddData(std::uint16_t port, std::string toClient, bool silent = false);
  // How long a wait for a silent peer really blocks (a Shutdown ends it at
  // once); 0, the default, returns TimedOut at once.
  void SetSilentWaitMs(int ms);
  // Hosts that resolve ("ftp.example" → 10.0.0.1); dotted addresses always do.
  void AddHost(std::string name, std::uint32_t ip);

  // What happened, for the test to check.
  std::vector<std::string> Commands() const;
  std::vector<SocketAddress> Connections() const;
  std::vector<std::string> Uploads() const;
  // Bytes the client sent that were not whole command lines.
  std::string Unfinished() const;

  bool Resolve(std::string_view host, std::uint32_t& ip, int& error) override;
  int ServicePort(std::string_view service) override;
  std::unique_ptr<StreamSocket> Connect(SocketAddress to, int& error) override;
  std::unique_ptr<SocketListener> Listen(std::uint32_t localIp, int& error) override;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace kastrell
