// The FTP branch of a session: commands and replies on the control
// connection, data connections, listings and transfers.
#include "remote/FtpSession.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/AnsiText.h"
#include "platform/CodePages.h"
#include "platform/Interaction.h"
#include "platform/Platform.h"
#include "platform/PlatformInteraction.h"
#include "platform/StringIds.h"
#include "platform/Strings.h"
#include "platform/Utf.h"
#include "remote/SftpLink.h"

namespace kastrell {
namespace {

// Without the warning a silent server is still given up after this long.
constexpr int kSilentSliceMs = 1000;
// With the warning off, WaitUntil counts 1000 ms slices, so a server that stays silent through 120
// timed-out slices in a row fails with kSocketTimedOut.
constexpr std::int64_t kSilentLimitMs = 120000;
constexpr std::size_t kFirstBlock = 1024;
// Blocks after the first are large: loopback and fast links are limited by
// the calls per block, not by the size.
constexpr std::size_t kBlock = 64 * 1024;
// Upper bound on cache_, which List keeps in least-recently-used order: a hit is rotated to the
// back, and when 64 directories are held, the front one is dropped before a new one is added.
constexpr std::size_t kMaxCachedDirectories = 64;

// Maps an FTP reply code to the message id that ErrorText shows. Every 4xx code shares one
// message, 553 shares the text for 550, and any code not listed gives -1, which ErrorText leaves
// out because it only loads ids above zero.
int ReplyMessage(int code) {
  if (code >= 400 && code < 500) return ids::kFtpReply4xx;
  switch (code) {
    case 500: return ids::kFtpReply500;
    case 501: return ids::kFtpReply501;
    case 502: return ids::kFtpReply502;
    case 503: return ids::kFtpReply503;
    case 504: return ids::kFtpReply504;
    case 530: return ids::kFtpReply530;
    case 532: return ids::kFtpReply532;
    case 550:
    case 553: return ids::kFtpReply550;
    case 551: return ids::kFtpReply551;
    case 552: return ids::kFtpReply552;
    default: return -1;
  }
}

bool Is2xx(int code) { return code >= 200 && code < 300; }
bool Is1xx(int code) { return code >= 100 && code < 200; }

// Folds only ASCII a–z to upper case, so letters outside ASCII must match exactly. Strings of
// different lengths never compare equal.
bool EqualsNoCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char16_t x = a[i], y = b[i];
    if (x >= u'a' && x <= u'z') x = char16_t(x - 32);
    if (y >= u'a' && y <= u'z') y = char16_t(y - 32);
    if (x != y) return false;
  }
  return true;
}

// Adds exactly one slash between the two parts unless dir already ends in one. For example "/" +
// "x" gives "/x", "/a" + "x" gives "/a/x", and an empty dir gives "/x".
std::u16string JoinPath(std::u16string_view dir, std::u16string_view name) {
  std::u16string out(dir);
  if (out.empty() || out.back() != u'/') out += u'/';
  out += name;
  return out;
}

// "a/b/c" gives "c", a path with no slash is returned whole, and a path ending in a slash gives an
// empty view.
std::u16string_view LastComponent(std::u16string_view path) {
  const std::size_t slash = path.find_last_of(u'/');
  return slash == std::u16string_view::npos ? path : path.substr(slash + 1);
}

// The size a RETR reply announces: "(1,234 bytes)".
bool AnnouncedSize(const std::string& line, std::int64_t& size) {
  // Needs a '(' with a ')' somewhere after it. The digits run from just after '(' to the first
  // blank. For "150 Opening data connection for f (1,234 bytes)" the commas are skipped and the
  // value is 1234, and the word after the blank must start with "byte" in any case.
  const std::size_t open = line.find('(');
  if (open == std::string::npos || line.find(')', open) == std::string::npos) return false;
  const std::size_t blank = line.find(' ', open);
  if (blank == std::string::npos) return false;
  std::int64_t value = 0;
  bool any = false;
  for (std::size_t i = open + 1; i < blank; ++i) {
    if (line[i] == ',') continue;
    if (line[i] < '0' || line[i] > '9') return false;
    // Stops before value * 10 + 9 could pass INT64_MAX, so an absurd count is treated as no size
    // rather than wrapping.
    if (value > (INT64_MAX - 9) / 10) return false;
    value = value * 10 + (line[i] - '0');
    any = true;
  }
  // A '(' directly followed by a blank gives no digits, and fewer than four characters after the
  // blank leave no room for "byte". Both cases fail here.
  if (!any || line.size() < blank + 5) return false;
  std::string word = line.substr(blank + 1, 4);
  for (char& c : word) c = char(std::tolower(static_cast<unsigned char>(c)));
  if (word != "byte") return false;
  size = value;
  // A zero count is treated as unknown, so the caller keeps sizeKnown false.
  return value != 0;
}

}  // namespace

// Describes the data connection for one transfer. OpenData fills it, and AcceptData and FinishData
// take it along the same path.
struct FtpSession::DataChannel {
  // Copied from account_.passive on each OpenData. When true we connect to the server; otherwise
  // the server connects to our listener.
  bool passive = true;
  // Used only in passive mode: the control peer's IP with the port from the PASV reply.
  SocketAddress to;
};

// Lets only one thread at a time run a public operation. The first guard on a thread claims owner_
// and releases it in its destructor. A nested call on the same thread, such as List calling
// ChangeDirectory, passes without owning. A call from another thread fails with kSocketInProgress.
class FtpSession::BusyGuard {
 public:
  explicit BusyGuard(FtpSession& s) : s_(s) {
    const std::thread::id me = std::this_thread::get_id();
    std::thread::id none;
    // On failure compare_exchange_strong writes the current owner into none, so the next test
    // checks whether this thread already holds the session.
    if (s.owner_.compare_exchange_strong(none, me)) {
      owns_ = ok_ = true;
    } else {
      ok_ = none == me;
    }
    if (!ok_) s.lastError_ = ids::kSocketInProgress;
  }
  ~BusyGuard() {
    // Only the guard that claimed owner_ clears it, so an inner guard on the same thread cannot
    // release the session under the outer operation.
    if (owns_) s_.owner_.store(std::thread::id());
  }
  BusyGuard(const BusyGuard&) = delete;
  BusyGuard& operator=(const BusyGuard&) = delete;
  explicit operator bool() const { return ok_; }

