// ftp: lists, downloads and uploads over FTP with the editor's session, and
// listing: parses a saved LIST reply. Both print one JSON object per entry.
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cli/Commands.h"
#include "cli/Json.h"
#include "cli/LoadOptions.h"
#include "cli/Output.h"
#include "platform/AnsiText.h"
#include "platform/PlatformInteraction.h"
#include "platform/StringIds.h"
#include "platform/Strings.h"
#include "platform/Utf.h"
#include "platform/posix/PosixSockets.h"
#include "remote/FtpSession.h"
#include "remote/ListingParser.h"
#include "remote/RemoteUrl.h"

namespace kastrell::cli {

namespace {

// Prints the reason and the command's usage on standard error and yields the usage status 2.
int Usage(const char* command, const std::string& why, const char* usage) {
  std::fprintf(stderr, "kastrell-cli %s: %s\n%s", command, why.c_str(), usage);
  return 2;
}

}  // namespace

// The date is zero-padded as "YYYY-MM-DD HH:MM"; name and permissions are converted to UTF-8 and
// escaped as JSON strings, size is written in decimal.
void PrintRemoteEntry(const RemoteDirEntry& e) {
  char date[32];
  std::snprintf(date, sizeof date, "%04d-%02d-%02d %02d:%02d", e.date.year, e.date.month, e.date.day, e.date.hour,
                e.date.minute);
  std::string line = "{\"name\":";
  AppendJsonString(line, Utf16ToUtf8(e.name));
  line += e.IsDirectory() ? ",\"dir\":true" : ",\"dir\":false";
  line += e.IsLink() ? ",\"link\":true" : ",\"link\":false";
  line += ",\"size\":" + std::to_string(e.size) + ",\"date\":\"" + date + "\",\"permissions\":";
  AppendJsonString(line, Utf16ToUtf8(e.permissions));
  line += "}\n";
  WriteOutput(line);
}

namespace {

// Reads in binary mode; false only when the file cannot be opened or the stream went bad, so the
// callers can print strerror(errno).
bool ReadWholeFile(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream all;
  all << in.rdbuf();
  bytes = all.str();
  return !in.bad();
}

// "YYYY-MM-DDTHH:MM".
bool ParseNow(const std::string& text, ListingDate& now) {
  int y, mo, d, h, mi;
  char tail;
  // Exactly five fields must be read: a trailing character such as "Z" is caught by %c and makes
  // the count 6, which is refused.
  if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d%c", &y, &mo, &d, &h, &mi, &tail) != 5) return false;
  // The day is only checked against 31, never against the length of the month.
  if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || y < 1) return false;
  now = {y, mo, d, h, mi};
  return true;
}

// SIGINT aborts the session from a thread of its own: the handler of a
// signal may not take the session's lock.
class InterruptWatch {
 public:
  // SIGINT is blocked before the watcher starts, so the new thread inherits the block and receives
  // the signal through sigwait; other threads started later inherit it as well.
  explicit InterruptWatch(FtpSession& session) : session_(session) {
    sigemptyset(&set_);
    sigaddset(&set_, SIGINT);
    pthread_sigmask(SIG_BLOCK, &set_, nullptr);
    thread_ = std::thread([this] {
      int sig = 0;
      // Each Ctrl+C sets the flag and aborts the session again, until the destructor's wake-up is
      // seen.
      while (sigwait(&set_, &sig) == 0) {
        if (done_.load()) return;
        interrupted_.store(true);
        session_.Abort();
      }
    });
  }
  // done_ must be set before the wake-up signal, or the watcher would treat it as a Ctrl+C; SIGINT
  // is unblocked only after the join.
  ~InterruptWatch() {
    done_.store(true);
    pthread_kill(thread_.native_handle(), SIGINT);
    thread_.join();
    pthread_sigmask(SIG_UNBLOCK, &set_, nullptr);
  }
  bool Interrupted() const { return interrupted_.load(); }

