// Files and folders. Paths are UTF-8 strings with '/' separators (see Path.h).
// Every operation reports failure by value, with the system's error number and
// text, so callers can show "file operation failed" with the reason appended.
#pragma once
#include <cerrno>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kastrell {

struct FileError {
  int code = 0;          // errno-style number; 0 means success
  std::string message;   // the system's text for code
  explicit operator bool() const { return code != 0; }  // true when failed
  static FileError Ok() { return {}; }
};

// Link is only ever reported by StatNoFollow: Stat follows links.
enum class FileKind { Missing, Regular, Directory, Other, Link };

struct FileInfo {
  FileKind kind = FileKind::Missing;
  std::uint64_t size = 0;
  std::int64_t mtimeNs = 0;  // last write, nanoseconds since the epoch
  std::int64_t ctimeNs = 0;  // last change of contents or attributes; no program can set it back
  std::uint32_t mode = 0;    // permission bits
  std::uint32_t uid = 0, gid = 0;  // owner and group
  std::uint32_t links = 1;         // hard links: names of the same file
  std::uint64_t inode = 0, device = 0;  // identity: a file replaced by rename has a new inode
};

struct DirEntry {
  std::string name;
  FileKind kind = FileKind::Regular;
};

class File {
 public:
  virtual ~File() = default;
  // Reads up to size bytes; got = 0 at end of file.
  virtual FileError Read(void* buffer, std::size_t size, std::size_t& got) = 0;
  // Reads up to size bytes at offset, without moving the current position
  // (threads may read different parts at once); got = 0 at end of file.
  virtual FileError ReadAt(std::uint64_t /*offset*/, void* /*buffer*/, std::size_t /*size*/, std::size_t& got) {
    got = 0;
    return FileError{ENOSYS, "not supported"};
  }
  // Writes all size bytes or fails.
  virtual FileError Write(const void* buffer, std::size_t size) = 0;
  // Flushes the data to the disk.
  virtual FileError Sync() = 0;
  // Cuts or extends the file to size bytes.
  virtual FileError Truncate(std::uint64_t /*size*/) { return FileError{ENOSYS, "not supported"}; }
  // Reserves disk space for size bytes, so that writing them cannot run out
  // of space; success where the file system cannot reserve.
  virtual FileError Reserve(std::uint64_t /*size*/) { return {}; }
  // Writes at a position, without moving the current one.
  virtual FileError WriteAt(std::uint64_t /*offset*/, const void* /*buffer*/, std::size_t /*size*/) {
    return FileError{ENOSYS, "not supported"};
  }
  virtual FileError Close() = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // A missing path is not an error: info.kind is Missing.
  virtual FileError Stat(const std::string& path, FileInfo& info) = 0;
  // The same for the name itself: a symbolic link is reported as Link, never followed.
  virtual FileError StatNoFollow(const std::string& path, FileInfo& info) { return Stat(path, info); }
  virtual FileError OpenRead(const std::string& path, std::unique_ptr<File>& file) = 0;
  // Opens path for reading and takes a shared advisory lock on it (flock), so
  // cooperating programs cannot take a writer's lock while the handle lives.
  // The default only opens the file.
  virtual FileError OpenLocked(const std::string& path, std::unique_ptr<File>& file) { return OpenRead(path, file); }
  // Opens an existing file for writing and closes it at once (the read-only test).
  virtual FileError CheckWritable(const std::string& path) = 0;
  // Creates a new file that did not exist, in directory dir, with a unique name
  // starting with prefix; the name is returned in path.
  virtual FileError CreateUnique(const std::string& dir, const std::string& prefix, std::string& path,
                                 std::unique_ptr<File>& file) = 0;
  // Creates path as a new empty file (mode 0666 less the umask); fails with
  // EEXIST when anything has that name, so nothing of the user's is ever
  // truncated by a creation.
  virtual FileError CreateNew(const std::string& /*path*/) { return FileError{ENOSYS, "not supported"}; }
  // Opens path for writing, creating or truncating it.
  virtual FileError OpenWrite(const std::string& path, std::unique_ptr<File>& file) = 0;
  // Opens an existing file for writing without truncating it (a write in
  // place keeps the file's identity: its links, owner and mode).
  virtual FileError OpenExisting(const std::string& /*path*/, std::unique_ptr<File>& /*file*/) {
    return FileError{ENOSYS, "not supported"};
  }
  // Removes a file that CreateUnique made, unless a live process still holds
  // it (a save in progress): the leftovers of a killed save go, nothing else.
  virtual FileError RemoveUnused(const std::string& path) { return Remove(path); }
  // Renames from over to, replacing it atomically; the rename is flushed to
  // disk with the directory.
  virtual FileError Rename(const std::string& from, const std::string& to) = 0;
  // Gives the complete file from (a new file of this process's, made by
  // CreateUnique in the same folder) the name to, without ever writing
  // through what to names: a missing name is taken without replacing
  // anything that appears meanwhile (RENAME_NOREPLACE), a regular file of
  // this user with one link is replaced by a rename, and anything else (a
  // symbolic link, even a dangling one, a device, a FIFO, a folder, another
  // user's file, a file with other hard links) is left alone: EEXIST. The
  // new name is flushed to disk with the directory.
  virtual FileError PlaceFile(const std::string& /*from*/, const std::string& /*to*/) {
    return FileError{ENOSYS, "not supported"};
  }
  // Appends the whole contents of the file at from to `to`, a piece at a
  // time: never more than a fixed buffer in memory, and in the kernel
  // (copy_file_range, sendfile) where the file systems allow.
  virtual FileError CopyContents(const std::string& from, File& to);
  // Opens (creating it when missing, never through a symbolic link) the file
  // at path and takes an exclusive advisory lock on it, held while the handle
  // lives; waits a few seconds at most for another holder, then fails.
  virtual FileError LockExclusive(const std::string& /*path*/, std::unique_ptr<File>& /*lock*/) {
    return FileError{ENOSYS, "not supported"};
  }
  virtual FileError Remove(const std::string& path) = 0;
  // Renames from to a name that nothing has: EEXIST when to names anything
  // (a link, a folder, a file), never replacing it as rename(2) would.
  virtual FileError RenameNoReplace(const std::string& /*from*/, const std::string& /*to*/) {
    return FileError{ENOSYS, "not supported"};
  }
  // Creates one directory; EEXIST when the name is taken.
  virtual FileError MakeDirectory(const std::string& /*path*/) { return FileError{ENOSYS, "not supported"}; }
  virtual FileError SetMode(const std::string& path, std::uint32_t mode) = 0;
  // Creates the directory and any missing parents; an existing directory is success.
  virtual FileError MakeDirectories(const std::string& path) = 0;
  virtual FileError ListDirectory(const std::string& path, std::vector<DirEntry>& entries) = 0;
  // Whether the process could make path its current directory: it exists, is a
  // directory and may be searched. Nothing is changed.
  virtual FileError CheckDirectoryAccess(const std::string& path) = 0;
  // The file a chain of symbolic links finally names, which need not exist
  // yet; path itself when it is not a link or the chain cannot be followed.
  // Each link's target is taken relative to the real folder of the link, as
  // the system resolves it ("sub/../x" behind a linked "sub" leaves the
  // folder "sub" points to), never by editing the path text.
  virtual std::string ResolveLinks(const std::string& path) = 0;
  virtual std::string TempDirectory() = 0;
  // Gives path this owner and group where the process may (root may; others
  // can usually only change the group). The default changes nothing.
  virtual FileError SetOwner(const std::string& /*path*/, std::uint32_t /*uid*/, std::uint32_t /*gid*/) {
    return {};
  }
  // The permission bits a newly created file gets (0666 less the umask).
  virtual std::uint32_t NewFileMode() { return 0644; }
  // Lets go of what the system keeps in memory of the file's contents (its
  // page cache), as for a file about to be replaced: the contents stay as
  // they are. A hint; nothing is reported.
  virtual void ForgetCachedContents(const std::string& /*path*/) {}
};

