// Real child processes through the service the editor uses, driven by the
// headless loop: input written and output read without blocking (also past
// what a pipe holds), exit codes and signals, programs that cannot start,
// kills with a grace period and of a process group, detached helpers, and
// children that are always collected, never left as zombies.
#include "platform/posix/PosixChildProcess.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "support/PlatformTest.h"
#include "support/StandInProgram.h"

namespace kastrell {
namespace {

using test::ProcessState;
using test::StateOf;

// What a child said and how it ended.
struct Captured {
  // Filled only through the callbacks from Events(): exit stays empty until the finished callback
  // runs, and finishedCalls lets a test check that the end is reported exactly once.
  std::string output, error;
  std::optional<ChildExit> exit;
  int finishedCalls = 0;
  // The callbacks capture this, so the Captured must stay alive for as long as any of them can
  // still be called; each test keeps it on the stack beside the child's handle.
  ChildProcessEvents Events() {
    return ChildProcessEvents{[this](std::string_view s) { output.append(s); },
                              [this](std::string_view s) { error.append(s); },
                              [this](const ChildExit& e) {
                                exit = e;
                                ++finishedCalls;
                              }};
  }
};

// Only argv is set; every other option keeps the default ChildProcessOptions gives it.
ChildProcessOptions Options(std::vector<std::string> argv) {
  ChildProcessOptions o;
  o.argv = std::move(argv);
  return o;
}

// Going through /bin/sh -c lets tests use traps, redirections, $$ and background jobs.
ChildProcessOptions Shell(const std::string& script) { return Options({"/bin/sh", "-c", script}); }

class ChildProcessTest : public test::PlatformTest {
 protected:
  // Checks the service's contract on the way: a start that succeeds leaves e empty and returns a
  // child, and a failure returns null with e set. The result may still be null, so callers
  // ASSERT_TRUE it before use.
  std::unique_ptr<ChildProcess> Start(const ChildProcessOptions& options, Captured& c) {
    FileError e;
    std::unique_ptr<ChildProcess> child = hp.processes.Start(options, c.Events(), e);
    EXPECT_FALSE(e) << e.message;
    EXPECT_EQ(child == nullptr, bool(e));
    return child;
  }
  // Runs the loop until `done` holds (at most 20 s, so that a fault fails
  // instead of hanging).
  bool RunUntil(const std::function<bool()>& done) { return hp.loop.RunUntil(done, 20000); }
  // Waits for the finished callback, not for the process alone; the two differ when a grandchild
  // holds the output open.
  bool RunUntilFinished(const Captured& c) {
    return RunUntil([&] { return c.exit.has_value(); });
  }
  // Waits on the process table instead of a callback, for children whose end is never reported.
  bool RunUntilGone(pid_t pid) {
    return RunUntil([&] { return StateOf(pid) == ProcessState::Gone; });
  }
  // Runs the loop for a while, for what must not happen.
  void RunAWhile() {
    // Ten rounds, each waiting at most 20 ms, so a check for something that must not happen costs
    // about 200 ms.
    for (int i = 0; i < 10; ++i) hp.loop.RunOnce(20);
  }

