// The FTP session against a scripted server: replies of every shape, the
// logins of the firewall styles, data connections passive and active, the
// commands it refuses to send, and the questions it asks.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/Utf.h"
#include "platform/headless/ScriptedSockets.h"
#include "remote/FtpSession.h"
#include "remote/FtpSessions.h"
#include "platform/PlatformInteraction.h"
#include "remote/FtpTestSupport.h"
#include "support/PlatformTest.h"

namespace kastrell {
namespace {

using test::LoginReplies;
using test::Plus;
constexpr SocketAddress kServer = test::kFtpServer;
const char* const kPasv = test::kPasvReply;

// Prompts answered from fields; every question counted.
struct ScriptedPrompts final : FtpPrompts {
  std::optional<std::u16string> user;
  std::optional<PasswordAnswer> password;
  std::vector<WaitAnswer> waits;
  int userAsked = 0, passwordAsked = 0, waitAsked = 0;
  std::optional<std::u16string> AskUserName() override {
    ++userAsked;
    return user;
  }
  std::optional<PasswordAnswer> AskPassword(bool) override {
    ++passwordAsked;
    return password;
  }
  WaitAnswer NotResponding(int) override {
    ++waitAsked;
    // Answers are used front first; once the list is used up, every further question is answered
    // Cancel.
    if (waits.empty()) return WaitAnswer::Cancel;
    const WaitAnswer a = waits.front();
    waits.erase(waits.begin());
    return a;
  }
};

// The commands of a login with the test account and no firewall, in order.
const std::vector<std::string> kLoginCommands = {"USER joe", "PASS secret", "SYST", "PWD"};

class FtpSessionTest : public test::PlatformTest {
 protected:
  // Built on first use, so a test can change the account and options before its first call; the
  // fixed listing clock keeps parsed listing dates independent of the day the tests run.
  FtpSession& Session() {
    if (!session) {
      session = std::make_unique<FtpSession>(sockets, account, options);
      session->UseInteraction(UserInteraction(), prompts);
      session->SetListingClock([] { return ListingDate{2026, 5, 10, 12, 0}; });
    }
    return *session;
  }
  std::vector<std::string> After(std::size_t n) const {
    const auto all = sockets.Commands();
    // Returns the commands sent after the first n, or an empty list when there are fewer; After(4)
    // skips the login.
    return std::vector<std::string>(all.begin() + std::min(n, all.size()), all.end());
  }

