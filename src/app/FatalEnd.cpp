#include "app/FatalEnd.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <typeinfo>
#include <vector>

namespace kastrell {

namespace {

KeepWork& Keeper() {
  static KeepWork keep;
  return keep;
}

// Set by the first fatal error: a second one (the keeper failed, or another
// thread) does not try again.
std::atomic<bool> g_ending{false};

// Keeps the work and prints the reason; false when another fatal error came first.
bool KeepAndReport(const std::string& reason) {
  if (g_ending.exchange(true)) return false;
  std::fprintf(stderr, "kastrell: %s\n", reason.c_str());
  std::vector<std::string> lines;
  try {
    if (Keeper()) lines = Keeper()();
  } catch (...) {
    lines.push_back("the open documents could not be kept");
  }
  for (const std::string& line : lines) std::fprintf(stderr, "kastrell: %s\n", line.c_str());
  std::fflush(stderr);
  return true;
}

// The exception being handled now, as text.
std::string CurrentExceptionText() {
  std::exception_ptr e = std::current_exception();
  if (!e) return "ended without an exception (std::terminate)";
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& ex) {
    return std::string("unhandled exception ") + typeid(ex).name() + ": " + ex.what();
  } catch (...) {
    return "unhandled exception of an unknown type";
  }
}

}  // namespace

void SetKeepWork(KeepWork keep) { Keeper() = std::move(keep); }

void EndAfterFatalError(const std::string& reason) {
  KeepAndReport(reason);
  std::_Exit(70);
}

void InstallTerminateHandler() {
  std::set_terminate([] {
    KeepAndReport(CurrentExceptionText());
    // Without the default handler's message again; the signal tells the
    // parent (and a debugger) that the program failed.
    std::signal(SIGABRT, SIG_DFL);
    std::abort();
  });
}

}  // namespace kastrell
