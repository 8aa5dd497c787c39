/*
 * Turns SIGTERM, SIGHUP and SIGINT into a callback on the Qt event loop through a non-blocking,
 * close-on-exec pipe. The C handler writes the signal number as one byte, and a QSocketNotifier on
 * the read end drains the pipe and calls the stored callback. The pipe and the saved previous
 * handlers are file-level state, so only the first live instance installs anything, and its
 * destructor restores the handlers and closes the pipe.
 */
#include "ui/TerminationSignal.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <array>
#include <cerrno>

namespace kastrell {

namespace {

int g_pipe[2] = {-1, -1};
constexpr std::array<int, 3> kSignals = {SIGTERM, SIGHUP, SIGINT};
struct sigaction g_previous[kSignals.size()];

extern "C" void OnTerminationSignal(int signal) {
  // Only async-signal-safe calls here: one byte naming the signal.
  const int saved = errno;
  const unsigned char byte = static_cast<unsigned char>(signal);
  if (g_pipe[1] >= 0) (void)!::write(g_pipe[1], &byte, 1);
  errno = saved;
}

}  // namespace

TerminationSignal::TerminationSignal(std::function<void(int)> onSignal, QObject* parent)
    : QObject(parent), onSignal_(std::move(onSignal)) {
  // An open pipe (another instance) or a failed pipe2 leaves notifier_ null, so Installed() is
  // false and the destructor does nothing.
  if (g_pipe[0] >= 0 || ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  notifier_ = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] {
    unsigned char byte = 0;
    int last = 0;
    while (::read(g_pipe[0], &byte, 1) == 1) last = byte;
    // A second signal while the first is handled is the same request.
    if (last != 0 && onSignal_) onSignal_(last);
  });
  struct sigaction action = {};
  action.sa_handler = OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < kSignals.size(); ++i) ::sigaction(kSignals[i], &action, &g_previous[i]);
}

TerminationSignal::~TerminationSignal() {
  if (!notifier_) return;
  // The handlers go back before the pipe is closed, so no later signal reaches this handler while
  // the descriptors close.
  for (std::size_t i = 0; i < kSignals.size(); ++i) ::sigaction(kSignals[i], &g_previous[i], nullptr);
  delete notifier_;
  notifier_ = nullptr;
  ::close(g_pipe[0]);
  ::close(g_pipe[1]);
  g_pipe[0] = g_pipe[1] = -1;
}

}  // namespace kastrell
