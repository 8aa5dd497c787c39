// The transfer runner on its worker thread against the scripted server:
// progress and the end reach the view on the interface thread; a cancel of a
// stalled download ends at once with 20013; the check before an upload asks
// 21619; a runner destroyed mid-transfer posts nothing after it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>

#include "platform/PlatformInteraction.h"
#include "platform/headless/ScriptedSockets.h"
#include "remote/FtpTransfer.h"
#include "remote/FtpTestSupport.h"
#include "support/PlatformTest.h"

namespace kastrell {
namespace {

using test::LoginReplies;
using test::Plus;
constexpr SocketAddress kServer = test::kFtpServer;
const char* const kPasv = test::kPasvReply;

// Records every call the runner makes on its view, so a test can read them once the loop has
// delivered them. `statuses` keeps all texts in order, while `bytes` and `total` keep only the
// last progress report.
struct RecordingView final : FtpTransferView {
  std::vector<std::string> statuses;
  std::int64_t bytes = 0, total = -2;
  std::optional<FtpTransferResult> result;
  void TransferStatus(const std::string& text) override { statuses.push_back(text); }
  void TransferProgress(std::int64_t b, std::int64_t t) override {
    bytes = b;
    total = t;
  }
  void TransferFinished(const FtpTransferResult& r) override { result = r; }
};

class FtpTransferTest : public test::PlatformTest {
 protected:
  FtpTransferTest() { account.ascii = false; }
  std::string Temp(const char* name) { return testing::TempDir() + name; }
  // A download whose data never comes; the worker blocks until a cancel.
  void ServeStalledDownload() {
    // A read that gets no data waits 60 s here. That is far beyond the one-second bound in the
    // cancel test, so a quick end can only come from the cancel.
    sockets.SetSilentWaitMs(60000);
    sockets.Serve(kServer, Plus(LoginReplies(), {"200 type\r\n", kPasv, "150 Opening (5000 bytes)\r\n"}));
    // Port 5000 is the one the PASV reply names: 19*256+136 = 5000. The data on it is empty.
    sockets.AddData(5000, "", true);
    request.localPath = Temp("stalled.txt");
    request.remotePath = u"/big.bin";
  }

