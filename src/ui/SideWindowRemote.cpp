// The directory page on an FTP account's folder: the listing comes from the
// server through the installed RemoteFolders, and the page's commands that
// work on a folder (open, change folder, create, rename, delete, upload,
// refresh) go to the server, each failure shown with its message.
#include <QComboBox>
#include <QFileDialog>
#include <QListWidget>
#include <algorithm>

#include "platform/Path.h"
#include "platform/PlatformInteraction.h"
#include "platform/Strings.h"
#include "remote/RemoteFolders.h"
#include "side/RemoteListing.h"
#include "ui/SideWindow.h"
#include "ui/UiText.h"

namespace kastrell {

namespace {

// The file error form: the message, the path, then the server's reason.
void ShowFailure(PlatformInteraction& ui, unsigned id, const std::string& path, const FileError& e) {
  std::string text(LoadString(id));
  text += "\n" + path;
  if (!e.message.empty()) text += "\n\n" + e.message;
  ui.Message(id, text, Buttons::Ok, Icon::Stop);
}

bool Contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

// Lists the folder on the server first and changes nothing unless the listing succeeds, so a
// failed change of folder leaves remoteAccount_, folder_ and the project mode as they were. An
// empty folder or no installed RemoteFolders is ignored.
void SideWindow::ShowRemoteFolder(int account, const std::string& folder) {
  RemoteFolders* remote = AppRemoteFolders();
  if (!remote || folder.empty()) return;
  std::vector<RemoteEntry> entries;
  if (FileError e = remote->List(account, folder, entries)) {
    // The lists stay as they were.
    ShowFailure(ui_, ids::kCannotChangeRemoteDir, folder, e);
    return;
  }
  remoteAccount_ = account;
  folder_ = folder;
  settings_.project = false;
  // The filter in the filter box applies to the server listing too. With no valid choice (index -1
  // or past the end), a filter with an empty name and the single pattern "*.*" is used.
  const int f = filterBox_->currentIndex();
  const FileFilter filter = f >= 0 && f < int(filters_.size()) ? filters_[std::size_t(f)] : FileFilter{"", {"*.*"}, 0};
  // The location list shows the account.
  filling_ = true;
  // Every FTP location of this account is made current in turn, so with several matches the last
  // one stays shown. filling_ is set around this loop so the box's change signal is not taken as
  // the user choosing a location.
  for (std::size_t i = 0; i < locations_.size(); ++i)
    if (locations_[i].kind == LocationKind::Ftp && locations_[i].account == account) locationBox_->setCurrentIndex(int(i));
  filling_ = false;
  ListingArrived(RemoteFolderListing(folder, entries, filter));
}

std::optional<CommandState> SideWindow::RemoteCommandState(CommandId id, bool files) const {
  // nullopt for a local folder leaves the state to the caller's local rules. The listed ids are
  // disabled on a server folder. 33254 is enabled only on the file list with zero or one file
  // selected.
  if (remoteAccount_ < 0) return std::nullopt;
  switch (int(id)) {
    // What needs a file on this machine.
    case 33281: case 33312: case 33234: case 33363: return CommandState{false, false};
    case 33264: return CommandState{true, false};
    case 33254: return CommandState{files && files_->selectionModel()->selectedIndexes().size() <= 1, false};
    default: return std::nullopt;
  }
}

bool SideWindow::RemoteCommand(CommandId id, bool directoryPage) {
  // Handled before the account check because UploadSelectedFiles also works when a local folder is
  // shown.
  if (int(id) == 33264) {
    UploadSelectedFiles();
    return true;
  }
  RemoteFolders* remote = AppRemoteFolders();
  if (remoteAccount_ < 0 || !remote) return false;
  // Copies, held fixed for the whole command while dialogs run and ShowRemoteFolder moves folder_.
  const int account = remoteAccount_;
  const std::string folder = shown_.folder;
  switch (int(id)) {
    case 32988:
      // false leaves the command unhandled here when it comes from outside the directory page.
      if (!directoryPage) return false;
      // The location list is filled again before the same folder is listed from the server anew.
      FillLocations();
      ShowRemoteFolder(account, folder);
      return true;
    case 33233:
    case 33257:
      // The server's files open as remote documents (the encoding is chosen from the name's file).
      for (const std::string& name : SelectedFiles()) remote->Open(account, path::Join(folder, name));
      return true;
    case 33248: {
      const std::optional<std::string> typed = AskName(ids::kChangeDirectoryTitle, ids::kEnterDirectoryName, folder);
      // The typed text is resolved by the server against the shown folder, so it may be relative
      // or absolute. Cancel or an empty answer keeps the folder.
      if (typed && !typed->empty()) ShowRemoteFolder(account, remote->Resolve(account, folder, *typed));
      return true;
    }
    case 33352:
    case 33315: {
      const bool makeFolder = int(id) == 33315;
      const std::optional<std::string> name = AskName(ids::kCreateEntryTitle, ids::kEnterName, "");
      if (!name || name->empty()) return true;
      // The duplicate test uses only the listing on screen. A name the server gained since then
      // reaches the server call and comes back as a failure message.
      if (Contains(shown_.files, *name) || Contains(shown_.subfolders, *name)) {
        ui_.Message(ids::kFileNameExists, Buttons::Ok, Icon::Stop);
        return true;
      }
      const std::string path = remote->Resolve(account, folder, *name);
      const FileError e = makeFolder ? remote->CreateFolder(account, path) : remote->CreateEmptyFile(account, path);
      if (e) ShowFailure(ui_, ids::kCannotCreateEntry, path, e);
      else ShowRemoteFolder(account, folder);
      return true;
    }
    case 33254:
    case 33318: {
      std::string from;
      if (int(id) == 33318) {
        // from stays empty without a selected subfolder, or unless exactly one file is selected;
        // nothing is asked then.
        if (std::optional<std::string> sub = SelectedSubfolder()) from = *sub;
      } else if (std::vector<std::string> names = SelectedFiles(); names.size() == 1) {
        from = names.front();
      }
      if (from.empty()) return true;
      const std::optional<std::string> to = AskName(ids::kRenameEntryTitle, ids::kEnterName, from);
      if (!to || to->empty() || *to == from) return true;
      const std::string oldPath = remote->Resolve(account, folder, from);
      if (FileError e = remote->Rename(account, oldPath, remote->Resolve(account, folder, *to)))
        ShowFailure(ui_, ids::kRenameFailed, oldPath, e);
      // The folder is listed again even after a failed rename, so the lists show what the server
      // now holds.
      ShowRemoteFolder(account, folder);
      return true;
    }
    case 33255:
    case 33316: {
      const bool folders = int(id) == 33316;
      std::vector<std::string> names;
      if (folders) {
        if (std::optional<std::string> sub = SelectedSubfolder()) names.push_back(*sub);
      } else {
        names = SelectedFiles();
      }
      if (names.empty()) return true;
      // One name puts that name in the question; several put their count, for example "3" for
      // three files.
      const std::string question =
          names.size() == 1 ? FormatString(LoadString(ids::kDeleteFileQuestion), {names.front()})
                            : FormatString(LoadString(ids::kDeleteFilesQuestion), {std::to_string(names.size())});
      if (ui_.Message(names.size() == 1 ? ids::kDeleteFileQuestion : ids::kDeleteFilesQuestion, question,
                      Buttons::YesNo, Icon::Question)
              .answer != Answer::Yes)
        return true;
      // Stops at the first failure. The names before it stay deleted and the rest are not tried;
      // the re-listing below shows the result.
      for (const std::string& name : names) {
        const std::string path = remote->Resolve(account, folder, name);
        if (FileError e = remote->Delete(account, path, folders)) {
          ShowFailure(ui_, ids::kDeleteFailed, path, e);
          break;
        }
      }
      ShowRemoteFolder(account, folder);
      return true;
    }
    default: return false;
  }
}

void SideWindow::UploadSelectedFiles() {
  RemoteFolders* remote = AppRemoteFolders();
  if (!remote) return;
  if (remoteAccount_ < 0) {
    // Local files: the upload dialog asks where they go.
    const std::vector<std::string> paths = SelectedPaths();
    // Account -1 with an empty folder leaves the destination to the upload dialog.
    if (!paths.empty()) remote->Upload(-1, std::string(), paths);
    return;
  }
  // An FTP folder: local files chosen to go into it.
  const QStringList chosen = QFileDialog::getOpenFileNames(dock_, UiText(ids::kChooseFilesTitle), QString(), QString(),
                                                           nullptr, QFileDialog::DontUseNativeDialog);
  if (chosen.isEmpty()) return;
  std::vector<std::string> paths;
  for (const QString& f : chosen) paths.push_back(f.toStdString());
  const int account = remoteAccount_;
  const std::string folder = shown_.folder;
  remote->Upload(account, folder, paths);
  // Listed again after the upload so the new files appear.
  ShowRemoteFolder(account, folder);
}

}  // namespace kastrell
