/*
 * Links remote documents, whose names are "ftp(N):path" or "login@server:path", to the document
 * load and save flows and to the remote dialogs. Three small seam classes turn the RemoteFiles,
 * SaveHooks and DocumentHooks calls into private members: opening downloads into a local cache
 * path, saving uploads that copy, and closing deletes it. Names are parsed against accounts_, and
 * sessions_ is rebuilt from that list whenever it changes. remembered_ keeps each document's last
 * server date and size for its next upload, and saveAsName_ is set only while SaveDocumentAsRemote
 * runs, so both save paths use the new name. Every transfer goes through host_.RunTransfer.
 */
#include "remote/RemoteDocuments.h"

#include "app/GlobalOptions.h"
#include "app/IniFiles.h"
#include "platform/FileSystem.h"
#include "platform/Path.h"
#include "platform/Platform.h"
#include "platform/PlatformInteraction.h"
#include "platform/StringIds.h"
#include "platform/Strings.h"
#include "platform/Utf.h"
#include "remote/RemoteBrowse.h"
#include "remote/RemoteNames.h"
#include "text/CMyEditDoc.h"
#include "text/DocumentEnvironment.h"

namespace kastrell {

namespace {

// The installed instance; the destructor clears it only while it still points at that instance.
RemoteDocuments* g_remote = nullptr;

bool IsUtf16(std::int32_t encoding) { return encoding == 1200 || encoding == 1201; }

}  // namespace

RemoteDocuments* AppRemoteDocuments() { return g_remote; }
void SetAppRemoteDocuments(RemoteDocuments* remote) { g_remote = remote; }

// Each seam only forwards to its owner. The constructor creates them and unique_ptr members own
// them, so the references that Loading, Saving and Hooks return stay valid as long as the
// RemoteDocuments does.
class RemoteDocuments::LoadSeam final : public RemoteFiles {
 public:
  explicit LoadSeam(RemoteDocuments& r) : r_(r) {}
  bool IsRemotePath(const std::string& path) override { return r_.IsRemoteName(path); }
  bool Download(const std::string& remotePath, const std::string& cachePath, CMyEditDoc& doc) override {
    return r_.DownloadInto(remotePath, cachePath, doc);
  }
  void Disconnect(const std::string& remotePath) override { r_.DisconnectAfter(remotePath); }

 private:
  RemoteDocuments& r_;
};

class RemoteDocuments::SaveSeam final : public SaveHooks {
 public:
  explicit SaveSeam(RemoteDocuments& r) : r_(r) {}
  bool Upload(CMyEditDoc& doc, const std::string& cachePath) override { return r_.UploadDocument(doc, cachePath); }
  // During a save as remote this releases the target account's session, not the one named by the
  // document's old path.
  void Disconnect(CMyEditDoc& doc) override {
    r_.DisconnectAfter(r_.saveAsName_.empty() ? doc.PathName() : r_.saveAsName_);
  }

 private:
  RemoteDocuments& r_;
};

class RemoteDocuments::HookSeam final : public DocumentHooks {
 public:
  explicit HookSeam(RemoteDocuments& r) : r_(r) {}
  bool DeleteRemoteFile(CMyEditDoc& doc) override { return r_.DeleteOnServer(doc); }
  void DocumentClosed(CMyEditDoc& doc) override { r_.Closed(doc); }

