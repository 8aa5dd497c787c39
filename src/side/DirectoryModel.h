// The directory page of the side window without its widgets: the locations
// (the mount table's browsable volumes, home, the desktop and documents
// folders, the project, FTP accounts), a folder's listing (its ancestors,
// subfolders and the files the filter lets through), the folder a typed path
// names, and the file operations with their questions and refusals.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/FileDialogModel.h"
#include "platform/FileSystem.h"

namespace kastrell {

class EventLoop;
class Interaction;
class Projects;
class Trash;

// ---- Locations ----

struct MountEntry {
  std::string source;      // "/dev/sda1", "server:/export", "//host/share"
  std::string mountPoint;  // octal escapes of the table undone
  std::string type;        // "ext4", "nfs4", "cifs", "fuse.sshfs"
};

// The lines of /proc/self/mounts (or /etc/mtab): source, mount point, type.
std::vector<MountEntry> ParseMountTable(std::string_view text);
// A volume a user browses: "/", block devices, network file systems; never
// the kernel's own (proc, sysfs, tmpfs, cgroup ...) nor what lies under
// /proc, /sys, /dev or /run (except /run/media).
bool IsBrowsableMount(const MountEntry& mount);
bool IsNetworkMount(const MountEntry& mount);

enum class LocationKind { Mount, Home, Desktop, Documents, Project, Ftp };

struct DirectoryLocation {
  LocationKind kind = LocationKind::Mount;
  std::string label;  // as shown
  std::string path;   // mount point or folder; empty for the project and FTP
  int account = -1;   // FTP account number
};

struct LocationSources {
  std::vector<MountEntry> mounts;
  std::map<std::string, std::string> labels;  // device (links resolved) -> volume label
  bool driveNames = false;                    // a network mount shows its source
  std::string home, desktop, documents;
  std::vector<std::string> ftpAccounts;       // descriptions, by account number
};
// The location list in its order: "[mount point] label" for each browsable
// mount ("/" first), then home, desktop and documents (by their last path
// component; a missing or duplicate folder left out), "工程", "[ftp%d] %s".
std::vector<DirectoryLocation> BuildLocations(const LocationSources& sources);
// What the running system gives: the mount table, the volume labels of
// /dev/disk/by-label, $HOME and the XDG desktop and documents folders.
LocationSources SystemLocationSources(FileSystem& fs, bool driveNames);
// A folder of ~/.config/user-dirs.dirs ("XDG_DESKTOP_DIR"), "$HOME" expanded;
// empty when the text does not set it.
std::string XdgUserDir(std::string_view userDirs, std::string_view key, const std::string& home);
// Where choosing a mount goes: the active document's folder when it lies on
// the mount, else the first existing recent folder there, else the mount point.
std::string FolderForMount(FileSystem& fs, const std::string& mountPoint, const std::vector<MountEntry>& mounts,
                           const std::string& documentFolder, const std::vector<std::string>& recentFolders);

// ---- Folders ----

// Names ordered ignoring case, then by bytes.
bool FolderNameLess(std::string_view a, std::string_view b);
// "/home/me" -> {"/", "home", "me"}.
std::vector<std::string> FolderAncestors(const std::string& folder);
// The path of ancestor index (0 is "/").
std::string AncestorPath(const std::vector<std::string>& ancestors, std::size_t index);
// A typed path of the change-directory dialog: absolute, "~" or "~/...",
// or relative to current; "." and ".." steps resolved. Empty for empty text.
std::string ChangeDirectoryTarget(std::string_view typed, const std::string& current, const std::string& home);

struct FolderListing {
  std::string folder;
  std::vector<std::string> ancestors;
  std::vector<std::string> subfolders;  // sorted by FolderNameLess
  std::vector<std::string> files;       // passing the filter, sorted by FolderNameLess
  FileError error;                      // the folder could not be listed
};
FolderListing ListFolder(FileSystem& fs, const std::string& folder, const FileFilter& filter);

// Lists folders on threads of their own and hands each listing to the
// interface thread's loop. A listing asked for later supersedes any still
// running: only the newest one is delivered. A folder that hangs (a network
// mount gone away) holds one thread, never the interface.
class DirectoryLister {
 public:
  using Done = std::function<void(FolderListing)>;
  // fs is shared with the listing threads, which may outlive the lister
  // (a hung one is left behind, never waited for).
  DirectoryLister(std::shared_ptr<FileSystem> fs, EventLoop& loop);
  ~DirectoryLister();
  DirectoryLister(const DirectoryLister&) = delete;
  DirectoryLister& operator=(const DirectoryLister&) = delete;
  void Request(const std::string& folder, const FileFilter& filter, Done done);
  // Whether a listing is still awaited.
  bool Pending() const;

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
};

// The folder the directory page shows: the user tools' $(DirWin); empty
// while the page shows none.
std::string& AppDirectoryWindowFolder();

// ---- Project mode ----

// What the page shows in project mode: the projects in the folder list (the
// current one marked), the current project's files in the file list.
struct ProjectListing {
  std::vector<std::string> projects;  // names shown, the default project first
  std::size_t current = 0;
  std::vector<std::string> files;     // full paths, in item order
};
ProjectListing ListProjects(const Projects& projects);

// ---- File operations ----

class DirectoryOperations {
 public:
  DirectoryOperations(Interaction& ui, Trash& trash) : ui_(ui), trash_(trash) {}
  // An empty file or a folder under a plain new name; 21515 with the reason,
  // 20048 when the name is taken. False when nothing was made.
  bool Create(const std::string& folder, const std::string& name, bool asFolder);
  // Renames without ever replacing an entry (21517 with the reason); a bad
  // name: 21515 with the reason.
  bool Rename(const std::string& folder, const std::string& from, const std::string& to);
  // Asks 21520 (one entry, with its path) or 21521 (the count) and then
  // moves the entries to the trash, or removes them for good when permanent
  // (a folder's tree without following the links inside it). Each failure
  // shows 21519 with the path and reason, and that entry stays. The count
  // of entries gone.
  std::size_t Delete(const std::string& folder, const std::vector<std::string>& names, bool permanent);
  // 21712 for an open document whose file was renamed: true for Yes.
  bool AskUpdateRenamedDocument(const std::string& oldPath);

 private:
  Interaction& ui_;
  Trash& trash_;
};

}  // namespace kastrell
