// A file system that kills its process in the middle of a write in place:
// once `limit` bytes went into files opened with OpenExisting (the target of
// a write in place), the process gets SIGKILL, as a crash or the out-of-
// memory killer would stop it. KilledInPlace runs a save so in a child.
#pragma once
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "platform/headless/HeadlessPlatform.h"
#include "support/ForwardingFileSystem.h"

namespace kastrell::test {

class KillingFileSystem final : public ForwardingFileSystem {
 public:
  KillingFileSystem(FileSystem& real, std::uint64_t limit) : ForwardingFileSystem(real), limit_(limit) {}
  FileError OpenExisting(const std::string& p, std::unique_ptr<File>& f) override {
    FileError e = real_.OpenExisting(p, f);
    if (!e) f = std::make_unique<Killing>(std::move(f), limit_);
    return e;
  }

 private:
  class Killing final : public File {
   public:
    Killing(std::unique_ptr<File> f, std::uint64_t limit) : f_(std::move(f)), left_(limit) {}
    FileError Read(void* b, std::size_t n, std::size_t& got) override { return f_->Read(b, n, got); }
    FileError Write(const void* b, std::size_t n) override {
      if (n >= left_) {
        f_->Write(b, std::size_t(left_));
        ::raise(SIGKILL);
      }
      left_ -= n;
      return f_->Write(b, n);
    }
    FileError Sync() override { return f_->Sync(); }
    FileError Truncate(std::uint64_t n) override { return f_->Truncate(n); }
    FileError Reserve(std::uint64_t n) override { return f_->Reserve(n); }
    FileError Close() override { return f_->Close(); }

   private:
    std::unique_ptr<File> f_;
    std::uint64_t left_;
  };
  std::uint64_t limit_;
};

// Runs save() in a child process on hp's platform with its files wrapped in
// a KillingFileSystem; true when the child was killed by it.
template <typename Save>
bool KilledInPlace(HeadlessPlatform& hp, std::uint64_t limit, Save save) {
  std::fflush(nullptr);
  pid_t child = ::fork();
  if (child == 0) {
    KillingFileSystem killing(hp.files, limit);
    hp.platform.files = &killing;
    save();
    ::_exit(3);
  }
  int status = 0;
  return child > 0 && ::waitpid(child, &status, 0) == child && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

}  // namespace kastrell::test