 private:
  FtpSession& s_;
  bool owns_ = false;
  bool ok_ = false;
};

// Starts with the built-in NoFtpPrompts, so until UseInteraction is called the session never asks
// anyone. A missing user name then ends Connect, and a password prompt counts as Skip.
FtpSession::FtpSession(SocketService& sockets, const FtpAccount& account, FtpOptions options)
    : sockets_(sockets), account_(account), options_(options), prompts_(&noPrompts_), clock_(UtcListingNow) {}

FtpSession::~FtpSession() { CloseSockets(); }

// Both objects are held by pointer, so they must outlive the session or be replaced before they
// go.
void FtpSession::UseInteraction(Interaction& interaction, FtpPrompts& prompts) {
  interaction_ = &interaction;
  prompts_ = &prompts;
}

// Swaps the callbacks and returns the one in use before, so a caller can put it back when its
// transfer is done.
FtpSession::ProgressCallback FtpSession::SetProgressCallback(ProgressCallback cb) {
  std::swap(cb, progress_);
  return cb;
}

// Sets the flag first, so any loop that checks it stops. The shutdowns run under socketsMutex_, so
// they cannot race with Adopt or CloseSockets replacing a socket. The sockets stay owned until
// CloseSockets or FinishData releases them.
void FtpSession::Abort() {
  abort_.store(true);
  std::lock_guard<std::mutex> lock(socketsMutex_);
  if (sftp_) sftp_->Abort();
  if (control_) control_->Shutdown();
  if (data_) data_->Shutdown();
  if (listener_) listener_->Shutdown();
}

// Also drops any half-read reply text, so a later connection does not start with bytes from the
// old one.
void FtpSession::CloseSockets() {
  std::lock_guard<std::mutex> lock(socketsMutex_);
  data_.reset();
  listener_.reset();
  control_.reset();
  controlBuffer_.clear();
}

void FtpSession::Adopt(std::unique_ptr<StreamSocket>* slot, std::unique_ptr<StreamSocket> socket) {
  std::lock_guard<std::mutex> lock(socketsMutex_);
  *slot = std::move(socket);
  // An Abort between the check and here must still reach the new socket.
  if (*slot && abort_.load()) (*slot)->Shutdown();
}

// kSocketNotConnected means the control connection is gone, so every socket is released here. A
// later Send then fails at once instead of writing to a dead socket.
void FtpSession::Fail(int messageId) {
  lastError_ = messageId;
  if (messageId == ids::kSocketNotConnected) CloseSockets();
}

// Returns false when the text cannot be sent exactly. UTF-8 accounts always succeed. With code
// pages, the first call only measures the length and the second converts; a failed conversion or a
// substituted character gives false. Without code pages, only characters up to 255 pass, one byte
// each.
bool FtpSession::Encode(std::u16string_view text, std::string& out) const {
  if (account_.utf8) {
    out = Utf16ToUtf8(text);
    return true;
  }
  CodePages* pages = CurrentPlatform().codePages;
  if (pages) {
    const int acp = pages->AnsiCodePage();
    const ConvertResult need = pages->FromUtf16(acp, text.data(), text.size(), nullptr, 0);
    out.assign(need.length, '\0');
    const ConvertResult got = pages->FromUtf16(acp, text.data(), text.size(), out.data(), out.size());
    out.resize(got.ok ? got.length : 0);
    return got.ok && !got.usedDefault;
  }
  out.clear();
  for (char16_t c : text) {
    if (c > 255) return false;
    out += char(c);
  }
  return true;
}

std::u16string FtpSession::Decode(std::string_view bytes) const {
  return account_.utf8 ? Utf8ToUtf16(bytes) : AnsiToUtf16(bytes);
}

// Unix listings compare names exactly, and every other dialect ignores ASCII case, so "/Pub" and
// "/pub" name one cached directory on a Windows server.
bool FtpSession::PathsEqual(std::u16string_view a, std::u16string_view b) const {
  return dialect_ == ListingDialect::Unix ? a == b : EqualsNoCase(a, b);
}

// ---- waiting, sending and reading

bool FtpSession::WaitUntil(const std::function<WaitResult(int)>& wait, const std::function<int()>& error) {
  // Counts time only in the no-warning mode. The counter is local, so each wait starts from zero
  // again.
  std::int64_t silentMs = 0;
  for (;;) {
    if (abort_.load()) {
      Fail(ids::kSocketInterrupted);
      return false;
    }
    const bool warn = options_.timeoutWarning;
    // With the warning on, one slice is the user's waitMs, at least 1 ms. Each slice that times
    // out leads to one NotResponding question.
    const int slice = warn ? std::max(options_.waitMs, 1) : kSilentSliceMs;
    switch (wait(slice)) {
      case WaitResult::Ready: return true;
      case WaitResult::Failed: Fail(error()); return false;
      case WaitResult::TimedOut: break;
    }
    // An abort during the slice goes back to the top, which fails with kSocketInterrupted rather
    // than kSocketTimedOut and asks no question.
    if (abort_.load()) continue;
    if (!warn) {
      silentMs += slice;
      if (silentMs >= kSilentLimitMs) {
        Fail(ids::kSocketTimedOut);
        return false;
      }
      continue;
    }
    // The wait is shown in whole seconds, rounded up: a waitMs of 1500 gives (1500 + 999) / 1000 =
    // 2.
    switch (prompts_->NotResponding((options_.waitMs + 999) / 1000)) {
      case WaitAnswer::Retry: break;
      case WaitAnswer::Cancel: Fail(ids::kSocketTimedOut); return false;
      case WaitAnswer::StopWarning:
        // Turns the question off for the rest of this session and tells the owner through
        // warningStopped_. The loop then goes on in one-second slices with a silent count that
        // starts from zero.
        options_.timeoutWarning = false;
        if (warningStopped_) warningStopped_();
        break;
    }
  }
}