  ScriptedSocketService sockets;
  FtpAccount account = test::TestAccount();
  NoFtpPrompts prompts;
  RecordingView view;
  FtpTransferRequest request;
};

TEST_F(FtpTransferTest, DownloadReportsProgressAndTheEnd) {
  sockets.Serve(kServer,
                Plus(LoginReplies(), {"200 type\r\n", kPasv, "150 Opening (5,000 bytes)\r\n226 done\r\n"}));
  // The 150 reply writes the size as "5,000". The test expects a total of 5000, so the size must
  // be read with its comma.
  sockets.AddData(5000, std::string(5000, 'd'));
  FtpSession session(sockets, account, FtpOptions{});
  request.localPath = Temp("runner.txt");
  request.remotePath = u"sub/file.txt";
  // The suffix is added after the file name in the status text, as the expected "… file.txt (1/2)"
  // shows.
  request.statusSuffix = " (1/2)";
  FtpTransferRunner runner(hp.loop, UserInteraction(), prompts, session, request, view);
  runner.Start();
  // `RunUntil` pumps the interface loop, which is where the worker's posts reach the view, until
  // the finished result arrives.
  ASSERT_TRUE(hp.loop.RunUntil([&] { return view.result.has_value(); }));
  // Joins the worker before the recorded state is checked.
  runner.Join();
  EXPECT_TRUE(view.result->ok);
  // The relative remote path is joined to "/home/joe", the directory the PWD reply reported.
  EXPECT_EQ(sockets.Commands().back(), "RETR /home/joe/sub/file.txt");
  ASSERT_EQ(view.statuses.size(), 1u);
  EXPECT_EQ(view.statuses[0], "正在下载 file.txt (1/2)");
  EXPECT_EQ(view.bytes, 5000);
  EXPECT_EQ(view.total, 5000);
  std::remove(request.localPath.c_str());
}

TEST_F(FtpTransferTest, CancelOfAStalledDownloadEndsAtOnce) {
  ServeStalledDownload();
  FtpSession session(sockets, account, FtpOptions{});
  FtpTransferRunner runner(hp.loop, UserInteraction(), prompts, session, request, view);
  runner.Start();
  // Seven commands are USER, PASS, SYST, PWD, the type command, PASV and RETR. Once RETR is sent,
  // the worker sits in the stalled read.
  ASSERT_TRUE(hp.loop.RunUntil([&] { return sockets.Commands().size() == 7; }));
  hp.boxes.Expect(ids::kCancelledByUser, Answer::Ok);
  const auto began = std::chrono::steady_clock::now();
  // Here the cancel comes from the interface thread while the worker is blocked.
  runner.Cancel();
  ASSERT_TRUE(hp.loop.RunUntil([&] { return view.result.has_value(); }, 5000));
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(1));
  EXPECT_FALSE(view.result->ok);
  EXPECT_TRUE(view.result->cancelled);
  // Cancelling the transfer leaves the session itself not aborted.
  EXPECT_FALSE(session.Aborted());
  std::remove(request.localPath.c_str());
}

TEST_F(FtpTransferTest, ChangedOnServerAsksBeforeTheUpload) {
  sockets.Serve(kServer, Plus(LoginReplies(), {"200 type\r\n", kPasv, "150 here\r\n226 done\r\n"}));
  // The LIST reply shows 999 bytes, not the known size of 4, so the check finds the file changed
  // on the server. It then asks, and the answer No stops the upload.
  sockets.AddData(5000, "-rw-r--r-- 1 a b 999 Jan 1 2001 f.txt\r\n");
  const std::string local = Temp("upload.txt");
  std::ofstream(local) << "text";
  FtpSession session(sockets, account, FtpOptions{});
  request.upload = true;
  request.localPath = local;
  request.remotePath = u"/f.txt";
  request.ftpCheck = true;
  request.knownSize = 4;
  hp.boxes.Expect(ids::kChangedOnDiskSaveQuestion, Answer::No);
  FtpTransferRunner runner(hp.loop, UserInteraction(), prompts, session, request, view);
  runner.Start();
  ASSERT_TRUE(hp.loop.RunUntil([&] { return view.result.has_value(); }));
  EXPECT_FALSE(view.result->ok);
  // The last command is the LIST of the check, so nothing was sent to store the file.
  EXPECT_EQ(sockets.Commands().back(), "LIST /f.txt");
  std::remove(local.c_str());
}

// The runner is destroyed while its worker is still blocked in the stalled read.
TEST_F(FtpTransferTest, NothingReachesAViewThatIsGone) {
  ServeStalledDownload();
  FtpSession session(sockets, account, FtpOptions{});
  {
    FtpTransferRunner runner(hp.loop, UserInteraction(), prompts, session, request, view);
    runner.Start();
    ASSERT_TRUE(hp.loop.RunUntil([&] { return sockets.Commands().size() == 7; }));
  }
  // Runs whatever was posted to the loop. Any message aimed at the gone runner would land on
  // `view` here.
  hp.loop.RunPending();
  EXPECT_FALSE(view.result.has_value());
  std::remove(request.localPath.c_str());
}

// Answers on the interface thread only; notes where it was asked.
struct ThreadCheckingPrompts final : FtpPrompts {
  explicit ThreadCheckingPrompts(EventLoop& loop) : loop(loop) {}
  EventLoop& loop;
  int asked = 0, offThread = 0;
  // Counts each question, and separately those asked from a thread other than the interface
  // thread.
  void Note() {
    ++asked;
    if (!loop.OnInterfaceThread()) ++offThread;
  }
  std::optional<std::u16string> AskUserName() override {
    Note();
    return u"joe";
  }
  std::optional<PasswordAnswer> AskPassword(bool) override {
    Note();
    return PasswordAnswer{u"typed", false};
  }
  WaitAnswer NotResponding(int) override {
    Note();
    return WaitAnswer::Cancel;
  }
};

TEST_F(FtpTransferTest, TheWorkersPromptsAreAskedOnTheInterfaceThread) {
  // With login and password empty, the session must ask for both. That makes two questions, and
  // their answers become USER joe and PASS typed.
  account.login.clear();
  account.password.clear();
  sockets.Serve(kServer, Plus(LoginReplies(), {"200 type\r\n", kPasv, "150 go\r\n226 done\r\n"}));
  sockets.AddData(5000, "x");
  FtpSession session(sockets, account, FtpOptions{});
  ThreadCheckingPrompts asking(hp.loop);
  request.localPath = Temp("prompted.txt");
  request.remotePath = u"/x";
  FtpTransferRunner runner(hp.loop, UserInteraction(), asking, session, request, view);
  runner.Start();
  ASSERT_TRUE(hp.loop.RunUntil([&] { return view.result.has_value(); }));
  EXPECT_TRUE(view.result->ok);
  EXPECT_EQ(asking.asked, 2);
  EXPECT_EQ(asking.offThread, 0);
  EXPECT_EQ(sockets.Commands()[0], "USER joe");
  EXPECT_EQ(sockets.Commands()[1], "PASS typed");
  std::remove(request.localPath.c_str());
}

// `TransferPercent` clamps 300 of 200 to 100. It gives 0 for a negative total. With totals near
// `INT64_MAX` it works without overflow and rounds down: just under half gives 49.
TEST(FtpTransferText, PercentAndThousands) {
  EXPECT_EQ(TransferPercent(50, 200), 25);
  EXPECT_EQ(TransferPercent(300, 200), 100);
  EXPECT_EQ(TransferPercent(INT64_MAX / 2, INT64_MAX), 49);
  EXPECT_EQ(TransferPercent(5, -1), 0);
  EXPECT_EQ(GroupThousands(0), "0");
  EXPECT_EQ(GroupThousands(1234), "1,234");
  EXPECT_EQ(GroupThousands(123456789), "123,456,789");
}

}  // namespace
}  // namespace kastrell
