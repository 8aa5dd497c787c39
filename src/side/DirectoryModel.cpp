/*
 * Gathers what the side window's directory view shows and carries out its file commands. The
 * kernel's mount table, device labels and the XDG user folders become the location list.
 * ListFolder reads one folder into sorted subfolder and file names; DirectoryLister runs it on
 * detached threads and passes only the newest request's result to the event loop. ListProjects
 * turns the project settings into a listing, and DirectoryOperations creates, renames and deletes
 * entries, reporting each failure through its Interaction.
 */
#include "side/DirectoryModel.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>

#include "app/Projects.h"
#include "platform/CharCase.h"
#include "platform/EventLoop.h"
#include "platform/Interaction.h"
#include "platform/Path.h"
#include "platform/Platform.h"
#include "platform/StringIds.h"
#include "platform/Strings.h"
#include "platform/Trash.h"
#include "platform/Utf.h"
#include "side/SideFiles.h"

namespace kastrell {
namespace {

// "\040" in the mount table stands for a blank (also \011, \012, \134).
std::string Unescape(std::string_view field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    // Only a backslash followed by three octal digits is decoded, as d1·64 + d2·8 + d3: "\040"
    // gives 0·64 + 4·8 + 0 = 32, a blank. Any other backslash is kept as it is.
    if (field[i] == '\\' && i + 3 < field.size() &&
        std::all_of(field.begin() + std::ptrdiff_t(i) + 1, field.begin() + std::ptrdiff_t(i) + 4,
                    [](char c) { return c >= '0' && c <= '7'; })) {
      out.push_back(char((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0')));
      i += 3;
    } else {
      out.push_back(field[i]);
    }
  }
  return out;
}

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// Splits at '\n' and drops the newlines. A final newline adds no empty line, but empty lines in
// between are kept: "a\n\nb\n" gives "a", "", "b".
std::vector<std::string_view> LinesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == text.npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// A plain prefix is not enough: "/mnt/data" is not under "/mnt/d", because the character after the
// prefix must be '/'. The root holds every absolute path.
bool UnderFolder(std::string_view path, std::string_view folder) {
  if (folder == "/") return StartsWith(path, "/");
  return path == folder || (StartsWith(path, folder) && path.size() > folder.size() && path[folder.size()] == '/');
}

// The mount that holds path: the longest mount point above it.
std::string MountOf(const std::string& path, const std::vector<MountEntry>& mounts) {
  // The root is the fallback and the longest match wins: with "/" and "/mnt/usb" mounted,
  // "/mnt/usb/x" belongs to "/mnt/usb".
  std::string best = "/";
  for (const MountEntry& m : mounts)
    if (UnderFolder(path, m.mountPoint) && m.mountPoint.size() > best.size()) best = m.mountPoint;
  return best;
}

std::string LastComponent(const std::string& folder) {
  const std::string name = path::FileName(folder);
  // When FileName gives nothing, the whole folder serves as the label.
  return name.empty() ? folder : name;
}

// A label of /dev/disk/by-label: "\x20" stands for a blank.
std::string UnescapeLabel(std::string_view name) {
  std::string out;
  for (std::size_t i = 0; i < name.size(); ++i) {
    // Only a backslash, 'x' and two hex digits are decoded: "\x20" is 0x20 = 32, a blank.
    if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x' && std::isxdigit(static_cast<unsigned char>(name[i + 2])) &&
        std::isxdigit(static_cast<unsigned char>(name[i + 3]))) {
      out.push_back(char(std::stoi(std::string(name.substr(i + 2, 2)), nullptr, 16)));
      i += 3;
    } else {
      out.push_back(name[i]);
    }
  }
  return out;
}

}  // namespace

// ---- Locations ----

std::vector<MountEntry> ParseMountTable(std::string_view text) {
  std::vector<MountEntry> mounts;
  // The first three fields of each line, split at blanks and tabs, are the source, the mount point
  // and the type; any further fields are ignored.
  for (std::string_view line : LinesOf(text)) {
    std::vector<std::string_view> fields;
    std::size_t i = 0;
    while (i < line.size() && fields.size() < 3) {
      while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
      std::size_t j = i;
      while (j < line.size() && line[j] != ' ' && line[j] != '\t') ++j;
      if (j > i) fields.push_back(line.substr(i, j - i));
      i = j;
    }
    // Lines with fewer than three fields, and lines whose first field starts with '#', are
    // skipped. Only the source and the mount point are unescaped.
    if (fields.size() < 3 || fields[0][0] == '#') continue;
    mounts.push_back({Unescape(fields[0]), Unescape(fields[1]), std::string(fields[2])});
  }
  return mounts;
}

bool IsNetworkMount(const MountEntry& mount) {
  static const std::set<std::string, std::less<>> kNetwork = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "9p",
                                                              "afs", "ceph", "glusterfs", "fuse.sshfs", "davfs",
                                                              "fuse.rclone", "fuse.davfs2"};
  // Only these exact type names count; any other type, fuse ones included, is not a network mount
  // here.
  return kNetwork.count(mount.type) != 0;
}

bool IsBrowsableMount(const MountEntry& mount) {
  const std::string& at = mount.mountPoint;
  // The root is always offered; a mount point that is not absolute is never offered.
  if (at == "/") return true;
  if (!StartsWith(at, "/")) return false;
  for (std::string_view system : {"/proc", "/sys", "/dev", "/boot/efi", "/snap"})
    if (UnderFolder(at, system)) return false;
  // Mounts under /run are hidden, except those under /run/media.
  if (UnderFolder(at, "/run") && !UnderFolder(at, "/run/media")) return false;
  // What is left must be a network mount or come from a /dev/ device, so file systems whose source
  // is not a device drop out.
  return IsNetworkMount(mount) || StartsWith(mount.source, "/dev/");
}

// The output order is root, the other mounts in table order, home, desktop, documents, the project
// entry, then the FTP accounts. Only FTP entries carry an index in the last field; all others hold
// -1.
std::vector<DirectoryLocation> BuildLocations(const LocationSources& s) {
  std::vector<DirectoryLocation> out;
  std::vector<const MountEntry*> mounts;
  std::set<std::string> seen;
  // "/" first even where the table lists it late or under an overlay.
  out.push_back({LocationKind::Mount, "[/] ", "/", -1});
  seen.insert("/");
  for (const MountEntry& m : s.mounts) {
    if (m.mountPoint == "/") {
      auto label = s.labels.find(m.source);
      // Root's entry reads "[/] " followed by its device label, if it has one.
      if (label != s.labels.end()) out.front().label += label->second;
      continue;
    }
    // A mount point mounted more than once appears only for its first table line.
    if (!IsBrowsableMount(m) || !seen.insert(m.mountPoint).second) continue;
    std::string name;
    // A network mount shows its source only when driveNames is set; a local one shows its device
    // label, so "/mnt/usb" labelled DATA becomes "[/mnt/usb] DATA".
    if (IsNetworkMount(m)) {
      if (s.driveNames) name = m.source;
    } else if (auto label = s.labels.find(m.source); label != s.labels.end()) {
      name = label->second;
    }
    out.push_back({LocationKind::Mount, "[" + m.mountPoint + "] " + name, m.mountPoint, -1});
  }
  std::set<std::string> folders;
  // The folders are deduplicated among themselves only, so documents equal to desktop is listed
  // once; they are not checked against the mount points.
  auto addFolder = [&](LocationKind kind, const std::string& folder) {
    if (folder.empty() || !folders.insert(folder).second) return;
    out.push_back({kind, LastComponent(folder), folder, -1});
  };
  addFolder(LocationKind::Home, s.home);
  addFolder(LocationKind::Desktop, s.desktop);
  addFolder(LocationKind::Documents, s.documents);
  out.push_back({LocationKind::Project, std::string(LoadString(ids::kMenuProject)), "", -1});
  for (std::size_t i = 0; i < s.ftpAccounts.size(); ++i)
    out.push_back({LocationKind::Ftp, "[ftp" + std::to_string(i) + "] " + s.ftpAccounts[i], "", int(i)});
  return out;
}

std::string XdgUserDir(std::string_view userDirs, std::string_view key, const std::string& home) {
  for (std::string_view line : LinesOf(userDirs)) {
    // Only the first line that is the key followed by '=' counts, so "XDG_DESKTOP_DIR2" does not
    // match "XDG_DESKTOP_DIR". If that value is unquoted, or is neither "$HOME..." nor absolute,
    // the result is empty and no later line is tried.
    if (!StartsWith(line, key) || line.substr(key.size(), 1) != "=") continue;
    std::string_view value = line.substr(key.size() + 1);
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') return {};
    value = value.substr(1, value.size() - 2);
    std::string folder;
    if (StartsWith(value, "$HOME")) {
      // With home "/home/u", the value "$HOME/Desktop" gives "/home/u/Desktop" before Normalize.
      folder = home + std::string(value.substr(5));
    } else if (StartsWith(value, "/")) {
      folder = std::string(value);
    } else {
      return {};
    }
    folder = path::Normalize(folder);
    // "$HOME/" is how the file says "not set": the home entry already stands for it.
    return folder == path::Normalize(home) ? std::string() : folder;
  }
  return {};
}

LocationSources SystemLocationSources(FileSystem& fs, bool driveNames) {
  LocationSources s;
  s.driveNames = driveNames;
  std::string table;
  // The table alone: no volume is touched, so a hung network mount cannot stop this.
  if (!ReadWholeFile(fs, "/proc/self/mounts", table)) s.mounts = ParseMountTable(table);
  std::vector<DirEntry> labels;
  if (!fs.ListDirectory("/dev/disk/by-label", labels)) {
    for (const DirEntry& e : labels)
      s.labels[fs.ResolveLinks(path::Join("/dev/disk/by-label", e.name))] = UnescapeLabel(e.name);
  }
  // The table names devices as they were mounted ("/dev/mapper/x", a link).
  std::map<std::string, std::string> bySource;
  // The labels are then moved to the spelling each /dev/ mount line uses, when that source
  // resolves to the same device, because BuildLocations looks labels up by the table's source
  // text. Sources outside /dev/ get no label.
  for (const MountEntry& m : s.mounts) {
    if (!StartsWith(m.source, "/dev/")) continue;
    auto label = s.labels.find(fs.ResolveLinks(m.source));
    if (label != s.labels.end()) bySource[m.source] = label->second;
  }
  s.labels = std::move(bySource);
  s.home = HomeFolder();
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // An unset or empty XDG_CONFIG_HOME falls back to ".config" under the home folder.
  const std::string configDir = config && *config ? config : path::Join(s.home, ".config");
  std::string userDirs;
  if (!ReadWholeFile(fs, path::Join(configDir, "user-dirs.dirs"), userDirs)) {
    s.desktop = XdgUserDir(userDirs, "XDG_DESKTOP_DIR", s.home);
    s.documents = XdgUserDir(userDirs, "XDG_DOCUMENTS_DIR", s.home);
  }
  // A desktop or documents folder that cannot be stat'ed, or is not a directory, is cleared, so
  // BuildLocations skips it.
  for (std::string* folder : {&s.desktop, &s.documents}) {
    FileInfo info;
    if (!folder->empty() && (fs.Stat(*folder, info) || info.kind != FileKind::Directory)) folder->clear();
  }
  return s;
}

std::string FolderForMount(FileSystem& fs, const std::string& mountPoint, const std::vector<MountEntry>& mounts,
                           const std::string& documentFolder, const std::vector<std::string>& recentFolders) {
  // A folder counts as "on" the mount through the longest mount point above it, so a folder inside
  // a nested mount does not count for the mount above that. Empty and relative folders never
  // count.
  auto on = [&](const std::string& folder) {
    return !folder.empty() && path::IsAbsolute(folder) && MountOf(folder, mounts) == mountPoint;
  };
  // The document's folder comes first, then the first recent folder on the mount that still exists
  // as a directory, and the mount point last.
  if (on(documentFolder)) return documentFolder;
  for (const std::string& recent : recentFolders) {
    FileInfo info;
    if (on(recent) && !fs.Stat(recent, info) && info.kind == FileKind::Directory) return recent;
  }
  return mountPoint;
}

// ---- Folders ----

namespace {

// The key names are ordered by: the UTF-16 units upper-cased.
std::u16string FolderSortKey(std::string_view name) {
  std::u16string key = Utf8ToUtf16(name);
  // Comparing upper-cased UTF-16 units makes "b" and "B" sort together.
  for (char16_t& u : key) u = PlatformCharUpper(u);
  return key;
}

// Sorts names by FolderNameLess, each key made once (not once per comparison).
void SortFolderNames(std::vector<std::string>& names) {
  std::vector<std::pair<std::u16string, std::size_t>> keys;
  keys.reserve(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) keys.emplace_back(FolderSortKey(names[i]), i);
  std::sort(keys.begin(), keys.end(), [&](const auto& x, const auto& y) {
    // Equal keys fall back to the byte order of the UTF-8 names, so "A" comes before "a" whatever
    // the input order, matching FolderNameLess.
    if (x.first != y.first) return x.first < y.first;
    return names[x.second] < names[y.second];
  });
  std::vector<std::string> sorted;
  sorted.reserve(names.size());
  // Each name is moved out by its sorted index, and the sorted vector then replaces the emptied
  // one.
  for (const auto& k : keys) sorted.push_back(std::move(names[k.second]));
  names = std::move(sorted);
}

}  // namespace

bool FolderNameLess(std::string_view a, std::string_view b) {
  const std::u16string x = FolderSortKey(a), y = FolderSortKey(b);
  if (x != y) return x < y;
  return a < b;
}

std::vector<std::string> FolderAncestors(const std::string& folder) {
  // The root always comes first, then each non-empty component; repeated and trailing slashes add
  // nothing: "/usr//local/" gives "/", "usr", "local".
  std::vector<std::string> parts{"/"};
  std::size_t i = 0;
  while (i < folder.size()) {
    while (i < folder.size() && folder[i] == '/') ++i;
    std::size_t j = folder.find('/', i);
    if (j == folder.npos) j = folder.size();
    if (j > i) parts.push_back(folder.substr(i, j - i));
    i = j;
  }
  return parts;
}

std::string AncestorPath(const std::vector<std::string>& ancestors, std::size_t index) {
  std::string path = "/";
  // Index 0 gives the root. Components 1 through index are joined under it, and an index past the
  // end gives the whole folder.
  for (std::size_t i = 1; i <= index && i < ancestors.size(); ++i) path = path::Join(path, ancestors[i]);
  return path;
}

std::string ChangeDirectoryTarget(std::string_view typed, const std::string& current, const std::string& home) {
  while (!typed.empty() && (typed.back() == ' ' || typed.back() == '\t')) typed.remove_suffix(1);
  while (!typed.empty() && (typed.front() == ' ' || typed.front() == '\t')) typed.remove_prefix(1);
  // Text that is empty once blanks and tabs are trimmed gives an empty result.
  if (typed.empty()) return {};
  std::string full;
  // "~" alone, and text starting with "~/", are taken relative to home; any other text is joined
  // to the current folder.
  if (typed == "~") {
    full = home;
  } else if (StartsWith(typed, "~/")) {
    full = path::Join(home, typed.substr(2));
  } else {
    full = path::Join(current, typed);
  }
  std::string normal = path::Normalize(full);
  // A trailing slash is dropped except on the root, and an empty result becomes the root.
  if (normal.size() > 1 && normal.back() == '/') normal.pop_back();
  return normal.empty() ? "/" : normal;
}

FolderListing ListFolder(FileSystem& fs, const std::string& folder, const FileFilter& filter) {
  FolderListing listing;
  listing.folder = folder;
  listing.ancestors = FolderAncestors(folder);
  std::vector<DirEntry> entries;
  // On a listing error the error is kept, and the listing holds only the folder and its ancestors.
  if ((listing.error = fs.ListDirectory(folder, entries))) return listing;
  for (DirEntry& e : entries) {
    // Subfolders are listed whatever the filter; every other kind of entry must pass it.
    if (e.kind == FileKind::Directory) {
      listing.subfolders.push_back(std::move(e.name));
    } else if (FilterPasses(filter, e.name)) {
      listing.files.push_back(std::move(e.name));
    }
  }
  SortFolderNames(listing.subfolders);
  SortFolderNames(listing.files);
  return listing;
}

// State shared through shared_ptr by the lister and each of its threads, so a thread that outlives
// the lister still reaches valid memory. alive, latest and delivered are touched only under the
// mutex.
struct DirectoryLister::Shared {
  std::shared_ptr<FileSystem> fs;
  EventLoop* loop = nullptr;
  mutable std::mutex mutex;
  std::uint64_t latest = 0;     // the newest request's number
  std::uint64_t delivered = 0;  // the last number handed over or superseded
  bool alive = true;
};

DirectoryLister::DirectoryLister(std::shared_ptr<FileSystem> fs, EventLoop& loop) : shared_(std::make_shared<Shared>()) {
  shared_->fs = std::move(fs);
  shared_->loop = &loop;
}

DirectoryLister::~DirectoryLister() {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  // After this, neither a running thread nor an already posted task calls done.
  shared_->alive = false;  // a thread still listing delivers nothing
}

void DirectoryLister::Request(const std::string& folder, const FileFilter& filter, Done done) {
  std::uint64_t number;
  {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    // Each request takes the next number, which makes every earlier request stale.
    number = ++shared_->latest;
  }
  // The thread keeps its own copies of the folder, filter and callback and is detached, so the
  // lister never waits for a slow folder.
  std::thread([shared = shared_, folder, filter, number, done = std::move(done)]() mutable {
    // Listing runs without the lock, so a slow folder does not block new requests or Pending.
    FolderListing listing = ListFolder(*shared->fs, folder, filter);
    std::lock_guard<std::mutex> lock(shared->mutex);
    if (!shared->alive || number != shared->latest) return;  // superseded
    shared->loop->Post([shared, number, done = std::move(done), listing = std::move(listing)]() mutable {
      {
        std::lock_guard<std::mutex> lock(shared->mutex);
        // The check is repeated on the event loop, because a newer request or the lister's
        // destruction may come between posting and running.
        if (!shared->alive || number != shared->latest) return;
        shared->delivered = number;
      }
      // done runs outside the lock, so it can call Request or Pending without deadlocking on the
      // non-recursive mutex.
      done(std::move(listing));
    });
  }).detach();
}

bool DirectoryLister::Pending() const {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  // True from a Request until the newest request's result is delivered; superseded results never
  // set delivered.
  return shared_->delivered != shared_->latest;
}

std::string& AppDirectoryWindowFolder() {
  // A single function-local static string, shared by every caller and changed through the returned
  // reference.
  static std::string folder;
  return folder;
}

// ---- Project mode ----

ProjectListing ListProjects(const Projects& projects) {
  ProjectListing out;
  // At least one project is listed even when the stored count is zero or negative, and the index
  // is clamped into range: index 5 with count 3 gives 2.
  const std::int32_t count = std::max(projects.Settings().count, 1);
  for (std::int32_t n = 0; n < count; ++n) out.projects.push_back(projects.Name(n));
  out.current = std::size_t(std::clamp(projects.Settings().index, 0, count - 1));
  out.files = projects.FilesToOpen();
  return out;
}

// ---- File operations ----

bool DirectoryOperations::Create(const std::string& folder, const std::string& name, bool asFolder) {
  const std::string path = path::Join(folder, name);
  // The name is checked before the file system is touched; a rejected name is reported by itself,
  // and later errors are reported with the full path.
  if (FileError err = CheckPlainName(name)) {
    ReportSideError(ui_, ids::kCannotCreateEntry, name, err);
    return false;
  }
  FileSystem& fs = *CurrentPlatform().files;
  FileError err = asFolder ? fs.MakeDirectory(path) : fs.CreateNew(path);
  // An existing entry gets the plain "exists" message instead of the error text.
  if (err.code == EEXIST) {
    ui_.Message(ids::kFileNameExists, Buttons::Ok, Icon::Warning);
    return false;
  }
  if (err) {
    ReportSideError(ui_, ids::kCannotCreateEntry, path, err);
    return false;
  }
  return true;
}

bool DirectoryOperations::Rename(const std::string& folder, const std::string& from, const std::string& to) {
  if (FileError err = CheckPlainName(to)) {
    ReportSideError(ui_, ids::kCannotCreateEntry, to, err);
    return false;
  }
  const std::string target = path::Join(folder, to);
  // RenameNoReplace does not overwrite an existing entry; any failure is reported with the target
  // path.
  if (FileError err = CurrentPlatform().files->RenameNoReplace(path::Join(folder, from), target)) {
    ReportSideError(ui_, ids::kRenameFailed, target, err);
    return false;
  }
  return true;
}

std::size_t DirectoryOperations::Delete(const std::string& folder, const std::vector<std::string>& names,
                                        bool permanent) {
  if (names.empty()) return 0;
  // The trash never asks on Linux, so this command always does.
  const MessageResult answer =
      names.size() == 1
          ? ui_.Message(ids::kDeleteFileQuestion,
                        FormatString(LoadString(ids::kDeleteFileQuestion), {path::Join(folder, names.front())}),
                        Buttons::YesNo, Icon::Question)
          : ui_.Message(ids::kDeleteFilesQuestion,
                        FormatString(LoadString(ids::kDeleteFilesQuestion), {std::to_string(names.size())}),
                        Buttons::YesNo, Icon::Question);
  // A single question covers every name: one name shows its full path, several show their count,
  // and anything but Yes deletes nothing.
  if (answer.answer != Answer::Yes) return 0;
  std::size_t gone = 0;
  for (const std::string& name : names) {
    const std::string path = path::Join(folder, name);
    FileError err;
    if (permanent) {
      // remove_all takes a link as the link, never what it points to.
      std::error_code ec;
      // Permanent deletion removes folders together with their contents.
      std::filesystem::remove_all(std::filesystem::path(path), ec);
      if (ec) err = FileError{ec.value(), ec.message()};
    } else {
      err = trash_.MoveToTrash(path);
    }
    // A failure is reported for that entry and the remaining entries are still tried; the result
    // counts only the entries removed: three names with one failure give 2.
    if (err) {
      ReportSideError(ui_, ids::kDeleteFailed, path, err);
    } else {
      ++gone;
    }
  }
  return gone;
}

bool DirectoryOperations::AskUpdateRenamedDocument(const std::string& oldPath) {
  const std::string text = FormatString(LoadString(ids::kRenamedUpdateQuestion), {oldPath});
  return ui_.Message(ids::kRenamedUpdateQuestion, text, Buttons::YesNo, Icon::Question).answer == Answer::Yes;
}

}  // namespace kastrell