// Reads a whole file into bytes.
FileError ReadWholeFile(FileSystem& fs, const std::string& path, std::string& bytes);
// Reads a whole file and hands it to take piece by piece; an error of take ends the read.
FileError ReadInChunks(FileSystem& fs, const std::string& path,
                       const std::function<FileError(const char* data, std::size_t size)>& take);

// An in-place write that has not finished (or was interrupted): the copy of
// the target's old contents and what the marker beside it says. The marker
// ("<copy>.unfinished") is written, flushed, before the first byte of the
// target changes and removed when the write is over, so a process killed in
// between leaves both behind, and the next save's clean-up keeps the copy.
struct UnfinishedSave {
  std::string target;  // the file being written, links resolved
  std::string copy;    // ".name.tmp-XXXXXX": the old contents, flushed
  std::string marker;  // copy + kUnfinishedMarkerSuffix
  std::uint64_t device = 0, inode = 0;  // the target's identity when the write began
  std::uint64_t size = 0;               // of the old contents
  std::uint64_t checksum = 0;           // of the old contents (ContentChecksum)
  std::int64_t timeNs = 0;              // when the write began (the marker's modification time)
};
inline constexpr std::string_view kUnfinishedMarkerSuffix = ".unfinished";

// Replaces the contents of path with head + data so that nothing is lost on
// any failure (a full disk, a killed process, a file one may not write):
// - the target's write permission is checked first, as a write in place would;
// - a symbolic link is followed through the file system, the link stays;
// - a file with one link whose owner and group can be kept is replaced by
//   renaming a complete, flushed copy over it (readers see the old file or the
//   new one, never a torn one); the permission bits are kept;
// - a file with other hard links, or whose owner or group the new copy could
//   not take, is written in place after a complete copy of its old contents
//   was flushed next to it, so the links and the owner survive; a failed write
//   puts the old contents back; with markInPlaceWrites the copy is marked as
//   an UnfinishedSave while the target is being changed;
// - a new file gets options.newFileMode;
// - leftovers of a killed save of the same file (".name.tmp-XXXXXX") are
//   removed after a successful one, except copies whose marker is still there.
// A directory, device or FIFO at path is refused (EISDIR / EINVAL).
struct FileReplaceOptions {
  std::string_view head;             // bytes written before data (a signature)
  std::uint32_t newFileMode = 0600;  // the permission bits of a file that did not exist
  bool markInPlaceWrites = false;    // documents: an interrupted write in place can be found and undone
  // Told when a marked write in place is about to change the target (begun)
  // and when its marker went again (the target whole: new or old contents).
  std::function<void(const UnfinishedSave&, bool begun)> inPlaceWrite = {};
};
FileError ReplaceFileContents(FileSystem& fs, const std::string& path, const void* data, std::size_t size,
                              const FileReplaceOptions& options = {});
