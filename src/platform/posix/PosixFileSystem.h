// Files and folders on POSIX systems.
#pragma once
#include "platform/FileSystem.h"

namespace kastrell {

// The final FileSystem implementation for POSIX. Every override except NewFileMode,
// ForgetCachedContents, ResolveLinks and TempDirectory reports its outcome as a FileError and
// gives results back through reference parameters, not return values.
class PosixFileSystem final : public FileSystem {
 public:
  FileError Stat(const std::string& path, FileInfo& info) override;
  FileError StatNoFollow(const std::string& path, FileInfo& info) override;
  // The opened File comes back through the unique_ptr out-parameter, so the caller owns it.
  FileError OpenRead(const std::string& path, std::unique_ptr<File>& file) override;
  FileError OpenLocked(const std::string& path, std::unique_ptr<File>& file) override;
  FileError CheckWritable(const std::string& path) override;
  // Takes a folder and a name prefix and returns two things: the path that was chosen and the open
  // File.
  FileError CreateUnique(const std::string& dir, const std::string& prefix, std::string& path,
                         std::unique_ptr<File>& file) override;
  FileError CreateNew(const std::string& path) override;
  FileError OpenWrite(const std::string& path, std::unique_ptr<File>& file) override;
  FileError OpenExisting(const std::string& path, std::unique_ptr<File>& file) override;
  FileError RemoveUnused(const std::string& path) override;
  FileError Rename(const std::string& from, const std::string& to) override;
  FileError PlaceFile(const std::string& from, const std::string& to) override;
  // Unlike the Open calls, the target is an already open File passed by reference, so the caller
  // keeps owning it.
  FileError CopyContents(const std::string& from, File& to) override;
  // The lock comes back as a File object held in the caller's unique_ptr.
  FileError LockExclusive(const std::string& path, std::unique_ptr<File>& lock) override;
  std::uint32_t NewFileMode() override;
  void ForgetCachedContents(const std::string& path) override;
  // Owner ids and modes cross this interface as plain uint32 values, not platform types.
  FileError SetOwner(const std::string& path, std::uint32_t uid, std::uint32_t gid) override;
  FileError Remove(const std::string& path) override;
  FileError SetMode(const std::string& path, std::uint32_t mode) override;
  FileError MakeDirectories(const std::string& path) override;
  FileError RenameNoReplace(const std::string& from, const std::string& to) override;
  FileError MakeDirectory(const std::string& path) override;
  FileError ListDirectory(const std::string& path, std::vector<DirEntry>& entries) override;
  FileError CheckDirectoryAccess(const std::string& path) override;
  std::string ResolveLinks(const std::string& path) override;
  std::string TempDirectory() override;
};

// The FileError for the current errno.
FileError LastFileError();
// Writes all size bytes to fd, going on after interruptions and short writes.
FileError WriteAllTo(int fd, const void* data, std::size_t size);

}  // namespace kastrell
