/*
 * Links the FTP menu commands and the directory page's remote folders to the account list,
 * sessions and uploads reached through the window's remote files host. SessionRemoteFolders adapts
 * the folder interface, which uses UTF-8 strings, to FtpSession calls, which use UTF-16. Each of
 * its operations goes through Run, which executes the work on a RemoteWorker and then tells the
 * sessions the account is finished. RemoteCommands registers that adapter as the application's
 * remote folders on construction and removes it on destruction while it is still the registered
 * one. Each dialog's settings are saved to the FTP ini after the dialog closes.
 */
#include "ui/RemoteCommands.h"

#include <QDialog>
#include <algorithm>
#include <cerrno>

#include "app/Directories.h"
#include "app/GlobalOptions.h"
#include "app/IniFiles.h"
#include "app/IniStore.h"
#include "platform/FileSystem.h"
#include "platform/Platform.h"
#include "platform/PlatformInteraction.h"
#include "platform/StringIds.h"
#include "platform/Strings.h"
#include "platform/ToolProcess.h"
#include "platform/Utf.h"
#include "remote/RemoteBrowse.h"
#include "remote/RemoteFolders.h"
#include "remote/RemoteNames.h"
#include "text/CMyEditDoc.h"
#include "text/DocumentEnvironment.h"
#include "ui/ChildFrame.h"
#include "ui/FtpAccountsDialog.h"
#include "ui/FtpDialogs.h"
#include "ui/MainWindow.h"
#include "ui/OpenRemoteDialog.h"
#include "ui/RemoteFilesHost.h"
#include "ui/RemoteWorker.h"
#include "ui/SideWindow.h"
#include "ui/UploadDialog.h"

namespace kastrell {

namespace {

// The server's reason for a failed operation, as a file error of the page.
FileError ServerError(const FtpSession& s) {
  // The code is EIO in every case. The message is the server's last reply if there is one,
  // otherwise the string for a positive LastError, otherwise empty.
  FileError e;
  e.code = EIO;
  e.message = !s.LastReply().empty() ? Utf16ToUtf8(s.LastReply())
                                     : (s.LastError() > 0 ? std::string(LoadString(unsigned(s.LastError()))) : "");
  return e;
}

}  // namespace

// ---------------------------------------------------------------- the directory page's FTP locations

class SessionRemoteFolders final : public RemoteFolders {
 public:
  explicit SessionRemoteFolders(RemoteCommands& owner, MainWindow& window) : owner_(owner), window_(window) {}

  std::vector<std::string> Accounts() override {
    std::vector<std::string> out;
    // Descriptions follow the entry order, so a position in this list is the account number used
    // by the other methods.
    for (const FtpAccountEntry& e : owner_.Accounts().entries) out.push_back(Utf16ToUtf8(e.description));
    return out;
  }

  std::string StartFolder(int account) override {
    const FtpAccountEntry* e = owner_.Accounts().At(account);
    // An unknown account starts at the root.
    if (!e) return "/";
    if (!e->subdir.empty()) return Utf16ToUtf8(e->subdir);
    // The login folder of the server.
    std::u16string where = u"/";
    // With no configured subfolder the server is contacted and its current directory read; if that
    // fails or is empty, "/" stays.
    Run(account, [&](FtpSession& s) {
      if (!s.CurrentDirectory().empty()) where = s.CurrentDirectory();
      return true;
    });
    return Utf16ToUtf8(where);
  }

  // The account is not used; the path is resolved from the folder and the typed text alone.
  std::string Resolve(int, const std::string& folder, const std::string& typed) override {
    return Utf16ToUtf8(ResolveRemotePath(Utf8ToUtf16(folder), Utf8ToUtf16(typed)));
  }

