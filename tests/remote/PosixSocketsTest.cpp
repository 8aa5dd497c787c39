// The POSIX socket service on loopback: a connection both ways, a refused
// port with its message, a wait ended at once by a shutdown from another
// thread, the end of the peer as a receive of 0 bytes, dotted addresses.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/StringIds.h"
#include "platform/posix/PosixSockets.h"

namespace kastrell {
namespace {

constexpr std::uint32_t kLoopback = 0x7F000001;

struct Pair {
  std::unique_ptr<StreamSocket> client, server;
};

Pair Connected(PosixSocketService& service) {
  int error = -1;
  auto listener = service.Listen(kLoopback, error);
  EXPECT_NE(listener, nullptr);
  Pair p;
  p.client = service.Connect(listener->Local(), error);
  EXPECT_NE(p.client, nullptr);
  EXPECT_EQ(p.client->Wait(true, 5000), WaitResult::Ready);
  EXPECT_EQ(listener->Wait(5000), WaitResult::Ready);
  p.server = listener->Accept();
  EXPECT_NE(p.server, nullptr);
  return p;
}

TEST(PosixSockets, BothWaysAndTheEndOfThePeer) {
  PosixSocketService service;
  Pair p = Connected(service);
  EXPECT_EQ(p.client->Peer(), p.server->Local());
  ASSERT_EQ(p.client->Send("hello", 5), 5);
  ASSERT_EQ(p.server->Wait(false, 5000), WaitResult::Ready);
  char buf[16];
  ASSERT_EQ(p.server->Receive(buf, sizeof buf), 5);
  EXPECT_EQ(std::string(buf, 5), "hello");
  p.client->FinishSending();
  ASSERT_EQ(p.server->Wait(false, 5000), WaitResult::Ready);
  EXPECT_EQ(p.server->Receive(buf, sizeof buf), 0);
}

TEST(PosixSockets, RefusedPortHasItsMessage) {
  PosixSocketService service;
  int error = -1;
  // A port that was just free: listen, note it, close.
  SocketAddress closed;
  {
    auto listener = service.Listen(kLoopback, error);
    ASSERT_NE(listener, nullptr);
    closed = listener->Local();
  }
  auto socket = service.Connect(closed, error);
  ASSERT_NE(socket, nullptr);
  EXPECT_EQ(socket->Wait(true, 5000), WaitResult::Failed);
  EXPECT_EQ(socket->Error(), int(ids::kSocketRefused));
}

TEST(PosixSockets, ShutdownFromAnotherThreadEndsAWaitAtOnce) {
  PosixSocketService service;
  Pair p = Connected(service);
  const auto began = std::chrono::steady_clock::now();
  // The wait is usually under way when the other thread shuts the socket
  // down; either order must end it at once.
  std::thread stopper([&] { p.client->Shutdown(); });
  EXPECT_EQ(p.client->Wait(false, 60000), WaitResult::Failed);
  stopper.join();
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(2));
  EXPECT_EQ(p.client->Error(), int(ids::kSocketInterrupted));
  char c;
  EXPECT_EQ(p.client->Receive(&c, 1), -1);
}

TEST(PosixSockets, WaitTimesOut) {
  PosixSocketService service;
  Pair p = Connected(service);
  EXPECT_EQ(p.client->Wait(false, 20), WaitResult::TimedOut);
}

TEST(PosixSockets, DottedAddresses) {
  struct Row {
    const char* text;
    bool ok;
    std::uint32_t ip;
  };
  const std::vector<Row> rows = {{"127.0.0.1", true, kLoopback}, {"10.9.8.7", true, 0x0A090807},
                                 {"255.255.255.255", true, 0xFFFFFFFF}, {"256.0.0.1", false, 0},
                                 {"1.2.3", false, 0}, {"1.2.3.4.5", false, 0}, {"1.2.3.4 ", false, 0},
                                 {"a.b.c.d", false, 0}, {"", false, 0}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    std::uint32_t ip = 0;
    EXPECT_EQ(ParseIpv4(r.text, ip), r.ok);
    if (r.ok) {
      EXPECT_EQ(ip, r.ip);
      EXPECT_EQ(FormatIpv4(ip), r.text);
    }
  }
  PosixSocketService service;
  std::uint32_t ip = 0;
  int error = -1;
  EXPECT_TRUE(service.Resolve("127.0.0.1", ip, error));
  EXPECT_EQ(ip, kLoopback);
  EXPECT_FALSE(service.Resolve("no-such-host.invalid", ip, error));
  EXPECT_TRUE(error == int(ids::kSocketHostNotFound) || error == int(ids::kSocketTryAgain)) << error;
}

}  // namespace
}  // namespace kastrell
