// The remote files of the program: the accounts and their sessions, the
// documents that live on servers (opened into a local copy, uploaded again on
// every save), save as remote and the upload of local files. The dialogs and
// menu commands call the entry points here; the document flows reach it
// through the seams of loading (RemoteFiles), saving (SaveHooks) and the
// document hooks (deleting a remote file, a closed document's copy).
//
// Transfers run behind the progress dialog through a RemoteTransferHost (the
// Qt front end shows dialog 254; tests run the same runner on a headless
// loop). Everything here runs on the interface thread.
#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/CodePages.h"
#include "platform/Sockets.h"
#include "remote/FtpAccountFile.h"
#include "remote/FtpSessions.h"
#include "remote/FtpTransfer.h"
#include "remote/RemoteNames.h"
#include "text/DocumentHooks.h"
#include "text/DocumentSave.h"
#include "text/FileLoader.h"

namespace kastrell {

class CMyEditDoc;
class Interaction;
struct DocumentEnvironment;

// The settings the remote flows read ("Options" and "Files").
struct RemoteSettings {
  bool ftpV2 = false;        // "FtpV2": names by account number
  bool ftpCheck = false;     // "FtpCheck": ask before overwriting a file changed on the server
  bool disconnect = false;   // "Disconnect": after every transfer
  bool backupRemote = true;  // "Files" / "Backup Remote": keep local copies (and .bak backups)
};

// Runs one transfer behind the progress dialog and returns once it ended
// (the runner reports 21493 and 20013 itself).
class RemoteTransferHost {
 public:
  virtual ~RemoteTransferHost() = default;
  virtual FtpTransferResult RunTransfer(FtpSession& session, const FtpTransferRequest& request) = 0;
};

// The answer to 21498 ("FTP 传输失败!... 继续?") during an upload of several files.
enum class UploadFailureAnswer { Abort, Retry, Ignore };
class UploadQuestion {
 public:
  virtual ~UploadQuestion() = default;
  // file: the local file that failed.
  virtual UploadFailureAnswer TransferFailed(const std::string& file) = 0;
};

// 21498 asked through an interaction (the user's message box, or a test's
// scripted answers), with Abort, Retry and Ignore.
class AskingUploadQuestion final : public UploadQuestion {
 public:
  explicit AskingUploadQuestion(Interaction& ui) : ui_(ui) {}
  UploadFailureAnswer TransferFailed(const std::string& file) override;

 private:
  Interaction& ui_;
};

struct RemoteUploadRequest {
  std::vector<std::string> files;   // local paths, in order
  int account = 0;
  std::string remoteDirectory;      // "/www"
  std::string localRoot;            // files under it keep their relative path
  std::optional<bool> ascii;        // none: the account's default
};

class RemoteDocuments {
 public:
  RemoteDocuments(SocketService& sockets, RemoteTransferHost& host);
  ~RemoteDocuments();
  RemoteDocuments(const RemoteDocuments&) = delete;
  RemoteDocuments& operator=(const RemoteDocuments&) = delete;

  // ---- Accounts and sessions
  // Reads ftp2_u.ini from iniDirectory (moving ftp_u.ini into it first, then
  // offering to delete the older file with 21692) and makes one session per
  // account. Called at start and after the account list is saved; every
  // session is disconnected first.
  void LoadFtpAccounts(const std::string& iniDirectory, Interaction& ui);
  // The same from a list in memory (tests, the account dialog's result).
  void SetAccounts(FtpAccountList list, const FtpOptions& options);
  const FtpAccountList& Accounts() const { return accounts_; }
  // The remote dialogs' settings ("Index", "Sort", "Ascend", the column
  // widths and "Close"), which change without the list.
  void KeepDialogSettings(const FtpAccountList& settings);
  FtpSessions& Sessions() { return sessions_; }
  // Disconnect (21642 answered Yes) and exit: every session closes.
  void DisconnectAll() { sessions_.DisconnectAll(); }

  // The settings of the next operations (read again by the caller when they change).
  void SetSettings(const RemoteSettings& settings) { settings_ = settings; }
  const RemoteSettings& Settings() const { return settings_; }
  // The answerer of the sessions' questions on the interface thread.
  void UsePrompts(Interaction& ui, FtpPrompts& prompts);

  // ---- Names
  bool IsRemoteName(const std::string& name) const;
  // The name in the form "FtpV2" selects (shown, stored, put in the recent lists).
  std::string CurrentForm(const std::string& name) const;

  // ---- The document seams: give these to the load and save environments
  // and register the hooks with the workbench.
  RemoteFiles& Loading();
  SaveHooks& Saving();
  DocumentHooks& Hooks();

  // ---- Entry points of the dialogs
  // Save as remote (Algorithm of the save dialog): the name "ftp(N):" with
  // directory + "/" + fileName (fileName alone when it starts with "/"); the
  // document takes the encoding, is written to a fresh local copy and
  // uploaded; on success it becomes remote under the name in its current
  // form and is not modified. Failures were shown.
  // env: the workbench's (its hooks put the name in the recent lists and the tab).
  bool SaveDocumentAsRemote(CMyEditDoc& doc, int account, const std::string& directory,
                            const std::string& fileName, CodePage encoding, DocumentEnvironment& env);
  // Uploads local files (dialogs 252 and 282): the target of each is
  // UploadTargetPath; a failure asks 21498 (Retry repeats the file, Ignore
  // goes on, Abort stops). A missing file shows 23448, a remote name 23459.
  // Returns the number of files uploaded; *stopped (when given) tells
  // whether Abort or a cancel ended the batch before its last file.
  int UploadFiles(const RemoteUploadRequest& request, UploadQuestion& question, bool* stopped = nullptr);

  // The remote name of an open document in the account-number form and its
  // parts; nullopt when the name does not parse.
  std::optional<ParsedRemoteName> Parse(const std::string& name) const;

 private:
  class LoadSeam;
  class SaveSeam;
  class HookSeam;
  struct Remembered {
    std::optional<ListingDate> date;
    std::optional<std::int64_t> size;
  };

  Interaction& Ui() const;
  bool DownloadInto(const std::string& name, const std::string& cachePath, CMyEditDoc& doc);
  bool UploadDocument(CMyEditDoc& doc, const std::string& cachePath);
  void DisconnectAfter(const std::string& name);
  bool DeleteOnServer(CMyEditDoc& doc);
  void Closed(CMyEditDoc& doc);
  bool AsciiFor(const CMyEditDoc& doc, int account) const;

  SocketService& sockets_;
  RemoteTransferHost& host_;
  FtpSessions sessions_;
  FtpAccountList accounts_;
  RemoteSettings settings_;
  Interaction* ui_ = nullptr;  // null: the user
  std::string saveAsName_;     // the name a save as remote uploads to
  FtpPrompts* prompts_ = nullptr;
  std::map<const CMyEditDoc*, Remembered> remembered_;
  std::unique_ptr<LoadSeam> load_;
  std::unique_ptr<SaveSeam> save_;
  std::unique_ptr<HookSeam> hooks_;
};

// The program's remote documents; null until the front end installs them.
RemoteDocuments* AppRemoteDocuments();
void SetAppRemoteDocuments(RemoteDocuments* remote);

}  // namespace kastrell
