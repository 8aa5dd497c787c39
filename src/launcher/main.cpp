// kastrell-launcher: runs one captured user tool for the editor.
//   kastrell-launcher BLOCK FD
// reads the command line from the shared block BLOCK, splits it back into
// words and runs them (no shell; the program is looked up on PATH) with
// standard input /dev/null and standard output and error on FD, in a process
// group of its own. It sets the block's started flag only once the program
// really runs; when it cannot, it writes one error line to FD and ends with
// 127. A stop request in the block, a SIGTERM, or the editor going away, ends the
// command's whole group: SIGTERM, then SIGKILL two seconds later. It ends as
// its command ended: the same exit code, or the same signal.
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/ToolProcess.h"
#include "tools/ToolWords.h"

namespace {

using kastrell::kToolBlockCommandMax;
using kastrell::kToolBlockSize;

void WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

[[noreturn]] void Fail(int fd, const std::string& what, int error) {
  WriteAll(fd, "kastrell-launcher: " + what + ": " + std::strerror(error) + "\n");
  _exit(127);
}

volatile sig_atomic_t terminated = 0;
void OnTerminate(int) { terminated = 1; }

long long NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: kastrell-launcher BLOCK FD\n");
    return 127;
  }
  const int out = std::atoi(argv[2]);
  const pid_t editor = getppid();
  const int shm = shm_open(argv[1], O_RDWR | O_CLOEXEC, 0);
  if (shm < 0) Fail(out, argv[1], errno);
  void* mapped = mmap(nullptr, kToolBlockSize, PROT_READ | PROT_WRITE, MAP_SHARED, shm, 0);
  if (mapped == MAP_FAILED) Fail(out, argv[1], errno);
  close(shm);
  volatile std::uint8_t* block = static_cast<std::uint8_t*>(mapped);

  std::string line;
  for (std::size_t i = 3; i < 3 + kToolBlockCommandMax && block[i] != '\n' && block[i] != 0; ++i)
    line += static_cast<char>(block[i]);
  std::vector<std::string> words;
  for (kastrell::ToolWord& w : kastrell::SplitToolWords(line)) words.push_back(std::move(w.text));
  if (words.empty() || words[0].empty()) Fail(out, "(no command)", ENOENT);

  // A SIGTERM to the launcher (the editor dropping the run) stops the command too.
  struct sigaction term {};
  term.sa_handler = OnTerminate;
  sigaction(SIGTERM, &term, nullptr);
  sigaction(SIGHUP, &term, nullptr);

  // SIGCHLD is taken with sigtimedwait, so the loop wakes when the command ends.
  sigset_t chld;
  sigemptyset(&chld);
  sigaddset(&chld, SIGCHLD);
  sigprocmask(SIG_BLOCK, &chld, nullptr);

  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) Fail(out, "pipe", errno);
  const pid_t child = fork();
  if (child < 0) Fail(out, "fork", errno);
  if (child == 0) {
    setpgid(0, 0);
    signal(SIGTERM, SIG_DFL);
    signal(SIGHUP, SIG_DFL);
    sigprocmask(SIG_UNBLOCK, &chld, nullptr);
    const int null = open("/dev/null", O_RDONLY);
    if (null >= 0) dup2(null, 0);
    dup2(out, 1);
    dup2(out, 2);
    std::vector<char*> args;
    for (std::string& w : words) args.push_back(w.data());
    args.push_back(nullptr);
    execvp(args[0], args.data());
    const int error = errno;
    (void)!write(report[1], &error, sizeof error);
    _exit(127);
  }
  setpgid(child, child);
  close(report[1]);
  int execError = 0;
  ssize_t got;
  do got = read(report[0], &execError, sizeof execError);
  while (got < 0 && errno == EINTR);
  close(report[0]);
  if (got == static_cast<ssize_t>(sizeof execError)) {
    waitpid(child, nullptr, 0);
    Fail(out, words[0], execError);
  }
  block[1] = kastrell::kToolStarted;

  int status = 0;
  bool ended = false;
  long long killAt = -1;  // when SIGKILL goes to the group after a SIGTERM
  for (;;) {
    if (!ended && waitpid(child, &status, WNOHANG) == child) ended = true;
    const bool stop = block[2] == kastrell::kToolStopRequest || terminated || getppid() != editor;
    if (stop && killAt < 0) {
      kill(-child, SIGTERM);
      killAt = NowMs() + 2000;
      if (getppid() != editor) shm_unlink(argv[1]);  // no editor left to remove it
    }
    if (killAt >= 0 && NowMs() >= killAt) {
      kill(-child, SIGKILL);
      killAt = -2;
    }
    // Done when the command ended and, after a stop, its group is gone too.
    if (ended && (killAt == -1 || kill(-child, 0) != 0)) break;
    timespec wait{0, 50 * 1000 * 1000};
    sigtimedwait(&chld, nullptr, &wait);
  }
  if (WIFSIGNALED(status)) {
    const int sig = WTERMSIG(status);
    rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
    signal(sig, SIG_DFL);
    sigset_t all;
    sigfillset(&all);
    sigprocmask(SIG_UNBLOCK, &all, nullptr);
    raise(sig);
    return 128 + sig;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 127;
}
