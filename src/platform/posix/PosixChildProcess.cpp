#include "platform/posix/PosixChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

extern char** environ;

namespace kastrell {

namespace {

bool g_noProcessDescriptors = false;

// How often a child's end is asked for where there is no process descriptor.
constexpr std::int64_t kExitPollMs = 50;

FileError Failure(int code, const std::string& what) {
  return FileError{code, what + ": " + std::strerror(code)};
}

void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Finds the program as exec would: a name with '/' as it is, otherwise each
// folder of the search path in turn (an empty entry is the current folder).
// 0 with the full path, or why there is none: a file found but not
// executable is EACCES when nothing better comes later, as with execvp.
int LookUp(const std::string& name, const std::string& searchPath, std::string& full) {
  auto usable = [](const std::string& p) -> int {
    struct stat st;
    if (::stat(p.c_str(), &st) != 0) return errno;
    if (!S_ISREG(st.st_mode)) return EACCES;
    return ::access(p.c_str(), X_OK) == 0 ? 0 : errno;
  };
  if (name.empty()) return ENOENT;
  if (name.find('/') != std::string::npos) {
    const int e = usable(name);
    if (e == 0) full = name;
    return e;
  }
  int result = ENOENT;
  std::size_t i = 0;
  while (i <= searchPath.size()) {
    std::size_t end = searchPath.find(':', i);
    if (end == std::string::npos) end = searchPath.size();
    std::string candidate = end > i ? searchPath.substr(i, end - i) : std::string(".");
    candidate += '/';
    candidate += name;
    const int e = usable(candidate);
    if (e == 0) {
      full = std::move(candidate);
      return 0;
    }
    if (e == EACCES) result = EACCES;
    i = end + 1;
  }
  return result;
}

std::string SearchPath(const ChildProcessOptions& options) {
  // The child's own PATH when the options set one.
  for (const auto& [name, value] : options.environment)
    if (name == "PATH") return value;
  const char* env = std::getenv("PATH");
  return env ? env : "/usr/local/bin:/usr/bin:/bin";
}

std::vector<std::string> ChildEnvironment(const ChildProcessOptions& options) {
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) {
    std::string_view entry(*e);
    const std::string_view name = entry.substr(0, entry.find('='));
    const bool replaced = std::any_of(options.environment.begin(), options.environment.end(),
                                      [&](const auto& v) { return v.first == name; });
    if (!replaced) env.emplace_back(entry);
  }
  for (const auto& [name, value] : options.environment) env.push_back(name + "=" + value);
  return env;
}

ChildExit ExitOf(int status) {
  if (WIFSIGNALED(status)) return ChildExit{true, WTERMSIG(status)};
  return ChildExit{false, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

// Writes without the process-wide SIGPIPE that a pipe whose reader has gone
// raises: the signal is blocked in this thread for the write and taken back
// when the write caused it. errno is the write's.
ssize_t WriteWithoutSigpipe(int fd, const char* data, std::size_t size) {
  sigset_t pipeSignal, old, pending;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  sigpending(&pending);
  const bool wasPending = sigismember(&pending, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSignal, &old);
  ssize_t n;
  do n = ::write(fd, data, size);
  while (n < 0 && errno == EINTR);
  const int e = errno;
  if (n < 0 && e == EPIPE && !wasPending) {
    const timespec none{0, 0};
    while (::sigtimedwait(&pipeSignal, nullptr, &none) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  errno = e;
  return n;
}

// The pipes of one start, closed unless handed on.
struct Pipes {
  int parent[3] = {-1, -1, -1};
  int child[3] = {-1, -1, -1};
  ~Pipes() {
    for (int i = 0; i < 3; ++i) {
      CloseFd(parent[i]);
      CloseFd(child[i]);
    }
  }
  // A pipe for standard stream n; the editor's end does not block. The
  // child's end is kept above 2, so that no dup2 into 0, 1 or 2 overwrites
  // another stream's source when the editor runs with a standard stream
  // closed.
  int Make(int n) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return errno;
    const bool childReads = n == 0;
    parent[n] = childReads ? fds[1] : fds[0];
    child[n] = childReads ? fds[0] : fds[1];
    if (child[n] < 3) {
      const int moved = ::fcntl(child[n], F_DUPFD_CLOEXEC, 3);
      if (moved < 0) return errno;
      ::close(child[n]);
      child[n] = moved;
    }
    const int flags = ::fcntl(parent[n], F_GETFL);
    if (flags < 0 || ::fcntl(parent[n], F_SETFL, flags | O_NONBLOCK) != 0) return errno;
    return 0;
  }
};

// posix_spawn's attribute and file action objects, destroyed on every path.
struct SpawnSetup {
  posix_spawnattr_t attr;
  posix_spawn_file_actions_t actions;
  SpawnSetup() {
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_init(&actions);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
};

}  // namespace

namespace testing_hooks {
void SetNoProcessDescriptors(bool on) { g_noProcessDescriptors = on; }
}  // namespace testing_hooks

// One child as the service follows it. Its handle and the loop's callbacks
// share it, so a callback that destroys the handle does not pull the state
// from under the code that called it.
struct PosixChildProcessService::Child {
  std::weak_ptr<Child> weak;  // itself, for the loop's callbacks
  EventLoop* loop = nullptr;  // null once the service is gone
  std::vector<std::shared_ptr<Child>>* list = nullptr;
  pid_t pid = -1;
  bool group = false;
  // The editor's pipe ends; -1 when not a pipe or closed.
  int in = -1, out = -1, err = -1;
  EventLoop::WatchId inWatch = 0, outWatch = 0, errWatch = 0;
  // Input not yet written: the bytes from inAt on.
  std::string pending;
  std::size_t inAt = 0;
  bool closeInputWhenWritten = false;
  int pidfd = -1;
  EventLoop::WatchId endWatch = 0;
  EventLoop::TimerId endPoll = 0, killTimer = 0;
  std::optional<ChildExit> ended;  // collected
  bool finished = false;           // reported (or it would have been)
  bool forgotten = false;          // the handle is gone: no more callbacks
  ChildProcessEvents events;

  void StopWatch(EventLoop::WatchId& id) {
    if (id && loop) loop->StopWatching(id);
    id = 0;
  }
  void StopTimer(EventLoop::TimerId& id) {
    if (id && loop) loop->StopTimer(id);
    id = 0;
  }
  void CloseStream(int& fd, EventLoop::WatchId& watch) {
    StopWatch(watch);
    CloseFd(fd);
  }
  void CloseInput() {
    CloseStream(in, inWatch);
    pending.clear();
    inAt = 0;
  }
  void Signal(int signal) const {
    if (!ended) ::kill(group ? -pid : pid, signal);
  }

  void WriteInput() {
    while (in >= 0 && inAt < pending.size()) {
      const ssize_t n = WriteWithoutSigpipe(in, pending.data() + inAt, pending.size() - inAt);
      if (n >= 0) {
        inAt += std::size_t(n);
        continue;
      }
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        // The rest goes when the pipe takes more.
        if (!inWatch && loop) {
          std::weak_ptr<Child> self = Self();
          inWatch = loop->WatchDescriptor(in, EventLoop::Readiness::Write, [self] {
            if (std::shared_ptr<Child> c = self.lock()) c->WriteInput();
          });
        }
        if (inAt > pending.size() / 2) {
          pending.erase(0, inAt);
          inAt = 0;
        }
        return;
      }
      // The child no longer reads its input (EPIPE): what is left is dropped.
      CloseInput();
      return;
    }
    pending.clear();
    inAt = 0;
    StopWatch(inWatch);
    if (closeInputWhenWritten) CloseInput();
  }

  // Reads what the pipe has; at its end the stream is closed.
  void Read(int& fd, EventLoop::WatchId& watch, const std::function<void(std::string_view)>& take) {
    char buffer[65536];
    ssize_t n;
    do n = ::read(fd, buffer, sizeof buffer);
    while (n < 0 && errno == EINTR);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (n <= 0) {
      CloseStream(fd, watch);
      Finish();
      return;
    }
    if (!forgotten && take) take(std::string_view(buffer, std::size_t(n)));
  }

  // Collects the child when it has ended.
  void Collect() {
    int status = 0;
    pid_t got;
    do got = ::waitpid(pid, &status, WNOHANG);
    while (got < 0 && errno == EINTR);
    if (got == 0) return;
    // Collected by someone else (a waitpid(-1) elsewhere): how it ended is
    // lost.
    ended = got == pid ? ExitOf(status) : ChildExit{false, -1};
    StopWatch(endWatch);
    StopTimer(endPoll);
    StopTimer(killTimer);
    CloseFd(pidfd);
    Finish();
  }

  // Reports the end once the child is collected and its output and error
  // were read to the end.
  void Finish() {
    if (finished || !ended || out >= 0 || err >= 0) return;
    finished = true;
    CloseInput();
    std::shared_ptr<Child> keep = Self();
    if (list) std::erase(*list, keep);
    if (!forgotten && events.finished) events.finished(*ended);
  }

  // The service's list holds the child until its end is reported, the
  // handle for as long as it lives.
  std::shared_ptr<Child> Self() { return weak.lock(); }
};

namespace {

class PosixChildProcess final : public ChildProcess {
 public:
  explicit PosixChildProcess(std::shared_ptr<PosixChildProcessService::Child> child) : child_(std::move(child)) {}
  ~PosixChildProcess() override {
    PosixChildProcessService::Child& c = *child_;
    c.forgotten = true;
    c.CloseInput();
    c.CloseStream(c.out, c.outWatch);
    c.CloseStream(c.err, c.errWatch);
    c.Finish();
  }

  int Pid() const override { return child_->pid; }

  void Write(std::string_view bytes) override {
    PosixChildProcessService::Child& c = *child_;
    if (c.in < 0 || c.closeInputWhenWritten) return;
    c.pending.append(bytes);
    c.WriteInput();
  }

  void CloseInput() override {
    PosixChildProcessService::Child& c = *child_;
    c.closeInputWhenWritten = true;
    if (c.inAt >= c.pending.size()) c.CloseInput();
  }

  void Kill(std::int64_t graceMs) override {
    PosixChildProcessService::Child& c = *child_;
    if (c.finished) return;
    if (c.ended) {
      // Ended, with its output held open by a program it started.
      if (c.group) ::kill(-c.pid, SIGKILL);
      c.CloseStream(c.out, c.outWatch);
      c.CloseStream(c.err, c.errWatch);
      c.Finish();
      return;
    }
    if (graceMs <= 0 || !c.loop) {
      c.Signal(SIGKILL);
      return;
    }
    c.Signal(SIGTERM);
    if (c.killTimer) return;
    std::weak_ptr<PosixChildProcessService::Child> weak = child_;
    c.killTimer = c.loop->StartTimer(graceMs, false, [weak] {
      if (std::shared_ptr<PosixChildProcessService::Child> k = weak.lock()) {
        k->killTimer = 0;
        k->Signal(SIGKILL);
      }
    });
  }

  std::optional<ChildExit> Exit() const override {
    return child_->finished ? child_->ended : std::nullopt;
  }

 private:
  std::shared_ptr<PosixChildProcessService::Child> child_;
};

}  // namespace

PosixChildProcessService::PosixChildProcessService(EventLoop& loop) : loop_(loop) {}

PosixChildProcessService::~PosixChildProcessService() {
  for (const std::shared_ptr<Child>& c : children_) {
    c->StopWatch(c->inWatch);
    c->StopWatch(c->outWatch);
    c->StopWatch(c->errWatch);
    c->StopWatch(c->endWatch);
    c->StopTimer(c->endPoll);
    c->StopTimer(c->killTimer);
    CloseFd(c->pidfd);
    c->loop = nullptr;
    c->list = nullptr;
  }
}

std::string PosixChildProcessService::FindProgram(const std::string& name) {
  std::string full;
  ChildProcessOptions options;
  return LookUp(name, SearchPath(options), full) == 0 ? full : std::string();
}

std::shared_ptr<PosixChildProcessService::Child> PosixChildProcessService::Spawn(const ChildProcessOptions& options,
                                                                                 bool detached, FileError& error) {
  error = {};
  if (options.argv.empty()) {
    error = Failure(EINVAL, "no program");
    return nullptr;
  }
  const std::string& name = options.argv[0];
  std::string program;
  if (int e = LookUp(name, SearchPath(options), program)) {
    error = Failure(e, name);
    return nullptr;
  }
  if (!options.workingDirectory.empty()) {
    struct stat st;
    const int e = ::stat(options.workingDirectory.c_str(), &st) != 0 ? errno : S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
    if (e) {
      error = Failure(e, options.workingDirectory);
      return nullptr;
    }
  }

  Pipes pipes;
  SpawnSetup setup;
  const ChildStream streams[3] = {options.input, options.output, options.error};
  for (int n = 0; n < 3; ++n) {
    int e = 0;
    switch (streams[n]) {
      case ChildStream::Pipe:
        e = pipes.Make(n);
        if (!e) e = posix_spawn_file_actions_adddup2(&setup.actions, pipes.child[n], n);
        break;
      case ChildStream::Null:
        e = posix_spawn_file_actions_addopen(&setup.actions, n, "/dev/null", n == 0 ? O_RDONLY : O_WRONLY, 0);
        break;
      case ChildStream::Inherit: break;
    }
    if (e) {
      error = Failure(e, name);
      return nullptr;
    }
  }
  if (!options.workingDirectory.empty())
    posix_spawn_file_actions_addchdir_np(&setup.actions, options.workingDirectory.c_str());
  // Nothing of the editor's but the three streams reaches the child, even a
  // descriptor a library opened without close-on-exec.
  posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);

  // The child starts with no signal blocked or ignored, whatever the editor
  // set for itself.
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&setup.attr, &none);
  posix_spawnattr_setsigdefault(&setup.attr, &all);
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  if (detached) flags |= POSIX_SPAWN_SETSID;
  else if (options.ownProcessGroup) {
    flags |= POSIX_SPAWN_SETPGROUP;
    posix_spawnattr_setpgroup(&setup.attr, 0);
  }
  posix_spawnattr_setflags(&setup.attr, flags);

  std::vector<char*> argv;
  for (const std::string& a : options.argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> environment = ChildEnvironment(options);
  std::vector<char*> envp;
  for (std::string& v : environment) envp.push_back(v.data());
  envp.push_back(nullptr);

  // glibc's posix_spawn returns once the program has replaced the child, or
  // with the reason it could not (the exec's errno): a missing or broken
  // program is known here, and nothing waits for the program itself.
  pid_t pid = -1;
  if (int e = posix_spawn(&pid, program.c_str(), &setup.actions, &setup.attr, argv.data(), envp.data())) {
    error = Failure(e, name);
    return nullptr;
  }

  auto child = std::make_shared<Child>();
  child->weak = child;
  child->loop = &loop_;
  child->list = &children_;
  child->pid = pid;
  child->group = options.ownProcessGroup || detached;
  child->in = std::exchange(pipes.parent[0], -1);
  child->out = std::exchange(pipes.parent[1], -1);
  child->err = std::exchange(pipes.parent[2], -1);
  children_.push_back(child);
  WatchEnd(child);
  return child;
}

void PosixChildProcessService::WatchOutput(const std::shared_ptr<Child>& child, bool error) {
  Child& c = *child;
  const int fd = error ? c.err : c.out;
  if (fd < 0) return;
  std::weak_ptr<Child> weak = child;
  (error ? c.errWatch : c.outWatch) = loop_.WatchDescriptor(fd, EventLoop::Readiness::Read, [weak, error] {
    if (std::shared_ptr<Child> k = weak.lock()) {
      if (error) k->Read(k->err, k->errWatch, k->events.error);
      else k->Read(k->out, k->outWatch, k->events.output);
    }
  });
}

void PosixChildProcessService::WatchEnd(const std::shared_ptr<Child>& child) {
  Child& c = *child;
  std::weak_ptr<Child> weak = child;
  auto collect = [weak] {
    if (std::shared_ptr<Child> k = weak.lock()) k->Collect();
  };
  // A child that ended before the descriptor was opened is a zombie until
  // collected, so the descriptor still reports its end: no race.
  // Through syscall: glibc 2.36 declares pidfd_open without C linkage.
  if (!g_noProcessDescriptors) c.pidfd = int(::syscall(SYS_pidfd_open, c.pid, 0));
  if (c.pidfd >= 0) {
    c.endWatch = loop_.WatchDescriptor(c.pidfd, EventLoop::Readiness::Read, collect);
  } else {
    c.endPoll = loop_.StartTimer(kExitPollMs, true, collect);
  }
}

std::unique_ptr<ChildProcess> PosixChildProcessService::Start(const ChildProcessOptions& options,
                                                              ChildProcessEvents events, FileError& error) {
  std::shared_ptr<Child> child = Spawn(options, false, error);
  if (!child) return nullptr;
  child->events = std::move(events);
  WatchOutput(child, false);
  WatchOutput(child, true);
  return std::make_unique<PosixChildProcess>(std::move(child));
}

FileError PosixChildProcessService::StartDetached(const ChildProcessOptions& options,
                                                  std::function<void(const ChildExit&)> ended) {
  if (options.input == ChildStream::Pipe || options.output == ChildStream::Pipe ||
      options.error == ChildStream::Pipe)
    return Failure(EINVAL, "a program started on its own has no pipes");
  FileError error;
  if (std::shared_ptr<Child> child = Spawn(options, true, error)) child->events.finished = std::move(ended);
  return error;
}

}  // namespace kastrell
