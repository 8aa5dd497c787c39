// Replacing a file's contents so that nothing is lost: the rename of a
// complete copy, or, when a rename would split hard links or change the
// owner, a write in place after a flushed, marked copy of the old contents.
// Also new files that must not write through what has their name (backups,
// copies of documents), and the undoing of an interrupted write in place.
#include <algorithm>
#include <bit>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/Path.h"

namespace kastrell {

namespace {

FileError ErrorOf(int code) { return FileError{code, std::strerror(code)}; }

// The folder a file's temporary files go to: its own ("." for a bare name).
std::string FolderOf(const std::string& path) {
  std::string dir = path::DirName(path);
  if (dir.empty()) dir.push_back('.');
  return dir;
}

// How many numbered names a new copy tries when its own name is taken.
constexpr int kNewCopyAlternatives = 999;

// Old files from this size on have their cache let go of on a thread of its
// own while a replace writes; for smaller ones the thread costs more.
constexpr std::uint64_t kForgetCacheSize = std::uint64_t(8) << 20;

// Removes a temporary file on every way out of a replace, a shortage thrown
// on the way included, unless it was disarmed: the file became the target,
// or it holds the only copy of the old contents.
class TemporaryFileGuard {
 public:
  TemporaryFileGuard(FileSystem& fs, const std::string& path) : fs_(fs), path_(path) {}
  TemporaryFileGuard(const TemporaryFileGuard&) = delete;
  TemporaryFileGuard& operator=(const TemporaryFileGuard&) = delete;
  ~TemporaryFileGuard() {
    if (!armed_) return;
    try {
      fs_.Remove(path_);
    } catch (...) {
      // The next save of the same file removes what is left (RemoveLeftovers).
    }
  }
  void Disarm() { armed_ = false; }

 private:
  FileSystem& fs_;
  const std::string& path_;
  bool armed_ = true;
};

FileError WriteContents(File& file, std::string_view head, const StreamedContents& contents) {
  if (!head.empty())
    if (FileError e = file.Write(head.data(), head.size())) return e;
  return contents.write(file);
}

// Copies the whole of the file at from into to; sum, when given, takes the bytes too.
FileError CopyInto(FileSystem& fs, const std::string& from, File& to, ContentChecksum* sum = nullptr) {
  return ReadInChunks(fs, from, [&](const char* data, std::size_t size) {
    if (sum) sum->Add(data, size);
    return to.Write(data, size);
  });
}

// The checksum and size of the file at path.
FileError ChecksumOf(FileSystem& fs, const std::string& path, ContentChecksum& sum) {
  return ReadInChunks(fs, path, [&](const char* data, std::size_t size) {
    sum.Add(data, size);
    return FileError{};
  });
}

std::string MarkerText(const UnfinishedSave& save) {
  char text[160];
  std::snprintf(text, sizeof text, "kastrell unfinished save 1\ndevice %" PRIu64 "\ninode %" PRIu64 "\nsize %" PRIu64
                "\nchecksum %016" PRIx64 "\n", save.device, save.inode, save.size, save.checksum);
  return text;
}

// Reads "key value" lines into the numbers of save; false unless all of them are there.
bool ParseMarker(std::string_view text, UnfinishedSave& save) {
  constexpr std::string_view kHeader = "kastrell unfinished save 1\n";
  if (!text.starts_with(kHeader)) return false;
  text.remove_prefix(kHeader.size());
  struct Field {
    const char* key;
    std::uint64_t* value;
    int base;
    bool seen;
  } fields[] = {{"device", &save.device, 10, false}, {"inode", &save.inode, 10, false},
                {"size", &save.size, 10, false}, {"checksum", &save.checksum, 16, false}};
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos) return false;
    const std::string line(text.substr(0, end));
    text.remove_prefix(end + 1);
    const std::size_t space = line.find(' ');
    if (space == std::string::npos) return false;
    for (Field& f : fields) {
      if (line.compare(0, space, f.key) != 0) continue;
      const char* digits = line.c_str() + space + 1;
      char* stop = nullptr;
      errno = 0;
      const unsigned long long v = std::strtoull(digits, &stop, f.base);
      if (stop == digits || *stop != '\0' || errno != 0 || *digits == '-') return false;
      *f.value = v;
      f.seen = true;
    }
  }
  return std::all_of(std::begin(fields), std::end(fields), [](const Field& f) { return f.seen; });
}

