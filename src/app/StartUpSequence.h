// How the editor starts, in order:
//
//  before any window (StartBeforeWindows)
//   1. parse the command line (--help, --version and mistakes end here)
//   2. the instance check: take the per-user marker; whoever holds it is the
//      first copy and listens for commands from then on (they queue until
//      step 18). When another copy holds it and `Allow Multiple Instances` is
//      off or -e was given, hand the commands over and end. The setting is
//      read quietly here, from the INI directory that -i or the per-user
//      values name; nothing is shown before the program knows it stays.
//  then (RunStartUpSequence), with the platform's windows available
//   3. the per-user values, the directories (with -i, -s, -wd) and the
//      language (PrepareStart in the front end)
//   4. open the main settings file; toolbar layouts
//   5. document templates and the main window (ending the program when that fails)
//  10. the recent lists, unless `Files` / `No MRU`
//  11. fonts, colours, user tools, file types, templates, global options,
//      FTP accounts, key bindings; key names; window placement; show the
//      main window (a -dde start stays hidden until its first command)
//  12. the workspace, unless -w
//  13. the shell command: new, open, print (and end), unregister (and end)
//  14. `Options` / `Workspace Path` as the current folder when no document
//      with a path is active; close the main settings file
//  15. the project named by -pr
//  16. refresh the directory window
//  17. the pending cursor and file type (-cursor, -t)
//  18. carry out the commands that arrived meanwhile, and later ones as they come
//  19. register the desktop entry for the user
//  20. the HTML toolbar's auto-completion file
//  21. -d: the current folder, shown in the directory window
//
// The steps of subsystems built later are the hooks below, empty by default.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/CommandLine.h"
#include "platform/InstanceLink.h"

namespace kastrell {

class CommandHandler;
class ShellTarget;
struct IniBuffer;
struct DesktopPlaces;

enum class InstanceRole {
  First,       // holds the marker (or none can be had); listens when it could
  Another,     // another copy runs and several are allowed
  HandedOver,  // the commands went to the running copy: end with 0
  NotHandedOver,  // they could not be delivered: end with 1
};

struct InstanceCheck {
  InstanceRole role = InstanceRole::First;
  std::unique_ptr<InstanceMarker> marker;
  std::unique_ptr<CommandListener> listener;
  std::string note;  // a line for standard error: why there is no link, or why the hand-over failed
};

// Step 2. allowMultiple is asked only when another copy holds the marker and
// -e was not given.
InstanceCheck CheckInstance(const CommandLineInfo& info, InstanceLink& link,
                            const std::function<bool()>& allowMultiple, const std::string& activationToken);

// `Options` / `Allow Multiple Instances` (default 1) of the main settings
// file, found the way the start-up finds it but without showing anything.
bool ReadAllowMultipleInstancesQuietly(const CommandLineInfo& info);
// For a start that stays and opens files: loads the first of them early (see
// text/EarlyLoad.h) when it is a local file of at least kEarlyLoadBytes,
// with the settings and remembered encoding its open will use, read quietly.
// KASTRELL_NO_EARLY_LOAD in the environment turns it off (to compare).
inline constexpr std::uint64_t kEarlyLoadBytes = std::uint64_t(1) << 20;
void StartEarlyLoadFor(const CommandLineInfo& info);

// The sender's activation token: XDG_ACTIVATION_TOKEN, else DESKTOP_STARTUP_ID.
std::string ActivationTokenFromEnvironment();

class StartUpHooks {
 public:
  virtual ~StartUpHooks() = default;
  virtual void LoadToolbarLayouts(const IniBuffer* /*mainSettings*/) {}
  // Document templates and the main window; false ends the program.
  virtual bool CreateMainWindow() = 0;
  virtual void LoadRecentLists() {}
  virtual void LoadFontSlots(const IniBuffer* /*mainSettings*/) {}
  virtual void LoadColours(const IniBuffer* /*mainSettings*/) {}
  virtual void LoadUserTools() {}
  virtual void LoadFileTypes() {}
  virtual void LoadTemplates() {}
  virtual void LoadGlobalOptions(const IniBuffer* /*mainSettings*/) {}
  virtual void LoadFtpAccounts() {}
  virtual void LoadKeyBindings() {}
  virtual void ApplyKeyNames() {}
  virtual void RestoreWindowPlacement() {}
  virtual void ShowMainWindow() = 0;
  virtual void RestoreWorkspace() {}
  virtual void SelectProject(const std::string& /*name*/) {}
  virtual void RefreshDirectoryWindow() {}
  virtual void LoadHtmlToolbarCompletion(const std::string& /*fileName*/) {}
  virtual void ShowDirectory(const std::string& /*folder*/) {}
  // Called between the steps: the front end takes in the commands that
  // arrived meanwhile (they queue until step 18), so that their senders are
  // answered at once even while a long start-up goes on.
  virtual void BetweenSteps() {}
};

enum class StartUpEnd { Running, Ended, Failed };

// Steps 4 to 21. Ended: the program ends (the main window could not be made,
// or the shell command was print or unregister) with exit code 0; Failed: a
// print printed nothing (the reason is on standard error) and the program
// ends with exit code 1.
StartUpEnd RunStartUpSequence(const CommandLineInfo& info, StartUpHooks& hooks, ShellTarget& target,
                              CommandHandler& handler, const DesktopPlaces& desktop);

// Step 13 for unregister: takes away the registered desktop entry and icon
// (UnregisterDesktopEntry), the settings files of the table, the per-user
// values; reports 61707 or 61708 unless started for embedding.
void UnregisterProgram(const CommandLineInfo& info, const DesktopPlaces& desktop);

}  // namespace kastrell
