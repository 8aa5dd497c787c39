// The transport against a scripted server: failures before the key exchange
// reach the caller with their message, a silent server asks whether to wait,
// and the report box carries the caller's message above the failure.
#include <gtest/gtest.h>

#include "app/UserValues.h"
#include "platform/PolicyInteraction.h"
#include "platform/StringIds.h"
#include "platform/Strings.h"
#include "platform/headless/ScriptedSockets.h"
#include "remote/SshHostKeys.h"
#include "remote/SshTransport.h"
#include "remote/SshWire.h"
#include "support/PlatformTest.h"
#include "support/TempDir.h"

namespace kastrell {
namespace {

// Runs SshTransport against ScriptedSocketService, which plays back prepared server bytes, to see
// what the caller gets when a connection fails early or the server stays silent. The fixture
// connects the transport to these scripted sockets and to a PolicyInteraction that records message
// boxes. It also supplies prompts that count wait questions and a known-hosts store kept in a
// temporary UserValues file. Failures set LastError and ErrorText but show nothing until
// ReportError, which produces exactly one box. kServer is the address the scripted service answers
// at.
constexpr SocketAddress kServer{0x7F000001, 22};

// Declines the user name and password questions. Answers each NotResponding with Cancel and counts
// the calls, so a silent server ends the connection after the first question.
struct CountingPrompts final : FtpPrompts {
  int waits = 0;
  std::optional<std::u16string> AskUserName() override { return std::nullopt; }
  std::optional<PasswordAnswer> AskPassword(bool) override { return std::nullopt; }
  WaitAnswer NotResponding(int) override {
    ++waits;
    return WaitAnswer::Cancel;
  }
};

class SshTransportTest : public test::PlatformTest {
 protected:
  // Scripts the server's bytes at kServer, then connects with fixed credentials and returns what
  // Connect returns.
  bool ConnectTo(std::vector<std::string> script) {
    sockets.Serve(kServer, std::move(script));
    return ssh.Connect(u"127.0.0.1", 22, u"joe", u"secret");
  }
  test::TempDir dir;
  UserValues values{dir.Path() + "/registry_u.ini"};
  SshKnownHosts hosts{values};
  ScriptedSocketService sockets;
  PolicyInteraction ui;
  CountingPrompts prompts;
  SshTransport ssh{sockets, ui, prompts, hosts};
};

TEST_F(SshTransportTest, FailuresBeforeTheKeyExchange) {
  struct Case {
    const char* name;
    std::string greeting;
    int error;
    std::string detail;
  } cases[] = {
      {"SSH 1 only", "SSH-1.5-old\r\n", int(ids::kSshBadIdentification), ""},
      {"51 lines before the version", "", int(ids::kSshBadIdentification), ""},
      {"DISCONNECT", "", int(ids::kSshServerDisconnect), "go away"},
  };
  // This greeting is built by a loop: 51 lines that are not a version, followed by a valid SSH-2.0
  // line that must still be refused.
  cases[1].greeting.clear();
  for (int i = 0; i < 51; ++i) cases[1].greeting += "hi\r\n";
  cases[1].greeting += "SSH-2.0-late\r\n";
  SshWriter bye;
  // The DISCONNECT payload is the message id, a reason code, the text "go away" and an empty
  // language tag. It is sealed without keys at sequence 0, straight after a version line.
  bye.Byte(ssh_msg::kDisconnect).Uint32(2).String("go away").String("");
  std::string packet;
  SshPacketCodec plain;
  ASSERT_TRUE(plain.Seal(bye.Bytes(), 0, packet));
  cases[2].greeting = "SSH-2.0-bye\r\n" + packet;
  for (const Case& c : cases) {
    // Each case gets its own socket service and transport so the scripts do not mix. The ui and
    // hosts objects are shared, so the final check covers all three cases.
    ScriptedSocketService s;
    s.Serve(kServer, {c.greeting});
    SshTransport t(s, ui, prompts, hosts);
    EXPECT_FALSE(t.Connect(u"127.0.0.1", 22, u"joe", u"secret")) << c.name;
    EXPECT_EQ(t.LastError(), c.error) << c.name;
    // An empty detail is found at position 0, so only the DISCONNECT case actually checks the
    // text.
    EXPECT_NE(t.ErrorText().find(c.detail), std::string::npos) << c.name;
    EXPECT_FALSE(t.Connected()) << c.name;
  }
  EXPECT_TRUE(ui.Report().empty()) << "failures are reported by the caller";
}

TEST_F(SshTransportTest, SilentServerAsksAndReportsOnce) {
  FtpOptions options;
  // A 1 ms wait runs out at once, so NotResponding is asked straight away.
  options.waitMs = 1;
  ssh.SetOptions(options);
  EXPECT_FALSE(ConnectTo({ScriptedSocketService::kSilence}));
  EXPECT_EQ(prompts.waits, 1);
  EXPECT_EQ(ssh.LastError(), int(ids::kSocketTimedOut));
  ssh.ReportError(ids::kFtpConnectFailed);
  const auto report = ui.Report();
  ASSERT_EQ(report.size(), 1u);
  EXPECT_EQ(report[0].request.id, ids::kFtpConnectFailed);
  EXPECT_EQ(report[0].request.icon, Icon::Stop);
  // The box text is the caller's message, then a blank line, then the failure's message.
  EXPECT_EQ(report[0].request.text,
            std::string(LoadString(ids::kFtpConnectFailed)) + "\n\n" + std::string(LoadString(ids::kSocketTimedOut)));
  // The text returned by Unfinished() must not contain the password.
  EXPECT_EQ(std::string(sockets.Unfinished()).find("secret"), std::string::npos);
}

}  // namespace
}  // namespace kastrell