// Waits on one socket for reading or writing, under WaitUntil's abort, silence and prompt rules.
bool FtpSession::WaitFor(StreamSocket& socket, bool forWrite) {
  return WaitUntil([&](int ms) { return socket.Wait(forWrite, ms); }, [&] { return socket.Error(); });
}

// Loops because Send may accept only part of the buffer. A zero return is reported as
// kSocketReset.
bool FtpSession::SendAll(StreamSocket& socket, const char* data, std::size_t size) {
  while (size > 0) {
    if (!WaitFor(socket, true)) return false;
    const std::int64_t n = socket.Send(data, size);
    if (n <= 0) {
      Fail(n < 0 ? socket.Error() : ids::kSocketReset);
      return false;
    }
    data += n;
    size -= std::size_t(n);
  }
  return true;
}

// An abort closes every socket before the command would go out, so nothing is sent after Abort.
bool FtpSession::Send(std::u16string_view text) {
  if (abort_.load()) {
    CloseSockets();
    Fail(ids::kSocketInterrupted);
    return false;
  }
  if (!control_) {
    Fail(ids::kSocketNotConnected);
    return false;
  }
  // A name holding a line break would end the command early and start
  // another; a cut command could name another file. Neither is sent.
  if (text.find_first_of(std::u16string_view(u"\r\n\0", 3)) != std::u16string_view::npos) {
    lastError_ = ids::kFtpReply501;
    lastReply_.clear();
    return false;
  }
  // A character the code page lacks would be sent as a substitute that
  // may match another name.
  std::string bytes;
  const bool encoded = Encode(text, bytes);
  bytes += "\r\n";
  // kMaxCommandBytes counts the trailing CRLF. A refused command is reported as a 501 with no
  // reply text, and the connection stays as it was.
  if (!encoded || bytes.size() > kMaxCommandBytes) {
    lastError_ = ids::kFtpReply501;
    lastReply_.clear();
    return false;
  }
  return SendAll(*control_, bytes.data(), bytes.size());
}

// Returns one line from the control connection without its line ending, keeping any further
// received bytes in controlBuffer_ for the next call.
bool FtpSession::ReadLine(std::string& line) {
  for (;;) {
    const std::size_t eol = controlBuffer_.find('\n');
    if (eol != std::string::npos) {
      line.assign(controlBuffer_, 0, eol);
      controlBuffer_.erase(0, eol + 1);
      // A bare "\n" is also accepted as a line end; only a "\r" directly before it is stripped.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return true;
    }
    // A server that sends more than kMaxReplyBytes without a line break is cut off instead of
    // filling memory.
    if (controlBuffer_.size() > kMaxReplyBytes) {
      CloseSockets();
      Fail(ids::kSocketAborted);
      return false;
    }
    if (!control_) {
      Fail(ids::kSocketNotConnected);
      return false;
    }
    if (!WaitFor(*control_, false)) return false;
    char buf[4096];
    const std::int64_t n = control_->Receive(buf, sizeof buf);
    if (n < 0) {
      Fail(control_->Error());
      return false;
    }
    if (n == 0) {  // the server closed the connection
      Fail(ids::kSocketNotConnected);
      return false;
    }
    controlBuffer_.append(buf, std::size_t(n));
  }
}

// 4xx and 5xx codes record a message and the first reply line. Any other code clears the last
// error, except while disconnecting_ is set, so the reply to QUIT does not wipe out the error that
// led to the disconnect.
void FtpSession::SetReplyError(int code, const std::string& firstLine) {
  if (code >= 400 && code < 600) {
    lastError_ = ReplyMessage(code);
    lastReply_ = Decode(firstLine);
  } else if (!disconnecting_) {
    lastError_ = -1;
    lastReply_.clear();
  }
}

// Sets lastCode_ to 0 before reading, so on any read failure both the result and lastCode_ are 0.
// Callers use that to tell "no reply" from a refusal.
int FtpSession::ReadReply() {
  std::string first;
  lastCode_ = 0;
  if (!ReadLine(first)) return 0;
  int code = 0;
  // Reads the leading digits, up to four, so "230 OK" gives 230. A line with no leading digits
  // gives 0.
  for (std::size_t i = 0; i < first.size() && i < 4 && first[i] >= '0' && first[i] <= '9'; ++i)
    code = code * 10 + (first[i] - '0');
  // A dash after the code starts a multi-line reply. It ends at a line that begins with the same
  // three characters followed by a blank or nothing, as in "211-Features" … "211 End". Only the
  // first line is kept.
  if (first.size() >= 4 && first[3] == '-') {
    const std::string prefix = first.substr(0, 3);
    std::size_t total = first.size();
    for (int lines = 1;; ++lines) {
      std::string line;
      if (!ReadLine(line)) return 0;
      total += line.size();
      if (lines >= kMaxReplyLines || total > kMaxReplyBytes) {
        CloseSockets();
        Fail(ids::kSocketAborted);
        return 0;
      }
      // compare with count 3 also handles lines shorter than three characters, which simply do not
      // match.
      if (line.compare(0, 3, prefix) == 0 && (line.size() == 3 || line[3] == ' ')) break;
    }
  }
  // Only a reply that was read to its end updates lastLine_, so parsers such as PASV and PWD see
  // the first line of the latest complete reply.
  lastLine_ = first;
  lastCode_ = code;
  SetReplyError(code, first);
  return code;
}

