// Limits the address space of a process that has already started (RLIMIT_AS
// set to what it uses now plus a headroom). Set after the start, the limit
// works under AddressSanitizer too, whose shadow memory is reserved at
// start and would not fit under a limit set before exec.
#pragma once
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <functional>

namespace kastrell::test {

inline constexpr std::uint64_t kMiB = std::uint64_t(1) << 20;

// The address space of this process (VmSize), in bytes.
inline std::uint64_t AddressSpaceInUse() {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  unsigned long long kb = 0;
  char line[256];
  while (f && std::fgets(line, sizeof line, f))
    if (std::sscanf(line, "VmSize: %llu kB", &kb) == 1) break;
  if (f) std::fclose(f);
  return std::uint64_t(kb) * 1024;
}

// Lets this process's address space grow by headroom bytes at most; false
// when the limit could not be set.
inline bool LimitAddressSpace(std::uint64_t headroom) {
  rlimit limit{};
  limit.rlim_cur = limit.rlim_max = rlim_t(AddressSpaceInUse() + headroom);
  return ::setrlimit(RLIMIT_AS, &limit) == 0;
}

// Runs check in a child whose address space may grow by headroom bytes at
// most; true when the child ran it to the end and it held.
inline bool HoldsUnderLimit(std::uint64_t headroom, const std::function<bool()>& check) {
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (!LimitAddressSpace(headroom)) ::_exit(3);
    ::_exit(check() ? 0 : 1);
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace kastrell::test
