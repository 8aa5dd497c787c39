// The SFTP connection of a session (internal to FtpSession): the SSH
// transport, the channel over it and the SFTP client. The transport asks its
// questions (host keys, the silent server) through the session's current
// interaction and prompts, so a worker's posting stand-ins answer them.
#pragma once
#include "platform/Interaction.h"
#include "remote/FtpSession.h"
#include "remote/SftpClient.h"
#include "remote/SftpOverSsh.h"
#include "remote/SshTransport.h"

namespace kastrell {

struct FtpSession::SftpLink {
  // Hands each call to whoever answers for the session now.
  class Asker final : public Interaction, public FtpPrompts {
   public:
    explicit Asker(FtpSession& s) : s_(s) {}
    MessageResult Show(const MessageRequest& r) override { return Ui().Show(r); }
    void Beep(BeepKind kind) override { Ui().Beep(kind); }
    void StatusText(const std::string& text) override { Ui().StatusText(text); }
    void Progress(const std::string& text, int percent) override { Ui().Progress(text, percent); }
    void ProgressDone() override { Ui().ProgressDone(); }
    void UnexpectedError(std::string_view text) override { Ui().UnexpectedError(text); }
    std::optional<std::u16string> AskUserName() override { return s_.prompts_->AskUserName(); }
    std::optional<PasswordAnswer> AskPassword(bool checked) override { return s_.prompts_->AskPassword(checked); }
    WaitAnswer NotResponding(int seconds) override { return s_.prompts_->NotResponding(seconds); }

   private:
    Interaction& Ui();
    FtpSession& s_;
  };

  SftpLink(FtpSession& s, SshKnownHosts& hosts)
      : asker(s), ssh(s.sockets_, asker, asker, hosts, s.options_), channel(ssh), client(channel, s.account_.utf8) {}
  void Abort() {
    ssh.Abort();
    client.Abort();
  }

  Asker asker;
  SshTransport ssh;
  SftpOverSsh channel;
  SftpClient client;
};

}  // namespace kastrell