 private:
  FtpSession& session_;
  sigset_t set_{};
  std::thread thread_;
  std::atomic<bool> done_{false}, interrupted_{false};
};

// Everything up to the first CR or LF, or the whole text when there is neither.
std::string FirstLine(const std::string& text) { return text.substr(0, text.find_first_of("\r\n")); }

}  // namespace

const char* const kFtpUsage =
    "usage: kastrell-cli ftp ls [--file] URL\n"
    "       kastrell-cli ftp get URL LOCAL\n"
    "       kastrell-cli ftp put LOCAL URL\n"
    "URL is ftp://USER@HOST[:PORT]/PATH (percent escapes decoded; /~/ starts a path relative to\n"
    "the login directory). ls prints one JSON object per entry (name, dir, link, size, date,\n"
    "permissions); --file lists PATH as one file. get writes LOCAL only when the whole file came.\n"
    "Options:\n"
    "  --password-env NAME   the environment variable holding the password (KASTRELL_PASSWORD)\n"
    "  --password-file FILE  the password is the first line of FILE\n"
    "  --active              active data connections (default passive)\n"
    "  --ascii               ASCII transfers (default binary)\n"
    "  --dialect 0-4         listing dialect: 0 detect, 1 UNIX, 2 Windows, 3 VMS, 4 DOS\n"
    "  --utf8                names and commands in UTF-8 (default the ANSI code page)\n"
    "  --show-hidden         list with LIST -la on UNIX servers\n"
    "  --wait SECONDS        give up on a server silent this long (default 10)\n"
    "Exit status: 0 done, 1 failed (message on standard error; Ctrl+C cancels), 2 usage.\n";

const char* const kListingUsage =
    "usage: kastrell-cli listing --dialect 1-4 [--utf8] [--now YYYY-MM-DDTHH:MM] FILE\n"
    "Parses FILE, a saved LIST reply, and prints one JSON object per entry as ftp ls does.\n"
    "--now (UTC) is the moment that gives the year of dates shown with a time.\n";

int RunListing(int argc, char** argv) {
  long dialect = 0;
  bool utf8 = false;
  // Without --now, dates shown with a time get their year from the current UTC moment.
  ListingDate now = UtcListingNow();
  std::vector<std::string> files;
  for (int i = 0; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "--help" || a == "-h") {
      PrintOutput("%s", kListingUsage);
      return FinishOutput("listing") ? 0 : 1;
    }
    if (a == "--utf8") {
      utf8 = true;
    } else if (a == "--dialect" || a == "--now") {
      if (i + 1 >= argc) return Usage("listing", std::string(a) + " needs a value", kListingUsage);
      const char* value = argv[++i];
      if (a == "--dialect" && !ParseInt(value, 1, 4, dialect))
        return Usage("listing", "--dialect must be 1 to 4", kListingUsage);
      if (a == "--now" && !ParseNow(value, now))
        return Usage("listing", "--now must be YYYY-MM-DDTHH:MM", kListingUsage);
    } else if (a == "--") {
      // The loop ends here too, since i has reached argc.
      for (++i; i < argc; ++i) files.push_back(argv[i]);
    } else if (a.size() > 1 && a[0] == '-') {
      return Usage("listing", "unknown option " + std::string(a), kListingUsage);
    } else {
      files.push_back(argv[i]);
    }
  }
  // dialect stays 0 only when --dialect was absent, because the parser accepts only 1 to 4.
  if (dialect == 0) return Usage("listing", "--dialect is required", kListingUsage);
  if (files.size() != 1) return Usage("listing", "exactly one FILE is required", kListingUsage);
  std::string bytes;
  if (!ReadWholeFile(files[0], bytes)) {
    std::fprintf(stderr, "kastrell-cli listing: %s: %s\n", files[0].c_str(), std::strerror(errno));
    return 1;
  }
  // Without --utf8 the bytes are decoded from the ANSI code page.
  const std::u16string text = utf8 ? Utf8ToUtf16(bytes) : AnsiToUtf16(bytes);
  for (const RemoteDirEntry& e : ParseListing(text, ListingDialect(dialect), now)) PrintRemoteEntry(e);
  return FinishOutput("listing") ? 0 : 1;
}