  ScriptedSocketService sockets;
  FtpAccount account = test::TestAccount();
  FtpOptions options;
  ScriptedPrompts prompts;
  std::unique_ptr<FtpSession> session;
};

TEST_F(FtpSessionTest, MultiLineGreetingIsOneReply) {
  // Continuation lines start with "220-", a line with no code still belongs to the reply, and only
  // "220 " ends it, so the four lines form one greeting followed by the four login replies.
  sockets.Serve(kServer, Plus({"220-Welcome\r\n220-to the\r\n  server\r\n220 ready\r\n"},
                              {"331 pw\r\n", "230 ok\r\n", "215 UNIX\r\n", "257 \"/\"\r\n"}));
  ASSERT_TRUE(Session().Connect());
  EXPECT_EQ(sockets.Commands(), kLoginCommands);
  EXPECT_EQ(Session().CurrentDirectory(), u"/");
}

TEST_F(FtpSessionTest, SystemTypeChoosesTheDialect) {
  struct Row {
    const char* label;
    const char* syst;
    int serverType;
    ListingDialect dialect;
  };
  const std::vector<Row> rows = {
      {"unix", "215 UNIX Type: L8\r\n", 0, ListingDialect::Unix},
      {"windows", "215 Windows_NT\r\n", 0, ListingDialect::Windows},
      {"vms", "215 VMS OpenVMS V8.4\r\n", 0, ListingDialect::Vms},
      {"dos", "215 dos box\r\n", 0, ListingDialect::Dos},
      {"refused_keeps_unix", "502 no\r\n", 0, ListingDialect::Unix},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.label);
    // Each row gets its own server script and session, since a script is used up by one login.
    ScriptedSocketService fresh;
    fresh.Serve(kServer, LoginReplies(r.syst));
    FtpSession s(fresh, account, options);
    ASSERT_TRUE(s.Connect());
    EXPECT_EQ(s.Dialect(), r.dialect);
  }
  // A fixed type sends no SYST.
  account.serverType = 3;
  sockets.Serve(kServer, {"220 hi\r\n", "331 pw\r\n", "230 ok\r\n", "257 \"/\"\r\n"});
  ASSERT_TRUE(Session().Connect());
  EXPECT_EQ(Session().Dialect(), ListingDialect::Vms);
  EXPECT_EQ(sockets.Commands(), (std::vector<std::string>{"USER joe", "PASS secret", "PWD"}));
}

TEST_F(FtpSessionTest, FirewallLogins) {
  struct Row {
    const char* label;
    FirewallStyle style;
    std::vector<std::string> replies;
    std::vector<std::string> commands;
  };
  // With no logon to the firewall, the login names the host; after logon, the firewall login comes
  // first and a 332 reply is answered with ACCT and the firewall password; the third style joins
  // both logins and both passwords with @.
  const std::vector<Row> rows = {
      {"user_with_no_logon", FirewallStyle::UserNoLogon, {"220 fw\r\n", "331 pw\r\n", "230 ok\r\n"},
       {"USER joe@ftp.example", "PASS secret"}},
      {"user_after_logon", FirewallStyle::UserAfterLogon,
       {"220 fw\r\n", "331 pw\r\n", "230 fw ok\r\n", "331 pw\r\n", "332 account\r\n", "230 ok\r\n"},
       {"USER fwuser", "PASS fwpass", "USER joe@ftp.example", "PASS secret", "ACCT fwpass"}},
      {"remote_at_fire_at_host", FirewallStyle::UserRemoteAtFireAtHost, {"220 fw\r\n", "331 pw\r\n", "230 ok\r\n"},
       {"USER joe@fwuser@ftp.example", "PASS secret@fwpass"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.label);
    ScriptedSocketService fresh;
    fresh.AddHost("fw.example", 0x0A000002);
    auto replies = r.replies;
    replies.push_back("215 UNIX\r\n");
    replies.push_back("257 \"/\"\r\n");
    // The session connects to the firewall host, resolved through the scripted name table, at the
    // firewall port rather than to the account's host.
    fresh.Serve({0x0A000002, 2121}, replies);
    FtpAccount a = account;
    a.host = u"ftp.example";
    a.firewall = r.style;
    a.firewallHost = u"fw.example";
    a.firewallPort = 2121;
    a.firewallLogin = u"fwuser";
    a.firewallPassword = u"fwpass";
    FtpSession s(fresh, a, options);
    ASSERT_TRUE(s.Connect());
    auto want = r.commands;
    want.push_back("SYST");
    want.push_back("PWD");
    EXPECT_EQ(fresh.Commands(), want);
  }
}

TEST_F(FtpSessionTest, PasswordIsAskedOnceWhenRemembered) {
  account.password.clear();
  prompts.password = PasswordAnswer{u"typed", true};
  // Two logins with a disconnect between them; the password typed and remembered at the first is
  // reused at the second, so the prompt runs once and both PASS commands carry it.
  sockets.Serve(kServer, Plus(LoginReplies(), Plus({"221 bye\r\n"}, LoginReplies())));
  ASSERT_TRUE(Session().Connect());
  Session().Disconnect();
  ASSERT_TRUE(Session().Connect());
  EXPECT_EQ(prompts.passwordAsked, 1);
  const auto commands = sockets.Commands();
  EXPECT_EQ(commands[1], "PASS typed");
  EXPECT_EQ(commands[6], "PASS typed");
}

TEST_F(FtpSessionTest, FailedLoginForgetsThePassword) {
  account.password.clear();
  prompts.password = PasswordAnswer{u"wrong", true};
  sockets.Serve(kServer, {"220 hi\r\n", "331 pw\r\n", "530 Login incorrect.\r\n", "221 bye\r\n"});
  EXPECT_FALSE(Session().Connect());
  EXPECT_EQ(Session().LastError(), int(ids::kFtpReply530));
  // The error keeps the server's reply, but the text built from it must not contain the typed
  // password.
  EXPECT_EQ(Session().LastReply(), u"530 Login incorrect.");
  const std::string text = Session().ErrorText(ids::kFtpConnectFailed);
  EXPECT_NE(text.find("530 Login incorrect."), std::string::npos);
  EXPECT_EQ(text.find("wrong"), std::string::npos);
}

TEST_F(FtpSessionTest, AnonymousAndEmptyLoginsAskNoPassword) {
  account.login = u"Anonymous";
  account.password.clear();
  // The server answers USER with 230 directly, so no PASS is needed, and "Anonymous" in this
  // capitalisation still asks for no password.
  sockets.Serve(kServer, {"220 hi\r\n", "230 ok\r\n", "215 UNIX\r\n", "257 \"/\"\r\n"});
  ASSERT_TRUE(Session().Connect());
  EXPECT_EQ(prompts.passwordAsked, 0);
}

TEST_F(FtpSessionTest, ListingPassiveWithLinkProbes) {
  // Showing hidden files makes the listing command LIST -la.
  options.showHidden = true;
  sockets.Serve(kServer, Plus(LoginReplies(), {"250 ok\r\n", "257 \"/pub\"\r\n", "200 type\r\n", kPasv,
                                               "150 here\r\n226 done\r\n", "250 is dir\r\n", "550 not dir\r\n",
                                               "250 back\r\n"}));
  sockets.AddData(5000,
                  "total 3\r\nlrwxrwxrwx 1 a b 3 Jan 1 2001 docs -> d\r\nlrwxrwxrwx 1 a b 3 Jan 1 2001 f -> x\r\n"
                  "-rw-r--r-- 1 a b 3 Jan 1 2001 x\r\n");
  ASSERT_TRUE(Session().Connect());
  std::vector<RemoteDirEntry> entries;
  ASSERT_TRUE(Session().List(u"/pub", false, entries));
  // Each symbolic link is probed with CWD: 250 for docs makes it a directory, 550 for f leaves it
  // a link to a file, and a final CWD returns to /pub.
  EXPECT_EQ(After(4), (std::vector<std::string>{"CWD /pub", "PWD", "TYPE A", "PASV", "LIST -la", "CWD /pub/docs",
                                                "CWD /pub/f", "CWD /pub"}));
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_TRUE(entries[0].IsDirectory());
  EXPECT_FALSE(entries[1].IsDirectory());
  EXPECT_TRUE(entries[1].IsLink());
  EXPECT_EQ(Session().ListingDirectory(), u"/pub");
}

TEST_F(FtpSessionTest, ShowHiddenStaysListOnWindows) {
  options.showHidden = true;
  sockets.Serve(kServer, Plus(LoginReplies("215 Windows_NT\r\n"),
                              {"250 ok\r\n", "257 \"/\"\r\n", "200 type\r\n", kPasv, "125 go\r\n226 done\r\n"}));
  // In the Windows listing, 02:30PM gives hour 14, and showing hidden files still sends plain
  // LIST.
  sockets.AddData(5000, "01-15-08  02:30PM       <DIR>          Folder\r\n");
  ASSERT_TRUE(Session().Connect());
  std::vector<RemoteDirEntry> entries;
  ASSERT_TRUE(Session().List(u"/", false, entries));
  EXPECT_EQ(After(4)[4], "LIST");
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].date.hour, 14);
}

