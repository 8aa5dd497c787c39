// What the FTP tests share: the scripted server's address, an account for
// it and the replies of a login.
#pragma once
#include <string>
#include <vector>

#include "platform/Sockets.h"
#include "remote/FtpAccount.h"

namespace kastrell::test {

inline constexpr SocketAddress kFtpServer{0x7F000001, 21};
// Passive mode on port 5000 of the server.
inline const char* const kPasvReply = "227 Entering Passive Mode (127,0,0,1,19,136)\r\n";

// joe with the password "secret" at 127.0.0.1:21.
inline FtpAccount TestAccount() {
  FtpAccount account;
  account.host = u"127.0.0.1";
  account.login = u"joe";
  account.password = u"secret";
  account.port = 21;
  return account;
}

// Greeting, USER, PASS, SYST and PWD ("/home/joe").
inline std::vector<std::string> LoginReplies(const char* syst = "215 UNIX Type: L8\r\n") {
  return {"220 welcome\r\n", "331 password please\r\n", "230 logged in\r\n", syst, "257 \"/home/joe\" is current\r\n"};
}

inline std::vector<std::string> Plus(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace kastrell::test
