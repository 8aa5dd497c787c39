// Real processes of the editor on Qt's offscreen platform: a second start
// hands its files to the first and ends; a killed first copy leaves no stale
// marker; a process of another user is refused; --help needs no display.
// The first copy writes each command it carries out to the file named by
// KASTRELL_TEST_COMMAND_LOG.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <thread>

#include "app/ExecuteCommands.h"
#include "app/IniStore.h"
#include "platform/InstanceLink.h"
#include "platform/posix/PosixInstanceLink.h"
#include "platform/posix/PosixPlatform.h"
#include "support/TempDir.h"

extern char** environ;

namespace kastrell {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 20s) {
  auto end = Clock::now() + limit;
  while (!done()) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

class Process {
 public:
  Process() = default;
  Process(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
          const std::string& output, const std::string& folder = "") {
    std::map<std::string, std::string> all;
    for (char** e = environ; *e; ++e) {
      std::string kv = *e;
      std::size_t eq = kv.find('=');
      if (eq != std::string::npos) all[kv.substr(0, eq)] = kv.substr(eq + 1);
    }
    for (const auto& [k, v] : env) {
      if (v.empty()) all.erase(k);
      else all[k] = v;
    }
    std::vector<std::string> envStrings;
    for (const auto& [k, v] : all) envStrings.push_back(k + "=" + v);
    std::vector<char*> argv, envp;
    std::string program = KASTRELL_BINARY;
    argv.push_back(program.data());
    std::vector<std::string> copy = args;
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : envStrings) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    EXPECT_EQ(posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
  }
  Process(Process&& o) noexcept : pid_(o.pid_) { o.pid_ = -1; }
  Process& operator=(Process&& o) noexcept {
    Stop();
    pid_ = o.pid_;
    o.pid_ = -1;
    return *this;
  }
  ~Process() { Stop(); }