TEST_F(FtpSessionTest, PasvNamingAnotherHostConnectsToTheServer) {
  sockets.Serve(kServer, Plus(LoginReplies(), {"200 type\r\n", "227 Entering Passive Mode (10,9,8,7,19,136)\r\n",
                                               "150 (3 bytes)\r\n226 done\r\n"}));
  sockets.AddData(5000, "abc");
  ASSERT_TRUE(Session().Connect());
  const std::string local = testing::TempDir() + "bounce.txt";
  ASSERT_TRUE(Session().Download(u"f.txt", local, false)) << Session().LastError() << Utf16ToUtf8(Session().LastReply());
  EXPECT_EQ(sockets.Connections().back(), (SocketAddress{kServer.ip, 5000}));
  std::remove(local.c_str());
}

TEST_F(FtpSessionTest, ADownloadStopsAtItsLimit) {
  sockets.Serve(kServer, Plus(LoginReplies(), {"200 type\r\n", kPasv, "150 (9000 bytes)\r\n226 done\r\n"}));
  sockets.AddData(5000, std::string(9000, 'x'));
  ASSERT_TRUE(Session().Connect());
  // 9000 bytes are announced and sent against a 4000-byte limit, so the download fails as too
  // large.
  Session().SetDownloadLimit(4000);
  EXPECT_FALSE(Session().Download(u"f.txt", testing::TempDir() + "limit.txt", false));
  EXPECT_EQ(Session().LastError(), int(ids::kFileTooLarge));
  std::remove((testing::TempDir() + "limit.txt").c_str());
}

