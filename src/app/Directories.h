// The directories the application works with and how they are resolved at
// start: from the per-user values, with environment references expanded, each
// checked, and the install directory standing in for an invalid one.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace kastrell {

class FileSystem;
class SystemInfo;
class UserValues;

// Paths are UTF-8 with '/' separators.
struct Directories {
  std::string install;    // shipped data (share/kastrell); ends with '/'
  std::string start;      // process current directory at start; ends with '/'
  std::string current;    // initial folder of file dialogs; no trailing '/'
  std::string ini;        // all INI files; no trailing '/'
  std::string syntax;     // .stx, .acp, .ctl and template files; no trailing '/'
  std::string workspace;  // workspace_u.ini only when not empty; no trailing '/'
};

// The application's directories, read by every Part that builds an INI path.
// The start-up sequence fills them (ResolveDirectories); tests set them.
Directories& AppDirectories();

// Longest directory value, in UTF-16 units, after expansion.
inline constexpr std::size_t kMaxDirectoryUnits = 520;

// ExpandEnvironmentReferences (platform/SystemInfo.h), nullopt when the
// result would be longer than kMaxDirectoryUnits.
std::optional<std::string> ExpandEnvironment(std::string_view value, SystemInfo& system);
// Removes trailing separators; "/" stays "/".
std::string StripTrailingSeparator(std::string p);
std::string WithTrailingSeparator(std::string p);

// $XDG_CONFIG_HOME/kastrell, or $HOME/.config/kastrell when the variable is
// unset or not absolute.
std::string DefaultIniDirectory(SystemInfo& system);
// Where the copies of modified documents go that a termination signal could
// not put next to their files: $XDG_STATE_HOME/kastrell/recovered
// (~/.local/state/kastrell/recovered when the variable is unset or not absolute).
std::string DefaultRecoveryDirectory(SystemInfo& system);
// Where backups go while "Backup Dir" is empty, so that they do not litter
// the user's folders: $XDG_STATE_HOME/kastrell/backup
// (~/.local/state/kastrell/backup), one subfolder per source folder.
std::string DefaultBackupDirectory(SystemInfo& system);
// The list of recoverable copies (app/RecoveryList.h):
// $XDG_STATE_HOME/kastrell/recovery.list.
std::string RecoveryListPath(SystemInfo& system);
// The executable's ../share/kastrell when it exists, else the source tree's
// data folder (a run from the build tree); ends with '/'.
std::string DefaultInstallDirectory(SystemInfo& system, FileSystem& fs);

// Expands and checks a directory value (stripped of trailing separators).
// Returns the usable directory, or nullopt when it is not a directory the
// process can enter; then, when report is set, message 21547 shows the
// expanded value (the INI and syntax directories report, the workspace
// directory does not).
std::optional<std::string> CheckDirectory(std::string_view value, SystemInfo& system, FileSystem& fs,
                                          bool report = true);

// The install directory: `Install` / "Path" expanded, else
// DefaultInstallDirectory; ends with '/'.
std::string ResolveInstallDirectory(const UserValues& values);

// Directories given for one run on the command line (-i, -s, -wd); empty
// when not given.
struct DirectoryOverrides {
  std::string ini;
  std::string syntax;
  std::string workspace;
};

// Fills install, start, current, INI and syntax directories from the values in
// `Install` ("Path", "INI directory", "STX ACP CTL"). The default INI directory
// is created when missing. An invalid INI or syntax directory is reported
// (21547) and replaced by the install directory. An override that is valid
// wins over the stored value; an invalid INI or syntax override is reported
// and ignored, an invalid workspace directory is ignored silently. With
// report false nothing is shown (the instance check reads settings quietly
// before any window exists).
Directories ResolveDirectories(const UserValues& values, const DirectoryOverrides& overrides = {},
                               bool report = true);

}  // namespace kastrell
