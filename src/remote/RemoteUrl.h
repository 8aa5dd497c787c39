// Remote file addresses of the command line: SCHEME://USER@HOST[:PORT]/PATH.
// Percent escapes are decoded; "/~/" starts a path relative to the login
// directory, any other path is absolute. A password in the address is
// refused: it would show in process lists and shell histories.
#pragma once
#include <string>
#include <string_view>

namespace kastrell {

struct RemoteUrl {
  std::string user;  // empty when the address names none
  std::string host;
  int port = -1;     // -1: the scheme's default
  std::string path;  // "/..." absolute, else relative to the login directory ("" is that directory)
};

// False with a reason in `error` for an address that is not of `scheme`.
bool ParseRemoteUrl(std::string_view url, std::string_view scheme, RemoteUrl& out, std::string& error);

}  // namespace kastrell