TEST_F(FtpSessionTest, PasvWithoutParenthesesFails) {
  sockets.Serve(kServer, Plus(LoginReplies(), {"200 type\r\n", "227 Entering Passive Mode 127,0,0,1,19,136\r\n"}));
  sockets.AddData(5000, "abc");
  ASSERT_TRUE(Session().Connect());
  // Without parentheses the reply is not used: PASV is the last command, and no transfer command
  // follows it.
  EXPECT_FALSE(Session().Download(u"f.txt", testing::TempDir() + "nopasv.txt", false));
  EXPECT_EQ(sockets.Commands().back(), "PASV");
}

TEST_F(FtpSessionTest, RetrSizeFromTheReply) {
  struct Row {
    const char* label;
    const char* reply;
    bool known;
    std::int64_t size;
  };
  // The size is read from "(N bytes)", with commas dropped and the word in any case, even past 32
  // bits; without the word or the parentheses the size is unknown and reported as 0.
  const std::vector<Row> rows = {
      {"commas", "150 Opening BINARY mode data connection for f (1,234 bytes)\r\n", true, 1234},
      {"beyond_32_bits", "150 Opening (5368709120 Bytes)\r\n", true, 5368709120LL},
      {"no_word_bytes", "150 Opening (1234)\r\n", false, 0},
      {"no_parenthesis", "150 Opening 1234 bytes\r\n", false, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.label);
    ScriptedSocketService fresh;
    fresh.Serve(kServer, Plus(LoginReplies(), {"200 type\r\n", kPasv, std::string(r.reply) + "226 done\r\n"}));
    fresh.AddData(5000, "data");
    FtpSession s(fresh, account, options);
    ASSERT_TRUE(s.Connect());
    const std::string local = testing::TempDir() + "retr.txt";
    std::int64_t size = 0;
    bool known = true;
    std::int64_t progress = 0;
    // Progress must add up to the 4 data bytes, whatever size the reply announces.
    s.SetProgressCallback([&](int event, std::int64_t n) {
      EXPECT_EQ(event, kFtpProgressDownload);
      progress += n;
    });
    ASSERT_TRUE(s.Download(u"f", local, false, &size, &known));
    EXPECT_EQ(known, r.known);
    EXPECT_EQ(size, r.size);
    EXPECT_EQ(progress, 4);
    std::ifstream in(local, std::ios::binary);
    std::stringstream got;
    got << in.rdbuf();
    EXPECT_EQ(got.str(), "data");
    std::remove(local.c_str());
  }
}

