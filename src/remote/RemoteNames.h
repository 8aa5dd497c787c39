// Names of documents that live on a server, in two forms:
//   "ftp(N):PATH"          by account number;
//   "LOGIN@SERVER:PATH"    by login and server (the first account with that
//                          server and login, ignoring case).
// `FtpV2` ("allow duplicate accounts") makes the account-number form the one
// shown and stored; otherwise names are translated into the login form.
// Both forms are read whatever the setting, so a stored name of either form
// opens. A local path never reads as remote: the login form has no '/'
// before the colon that ends the server.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "remote/FtpAccountFile.h"

namespace kastrell {

struct ParsedRemoteName {
  int account = -1;  // the account number
  std::string path;  // the remote path (UTF-8)
};

// Whether the name has the shape of a remote name (either form).
bool LooksRemote(std::string_view name);
// The account and path of a remote name; nullopt when it is not remote, the
// account number is not a valid account, or no account has that login and server.
std::optional<ParsedRemoteName> ParseRemoteName(std::string_view name, const FtpAccountList& accounts);
// The name of path on an account in the form ftpV2 selects.
std::string MakeRemoteName(const FtpAccountList& accounts, int account, std::string_view path, bool ftpV2);
// The name in the form ftpV2 selects; a name that cannot be parsed is returned unchanged.
std::string TranslateRemoteName(std::string_view name, const FtpAccountList& accounts, bool ftpV2);

// The mode a permission string ("-rwsr-xr-x") offers for changing it, as
// hexadecimal nibbles that read like octal digits (0x4755 for that one);
// shown with "%x". Unknown letters count as no permission.
std::uint32_t PermissionDigits(std::string_view permissions);

// Where an upload puts a local file: the remote folder, '/', and the file's
// path below the local root when it lies under it (whole components,
// compared exactly, as Linux names are),
// else its name alone; every '\' becomes '/'.
std::string UploadTargetPath(std::string_view remoteFolder, std::string_view localFile, std::string_view localRoot);

}  // namespace kastrell
