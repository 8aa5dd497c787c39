// The command line of kastrell-cli: the standard streams made safe, the
// process platform installed, the subcommand run, and a shortage of memory
// anywhere in it turned into the out-of-memory message and its exit status.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <new>
#include <string_view>

#include "cli/Commands.h"
#include "cli/LoadOptions.h"
#include "cli/MatchCommand.h"
#include "cli/Output.h"
#include "platform/PlatformInteraction.h"
#include "platform/StringIds.h"
#include "platform/Strings.h"
#include "platform/posix/PosixPlatform.h"
#include "text/FileErrors.h"

namespace kastrell::cli {

namespace {

constexpr const char* kUsage =
    "usage: kastrell-cli [--version] [--help] COMMAND [ARGS]\n"
    "\n"
    "Commands (each takes --help, and -- to end its options):\n"
    "  decode [options] FILE   print the text as the editor loads it (UTF-8, lines joined by LF)\n"
    "  info [options] FILE     print the encoding, line style and line count as JSON\n"
    "  match [-i] [--replace TEMPLATE] [--pattern-file FILE | PATTERN] [FILE]   run a regular expression\n"
    "  convert --encoding N --line-style 0|1|2 [--bom 0|1] [--lossy] IN OUT\n"
    "                          load IN as the editor does and save it as OUT\n"
    "  type [--first-line TEXT] PATH...   print the file type of each path (index, description)\n"
    "  syntax FILE.stx         print a syntax file as the editor parses it, as JSON\n"
    "  highlight [--type NAME|INDEX] [--format runs|html] FILE\n"
    "                          print the colour runs of every line, or the file as coloured HTML\n"
    "  replace [-r] [-c] [-w] [options] PATTERN REPLACEMENT FILE\n"
    "                          Replace All over the file as the editor does it; print the result\n"
    "  transform OP [options] FILE   sort, reformat, align or convert tabs over the file; print the result\n"
    "  functions [options] FILE      print the function list of the file (line, text)\n"
    "  spell [--lang us|uk] [--html] FILE   print each word the spell check does not accept\n"
    "  ftp ls|get|put [options] ...   list, download or upload over FTP\n"
    "  listing --dialect 1-4 FILE     print the entries of a saved FTP directory listing\n"
    "  ssh probe [options] sftp://USER@HOST[:PORT]   connect over SSH, print what was negotiated\n"
    "  find [-r] [-c] [-w] [-s] [--duplicates] [--types LIST] [--exclude LIST] TEXT FOLDER\n"
    "                          find in files over the folder; print the output window's lines\n"
    "  html encode|decode|strip [--html|--text] FILE   the HTML conversions over the file; print the result\n"
    "\n"
    "Options:\n"
    "  --version   print the version and exit\n"
    "  --help      print this help and exit\n"
    "\n"
    "Environment:\n"
    "  KASTRELL_ACP   the system ANSI code page (default: from the locale); UTF-16 and numbers\n"
    "                 without a converter are refused\n"
    "\n"
    "Exit status:\n"
    "  0   done (match, replace, find: something matched)\n"
    "  1   a file could not be read or written, or the output could not be written\n"
    "      (match, replace, find: nothing matched)\n"
    "  2   a wrong command line, not enough memory (after the message on standard error),\n"
    "      or any other error of match, replace and find\n";

// A closed standard stream would lend its number to the next file opened,
// and output or messages meant for it would land in that file (a save's
// temporary copy, say). Each closed one is held by /dev/null, opened the
// other way round, so that using it still fails as with the stream closed.
void HoldClosedStandardStreams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int held = ::open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
    if (held >= 0 && held != fd) {
      ::dup2(held, fd);
      ::close(held);
    }
  }
}

// The out-of-memory message once a shortage has unwound the command; should
// even the few bytes of the message be lacking, the table's text goes out as
// it stands.
void ReportShortage() {
  try {
    ReportOutOfMemory(UserInteraction());
  } catch (const std::bad_alloc&) {
    const std::string_view text = LoadString(ids::kOutOfMemory);
    std::fprintf(stderr, "%.*s\n", int(text.size()), text.data());
  }
}

int Dispatch(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "kastrell-cli: no COMMAND given\n\n%s", kUsage);
    return 2;
  }
  std::string_view command = argv[1];
  if (command == "--version") {
    PrintOutput("kastrell-cli %s\n", KASTRELL_VERSION);
    return FinishOutput("--version") ? 0 : 1;
  }
  if (command == "--help" || command == "-h") {
    PrintOutput("%s\n%s\n%s\n%s\n%s\n%s\n%s\n%s\n%s\n%s\n%s\n%s\n%s\n%s\n"
                "Options of decode, info, convert, highlight, replace, transform, functions, spell and html:\n%s",
                kUsage, kDecodeUsage, kInfoUsage, kMatchUsage, kConvertUsage, kTypeUsage, kSyntaxUsage,
                kHighlightUsage, kReplaceUsage, kTransformUsage, kFunctionsUsage, kSpellUsage, kFindUsage,
                kHtmlUsage, kLoadOptionsHelp);
    return FinishOutput("--help") ? 0 : 1;
  }
  if (command == "decode") return RunDecode(argc - 2, argv + 2);
  if (command == "info") return RunInfo(argc - 2, argv + 2);
  if (command == "match") return RunMatchCommand(argc - 2, argv + 2);
  if (command == "convert") return RunConvert(argc - 2, argv + 2);
  if (command == "type") return RunType(argc - 2, argv + 2);
  if (command == "syntax") return RunSyntax(argc - 2, argv + 2);
  if (command == "highlight") return RunHighlight(argc - 2, argv + 2);
  if (command == "replace") return RunReplace(argc - 2, argv + 2);
  if (command == "transform") return RunTransform(argc - 2, argv + 2);
  if (command == "functions") return RunFunctions(argc - 2, argv + 2);
  if (command == "spell") return RunSpell(argc - 2, argv + 2);
  if (command == "ftp") return RunFtp(argc - 2, argv + 2);
  if (command == "listing") return RunListing(argc - 2, argv + 2);
  if (command == "find") return RunFind(argc - 2, argv + 2);
  if (command == "html") return RunHtml(argc - 2, argv + 2);
  if (command == "ssh") return RunSsh(argc - 2, argv + 2);
  if (command == "sftp") return RunSftp(argc - 2, argv + 2);
  std::fprintf(stderr, "kastrell-cli: unknown command '%s'\n\n%s", argv[1], kUsage);
  return 2;
}

}  // namespace

int RunCli(int argc, char** argv) {
  HoldClosedStandardStreams();
  // Past a file-size limit a write fails with EFBIG ("File too large") and
  // is reported, instead of the signal ending the process.
  std::signal(SIGXFSZ, SIG_IGN);
  // Before any platform reads it: an impossible ANSI code page is refused, not ignored.
  if (!CheckAnsiCodePageEnvironment()) return 2;
  ScopedPlatform installed(ProcessPlatform().platform);
  // The commands report shortages they meet by return value themselves;
  // one thrown by an allocation anywhere in them ends here.
  try {
    return ExitStatus(Dispatch(argc, argv));
  } catch (const std::bad_alloc&) {
    ReportShortage();
    return kOutOfMemoryExit;
  }
}

}  // namespace kastrell::cli