  // The exit code, or -1 when it did not end within the limit.
  int Wait(std::chrono::milliseconds limit = 20s) {
    int status = 0;
    if (!WaitUntil([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; }, limit)) return -1;
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  bool Running() { return pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0; }
  void Kill(int signal) {
    if (pid_ <= 0) return;
    ::kill(pid_, signal);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  void Stop() { Kill(SIGKILL); }

 private:
  pid_t pid_ = -1;
};

class InstanceProcessTest : public ::testing::Test {
 protected:
  InstanceProcessTest() {
    ::mkdir((dir / "rt").c_str(), 0700);
    ::mkdir((dir / "files").c_str(), 0700);
  }
  std::map<std::string, std::string> Env() {
    return {{"QT_QPA_PLATFORM", "offscreen"}, {"XDG_RUNTIME_DIR", dir / "rt"}, {"XDG_CONFIG_HOME", dir / "config"},
            {"XDG_STATE_HOME", dir / "state"},  {"XDG_DATA_HOME", dir / "data"}, {"HOME", dir.Path()},
            {"KASTRELL_TEST_COMMAND_LOG", Log()}, {"KASTRELL_ACP", "1252"},      {"ASAN_OPTIONS", "detect_leaks=0"}};
  }
  std::string Log() { return dir / "commands.log"; }
  std::string Socket() { return dir / "rt/kastrell/commands.socket"; }
  std::string File(const std::string& name) {
    std::string p = dir / ("files/" + name);
    test::WriteBytes(p, "text\n");
    return p;
  }
  Process Start(const std::vector<std::string>& args) { return Process(args, Env(), dir / "output.txt"); }
  // Starts the first copy and waits until it listens.
  Process StartFirst(const std::vector<std::string>& args) {
    Process p = Start(args);
    EXPECT_TRUE(WaitUntil([&] {
      struct stat st {};
      return ::stat(Socket().c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
    })) << test::ReadBytes(dir / "output.txt");
    return p;
  }
  std::string LogText() {
    std::string t = test::ReadBytes(Log());
    return t == "<missing>" ? "" : t;
  }
  bool LogHas(const std::string& line) { return LogText().find(line + "\n") != std::string::npos; }

  PosixPlatform posix;
  ScopedPlatform installed{posix.platform};
  test::TempDir dir;
};

TEST_F(InstanceProcessTest, SecondStartHandsItsFilesOverAndEnds) {
  Process first = StartFirst({File("first.txt")});
  std::string b = File("b.txt"), cd = File("c d [1].txt"), odd = File("odd\xff\"name.txt");
  Process second = Start({"-e", b, cd, odd, "-cursor", "2:3"});
  EXPECT_EQ(second.Wait(), 0) << test::ReadBytes(dir / "output.txt");
  ASSERT_TRUE(WaitUntil([&] { return LogHas("[activate]"); })) << LogText();
  EXPECT_EQ(LogText(), OpenCommand(b, false, false) + "\n" + OpenCommand(cd, false, false) + "\n" +
                           OpenCommand(odd, false, false) + "\n" + CursorCommand(2, 3) + "\n[activate]\n");
  EXPECT_NE(LogText().find(R"(odd\xFF\"name.txt)"), std::string::npos);
  EXPECT_TRUE(first.Running());

  // The first start registered the desktop entry for the user.
  std::string exec = std::string("Exec=") + KASTRELL_BINARY + " -e %F";
  EXPECT_TRUE(WaitUntil([&] {
    return test::ReadBytes(dir / "data/applications/kastrell.desktop").find(exec) != std::string::npos;
  }));
}

TEST_F(InstanceProcessTest, AllowMultipleInstancesDecidesWithoutTheSwitch) {
  Process first = StartFirst({});
  // Allowed (the default): a second copy runs beside the first.
  Process beside = Start({File("x.txt")});
  EXPECT_EQ(beside.Wait(1500ms), -1);
  EXPECT_EQ(LogText(), "");
  beside.Stop();
  // Not allowed: the files go to the first copy.
  ASSERT_TRUE(IniStore::WriteInt(dir / "config/kastrell/kastrell_u.ini", u"Options", u"Allow Multiple Instances", 0));
  std::string y = File("y.txt");
  Process relative({"./y.txt"}, Env(), dir / "output.txt", dir / "files");
  EXPECT_EQ(relative.Wait(), 0) << test::ReadBytes(dir / "output.txt");
  ASSERT_TRUE(WaitUntil([&] { return LogHas("[activate]"); })) << LogText();
  // The name was made absolute against the sender's folder.
  EXPECT_EQ(LogText(), OpenCommand(y, false, false) + "\n[activate]\n");
}

TEST_F(InstanceProcessTest, KillingTheFirstLeavesNoStaleMarker) {
  Process first = StartFirst({});
  first.Kill(SIGKILL);
  // The socket file is left behind, the lock went with the process: the next
  // start is the first copy.
  Process next = Start({"-e", File("a.txt")});
  EXPECT_EQ(next.Wait(1500ms), -1) << test::ReadBytes(dir / "output.txt");
  EXPECT_EQ(LogText(), "");
  ASSERT_TRUE(WaitUntil([&] {
    std::string e;
    return PosixInstanceLink(LinkPlace{dir / "rt/kastrell", dir / "rt/kastrell/instance.lock", Socket()})
               .Send({"[new]"}, "", LinkSendOptions{1, 10, 2000}, e) == LinkSendResult::Delivered;
  }));
  Process third = Start({"-e", File("b.txt")});
  EXPECT_EQ(third.Wait(), 0);
  ASSERT_TRUE(WaitUntil([&] { return LogHas("[activate]"); })) << LogText();
  EXPECT_EQ(LogText(), "[new]\n" + OpenCommand(dir / "files/b.txt", false, false) + "\n[activate]\n");
}

// Hostile execute strings through the real socket: a name with a NUL or a
// control character is refused as a whole (nothing is created or opened, the
// receiver says why on standard error), and a 2 MiB frame ends its
// connection before anything is read; the copy keeps serving others.
TEST_F(InstanceProcessTest, HostileExecuteStringsAreRefusedAndNothingIsCreated) {
  Process first = StartFirst({});
  const std::string files = dir / "files";
  const std::vector<std::string> hostile = {
      "[open(\"" + files + "/new\\x00.txt\")]",
      "[open(\"" + files + "/bell\\x07.txt\")]",
      OpenCommand(files + "/line\nbreak.txt", false, false),
  };
  std::string error;
  PosixInstanceLink link(LinkPlace{dir / "rt/kastrell", dir / "rt/kastrell/instance.lock", Socket()});
  ASSERT_EQ(link.Send(hostile, "", LinkSendOptions{3, 100, 5000}, error), LinkSendResult::Delivered) << error;

  // A raw client announces a 2 MiB frame: the connection is closed unread.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, Socket().c_str(), sizeof addr.sun_path - 1);
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  auto frame = [](std::string_view payload, std::uint32_t length) {
    std::string f(4, '\0');
    for (int i = 0; i < 4; ++i) f[std::size_t(i)] = char((length >> (8 * i)) & 0xFF);
    return f + std::string(payload);
  };
  const std::string big = frame(kLinkGreeting, std::uint32_t(kLinkGreeting.size())) +
                          frame("[open(\"" + files + "/" + std::string(2u << 20, 'a') + "\")]", (2u << 20) + 20);
  (void)!::send(fd, big.data(), big.size(), MSG_NOSIGNAL);
  ::close(fd);

  ASSERT_EQ(link.Send({"[activate]"}, "", LinkSendOptions{3, 100, 5000}, error), LinkSendResult::Delivered) << error;
  ASSERT_TRUE(WaitUntil([&] { return LogHas("[activate]"); })) << LogText();
  EXPECT_EQ(LogText(), "[activate]\n") << "no hostile command was carried out";
  for (const char* name : {"new", "new.txt", "bell\x07.txt", "line"}) {
    struct stat st {};
    EXPECT_NE(::stat((files + "/" + name).c_str(), &st), 0) << name << " was created";
  }
  const std::string output = test::ReadBytes(dir / "output.txt");
  EXPECT_NE(output.find("execute string was refused"), std::string::npos) << output;
  EXPECT_TRUE(first.Running());
}

TEST_F(InstanceProcessTest, CommandsSentWhileAQuestionIsOpenAreTakenNotDropped) {
  // The first copy asks whether to create a missing file and waits for an
  // answer nobody gives; a second start is still answered at once.
  Process first = StartFirst({dir / "files/missing.txt"});
  auto start = Clock::now();
  Process second = Start({"-e", File("b.txt")});
  EXPECT_EQ(second.Wait(), 0) << test::ReadBytes(dir / "output.txt");
  EXPECT_LT(Clock::now() - start, 5s);
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(LogText(), "");  // queued behind the question
}

TEST_F(InstanceProcessTest, AnotherUsersConnectionIsRefusedByTheCredentialCheck) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a child as nobody";
  Process first = StartFirst({});
  // Open the way, so that only the peer credentials can refuse.
  ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
  ASSERT_EQ(::chmod((dir / "rt").c_str(), 0755), 0);
  ASSERT_EQ(::chmod((dir / "rt/kastrell").c_str(), 0755), 0);
  ASSERT_EQ(::chmod(Socket().c_str(), 0666), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, Socket().c_str(), sizeof a.sun_path - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) ::_exit(2);
    timeval tv{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    std::string frames = LinkFrame(kLinkGreeting) + LinkFrame("[new]");
    (void)!::send(fd, frames.data(), frames.size(), MSG_NOSIGNAL);
    char c = 0;
    ssize_t n = ::recv(fd, &c, 1, 0);
    ::_exit(n == 1 ? 1 : n == 0 || errno == ECONNRESET ? 0 : 4);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: acknowledged, 2: could not connect, 4: no answer";
  // The first copy is alive and still takes its own user's commands.
  Process mine = Start({"-e"});
  EXPECT_EQ(mine.Wait(), 0);
  ASSERT_TRUE(WaitUntil([&] { return LogHas("[activate]"); })) << LogText();
  EXPECT_EQ(LogText(), "[new]\n[activate]\n");
}

TEST_F(InstanceProcessTest, HelpAndMistakesNeedNoDisplay) {
  std::map<std::string, std::string> env = Env();
  env["QT_QPA_PLATFORM"] = "";
  env["DISPLAY"] = "";
  env["WAYLAND_DISPLAY"] = "";
  Process help({"--help"}, env, dir / "help.txt");
  EXPECT_EQ(help.Wait(), 0);
  EXPECT_EQ(test::ReadBytes(dir / "help.txt").rfind("Usage: kastrell [OPTION]... [FILE]...\n", 0), 0u);
  Process version({"--version"}, env, dir / "version.txt");
  EXPECT_EQ(version.Wait(), 0);
  EXPECT_EQ(test::ReadBytes(dir / "version.txt"), std::string("kastrell ") + KASTRELL_VERSION + "\n");
  Process wrong({"-frobnicate"}, env, dir / "wrong.txt");
  EXPECT_EQ(wrong.Wait(), 2);
  EXPECT_EQ(test::ReadBytes(dir / "wrong.txt"),
            "kastrell: unknown option '-frobnicate'\nTry 'kastrell --help' for more information.\n");
}

}  // namespace
}  // namespace kastrell
