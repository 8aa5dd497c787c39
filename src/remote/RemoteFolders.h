// The FTP side of the directory page: the accounts it lists as locations and
// the folder operations it runs on a server. The directory page works on
// local folders alone until a RemoteFolders is installed; the remote-files
// code provides it over its sessions (one operation at a time, behind its
// progress dialog), so the page never talks to a server itself.
#pragma once
#include <string>
#include <vector>

#include "platform/FileSystem.h"

namespace kastrell {

struct RemoteEntry {
  std::string name;
  bool folder = false;
};

class RemoteFolders {
 public:
  virtual ~RemoteFolders() = default;
  // The account descriptions, by account number ("[ftp%d] %s" in the list).
  virtual std::vector<std::string> Accounts() = 0;
  // The folder an account starts in.
  virtual std::string StartFolder(int account) = 0;
  // A typed path resolved against folder on the server ("/" separators).
  virtual std::string Resolve(int account, const std::string& folder, const std::string& typed) = 0;
  virtual FileError List(int account, const std::string& folder, std::vector<RemoteEntry>& entries) = 0;
  // Opens the remote file as a document (downloaded to the cache first).
  virtual bool Open(int account, const std::string& path) = 0;
  // Uploads local files into folder (33264).
  virtual bool Upload(int account, const std::string& folder, const std::vector<std::string>& localPaths) = 0;
  virtual FileError CreateEmptyFile(int account, const std::string& path) = 0;
  virtual FileError CreateFolder(int account, const std::string& path) = 0;
  virtual FileError Rename(int account, const std::string& from, const std::string& to) = 0;
  virtual FileError Delete(int account, const std::string& path, bool folder) = 0;
};

// The installed remote folders; null until the remote-files code installs one.
RemoteFolders* AppRemoteFolders();
void SetAppRemoteFolders(RemoteFolders* folders);

}  // namespace kastrell
