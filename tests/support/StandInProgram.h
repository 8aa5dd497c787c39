// Stand-ins for the helper programs the editor starts (xdg-open, xdg-email):
// small shell scripts first on PATH that note what they were given, and the
// state of a process as /proc shows it, to tell a collected child from a
// zombie.
#pragma once
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <vector>

#include "support/TempDir.h"

namespace kastrell::test {

// PATH for one test, put back afterwards.
class ScopedPath {
 public:
  explicit ScopedPath(const std::string& value) : old_(::getenv("PATH") ? ::getenv("PATH") : "") {
    ::setenv("PATH", value.c_str(), 1);
  }
  ~ScopedPath() { ::setenv("PATH", old_.c_str(), 1); }
  ScopedPath(const ScopedPath&) = delete;
  ScopedPath& operator=(const ScopedPath&) = delete;
  const std::string& Old() const { return old_; }

 private:
  std::string old_;
};

// Writes an executable script and returns its path.
inline std::string WriteScript(const std::string& path, const std::string& body) {
  WriteBytes(path, "#!/bin/sh\n" + body);
  ::chmod(path.c_str(), 0755);
  return path;
}

// A stand-in program in folder/bin that writes its arguments, each ended by
// a NUL, to folder/<name>.args, then its process id to folder/<name>.pid (so
// the id says the arguments are there), waits until folder/<name>.release
// exists (at most 30 s) and exits with exitCode. Put folder/bin first on PATH
// to use it.
inline std::string WriteWaitingStandIn(const TempDir& folder, const std::string& name, int exitCode = 0) {
  std::filesystem::create_directories(folder / "bin");
  // The quoted base name of the notes, without its closing quote.
  const std::string q = "'" + (folder / name);
  std::string body = "printf '%s\\0' \"$@\" > " + q + ".args'\n";
  body += "echo $$ > " + q + ".pid.tmp' && mv " + q + ".pid.tmp' " + q + ".pid'\n";
  body += "i=0\nwhile [ ! -e " + q + ".release' ] && [ $i -lt 600 ]; do sleep 0.05; i=$((i + 1)); done\n";
  return WriteScript(folder / ("bin/" + name), body + "exit " + std::to_string(exitCode) + "\n");
}

// The arguments a waiting stand-in noted ("<missing>" before it ran).
inline std::vector<std::string> StandInArguments(const TempDir& folder, const std::string& name) {
  const std::string bytes = ReadBytes(folder / (name + ".args"));
  if (bytes == "<missing>") return {bytes};
  std::vector<std::string> args;
  std::size_t at = 0;
  for (std::size_t end; (end = bytes.find('\0', at)) != std::string::npos; at = end + 1)
    args.push_back(bytes.substr(at, end - at));
  return args;
}

// The process id a waiting stand-in noted, 0 before it ran.
inline pid_t StandInPid(const TempDir& folder, const std::string& name) {
  const std::string bytes = ReadBytes(folder / (name + ".pid"));
  return bytes == "<missing>" ? 0 : pid_t(std::atoi(bytes.c_str()));
}

inline void ReleaseStandIn(const TempDir& folder, const std::string& name) {
  WriteBytes(folder / (name + ".release"), "");
}

// Removes what a run of a waiting stand-in left, for the next run.
inline void ForgetStandInRun(const TempDir& folder, const std::string& name) {
  for (const char* suffix : {".pid", ".args", ".release"}) std::filesystem::remove(folder / (name + suffix));
}

enum class ProcessState { Running, Zombie, Gone };

// A process that has ended but was not collected by its parent is a zombie;
// one that was collected is gone.
inline ProcessState StateOf(pid_t pid) {
  const std::string stat = ReadBytes("/proc/" + std::to_string(pid) + "/stat");
  if (stat == "<missing>") return ProcessState::Gone;
  // "pid (name) S ...": the state follows the name's closing parenthesis.
  const std::size_t close = stat.rfind(')');
  const char state = close != std::string::npos && close + 2 < stat.size() ? stat[close + 2] : '?';
  return state == 'Z' || state == 'X' ? ProcessState::Zombie : ProcessState::Running;
}

}  // namespace kastrell::test
