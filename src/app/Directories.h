// The directories the application works with and how they are resolved at
// start: from the per-user values, with environment references expanded, each
// checked, and a default standing in for an invalid one. Also where a file of
// the syntax directory is read from and written to.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
  // The syntax, auto-completion, cliptext and template files: read from here
  // first, and every write goes here; no trailing '/'.
  std::string syntax;
  // The shipped copies, read where syntax holds no file of the name; empty
  // when syntax was chosen by -s or "STX ACP CTL" (that folder alone is used).
  std::string shippedSyntax;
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
// The user's own syntax directory: $XDG_DATA_HOME/kastrell
// (~/.local/share/kastrell when the variable is unset or not absolute). It is
// made by the first write into it, not here.
std::string DefaultSyntaxDirectory(SystemInfo& system);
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

// Sets d.syntax and d.shippedSyntax: a valid override (-s), else a valid
// stored "STX ACP CTL" value, is the one folder read and written; otherwise
// DefaultSyntaxDirectory over the shipped data of d.install (already set). A
// value naming the default folder counts as the default. An invalid override
// or stored value is reported (21547) when report is set, and passed over.
void ResolveSyntaxDirectory(Directories& d, const UserValues& values, std::string_view override, bool report);

// Fills install, start, current, INI and syntax directories from the values in
// `Install` ("Path", "INI directory", "STX ACP CTL"). The default INI directory
// is created when missing. An invalid INI directory is reported (21547) and
// replaced by the install directory; the syntax directory as
// ResolveSyntaxDirectory says. An override that is valid wins over the stored
// value; an invalid INI or syntax override is reported and ignored, an invalid
// workspace directory is ignored silently. With report false nothing is shown
// (the instance check reads settings quietly before any window exists).
Directories ResolveDirectories(const UserValues& values, const DirectoryOverrides& overrides = {},
                               bool report = true);

// The file to read for a name of the syntax directory (UTF-8, as a file type
// or template names it). A relative name: the user's copy when it is a regular
// file, else the shipped one when that is, else where the user's copy would be
// (so the read fails). An absolute name as it is, unless nothing exists there
// and the syntax directory holds a file of its final name. Empty for an empty
// name.
std::string SyntaxFileToRead(std::string_view name, const Directories& d = AppDirectories());
// Where a file of the syntax directory is written: always in d.syntax, never
// in the shipped data, whichever copy was read. The user's folder is created
// (private, 0700) when missing. Empty when the name is empty, absolute or
// climbs out with "..", or when the folder cannot be made.
std::string SyntaxFileToWrite(std::string_view name, const Directories& d = AppDirectories());
// The names of the regular files of the syntax directory whose extension is
// extension (ASCII case ignored, as "CTL" and "ctl"): the user's folder and the
// shipped data merged, each name once (the user's copy is the one
// SyntaxFileToRead gives), sorted.
std::vector<std::string> ListSyntaxFiles(std::string_view extension, const Directories& d = AppDirectories());

}  // namespace kastrell
