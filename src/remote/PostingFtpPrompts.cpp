/*
 * Each prompt is forwarded to user_ through AskOnInterfaceThread with the loop and the cancel
 * flag. The last argument is the answer given when no real one arrives: nullopt for the name and
 * password, and WaitAnswer::Cancel for the wait question.
 */
#include "remote/PostingFtpPrompts.h"

#include "platform/PostedAnswer.h"

namespace kastrell {

std::optional<std::u16string> PostingFtpPrompts::AskUserName() {
  return AskOnInterfaceThread<std::optional<std::u16string>>(
      loop_, cancel_, [this] { return user_.AskUserName(); }, std::nullopt);
}

std::optional<PasswordAnswer> PostingFtpPrompts::AskPassword(bool rememberChecked) {
  return AskOnInterfaceThread<std::optional<PasswordAnswer>>(
      loop_, cancel_, [this, rememberChecked] { return user_.AskPassword(rememberChecked); }, std::nullopt);
}

WaitAnswer PostingFtpPrompts::NotResponding(int waitSeconds) {
  return AskOnInterfaceThread<WaitAnswer>(
      loop_, cancel_, [this, waitSeconds] { return user_.NotResponding(waitSeconds); }, WaitAnswer::Cancel);
}

}  // namespace kastrell
