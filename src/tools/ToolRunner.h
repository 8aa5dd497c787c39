// Running user tools: captured ones through kastrell-launcher into the output
// window, detached ones on their own, text filters and event tools while the
// editor waits. Help tools open their file with the desktop's viewer.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/ChildProcess.h"
#include "platform/ToolProcess.h"
#include "tools/ExpandToolArgs.h"
#include "tools/OutputLineSplitter.h"
#include "tools/OutputWindow.h"
#include "tools/ToolRecord.h"

namespace kastrell {

// The document side of a run, over the macros' source.
class ToolRunHost : public ToolMacroSource {
 public:
  // Saves every modified document (a tool with "Save").
  virtual void SaveAllModified() = 0;
  // The text a filter reads: the selection, or without one the whole text,
  // lines joined with LF; nullopt without a document.
  virtual std::optional<std::u16string> FilterInput() = 0;
  // Replaces what FilterInput gave (a column selection as a column block) as
  // one undo step; lines joined with LF.
  virtual void ReplaceFilterInput(const std::u16string& text) = 0;
  // The output window is shown (a run began, a filter wrote to it).
  virtual void ShowOutput() {}
  virtual void StatusText(const std::string& /*text*/) {}
};

inline constexpr std::int64_t kToolWaitStepMs = 10'000;

class ToolRunner {
 public:
  ToolRunner(OutputWindow& output, std::string launcherPath);
  ~ToolRunner();

  // Runs a tool of the menu (or an event tool when `waited`); false when it
  // did not run (the reason was shown).
  bool Run(const ToolRecord& tool, ToolRunHost& host, bool waited = false);
  // Runs the tools of an event group for a document; none while that
  // document's event tools already run.
  void RunEventTools(const std::vector<ToolRecord>& tools, const void* document, ToolRunHost& host);

  // The captured tool: the words run by the launcher in `dir`, its lines into
  // the output window under `title`. False when it could not start (the
  // message was shown).
  bool StartCaptured(std::u16string_view title, const std::vector<std::string>& words, const std::string& dir,
                     const OutputPattern& pattern);
  bool Running() const { return static_cast<bool>(child_); }
  // Asks the launcher to end the tool's whole group.
  void Stop();
  // Before a new run takes the output window: when one runs, asks whether to
  // stop it (message 21486); Yes stops it, No keeps it and the new run is
  // not started.
  bool MayTakeOutputWindow();

  // The step between the questions whether to go on waiting (tests shorten it).
  void SetWaitStep(std::int64_t ms) { waitStepMs_ = ms; }

 private:
  bool RunFilter(const ToolRecord& tool, std::vector<std::string> words, const std::string& dir, ToolRunHost& host);
  bool RunWaitedCapture(const ToolRecord& tool, std::vector<std::string> words, const std::string& dir);
  void Finished(const ChildExit& exit);
  void Feed(std::string_view bytes);

  OutputWindow& output_;
  std::string launcherPath_;
  std::unique_ptr<ToolBlock> block_;
  std::unique_ptr<ChildProcess> child_;
  OutputRun run_;
  OutputLineSplitter splitter_;
  std::int64_t startMs_ = 0;
  bool stopRequested_ = false;
  std::int64_t waitStepMs_ = kToolWaitStepMs;
  std::set<const void*> eventsRunning_;
};

// The reason the timing line gives after " - ": the stop, a non-zero exit
// status or the signal; "" for a clean end.
std::u16string ToolEndReason(const ChildExit& exit, bool stopped);

// Why a command line cannot go to the launcher: E2BIG over the block's
// room, EINVAL for a NUL; 0 when it can.
int CheckToolCommandLine(const std::vector<std::string>& words);

}  // namespace kastrell