// A command that could not be sent also sets lastCode_ to 0, like a reply that could not be read.
int FtpSession::Command(std::u16string_view text) {
  if (!Send(text)) return lastCode_ = 0;
  return ReadReply();
}

// ---- connecting

bool FtpSession::GetPassword(const std::u16string& login, const std::u16string& given, std::u16string* remembered,
                             std::u16string& out) {
  // An empty login, "anonymous" in any case, or a password already given is used as is, without
  // asking. So an anonymous login never prompts, even with an empty password.
  if (login.empty() || EqualsNoCase(login, u"anonymous") || !given.empty()) {
    out = given;
    return true;
  }
  // A password remembered earlier in this run is used before asking again.
  if (remembered && !remembered->empty()) {
    out = *remembered;
    return true;
  }
  // rememberChecked_ carries the box's last state into the next prompt, so the user's choice
  // sticks between prompts.
  const std::optional<PasswordAnswer> answer = prompts_->AskPassword(rememberChecked_);
  // Abort is checked after the prompt because the user may have aborted while the dialog was open.
  // In that case nothing is logged in.
  if (abort_.load()) return false;
  if (!answer) {  // Skip: log in without a password
    out.clear();
    return true;
  }
  rememberChecked_ = answer->remember;
  if (answer->remember && remembered) *remembered = answer->password;
  out = answer->password;
  return true;
}

// USER alone may be enough (2xx). A 3xx asks for PASS. A 332 after PASS asks for ACCT, and that is
// sent only when an account text was given.
bool FtpSession::Login(const std::u16string& user, const std::u16string& password, const std::u16string& account,
                       std::u16string* remembered) {
  int code = Command(u"USER " + user);
  if (Is2xx(code)) return true;
  if (code >= 300 && code < 400) {
    code = Command(u"PASS " + password);
    if (Is2xx(code)) return true;
    if (code == 332 && !account.empty() && Is2xx(Command(u"ACCT " + account))) return true;
  }
  // Any refusal forgets the remembered password, so the next attempt prompts again, and drops the
  // connection.
  if (remembered) remembered->clear();
  Disconnect();
  return false;
}

void FtpSession::DetectDialect() {
  // A configured type from 1 to 4 is cast straight to ListingDialect and skips SYST. Any other
  // value detects the dialect and defaults to Unix.
  if (account_.serverType >= 1 && account_.serverType <= 4) {
    dialect_ = ListingDialect(account_.serverType);
    return;
  }
  dialect_ = ListingDialect::Unix;
  if (!Is2xx(Command(u"SYST")) || lastLine_.size() <= 3) return;
  // Skips the code and blank, so "215 Windows_NT" leaves "Windows_NT". The match is on the start
  // of the text and ignores ASCII case.
  const std::u16string system = Decode(lastLine_.substr(std::min<std::size_t>(4, lastLine_.size())));
  const auto starts = [&](std::u16string_view word) {
    return system.size() >= word.size() && EqualsNoCase(std::u16string_view(system).substr(0, word.size()), word);
  };
  if (starts(u"Windows_NT")) dialect_ = ListingDialect::Windows;
  else if (starts(u"VMS")) dialect_ = ListingDialect::Vms;
  else if (starts(u"DOS")) dialect_ = ListingDialect::Dos;
}

bool FtpSession::Connect() {
  BusyGuard busy(*this);
  if (!busy) return false;
  // SFTP accounts leave all of the FTP state below untouched.
  if (account_.sftp) return SftpConnect();
  CloseSockets();
  lastError_ = -1;
  lastReply_.clear();
  std::u16string host = account_.host, user = account_.login, password = account_.password, acct;
  std::u16string secondUser;
  int port = account_.port;
  const FirewallStyle style = account_.firewall;
  // With a firewall, the connection goes to the firewall host, and its port is used unless it is
  // -1.
  if (style != FirewallStyle::None) {
    host = account_.firewallHost;
    if (account_.firewallPort != -1) port = account_.firewallPort;
  }
  switch (style) {
    case FirewallStyle::None: break;
    // Logs in once as login@host. Connect skips the password step for this style, so pass keeps
    // account_.password unchanged.
    case FirewallStyle::UserNoLogon: user = account_.login + u"@" + account_.host; break;
    // Logs in to the firewall with its own name and password first, then as login@host with the
    // account's password in a second Login.
    case FirewallStyle::UserAfterLogon:
      user = account_.firewallLogin;
      password = account_.firewallPassword;
      secondUser = account_.login + u"@" + account_.host;
      break;
    // One login carries all: user "login@fwlogin@host", password "password@fwpassword".
    case FirewallStyle::UserRemoteAtFireAtHost:
      user = account_.login + u"@" + account_.firewallLogin + u"@" + account_.host;
      password = account_.password + u"@" + account_.firewallPassword;
      break;
  }
  // Only an empty name asked of the user ends the attempt. Without a firewall the name is kept in
  // the account, so a later Connect does not ask again.
  if (user.empty()) {
    const std::optional<std::u16string> name = prompts_->AskUserName();
    if (!name || name->empty()) return false;
    user = *name;
    if (style == FirewallStyle::None) account_.login = user;
  }
  std::u16string pass = password;
  // The firewall login in the UserAfterLogon style is never remembered; only the second login uses
  // sessionPassword2_.
  std::u16string* remembered = style == FirewallStyle::UserAfterLogon ? nullptr : &sessionPassword_;
  if (style != FirewallStyle::UserNoLogon && !GetPassword(user, password, remembered, pass)) return false;

  std::uint32_t ip = 0;
  int error = -1;
  std::string hostBytes;
  // The conversion result is not checked; the host text goes to Resolve as converted.
  Encode(host, hostBytes);
  if (!sockets_.Resolve(hostBytes, ip, error)) {
    Fail(error);
    return false;
  }
  // A port of zero or less means the default: the system's "ftp" service port, or 21 if that is
  // unknown.
  if (port <= 0) {
    port = sockets_.ServicePort("ftp");
    if (port <= 0) port = 21;
  }
  auto socket = sockets_.Connect({ip, std::uint16_t(port)}, error);
  if (!socket) {
    Fail(error);
    return false;
  }
  // Adopt takes the socket under the mutex and shuts it down at once if Abort came while Connect
  // was running.
  Adopt(&control_, std::move(socket));
  // Waits until the socket is writable as a sign that the connect finished, then requires a 2xx
  // greeting before any login command.
  if (!WaitFor(*control_, true) || !Is2xx(ReadReply())) {
    CloseSockets();
    return false;
  }
  if (!Login(user, pass, acct, remembered)) return false;
  if (style == FirewallStyle::UserAfterLogon) {
    std::u16string pass2;
    if (!GetPassword(secondUser, account_.password, &sessionPassword2_, pass2)) return false;
    if (!Login(secondUser, pass2, account_.firewallPassword, &sessionPassword2_)) return false;
  }
  DetectDialect();
  std::u16string pwd;
  // If PWD fails, current_ keeps its old value. The listing directory starts at whichever value
  // results.
  if (PrintWorkingDirectory(pwd)) current_ = pwd;
  listingDir_ = current_;
  // A PWD that lost the connection has already released control_, so this reports the connection's
  // real state.
  return control_ != nullptr;
}

