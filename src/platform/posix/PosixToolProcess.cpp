// User tools on POSIX: the tool block as shared memory (created exclusively
// with mode 0600 under a name made of the process id and a counter, unlinked
// when destroyed), temporary files from mkostemp, and the waited run of text
// filters and event tools.
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/ToolProcess.h"

namespace kastrell {

namespace {

class PosixToolBlock final : public ToolBlock {
 public:
  PosixToolBlock(std::string name, void* bytes) : name_(std::move(name)), bytes_(static_cast<std::uint8_t*>(bytes)) {}
  // Unmaps the block and removes its name; any other process that still maps it keeps the memory
  // until it unmaps too.
  ~PosixToolBlock() override {
    munmap(const_cast<std::uint8_t*>(bytes_), kToolBlockSize);
    shm_unlink(name_.c_str());
  }
  const std::string& Name() const override { return name_; }
  volatile std::uint8_t* Bytes() override { return bytes_; }

 private:
  std::string name_;
  volatile std::uint8_t* bytes_;
};

}  // namespace

std::unique_ptr<ToolBlock> CreateToolBlock(FileError& error) {
  // Shared by all calls, so names made in one process differ. A name that already exists (EEXIST)
  // is skipped for the next number, up to 16 tries; the first call in process 4242 tries
  // "/kastrell-4242-0".
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 16; ++attempt) {
    const std::string name =
        "/kastrell-" + std::to_string(getpid()) + "-" + std::to_string(counter.fetch_add(1));
    const int fd = shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      error = FileError{errno, std::strerror(errno)};
      return nullptr;
    }
    void* bytes = MAP_FAILED;
    if (ftruncate(fd, kToolBlockSize) == 0)
      bytes = mmap(nullptr, kToolBlockSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    // errno is taken before close can change it; if ftruncate failed, bytes is still MAP_FAILED
    // and this is ftruncate's error.
    const int saved = errno;
    close(fd);
    if (bytes == MAP_FAILED) {
      shm_unlink(name.c_str());
      error = FileError{saved, std::strerror(saved)};
      return nullptr;
    }
    std::memset(bytes, 0, kToolBlockSize);
    return std::make_unique<PosixToolBlock>(name, bytes);
  }
  error = FileError{EEXIST, std::strerror(EEXIST)};
  return nullptr;
}

}  // namespace kastrell

namespace kastrell {

namespace {

long long MonotonicMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Splits milliseconds for nanosleep: 1500 gives 1 s and 500000000 ns.
void SleepMs(long ms) {
  timespec ts{ms / 1000, (ms % 1000) * 1000000};
  nanosleep(&ts, nullptr);
}

}  // namespace

// Creates an empty file under TMPDIR, or /tmp when that is unset or empty, with mkostemp replacing
// the six X's. Only the path is returned, and the file is left for the caller.
FileError CreateToolTempFile(const std::string& prefix, std::string& path) {
  const char* tmp = std::getenv("TMPDIR");
  std::string name = std::string(tmp && *tmp ? tmp : "/tmp") + "/kastrell-" + prefix + "-XXXXXX";
  const int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return FileError{errno, std::strerror(errno)};
  close(fd);
  path = name;
  return {};
}

WaitedToolResult RunToolAndWait(const std::vector<std::string>& argv, const std::string& dir,
                                const std::string& inputPath, const std::string& outputPath, std::int64_t stepMs,
                                const std::function<bool()>& keepWaiting) {
  WaitedToolResult result;
  if (argv.empty() || argv[0].empty()) {
    result.error = FileError{ENOENT, std::strerror(ENOENT)};
    return result;
  }
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    result.error = FileError{errno, std::strerror(errno)};
    return result;
  }
  // Copied because exec takes non-const char pointers.
  std::vector<std::string> words = argv;
  std::vector<char*> args;
  for (std::string& w : words) args.push_back(w.data());
  args.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    // Which step failed: 1 the folder, 2 the files, 3 the program.
    auto fail = [&](int step) {
      // Sends the step and errno as two ints through the close-on-exec pipe; a successful exec
      // closes the pipe and sends nothing.
      const int e[2] = {step, errno};
      (void)!write(report[1], e, sizeof e);
      _exit(127);
    };
    // The child leads a new process group, set on both sides of the fork so it exists whichever
    // side runs first; kill(-child) then reaches everything the tool starts.
    setpgid(0, 0);
    if (!dir.empty() && chdir(dir.c_str()) != 0) fail(1);
    const int in = open(inputPath.empty() ? "/dev/null" : inputPath.c_str(), O_RDONLY);
    // There is no O_CREAT, so the output file must already exist.
    const int out = open(outputPath.c_str(), O_WRONLY | O_TRUNC);
    if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0) fail(2);
    execvp(args[0], args.data());
    fail(3);
  }
  // Taken at once, before close can overwrite errno.
  const int forkError = errno;
  close(report[1]);
  if (child < 0) {
    close(report[0]);
    result.error = FileError{forkError, std::strerror(forkError)};
    return result;
  }
  setpgid(child, child);
  int failed[2] = {0, 0};
  ssize_t got;
  // Blocks until exec succeeds, which gives end of file because the parent's write end is closed,
  // or until the child reports a failed step.
  do got = read(report[0], failed, sizeof failed);
  while (got < 0 && errno == EINTR);
  close(report[0]);
  int status = 0;
  if (got == static_cast<ssize_t>(sizeof failed)) {
    waitpid(child, &status, 0);
    const std::string what = failed[0] == 1 ? dir : failed[0] == 2 ? outputPath : argv[0];
    result.error = FileError{failed[1], what + ": " + std::strerror(failed[1])};
    return result;
  }
  // Polls every 10 ms, and after each stepMs keepWaiting decides whether to go on. killAt is -1
  // while not cancelled, then a deadline 2 s after the SIGTERM, then -2 once SIGKILL is sent. With
  // stepMs 500 and a false answer at 1000 ms, SIGTERM goes out then and SIGKILL at about 3000 ms
  // if the tool still runs.
  long long stepEnd = MonotonicMs() + stepMs;
  long long killAt = -1;
  for (;;) {
    const pid_t w = waitpid(child, &status, WNOHANG);
    if (w == child || (w < 0 && errno != EINTR)) break;
    const long long now = MonotonicMs();
    if (killAt >= 0 && now >= killAt) {
      kill(-child, SIGKILL);
      killAt = -2;
    }
    if (killAt == -1 && now >= stepEnd) {
      if (keepWaiting && !keepWaiting()) {
        result.cancelled = true;
        kill(-child, SIGTERM);
        killAt = MonotonicMs() + 2000;
      }
      stepEnd = MonotonicMs() + stepMs;
    }
    SleepMs(10);
  }
  if (result.cancelled) kill(-child, SIGKILL);  // what the tool started goes too
  // A signalled tool reports the signal number; otherwise the exit code is reported.
  result.exit = WIFSIGNALED(status) ? ChildExit{true, WTERMSIG(status)} : ChildExit{false, WEXITSTATUS(status)};
  return result;
}

}  // namespace kastrell
