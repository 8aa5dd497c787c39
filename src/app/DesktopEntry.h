// The program's place in the desktop: a freedesktop desktop entry (menu
// entry, "Open With", the MIME types it edits) and its icon. An installation
// under a prefix ships both; a program run from elsewhere registers them for
// the user at start, and -Unregister takes away what it registered.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace kastrell {

class FileSystem;
class SystemInfo;

inline constexpr std::string_view kDesktopEntryName = "kastrell.desktop";
inline constexpr std::string_view kIconName = "kastrell.svg";
// The key that marks an entry this program wrote for the user.
inline constexpr std::string_view kRegisteredMarker = "X-Kastrell-Registered=true";

struct DesktopPlaces {
  std::string dataHome;               // $XDG_DATA_HOME, else ~/.local/share
  std::vector<std::string> dataDirs;  // $XDG_DATA_DIRS, else /usr/local/share and /usr/share
  std::string installDirectory;       // holds the shipped kastrell.desktop and kastrell.svg
  std::string executable;             // the running program

  std::string UserEntryPath() const;  // dataHome/applications/kastrell.desktop
  std::string UserIconPath() const;   // dataHome/icons/hicolor/scalable/apps/kastrell.svg
};

DesktopPlaces DesktopPlacesFor(SystemInfo& system, const std::string& installDirectory);

// The Exec value that hands files to a running copy: the executable (quoted
// by the desktop entry rules when it must be), "-e %F".
std::string DesktopExecValue(std::string_view executable);

// The shipped entry made the user's: Exec and TryExec name this executable,
// and the marker key is added. Empty when the executable's path cannot be
// written in an entry (not UTF-8, or holding a line break).
std::string UserDesktopEntry(std::string_view shippedEntry, std::string_view executable);

enum class RegisterResult { Registered, Unchanged, InstalledEntryExists, UsersOwnEntry, Failed };

// Registers the entry and the icon for the user unless an installed entry
// exists in dataDirs or the user keeps an entry of their own under the name.
// An entry of ours that names another executable (the program moved) is
// rewritten; an icon is written only where none is.
RegisterResult RegisterDesktopEntry(const DesktopPlaces& places, FileSystem& fs);

// Removes the user's entry when it carries the marker and the icon when it is
// the shipped one, nothing else. True when nothing of ours is left.
bool UnregisterDesktopEntry(const DesktopPlaces& places, FileSystem& fs);

}  // namespace kastrell
