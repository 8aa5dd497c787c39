/*
 * Runs the editor's start-up once the command line is parsed. CheckInstance decides whether this
 * copy stays, taking the marker and listening for commands, or hands its commands to the copy
 * already running. ReadAllowMultipleInstancesQuietly and StartEarlyLoadFor read settings before
 * any window exists and show nothing. RunStartUpSequence then calls the hooks in a fixed order,
 * keeping the main settings buffer open from the toolbar layouts until the workspace path is read,
 * and calling BetweenSteps between groups so that commands arriving meanwhile are queued. Only
 * after the shell command and the pending cursor is the command handler marked ready to run that
 * queue.
 */
#include "app/StartUpSequence.h"

#include <algorithm>

#include "app/CommandHandler.h"
#include "app/DesktopEntry.h"
#include "app/Directories.h"
#include "app/ExecuteCommands.h"
#include "app/FileSettings.h"
#include "app/IniFiles.h"
#include "app/IniStore.h"
#include "app/OpenByName.h"
#include "app/RecentLists.h"
#include "app/RestoreList.h"
#include "app/UserValues.h"
#include "platform/FileSystem.h"
#include "platform/MessageBoxes.h"
#include "platform/Path.h"
#include "platform/Platform.h"
#include "platform/PlatformInteraction.h"
#include "platform/StringIds.h"
#include "platform/SystemInfo.h"
#include "platform/Utf.h"
#include "text/CMyEditDoc.h"
#include "text/EarlyLoad.h"

