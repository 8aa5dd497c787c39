// What a session must ask the user while it connects or waits: the user
// name, a password and whether to go on waiting for a silent server. Asked
// on the interface thread; a worker posts them there (PostingFtpPrompts).
#pragma once
#include <optional>
#include <string>

namespace kastrell {

struct PasswordAnswer {
  std::u16string password;
  bool remember = false;  // "为该会话保存密码": keep it for this run
};

enum class WaitAnswer { Retry, Cancel, StopWarning };

class FtpPrompts {
 public:
  virtual ~FtpPrompts() = default;
  // 21650/21651; nullopt: cancelled.
  virtual std::optional<std::u16string> AskUserName() = 0;
  // Dialog 268; rememberChecked is the box's state of the last prompt;
  // nullopt: Skip (no password is sent).
  virtual std::optional<PasswordAnswer> AskPassword(bool rememberChecked) = 0;
  // Dialog 306 after the server was silent for waitSeconds.
  virtual WaitAnswer NotResponding(int waitSeconds) = 0;
};

// Answers without a user: no name, no password, Cancel to a silent server.
class NoFtpPrompts final : public FtpPrompts {
 public:
  std::optional<std::u16string> AskUserName() override { return std::nullopt; }
  std::optional<PasswordAnswer> AskPassword(bool) override { return std::nullopt; }
  WaitAnswer NotResponding(int) override { return WaitAnswer::Cancel; }
};

}  // namespace kastrell
