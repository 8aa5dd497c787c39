// A file system for fault-injection tests: it passes everything to a real one
// and makes the n-th writing operation fail with EIO, as a full or failing
// disk would. Writing operations are the ones that change the disk: creating
// or opening a file for writing, each write, sync, truncation, reservation
// and close of such a file, rename, placing a new file, remove, mode and
// owner changes, making folders.
#pragma once
#include <cerrno>
#include <memory>
#include <string>
#include <utility>

#include "support/ForwardingFileSystem.h"

namespace kastrell::test {

class FaultyFileSystem final : public ForwardingFileSystem {
 public:
  using ForwardingFileSystem::ForwardingFileSystem;

  // From now on the n-th writing operation fails; 0 disarms.
  void FailNthWrite(long n) {
    countdown_ = n;
    failed_ = false;
  }
  bool WriteFailed() const { return failed_; }

  FileError CreateUnique(const std::string& dir, const std::string& prefix, std::string& path,
                         std::unique_ptr<File>& file) override {
    return Opening(file, [&] { return real_.CreateUnique(dir, prefix, path, file); });
  }
  FileError OpenWrite(const std::string& path, std::unique_ptr<File>& file) override {
    return Opening(file, [&] { return real_.OpenWrite(path, file); });
  }
  FileError OpenExisting(const std::string& path, std::unique_ptr<File>& file) override {
    return Opening(file, [&] { return real_.OpenExisting(path, file); });
  }
  FileError CreateNew(const std::string& path) override { return Fails() ? Eio() : real_.CreateNew(path); }
  FileError RemoveUnused(const std::string& path) override { return Fails() ? Eio() : real_.RemoveUnused(path); }
  FileError Rename(const std::string& from, const std::string& to) override {
    return Fails() ? Eio() : real_.Rename(from, to);
  }
  FileError PlaceFile(const std::string& from, const std::string& to) override {
    return Fails() ? Eio() : real_.PlaceFile(from, to);
  }
  FileError Remove(const std::string& path) override { return Fails() ? Eio() : real_.Remove(path); }
  FileError SetMode(const std::string& path, std::uint32_t mode) override {
    return Fails() ? Eio() : real_.SetMode(path, mode);
  }
  FileError MakeDirectories(const std::string& path) override {
    return Fails() ? Eio() : real_.MakeDirectories(path);
  }
  FileError SetOwner(const std::string& path, std::uint32_t uid, std::uint32_t gid) override {
    return Fails() ? Eio() : real_.SetOwner(path, uid, gid);
  }

 private:
  class FaultyFile final : public File {
   public:
    explicit FaultyFile(FaultyFileSystem& fs) : fs_(fs) {}
    void Adopt(std::unique_ptr<File> real) { real_ = std::move(real); }
    FileError Read(void* buffer, std::size_t size, std::size_t& got) override { return real_->Read(buffer, size, got); }
    FileError ReadAt(std::uint64_t offset, void* buffer, std::size_t size, std::size_t& got) override {
      return real_->ReadAt(offset, buffer, size, got);
    }
    FileError Write(const void* buffer, std::size_t size) override {
      return fs_.Fails() ? Eio() : real_->Write(buffer, size);
    }
    FileError Sync() override { return fs_.Fails() ? Eio() : real_->Sync(); }
    FileError Truncate(std::uint64_t size) override { return fs_.Fails() ? Eio() : real_->Truncate(size); }
    FileError Reserve(std::uint64_t size) override { return fs_.Fails() ? Eio() : real_->Reserve(size); }
    FileError WriteAt(std::uint64_t offset, const void* buffer, std::size_t size) override {
      return fs_.Fails() ? Eio() : real_->WriteAt(offset, buffer, size);
    }
    FileError Close() override {
      // A failed close still releases the descriptor, as close(2) does.
      bool fail = fs_.Fails();
      FileError e = real_->Close();
      return fail ? Eio() : e;
    }

   private:
    FaultyFileSystem& fs_;
    std::unique_ptr<File> real_;
  };

  // Opens through open and wraps the file. The wrapper is made first, so that
  // a shortage in an allocation sweep cannot leave a created file behind.
  template <typename Open>
  FileError Opening(std::unique_ptr<File>& file, Open open) {
    if (Fails()) return Eio();
    auto wrapper = std::make_unique<FaultyFile>(*this);
    FileError e = open();
    if (!e) {
      wrapper->Adopt(std::move(file));
      file = std::move(wrapper);
    }
    return e;
  }

  static FileError Eio() { return FileError{EIO, "Input/output error"}; }
  bool Fails() {
    if (countdown_ == 0 || --countdown_ != 0) return false;
    failed_ = true;
    return true;
  }

  long countdown_ = 0;
  bool failed_ = false;
};

}  // namespace kastrell::test