TEST_F(FtpSessionTest, NegativeDataReplyFailsWithItsMessage) {
  sockets.Serve(kServer, Plus(LoginReplies(), {"200 type\r\n", kPasv, "550 No such file.\r\n"}));
  // The data stream is empty; the 550 reply to the transfer fails the download with that code and
  // message.
  sockets.AddData(5000, "");
  ASSERT_TRUE(Session().Connect());
  EXPECT_FALSE(Session().Download(u"missing", testing::TempDir() + "missing.txt", true));
  EXPECT_EQ(Session().LastError(), int(ids::kFtpReply550));
  EXPECT_EQ(Session().LastReply(), u"550 No such file.");
}

TEST_F(FtpSessionTest, ActiveModeSendsPortAndAcceptsTheServer) {
  // In active mode the session sends PORT and waits for the server to connect back.
  account.passive = false;
  sockets.Serve(kServer, Plus(LoginReplies(), {"200 type\r\n", "200 port ok\r\n", "150 go\r\n226 done\r\n"}));
  sockets.AddData(0, "");
  ASSERT_TRUE(Session().Connect());
  const std::string local = testing::TempDir() + "up.txt";
  {
    std::ofstream out(local, std::ios::binary);
    out << std::string(3000, 'u');
  }
  std::int64_t sent = 0;
  Session().SetProgressCallback([&](int event, std::int64_t n) {
    EXPECT_EQ(event, kFtpProgressUpload);
    sent += n;
  });
  ASSERT_TRUE(Session().Upload(local, u"up.txt", false));
  EXPECT_EQ(After(4), (std::vector<std::string>{"TYPE I", "PORT 127,0,0,1,156,64", "STOR up.txt"}));
  ASSERT_EQ(sockets.Uploads().size(), 1u);
  EXPECT_EQ(sockets.Uploads()[0], std::string(3000, 'u'));
  // Progress totals the 3000 bytes of the local file.
  EXPECT_EQ(sent, 3000);
  std::remove(local.c_str());
}

TEST_F(FtpSessionTest, CommandsAreNeverCutOrSpliced) {
  sockets.Serve(kServer, LoginReplies());
  ASSERT_TRUE(Session().Connect());
  // The last has no character in the ANSI code page: "?" could match another file.
  const std::vector<std::u16string> names = {u"a\r\nDELE b", u"a\nb", std::u16string(u"a\0b", 3),
                                             std::u16string(995, u'x'), u"a\u4e2d"};
  // A CR LF, a lone LF, a NUL, a 995-character name and a character outside the ANSI code page
  // each make Delete fail before anything is sent, so the commands stay the login's and no
  // half-written command remains.
  for (const auto& name : names) EXPECT_FALSE(Session().Delete(name));
  EXPECT_EQ(sockets.Commands(), kLoginCommands);
  EXPECT_EQ(sockets.Unfinished(), "");
}

TEST_F(FtpSessionTest, RenameOntoAnExistingNameAsksFirst) {
  sockets.Serve(kServer, Plus(LoginReplies(), {"200 type\r\n", kPasv, "150 here\r\n226 done\r\n"}));
  sockets.AddData(5000, "-rw-r--r-- 1 a b 3 Jan 1 2001 new.txt\r\n");
  ASSERT_TRUE(Session().Connect());
  // The scripted box answers No to the replace question after the listing shows new.txt, so the
  // rename fails and no RNFR is sent.
  hp.boxes.Expect(ids::kReplaceFileQuestion, Answer::No);
  EXPECT_FALSE(Session().Rename(u"old.txt", u"new.txt"));
  EXPECT_EQ(After(4), (std::vector<std::string>{"TYPE A", "PASV", "LIST new.txt"}));
  ASSERT_EQ(hp.boxes.Shown().size(), 1u);
  EXPECT_EQ(hp.boxes.Shown()[0].defaultAnswer, Answer::No);
}

