// The editor's command line: what a start was asked to do (open, print, ...),
// the file names, and the switches that set up the run. Parsed before any
// window exists, so that --help and mistakes are answered on the terminal.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace kastrell {

enum class ShellCommand : int {
  Nothing = -1,
  New = 0,
  Open = 1,
  Print = 2,
  PrintTo = 3,
  Dde = 4,  // started to wait for commands: the main window stays hidden until one comes
  Unregister = 5,
};

struct CommandLineInfo {
  ShellCommand shellCommand = ShellCommand::New;
  // One entry per name, in order. Local names are absolute (made so by text
  // against the start directory); remote names ("ftp(1):/x", "me@host:/x")
  // stay as given.
  std::vector<std::string> fileNames;
  std::string printerName, driverName, portName;  // -pt
  bool readOnly = false;            // -r
  bool newBlank = false;            // -n
  bool useRunningInstance = false;  // -e
  bool noRecent = false;            // -u
  bool skipWorkspace = false;       // -w
  bool embedding = false;           // -Embedding, -Automation
  int cursorLine = 0;               // -cursor, 1-based; 0 means none
  int cursorColumn = 1;
  std::string fileType;   // -t
  std::string directory;  // -d, absolute
  std::string project;    // -pr
  // -i, -s, -wd for this run, absolute; empty when not given.
  std::string iniDirectory, syntaxDirectory, workspaceDirectory;
};

struct ParsedCommandLine {
  enum class Action { Run, Help, Version, Error };
  Action action = Action::Run;
  CommandLineInfo info;
  std::string error;  // for Error: what was wrong, one line
};

// Parses the arguments after the program name. Switches start with '-' and
// are compared case-sensitively; "--" ends them. An unknown switch, or one
// that needs a value and stands last, is an error. The options Qt reads
// itself ("-platform NAME", "-style NAME", ...) are left to it.
ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args, std::string_view startDirectory);

// "LINE" or "LINE:COLUMN" (1-based); false when it is neither. A line below 1
// means no cursor; a column below 1 is 1; large numbers saturate.
bool ParseCursorValue(std::string_view value, int& line, int& column);

// The text of --help.
std::string CommandLineUsage();

}  // namespace kastrell