using ContentsWriter = std::function<FileError(File& file)>;

// Writes a new file beside name with write, flushed, with the given mode,
// and puts it under the first name of name, NumberedName(name, 1), ...
// (alternatives of them at most) that PlaceFile lets it take.
FileError WriteNewFile(FileSystem& fs, const std::string& name, int alternatives, std::uint32_t mode,
                       const ContentsWriter& write, std::string& placed);

// Overwrites path with the contents of the file at source (its own old
// contents, kept in the copy), then cuts it to that size.
FileError WriteBack(FileSystem& fs, const std::string& path, const std::string& source, std::uint64_t size) {
  std::unique_ptr<File> out;
  if (FileError e = fs.OpenExisting(path, out)) return e;
  if (FileError e = CopyInto(fs, source, *out)) return e;
  if (FileError e = out->Truncate(size)) return e;
  if (FileError e = out->Sync()) return e;
  return out->Close();
}

// Writes the marker of an in-place write of path (old) whose old contents
// are in copyPath with the checksum sum: a new file, flushed with its
// folder, so that it is on the disk before the target changes.
FileError WriteMarker(FileSystem& fs, const std::string& path, const FileInfo& old, const std::string& copyPath,
                      const ContentChecksum& sum, UnfinishedSave& save) {
  save.target = path;
  save.copy = copyPath;
  save.marker = copyPath + std::string(kUnfinishedMarkerSuffix);
  save.device = old.device;
  save.inode = old.inode;
  save.size = sum.Size();
  save.checksum = sum.Value();
  const std::string text = MarkerText(save);
  std::string placed;
  FileError e = WriteNewFile(fs, save.marker, 0, 0600, [&](File& f) { return f.Write(text.data(), text.size()); },
                             placed);
  FileInfo info;
  if (!e && !fs.Stat(save.marker, info)) save.timeNs = info.mtimeNs;
  return e;
}

// The write in place: copy holds a new, flushed copy of the old contents
// before the first byte of path changes; a failed write is undone from it.
// The copy is removed when the file is whole again (new or old contents),
// and kept, named in the error, when even putting the old contents back
// failed. With markInPlaceWrites a marker says, from before the first
// change to the end, that the copy holds what the target held.
FileError WriteInPlace(FileSystem& fs, const std::string& path, const FileInfo& old, const std::string& copyPath,
                       File& copy, const StreamedContents& contents, const FileReplaceOptions& options) {
  TemporaryFileGuard guard(fs, copyPath);
  std::uint64_t size = 0;
  ContentChecksum sum;
  FileError e = contents.size(size);
  if (!e) e = CopyInto(fs, path, copy, &sum);
  if (!e) e = copy.Sync();
  UnfinishedSave marked;
  if (!e && options.markInPlaceWrites) e = WriteMarker(fs, path, old, copyPath, sum, marked);
  const bool markerWritten = options.markInPlaceWrites && !e;
  // Until the target is touched, the marker goes with the copy on every way out.
  TemporaryFileGuard markerGuard(fs, marked.marker);
  if (!markerWritten) markerGuard.Disarm();
  if (e) {
    copy.Close();
    return e;
  }
  std::unique_ptr<File> out;
  e = fs.OpenExisting(path, out);
  const std::uint64_t total = options.head.size() + size;
  // Space reserved up front means a full disk is found before anything changes.
  if (!e) e = out->Reserve(total);
  bool touched = false;
  if (!e) {
    touched = true;
    guard.Disarm();  // from here on the copy may hold the only old contents
    markerGuard.Disarm();
    if (markerWritten && options.inPlaceWrite) options.inPlaceWrite(marked, true);
    e = WriteContents(*out, options.head, contents);
    if (!e) e = out->Truncate(total);
    if (!e) e = out->Sync();
    FileError closed = out->Close();
    if (!e) e = closed;
  }
  if (e && touched) {
    out.reset();
    if (FileError restore = WriteBack(fs, path, copyPath, old.size)) {
      copy.Close();
      e.message += "; the old contents are kept in " + copyPath;
      return e;
    }
  }
  copy.Close();
  // The target is whole: the marker goes first, so that a copy is never
  // named by a marker once it is gone.
  if (markerWritten) {
    markerGuard.Disarm();
    fs.Remove(marked.marker);
    if (touched && options.inPlaceWrite) options.inPlaceWrite(marked, false);
  }
  fs.Remove(copyPath);
  return e;
}

