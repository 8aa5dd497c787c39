/*
 * Turns the program's arguments into a ParsedCommandLine. An argument starting with '-' is a
 * switch until "--" ends them. Qt's own options are skipped together with their values. Options
 * that take a value consume the next argument, and directory values are made absolute. After -pt
 * the next three plain arguments are the printer, driver and port. Every other non-empty argument
 * is a file name, made absolute unless it is remote. Help outranks version, and the first error
 * returns at once with its message. CommandLineUsage gives the matching help text.
 */
#include "app/CommandLine.h"

#include <array>
#include <climits>

#include "app/RecentLists.h"
#include "platform/Path.h"

namespace kastrell {

namespace {

// Options of Qt's own that QApplication takes out of the arguments later.
constexpr std::array<std::string_view, 14> kQtOptionsWithValue = {
    "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "qwindowicon",  "qwindowtitle",
    "session",  "display",            "geometry",      "style",  "stylesheet",      "title",        "name"};
// These Qt flags take no value and count as one argument.
constexpr std::array<std::string_view, 5> kQtFlags = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

template <std::size_t N>
bool OneOf(const std::array<std::string_view, N>& set, std::string_view s) {
  for (std::string_view x : set) {
    if (x == s) return true;
  }
  return false;
}

// How many arguments a Qt option takes from `name` on (itself included), 0
// when it is not one.
int QtOptionLength(std::string_view name) {
  // "-style fusion" gives 2 and "-style=fusion" gives 1. "-foo=bar" gives 0, because a
  // "name=value" form counts only when the name is one of the value options.
  if (name.starts_with("qmljsdebugger=") || OneOf(kQtFlags, name)) return 1;
  std::size_t eq = name.find('=');
  if (eq != std::string_view::npos) return OneOf(kQtOptionsWithValue, name.substr(0, eq)) ? 1 : 0;
  return OneOf(kQtOptionsWithValue, name) ? 2 : 0;
}

// A leading run of digits as an int, saturating; false when there is none.
bool LeadingInt(std::string_view& s, int& value) {
  std::size_t i = 0;
  long long v = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
    // Accumulation stops once v reaches INT_MAX, but the digits are still consumed; v stays within
    // long long, and "99999999999" gives INT_MAX.
    if (v < INT_MAX) v = v * 10 + (s[i] - '0');
    ++i;
  }
  if (i == 0) return false;
  value = v > INT_MAX ? INT_MAX : int(v);
  s.remove_prefix(i);
  return true;
}

std::string LocalOrRemote(std::string_view name, std::string_view startDirectory) {
  // A name that starts with '/' is always local, whatever '@' and ':' it holds.
  if (!path::IsAbsolute(name) && IsRemoteName(name)) return std::string(name);
  return path::Absolute(name, startDirectory);
}

}  // namespace

bool ParseCursorValue(std::string_view value, int& line, int& column) {
  int l = 0, c = 1;
  if (!LeadingInt(value, l)) return false;
  if (!value.empty()) {
    if (value[0] != ':') return false;
    value.remove_prefix(1);
    if (!value.empty() && (!LeadingInt(value, c) || !value.empty())) return false;
  }
  line = l;
  column = c < 1 ? 1 : c;
  return true;
}

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args, std::string_view startDirectory) {
  ParsedCommandLine r;
  CommandLineInfo& info = r.info;
  int printToFields = 0;
  bool switchesEnded = false;
  // Marks the result as an error and returns it as far as it was filled; it is used as `return
  // fail(...)`.
  auto fail = [&](std::string message) {
    r.action = ParsedCommandLine::Action::Error;
    r.error = std::move(message);
    return r;
  };

  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" is not a switch, so it becomes a file name, as does every argument after "--".
    if (!switchesEnded && arg.size() > 1 && arg[0] == '-') {
      std::string_view name = std::string_view(arg).substr(1);
      if (name == "-") {
        switchesEnded = true;
        continue;
      }
      if (name == "-help" || name == "h") {
        r.action = ParsedCommandLine::Action::Help;
        continue;
      }
      if (name == "-version") {
        // Version never replaces Help, and a later Help replaces Version.
        if (r.action != ParsedCommandLine::Action::Help) r.action = ParsedCommandLine::Action::Version;
        continue;
      }
      if (int qt = QtOptionLength(name)) {
        // Skips the option's value. When a value-taking Qt option comes last, i passes the end and
        // the loop stops.
        i += std::size_t(qt - 1);
        continue;
      }
      if (name == "p") info.shellCommand = ShellCommand::Print;
      else if (name == "pt") info.shellCommand = ShellCommand::PrintTo;
      else if (name == "r") info.readOnly = true;
      else if (name == "o") {
      } else if (name == "n") info.newBlank = true;
      else if (name == "w") info.skipWorkspace = true;
      else if (name == "e") info.useRunningInstance = true;
      else if (name == "u") info.noRecent = true;
      else if (name == "dde") info.shellCommand = ShellCommand::Dde;
      else if (name == "Embedding" || name == "Automation") info.embedding = true;
      else if (name == "Unregister" || name == "Unregserver") info.shellCommand = ShellCommand::Unregister;
      else if (name == "cursor" || name == "t" || name == "d" || name == "pr" || name == "i" || name == "s" ||
               name == "wd") {
        // An option that needs a value fails when it is the last argument.
        if (i + 1 == args.size()) return fail("option '" + arg + "' needs a value");
        const std::string& value = args[++i];
        if (name == "cursor") {
          if (!ParseCursorValue(value, info.cursorLine, info.cursorColumn)) {
            return fail("option '-cursor': '" + value + "' is not LINE or LINE:COLUMN");
          }
        } else if (name == "t") {
          info.fileType = value;
        } else if (name == "pr") {
          info.project = value;
        } else {
          // An empty directory value is kept empty instead of resolving to the start directory.
          std::string dir = value.empty() ? value : path::Absolute(value, startDirectory);
          (name == "d" ? info.directory : name == "i" ? info.iniDirectory
                                      : name == "s" ? info.syntaxDirectory
                                                    : info.workspaceDirectory) = dir;
        }
      } else {
        return fail("unknown option '" + arg + "'");
      }
      continue;
    }
    // While the command is PrintTo, the next three plain arguments fill printer, driver and port
    // in that order, even when they are empty. For example, "-pt P D X a.txt" gives the printer P,
    // driver D, port X and the file a.txt.
    if (info.shellCommand == ShellCommand::PrintTo && printToFields < 3) {
      (printToFields == 0 ? info.printerName : printToFields == 1 ? info.driverName : info.portName) = arg;
      ++printToFields;
      continue;
    }
    // Empty arguments are ignored.
    if (arg.empty()) continue;
    info.fileNames.push_back(LocalOrRemote(arg, startDirectory));
  }
  // A command still at New becomes Open once any file was named.
  if (info.shellCommand == ShellCommand::New && !info.fileNames.empty()) info.shellCommand = ShellCommand::Open;
  return r;
}