int RunFtp(int argc, char** argv) {
  const char* command = "ftp";
  if (argc < 1) return Usage(command, "no operation given (ls, get or put)", kFtpUsage);
  const std::string op = argv[0];
  if (op == "--help" || op == "-h") {
    PrintOutput("%s", kFtpUsage);
    return FinishOutput(command) ? 0 : 1;
  }
  if (op != "ls" && op != "get" && op != "put") return Usage(command, "unknown operation " + op, kFtpUsage);
  FtpAccount account;
  // Passive, binary transfers unless --active or --ascii change them.
  account.passive = true;
  account.ascii = false;
  FtpOptions options;
  bool singleFile = false;
  std::string passwordEnv = "KASTRELL_PASSWORD", passwordFile;
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    const auto value = [&](const char*& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    const char* v = nullptr;
    long n = 0;
    if (a == "--help" || a == "-h") {
      PrintOutput("%s", kFtpUsage);
      return FinishOutput(command) ? 0 : 1;
    } else if (a == "--file" && op == "ls") {
      singleFile = true;
    } else if (a == "--active") {
      account.passive = false;
    } else if (a == "--ascii") {
      account.ascii = true;
    } else if (a == "--utf8") {
      account.utf8 = true;
    } else if (a == "--show-hidden") {
      options.showHidden = true;
    } else if (a == "--password-env") {
      // An empty variable name is refused as well as a missing one.
      if (!value(v) || !*v) return Usage(command, "--password-env needs a variable name", kFtpUsage);
      passwordEnv = v;
    } else if (a == "--password-file") {
      if (!value(v)) return Usage(command, "--password-file needs a file", kFtpUsage);
      passwordFile = v;
    } else if (a == "--dialect") {
      if (!value(v) || !ParseInt(v, 0, 4, n)) return Usage(command, "--dialect must be 0 to 4", kFtpUsage);
      account.serverType = int(n);
    } else if (a == "--wait") {
      if (!value(v) || !ParseInt(v, 1, 3600, n)) return Usage(command, "--wait must be 1 to 3600 seconds", kFtpUsage);
      // Seconds become milliseconds: the largest value, 3600, gives 3,600,000.
      options.waitMs = int(n) * 1000;
    } else if (a == "--password") {
      return Usage(command, "a password on the command line is refused; use --password-env or --password-file",
                   kFtpUsage);
    } else if (a == "--") {
      for (++i; i < argc; ++i) args.push_back(argv[i]);
    } else if (a.size() > 1 && a[0] == '-') {
      return Usage(command, "unknown option " + std::string(a), kFtpUsage);
    } else {
      args.push_back(argv[i]);
    }
  }
  // ls takes URL; get takes URL LOCAL; put takes LOCAL URL, which is why the URL's index depends
  // on the operation.
  const std::size_t want = op == "ls" ? 1 : 2;
  if (args.size() != want)
    return Usage(command, op == "ls" ? "ls takes one URL" : op + " takes two arguments", kFtpUsage);
  const std::string& urlText = op == "put" ? args[1] : args[0];
  RemoteUrl url;
  std::string why;
  if (!ParseRemoteUrl(urlText, "ftp", url, why)) return Usage(command, why, kFtpUsage);
  account.host = Utf8ToUtf16(url.host);
  account.port = url.port;
  // A URL without a user logs in as "anonymous".
  account.login = Utf8ToUtf16(url.user.empty() ? std::string("anonymous") : url.user);
  // A password file takes precedence over the environment variable; only its first line is used,
  // and when neither is present the account keeps its default password.
  if (!passwordFile.empty()) {
    std::string content;
    if (!ReadWholeFile(passwordFile, content)) {
      std::fprintf(stderr, "kastrell-cli ftp: %s: %s\n", passwordFile.c_str(), std::strerror(errno));
      return 1;
    }
    account.password = Utf8ToUtf16(FirstLine(content));
  } else if (const char* env = std::getenv(passwordEnv.c_str())) {
    account.password = Utf8ToUtf16(env);
  }
  // get needs a file path, while ls accepts an empty path.
  if (op == "get" && url.path.empty()) return Usage(command, "the URL names no file", kFtpUsage);

  PosixSocketService sockets;
  FtpSession session(sockets, account, options);
  NoFtpPrompts prompts;
  session.UseInteraction(UserInteraction(), prompts);
  // Declared after the session, the watch is destroyed first, so its thread never aborts a session
  // that is already gone.
  InterruptWatch watch(session);
  // After Ctrl+C the message is the cancellation text instead of the session's error; every
  // failure gives status 1.
  const auto fail = [&](unsigned message) {
    if (watch.Interrupted()) {
      const std::string_view text = LoadString(ids::kCancelledByUser);
      std::fprintf(stderr, "kastrell-cli ftp: %.*s\n", int(text.size()), text.data());
    } else {
      std::fprintf(stderr, "kastrell-cli ftp: %s\n", session.ErrorText(message).c_str());
    }
    return 1;
  };
  if (!session.Connect()) return fail(ids::kFtpConnectFailed);
  const std::u16string remote = Utf8ToUtf16(url.path);
  int status = 0;
  if (op == "ls") {
    std::vector<RemoteDirEntry> entries;
    if (!session.List(remote, singleFile, entries)) {
      status = fail(singleFile ? ids::kFtpTransferFailed : ids::kFtpListingFailed);
    } else if (singleFile && entries.empty()) {
      std::fprintf(stderr, "kastrell-cli ftp: %s: not found\n", url.path.c_str());
      status = 1;
    } else {
      for (const RemoteDirEntry& e : entries) PrintRemoteEntry(e);
    }
  } else if (op == "get") {
    // The download goes to a new file beside LOCAL, renamed only once the
    // server confirmed the whole file, so a failure leaves LOCAL as it was.
    const std::string& local = args[1];
    std::string temp = local + ".kastrell-XXXXXX";
    // mkstemp fills in the X's of temp in place and creates the file with mode 0600.
    const int fd = mkstemp(temp.data());
    if (fd < 0) {
      std::fprintf(stderr, "kastrell-cli ftp: %s: %s\n", local.c_str(), std::strerror(errno));
      status = 1;
    } else {
      // The umask can only be read by setting it, so it is restored at once; the file then gets
      // the mode a plain new file would, e.g. 0644 under umask 022.
      const mode_t mask = umask(0);
      umask(mask);
      fchmod(fd, 0666 & ~mask);
      close(fd);
      // The descriptor is closed first; the download writes to the temporary file by its path.
      if (!session.Download(remote, temp, account.ascii)) {
        status = fail(ids::kFtpTransferFailed);
        std::remove(temp.c_str());
      } else if (std::rename(temp.c_str(), local.c_str()) != 0) {
        std::fprintf(stderr, "kastrell-cli ftp: %s: %s\n", local.c_str(), std::strerror(errno));
        std::remove(temp.c_str());
        status = 1;
      }
    }
  } else if (!session.Upload(args[0], remote, account.ascii)) {
    status = fail(ids::kFtpTransferFailed);
  }
  // An interrupted session was already aborted, so it is not disconnected.
  if (!watch.Interrupted()) session.Disconnect();
  // A failed standard output turns any status into 1.
  if (!FinishOutput(command)) return 1;
  return status;
}

}  // namespace kastrell::cli