// Removes the temporary files that killed saves of the same file left behind.
// A clean-up only: a shortage on the way ends it, and the next save goes on.
void RemoveLeftovers(FileSystem& fs, const std::string& dir, const std::string& prefix) noexcept try {
  constexpr std::size_t kUniqueChars = 6;  // the XXXXXX of CreateUnique
  std::vector<DirEntry> entries;
  if (fs.ListDirectory(dir, entries)) return;
  for (const DirEntry& entry : entries) {
    if (entry.kind != FileKind::Regular || entry.name.size() != prefix.size() + kUniqueChars ||
        entry.name.compare(0, prefix.size(), prefix) != 0)
      continue;
    const std::string copy = path::Join(dir, entry.name);
    // A marked copy holds the old contents of an interrupted write in place
    // until the user decides (FindUnfinishedSaves).
    FileInfo marker;
    if (fs.StatNoFollow(copy + std::string(kUnfinishedMarkerSuffix), marker) || marker.kind != FileKind::Missing)
      continue;
    fs.RemoveUnused(copy);
  }
} catch (const std::exception&) {
}

}  // namespace

std::string SaveTemporaryPrefix(const std::string& path) {
  std::string prefix(1, '.');
  prefix += path::FileName(path);
  prefix += ".tmp-";
  return prefix;
}

FileError ReplaceFileContents(FileSystem& fs, const std::string& path, const void* data, std::size_t size,
                              const FileReplaceOptions& options) {
  StreamedContents contents{[&](std::uint64_t& total) {
                               total = size;
                               return FileError{};
                             },
                             [&](File& file) { return size > 0 ? file.Write(data, size) : FileError{}; }};
  return ReplaceFileContents(fs, path, contents, options);
}

FileError ReplaceFileContents(FileSystem& fs, const std::string& linkOrPath, const StreamedContents& contents,
                              const FileReplaceOptions& options) {
  if (linkOrPath.empty()) return ErrorOf(ENOENT);
  // Renaming over a link would replace the link, not the file it names.
  const std::string path = fs.ResolveLinks(linkOrPath);
  FileInfo old;
  if (FileError e = fs.Stat(path, old)) return e;
  if (old.kind == FileKind::Directory) return ErrorOf(EISDIR);
  if (old.kind == FileKind::Other) return ErrorOf(EINVAL);
  const bool exists = old.kind == FileKind::Regular;
  // A rename needs only the folder's permission; the file's own must agree too.
  if (exists)
    if (FileError e = fs.CheckWritable(path)) return e;
  const std::string dir = FolderOf(path);
  const std::string prefix = SaveTemporaryPrefix(path);
  std::string temp;
  std::unique_ptr<File> file;
  // A new, exclusively created file next to the target: nothing else can have
  // its name, and the rename below stays on one file system.
  if (FileError e = fs.CreateUnique(dir, prefix, temp, file)) return e;
  TemporaryFileGuard guard(fs, temp);

  bool inPlace = exists && old.links > 1;
  if (exists && !inPlace) {
    FileInfo mine;
    if (fs.Stat(temp, mine) || mine.uid != old.uid || mine.gid != old.gid) {
      // Before the mode, because a change of owner clears set-id bits.
      if (fs.SetOwner(temp, old.uid, old.gid)) inPlace = true;
    }
  }
  FileError e;
  if (inPlace) {
    guard.Disarm();  // WriteInPlace removes its copy, or keeps it when it holds the old contents
    e = WriteInPlace(fs, path, old, temp, *file, contents, options);
  } else {
    // A large old file's cached pages are freed while the new contents are
    // written, instead of by the rename that lets go of the old file (about
    // half a second per gigabyte).
    std::thread forget;
    if (exists && old.size >= kForgetCacheSize) {
      try {
        forget = std::thread([&fs, &path] { fs.ForgetCachedContents(path); });
      } catch (const std::exception&) {
      }
    }
    struct Joiner {
      std::thread& t;
      ~Joiner() {
        if (t.joinable()) t.join();
      }
    } joiner{forget};
    e = WriteContents(*file, options.head, contents);
    if (forget.joinable()) forget.join();
    if (!e) e = file->Sync();
    if (!e) e = fs.SetMode(temp, exists ? old.mode & 07777 : options.newFileMode);
    // Renamed while still open, so that no cleanup of leftovers takes it for one.
    if (!e) e = fs.Rename(temp, path);
    if (!e) guard.Disarm();
    file->Close();  // the data was flushed: a close cannot lose it any more
  }
  if (!e) RemoveLeftovers(fs, dir, prefix);
  return e;
}

