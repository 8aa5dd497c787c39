// The instance marker and the command link on real sockets and locks: the
// marker dies with its process, commands arrive whole and in order, the wire
// format's limits hold against a hostile peer, and a process of another user
// is refused by the credential check on either end.
#include "platform/posix/PosixInstanceLink.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "platform/headless/FakeSystemInfo.h"
#include "support/TempDir.h"

namespace kastrell {
namespace {

using namespace std::chrono_literals;

// The user and group ID that the root-only tests give to a forked child, so that it runs as a
// different user from the test.
constexpr uid_t kNobody = 65534;

// Puts the lock and the socket inside the given folder, in the field order folder, lockPath,
// socketPath, which ChooseLinkPlace is checked against below.
LinkPlace PlaceIn(const std::string& folder) {
  return LinkPlace{folder, folder + "/instance.lock", folder + "/commands.socket"};
}

// Polls until `count` commands arrived or two seconds passed.
std::vector<ReceivedCommand> PollFor(CommandListener& l, std::size_t count) {
  // Poll appends to this vector, so it collects every command across rounds. On timeout it comes
  // back shorter than count, which is why callers assert its size.
  std::vector<ReceivedCommand> got;
  auto end = std::chrono::steady_clock::now() + 2s;
  // The two-second deadline keeps a listener that never delivers from hanging the test. The short
  // sleep keeps the loop from spinning.
  while (got.size() < count && std::chrono::steady_clock::now() < end) {
    l.Poll(got);
    std::this_thread::sleep_for(2ms);
  }
  return got;
}

// A raw client that speaks the wire format byte by byte.
class RawClient {
 public:
  // A failed connect is recorded in connected_ rather than asserted, so tests check Connected()
  // themselves. strncpy copies at most sizeof - 1 bytes, and value-initialised `a` keeps the last
  // byte zero.
  explicit RawClient(const std::string& socketPath) {
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, socketPath.c_str(), sizeof a.sun_path - 1);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    // Bounds any blocking recv to two seconds. Answer itself reads with MSG_DONTWAIT.
    timeval tv{2, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  }
  // Closing the socket is what the listener sees as this client leaving.
  ~RawClient() { ::close(fd_); }
  bool Connected() const { return connected_; }
  // The whole buffer must go out in one send. MSG_NOSIGNAL turns a write to a closed peer into an
  // error instead of a SIGPIPE that would kill the test.
  void Write(std::string_view bytes) { ASSERT_EQ(::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size())); }
  // The answer byte, or "closed" / "timeout"; polls the listener meanwhile.
  std::string Answer(CommandListener& l, std::vector<ReceivedCommand>& got) {
    // There are 200 rounds of 5 ms, about one second. The listener runs on this same thread, so it
    // must be polled between reads or no answer could ever come. ECONNRESET counts as closed
    // because the listener may drop the connection while sent bytes are still unread.
    for (int i = 0; i < 200; ++i) {
      l.Poll(got);
      char c = 0;
      ssize_t n = ::recv(fd_, &c, 1, MSG_DONTWAIT);
      if (n == 1) return std::string(1, c);
      if (n == 0 || (n < 0 && errno == ECONNRESET)) return "closed";
      std::this_thread::sleep_for(5ms);
    }
    return "timeout";
  }

