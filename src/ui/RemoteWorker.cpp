/*
 * Runs one session operation on a separate thread while a local Qt event loop keeps the interface
 * thread responsive. The worker swaps posting interaction and prompts into the session, connects
 * if needed, runs the work, swaps the originals back and queues a quit to the loop; running_
 * refuses a second concurrent Run.
 */
#include "ui/RemoteWorker.h"

#include <QEventLoop>
#include <QMetaObject>
#include <thread>

#include "platform/EventLoop.h"
#include "platform/Platform.h"
#include "platform/PostingInteraction.h"
#include "platform/StringIds.h"
#include "remote/FtpSession.h"
#include "remote/PostingFtpPrompts.h"

namespace kastrell {

bool RemoteWorker::Run(const std::function<bool(FtpSession&)>& work) {
  if (running_.exchange(true)) return false;
  cancelled_.store(false);
  EventLoop& loop = *CurrentPlatform().loop;
  QEventLoop wait;
  bool ok = false;
  std::thread worker([&] {
    PostingInteraction ui(loop, user_, &cancelled_);
    PostingFtpPrompts prompts(loop, prompts_, &cancelled_);
    session_.UseInteraction(ui, prompts);
    const bool connected = session_.IsAlive() || session_.Connect();
    if (!connected && !cancelled_.load()) session_.ReportError(ids::kFtpConnectFailed);
    ok = connected && !cancelled_.load() && work(session_);
    session_.UseInteraction(user_, prompts_);
    // Queued, so the quit runs on the interface thread inside wait.exec(), even when the worker
    // ends before exec has started.
    QMetaObject::invokeMethod(&wait, [&wait] { wait.quit(); }, Qt::QueuedConnection);
  });
  wait.exec();
  worker.join();
  running_.store(false);
  if (cancelled_.load()) {
    session_.ClearAbort();
    session_.Disconnect();
    user_.Message(ids::kCancelledByUser);
    return false;
  }
  return ok;
}

void RemoteWorker::Cancel() {
  if (!running_.load() || cancelled_.exchange(true)) return;
  session_.Abort();
}

}  // namespace kastrell