FileError FileSystem::CopyContents(const std::string& from, File& to) { return CopyInto(*this, from, to); }

namespace {

FileError WriteNewFile(FileSystem& fs, const std::string& name, int alternatives, std::uint32_t mode,
                       const ContentsWriter& write, std::string& placed) {
  const std::string dir = FolderOf(name);
  const std::string prefix = SaveTemporaryPrefix(name);
  std::string temp;
  std::unique_ptr<File> file;
  if (FileError e = fs.CreateUnique(dir, prefix, temp, file)) return e;
  TemporaryFileGuard guard(fs, temp);
  FileError e = write(*file);
  if (!e) e = file->Sync();
  if (!e) e = fs.SetMode(temp, mode);
  // Placed while still open, so that no clean-up of leftovers takes it for one.
  for (int n = 0; !e; ++n) {
    const std::string candidate = n == 0 ? name : NumberedName(name, n);
    e = fs.PlaceFile(temp, candidate);
    if (!e) {
      guard.Disarm();
      placed = candidate;
      break;
    }
    if (e.code == EEXIST && n < alternatives) e = {};
  }
  file->Close();  // the data was flushed: a close cannot lose it any more
  if (!e) RemoveLeftovers(fs, dir, prefix);
  return e;
}

}  // namespace

FileError WriteNewCopy(FileSystem& fs, const std::string& name, const StreamedContents& contents,
                       const FileReplaceOptions& options, std::string& placed) {
  return WriteNewFile(fs, name, kNewCopyAlternatives, options.newFileMode,
                      [&](File& file) { return WriteContents(file, options.head, contents); }, placed);
}

FileError CopyToNewFile(FileSystem& fs, const std::string& source, const std::string& name, std::uint32_t mode,
                        std::string& placed) {
  return WriteNewFile(fs, name, kNewCopyAlternatives, mode, [&](File& file) { return fs.CopyContents(source, file); },
                      placed);
}

std::string NumberedName(const std::string& name, int n) {
  const std::size_t slash = name.rfind('/');
  const std::size_t dot = name.rfind('.');
  const std::string number = "." + std::to_string(n);
  // A dot that starts the file name (".profile") is no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot <= slash + 1) || dot == 0) return name + number;
  return name.substr(0, dot) + number + name.substr(dot);
}

// ---- Interrupted writes in place

FileError ReadUnfinishedSave(FileSystem& fs, const std::string& markerPath, UnfinishedSave& save) {
  constexpr std::size_t kMaxMarkerBytes = 4096;
  std::string text;
  FileError e = ReadInChunks(fs, markerPath, [&](const char* data, std::size_t size) {
    if (text.size() + size > kMaxMarkerBytes) return ErrorOf(EFBIG);
    text.append(data, size);
    return FileError{};
  });
  if (e) return e;
  save = UnfinishedSave{};
  if (!ParseMarker(text, save)) return FileError{EINVAL, "not a marker of an unfinished save: " + markerPath};
  const std::string_view suffix = kUnfinishedMarkerSuffix;
  save.marker = markerPath;
  save.copy = markerPath.substr(0, markerPath.size() - std::min(markerPath.size(), suffix.size()));
  // ".name.tmp-XXXXXX" beside "name".
  const std::string copyName = path::FileName(save.copy);
  const std::size_t tail = std::string_view(".tmp-XXXXXX").size();
  if (!markerPath.ends_with(suffix) || copyName.size() <= tail + 1 || copyName[0] != '.')
    return FileError{EINVAL, "not a marker of an unfinished save: " + markerPath};
  save.target = path::Join(path::DirName(save.copy), copyName.substr(1, copyName.size() - tail - 1));
  FileInfo info;
  if (!fs.Stat(markerPath, info)) save.timeNs = info.mtimeNs;
  return {};
}

