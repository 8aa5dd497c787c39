#include "ui/RemoteCommands.h"

#include <QDialog>
#include <algorithm>
#include <cerrno>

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
#include "platform/posix/PosixSockets.h"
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
#include "ui/RemoteSaveAs.h"
#include "ui/RemoteWorker.h"
#include "ui/SideWindow.h"
#include "ui/UploadDialog.h"

namespace kastrell {

namespace {

bool LocalFileExists(const std::string& path) {
  FileInfo info;
  return !CurrentPlatform().files->Stat(path, info) && info.kind == FileKind::Regular;
}

// The server's reason for a failed operation, as a file error of the page.
FileError ServerError(const FtpSession& s) {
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
    for (const FtpAccountEntry& e : owner_.Accounts().entries) out.push_back(Utf16ToUtf8(e.description));
    return out;
  }

  std::string StartFolder(int account) override {
    const FtpAccountEntry* e = owner_.Accounts().At(account);
    if (!e) return "/";
    if (!e->subdir.empty()) return Utf16ToUtf8(e->subdir);
    // The login folder of the server.
    std::u16string where = u"/";
    Run(account, [&](FtpSession& s) {
      if (!s.CurrentDirectory().empty()) where = s.CurrentDirectory();
      return true;
    });
    return Utf16ToUtf8(where);
  }

  std::string Resolve(int, const std::string& folder, const std::string& typed) override {
    return Utf16ToUtf8(ResolveRemotePath(Utf8ToUtf16(folder), Utf8ToUtf16(typed)));
  }