// Sends a PWD as a cheap round trip. Any failure, or no connection, counts as not alive.
bool FtpSession::IsAlive() {
  if (account_.sftp) return SftpIsAlive();
  return control_ && Is2xx(Command(u"PWD"));
}

void FtpSession::Disconnect() {
  if (account_.sftp) return SftpDisconnect();
  if (control_ && !abort_.load()) {
    disconnecting_ = true;
    // options_ is saved whole and put back, so turning off the warning for QUIT does not change
    // what the user chose.
    const FtpOptions saved = options_;
    options_.timeoutWarning = false;  // a silent server is not worth a question on the way out
    Command(u"QUIT");
    options_ = saved;
    disconnecting_ = false;
  }
  CloseSockets();
}

// For SFTP this only reports the tracked current_, with no round trip.
bool FtpSession::PrintWorkingDirectory(std::u16string& path) {
  if (account_.sftp) {
    path = current_;
    return sftp_ != nullptr;
  }
  if (!Is2xx(Command(u"PWD"))) return false;
  const std::u16string reply = Decode(lastLine_);
  // The path is the text between the first two double quotes: '257 "/home/bob" is current' gives
  // /home/bob. A reply with fewer than two quotes fails.
  const std::size_t open = reply.find(u'"');
  const std::size_t close = open == std::u16string::npos ? open : reply.find(u'"', open + 1);
  if (close == std::u16string::npos) return false;
  // Paths longer than kMaxRemotePath are cut. Backslashes from DOS-style servers become slashes,
  // so JoinPath and LastComponent work on them.
  path = reply.substr(open + 1, std::min(close - open - 1, kMaxRemotePath));
  std::replace(path.begin(), path.end(), u'\\', u'/');
  return true;
}

// ---- directories and small operations

bool FtpSession::ChangeDirectory(std::u16string_view path) {
  // Runs under its own guard, and inside List it passes as a nested call on the same thread.
  BusyGuard busy(*this);
  if (!busy) return false;
  // A cached directory is entered without a server round trip: only current_ changes. Calls that
  // depend on the server's directory, such as LIST, then run wherever the server last was.
  if (options_.cacheDir) {
    for (const CachedDirectory& c : cache_)
      if (PathsEqual(c.path, path)) {
        current_ = path;
        return true;
      }
  }
  if (account_.sftp) return SftpChangeDirectory(path);
  // An empty path sends "CWD .".
  bool ok = Is2xx(Command(u"CWD " + std::u16string(path.empty() ? u"." : path)));
  // VMS servers may reject a whole Unix-style path. If the server answered at all (lastCode_ not
  // 0), the path is retried one component at a time. For "a/b" that is CWD a, then CWD b, and
  // empty components from doubled or leading slashes are skipped.
  if (!ok && dialect_ == ListingDialect::Vms && lastCode_ != 0) {
    ok = true;
    std::size_t start = 0;
    while (ok && start <= path.size()) {
      std::size_t end = path.find(u'/', start);
      if (end == std::u16string_view::npos) end = path.size();
      if (end > start) ok = Is2xx(Command(u"CWD " + std::u16string(path.substr(start, end - start))));
      start = end + 1;
    }
  }
  if (!ok) return false;
  std::u16string pwd;
  if (PrintWorkingDirectory(pwd)) current_ = pwd;
  return true;
}

// On VMS this enters each directory named before the last slash and returns the last part. For
// "dir/sub/f.txt" it sends CWD dir and CWD sub and leaves "f.txt". Other dialects get the path
// back whole with no commands.
bool FtpSession::CwdForVms(std::u16string_view path, std::u16string& last) {
  last = path;
  if (dialect_ != ListingDialect::Vms) return true;
  std::size_t start = 0, slash;
  while ((slash = path.find(u'/', start)) != std::u16string_view::npos) {
    if (slash > start && !Is2xx(Command(u"CWD " + std::u16string(path.substr(start, slash - start)))))
      return false;
    start = slash + 1;
  }
  last = path.substr(start);
  return true;
}

bool FtpSession::MakeDirectory(std::u16string_view path) {
  BusyGuard busy(*this);
  if (busy && account_.sftp) return SftpSimple(0, path);
  return busy && Is2xx(Command(u"MKD " + std::u16string(path)));
}