  FileError List(int account, const std::string& folder, std::vector<RemoteEntry>& entries) override {
    std::vector<RemoteDirEntry> listed;
    return Run(account, [&](FtpSession& s) {
      const std::u16string path = Utf8ToUtf16(folder);
      // Lists the server's current directory after the change, so the listing follows the path the
      // server settled on. On failure, entries is left untouched.
      if (!s.ChangeDirectory(path) || !s.List(s.CurrentDirectory(), false, listed, true)) return false;
      entries.clear();
      for (const RemoteDirEntry& e : listed) entries.push_back(RemoteEntry{Utf16ToUtf8(e.name), e.IsDirectory()});
      return true;
    });
  }

  bool Open(int account, const std::string& path) override {
    return window_.OpenDocumentFile(owner_.RemoteName(account, Utf8ToUtf16(path)));
  }

  bool Upload(int account, const std::string& folder, const std::vector<std::string>& localPaths) override {
    // No account: the upload dialog asks where the files go.
    if (account < 0) return owner_.ShowUploadDialog(localPaths, true, ids::kMultiUploadTitle);
    UploadRequest r;
    r.files = localPaths;
    r.account = account;
    r.remoteFolder = Utf8ToUtf16(folder);
    return owner_.Upload(r);
  }

  FileError CreateEmptyFile(int account, const std::string& path) override {
    std::string empty;
    // An empty local temporary file is uploaded under the path. If it cannot be created, its error
    // is returned without contacting the server; otherwise it is removed whatever the upload
    // result.
    if (FileError e = CreateToolTempFile("rmt", empty)) return e;
    FileError result = Run(account, [&](FtpSession& s) { return s.Upload(empty, Utf8ToUtf16(path), false); });
    CurrentPlatform().files->Remove(empty);
    return result;
  }

  FileError CreateFolder(int account, const std::string& path) override {
    return Run(account, [&](FtpSession& s) { return s.MakeDirectory(Utf8ToUtf16(path)); });
  }

  FileError Rename(int account, const std::string& from, const std::string& to) override {
    return Run(account, [&](FtpSession& s) { return s.Rename(Utf8ToUtf16(from), Utf8ToUtf16(to)); });
  }

  FileError Delete(int account, const std::string& path, bool folder) override {
    return Run(account, [&](FtpSession& s) {
      return folder ? s.RemoveDirectory(Utf8ToUtf16(path)) : s.Delete(Utf8ToUtf16(path));
    });
  }

 private:
  // Runs work on a worker; the server's reason when it fails.
  FileError Run(int account, const std::function<bool(FtpSession&)>& work) {
    FtpSession* session = owner_.Sessions().Session(account);
    // An account without a session fails with ENOENT and the incorrect-name text.
    if (!session) return FileError{ENOENT, std::string(LoadString(ids::kFtpNameIncorrect))};
    FileError error;
    RemoteWorker worker(*session, UserInteraction(), owner_.Prompts());
    const bool ok = worker.Run([&](FtpSession& s) {
      if (work(s)) return true;
      // The server error is captured inside the worker, while the session still holds the reply
      // that failed.
      error = ServerError(s);
      return false;
    });
    // Called after success and failure alike, with the disconnect option deciding what happens to
    // the session.
    owner_.Sessions().Finished(account, AppOptions().disconnect);
    if (ok) return FileError::Ok();
    // When nothing was recorded, the code says whether the worker was cancelled (ECANCELED) or not
    // (EIO).
    if (!error) error.code = worker.Cancelled() ? ECANCELED : EIO;
    return error;
  }