namespace kastrell {

namespace {

constexpr std::u16string_view kOptions = u"Options";

// The base for relative names: an empty start directory falls back to the root folder.
std::string StartDirectory() { return AppDirectories().start.empty() ? "/" : AppDirectories().start; }

// Step 13. False: the program ends.
bool CarryOutShellCommand(const CommandLineInfo& info, const IniBuffer* mainSettings, ShellTarget& target,
                          const DesktopPlaces& desktop, bool& failed) {
  // Returns false only for print and unregister, which end the program; failed is set only on the
  // print path, so a run that printed nothing ends as Failed.
  switch (info.shellCommand) {
    case ShellCommand::New:
      // A blank document is made when asked for directly, or when nothing is open after the
      // workspace step and `Options` / `Blank` is non-zero.
      if (info.newBlank || (target.DocumentCount() == 0 && IniStore::GetInt(mainSettings, kOptions, u"Blank", 0))) {
        target.NewDocument();
      }
      return true;
    case ShellCommand::Open: {
      // One batch, holding the number of names, is passed to every open of this command.
      OpenBatch batch;
      batch.names = int(info.fileNames.size());
      OpenFlags flags;
      flags.readOnly = info.readOnly;
      flags.noRecent = info.noRecent;
      for (const std::string& name : info.fileNames) {
        OpenDocumentByName(name, flags, target, batch, StartDirectory());
      }
      return true;
    }
    case ShellCommand::Print:
    case ShellCommand::PrintTo: {
      PrinterChoice printer{info.printerName, info.driverName, info.portName};
      // Every file is tried; one that printed nothing fails the run.
      for (const std::string& name : info.fileNames) {
        // Only a relative name can count as remote; it is passed unchanged, and every other name
        // is made absolute against the start directory.
        const bool remote = !path::IsAbsolute(name) && IsRemoteName(name);
        if (!target.PrintDocument(remote ? name : path::Absolute(name, StartDirectory()),
                                  info.shellCommand == ShellCommand::PrintTo ? &printer : nullptr))
          failed = true;
      }
      // A print command without any file name also counts as a failure.
      if (info.fileNames.empty()) failed = true;
      return false;
    }
    case ShellCommand::Unregister:
      UnregisterProgram(info, desktop);
      return false;
    case ShellCommand::Dde:
    case ShellCommand::Nothing:
      return true;
  }
  return true;
}

// "default%d_mac", the keystroke recordings.
bool IsMacroFile(std::string_view name) {
  // The shortest match is 12 characters: "default" (7) plus "_mac" (4) plus at least one digit.
  // For "default12_mac" (13 characters), substr(7, 2) gives "12", so it matches; "default_mac"
  // (11) is rejected by the length check.
  if (name.size() < 12 || !name.starts_with("default") || !name.ends_with("_mac")) return false;
  std::string_view digits = name.substr(7, name.size() - 11);
  return std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

InstanceCheck CheckInstance(const CommandLineInfo& info, InstanceLink& link,
                            const std::function<bool()>& allowMultiple, const std::string& activationToken) {
  InstanceCheck check;
  std::string error;
  // Holding the marker makes this the first copy; a listener that cannot be set up is only noted,
  // and the copy still stays First.
  check.marker = link.TryAcquire(error);
  if (check.marker) {
    check.listener = link.Listen(*check.marker, error);
    if (!check.listener) check.note = "no command link: " + error;
    return check;
  }
  // No marker but an error: the role stays First, without any command link.
  if (!error.empty()) {
    // Without a marker this copy simply runs on its own.
    check.note = "no single-instance marker: " + error;
    return check;
  }
  // allowMultiple is consulted only here, so the settings file is read only when another copy
  // holds the marker and -e was not given.
  if (!info.useRunningInstance && allowMultiple()) {
    check.role = InstanceRole::Another;
    return check;
  }
  // The role depends only on whether the delivery succeeded; the note carries the error text for
  // standard error.
  LinkSendResult sent = link.Send(HandOverCommands(info), activationToken, LinkSendOptions{}, error);
  check.role = sent == LinkSendResult::Delivered ? InstanceRole::HandedOver : InstanceRole::NotHandedOver;
  if (sent != LinkSendResult::Delivered) check.note = "the files could not be handed to the running copy: " + error;
  return check;
}

// Resolves the directories from the per-user values and the -i, -s and -wd overrides, then reads
// the one key, with 1 as the default when it cannot be read.
bool ReadAllowMultipleInstancesQuietly(const CommandLineInfo& info) {
  Platform& p = CurrentPlatform();
  UserValues values(UserValues::DefaultPath(*p.system));
  DirectoryOverrides overrides{info.iniDirectory, info.syntaxDirectory, info.workspaceDirectory};
  Directories dirs = ResolveDirectories(values, overrides, false);
  std::unique_ptr<IniBuffer> ini = IniStore::Open(IniPath(dirs, kMainIni));
  return IniStore::GetInt(ini.get(), kOptions, u"Allow Multiple Instances", 1) != 0;
}

// Only an Open command qualifies, and only its first name, and only when that name starts with
// '/', is not remote, and names an existing regular file of at least 1 << 20 (1,048,576) bytes; a
// true result from Stat is taken as failure and stops here.
void StartEarlyLoadFor(const CommandLineInfo& info) {
  if (info.shellCommand != ShellCommand::Open || info.fileNames.empty()) return;
  const std::string& path = info.fileNames.front();
  if (!path.starts_with('/') || IsRemoteName(path)) return;
  Platform& p = CurrentPlatform();
  if (p.system->GetEnv("KASTRELL_NO_EARLY_LOAD")) return;
  FileInfo file;
  if (p.files->Stat(path, file) || file.kind != FileKind::Regular || file.size < kEarlyLoadBytes) return;

  UserValues values(UserValues::DefaultPath(*p.system));
  DirectoryOverrides overrides{info.iniDirectory, info.syntaxDirectory, info.workspaceDirectory};
  Directories dirs = ResolveDirectories(values, overrides, false);
  EarlyLoadRequest request;
  request.path = path;
  bool restore = false;
  // The load settings and the document settings' restore flag come from the same main settings
  // file that the later open reads.
  IniStore::ReadFile(IniPath(dirs, kMainIni), [&](const IniBuffer* ini) {
    request.settings = ReadLoadSettings(ini);
    restore = ReadDocumentSettings(ini).restore;
  });
  // The open takes the encoding remembered for the file as its override.
  if (restore) {
    RestoreList remembered;
    IniStore::ReadFile(IniPath(dirs, kRestoreIni), [&](const IniBuffer* ini) { remembered.Load(ini); });
    // Without a restore-list entry for this path, the request keeps no encoding override.
    if (std::optional<RememberedState> state = remembered.Find(path)) request.encoding = CodePage(state->encoding);
  }
  StartEarlyLoad(std::move(request));
}

// An empty XDG_ACTIVATION_TOKEN counts as missing, so DESKTOP_STARTUP_ID is tried next; with
// neither, the result is "".
std::string ActivationTokenFromEnvironment() {
  SystemInfo& system = *CurrentPlatform().system;
  std::optional<std::string> token = system.GetEnv("XDG_ACTIVATION_TOKEN");
  if (!token || token->empty()) token = system.GetEnv("DESKTOP_STARTUP_ID");
  return token.value_or("");
}

StartUpEnd RunStartUpSequence(const CommandLineInfo& info, StartUpHooks& hooks, ShellTarget& target,
                              CommandHandler& handler, const DesktopPlaces& desktop) {
  // Print, PrintTo, unregister and -dde starts skip ShowMainWindow; a -dde start still restores
  // the workspace, while print and unregister starts do not.
  const bool printing = info.shellCommand == ShellCommand::Print || info.shellCommand == ShellCommand::PrintTo;
  // A start only to print shows no window and restores no workspace.
  bool quiet = info.shellCommand == ShellCommand::Dde || info.shellCommand == ShellCommand::Unregister || printing;
  handler.SetStartedForCommands(info.shellCommand == ShellCommand::Dde);

  // The main settings are read once here and kept until the workspace path and "XHTML" are read,
  // then released.
  std::unique_ptr<IniBuffer> mainSettings = IniStore::Open(IniPath(kMainIni));
  hooks.LoadToolbarLayouts(mainSettings.get());
  // Without a main window nothing else runs; the program ends normally.
  if (!hooks.CreateMainWindow()) return StartUpEnd::Ended;
  hooks.BetweenSteps();

  if (!IniStore::GetInt(mainSettings.get(), u"Files", u"No MRU", 0)) hooks.LoadRecentLists();
  hooks.LoadFontSlots(mainSettings.get());
  hooks.LoadColours(mainSettings.get());
  hooks.LoadUserTools();
  hooks.LoadFileTypes();
  hooks.BetweenSteps();
  hooks.LoadTemplates();
  hooks.LoadGlobalOptions(mainSettings.get());
  hooks.LoadFtpAccounts();
  hooks.LoadKeyBindings();
  hooks.ApplyKeyNames();
  hooks.RestoreWindowPlacement();
  if (!quiet) hooks.ShowMainWindow();
  hooks.BetweenSteps();

  // Restored before the shell command, so a New with the `Blank` option sees the documents the
  // workspace opened.
  if (!info.skipWorkspace && info.shellCommand != ShellCommand::Unregister && !printing) hooks.RestoreWorkspace();
  hooks.BetweenSteps();
  bool failed = false;
  if (!CarryOutShellCommand(info, mainSettings.get(), target, desktop, failed))
    return failed ? StartUpEnd::Failed : StartUpEnd::Ended;
  hooks.BetweenSteps();

  // The saved workspace path becomes the current folder only when no active text document has a
  // path. It is made absolute against the start directory, and its trailing separator is removed.
  CMyEditDoc* active = target.ActiveTextDocument();
  if (!active || active->PathName().empty()) {
    std::u16string workspacePath = IniStore::GetString(mainSettings.get(), kOptions, u"Workspace Path")
                                       .value_or(std::u16string());
    if (!workspacePath.empty()) {
      AppDirectories().current = StripTrailingSeparator(path::Absolute(Utf16ToUtf8(workspacePath), StartDirectory()));
    }
  }
  // Read before the reset below; after that no setting of this file is read again.
  bool xhtml = IniStore::GetInt(mainSettings.get(), kOptions, u"XHTML", 0) != 0;
  mainSettings.reset();

  if (!info.project.empty()) hooks.SelectProject(info.project);
  hooks.RefreshDirectoryWindow();

  // The cursor and file type are stored in the handler and applied at once through the target.
  handler.Pending() = PendingCursorAndType{info.cursorLine, info.cursorColumn, info.fileType};
  ApplyPendingCursorAndType(handler.Pending(), target);

  hooks.BetweenSteps();
  // Readiness comes only now, so commands queued by BetweenSteps act on a fully set-up window, in
  // the order they arrived.
  handler.SetReady(true);
  handler.RunQueued();

  RegisterDesktopEntry(desktop, *CurrentPlatform().files);
  hooks.LoadHtmlToolbarCompletion(xhtml ? "xhtmlbar.acp" : "htmlbar.acp");

  // The -d folder is used only when CheckDirectoryAccess returns false, which the code takes as
  // success; otherwise the current folder stays as it was.
  if (!info.directory.empty() && !CurrentPlatform().files->CheckDirectoryAccess(info.directory)) {
    AppDirectories().current = StripTrailingSeparator(info.directory);
    hooks.ShowDirectory(AppDirectories().current);
  }
  return StartUpEnd::Running;
}

// clean starts as the result of removing the desktop entry and is cleared by any removal that
// fails. Files that are missing or cannot be examined are skipped without affecting it. Every INI
// file of the table except the macro INI is removed, then each default<digits>_mac file in the INI
// folder, then the per-user values file.
void UnregisterProgram(const CommandLineInfo& info, const DesktopPlaces& desktop) {
  FileSystem& fs = *CurrentPlatform().files;
  bool clean = UnregisterDesktopEntry(desktop, fs);
  auto remove = [&](const std::string& file) {
    FileInfo st;
    if (file.empty() || fs.Stat(file, st) || st.kind == FileKind::Missing) return;
    if (fs.Remove(file)) clean = false;
  };
  for (int index = 0; index < kIniFileCount; ++index) {
    if (index != kMacroIni) remove(IniPath(index));
  }
  std::vector<DirEntry> entries;
  if (!AppDirectories().ini.empty() && !fs.ListDirectory(AppDirectories().ini, entries)) {
    for (const DirEntry& e : entries) {
      if (e.kind == FileKind::Regular && IsMacroFile(e.name)) remove(path::Join(AppDirectories().ini, e.name));
    }
  }
  remove(AppUserValues().Path());
  if (!info.embedding) {
    unsigned id = clean ? ids::kUnregisterDone : ids::kUnregisterIncomplete;
    UserInteraction().Message(id, Buttons::Ok, clean ? Icon::Information : Icon::Warning);
  }
}

}  // namespace kastrell
