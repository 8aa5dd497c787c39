// The options shared by the subcommands that load a file as the editor does,
// and the non-interactive answers to the loading questions.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "platform/posix/PosixPlatform.h"
#include "text/FileLoader.h"

namespace kastrell::cli {

struct LoadOptions {
  std::int32_t encoding = 0;  // --encoding: the per-open override (0: detect)
  std::optional<int> acp;     // --acp: the system ANSI code page
  LoadSettings settings;      // --default-encoding, --pc-format, --check-crlf
  // --invalid: the answer to "characters may be lost": "no" (decode with
  // replacement characters), "cancel", or a code page number (choose that
  // encoding instead). Empty: the command's default.
  std::string invalid;
  bool repair = false;        // --repair: answer Yes to the line-break question
  bool bigFile = true;        // --no-big-file: answer No to the memory question
  bool help = false;           // --help or -h
  std::vector<std::string> files;
};

// A whole decimal number from lo to hi.
bool ParseInt(const char* s, long lo, long hi, long& v);

// Parses argv[0..argc); prints an error and returns false on a bad option.
// "--" ends the options: everything after it is a file.
bool ParseLoadOptions(int argc, char** argv, LoadOptions& out, const char* command);

// Refuses a KASTRELL_ACP that cannot be the ANSI code page; false after the message.
bool CheckAnsiCodePageEnvironment();

// The platform of the process: real files, questions answered on the
// console, the code page and answers of the options. RunCli installs it; every
// message of a command goes through its boxes.
PosixPlatform& ProcessPlatform();

// The exit status of every subcommand that ran out of memory, after the
// out-of-memory message (24449) on standard error.
inline constexpr int kOutOfMemoryExit = 2;
// Whether the out-of-memory message was shown: the operation it interrupted
// did not complete, whatever the command made of it.
bool OutOfMemoryShown();
// status, or kOutOfMemoryExit once the out-of-memory message was shown.
int ExitStatus(int status);
// The option summary for usage texts.
extern const char* const kLoadOptionsHelp;

// Sets the INI and syntax directories as the editor would find them, without
// creating anything (the file types and syntax files are read from there).
void FindDirectories(PosixPlatform& posix);

// Installs the code page and the answers on the platform; the returned
// environment refers to chooser, which must outlive the loads.
class FixedChooser final : public EncodingChooser {
 public:
  std::optional<CodePage> chosen;
  std::optional<CodePage> ChooseEncoding(CodePage) override { return chosen; }
};
LoadEnvironment ApplyLoadOptions(const LoadOptions& options, PosixPlatform& platform, FixedChooser& chooser);

// The load environment of one subcommand: sets the options' code page and
// answers on the process platform.
class LoadSession {
 public:
  explicit LoadSession(const LoadOptions& options)
      : posix(ProcessPlatform()), env_(ApplyLoadOptions(options, posix, chooser_)), encoding_(options.encoding) {}
  // Loads path into doc as the editor does, with the --encoding override.
  bool Load(CMyEditDoc& doc, const std::string& path) {
    LoadEnvironment env = env_;
    env.encoding = CodePage(encoding_);
    return LoadFile(doc, path, path, env);
  }
  const LoadEnvironment& Environment() const { return env_; }

  PosixPlatform& posix;

 private:
  FixedChooser chooser_;
  LoadEnvironment env_;
  std::int32_t encoding_;
};

}  // namespace kastrell::cli
