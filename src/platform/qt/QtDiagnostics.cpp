/*
 * Queues each distinct report text. When an application exists, it schedules one zero-delay call
 * to ShowPending. That call takes the whole queue and shows each text through
 * MessageBoxDiagnostics.
 */
#include "platform/qt/QtDiagnostics.h"

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>

namespace kastrell {

void QtDeferredDiagnostics::UnexpectedError(std::string_view text) {
  if (std::find(pending_.begin(), pending_.end(), text) == pending_.end()) pending_.emplace_back(text);
  if (scheduled_ || !QCoreApplication::instance()) return;
  scheduled_ = true;
  QTimer::singleShot(0, QCoreApplication::instance(), [this] { ShowPending(); });
}

void QtDeferredDiagnostics::ShowPending() {
  // The flag and queue are reset before any box runs, so reports raised meanwhile form a new
  // batch.
  scheduled_ = false;
  std::vector<std::string> batch;
  batch.swap(pending_);
  MessageBoxDiagnostics direct(boxes_);
  for (const std::string& text : batch) direct.UnexpectedError(text);
}

}  // namespace kastrell
