// The last way out of the program, for an error nothing else could handle
// (an exception that reached the event loop, std::terminate): the work in
// modified documents is kept first, the reason goes to standard error, and
// the program ends. It runs once; an error while keeping the work ends the
// program at once.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace kastrell {

// What keeps the work of modified documents (copies, as at a termination
// signal) and returns the lines to print: where each copy went, what could
// not be kept. Empty: nothing to keep (no window yet, or the tool has none).
using KeepWork = std::function<std::vector<std::string>()>;
void SetKeepWork(KeepWork keep);

// Keeps the work, prints "kastrell: <reason>" and the lines of the keeper on
// standard error, then ends the program with exit status 70 (internal error).
[[noreturn]] void EndAfterFatalError(const std::string& reason);

// Installs a std::terminate handler that takes the same way out, naming the
// exception that escaped when there is one, and ends with SIGABRT.
void InstallTerminateHandler();

}  // namespace kastrell