std::string CommandLineUsage() {
  return "Usage: kastrell [OPTION]... [FILE]...\n"
         "Edit text, HTML and program files.\n"
         "\n"
         "Each FILE is opened. A name that exists is opened as it is; a name that does\n"
         "not exist is taken as a wildcard pattern when it holds '*', '?' or '[' (every\n"
         "matching file is opened), otherwise the editor offers to create it. Names of\n"
         "the forms \"ftp(N):PATH\" and \"LOGIN@SERVER:PATH\" are remote files.\n"
         "\n"
         "When Kastrell already runs for this user and \"Allow Multiple Instances\" is\n"
         "off (or -e is given), the files are handed to the running copy and this one\n"
         "ends at once.\n"
         "\n"
         "  -e                  hand the files to the running copy in any case\n"
         "  -r                  open the files read-only\n"
         "  -u                  do not add the files to the recent lists\n"
         "  -n                  create a new blank document as well\n"
         "  -w                  neither restore nor save the workspace in this run\n"
         "  -cursor LINE[:COL]  put the cursor on LINE, column COL (both from 1)\n"
         "  -t TYPE             give the opened document the file type TYPE (its name)\n"
         "  -d DIR              make DIR the current folder and show it in the\n"
         "                      directory window\n"
         "  -pr NAME            select the project NAME\n"
         "  -i DIR              keep the settings files in DIR for this run\n"
         "  -s DIR              read syntax, auto-completion, cliptext and template\n"
         "                      files from DIR for this run\n"
         "  -wd DIR             keep the workspace file in DIR for this run\n"
         "  -p                  print the files and exit\n"
         "  -pt PRINTER DRIVER PORT\n"
         "                      print the files on PRINTER and exit\n"
         "  -dde                start hidden and wait for commands\n"
         "  -Unregister         remove the desktop entry this program registered for\n"
         "                      the user and its settings files, then exit\n"
         "  -o, -Embedding, -Automation\n"
         "                      accepted; no effect\n"
         "  --                  end of options: every later argument is a FILE\n"
         "  -h, --help          print this help and exit\n"
         "      --version       print the version and exit\n"
         "\n"
         "Qt's own options (-platform, -style, -display, ...) are passed to Qt.\n"
         "\n"
         "Environment:\n"
         "  XDG_CONFIG_HOME     settings folder (default ~/.config): kastrell/\n"
         "  XDG_RUNTIME_DIR     where the running copy listens for commands\n"
         "  XDG_DATA_HOME       where the desktop entry is registered (default\n"
         "                      ~/.local/share)\n"
         "  KASTRELL_ACP        the ANSI code page (default: from the locale)\n"
         "\n"
         "Exit status: 0 on success, 1 when the files could not be handed to the\n"
         "running copy, 2 for a mistake on the command line.\n";
}

}  // namespace kastrell
