/*
 * Builds and holds one session per account and turns the global options into session options.
 * Rebuild disconnects and drops every old session before making new ones. A stop-warning request
 * from any one session turns the warning off in all of them and then tells the owner.
 */
#include "remote/FtpSessions.h"

#include "app/GlobalOptions.h"

namespace kastrell {

FtpOptions FtpOptionsFrom(const GlobalOptions& options) {
  FtpOptions o;
  o.timeoutWarning = options.timeout;
  o.cacheDir = options.cacheDir;
  o.showHidden = options.showHidden;
  return o;
}

void FtpSessions::Rebuild(const std::vector<FtpAccount>& accounts, const FtpOptions& options) {
  DisconnectAll();
  sessions_.clear();
  for (const FtpAccount& account : accounts) {
    auto session = std::make_unique<FtpSession>(sockets_, account, options);
    session->OnWarningStopped([this] { StopWarnings(); });
    sessions_.push_back(std::move(session));
  }
}

FtpSession* FtpSessions::Session(int account) {
  // A negative or too-large number gives null, so Finished does nothing for an unknown account.
  return account >= 0 && account < Count() ? sessions_[std::size_t(account)].get() : nullptr;
}

void FtpSessions::Finished(int account, bool disconnectAfter) {
  if (FtpSession* s = Session(account); s && disconnectAfter) s->Disconnect();
}

void FtpSessions::DisconnectAll() {
  for (auto& s : sessions_) s->Disconnect();
}

void FtpSessions::StopWarnings() {
  for (auto& s : sessions_) {
    FtpOptions o = s->Options();
    o.timeoutWarning = false;
    s->SetOptions(o);
  }
  if (warningStopped_) warningStopped_();
}

}  // namespace kastrell