 private:
  // The socket this client owns and closes in its destructor.
  int fd_;
  bool connected_ = false;
};

// The members are built in declaration order: dir, then place inside it, then link from place.
// Reordering them would use an unbuilt member. The folder "k" does not exist at first; TryAcquire
// creates it.
class InstanceLinkTest : public ::testing::Test {
 protected:
  test::TempDir dir;
  LinkPlace place = PlaceIn(dir / "k");
  PosixInstanceLink link{place};
  std::string error;
};

TEST_F(InstanceLinkTest, OneMarkerPerUserUntilItsHolderLetsGo) {
  std::unique_ptr<InstanceMarker> first = link.TryAcquire(error);
  ASSERT_TRUE(first) << error;
  PosixInstanceLink other(place);
  EXPECT_FALSE(other.TryAcquire(error));
  // An empty error tells "held by another holder" apart from a failure to take the marker.
  EXPECT_EQ(error, "");  // held, not broken
  struct stat st {};
  ASSERT_EQ(::stat(place.folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // Dropping the first marker is what lets the second link take it.
  first.reset();
  EXPECT_TRUE(other.TryAcquire(error)) << error;
}

// The child takes the marker and listens, then reports through the pipe. SIGKILL runs no
// destructors, so the marker must be freed by the process dying, and its socket file is left
// behind for the next holder.
TEST_F(InstanceLinkTest, AKilledHolderLeavesNoStaleMarkerNorSocket) {
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::string e;
    std::unique_ptr<InstanceMarker> m = link.TryAcquire(e);
    std::unique_ptr<CommandListener> l = m ? link.Listen(*m, e) : nullptr;
    // 'y' only when both the marker and the listener came up.
    char c = l ? 'y' : 'n';
    (void)!::write(ready[1], &c, 1);
    // The child never returns into the test framework; it holds the marker until it is killed.
    for (;;) ::pause();
  }
  char c = 0;
  // Blocks until the child has reported, so the parent never races the child's acquire.
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');
  // While the child lives, its lock keeps this process out.
  EXPECT_FALSE(link.TryAcquire(error));
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  ::close(ready[0]);
  ::close(ready[1]);

  std::unique_ptr<InstanceMarker> marker = link.TryAcquire(error);
  ASSERT_TRUE(marker) << error;
  // The dead holder's socket file is still there; the new holder takes the name.
  std::unique_ptr<CommandListener> listener = link.Listen(*marker, error);
  ASSERT_TRUE(listener) << error;
  // Send waits for an answer that only comes when this thread polls the listener, so the sender
  // must run on another thread.
  std::thread sender([&] {
    std::string e;
    EXPECT_EQ(PosixInstanceLink(place).Send({"[new]"}, "", {}, e), LinkSendResult::Delivered) << e;
  });
  std::vector<ReceivedCommand> got = PollFor(*listener, 1);
  sender.join();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].text, "[new]");
}

TEST_F(InstanceLinkTest, CommandsArriveInOrderWithTheSendersToken) {
  std::unique_ptr<InstanceMarker> marker = link.TryAcquire(error);
  std::unique_ptr<CommandListener> listener = link.Listen(*marker, error);
  ASSERT_TRUE(listener) << error;
  struct stat st {};
  ASSERT_EQ(::stat(place.socketPath.c_str(), &st), 0);
  // The socket file is readable and writable by its owner only.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // The longest frame allowed still gets through.
  std::string longest(kMaxLinkFrameBytes, 'x');
  // Quotes, spaces and a colon travel unchanged.
  std::vector<std::string> first = {R"([open("/a b")])", "[cursor(\"3:1\")]", longest, "[activate]"};
  std::thread sender([&] {
    std::string e;
    PosixInstanceLink s(place);
    // The first Send carries four commands over one connection with token "tok-1". The second Send
    // opens a new connection without a token.
    EXPECT_EQ(s.Send(first, "tok-1", {}, e), LinkSendResult::Delivered) << e;
    EXPECT_EQ(s.Send({"[new]"}, "", {}, e), LinkSendResult::Delivered) << e;
    // Too long: refused before anything is sent.
    EXPECT_EQ(s.Send({"[new]", longest + "x"}, "", {}, e), LinkSendResult::Failed);
    EXPECT_NE(e.find("65536"), std::string::npos) << e;
  });
  // Five means the four commands of the first Send plus the one of the second.
  std::vector<ReceivedCommand> got = PollFor(*listener, 5);
  sender.join();
  std::vector<ReceivedCommand> more;
  listener->Poll(more);  // sees the senders go; nothing of the refused send
  EXPECT_TRUE(more.empty());
  ASSERT_EQ(got.size(), 5u);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(got[i].text, first[i]);
    EXPECT_EQ(got[i].activationToken, "tok-1");
    // Commands of one Send share one connection, and the index order matches the sending order.
    EXPECT_EQ(got[i].connection, got[0].connection);
  }
  EXPECT_EQ(got[4].text, "[new]");
  EXPECT_EQ(got[4].activationToken, "");
  EXPECT_NE(got[4].connection, got[0].connection);
  // Once both senders closed, and after the extra Poll, the listener keeps no connection.
  EXPECT_FALSE(listener->HasConnections());
}