bool FtpSession::RemoveDirectory(std::u16string_view path) {
  BusyGuard busy(*this);
  if (busy && account_.sftp) return SftpSimple(1, path);
  return busy && Is2xx(Command(u"RMD " + std::u16string(path)));
}

bool FtpSession::Delete(std::u16string_view path) {
  BusyGuard busy(*this);
  if (busy && account_.sftp) return SftpSimple(2, path);
  return busy && Is2xx(Command(u"DELE " + std::u16string(path)));
}

bool FtpSession::ChangeMode(std::u16string_view path, std::u16string_view mode) {
  BusyGuard busy(*this);
  if (busy && account_.sftp) return SftpChangeMode(path, mode);
  return busy && Is2xx(Command(u"SITE CHMOD " + std::u16string(mode) + u" " + std::u16string(path)));
}

// Uses the attached interaction or, without one, the global UserInteraction. No is the default, so
// dismissing the question keeps the existing file.
bool FtpSession::AskReplace(std::u16string_view name) {
  MessageRequest q;
  q.id = ids::kReplaceFileQuestion;
  q.text = FormatString(LoadString(ids::kReplaceFileQuestion), {Utf16ToUtf8(name)});
  q.buttons = Buttons::YesNo;
  q.icon = Icon::Warning;
  q.defaultAnswer = Answer::No;
  Interaction& ui = interaction_ ? *interaction_ : UserInteraction();
  return ui.Show(q).answer == Answer::Yes;
}

// The RNTO target is checked first with a single-file LIST. When something is listed there, the
// user must agree to replace it.
bool FtpSession::Rename(std::u16string_view oldName, std::u16string_view newName) {
  BusyGuard busy(*this);
  if (!busy) return false;
  if (account_.sftp) return SftpRename(oldName, newName);
  std::vector<RemoteDirEntry> existing;
  if (List(newName, true, existing) && !existing.empty() && !AskReplace(newName)) return false;
  // Clears any error left by the probe LIST, for example a 550 for a name that does not exist yet,
  // so it is not reported for the rename.
  lastError_ = -1;
  lastReply_.clear();
  const int from = Command(u"RNFR " + std::u16string(oldName));
  // RNFR must get a 3xx (pending) reply before RNTO is sent. Any other code ends the rename
  // without RNTO.
  return from >= 300 && from < 400 && Is2xx(Command(u"RNTO " + std::u16string(newName)));
}

// Takes the first entry List kept for the path. For FTP that is the entry whose name matched what
// was asked.
bool FtpSession::RemoteTimeAndSize(std::u16string_view path, ListingDate& date, std::int64_t& size) {
  std::vector<RemoteDirEntry> entries;
  if (!List(path, true, entries) || entries.empty()) return false;
  date = entries[0].date;
  size = entries[0].size;
  return true;
}

// ---- data connections

bool FtpSession::OpenData(bool ascii, std::u16string_view command, DataChannel& channel) {
  // Opens the data connection and sends command. In active mode a listener on the control
  // connection's local address is set up before TYPE and PORT. In passive mode PASV gives the
  // port, the command is sent and then we connect. Either way the server's reply must be 1xx
  // before data flows.
  channel.passive = account_.passive;
  if (!control_) {
    Fail(ids::kSocketNotConnected);
    return false;
  }
  const SocketAddress local = control_->Local();
  if (!channel.passive) {
    int error = -1;
    auto listener = sockets_.Listen(local.ip, error);
    if (!listener) {
      Fail(error);
      return false;
    }
    std::lock_guard<std::mutex> lock(socketsMutex_);
    listener_ = std::move(listener);
    // The same abort check as Adopt, so a listener that arrives after Abort is shut down too.
    if (abort_.load()) listener_->Shutdown();
  }
  if (!Is2xx(Command(ascii ? u"TYPE A" : u"TYPE I"))) return false;
  if (!channel.passive) {
    const SocketAddress at = listener_->Local();
    char port[64];
    std::snprintf(port, sizeof port, "PORT %u,%u,%u,%u,%u,%u", at.ip >> 24, (at.ip >> 16) & 255, (at.ip >> 8) & 255,
                  at.ip & 255, at.port >> 8, at.port & 255);
    if (!Is2xx(Command(Utf8ToUtf16(port)))) return false;
  } else {
    if (!Is2xx(Command(u"PASV"))) return false;
    const std::size_t open = lastLine_.find('(');
    const std::size_t close = open == std::string::npos ? open : lastLine_.find(')', open);
    unsigned v[6];
    if (close == std::string::npos ||
        std::sscanf(lastLine_.c_str() + open, "(%u,%u,%u,%u,%u,%u)", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]) != 6 ||
        v[4] > 255 || v[5] > 255) {
      lastError_ = ids::kFtpReply501;
      lastReply_ = Decode(lastLine_);
      return false;
    }
    // The data goes to the server we talk to, whatever host the reply names:
    // a reply naming another host would make us a bounce for it.
    channel.to = {control_->Peer().ip, std::uint16_t(v[4] * 256 + v[5])};
  }
  if (!Send(command)) return false;
  if (channel.passive) {
    int error = -1;
    auto socket = sockets_.Connect(channel.to, error);
    if (!socket) {
      Fail(error);
      // The command was already sent, so its reply is read and dropped here. Without this, the
      // next command would receive this stale reply.
      ReadReply();  // the server's answer to the command, so the next reply is in step
      return false;
    }
    Adopt(&data_, std::move(socket));
    if (!WaitFor(*data_, true)) {
      std::lock_guard<std::mutex> lock(socketsMutex_);
      data_.reset();
      return false;
    }
  }
  // The server must answer with a 1xx (such as 150) to start the transfer. Any other code drops
  // the data sockets and leaves the reply's error set.
  const int code = ReadReply();
  if (!Is1xx(code)) {
    std::lock_guard<std::mutex> lock(socketsMutex_);
    data_.reset();
    listener_.reset();
    return false;
  }
  return channel.passive || AcceptData(channel);
}

