// How the windowed editor starts: the steps before any window (command line,
// instance check), then the start-up sequence with the Qt program's hooks.
#pragma once
#include <optional>

#include "app/CommandLine.h"
#include "app/StartUpSequence.h"

namespace kastrell {

class QtPlatform;

// Points the per-user values at their file, resolves the install directory,
// chooses the interface language and then resolves the other directories
// (with the command line's -i, -s and -wd), so that a message about a bad
// directory is already in the user's language. The platform must be installed.
void PrepareStart(const CommandLineInfo& info = {});

struct EarlyStart {
  std::optional<int> exitCode;  // set: the program ends with this code
  CommandLineInfo info;
  InstanceCheck instance;
};

// Needs no display: --help, --version and command-line mistakes are answered
// on the terminal, and a start that hands its files to the running copy ends
// here. The platform must be installed.
EarlyStart StartBeforeWindows(int argc, char** argv);

// The settings windows are made from (colours, file types, the global and
// search options), for programs that make a main window without the start-up
// sequence: the GUI tests and the benchmarks.
void LoadWindowSettings();

// The rest, once the QApplication exists; returns the exit code.
int RunEditor(QtPlatform& qt, EarlyStart& early);

}  // namespace kastrell
