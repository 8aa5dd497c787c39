// A find in files that writes into the output window: the header and the
// pattern that reads its lines, the result lines with their locations, and
// the end line. A folder or project search runs on one worker thread, which
// hands its lines over in batches and polls the run's cancel flag (Stop);
// documents in memory are searched on the interface thread.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "search/FindInFiles.h"
#include "tools/OutputWindow.h"

namespace kastrell {

// The pattern and tags of the result lines (file 1, line 2, column 3).
OutputPattern FindInFilesOutputPattern();

class FindInFilesRun {
 public:
  struct Hooks {
    // Runs work on the interface thread (the event loop's Post).
    std::function<void(std::function<void()>)> post;
    // On the interface thread, a few times a second: the folder being listed
    // and the files searched so far.
    std::function<void(const std::string& folder, std::uint64_t files)> progress;
    // On the interface thread, after the end line.
    std::function<void()> finished;
    // Milliseconds of a steady clock, for the pace of the progress.
    std::function<std::int64_t()> nowMs;
  };
  // The work of one search, given the core set up with the run's settings.
  using Work = std::function<void(FindInFiles&)>;

  FindInFilesRun(OutputWindow& output, Hooks hooks);
  // Cancels a running search and waits for its worker.
  ~FindInFilesRun();

  // Begins the output and runs work: on a worker thread when background,
  // else at once. False when the pattern does not compile or is empty (the
  // output shows the header and an end line of 0 then, as for no match).
  bool Start(const FindInFilesSettings& settings, FindInFilesDecoding decoding, DelimitersOfFile delimitersOf,
             FileSystem& files, Work work, bool background);
  bool Running() const { return static_cast<bool>(state_); }
  // Cancels the running search, waits for its worker and writes its end line.
  void CancelAndWait();

 private:
  struct State;
  void Finish(const std::shared_ptr<State>& state);

  OutputWindow& output_;
  Hooks hooks_;
  std::shared_ptr<State> state_;
  std::thread worker_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // the worker's posted end holds it weakly
};

}  // namespace kastrell
