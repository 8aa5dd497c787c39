/*
 * Parses the load options shared by the subcommands into a LoadOptions, refusing code pages the
 * platform cannot use, and turns them into a load environment. ApplyLoadOptions installs the ANSI
 * code page and canned answers on the single process platform's console boxes and points the
 * environment at a FixedChooser. That chooser must outlive every load made with the environment.
 * ParseLoadOptions runs first, then ApplyLoadOptions (LoadSession's constructor calls it) before
 * any load. Afterwards ExitStatus reads the same boxes to see whether the out-of-memory message
 * was shown.
 */
#include "cli/LoadOptions.h"

#include <cstdio>
#include <cstdlib>

#include "platform/StringIds.h"
#include "platform/Strings.h"
#include "platform/posix/IcuCodePages.h"
#include "platform/posix/PosixPlatform.h"
#include "text/Encoding.h"

namespace kastrell::cli {

const char* const kLoadOptionsHelp =
    "  --encoding N          decode with code page N (1200/1201 UTF-16, 65001 UTF-8) instead of detecting\n"
    "  --acp N               the system ANSI code page (default: KASTRELL_ACP or the locale)\n"
    "  --default-encoding N  the \"Encoding\" setting: code page for undetected files (default 0, ANSI)\n"
    "  --pc-format N         the \"PC format\" setting: style of text without breaks (0 UNIX, 1 PC, 2 MAC)\n"
    "  --check-crlf          the \"Check invalid CR/LF\" setting: ask about mixed line breaks\n"
    "  --repair              answer Yes to that question (repair to CR LF); the default is No\n"
    "  --invalid no|cancel|N answer to \"characters may be lost\": decode with replacement characters\n"
    "                        (no, the default of decode and info), fail (cancel, the default of\n"
    "                        convert without --lossy), or decode with code page N\n"
    "  --no-big-file         answer No to the low-memory question (the default is Yes)\n"
    "  --help, -h            print the usage of the command\n"
    "  --                    end of the options: every later argument is a file\n"
    "Questions are answered as above; their text goes to standard error.\n";

// strtol in base 10 must consume the whole string, and the value must lie in [lo, hi]. "" and
// "12x" fail, and "-3" fails when lo is 0. An overflowing number comes back as LONG_MAX and so
// fails any smaller hi. v is written even when the result is false.
bool ParseInt(const char* s, long lo, long hi, long& v) {
  char* end = nullptr;
  v = std::strtol(s, &end, 10);
  return end != s && *end == 0 && v >= lo && v <= hi;
}

bool ParseLoadOptions(int argc, char** argv, LoadOptions& out, const char* command) {
  for (int i = 0; i < argc; ++i) {
    std::string a = argv[i];
    // Reads the argument after the option as a number in range and consumes it only on success.
    // The error message quotes the bad value when there is one, or leaves it out when the option
    // was the last argument.
    auto value = [&](long lo, long hi, long& v) {
      if (i + 1 >= argc || !ParseInt(argv[i + 1], lo, hi, v)) {
        std::fprintf(stderr, "kastrell-cli %s: %s needs a number from %ld to %ld%s%s%s\n", command, a.c_str(), lo,
                     hi, i + 1 < argc ? " (got '" : "", i + 1 < argc ? argv[i + 1] : "", i + 1 < argc ? "')" : "");
        return false;
      }
      ++i;
      return true;
    };
    // Code pages share the range 0 to 99999. A 0 for a non-ANSI option means "no choice" and skips
    // the refusal check, while --acp checks every value, passed as text as it would come from
    // KASTRELL_ACP. An empty refusal text means the page is accepted.
    auto codePage = [&](bool ansi, long& v) {
      if (!value(0, 99999, v)) return false;
      if (v == 0 && !ansi) return true;  // 0: the ANSI code page, or no choice
      std::string why = ansi ? AnsiCodePageRefusal(std::to_string(v)) : CodePageRefusal(v);
      if (why.empty()) return true;
      std::fprintf(stderr, "kastrell-cli %s: %s %ld: %s\n", command, a.c_str(), v, why.c_str());
      return false;
    };
    long v = 0;
    if (a == "--") {
      // The "--" itself is not a file. Every argument after it is, even one starting with '-'.
      for (++i; i < argc; ++i) out.files.push_back(argv[i]);
      break;
    } else if (a == "--help" || a == "-h") {
      out.help = true;
    } else if (a == "--encoding") {
      if (!codePage(false, v)) return false;
      out.encoding = std::int32_t(v);
    } else if (a == "--acp") {
      if (!codePage(true, v)) return false;
      out.acp = int(v);
    } else if (a == "--default-encoding") {
      if (!codePage(false, v)) return false;
      out.settings.encoding = std::int32_t(v);
    } else if (a == "--pc-format") {
      if (!value(0, 2, v)) return false;
      out.settings.pcFormat = static_cast<LineStyle>(v);
    } else if (a == "--check-crlf") {
      out.settings.checkInvalidCrLf = true;
    } else if (a == "--repair") {
      out.repair = true;
    } else if (a == "--no-big-file") {
      out.bigFile = false;
    } else if (a == "--invalid") {
      // A trailing --invalid with no value becomes "", which fails the check below and is reported
      // as got ''.
      out.invalid = i + 1 < argc ? argv[++i] : "";
      if (out.invalid != "no" && out.invalid != "cancel" && !ParseInt(out.invalid.c_str(), 0, 99999, v)) {
        std::fprintf(stderr, "kastrell-cli %s: --invalid needs no, cancel or a code page (got '%s')\n", command,
                     out.invalid.c_str());
        return false;
      }
      // v holds the number ParseInt read just above. 0 is accepted without a refusal check, like
      // --encoding 0.
      if (out.invalid != "no" && out.invalid != "cancel" && v != 0 && !CodePageRefusal(v).empty()) {
        std::fprintf(stderr, "kastrell-cli %s: --invalid %ld: %s\n", command, v, CodePageRefusal(v).c_str());
        return false;
      }
    } else if (a.size() > 1 && a[0] == '-') {
      std::fprintf(stderr, "kastrell-cli %s: unknown option '%s' (a file whose name starts with '-' goes after --)\n",
                   command, a.c_str());
      return false;
    } else {
      out.files.push_back(a);
    }
  }
  return true;
}

bool CheckAnsiCodePageEnvironment() {
  const char* value = std::getenv("KASTRELL_ACP");
  // An unset or empty variable is not checked, and the locale decides.
  if (!value || !*value) return true;
  std::string why = AnsiCodePageRefusal(value);
  if (why.empty()) return true;
  std::fprintf(stderr, "kastrell-cli: KASTRELL_ACP=%s: %s\n", value, why.c_str());
  return false;
}

// A function-local static, so there is one platform per process, built on the first call and
// shared by every session and by OutOfMemoryShown.
PosixPlatform& ProcessPlatform() {
  static PosixPlatform posix;
  return posix;
}

bool OutOfMemoryShown() { return ProcessPlatform().boxes.Shown(ids::kOutOfMemory) > 0; }

// The out-of-memory exit overrides whatever status the command computed. ExitStatus(0) still
// returns 2 once that message was shown.
int ExitStatus(int status) { return OutOfMemoryShown() ? kOutOfMemoryExit : status; }

// Answers are keyed by question id. The generic Yes/No answer covers the low-memory question. For
// --invalid, "no" or empty gives No, "cancel" gives Cancel, and a number such as 1252 gives Yes
// with the chooser returning code page 1252.
LoadEnvironment ApplyLoadOptions(const LoadOptions& options, PosixPlatform& platform, FixedChooser& chooser) {
  if (options.acp) platform.codePages.SetAnsiCodePage(*options.acp);
  ConsoleMessageBoxes& boxes = platform.boxes;
  const unsigned decodeQuestion = ids::kCharactersMayBeLostQuestion;
  if (options.invalid == "cancel") {
    boxes.AddAnswer(decodeQuestion, Answer::Cancel);
  } else if (options.invalid == "no" || options.invalid.empty()) {
    boxes.AddAnswer(decodeQuestion, Answer::No);
  } else {
    boxes.AddAnswer(decodeQuestion, Answer::Yes);
    // The text was checked by ParseLoadOptions, so strtol reads a whole number here.
    chooser.chosen = CodePage(std::int32_t(std::strtol(options.invalid.c_str(), nullptr, 10)));
  }
  boxes.AddAnswer(ids::kInvalidLineBreaksQuestion, options.repair ? Answer::Yes : Answer::No);
  boxes.SetAnswer(Buttons::YesNo, options.bigFile ? Answer::Yes : Answer::No);
  LoadEnvironment env;
  env.settings = options.settings;
  // The environment keeps only a pointer, so the chooser must outlive every load that uses env.
  env.chooser = &chooser;
  return env;
}

}  // namespace kastrell::cli