TEST_F(FtpSessionTest, RenameOntoAFreeName) {
  sockets.Serve(kServer, Plus(LoginReplies(), {"200 type\r\n", kPasv, "550 no such file\r\n", "350 ready\r\n",
                                               "250 renamed\r\n"}));
  sockets.AddData(5000, "");
  ASSERT_TRUE(Session().Connect());
  EXPECT_TRUE(Session().Rename(u"old.txt", u"new.txt"));
  EXPECT_EQ(After(7), (std::vector<std::string>{"RNFR old.txt", "RNTO new.txt"}));
}

TEST_F(FtpSessionTest, SmallOperations) {
  sockets.Serve(kServer, Plus(LoginReplies(), {"257 made\r\n", "250 removed\r\n", "200 chmod\r\n", "550 no\r\n"}));
  ASSERT_TRUE(Session().Connect());
  EXPECT_TRUE(Session().MakeDirectory(u"new dir"));
  EXPECT_TRUE(Session().RemoveDirectory(u"old"));
  // ChangeMode is sent as SITE CHMOD with the mode before the name, and a 550 reply makes Delete
  // return false.
  EXPECT_TRUE(Session().ChangeMode(u"a.sh", u"755"));
  EXPECT_FALSE(Session().Delete(u"gone"));
  EXPECT_EQ(After(4), (std::vector<std::string>{"MKD new dir", "RMD old", "SITE CHMOD 755 a.sh", "DELE gone"}));
}

TEST_F(FtpSessionTest, DirectoryCacheAnswersWithoutTheServer) {
  options.cacheDir = true;
  sockets.Serve(kServer, Plus(LoginReplies(), {"250 ok\r\n", "257 \"/Pub\"\r\n", "200 type\r\n", kPasv,
                                               "150 here\r\n226 done\r\n", "250 ok\r\n", "257 \"/pub\"\r\n",
                                               "200 type\r\n", kPasv, "150 here\r\n226 done\r\n"}));
  sockets.AddData(5000, "-rw-r--r-- 1 a b 3 Jan 1 2001 upper\r\n");
  sockets.AddData(5000, "-rw-r--r-- 1 a b 3 Jan 1 2001 lower\r\n");
  ASSERT_TRUE(Session().Connect());
  std::vector<RemoteDirEntry> entries;
  ASSERT_TRUE(Session().List(u"/Pub", false, entries));
  const std::size_t sent = sockets.Commands().size();
  // The second listing of /Pub is answered from the cache without sending a command.
  ASSERT_TRUE(Session().List(u"/Pub", false, entries));
  EXPECT_EQ(sockets.Commands().size(), sent);
  // UNIX paths differ by case: another directory.
  ASSERT_TRUE(Session().List(u"/pub", false, entries));
  ASSERT_EQ(entries.size(), 1u);
  // "lower" shows that /pub got its own listing from the server rather than the cached one.
  EXPECT_EQ(entries[0].name, u"lower");
}

TEST_F(FtpSessionTest, SilentServerAsksAndCanStopTheWarning) {
  sockets.Serve(kServer, Plus(LoginReplies(), {ScriptedSocketService::kSilence}));
  ASSERT_TRUE(Session().Connect());
  int stopped = 0;
  Session().OnWarningStopped([&] { ++stopped; });
  // Retry waits again and StopWarning stops, so the question is asked twice, the stop callback
  // runs once and the timeout warning is turned off in the options.
  prompts.waits = {WaitAnswer::Retry, WaitAnswer::StopWarning};
  EXPECT_FALSE(Session().MakeDirectory(u"x"));
  EXPECT_EQ(prompts.waitAsked, 2);
  EXPECT_EQ(stopped, 1);
  EXPECT_FALSE(Session().Options().timeoutWarning);
  EXPECT_EQ(Session().LastError(), int(ids::kSocketTimedOut));
}

TEST_F(FtpSessionTest, SilentServerCancelled) {
  sockets.Serve(kServer, {ScriptedSocketService::kSilence});
  // With no answers scripted, the first question gets Cancel and connecting fails as timed out.
  EXPECT_FALSE(Session().Connect());
  EXPECT_EQ(prompts.waitAsked, 1);
  EXPECT_EQ(Session().LastError(), int(ids::kSocketTimedOut));
}