bool FtpSession::AcceptData(DataChannel&) {
  const std::uint32_t server = control_->Peer().ip;
  // Accepts at most eight connections. One from any address other than the control peer is closed
  // when it goes out of scope at continue. After eight such connections the transfer fails as
  // refused.
  for (int attempts = 0; attempts < 8; ++attempts) {
    if (!WaitUntil([&](int ms) { return listener_->Wait(ms); }, [&] { return listener_->Error(); })) return false;
    auto socket = listener_->Accept();
    if (!socket) {
      Fail(listener_->Error());
      return false;
    }
    // Only the server may connect to our listener.
    if (socket->Peer().ip != server) continue;
    Adopt(&data_, std::move(socket));
    std::lock_guard<std::mutex> lock(socketsMutex_);
    listener_.reset();
    return true;
  }
  Fail(ids::kSocketRefused);
  return false;
}

// Closes the data side first. The server sends the final transfer reply (226 and the like) only
// after the data is done, so the reply is read after closing.
bool FtpSession::FinishData(DataChannel&, bool needReply) {
  {
    std::lock_guard<std::mutex> lock(socketsMutex_);
    data_.reset();
    listener_.reset();
  }
  return !needReply || Is2xx(ReadReply());
}

// ---- listings

bool FtpSession::ListRaw(std::u16string_view path, bool singleFile, std::string& bytes) {
  // A single file is listed by its path. A whole directory is listed as the current directory,
  // with "-la" added on Unix servers when hidden files are shown.
  std::u16string command = u"LIST";
  if (singleFile) {
    command += u" ";
    command += path;
  } else if (options_.showHidden && dialect_ == ListingDialect::Unix) {
    command += u" -la";
  }
  DataChannel channel;
  if (!OpenData(true, command, channel)) return false;
  char buf[4096];
  for (;;) {
    if (!WaitFor(*data_, false)) {
      CloseSockets();
      return false;
    }
    const std::int64_t n = data_->Receive(buf, sizeof buf);
    if (n < 0) {
      Fail(data_->Error());
      CloseSockets();
      return false;
    }
    if (n == 0) break;
    // A listing over kMaxListingBytes drops the whole connection rather than keeping a partial
    // listing.
    if (bytes.size() + std::size_t(n) > kMaxListingBytes) {
      CloseSockets();
      lastError_ = ids::kFtpListingFailed;
      return false;
    }
    bytes.append(buf, std::size_t(n));
  }
  return FinishData(channel, true);
}

// A cache hit returns the stored entries without any command unless refresh is set. refresh
// removes the entry, so the fresh listing is stored again at the back.
bool FtpSession::List(std::u16string_view path, bool singleFile, std::vector<RemoteDirEntry>& entries, bool refresh) {
  BusyGuard busy(*this);
  if (!busy) return false;
  if (options_.cacheDir && !singleFile) {
    const auto it = std::find_if(cache_.begin(), cache_.end(),
                                 [&](const CachedDirectory& c) { return PathsEqual(c.path, path); });
    if (it != cache_.end()) {
      if (!refresh) {
        std::rotate(it, it + 1, cache_.end());
        entries = cache_.back().entries;
        return true;
      }
      cache_.erase(it);
    }
  }
  if (account_.sftp) {
    if (!SftpList(path, singleFile, entries)) return false;
    if (options_.cacheDir && !singleFile) {
      if (cache_.size() >= kMaxCachedDirectories) cache_.erase(cache_.begin());
      cache_.push_back({std::u16string(path), entries});
    }
    return true;
  }
  // LIST without a path lists the server's current directory, so the directory is entered first.
  // current_ then holds the name that links are probed against.
  if (!singleFile && !ChangeDirectory(path)) return false;
  std::string bytes;
  if (!ListRaw(path, singleFile, bytes)) return false;
  entries = ParseListing(Decode(bytes), dialect_, clock_(), !singleFile);
  if (singleFile) {
    // Servers name the entry as asked or by its last component, and some
    // list a link's target beside it: keep the one that was asked for.
    const auto asked = std::find_if(entries.begin(), entries.end(), [&](const RemoteDirEntry& e) {
      // Example: asked "/pub/a.txt", a server may name the entry "/pub/a.txt" or "a.txt". Either
      // matches, and the kept entry is renamed "a.txt" with index 0. No match gives an empty
      // result that still counts as success.
      return e.name == path || e.name == LastComponent(path);
    });
    std::vector<RemoteDirEntry> one;
    if (asked != entries.end()) {
      one.push_back(std::move(*asked));
      one[0].name = LastComponent(path);
      one[0].index = 0;
    }
    entries = std::move(one);
    return true;
  }
  const std::u16string listed = current_;
  bool probed = false;
  // Each link is probed with a CWD into it: success marks it as a directory. Every probe may move
  // the server away from the listed directory.
  for (RemoteDirEntry& e : entries) {
    if (!e.IsLink()) continue;
    probed = true;
    if (Is2xx(Command(u"CWD " + JoinPath(listed, e.name)))) e.linkedDirectory = true;
  }
  if (probed) {
    // Goes back to the listed directory after the probes and clears errors left by failed probes,
    // which only mean "not a directory".
    Command(u"CWD " + listed);
    lastError_ = -1;
    lastReply_.clear();
  }
  listingDir_ = listed;
  if (options_.cacheDir) {
    if (cache_.size() >= kMaxCachedDirectories) cache_.erase(cache_.begin());
    cache_.push_back({std::u16string(path), entries});
  }
  return true;
}

// ---- transfers

