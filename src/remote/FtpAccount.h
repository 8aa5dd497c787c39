// The fields of an account that a session is built from, and the options
// of the "Options" section that steer every session.
#pragma once
#include <string>

namespace kastrell {

enum class FirewallStyle { None = 0, UserNoLogon = 1, UserAfterLogon = 2, UserRemoteAtFireAtHost = 3 };

struct FtpAccount {
  std::u16string host, login, password;
  std::u16string firewallHost, firewallLogin, firewallPassword;
  int port = -1;          // 0 or less: the "ftp" service port (21)
  int firewallPort = -1;  // -1: the server port
  int serverType = 0;     // 0: detect with SYST; 1-4 a fixed listing dialect
  FirewallStyle firewall = FirewallStyle::None;
  bool passive = true;
  bool utf8 = false;  // names and commands in UTF-8, else the ANSI code page
  bool ascii = true;  // the default transfer type
  bool sftp = false;
};

struct FtpOptions {
  bool timeoutWarning = true;  // "Timeout": ask when the server is silent for waitMs
  int waitMs = 10000;
  bool cacheDir = false;    // "Cache Dir"
  bool showHidden = false;  // "Show hidden"
};

}  // namespace kastrell
