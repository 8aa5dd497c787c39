// The status bar as the progress display of loading (text/FileLoader.h) and
// of the long recomputations of highlighting and wrapped rows
// (lang/Highlighter.h). Each step draws the bar at once and nothing else: no
// event is processed, so no command can reach the document meanwhile.
#pragma once
#include <cstdint>
#include <string>

#include "lang/Highlighter.h"
#include "text/FileLoader.h"

namespace kastrell {

class CMyStatusBar;

class StatusLoadProgress final : public LoadStatus {
 public:
  explicit StatusLoadProgress(CMyStatusBar& bar) : bar_(bar) {}
  void Progress(const std::string& text, int percent) override;
  void ProgressDone() override;
  void SuspendLineCount(bool suspended) override;
  // Line count, line style and encoding of the document just loaded.
  void Refresh(const CMyEditDoc& doc) override;

 private:
  CMyStatusBar& bar_;
  bool running_ = false;
};

class StatusScanProgress final : public ScanProgress {
 public:
  explicit StatusScanProgress(CMyStatusBar& bar) : bar_(bar) {}
  void ShowMessage(std::uint32_t stringId) override;
  void ShowPercent(int percent) override;
  void Done() override;

 private:
  CMyStatusBar& bar_;
  bool running_ = false;
};

}  // namespace kastrell
