/*
 * Finds an executable along PATH and starts it detached. A first child starts a new session, forks
 * the grandchild that runs the program and exits at once, so the caller only reaps that brief
 * child. A close-on-exec pipe carries a failed exec's errno back to the caller.
 */
#include "platform/posix/PosixProcessLauncher.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace kastrell {

std::string PosixProcessLauncher::FindProgram(const std::string& name) {
  if (name.empty()) return {};
  if (name.find('/') != std::string::npos) return ::access(name.c_str(), X_OK) == 0 ? name : std::string();
  const char* env = std::getenv("PATH");
  std::string dirs = env ? env : "/usr/local/bin:/usr/bin:/bin";
  std::size_t i = 0;
  // The bound is inclusive so that a trailing colon still yields one empty entry: PATH "/bin:"
  // tries "/bin/name" and then "./name".
  while (i <= dirs.size()) {
    std::size_t end = dirs.find(':', i);
    if (end == std::string::npos) end = dirs.size();
    // An empty entry is the current folder.
    std::string full = end > i ? dirs.substr(i, end - i) : std::string(".");
    full += '/';
    full += name;
    struct stat st;
    if (::stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(full.c_str(), X_OK) == 0) return full;
    i = end + 1;
  }
  return {};
}

FileError PosixProcessLauncher::StartDetached(const std::vector<std::string>& argv) {
  if (argv.empty()) return {EINVAL, std::strerror(EINVAL)};
  std::string program = FindProgram(argv[0]);
  if (program.empty()) return {ENOENT, std::strerror(ENOENT)};
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  // The grandchild reports a failed exec through a close-on-exec pipe.
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return {errno, std::strerror(errno)};
  pid_t child = ::fork();
  if (child < 0) {
    int e = errno;
    ::close(fds[0]);
    ::close(fds[1]);
    return {e, std::strerror(e)};
  }
  if (child == 0) {
    ::setsid();
    pid_t grandchild = ::fork();
    if (grandchild == 0) {
      ::execv(program.c_str(), args.data());
      int e = errno;
      (void)!::write(fds[1], &e, sizeof e);
      ::_exit(127);
    }
    ::_exit(grandchild < 0 ? 1 : 0);
  }
  ::close(fds[1]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  int execError = 0;
  ssize_t n;
  // The parent's write end is already closed, so this read returns 0 once a successful exec has
  // closed the grandchild's copy; a whole int here is the errno of a failed exec.
  while ((n = ::read(fds[0], &execError, sizeof execError)) < 0 && errno == EINTR) {
  }
  ::close(fds[0]);
  if (n == sizeof execError) return {execError, std::strerror(execError)};
  // A nonzero status from the first child means its second fork failed, which is reported as
  // ECHILD.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {ECHILD, std::strerror(ECHILD)};
  return {};
}

}  // namespace kastrell