// The same for contents made while they are written (a large save encodes a
// piece, writes it and reuses its memory for the next): write writes them to
// the file it is given, in order, or fails with the reason. A write in place
// must know the size before it changes anything (it reserves the space
// first): it calls size, which may fail, before it touches the target; size
// tells what write then writes. The rename of a new copy never calls it.
struct StreamedContents {
  std::function<FileError(std::uint64_t& size)> size;
  std::function<FileError(File& file)> write;
};
FileError ReplaceFileContents(FileSystem& fs, const std::string& path, const StreamedContents& contents,
                              const FileReplaceOptions& options = {});

// Writes head + contents as a new file of this process's under name, for
// backups and copies of a document, which must never write through what
// already has the name: the contents go to a new file beside it, flushed
// with options.newFileMode, which is then put in place by PlaceFile, under
// name or, when name is something else than a regular file of this user
// with one link, under the first of NumberedName(name, 1), (name, 2), ...
// that it may take. placed is the name it got.
FileError WriteNewCopy(FileSystem& fs, const std::string& name, const StreamedContents& contents,
                       const FileReplaceOptions& options, std::string& placed);
// The same with the contents of the file at source, copied as a stream.
FileError CopyToNewFile(FileSystem& fs, const std::string& source, const std::string& name, std::uint32_t mode,
                        std::string& placed);
// "dir/a.txt.bak" with n = 2: "dir/a.txt.2.bak" (the number before the last
// extension; a name without one gets ".2" appended).
std::string NumberedName(const std::string& name, int n);

// The unfinished saves of path (links resolved as a save resolves them),
// oldest first. A marker whose copy is gone is stale and removed; one that
// cannot be read is left alone (and keeps its copy from the clean-up).
std::vector<UnfinishedSave> FindUnfinishedSaves(FileSystem& fs, const std::string& path);
// Reads the marker at markerPath: every field of save.
FileError ReadUnfinishedSave(FileSystem& fs, const std::string& markerPath, UnfinishedSave& save);
// Puts the old contents back: the copy must still hold what the marker says
// and the target must still be the file that was written (same device and
// inode); it is written in place, so its links and owner stay, flushed, and
// then the marker and the copy go.
FileError RestoreUnfinishedSave(FileSystem& fs, const UnfinishedSave& save);
// Keeps the target as it is: the marker and the copy go.
FileError DiscardUnfinishedSave(FileSystem& fs, const UnfinishedSave& save);
// A checksum of contents given piece by piece (the pieces may be cut
// anywhere); it tells a damaged copy, it is no cryptographic hash.
class ContentChecksum {
 public:
  void Add(const char* data, std::size_t size);
  std::uint64_t Value() const;
  std::uint64_t Size() const { return size_; }

 private:
  void Mix(std::uint64_t word);
  std::uint64_t hash_ = 0x243F6A8885A308D3ull;
  std::uint64_t pending_ = 0;  // bytes not yet a whole word
  unsigned pendingBytes_ = 0;
  std::uint64_t size_ = 0;
};

// The prefix of the temporary files a save of path creates next to it.
std::string SaveTemporaryPrefix(const std::string& path);

}  // namespace kastrell