 private:
  RemoteDocuments& r_;
};

RemoteDocuments::RemoteDocuments(SocketService& sockets, RemoteTransferHost& host)
    : sockets_(sockets),
      host_(host),
      sessions_(sockets),
      load_(std::make_unique<LoadSeam>(*this)),
      save_(std::make_unique<SaveSeam>(*this)),
      hooks_(std::make_unique<HookSeam>(*this)) {}

// Clears the global before closing the sessions, so AppRemoteDocuments stops returning an object
// that is being torn down.
RemoteDocuments::~RemoteDocuments() {
  if (g_remote == this) g_remote = nullptr;
  sessions_.DisconnectAll();
}

RemoteFiles& RemoteDocuments::Loading() { return *load_; }
SaveHooks& RemoteDocuments::Saving() { return *save_; }
DocumentHooks& RemoteDocuments::Hooks() { return *hooks_; }

// With no interaction installed, messages go to UserInteraction().
Interaction& RemoteDocuments::Ui() const { return ui_ ? *ui_ : UserInteraction(); }

void RemoteDocuments::UsePrompts(Interaction& ui, FtpPrompts& prompts) {
  ui_ = &ui;
  prompts_ = &prompts;
  // SetAccounts calls this again after Rebuild, so sessions created later get the same answerer.
  for (int i = 0; i < sessions_.Count(); ++i) sessions_.Session(i)->UseInteraction(ui, prompts);
}

// ---- accounts

void RemoteDocuments::LoadFtpAccounts(const std::string& iniDirectory, Interaction& ui) {
  const std::string newPath = path::Join(iniDirectory, "ftp2_u.ini");
  const std::string oldPath = path::Join(iniDirectory, "ftp_u.ini");
  FtpAccountsLoad load = LoadFtpAccountFile(newPath, oldPath);
  // movedFrom is set only when the list came from the older file. Only a Yes deletes it, and the
  // list is kept either way.
  if (load.movedFrom) {
    const std::string text = FormatString(LoadString(ids::kFtpAccountsMovedQuestion), {*load.movedFrom});
    if (ui.Message(ids::kFtpAccountsMovedQuestion, text, Buttons::YesNo, Icon::Question).answer == Answer::Yes)
      CurrentPlatform().files->Remove(*load.movedFrom);
  }
  SetAccounts(std::move(load.list), FtpOptionsFrom(AppOptions()));
}

void RemoteDocuments::SetAccounts(FtpAccountList list, const FtpOptions& options) {
  accounts_ = std::move(list);
  std::vector<FtpAccount> accounts;
  accounts.reserve(accounts_.entries.size());
  // Entry i becomes account i, so sessions_.Session(n) matches the number in "ftp(n):".
  for (const FtpAccountEntry& e : accounts_.entries) accounts.push_back(e.account);
  sessions_.Rebuild(accounts, options);
  if (ui_ && prompts_) UsePrompts(*ui_, *prompts_);
}

// Only the dialog fields are copied. The entries and sessions stay as they are, and no Rebuild
// happens.
void RemoteDocuments::KeepDialogSettings(const FtpAccountList& settings) {
  accounts_.index = settings.index;
  accounts_.sort = settings.sort;
  accounts_.ascend = settings.ascend;
  accounts_.columns = settings.columns;
  accounts_.closeAfterTransfer = settings.closeAfterTransfer;
}

// ---- names

bool RemoteDocuments::IsRemoteName(const std::string& name) const { return LooksRemote(name); }

// Names that do not parse come back unchanged.
std::string RemoteDocuments::CurrentForm(const std::string& name) const {
  return TranslateRemoteName(name, accounts_, settings_.ftpV2);
}

std::optional<ParsedRemoteName> RemoteDocuments::Parse(const std::string& name) const {
  return ParseRemoteName(name, accounts_);
}

bool RemoteDocuments::AsciiFor(const CMyEditDoc& doc, int account) const {
  // ASCII mode on a converting server would break the 0x0A bytes of UTF-16 text.
  if (IsUtf16(doc.encoding)) return false;
  // An account number with no entry gives binary mode.
  const FtpAccountEntry* entry = accounts_.At(account);
  return entry && entry->account.ascii;
}

// ---- documents

bool RemoteDocuments::DownloadInto(const std::string& name, const std::string& cachePath, CMyEditDoc& doc) {
  const std::optional<ParsedRemoteName> parsed = Parse(name);
  FtpSession* session = parsed ? sessions_.Session(parsed->account) : nullptr;
  if (!session) return false;  // a name that does not parse fails the open quietly
  doc.remote = true;
  FtpTransferRequest request;
  request.localPath = cachePath;
  request.remotePath = Utf8ToUtf16(parsed->path);
  request.ftpCheck = settings_.ftpCheck;
  // More than a document can hold is not worth fetching.
  request.maxBytes = std::int64_t(kMaxLoadBytes);
  const FtpTransferResult result = host_.RunTransfer(*session, request);
  if (!result.ok) return false;
  // Saved so the next plain save of this document can pass them as knownDate and knownSize.
  remembered_[&doc] = Remembered{result.date, result.size};
  // The document is shown and stored under the name in its current form.
  const std::string shown = CurrentForm(name);
  // With FtpV2 set, for example, "user@host:/a.txt" becomes "ftp(0):/a.txt" when user@host is
  // account 0. The path is set only when the form differs.
  if (shown != doc.PathName()) doc.SetPathName(shown);
  return true;
}

bool RemoteDocuments::UploadDocument(CMyEditDoc& doc, const std::string& cachePath) {
  // A reference is enough: saveAsName_ does not change during this call.
  const std::string& name = saveAsName_.empty() ? doc.PathName() : saveAsName_;
  const std::optional<ParsedRemoteName> parsed = Parse(name);
  FtpSession* session = parsed ? sessions_.Session(parsed->account) : nullptr;
  // Unlike the download, an unusable name here is shown, with the name appended to the message.
  if (!session) {
    Ui().Message(ids::kFtpNameIncorrect, std::string(LoadString(ids::kFtpNameIncorrect)) + "\n\n" + name,
                 Buttons::Ok, Icon::Stop);
    return false;
  }
  FtpTransferRequest request;
  request.upload = true;
  request.localPath = cachePath;
  request.remotePath = Utf8ToUtf16(parsed->path);
  request.ascii = AsciiFor(doc, parsed->account);
  request.ftpCheck = settings_.ftpCheck;
  // The remembered date and size describe the document's own file, so a save to another name sends
  // none.
  if (saveAsName_.empty()) {
    if (auto it = remembered_.find(&doc); it != remembered_.end()) {
      request.knownDate = it->second.date;
      request.knownSize = it->second.size;
    }
  }
  const FtpTransferResult result = host_.RunTransfer(*session, request);
  if (result.ok) {
    // Refreshed after each upload, so the next save compares against what this one left on the
    // server.
    remembered_[&doc] = Remembered{result.date, result.size};
    return true;
  }
  // A cancel drops the local copy. Any other failure keeps it and shows its path.
  if (result.cancelled) {
    CurrentPlatform().files->Remove(cachePath);
  } else {
    // The text the user wrote is on disk here; the runner reported the failure.
    Ui().Message(ids::kRemoteCopyKept, FormatString(LoadString(ids::kRemoteCopyKept), {cachePath}), Buttons::Ok,
                 Icon::Information);
  }
  return false;
}

void RemoteDocuments::DisconnectAfter(const std::string& name) {
  // Finishes with true whatever the Disconnect setting says. A name that does not parse does
  // nothing.
  if (const std::optional<ParsedRemoteName> parsed = Parse(name)) sessions_.Finished(parsed->account, true);
}

bool RemoteDocuments::DeleteOnServer(CMyEditDoc& doc) {
  const std::optional<ParsedRemoteName> parsed = Parse(doc.PathName());
  FtpSession* session = parsed ? sessions_.Session(parsed->account) : nullptr;
  if (!session) return false;
  // A dead session is reconnected first, and a failed connect is reported without trying the
  // delete.
  if (!session->IsAlive() && !session->Connect()) {
    session->ReportError(ids::kFtpConnectFailed);
    return false;
  }
  const bool ok = session->Delete(Utf8ToUtf16(parsed->path));
  if (!ok) session->ReportError(ids::kDeleteFailed);
  // Runs whether or not the delete succeeded.
  sessions_.Finished(parsed->account, settings_.disconnect);
  return ok;
}

void RemoteDocuments::Closed(CMyEditDoc& doc) {
  // Erased for every document, remote or not: the map is keyed by address, so a later document at
  // the same address must not inherit this date and size.
  remembered_.erase(&doc);
  if (!doc.remote || doc.remoteCachePath.empty()) return;
  CurrentPlatform().files->Remove(doc.remoteCachePath);
  // Cleared, so a second call removes nothing.
  doc.remoteCachePath.clear();
}

bool RemoteDocuments::SaveDocumentAsRemote(CMyEditDoc& doc, int account, const std::string& directory,
                                           const std::string& fileName, CodePage encoding, DocumentEnvironment& env) {
  if (!accounts_.At(account) || fileName.empty()) {
    Ui().Message(ids::kFtpNameIncorrect, Buttons::Ok, Icon::Stop);
    return false;
  }
  std::string path = fileName;
  // "/tmp/b" is used as it stands. "a.txt" in directory "/www" becomes "/www/a.txt", and a slash
  // is added only when the directory does not already end in one.
  if (fileName[0] != '/') {
    path = directory;
    if (path.empty() || path.back() != '/') path += '/';
    path += fileName;
  }
  // Always built in the account-number form; the displayed form is applied only after success.
  const std::string name = "ftp(" + std::to_string(account) + "):" + path;
  const bool wasRemote = doc.remote;
  const std::int32_t encodingBefore = doc.encoding;
  const std::string cacheBefore = doc.remoteCachePath;
  // Snapshot of everything the save changes, so a failure can restore the document exactly.
  const std::optional<Remembered> rememberedBefore =
      remembered_.count(&doc) ? std::optional<Remembered>(remembered_[&doc]) : std::nullopt;
  doc.encoding = encoding.number;
  doc.remote = true;
  // The copy of another file is no backup of this one.
  doc.remoteCachePath.clear();
  SaveEnvironment save = env.Save();
  // Routes the save's upload and disconnect back through SaveSeam, and from there to
  // UploadDocument.
  save.hooks = save_.get();
  saveAsName_ = name;
  const bool ok = SaveDocument(doc, name, save);
  // Cleared right after the save whatever its result, so later saves of other documents use their
  // own names.
  saveAsName_.clear();
  if (!ok) {
    doc.remote = wasRemote;
    doc.encoding = encodingBefore;
    // Removes only a copy that this failed save created, never the document's earlier copy.
    if (!doc.remoteCachePath.empty() && doc.remoteCachePath != cacheBefore)
      CurrentPlatform().files->Remove(doc.remoteCachePath);
    doc.remoteCachePath = cacheBefore;
    if (rememberedBefore) remembered_[&doc] = *rememberedBefore;
    else remembered_.erase(&doc);
    return false;
  }
  // The earlier copy belonged to the old file and is dropped unless the save reused the same path.
  if (!cacheBefore.empty() && cacheBefore != doc.remoteCachePath) CurrentPlatform().files->Remove(cacheBefore);
  const std::string shown = CurrentForm(name);
  doc.SetPathName(shown, true, env.hooks);
  doc.SetTitle(shown);
  doc.SetModified(false);
  return true;
}

// ---- uploads of local files

UploadFailureAnswer AskingUploadQuestion::TransferFailed(const std::string& file) {
  const std::string text = FormatString(LoadString(ids::kRemoteTransferFailedQuestion), {file});
  switch (ui_.Message(ids::kRemoteTransferFailedQuestion, text, Buttons::AbortRetryIgnore, Icon::Warning).answer) {
    case Answer::Retry: return UploadFailureAnswer::Retry;
    case Answer::Ignore: return UploadFailureAnswer::Ignore;
    // Any answer other than Retry or Ignore, such as a closed box, counts as Abort.
    default: return UploadFailureAnswer::Abort;
  }
}

int RemoteDocuments::UploadFiles(const RemoteUploadRequest& request, UploadQuestion& question, bool* stopped) {
  // Reset first, so it reads false on every normal return, including the early one for an unknown
  // account.
  if (stopped) *stopped = false;
  FtpSession* session = sessions_.Session(request.account);
  if (!session) {
    Ui().Message(ids::kFtpNameIncorrect, Buttons::Ok, Icon::Stop);
    return 0;
  }
  FileSystem& fs = *CurrentPlatform().files;
  int uploaded = 0;
  const std::size_t count = request.files.size();
  for (std::size_t i = 0; i < count; ++i) {
    const std::string& file = request.files[i];
    FileInfo info;
    // Remote names are never checked on disk. A file counts only when Stat reports no error and it
    // is a regular file.
    const bool exists = !IsRemoteName(file) && !fs.Stat(file, info) && info.kind == FileKind::Regular;
    // A refused file gets its message and is skipped without being counted, and the batch goes on.
    if (const std::optional<unsigned> why = UploadRefusal(file, exists)) {
      Ui().Message(*why, std::string(LoadString(*why)) + "\n\n" + file, Buttons::Ok, Icon::Stop);
      continue;
    }
    FtpTransferRequest transfer;
    transfer.upload = true;
    transfer.localPath = file;
    transfer.remotePath = Utf8ToUtf16(UploadTargetPath(request.remoteDirectory, file, request.localRoot));
    transfer.ascii = request.ascii;
    // The third of five files shows " (3/5)".
    transfer.statusSuffix = " (" + std::to_string(i + 1) + "/" + std::to_string(count) + ")";
    // Retry repeats the same request. Ignore leaves this loop for the next file.
    for (;;) {
      const FtpTransferResult result = host_.RunTransfer(*session, transfer);
      if (result.ok) {
        ++uploaded;
        break;
      }
      // A cancel ends the whole batch at once and returns the count of files uploaded so far.
      if (result.cancelled) {
        sessions_.Finished(request.account, settings_.disconnect);
        if (stopped) *stopped = true;
        return uploaded;
      }
      const UploadFailureAnswer answer = question.TransferFailed(file);
      if (answer == UploadFailureAnswer::Retry) continue;
      if (answer == UploadFailureAnswer::Abort) {
        sessions_.Finished(request.account, settings_.disconnect);
        if (stopped) *stopped = true;
        return uploaded;
      }
      break;  // Ignore: the next file
    }
  }
  // The session is finished once for the batch, not after each file.
  sessions_.Finished(request.account, settings_.disconnect);
  return uploaded;
}

}  // namespace kastrell