  FileError List(int account, const std::string& folder, std::vector<RemoteEntry>& entries) override {
    std::vector<RemoteDirEntry> listed;
    return Run(account, [&](FtpSession& s) {
      const std::u16string path = Utf8ToUtf16(folder);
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
    if (!session) return FileError{ENOENT, std::string(LoadString(ids::kBadFtpName))};
    FileError error;
    RemoteWorker worker(*session, UserInteraction(), owner_.Prompts());
    const bool ok = worker.Run([&](FtpSession& s) {
      if (work(s)) return true;
      error = ServerError(s);
      return false;
    });
    owner_.Sessions().Finished(account, AppOptions().disconnect);
    if (ok) return FileError::Ok();
    if (!error) error.code = worker.Cancelled() ? ECANCELED : EIO;
    return error;
  }

  RemoteCommands& owner_;
  MainWindow& window_;
};

// ---------------------------------------------------------------- the commands

RemoteCommands::RemoteCommands(MainWindow& window, SocketService* sockets)
    : QObject(&window),
      window_(window),
      ownSockets_(sockets ? nullptr : std::make_unique<PosixSocketService>()),
      sockets_(sockets ? *sockets : *ownSockets_),
      prompts_(std::make_unique<QtFtpPrompts>(&window)),
      sessions_(std::make_unique<FtpSessions>(sockets_)) {
  sessions_->OnWarningStopped([] {});
  LoadAccounts();
  folders_ = std::make_unique<SessionRemoteFolders>(*this, window);
  SetAppRemoteFolders(folders_.get());
}

RemoteCommands::~RemoteCommands() {
  if (AppRemoteFolders() == folders_.get()) SetAppRemoteFolders(nullptr);
  sessions_->DisconnectAll();
}

void RemoteCommands::LoadAccounts() {
  FtpAccountsLoad load = LoadFtpAccountFile(IniPath(kFtp2Ini), IniPath(kFtpIni));
  accounts_ = std::move(load.list);
  std::vector<FtpAccount> accounts;
  for (const FtpAccountEntry& e : accounts_.entries) accounts.push_back(e.account);
  sessions_->Rebuild(accounts, FtpOptionsFrom(AppOptions()));
}

bool RemoteCommands::SaveAccounts(const FtpAccountList& list) {
  const bool saved = SaveFtpAccountFile(IniPath(kFtp2Ini), list);
  if (!saved) ShowMessage(ids::kCannotCreateEntry, Buttons::Ok, Icon::Stop);
  LoadAccounts();
  return saved;
}

void RemoteCommands::SaveDialogSettings(const FtpAccountList& settings) {
  accounts_.index = settings.index;
  accounts_.sort = settings.sort;
  accounts_.ascend = settings.ascend;
  accounts_.columns = settings.columns;
  accounts_.closeAfterTransfer = settings.closeAfterTransfer;
  IniStore::Edit(IniPath(kFtp2Ini), [&](IniBuffer* ini) { return WriteFtpDialogSettings(ini, accounts_); });
}

std::string RemoteCommands::RemoteName(int account, const std::u16string& path) const {
  return MakeRemoteName(accounts_, account, Utf16ToUtf8(path), AppOptions().ftpV2);
}

bool RemoteCommands::OnCommand(CommandId id) {
  if (id == cmd::kFtpSettings) {
    ShowAccountsDialog();
  } else if (id == cmd::kOpenRemote || id == cmd::kSaveAsRemote) {
    ShowRemoteDialog(id == cmd::kSaveAsRemote);
  } else if (id == cmd::kFtpUpload) {
    CMyEditDoc* doc = window_.Active();
    if (!doc) return true;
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
    if (ShowMessage(ids::kDisconnectQuestion, Buttons::YesNo, Icon::Question).answer == Answer::Yes) DisconnectAll();
  } else {
    return false;
  }
  return true;
}

std::optional<CommandState> RemoteCommands::UpdateCommand(CommandId id) const {
  const bool accounts = !accounts_.entries.empty();
  if (id == cmd::kFtpSettings || id == cmd::kFtpDisconnect) return CommandState{true, false};
  if (id == cmd::kOpenRemote || id == cmd::kMultiUpload) return CommandState{accounts, false};
  if (id == cmd::kUploadAll) return CommandState{accounts && !const_cast<MainWindow&>(window_).Documents().empty(), false};
  if (id == cmd::kSaveAsRemote || id == cmd::kFtpUpload)
    return CommandState{accounts && const_cast<MainWindow&>(window_).Active() != nullptr, false};
  return std::nullopt;
}

void RemoteCommands::DisconnectAll() { sessions_->DisconnectAll(); }

void RemoteCommands::ShowAccountsDialog() {
  FtpAccountsDialog dialog(&window_, accounts_);
  if (dialog.exec() != QDialog::Accepted) return;
  SaveAccounts(dialog.List());
  window_.Side().AccountsChanged();
  window_.RequestCommandUpdate();
}

void RemoteCommands::ShowRemoteDialog(bool saveMode) {
  CMyEditDoc* doc = window_.Active();
  if (saveMode && !doc) return;
  auto open = [this](const RemoteChoice& c) {
    window_.OpenDocumentFile(RemoteName(c.account, c.path), CodePage(c.encoding));
  };
  OpenRemoteDialog dialog(&window_, *sessions_, *prompts_, accounts_, saveMode, open);
  const bool accepted = dialog.exec() == QDialog::Accepted;
  SaveDialogSettings(dialog.Settings());
  if (AppOptions().disconnect) DisconnectAll();
  if (!accepted) return;
  const RemoteChoice& choice = dialog.Choice();
  if (!saveMode) {
    open(choice);
    return;
  }
  DocumentEnvironment env = window_.Bench().Environment();
  // The name in the account form; the save translates it into the form shown.
  const std::string name = MakeRemoteName(accounts_, choice.account, Utf16ToUtf8(choice.path), true);
  if (SaveDocumentAsRemote(*doc, TranslateRemoteName(name, accounts_, AppOptions().ftpV2), choice.encoding, env)) {
    if (ChildFrame* frame = window_.ActiveFrame()) frame->UpdateTitle();
  }
}

bool RemoteCommands::ShowUploadDialog(std::vector<std::string> files, bool multi, unsigned titleId) {
  bool uploaded = false;
  UploadDialog dialog(&window_, accounts_, std::move(files), multi, titleId, [this, &uploaded](const UploadRequest& r) {
    uploaded = Upload(r);
    return uploaded;
  });
  dialog.exec();
  SaveDialogSettings(dialog.Settings());
  return uploaded;
}

bool RemoteCommands::Upload(const UploadRequest& request) {
  FtpSession* session = sessions_->Session(request.account);
  if (!session) return false;
  // 1. The files open in modified documents are saved first.
  for (CMyEditDoc* doc : window_.Documents()) {
    if (doc->remote || !doc->IsModified()) continue;
    if (std::find(request.files.begin(), request.files.end(), doc->PathName()) == request.files.end()) continue;
    DocumentEnvironment env = window_.Bench().Environment();
    doc->DoFileSave(env);
  }
  const int count = int(request.files.size());
  bool refused = false, cancelled = false;
  const BatchOutcome out = RunBatch(
      count,
      [&](int i) {
        const std::string& file = request.files[std::size_t(i)];
        refused = false;
        if (const std::optional<unsigned> why = UploadRefusal(file, LocalFileExists(file))) {
          refused = true;
          ShowMessage(*why, std::string(LoadString(*why)) + "\n\n" + file, Buttons::Ok, Icon::Stop);
          return false;
        }
        FtpTransferRequest t;
        t.upload = true;
        t.localPath = file;
        t.remotePath = Utf8ToUtf16(UploadTargetPath(Utf16ToUtf8(request.remoteFolder), file, request.localRoot));
        t.ascii = request.ascii;
        t.statusSuffix = " (" + std::to_string(i + 1) + "/" + std::to_string(count) + ")";
        FtpTransferDialog dialog(&window_, *session, t, UserInteraction(), *prompts_);
        const bool ok = dialog.exec() == 1;
        cancelled = dialog.Result().cancelled;
        return ok;
      },
      [&](int i) {
        if (refused) return BatchFailure::Next;
        if (cancelled) return BatchFailure::Stop;
        const std::string text = FormatString(LoadString(ids::kRemoteTransferFailedQuestion), {request.files[std::size_t(i)]});
        return BatchStepOf(
            ShowMessage(ids::kRemoteTransferFailedQuestion, text, Buttons::AbortRetryIgnore, Icon::Warning).answer);
      });
  sessions_->Finished(request.account, AppOptions().disconnect);
  lastUploadFolder_ = request.remoteFolder;
  return out.failedAt < 0;
}

}  // namespace kastrell