TEST_F(FtpSessionTest, OverlongRepliesFail) {
  // 1201 continuation lines, or one line of 70000 characters, make the greeting fail before USER
  // is sent.
  std::string endless = "220-hello\r\n";
  for (int i = 0; i < 1200; ++i) endless += "220-more\r\n";
  std::string wide = "220 " + std::string(70000, 'w') + "\r\n";
  for (const std::string& greeting : {endless, wide}) {
    ScriptedSocketService fresh;
    fresh.Serve(kServer, {greeting});
    FtpSession s(fresh, account, options);
    EXPECT_FALSE(s.Connect());
    EXPECT_TRUE(fresh.Commands().empty());
  }
}

TEST_F(FtpSessionTest, ClosedConnectionFailsAtOnce) {
  sockets.Serve(kServer, {"220 hi\r\n"});  // then the server hangs up
  EXPECT_FALSE(Session().Connect());
  // The hang-up fails as not connected without asking whether to wait.
  EXPECT_EQ(Session().LastError(), int(ids::kSocketNotConnected));
  EXPECT_EQ(prompts.waitAsked, 0);
}

TEST_F(FtpSessionTest, AbortStopsAndDisconnects) {
  sockets.Serve(kServer, Plus(LoginReplies(), {"257 made\r\n"}));
  ASSERT_TRUE(Session().Connect());
  // After Abort, the next command is not sent and fails as interrupted.
  Session().Abort();
  EXPECT_FALSE(Session().MakeDirectory(u"x"));
  EXPECT_EQ(Session().LastError(), int(ids::kSocketInterrupted));
  EXPECT_EQ(sockets.Commands(), kLoginCommands);
}

TEST_F(FtpSessionTest, SingleFileListingTakesTheEntryAsked) {
  sockets.Serve(kServer, Plus(LoginReplies(), {"200 type\r\n", kPasv, "150 here\r\n226 done\r\n"}));
  // The link is listed first, but the entry named "target" is the one used: size 77 and a time of
  // 0:00, since its line gives a year and no time.
  sockets.AddData(5000,
                  "lrwxrwxrwx 1 a b 3 Jan 1 2001 /pub/link -> target\r\n-rw-r--r-- 1 a b 77 Mar 3 2020 target\r\n");
  ASSERT_TRUE(Session().Connect());
  ListingDate date;
  std::int64_t size = 0;
  ASSERT_TRUE(Session().RemoteTimeAndSize(u"/pub/target", date, size));
  EXPECT_EQ(size, 77);
  EXPECT_EQ(date, (ListingDate{2020, 3, 3, 0, 0}));
}

TEST_F(FtpSessionTest, OneSessionPerAccountAndTheWarningStopsForAll) {
  FtpAccount other = account;
  other.login = u"ann";
  FtpSessions sessions(sockets);
  // There is one session per account, and indexes outside 0 to Count - 1 give null.
  sessions.Rebuild({account, other}, options);
  ASSERT_EQ(sessions.Count(), 2);
  EXPECT_EQ(sessions.Session(1)->Account().login, u"ann");
  EXPECT_EQ(sessions.Session(2), nullptr);
  EXPECT_EQ(sessions.Session(-1), nullptr);
  int told = 0;
  sessions.OnWarningStopped([&] { ++told; });
  sockets.Serve(kServer, {ScriptedSocketService::kSilence});
  prompts.waits = {WaitAnswer::StopWarning};
  FtpSession& first = *sessions.Session(0);
  // Only session 0 talks to the silent server; stopping the warning there turns it off for session
  // 1 too and calls the set's callback once.
  first.UseInteraction(UserInteraction(), prompts);
  EXPECT_FALSE(first.Connect());
  EXPECT_EQ(told, 1);
  EXPECT_FALSE(sessions.Session(1)->Options().timeoutWarning);
}

}  // namespace
}  // namespace kastrell
