/*
 * Simulates a line-based server for tests over one State shared by the service and every socket
 * and listener it makes. A control connection answers each complete CRLF-terminated command with
 * the next scripted reply. Other connections, and accepts on a listener, take DataPeers queued per
 * port, with port 0 serving listeners. The commands, every connect attempt and the bytes sent to
 * data peers are recorded under the State mutex.
 */
#include "platform/headless/ScriptedSockets.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>

#include "platform/StringIds.h"

namespace kastrell {

struct ScriptedSocketService::State {
  mutable std::mutex mutex;
  SocketAddress control;
  std::deque<std::string> replies;
  // Queued data peers by port; port 0 is the queue ScriptedListener accepts from.
  std::map<std::uint16_t, std::deque<std::shared_ptr<DataPeer>>> data;
  // Peers handed out, kept so that Uploads can read what the client sent them.
  std::vector<std::shared_ptr<DataPeer>> used;
  std::map<std::string, std::uint32_t> hosts;
  std::vector<std::string> commands;
  std::vector<SocketAddress> connections;
  std::string pending;  // the client's unfinished command line
  std::uint16_t nextPort = 40000;
  // How long a read Wait blocks with nothing to read; 0 makes it time out at once.
  int silentWaitMs = 0;
};

namespace {

constexpr std::uint32_t kClientIp = 0x7F000001;

class ScriptedSocket final : public StreamSocket {
 public:
  using State = ScriptedSocketService::State;
  ScriptedSocket(std::shared_ptr<State> state, SocketAddress peer, std::shared_ptr<ScriptedSocketService::DataPeer> data)
      : state_(std::move(state)), peer_(peer), data_(std::move(data)) {
    if (data_) {
      inbox_ = data_->toClient;
      // A data peer's bytes are all available at once; unless the peer is silent, it then reads as
      // closed, so Receive returns 0 once they are consumed.
      closed_ = !data_->silent;
    } else {
      // The control connection receives the first reply, the greeting, before sending anything.
      NextReply();
    }
  }

  WaitResult Wait(bool forWrite, int timeoutMs) override {
    if (down_) return Fail();
    // Writing is always ready; reading is ready when bytes wait or the stream is closed, so
    // Receive can report the end.
    if (forWrite || !inbox_.empty() || closed_) return WaitResult::Ready;
    int block;
    {
      std::lock_guard<std::mutex> lock(state_->mutex);
      block = state_->silentWaitMs;
    }
    // A negative timeout waits the full silentWaitMs; a silentWaitMs of 500 with a timeout of 100
    // waits 100.
    if (timeoutMs >= 0) block = std::min(block, timeoutMs);
    std::unique_lock<std::mutex> lock(wakeMutex_);
    // Ends early only when Shutdown is called from another thread.
    wake_.wait_for(lock, std::chrono::milliseconds(block), [this] { return down_.load(); });
    return down_ ? Fail() : WaitResult::TimedOut;
  }

  std::int64_t Send(const void* bytes, std::size_t size) override {
    if (down_) return Fail(), -1;
    const std::string text(static_cast<const char*>(bytes), size);
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (data_) {
      data_->fromClient += text;
      return std::int64_t(size);
    }
    state_->pending += text;
    std::size_t eol;
    // Each whole line is recorded without its CRLF and answered: after "USER a\r\nPA", one command
    // is recorded, one reply is queued and "PA" stays pending.
    while ((eol = state_->pending.find("\r\n")) != std::string::npos) {
      state_->commands.push_back(state_->pending.substr(0, eol));
      state_->pending.erase(0, eol + 2);
      NextReplyLocked();
    }
    return std::int64_t(size);
  }

  std::int64_t Receive(void* bytes, std::size_t size) override {
    if (down_) return Fail(), -1;
    if (inbox_.empty()) {
      // End of stream when closed; otherwise a would-block error, as a nonblocking socket gives.
      if (closed_) return 0;
      error_ = ids::kSocketWouldBlock;
      return -1;
    }
    const std::size_t n = std::min(size, inbox_.size());
    std::copy_n(inbox_.data(), n, static_cast<char*>(bytes));
    inbox_.erase(0, n);
    return std::int64_t(n);
  }

  void FinishSending() override {}
  void Shutdown() override {
    // Setting down_ under wakeMutex_ keeps a Wait from missing the notify between its check and
    // its sleep.
    std::lock_guard<std::mutex> lock(wakeMutex_);
    down_ = true;
    wake_.notify_all();
  }
  SocketAddress Local() const override { return {kClientIp, 50000}; }
  SocketAddress Peer() const override { return peer_; }
  int Error() const override { return error_; }

