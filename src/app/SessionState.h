// What the main window writes when it closes (window placements, the options
// written at every exit, the workspace, the restore list), in that order and
// before any document is closed, so that cancelling a save question later
// still leaves them written. And the exit for a termination signal, where
// nobody can answer a question: the same settings, plus a temporary copy of
// every modified document, written without asking.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "app/WindowPlacement.h"
#include "app/Workspace.h"
#include "text/FileWriter.h"

namespace kastrell {

struct GlobalOptions;
class RestoreList;
class UserValues;
class InstanceTempFiles;

// Where the settings go.
struct SettingsFiles {
  UserValues* values = nullptr;  // the per-user values ("Install")
  std::string mainIni;           // kastrell_u.ini
  std::string workspaceIni;      // workspace_u.ini
  std::string restoreIni;        // restore_u.ini
  // The application's: AppUserValues() and the INI paths of AppDirectories().
  static SettingsFiles App();
};

// What the front end knows at close.
struct CloseSettings {
  // After leaving full-screen mode, so that the normal placement is saved;
  // fullScreen tells whether the window was in it.
  WindowPlacements placements;
  std::string currentDirectory;         // "Workspace Path"
  std::optional<bool> activeMaximized;  // the active document window's zoom state; none open: nullopt
  std::vector<OpenWindow> windows;      // the document windows in window-list order
  bool skipWorkspace = false;           // the "w" switch: no workspace restored or saved
};

// Which files were written (nothing here is shown to the user: a file that
// could not be written keeps its old contents).
struct CloseSettingsResult {
  bool placements = false;
  bool options = false;
  bool workspace = false;  // false also when the workspace is not saved
  bool restore = false;    // false also when the restore list is off
};

// The settings steps of closing the main window: the placements, then
// "Workspace Path", the remote-file options, "Case", the recording names and
// "Maximize" (options is updated with the last two); the workspace when
// "Save Workspace" is on (and not skipped); with "Restore" on, the open text
// documents join the restore list when the workspace is not saved, and the
// list is written. Toolbar state and keystroke recordings are the callers'.
CloseSettingsResult WriteCloseSettings(const CloseSettings& close, GlobalOptions& options, RestoreList& restore,
                                       const SettingsFiles& files);

// One document's copy written without asking.
struct KeptCopy {
  std::string document;  // the document's name (path or title)
  std::string copy;      // the file written
};
struct EmergencyReport {
  std::vector<KeptCopy> kept;
  std::vector<std::string> lost;      // documents no copy could be written for
  std::vector<std::string> messages;  // what would have been shown in message boxes
  CloseSettingsResult settings;
};

// A copy of every modified document: next to its file as automatic saving
// names it ("path.tmp"), for untitled documents in the backup folder, and
// otherwise (remote documents, no backup folder, a folder that cannot be
// written) in recoveryDirectory (DefaultRecoveryDirectory of app/Directories.h). A copy is written in the document's
// encoding when that keeps every character, else in UTF-16. Copies never
// write through what has their name (WriteRecoverableCopy), and each one
// joins the list of recoverable copies (write.copies, app/RecoveryList.h).
EmergencyReport KeepTemporaryCopies(const std::vector<CMyEditDoc*>& docs, const SaveSettings& settings,
                                    const WriteEnvironment& write, const std::string& recoveryDirectory);

// The exit on a termination signal: the copies first (the documents matter
// most if the process is killed before it ends), then the close settings,
// then this instance's temporary files are removed. No message box is shown:
// what would have been shown is collected in the report.
EmergencyReport EmergencyExit(const CloseSettings& close, GlobalOptions& options, RestoreList& restore,
                              const SettingsFiles& files, const std::vector<CMyEditDoc*>& docs,
                              const SaveSettings& settings, const WriteEnvironment& write,
                              const std::string& recoveryDirectory, InstanceTempFiles* tempFiles);
// The report as lines for standard error: where each copy went, what was lost.
std::vector<std::string> ReportLines(const EmergencyReport& report);

}  // namespace kastrell