TEST_F(InstanceLinkTest, HostileFramesAreRefusedOrEndTheConnection) {
  std::unique_ptr<InstanceMarker> marker = link.TryAcquire(error);
  std::unique_ptr<CommandListener> listener = link.Listen(*marker, error);
  ASSERT_TRUE(listener) << error;
  std::vector<ReceivedCommand> got;
  // Each connection below that gets past the first frame opens with this greeting, without a
  // token.
  std::string greeting = LinkFrame(kLinkGreeting);
  {
    RawClient c(place.socketPath);
    ASSERT_TRUE(c.Connected());
    // A first frame that is not the greeting is answered "R" and then the connection is closed.
    c.Write(LinkFrame("hello"));
    EXPECT_EQ(c.Answer(*listener, got), "R");
    EXPECT_EQ(c.Answer(*listener, got), "closed");
  }
  {
    // Not UTF-8: refused, and the connection goes on; a frame can come a byte at a time.
    RawClient c(place.socketPath);
    c.Write(greeting);
    EXPECT_EQ(c.Answer(*listener, got), "A");
    c.Write(LinkFrame("[open(\"/\xff\")]"));
    EXPECT_EQ(c.Answer(*listener, got), "R");
    // The frame arrives in single-byte writes, so the listener must buffer a partial frame until
    // it is whole.
    for (char b : LinkFrame("[new]")) c.Write(std::string(1, b));
    EXPECT_EQ(c.Answer(*listener, got), "A");
  }
  {
    RawClient c(place.socketPath);
    c.Write(greeting);
    EXPECT_EQ(c.Answer(*listener, got), "A");
    // Four zero bytes end the connection without any answer.
    c.Write(std::string(4, '\0'));
    EXPECT_EQ(c.Answer(*listener, got), "closed");
  }
  {
    RawClient c(place.socketPath);
    c.Write(greeting);
    EXPECT_EQ(c.Answer(*listener, got), "A");
    std::string tooLong = LinkFrame(std::string(kMaxLinkFrameBytes + 1, 'a'));
    // Only the first four bytes of the oversized frame are sent. They are enough for the listener
    // to drop the connection before any body arrives.
    c.Write(tooLong.substr(0, 4));
    EXPECT_EQ(c.Answer(*listener, got), "closed");
  }
  {
    // A greeting whose token is not a printable word keeps no token.
    RawClient c(place.socketPath);
    // The greeting is accepted, but the token after the newline contains a space, so it is
    // dropped.
    c.Write(LinkFrame(std::string(kLinkGreeting) + "\nbad token"));
    EXPECT_EQ(c.Answer(*listener, got), "A");
    c.Write(LinkFrame("[activate]"));
    EXPECT_EQ(c.Answer(*listener, got), "A");
  }
  // Only "[new]" and "[activate]" were delivered; "hello" and the non-UTF-8 command were not.
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].text, "[new]");
  EXPECT_EQ(got[1].text, "[activate]");
  EXPECT_EQ(got[1].activationToken, "");
}