 private:
  WaitResult Fail() {
    error_ = ids::kSocketInterrupted;
    return WaitResult::Failed;
  }
  void NextReply() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    NextReplyLocked();
  }
  void NextReplyLocked() {
    if (state_->replies.empty()) {
      closed_ = true;  // the script is over: the server hangs up
      return;
    }
    std::string reply = std::move(state_->replies.front());
    state_->replies.pop_front();
    if (reply == ScriptedSocketService::kSilence) {
      // The silence marker stays at the front, so this command and every later one get no reply
      // and the connection stays open.
      state_->replies.push_front(reply);  // silent from here on
      return;
    }
    inbox_ += reply;
  }

  std::shared_ptr<State> state_;
  SocketAddress peer_;
  std::shared_ptr<ScriptedSocketService::DataPeer> data_;
  std::string inbox_;
  bool closed_ = false;
  std::atomic<bool> down_{false};
  std::mutex wakeMutex_;
  std::condition_variable wake_;
  int error_ = -1;
};

class ScriptedListener final : public SocketListener {
 public:
  ScriptedListener(std::shared_ptr<ScriptedSocketService::State> state, SocketAddress local)
      : state_(std::move(state)), local_(local) {}
  SocketAddress Local() const override { return local_; }
  WaitResult Wait(int) override {
    if (down_) return WaitResult::Failed;
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->data[0].empty() ? WaitResult::TimedOut : WaitResult::Ready;
  }
  std::unique_ptr<StreamSocket> Accept() override {
    std::shared_ptr<ScriptedSocketService::DataPeer> peer;
    {
      std::lock_guard<std::mutex> lock(state_->mutex);
      auto& queue = state_->data[0];
      if (queue.empty() || down_) return nullptr;
      peer = queue.front();
      queue.pop_front();
      state_->used.push_back(peer);
    }
    // The accepted peer appears to come from the control host's port 20.
    return std::make_unique<ScriptedSocket>(state_, SocketAddress{state_->control.ip, 20}, peer);
  }
  void Shutdown() override { down_ = true; }
  int Error() const override { return ids::kSocketInterrupted; }

 private:
  std::shared_ptr<ScriptedSocketService::State> state_;
  SocketAddress local_;
  std::atomic<bool> down_{false};
};

}  // namespace

ScriptedSocketService::ScriptedSocketService() : state_(std::make_shared<State>()) {}
ScriptedSocketService::~ScriptedSocketService() = default;

void ScriptedSocketService::Serve(SocketAddress address, std::vector<std::string> replies) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->control = address;
  state_->replies.assign(replies.begin(), replies.end());
}

void ScriptedSocketService::AddData(std::uint16_t port, std::string toClient, bool silent) {
  auto peer = std::make_shared<DataPeer>();
  peer->toClient = std::move(toClient);
  peer->silent = silent;
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->data[port].push_back(std::move(peer));
}

void ScriptedSocketService::SetSilentWaitMs(int ms) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->silentWaitMs = ms;
}

void ScriptedSocketService::AddHost(std::string name, std::uint32_t ip) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->hosts[std::move(name)] = ip;
}

std::vector<std::string> ScriptedSocketService::Commands() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->commands;
}

std::vector<SocketAddress> ScriptedSocketService::Connections() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->connections;
}

std::vector<std::string> ScriptedSocketService::Uploads() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  std::vector<std::string> out;
  for (const auto& peer : state_->used)
    if (!peer->fromClient.empty()) out.push_back(peer->fromClient);
  return out;
}

std::string ScriptedSocketService::Unfinished() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->pending;
}

bool ScriptedSocketService::Resolve(std::string_view host, std::uint32_t& ip, int& error) {
  // A literal that ParseIpv4 accepts needs no lookup; other names come from AddHost.
  if (ParseIpv4(host, ip)) return true;
  std::lock_guard<std::mutex> lock(state_->mutex);
  const auto it = state_->hosts.find(std::string(host));
  if (it == state_->hosts.end()) {
    error = ids::kSocketHostNotFound;
    return false;
  }
  ip = it->second;
  return true;
}

int ScriptedSocketService::ServicePort(std::string_view service) { return service == "ftp" ? 21 : 0; }

std::unique_ptr<StreamSocket> ScriptedSocketService::Connect(SocketAddress to, int& error) {
  std::shared_ptr<DataPeer> peer;
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    // Every attempt is recorded, refused ones included.
    state_->connections.push_back(to);
    // An address equal to the served one gets the control script, with no data peer.
    if (!(to == state_->control)) {
      auto& queue = state_->data[to.port];
      if (queue.empty()) {
        error = ids::kSocketRefused;
        return nullptr;
      }
      peer = queue.front();
      queue.pop_front();
      state_->used.push_back(peer);
    }
  }
  return std::make_unique<ScriptedSocket>(state_, to, peer);
}

std::unique_ptr<SocketListener> ScriptedSocketService::Listen(std::uint32_t localIp, int&) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  // Each listener gets the next port, counting up from 40000; the error is never set.
  return std::make_unique<ScriptedListener>(state_, SocketAddress{localIp, state_->nextPort++});
}

}  // namespace kastrell
