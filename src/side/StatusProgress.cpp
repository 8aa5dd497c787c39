/*
 * Adapts the status bar to the loader's and highlighter's progress calls. Each adapter keeps a
 * running flag, so the bar's progress ends only after it was begun.
 */
#include "side/StatusProgress.h"

#include "platform/Strings.h"
#include "side/CMyStatusBar.h"
#include "text/CMyEditDoc.h"

namespace kastrell {

void StatusLoadProgress::Progress(const std::string& text, int percent) {
  // Only the first call's text is shown; later calls only move the percent.
  if (!running_) {
    bar_.BeginProgress(text);
    running_ = true;
  }
  bar_.SetProgress(percent);
}

void StatusLoadProgress::ProgressDone() {
  if (!running_) return;
  running_ = false;
  bar_.EndProgress();
}

void StatusLoadProgress::SuspendLineCount(bool suspended) { bar_.SuspendLineCount(suspended); }

void StatusLoadProgress::Refresh(const CMyEditDoc& doc) {
  bar_.ShowStatus(-1, -1, doc.Buffer().LineCount(), -1, static_cast<std::int32_t>(doc.lineStyle), doc.encoding);
}

void StatusScanProgress::ShowMessage(std::uint32_t stringId) {
  bar_.BeginProgress(LoadString(stringId));
  running_ = true;
}

void StatusScanProgress::ShowPercent(int percent) {
  // A percent before any message is dropped.
  if (running_) bar_.SetProgress(percent);
}

void StatusScanProgress::Done() {
  if (!running_) return;
  running_ = false;
  bar_.EndProgress();
}

}  // namespace kastrell