  test::TempDir dir;
};

// Every way of ending, with the end seen through a process descriptor and
// through the timer that stands in for it on kernels without one.
class ChildEndTest : public ChildProcessTest, public ::testing::WithParamInterface<bool> {
 protected:
  // True makes the service behave as if the kernel had no process descriptors, forcing the timer
  // path; TearDown resets it so later tests get the normal path.
  void SetUp() override { testing_hooks::SetNoProcessDescriptors(GetParam()); }
  void TearDown() override {
    testing_hooks::SetNoProcessDescriptors(false);
    ChildProcessTest::TearDown();
  }
};

TEST_P(ChildEndTest, ExitCodesSignalsAndOutputComeBeforeTheEnd) {
  struct Row {
    const char* name;
    const char* script;
    ChildExit exit;
    const char* output;
    const char* error;
  };
  // ChildExit pairs a signalled flag with the exit code or signal number: e.g. "kill -KILL $$"
  // gives {true, SIGKILL} with "before" already captured, so output read before the end is
  // delivered before the end is reported.
  const Row rows[] = {
      {"exit code", "exit 3", {false, 3}, "", ""},
      {"output and error apart", "printf out; printf err >&2; printf more", {false, 0}, "outmore", "err"},
      {"killed", "printf before; kill -KILL $$", {true, SIGKILL}, "before", ""},
      {"terminated", "kill -TERM $$", {true, SIGTERM}, "", ""},
      {"output closed long before the end", "exec >&-; sleep 0.2; printf late >&2; exit 5", {false, 5}, "", "late"},
      {"output without a line break", "printf 'a\\nb'", {false, 0}, "a\nb", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Captured c;
    std::unique_ptr<ChildProcess> child = Start(Shell(row.script), c);
    ASSERT_TRUE(child);
    // Without process descriptors, the loop's timer asks: the clock moves.
    ASSERT_TRUE(hp.loop.RunUntil(
        [&] {
          // Advancing the manual clock 50 ms per check lets the polling timer fall due; the short
          // real sleep gives the child time to run between checks.
          hp.clock.Advance(50);
          ::usleep(2000);
          return c.exit.has_value();
        },
        20000));
    EXPECT_EQ(*c.exit, row.exit);
    // The handle reports the same exit the callback received.
    EXPECT_EQ(child->Exit(), row.exit);
    EXPECT_EQ(c.output, row.output);
    EXPECT_EQ(c.error, row.error);
    // Gone means the child was reaped by the time its end was reported, not left as a zombie.
    EXPECT_EQ(StateOf(child->Pid()), ProcessState::Gone) << "collected when it ended";
    // More rounds must not report the end a second time.
    RunAWhile();
    EXPECT_EQ(c.finishedCalls, 1);
  }
  // Checked after every row: no watch or timer from any child remains once its end has been
  // reported.
  EXPECT_EQ(hp.loop.WatchCount(), 0u);
  EXPECT_EQ(hp.loop.TimerCount(), 0u);
}

// Runs the suite once per collection path, naming each instance after it.
INSTANTIATE_TEST_SUITE_P(Collection, ChildEndTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "ByTimer" : "ByProcessDescriptor";
                         });

TEST_F(ChildProcessTest, CatEchoesWhatIsWrittenAlsoFarBeyondWhatAPipeHolds) {
  Captured small;
  std::unique_ptr<ChildProcess> cat = Start(Options({"cat"}), small);
  ASSERT_TRUE(cat);
  cat->Write("hello\n");
  // The first line must arrive while input is still open, so output is passed on as it comes
  // rather than at the end.
  ASSERT_TRUE(RunUntil([&] { return small.output == "hello\n"; })) << "output comes while the input is open";
  cat->Write("world");
  cat->CloseInput();
  // Written after CloseInput: the expected output below shows this text never reaches cat.
  cat->Write("dropped after the close");
  ASSERT_TRUE(RunUntilFinished(small));
  EXPECT_EQ(small.output, "hello\nworld");
  EXPECT_EQ(*small.exit, (ChildExit{false, 0}));

  // 8 MiB at once: cat blocks on its full output pipe unless the editor
  // reads while it writes, and the write of the input must not wait either.
  std::string big(8 << 20, '\0');
  // Letters with stride 7919 modulo 26, so a lost, repeated or reordered chunk changes the bytes;
  // e.g. i = 1 gives 7919 % 26 = 15, the letter 'p'.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = char('a' + i * 7919 % 26);
  Captured large;
  cat = Start(Options({"cat"}), large);
  ASSERT_TRUE(cat);
  // Write has to return before cat has read 8 MiB, so the input is queued and sent as the pipe
  // drains.
  cat->Write(big);
  cat->CloseInput();
  ASSERT_TRUE(RunUntilFinished(large));
  EXPECT_EQ(large.output.size(), big.size());
  // EXPECT_TRUE instead of EXPECT_EQ keeps a failure from printing both 8 MiB strings.
  EXPECT_TRUE(large.output == big);
}

TEST_F(ChildProcessTest, ProgramsThatCannotStartFailAtOnceWithTheReason) {
  const std::string plain = dir.Write("plain.txt", "not a program\n");
  // Eleven bytes no loader accepts, marked executable below so the start gets as far as exec and
  // fails with ENOEXEC.
  const std::string garbage = dir.Write("garbage", std::string("\x7f" "ELF broken", 11));
  ::chmod(garbage.c_str(), 0755);
  const std::string badInterpreter = test::WriteScript(dir / "bad-interpreter", "");
  // Replaces the script with nothing but an interpreter line naming a path that does not exist,
  // which the row below expects to fail with ENOENT.
  test::WriteBytes(badInterpreter, "#!/nonexistent/interpreter\n");
  struct Row {
    const char* name;
    std::vector<std::string> argv;
    std::string workingDirectory;
    int code;
    std::string messageStart;
  };
  // The message is the program or folder, then ": " and strerror of the code, e.g.
  // "/nonexistent/program: " followed by the ENOENT text; an empty argv gives "no program: " with
  // EINVAL.
  const Row rows[] = {
      {"not on PATH", {"kastrell-no-such-program"}, "", ENOENT, "kastrell-no-such-program: "},
      {"missing path", {"/nonexistent/program"}, "", ENOENT, "/nonexistent/program: "},
      {"not executable", {plain}, "", EACCES, plain + ": "},
      {"a folder", {dir.Path()}, "", EACCES, dir.Path() + ": "},
      {"not a program", {garbage}, "", ENOEXEC, garbage + ": "},
      {"missing interpreter", {badInterpreter}, "", ENOENT, badInterpreter + ": "},
      {"no program", {}, "", EINVAL, "no program: "},
      {"missing working folder", {"/bin/true"}, dir / "none", ENOENT, dir / "none: "},
      {"a file as working folder", {"/bin/true"}, plain, ENOTDIR, plain + ": "},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ChildProcessOptions o = Options(row.argv);
    o.workingDirectory = row.workingDirectory;
    FileError e;
    Captured c;
    // A start that cannot launch returns null and fills e at once, before the loop runs.
    EXPECT_EQ(hp.processes.Start(o, c.Events(), e), nullptr);
    EXPECT_EQ(e.code, row.code) << e.message;
    EXPECT_EQ(e.message, row.messageStart + std::strerror(row.code));
    // A detached start refuses piped streams with EINVAL, so all three are Null here to reach the
    // same launch failure as the attached start.
    o.input = o.output = o.error = ChildStream::Null;
    EXPECT_EQ(hp.processes.StartDetached(o).code, row.code);
  }
  // No failed start leaves a watch or timer behind.
  EXPECT_EQ(hp.loop.WatchCount(), 0u);
  EXPECT_EQ(hp.loop.TimerCount(), 0u);
}

TEST_F(ChildProcessTest, KillTerminatesThenKillsAfterTheGracePeriod) {
  // Ignores SIGTERM, and says so once it does.
  Captured stubborn;
  std::unique_ptr<ChildProcess> child = Start(Shell("trap '' TERM; echo ready; exec sleep 30"), stubborn);
  ASSERT_TRUE(child);
  ASSERT_TRUE(RunUntil([&] { return stubborn.output == "ready\n"; }));
  // SIGTERM goes out now; SIGKILL is due 3000 ms later on the manual clock.
  child->Kill(3000);
  RunAWhile();
  EXPECT_FALSE(stubborn.exit) << "SIGTERM is ignored, and the grace period has not passed";
  // One millisecond short of the grace period; the following Advance(1) reaches exactly 3000 ms,
  // when SIGKILL is sent.
  hp.clock.Advance(2999);
  RunAWhile();
  EXPECT_FALSE(stubborn.exit);
  hp.clock.Advance(1);
  ASSERT_TRUE(RunUntilFinished(stubborn));
  EXPECT_EQ(*stubborn.exit, (ChildExit{true, SIGKILL}));

  Captured willing;
  child = Start(Options({"sleep", "30"}), willing);
  ASSERT_TRUE(child);
  child->Kill(3000);
  ASSERT_TRUE(RunUntilFinished(willing));
  EXPECT_EQ(*willing.exit, (ChildExit{true, SIGTERM}));
  // The child ended on SIGTERM, so the pending SIGKILL timer has been stopped.
  EXPECT_EQ(hp.loop.TimerCount(), 0u) << "no SIGKILL is waiting for a child that ended";

  Captured at_once;
  child = Start(Shell("trap '' TERM; exec sleep 30"), at_once);
  ASSERT_TRUE(child);
  // The exec'd sleep inherits the ignored SIGTERM, so only SIGKILL, sent at once when the grace
  // period is 0, can end it.
  child->Kill(0);
  ASSERT_TRUE(RunUntilFinished(at_once));
  EXPECT_EQ(*at_once.exit, (ChildExit{true, SIGKILL}));
  child->Kill(0);  // after the end: nothing
}

TEST_F(ChildProcessTest, AChildLeadingItsProcessGroupIsKilledWithWhatItStarted) {
  ChildProcessOptions o = Shell("sleep 30 & echo $!; wait");
  // The shell leads a new group that the background sleep joins; it prints the sleep's pid, then
  // waits for it.
  o.ownProcessGroup = true;
  Captured c;
  std::unique_ptr<ChildProcess> child = Start(o, c);
  ASSERT_TRUE(child);
  ASSERT_TRUE(RunUntil([&] { return c.output.ends_with('\n'); }));
  const pid_t grandchild = std::atoi(c.output.c_str());
  ASSERT_GT(grandchild, 0);
  // The grandchild's group id equals the child's pid, so the child leads the group.
  EXPECT_EQ(::getpgid(grandchild), child->Pid());
  // The whole group is signalled, so the sleep ends along with the shell, which ends by SIGTERM.
  child->Kill(1000);
  ASSERT_TRUE(RunUntilFinished(c));
  EXPECT_EQ(*c.exit, (ChildExit{true, SIGTERM}));
  // The grandchild is not reaped by this process and may stay a zombie until its new parent
  // collects it, so any state other than Running counts as ended.
  EXPECT_TRUE(RunUntil([&] { return StateOf(grandchild) != ProcessState::Running; }));
}

TEST_F(ChildProcessTest, AnEndedChildWhoseOutputAProgramItStartedHoldsEndsOnKill) {
  Captured c;
  // The shell exits 7 at once, but the background sleep inherits its output pipe and keeps it
  // open.
  std::unique_ptr<ChildProcess> child = Start(Shell("sleep 30 & echo $!; exit 7"), c);
  ASSERT_TRUE(child);
  ASSERT_TRUE(RunUntilGone(child->Pid()));
  EXPECT_FALSE(c.exit) << "the end comes once the output is read to its end, which the sleep holds open";
  const pid_t grandchild = std::atoi(c.output.c_str());
  // The child is already collected, so Kill reports the end at once, before the loop runs again,
  // with the real exit 7 rather than a signal.
  child->Kill(1000);
  ASSERT_TRUE(c.exit);
  EXPECT_EQ(*c.exit, (ChildExit{false, 7}));
  // The output watch goes with it.
  EXPECT_EQ(hp.loop.WatchCount(), 0u);
  // Without ownProcessGroup, Kill never signalled the sleep, so the test ends it itself.
  ASSERT_GT(grandchild, 0);
  ::kill(grandchild, SIGKILL);
}

TEST_F(ChildProcessTest, ArgumentsEnvironmentAndWorkingFolderReachTheChildAsGiven) {
  const std::string bin = dir / "bin";
  std::filesystem::create_directories(bin);
  // Prints the variable, the working folder and HOME, each followed by "|", then every argument
  // followed by a NUL byte.
  test::WriteScript(bin + "/kastrell-show",
                    "printf '%s|%s|%s|' \"$KASTRELL_CHILD_TEST\" \"$PWD\" \"$HOME\"\nprintf '%s\\0' \"$@\"\n");
  // Shell syntax, doubled spaces, an empty string and quotes must reach the program unchanged,
  // which means no shell parses the arguments.
  ChildProcessOptions o = Options({"kastrell-show", "$HOME; rm -rf /", "two  words", "", "*", "\"q\"'s`x`"});
  // Found on the PATH the child gets.
  o.environment = {{"KASTRELL_CHILD_TEST", "a b$c"}, {"PATH", bin}, {"HOME", "/nowhere"}};
  o.workingDirectory = dir.Path();
  Captured c;
  std::unique_ptr<ChildProcess> child = Start(o, c);
  ASSERT_TRUE(child);
  ASSERT_TRUE(RunUntilFinished(c));
  std::string arguments;
  // Rebuilds the expected block: each argument after the program name, each followed by a NUL, as
  // the script prints them.
  for (std::size_t i = 1; i < o.argv.size(); ++i) arguments += o.argv[i] + '\0';
  EXPECT_EQ(c.output, "a b$c|" + dir.Path() + "|/nowhere|" + arguments);
  // FindProgram searches the editor's own PATH, not the environment given to a child.
  EXPECT_EQ(hp.processes.FindProgram("kastrell-show"), "") << "the editor's own PATH does not have it";
  // Puts bin in front of the editor's PATH, or alone when PATH is unset, for the rest of the test.
  test::ScopedPath path(bin + ":" + (::getenv("PATH") ? ::getenv("PATH") : ""));
  EXPECT_EQ(hp.processes.FindProgram("kastrell-show"), bin + "/kastrell-show");
}

TEST_F(ChildProcessTest, OnlyTheThreeStandardStreamsReachTheChild) {
  // A descriptor without close-on-exec, as a careless library might leave one.
  const int leak = ::open("/dev/null", O_RDONLY);
  // 0 to 2 are taken, so the leak is at least 3; had it reached the child, ls would list a fourth
  // descriptor.
  ASSERT_GE(leak, 3);
  // Reads a /proc link's target; the zeroed buffer with one byte held back keeps the result
  // NUL-terminated, and a failed read gives "?".
  auto linkOf = [](const std::string& path) {
    char target[4096] = {};
    return ::readlink(path.c_str(), target, sizeof target - 1) > 0 ? std::string(target) : std::string("?");
  };
  // The editor's own standard error, so an inherited one can be recognised in the child.
  const std::string ownError = linkOf("/proc/self/fd/2");
  // What a standard stream of the child is, as the child's /proc shows it.
  auto describe = [&](const std::string& link) -> std::string {
    if (link == ownError) return "the editor's";
    if (link.starts_with("pipe:")) return "a pipe";
    return link;
  };
  struct Row {
    const char* name;
    ChildStream input, error;
    const char* in;
    const char* err;
  };
  const Row rows[] = {
      {"pipes", ChildStream::Pipe, ChildStream::Pipe, "a pipe", "a pipe"},
      {"null input", ChildStream::Null, ChildStream::Pipe, "/dev/null", "a pipe"},
      {"inherited error", ChildStream::Pipe, ChildStream::Inherit, "a pipe", "the editor's"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Listed by ls: a glob would read the folder through a descriptor of
    // the shell's own.
    ChildProcessOptions o = Shell("ls /proc/$$/fd; readlink /proc/$$/fd/0 /proc/$$/fd/2");
    o.input = row.input;
    o.error = row.error;
    Captured c;
    std::unique_ptr<ChildProcess> child = Start(o, c);
    ASSERT_TRUE(child);
    child->CloseInput();
    ASSERT_TRUE(RunUntilFinished(c));
    std::istringstream in(c.output);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // Three descriptor lines and two link lines; a sixth line would mean another descriptor, such
    // as the leak, reached the child.
    ASSERT_EQ(lines.size(), 5u) << c.output;
    EXPECT_EQ(lines[0] + lines[1] + lines[2], "012");
    EXPECT_EQ(describe(lines[3]), row.in);
    EXPECT_EQ(describe(lines[4]), row.err);
  }
  // Output to /dev/null never reaches a callback.
  ChildProcessOptions quiet = Shell("echo hi; echo there >&2");
  quiet.output = quiet.error = ChildStream::Null;
  Captured c;
  std::unique_ptr<ChildProcess> child = Start(quiet, c);
  ASSERT_TRUE(RunUntilFinished(c));
  // Null output produces no output callback, yet the end is still reported, since RunUntilFinished
  // returned.
  EXPECT_EQ(c.output + c.error, "");
  ::close(leak);
}

TEST_F(ChildProcessTest, AChildWhoseHandleIsGoneRunsOnSilentlyAndIsCollected) {
  Captured c;
  std::unique_ptr<ChildProcess> cat = Start(Options({"cat"}), c);
  ASSERT_TRUE(cat);
  // Left unread in the pipe when the handle goes.
  cat->Write("unread");
  const pid_t pid = cat->Pid();
  cat.reset();  // cat sees the end of its input and a broken output
  // Dropping the handle does not kill cat; it ends by itself and must still be collected.
  ASSERT_TRUE(RunUntilGone(pid));
  EXPECT_EQ(c.output + c.error, "");
  // After the handle is gone, no callback runs, not even the end.
  EXPECT_EQ(c.finishedCalls, 0);

  // A callback may drop its own child.
  int outputs = 0;
  std::unique_ptr<ChildProcess> talker;
  ChildProcessEvents events;
  // The output callback destroys the very child that is calling it; the service has to cope with
  // that from inside its own callback.
  events.output = [&](std::string_view) {
    ++outputs;
    talker.reset();
  };
  events.finished = [](const ChildExit&) { ADD_FAILURE() << "no end is reported for a dropped child"; };
  FileError e;
  talker = hp.processes.Start(Shell("echo one; sleep 0.1; echo two; exit 2"), events, e);
  ASSERT_TRUE(talker);
  const pid_t talkerPid = talker->Pid();
  // The first line triggers the reset, so the second line and exit 2 are never delivered and
  // outputs stays 1.
  ASSERT_TRUE(RunUntil([&] { return !talker; }));
  ASSERT_TRUE(RunUntilGone(talkerPid));
  EXPECT_EQ(outputs, 1);
  // The dropped child's watches are all removed.
  EXPECT_EQ(hp.loop.WatchCount(), 0u);
}

TEST_F(ChildProcessTest, InputForAChildThatClosedItsInputIsDropped) {
  Captured c;
  // Closing the shell's input leaves the editor's write end with no reader.
  std::unique_ptr<ChildProcess> child = Start(Shell("exec <&-; echo closed; sleep 0.2; echo done"), c);
  ASSERT_TRUE(child);
  ASSERT_TRUE(RunUntil([&] { return c.output == "closed\n"; }));
  // The pipe has no reader: the write fails with EPIPE, and no SIGPIPE ends
  // the editor.
  child->Write(std::string(1 << 20, 'x'));
  // Writes after the failure are dropped as well; the child still ends normally.
  child->Write("more");
  ASSERT_TRUE(RunUntilFinished(c));
  EXPECT_EQ(c.output, "closed\ndone\n");
  EXPECT_EQ(*c.exit, (ChildExit{false, 0}));
}

TEST_F(ChildProcessTest, DetachedHelpersRunOnTheirOwnAndAreCollectedWhenTheyEnd) {
  // The helper waits until released, then exits with 4 as checked below; meanwhile it records its
  // pid and arguments in dir.
  const std::string helper = test::WriteWaitingStandIn(dir, "helper", 4);
  std::optional<ChildExit> ended;
  // An empty error means the helper started; the callback gets its end once it is collected.
  EXPECT_FALSE(hp.processes.StartDetached(ChildProcessOptions::Detached({helper, "one arg", "$HOME"}),
                                          [&](const ChildExit& e) { ended = e; }));
  // The start returned; the helper is still waiting for its release.
  ASSERT_TRUE(RunUntil([&] { return test::StandInPid(dir, "helper") != 0; }));
  const pid_t pid = test::StandInPid(dir, "helper");
  // "$HOME" arrives literally, so no shell expanded the arguments.
  EXPECT_EQ(test::StandInArguments(dir, "helper"), (std::vector<std::string>{"one arg", "$HOME"}));
  // A session leader's session id is its own pid.
  EXPECT_EQ(::getsid(pid), pid) << "a session of its own";
  RunAWhile();
  EXPECT_FALSE(ended);
  test::ReleaseStandIn(dir, "helper");
  ASSERT_TRUE(RunUntil([&] { return ended.has_value(); }));
  EXPECT_EQ(*ended, (ChildExit{false, 4}));
  EXPECT_EQ(StateOf(pid), ProcessState::Gone);

  // Nobody could read a detached helper's pipe.
  ChildProcessOptions piped = ChildProcessOptions::Detached({helper});
  piped.output = ChildStream::Pipe;
  // A detached start with an output pipe is refused with EINVAL.
  EXPECT_EQ(hp.processes.StartDetached(piped).code, EINVAL);
}

TEST_F(ChildProcessTest, ProgramsAreFoundOnPathAsExecWouldFindThem) {
  const std::string first = dir / "first", second = dir / "second";
  std::filesystem::create_directories(first);
  std::filesystem::create_directories(second);
  // The first match on PATH lacks the execute bit, so the search must go on to second.
  test::WriteBytes(first + "/kastrell-tool", "not executable");
  test::WriteScript(second + "/kastrell-tool", "exit 0\n");
  // A folder named like a program is never returned.
  std::filesystem::create_directories(first + "/kastrell-folder");
  test::ScopedPath path(first + ":" + second);
  EXPECT_EQ(hp.processes.FindProgram("kastrell-tool"), second + "/kastrell-tool") << "a file without x is passed";
  EXPECT_EQ(hp.processes.FindProgram("kastrell-folder"), "");
  EXPECT_EQ(hp.processes.FindProgram("kastrell-missing"), "");
  EXPECT_EQ(hp.processes.FindProgram(""), "");
  // A name with a slash is checked as given, not searched on PATH, which is why the non-executable
  // path below gives "".
  EXPECT_EQ(hp.processes.FindProgram("/bin/sh"), "/bin/sh");
  EXPECT_EQ(hp.processes.FindProgram(first + "/kastrell-tool"), "");
}

}  // namespace
}  // namespace kastrell
