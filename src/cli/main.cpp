// kastrell-cli: the editor's core without a window, for scripts, tests and benchmarks.
#include "cli/Commands.h"

int main(int argc, char** argv) { return kastrell::cli::RunCli(argc, argv); }