TEST_F(InstanceLinkTest, SenderGivesUpWithoutAListenerOrAnAnswer) {
  // Options short enough that the timed-out send below returns well inside the two seconds
  // checked.
  LinkSendOptions quick{2, 10, 200};
  // The folder does not exist yet, so there is nothing to connect to.
  EXPECT_EQ(link.Send({"[new]"}, "", quick, error), LinkSendResult::NoListener);
  // The folder must exist before bind can create the socket file inside it.
  ASSERT_EQ(::mkdir(place.folder.c_str(), 0700), 0);
  // Something listens but never answers.
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::strncpy(a.sun_path, place.socketPath.c_str(), sizeof a.sun_path - 1);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  // The kernel queues the connection although nothing ever accepts it, so Send gets connected,
  // waits for an answer and times out.
  ASSERT_EQ(::listen(fd, 4), 0);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(link.Send({"[new]"}, "", quick, error), LinkSendResult::TimedOut);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  ::close(fd);
}

TEST_F(InstanceLinkTest, FolderMustBeThisUsersOwnRealFolder) {
  // The folder starts at 0755. PrepareLinkFolder returns an empty string on success and narrows
  // the mode to 0700.
  ASSERT_EQ(::mkdir(place.folder.c_str(), 0755), 0);
  EXPECT_EQ(PrepareLinkFolder(place.folder), "");
  struct stat st {};
  ASSERT_EQ(::stat(place.folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  std::string link2 = dir / "link";
  // A symlink to a valid folder is still refused, both by PrepareLinkFolder and by TryAcquire.
  ASSERT_EQ(::symlink(place.folder.c_str(), link2.c_str()), 0);
  EXPECT_NE(PrepareLinkFolder(link2), "");
  PosixInstanceLink viaLink(PlaceIn(link2));
  EXPECT_FALSE(viaLink.TryAcquire(error));
  EXPECT_NE(error, "");

  // The rest of this test needs root to give a folder to another owner.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make a folder of another user";
  std::string foreign = dir / "foreign";
  ASSERT_EQ(::mkdir(foreign.c_str(), 0700), 0);
  ASSERT_EQ(::chown(foreign.c_str(), kNobody, kNobody), 0);
  EXPECT_NE(PrepareLinkFolder(foreign).find("another user"), std::string::npos);
}

// Without XDG_RUNTIME_DIR the folder is /tmp plus the effective user ID.
TEST(LinkPlace, RuntimeFolderElseAPrivateTemporaryOne) {
  test::TempDir rt;
  FakeSystemInfo system;
  std::string uid = std::to_string(::geteuid());
  EXPECT_EQ(ChooseLinkPlace(system).folder, "/tmp/kastrell-" + uid);
  system.SetEnv("XDG_RUNTIME_DIR", rt.Path());
  LinkPlace p = ChooseLinkPlace(system);
  EXPECT_EQ(p.folder, rt / "kastrell");
  EXPECT_EQ(p.lockPath, rt / "kastrell/instance.lock");
  EXPECT_EQ(p.socketPath, rt / "kastrell/commands.socket");
  // A relative runtime folder is ignored, and TMPDIR takes its place.
  system.SetEnv("XDG_RUNTIME_DIR", "relative/dir");
  system.SetEnv("TMPDIR", "/var/tmp");
  EXPECT_EQ(ChooseLinkPlace(system).folder, "/var/tmp/kastrell-" + uid);
  // A runtime folder whose socket path would not fit in 108 bytes.
  std::string deep = rt.Path();
  // Appends 11-byte components until the path is at least 100 bytes, so the socket file name added
  // under it cannot fit.
  while (deep.size() < 100) {
    deep += "/dddddddddd";
    ASSERT_EQ(::mkdir(deep.c_str(), 0700), 0);
  }
  system.SetEnv("XDG_RUNTIME_DIR", deep);
  // With both candidates too deep, the choice falls back to /tmp, and the socket path still fits.
  system.SetEnv("TMPDIR", deep);
  p = ChooseLinkPlace(system);
  EXPECT_EQ(p.folder, "/tmp/kastrell-" + uid);
  EXPECT_LE(p.socketPath.size(), kMaxSocketPathBytes);
  // A runtime folder that does not exist is passed over. TMPDIR is still the deep path, so /tmp is
  // chosen.
  system.SetEnv("XDG_RUNTIME_DIR", rt / "missing");
  EXPECT_EQ(ChooseLinkPlace(system).folder, "/tmp/kastrell-" + uid);
}

// Run as root: the link's modes are opened up on purpose, so that only the
// peer credentials stand between a process of `nobody` and the listener.
TEST_F(InstanceLinkTest, AnotherUsersProcessIsRefusedByItsCredentials) {
  // Only root can drop a child to another user.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a child as nobody";
  std::unique_ptr<InstanceMarker> marker = link.TryAcquire(error);
  std::unique_ptr<CommandListener> listener = link.Listen(*marker, error);
  ASSERT_TRUE(listener) << error;
  // The temp folder, the link folder and the socket are all opened to everyone, so file modes no
  // longer keep the child out.
  ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(place.folder.c_str(), 0755), 0);
  ASSERT_EQ(::chmod(place.socketPath.c_str(), 0666), 0);

  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Exit status 3 means the child could not drop to the other user.
    if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(3);
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, place.socketPath.c_str(), sizeof a.sun_path - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) ::_exit(2);
    // The greeting and a command go out together, so a listener that skipped the credential check
    // would acknowledge the command.
    std::string frames = LinkFrame(kLinkGreeting) + LinkFrame("[new]");
    (void)!::send(fd, frames.data(), frames.size(), MSG_NOSIGNAL);
    char c = 0;
    // This recv blocks. One byte back means an answer; 0 or an error means the listener closed the
    // connection.
    ssize_t n = ::recv(fd, &c, 1, 0);
    ::_exit(n == 1 ? 1 : 0);  // 0: closed without an answer
  }
  std::vector<ReceivedCommand> got;
  int status = 0;
  // Polls up to 400 times 5 ms, about two seconds, while the child runs. The listener has to be
  // polled for the child's connection to be handled at all.
  for (int i = 0; i < 400 && ::waitpid(child, &status, WNOHANG) == 0; ++i) {
    listener->Poll(got);
    std::this_thread::sleep_for(5ms);
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the command was acknowledged, 2: could not connect";
  EXPECT_TRUE(got.empty());
  EXPECT_FALSE(listener->HasConnections());
}