std::vector<UnfinishedSave> FindUnfinishedSaves(FileSystem& fs, const std::string& path) {
  std::vector<UnfinishedSave> found;
  const std::string target = fs.ResolveLinks(path);
  const std::string dir = FolderOf(target);
  const std::string prefix = SaveTemporaryPrefix(target);
  constexpr std::size_t kUniqueChars = 6;  // the XXXXXX of CreateUnique
  std::vector<DirEntry> entries;
  if (fs.ListDirectory(dir, entries)) return found;
  for (const DirEntry& entry : entries) {
    const std::size_t markerNameSize = prefix.size() + kUniqueChars + kUnfinishedMarkerSuffix.size();
    if (entry.kind != FileKind::Regular || entry.name.size() != markerNameSize || !entry.name.starts_with(prefix) ||
        !entry.name.ends_with(kUnfinishedMarkerSuffix))
      continue;
    const std::string markerPath = path::Join(dir, entry.name);
    FileInfo marker;
    if (fs.StatNoFollow(markerPath, marker) || marker.kind != FileKind::Regular) continue;
    UnfinishedSave save;
    if (ReadUnfinishedSave(fs, markerPath, save)) continue;
    FileInfo copy;
    if (fs.StatNoFollow(save.copy, copy)) continue;
    if (copy.kind == FileKind::Missing) {
      fs.Remove(save.marker);  // the copy went: nothing is left to decide
      continue;
    }
    if (copy.kind != FileKind::Regular) continue;
    found.push_back(std::move(save));
  }
  std::sort(found.begin(), found.end(),
            [](const UnfinishedSave& a, const UnfinishedSave& b) { return a.timeNs < b.timeNs; });
  return found;
}

FileError RestoreUnfinishedSave(FileSystem& fs, const UnfinishedSave& save) {
  ContentChecksum sum;
  if (FileError e = ChecksumOf(fs, save.copy, sum)) return e;
  if (sum.Size() != save.size || sum.Value() != save.checksum)
    return FileError{EIO, "the copy " + save.copy + " no longer holds the contents it was made with"};
  FileInfo now;
  if (FileError e = fs.Stat(save.target, now)) return e;
  if (now.kind != FileKind::Regular || now.device != save.device || now.inode != save.inode)
    return FileError{ESTALE, save.target + " is no longer the file that was being saved"};
  if (FileError e = WriteBack(fs, save.target, save.copy, save.size)) return e;
  return DiscardUnfinishedSave(fs, save);
}

FileError DiscardUnfinishedSave(FileSystem& fs, const UnfinishedSave& save) {
  // The marker first: a copy without one is an ordinary leftover.
  if (FileError e = fs.Remove(save.marker); e && e.code != ENOENT) return e;
  FileInfo copy;
  if (fs.StatNoFollow(save.copy, copy) || copy.kind != FileKind::Regular) return {};
  return fs.Remove(save.copy);
}

// ---- The checksum: words of eight bytes mixed by a multiplication, the
// length folded in at the end; the cut of the pieces does not matter.

void ContentChecksum::Mix(std::uint64_t word) {
  hash_ = (hash_ ^ word) * 0x9E3779B97F4A7C15ull;
  hash_ ^= hash_ >> 29;
}

void ContentChecksum::Add(const char* data, std::size_t size) {
  size_ += size;
  while (size > 0 && pendingBytes_ > 0) {
    pending_ |= std::uint64_t(static_cast<unsigned char>(*data++)) << (8 * pendingBytes_);
    --size;
    if (++pendingBytes_ == 8) {
      Mix(pending_);
      pending_ = 0;
      pendingBytes_ = 0;
    }
  }
  for (; size >= 8; data += 8, size -= 8) {
    std::uint64_t word;
    std::memcpy(&word, data, 8);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    Mix(word);
  }
  for (; size > 0; --size) pending_ |= std::uint64_t(static_cast<unsigned char>(*data++)) << (8 * pendingBytes_++);
}

std::uint64_t ContentChecksum::Value() const {
  ContentChecksum end = *this;
  end.Mix(end.pending_);
  end.Mix(end.size_);
  std::uint64_t h = end.hash_;
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  return h;
}

}  // namespace kastrell
