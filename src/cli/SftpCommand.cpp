// sftp: lists, downloads and uploads over SFTP with the editor's SSH
// transport and SFTP client, as ftp does over FTP.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "cli/Json.h"
#include "cli/LoadOptions.h"
#include "cli/Output.h"
#include "cli/SshLogin.h"
#include "platform/Utf.h"
#include "remote/RemoteUrl.h"
#include "remote/SftpOverSsh.h"

namespace kastrell::cli {

namespace {

// Usage errors exit with 2 after the reason and the whole usage text. Failed, used for errors
// while working, exits with 1 and gives the reason alone.
int Usage(const std::string& why) {
  std::fprintf(stderr, "kastrell-cli sftp: %s\n%s", why.c_str(), kSftpUsage);
  return 2;
}

int Failed(const std::string& why) {
  std::fprintf(stderr, "kastrell-cli sftp: %s\n", why.c_str());
  return 1;
}

}  // namespace

const char* const kSftpUsage =
    "usage: kastrell-cli sftp ls [--file] URL\n"
    "       kastrell-cli sftp get URL LOCAL\n"
    "       kastrell-cli sftp put LOCAL URL\n"
    "URL is sftp://USER@HOST[:PORT]/PATH (percent escapes decoded; /~/ starts a path relative to\n"
    "the login directory). ls prints one JSON object per entry as ftp ls does; --file lists PATH\n"
    "as one file. get writes LOCAL only when the whole file came.\n"
    "Options:\n"
    "  --password-env NAME     the environment variable holding the password (KASTRELL_PASSWORD)\n"
    "  --password-file FILE    the password is the first line of FILE\n"
    "  --accept-new-host-key   trust and store the key of a host not seen before\n"
    "                          (a changed key is always refused)\n"
    "  --utf8                  names in UTF-8 (default the ANSI code page)\n"
    "  --wait SECONDS          give up on a server silent this long (default 10)\n"
    "Known hosts are kept in $XDG_CONFIG_HOME/kastrell/registry_u.ini, as in the editor.\n"
    "Exit status: 0 done, 1 failed (message on standard error), 2 usage.\n";

int RunSftp(int argc, char** argv) {
  if (argc < 1) return Usage("no operation given (ls, get or put)");
  const std::string op = argv[0];
  if (op == "--help" || op == "-h") {
    PrintOutput("%s", kSftpUsage);
    return FinishOutput("sftp") ? 0 : 1;
  }
  // The operation must be the first argument; options are read only after it.
  if (op != "ls" && op != "get" && op != "put") return Usage("unknown operation " + op);
  SshLoginOptions login;
  bool utf8 = false, singleFile = false;
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    std::string why;
    // Options shared with ssh are tried first. Bad brings a reason in why; Yes means the option
    // was consumed.
    const OptionTaken taken = TakeSshLoginOption(argc, argv, i, login, why);
    if (taken == OptionTaken::Bad) return Usage(why);
    if (taken == OptionTaken::Yes) continue;
    if (a == "--help" || a == "-h") {
      PrintOutput("%s", kSftpUsage);
      return FinishOutput("sftp") ? 0 : 1;
    } else if (a == "--utf8") {
      utf8 = true;
    } else if (a == "--file" && op == "ls") {
      singleFile = true;
    } else if (a == "--") {
      for (++i; i < argc; ++i) args.push_back(argv[i]);
    } else if (a.size() > 1 && a[0] == '-') {
      return Usage("unknown option " + std::string(a));
    } else {
      args.push_back(argv[i]);
    }
  }
  // ls takes one URL, while get and put take two arguments: get's URL comes first and put's comes
  // second.
  if (args.size() != (op == "ls" ? 1u : 2u)) return Usage(op == "ls" ? "ls takes one URL" : op + " takes two arguments");
  RemoteUrl url;
  std::string why;
  if (!ParseRemoteUrl(op == "put" ? args[1] : args[0], "sftp", url, why)) return Usage(why);
  if (url.user.empty()) return Usage("the URL names no user");
  if (op != "ls" && url.path.empty()) return Usage("the URL names no file");

  SshLogin connection(login);
  SshTransport& ssh = connection.Transport();
  std::uint32_t version = 0;
  if (!connection.Open(url, "sftp", version)) return 1;

  SftpOverSsh channel(ssh);
  SftpClient sftp(channel, utf8);
  // A path without "/" is the server's: relative to the login folder.
  const std::u16string remote = url.path.empty() ? u"." : Utf8ToUtf16(url.path);
  // When the client reports a broken channel and the transport holds an error, the SSH error text
  // explains the failure; otherwise the server's last SFTP reply does.
  const auto fail = [&](const std::string& what) {
    return Failed(what + ": " + (sftp.Broken() && ssh.LastError() >= 0 ? ssh.ErrorText() : Utf16ToUtf8(sftp.LastReply())));
  };
  int status = 0;
  if (op == "ls") {
    // One entry is made in advance for StatFile to fill; a listing is read into the same vector.
    std::vector<RemoteDirEntry> entries(1);
    const bool ok = singleFile ? sftp.StatFile(remote, entries[0]) : sftp.ListDirectory(remote, entries);
    if (!ok) {
      status = fail(url.path);
    } else {
      if (singleFile) {
        // A single file is named by the last part of its path: "docs/a.txt" prints as "a.txt".
        const std::size_t slash = url.path.rfind('/');
        entries[0].name = Utf8ToUtf16(slash == std::string::npos ? url.path : url.path.substr(slash + 1));
      }
      for (const RemoteDirEntry& e : entries) PrintRemoteEntry(e);
    }
  } else if (op == "get") {
    // Into a new file beside LOCAL, renamed once the whole file came.
    const std::string& local = args[1];
    // The temporary name sits beside LOCAL, so the rename stays within one directory and a failed
    // download never touches LOCAL.
    std::string temp = local + ".kastrell-XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0) {
      status = Failed(local + ": " + std::strerror(errno));
    } else {
      // umask can only be read by setting it, so it is set to 0 and restored at once. The file
      // then gets the mode a plain create would give (0666 less the mask), not mkstemp's
      // owner-only mode.
      const mode_t mask = umask(0);
      umask(mask);
      fchmod(fd, 0666 & ~mask);
      // Only the name is needed from here on, because Download receives the path.
      close(fd);
      if (!sftp.Download(remote, temp)) {
        status = fail(url.path);
        std::remove(temp.c_str());
      } else if (std::rename(temp.c_str(), local.c_str()) != 0) {
        status = Failed(local + ": " + std::strerror(errno));
        std::remove(temp.c_str());
      }
    }
  } else if (!sftp.Upload(args[0], remote)) {
    status = fail(url.path);
  }
  // Disconnect runs on every path after a successful Open. A failed flush of the listing turns any
  // status into 1.
  ssh.Disconnect();
  if (!FinishOutput("sftp")) return 1;
  return status;
}

}  // namespace kastrell::cli