TEST_F(InstanceLinkTest, SenderRefusesAListenerOfAnotherUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a child as nobody";
  // Lets the child, once it runs as the other user, create the link folder inside the temp folder.
  ASSERT_EQ(::chmod(dir.Path().c_str(), 0777), 0);
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(3);
    std::string e;
    // The marker and listener are owned by the other user, in the same place this process sends
    // to.
    std::unique_ptr<InstanceMarker> m = link.TryAcquire(e);
    std::unique_ptr<CommandListener> l = m ? link.Listen(*m, e) : nullptr;
    char c = l ? 'y' : 'n';
    (void)!::write(ready[1], &c, 1);
    std::vector<ReceivedCommand> got;
    // The child polls for about five seconds and exits 1 if any command reached it.
    for (int i = 0; i < 1000; ++i) {
      if (l) l->Poll(got);
      if (!got.empty()) ::_exit(1);
      ::usleep(5000);
    }
    ::_exit(0);
  }
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');
  // Root passes any file mode: only the credential check keeps its commands
  // from a listener of nobody's.
  EXPECT_EQ(link.Send({"[open(\"/secret\")]"}, "", {}, error), LinkSendResult::Refused);
  EXPECT_NE(error.find("another user"), std::string::npos) << error;
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  ::close(ready[0]);
  ::close(ready[1]);
}

}  // namespace
}  // namespace kastrell
