/*
 * Sets up the login for the ssh and sftp subcommands. TakeSshLoginOption fills an SshLoginOptions
 * from argv. The SshLogin constructor wires the known hosts from the user values, a fixed answer
 * policy for host key questions, the sockets and the transport. Open then reads the password, runs
 * the login up to the sftp version exchange and reports to standard error.
 */
#include "cli/SshLogin.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "app/UserValues.h"
#include "cli/LoadOptions.h"
#include "platform/StringIds.h"
#include "platform/Utf.h"
#include "platform/posix/PosixPlatform.h"

namespace kastrell::cli {

namespace {

// The known hosts live in the per-user values, as in the editor.
UserValues& Values() {
  // The path is set again on each call, before the shared user values are handed out, so the known
  // hosts are read from the default per-user file.
  AppUserValues().SetPath(UserValues::DefaultPath(ProcessPlatform().system));
  return AppUserValues();
}

// A new host key is accepted only with --accept-new-host-key. A changed host key is always
// refused, whatever the options say.
AnswerPolicy HostKeyAnswers(bool acceptNew) {
  AnswerPolicy policy;
  policy.AddAnswer(ids::kSshNewHostQuestion, acceptNew ? Answer::Yes : Answer::No);
  policy.AddAnswer(ids::kSshHostKeyChangedQuestion, Answer::No);
  return policy;
}

}  // namespace

OptionTaken TakeSshLoginOption(int argc, char** argv, int& i, SshLoginOptions& login, std::string& why) {
  const std::string_view a = argv[i];
  // Moves i onto the value only when one follows. A missing value yields nullptr, and i stays on
  // the option.
  const auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
  if (a == "--accept-new-host-key") {
    login.acceptNewHostKey = true;
  } else if (a == "--password-env") {
    const char* v = value();
    if (!v || !*v) return why = "--password-env needs a variable name", OptionTaken::Bad;
    login.passwordEnv = v;
  } else if (a == "--password-file") {
    const char* v = value();
    if (!v) return why = "--password-file needs a file", OptionTaken::Bad;
    login.passwordFile = v;
  } else if (a == "--wait") {
    const char* v = value();
    long n = 0;
    if (!v || !ParseInt(v, 1, 3600, n)) return why = "--wait must be 1 to 3600 seconds", OptionTaken::Bad;
    // Seconds become milliseconds: --wait 30 gives waitMs 30000. The 3600 bound keeps the product
    // well inside an int.
    login.options.waitMs = int(n) * 1000;
  } else if (a == "--password") {
    why = "a password on the command line is refused; use --password-env or --password-file";
    return OptionTaken::Bad;
  } else {
    return OptionTaken::No;
  }
  return OptionTaken::Yes;
}

// Members are built in declaration order, and ssh_ is declared last, so the sockets, answers,
// prompts and known hosts it refers to already exist. login_ only refers to the caller's options,
// which must outlive this object.
SshLogin::SshLogin(const SshLoginOptions& login)
    : login_(login),
      knownHosts_(Values()),
      interaction_(HostKeyAnswers(login.acceptNewHostKey)),
      ssh_(sockets_, interaction_, prompts_, knownHosts_, login.options) {}

bool SshLogin::Open(const RemoteUrl& url, const char* command, std::uint32_t& sftpVersion) {
  std::string password;
  // A password file takes precedence over the environment variable. With neither, the password is
  // empty.
  if (!login_.passwordFile.empty()) {
    std::ifstream in(login_.passwordFile, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "kastrell-cli %s: %s: %s\n", command, login_.passwordFile.c_str(), std::strerror(errno));
      return false;
    }
    std::getline(in, password);
    // Only the first line counts, without a trailing CR, so a file saved with CRLF line breaks
    // still gives the bare password.
    if (!password.empty() && password.back() == '\r') password.pop_back();
  } else if (const char* env = std::getenv(login_.passwordEnv.c_str())) {
    password = env;
  }
  std::u16string password16 = Utf8ToUtf16(password);
  // The UTF-8 copy is blanked as soon as it has been converted. The UTF-16 copy is blanked once
  // the login steps have run.
  std::fill(password.begin(), password.end(), '\0');
  // The steps short-circuit: a failed connect skips the channel, the subsystem and the version
  // exchange.
  const bool ok = ssh_.Connect(Utf8ToUtf16(url.host), url.port, Utf8ToUtf16(url.user), password16) &&
                  ssh_.OpenChannel() && ssh_.StartSubsystem("sftp") && ssh_.SftpVersion(sftpVersion);
  std::fill(password16.begin(), password16.end(), u'\0');
  // The questions asked, so that a refused key shows its fingerprint.
  for (const PolicyInteraction::Entry& e : interaction_.Report())
    std::fprintf(stderr, "kastrell-cli %s: %s\n", command, e.request.text.c_str());
  // The questions are printed whether or not the login succeeded. Only a failure prints a reason
  // and disconnects.
  if (!ok) {
    // A negative LastError means the transport holds no error text, so a generic reason is printed
    // instead.
    const std::string text = ssh_.LastError() >= 0 ? ssh_.ErrorText() : std::string("the exchange failed");
    std::fprintf(stderr, "kastrell-cli %s: %s\n", command, text.c_str());
    ssh_.Disconnect();
  }
  return ok;
}

}  // namespace kastrell::cli