  RemoteCommands& owner_;
  MainWindow& window_;
};

// ---------------------------------------------------------------- the commands

// The accounts are loaded by the start-up (and by LoadAccounts); the window
// made the host before these commands.
RemoteCommands::RemoteCommands(MainWindow& window)
    : QObject(&window), window_(window), host_(window.RemoteFiles()) {
  // The adapter is owned here and registered for the application as long as this object lives.
  folders_ = std::make_unique<SessionRemoteFolders>(*this, window);
  SetAppRemoteFolders(folders_.get());
}

// The host may be gone already (the window's members go before its
// children): nothing here touches it.
RemoteCommands::~RemoteCommands() {
  // Clears the registration only if it is still this adapter, so one registered later is left in
  // place.
  if (AppRemoteFolders() == folders_.get()) SetAppRemoteFolders(nullptr);
}

RemoteDocuments& RemoteCommands::Documents() const { return host_.Documents(); }
const FtpAccountList& RemoteCommands::Accounts() const { return Documents().Accounts(); }
FtpSessions& RemoteCommands::Sessions() { return Documents().Sessions(); }
QtFtpPrompts& RemoteCommands::Prompts() { return host_.Prompts(); }

// Reloads the accounts from the ini directory, asking the user through UserInteraction where
// needed.
void RemoteCommands::LoadAccounts() { Documents().LoadFtpAccounts(AppDirectories().ini, UserInteraction()); }

bool RemoteCommands::SaveAccounts(const FtpAccountList& list) {
  // The list is reloaded even when saving fails, so memory matches what is on disk.
  const bool saved = SaveFtpAccountFile(IniPath(kFtp2Ini), list);
  if (!saved) ShowMessage(ids::kCannotCreateEntry, Buttons::Ok, Icon::Stop);
  LoadAccounts();
  return saved;
}

void RemoteCommands::SaveDialogSettings(const FtpAccountList& settings) {
  // The settings are kept in memory first; the ini then gets the dialog settings of the reloaded
  // account list.
  Documents().KeepDialogSettings(settings);
  IniStore::Edit(IniPath(kFtp2Ini), [&](IniBuffer* ini) { return WriteFtpDialogSettings(ini, Accounts()); });
}

std::string RemoteCommands::RemoteName(int account, const std::u16string& path) const {
  // The name's form depends on the ftpV2 option.
  return MakeRemoteName(Accounts(), account, Utf16ToUtf8(path), AppOptions().ftpV2);
}

bool RemoteCommands::OnCommand(CommandId id) {
  if (id == cmd::kFtpSettings) {
    ShowAccountsDialog();
  } else if (id == cmd::kOpenRemote || id == cmd::kSaveAsRemote) {
    ShowRemoteDialog(id == cmd::kSaveAsRemote);
  } else if (id == cmd::kFtpUpload) {
    CMyEditDoc* doc = window_.Active();
    if (!doc) return true;
    // Uploading needs a local file: a document with no path, or one that is already remote, gets a
    // message instead.
    if (doc->PathName().empty() || doc->remote) {
      ShowMessage(ids::kNotLocalFile, Buttons::Ok, Icon::Stop);
      return true;
    }
    ShowUploadDialog({doc->PathName()}, false, ids::kUploadTitle);
  } else if (id == cmd::kMultiUpload) {
    ShowUploadDialog({}, true, ids::kMultiUploadTitle);
  } else if (id == cmd::kUploadAll) {
    // The open documents with a file of their own; remote ones live on their server already.
    std::vector<std::string> files;
    for (CMyEditDoc* doc : window_.Documents())
      if (!doc->PathName().empty() && !doc->remote) files.push_back(doc->PathName());
    ShowUploadDialog(files, true, ids::kUploadAllTitle);
  } else if (id == cmd::kFtpDisconnect) {
    // Disconnects only when the answer is Yes.
    if (ShowMessage(ids::kDisconnectQuestion, Buttons::YesNo, Icon::Question).answer == Answer::Yes) DisconnectAll();
  } else {
    return false;
  }
  return true;
}

std::optional<CommandState> RemoteCommands::UpdateCommand(CommandId id) const {
  const bool accounts = !Accounts().entries.empty();
  // Settings and Disconnect are always enabled; the others need at least one account.
  if (id == cmd::kFtpSettings || id == cmd::kFtpDisconnect) return CommandState{true, false};
  if (id == cmd::kOpenRemote || id == cmd::kMultiUpload) return CommandState{accounts, false};
  // const_cast is needed because Documents() and Active() are called on the window from this const
  // method.
  if (id == cmd::kUploadAll) return CommandState{accounts && !const_cast<MainWindow&>(window_).Documents().empty(), false};
  if (id == cmd::kSaveAsRemote || id == cmd::kFtpUpload)
    return CommandState{accounts && const_cast<MainWindow&>(window_).Active() != nullptr, false};
  return std::nullopt;
}

void RemoteCommands::DisconnectAll() { Documents().DisconnectAll(); }

void RemoteCommands::ShowAccountsDialog() {
  FtpAccountsDialog dialog(&window_, Accounts());
  if (dialog.exec() != QDialog::Accepted) return;
  SaveAccounts(dialog.List());
  window_.Side().AccountsChanged();
  window_.RequestCommandUpdate();
}

void RemoteCommands::ShowRemoteDialog(bool saveMode) {
  CMyEditDoc* doc = window_.Active();
  // Saving needs an active document; opening does not.
  if (saveMode && !doc) return;
  auto open = [this](const RemoteChoice& c) {
    window_.OpenDocumentFile(RemoteName(c.account, c.path), CodePage(c.encoding));
  };
  OpenRemoteDialog dialog(&window_, Sessions(), Prompts(), Accounts(), saveMode, open);
  const bool accepted = dialog.exec() == QDialog::Accepted;
  // Dialog settings are saved and the disconnect option applied whether or not the dialog was
  // accepted.
  SaveDialogSettings(dialog.Settings());
  if (AppOptions().disconnect) DisconnectAll();
  if (!accepted) return;
  const RemoteChoice& choice = dialog.Choice();
  if (!saveMode) {
    open(choice);
    return;
  }
  DocumentEnvironment env = window_.Bench().Environment();
  // The dialog's choice is a whole path: it names the file alone.
  if (Documents().SaveDocumentAsRemote(*doc, choice.account, "", Utf16ToUtf8(choice.path), CodePage(choice.encoding),
                                       env)) {
    // After a successful save the frame's title is refreshed to show the remote name.
    if (ChildFrame* frame = window_.ActiveFrame()) frame->UpdateTitle();
  }
}

bool RemoteCommands::ShowUploadDialog(std::vector<std::string> files, bool multi, unsigned titleId) {
  bool uploaded = false;
  // The dialog calls this for each upload it starts; the last result is what this method returns.
  UploadDialog dialog(&window_, Accounts(), std::move(files), multi, titleId, [this, &uploaded](const UploadRequest& r) {
    uploaded = Upload(r);
    return uploaded;
  });
  dialog.exec();
  SaveDialogSettings(dialog.Settings());
  return uploaded;
}

bool RemoteCommands::Upload(const UploadRequest& request) {
  // An account without a session fails before any document is saved.
  if (!Sessions().Session(request.account)) return false;
  // 1. The files open in modified documents are saved first.
  for (CMyEditDoc* doc : window_.Documents()) {
    if (doc->remote || !doc->IsModified()) continue;
    if (std::find(request.files.begin(), request.files.end(), doc->PathName()) == request.files.end()) continue;
    DocumentEnvironment env = window_.Bench().Environment();
    doc->DoFileSave(env);
  }
  // 2. Each file behind the transfer dialog, 21498 on a failure.
  RemoteUploadRequest r;
  r.files = request.files;
  r.account = request.account;
  r.remoteDirectory = Utf16ToUtf8(request.remoteFolder);
  r.localRoot = request.localRoot;
  r.ascii = request.ascii;
  AskingUploadQuestion question(UserInteraction());
  bool stopped = false;
  // UploadFiles sets stopped when the transfer was stopped. The folder is remembered as the last
  // upload folder either way.
  Documents().UploadFiles(r, question, &stopped);
  lastUploadFolder_ = request.remoteFolder;
  return !stopped;
}

}  // namespace kastrell