bool FtpSession::Download(std::u16string_view remote, const std::string& localPath, bool ascii, std::int64_t* size,
                          bool* sizeKnown) {
  // The order is VMS directory steps, RETR on a data channel, then the local file. Each block
  // received is written, reported to progress_ and counted against downloadLimit_.
  BusyGuard busy(*this);
  if (!busy) return false;
  if (sizeKnown) *sizeKnown = false;
  if (account_.sftp) return SftpDownload(remote, localPath, size, sizeKnown);
  std::u16string name;
  if (!CwdForVms(remote, name)) return false;
  DataChannel channel;
  if (!OpenData(ascii, u"RETR " + name, channel)) return false;
  std::int64_t announced = 0;
  // The size is taken from the 150 reply that OpenData read last, if it announces one.
  if (AnnouncedSize(lastLine_, announced)) {
    if (size) *size = announced;
    if (sizeKnown) *sizeKnown = true;
  }
  std::FILE* out = std::fopen(localPath.c_str(), "wb");
  if (!out) {
    lastError_ = -1;
    lastReply_ = Utf8ToUtf16(localPath + ": " + std::strerror(errno));
    CloseSockets();
    return false;
  }
  std::vector<char> buf(kBlock);
  // The first Receive asks for 1024 bytes. After any block is written it becomes 65536 for the
  // rest of the transfer.
  std::size_t block = kFirstBlock;
  bool ok = true;
  std::int64_t received = 0;
  for (;;) {
    if (abort_.load() || !WaitFor(*data_, false)) {
      ok = false;
      break;
    }
    const std::int64_t n = data_->Receive(buf.data(), block);
    if (n < 0) {
      Fail(data_->Error());
      ok = false;
      break;
    }
    if (n == 0) break;
    if (std::fwrite(buf.data(), 1, std::size_t(n), out) != std::size_t(n)) {
      lastError_ = -1;
      lastReply_ = Utf8ToUtf16(localPath + ": " + std::strerror(errno));
      ok = false;
      break;
    }
    if (progress_) progress_(kFtpProgressDownload, n);
    received += n;
    // The limit is checked after the block is written, so the local file may hold up to one block
    // past downloadLimit_ when the download fails with kFileTooLarge.
    if (downloadLimit_ > 0 && received > downloadLimit_) {
      lastError_ = ids::kFileTooLarge;
      lastReply_.clear();
      ok = false;
      break;
    }
    block = kBlock;
  }
  // A close error counts only if the transfer had succeeded, so an earlier and more specific error
  // is not overwritten.
  if (std::fclose(out) != 0 && ok) {
    lastError_ = -1;
    lastReply_ = Utf8ToUtf16(localPath + ": " + std::strerror(errno));
    ok = false;
  }
  if (!ok) {
    // Whatever failure was recorded, an abort is reported as kSocketInterrupted. CloseSockets ends
    // the control connection too, since its reply stream is no longer in step.
    if (abort_.load()) lastError_ = ids::kSocketInterrupted;
    CloseSockets();
    return false;
  }
  return FinishData(channel, true);
}

// The local file is opened before any command, so a missing file costs no round trip.
bool FtpSession::Upload(const std::string& localPath, std::u16string_view remote, bool ascii) {
  BusyGuard busy(*this);
  if (!busy) return false;
  if (account_.sftp) return SftpUpload(localPath, remote);
  std::FILE* in = std::fopen(localPath.c_str(), "rb");
  if (!in) {
    lastError_ = -1;
    lastReply_ = Utf8ToUtf16(localPath + ": " + std::strerror(errno));
    return false;
  }
  std::u16string name;
  DataChannel channel;
  if (!CwdForVms(remote, name) || !OpenData(ascii, u"STOR " + name, channel)) {
    std::fclose(in);
    return false;
  }
  std::vector<char> buf(kBlock);
  std::size_t block = kFirstBlock;
  bool sent = true, complete = false;
  for (;;) {
    if (abort_.load()) {
      sent = false;
      break;
    }
    const std::size_t n = std::fread(buf.data(), 1, block, in);
    if (n > 0) {
      if (!SendAll(*data_, buf.data(), n)) {
        sent = false;
        break;
      }
      if (progress_) progress_(kFtpProgressUpload, std::int64_t(n));
    }
    // A short read means end of file or a read error. Only the absence of a read error marks the
    // upload complete.
    if (n < block) {
      complete = !std::ferror(in);
      break;
    }
    block = kBlock;
  }
  std::fclose(in);
  if (!sent) {
    if (abort_.load()) lastError_ = ids::kSocketInterrupted;
    CloseSockets();
    return false;
  }
  // The end of the data: the server sees it and closes its side, so nothing
  // queued is lost when our socket closes.
  data_->FinishSending();
  char drain[256];
  // Reads and drops anything the server sends until it closes its side, times out or fails.
  while (WaitFor(*data_, false) && data_->Receive(drain, sizeof drain) > 0) {
  }
  // The final reply is read even for an incomplete upload, so the control connection stays in step
  // for the next command.
  const bool replied = FinishData(channel, true);
  if (!complete) {
    lastError_ = -1;
    lastReply_ = Utf8ToUtf16(localPath + ": " + std::strerror(EIO));
    return false;
  }
  return replied;
}

// ---- reports

std::string FtpSession::ErrorText(unsigned messageId) const {
  // Builds the report as the message text, a blank line, the text for lastError_ when it is above
  // zero, then the server's reply or the local error text.
  std::string text(LoadString(messageId));
  text += "\n\n";
  if (lastError_ > 0) {
    text += LoadString(unsigned(lastError_));
    text += "\n";
  }
  text += Utf16ToUtf8(lastReply_);
  return text;
}

void FtpSession::ReportError(unsigned messageId) {
  Interaction& ui = interaction_ ? *interaction_ : UserInteraction();
  ui.Message(messageId, ErrorText(messageId), Buttons::Ok, Icon::Stop);
  // The reply text is cleared once shown, so a later report with no new reply does not repeat it.
  lastReply_.clear();
}

}  // namespace kastrell
