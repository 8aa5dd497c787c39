// The output window's contents, apart from any widget: the lines of the last
// run (a captured tool, a text filter's result, find in files), the current
// line, the pattern that turns lines into locations, and the run that owns
// the window. One run owns it at a time; lines and the end of a run that is
// no longer the owner are dropped, so a stopped run cannot write into the
// next one.
//
// Workers (find in files) add lines from their own thread: AddLines queues
// them and the interface thread takes them in batches; they poll the run's
// cancel flag.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tools/OutputParser.h"

namespace kastrell {

struct OutputLine {
  std::u16string text;
  // A location carried by the line itself (find in files): the jump uses it,
  // not the text. Held apart, so that a line of a million is small.
  std::shared_ptr<const OutputLocation> location;
};

// A run's handle: its number and its cancel flag.
struct OutputRun {
  std::uint64_t id = 0;
  std::shared_ptr<std::atomic<bool>> cancel;
  bool Cancelled() const { return cancel && cancel->load(std::memory_order_relaxed); }
};

// What a jump needs from the rest of the program.
struct OutputJumpContext {
  OutputParseContext parse;
  // Whether a location can be opened: its file exists or it is an open
  // document. Null: every location can.
  std::function<bool(const std::string&)> reachable;
};

class OutputWindow {
 public:
  // Told on the interface thread: lines were added from `first` on, all
  // lines were removed, the current line moved, a run began or ended.
  struct Listener {
    std::function<void(std::size_t first)> linesAdded;
    std::function<void()> cleared;
    std::function<void()> currentChanged;
    std::function<void()> runningChanged;
  };
  // `post` runs work on the interface thread (the event loop's Post); null
  // runs it at once, for tests on one thread.
  explicit OutputWindow(std::function<void(std::function<void()>)> post = {});

  void SetListener(Listener listener) { listener_ = std::move(listener); }

  // Starts a run that owns the window: clears it, sets the pattern and the
  // folder relative names are resolved in, and writes the header line
  // ("---------- header ----------"). `stop` ends the run (Stop); the run's
  // cancel flag is set before it is called.
  OutputRun Begin(std::u16string_view header, const OutputPattern& pattern, std::string initialDirectory,
                  std::function<void()> stop = {});
  // Any thread. Lines of a run that no longer owns the window are dropped.
  void AddLines(const OutputRun& run, std::vector<OutputLine> lines);
  void AddTexts(const OutputRun& run, std::vector<std::u16string> texts);
  // Interface thread: the run's last lines and its timing line; the window is
  // free again. Ignored for a run that no longer owns it.
  void End(const OutputRun& run, std::u16string_view timingLine);

  bool Running() const { return running_.id != 0; }
  // Sets the running run's cancel flag and calls its stop.
  void Stop();
  // Ends the owner without its end: its later lines and End are dropped.
  void Abandon();

  // Removes all lines; the pattern stays.
  void Clear();
  // Shows a text filter's result: the owner (if any) is abandoned, the lines
  // replaced, the pattern set.
  void Replace(const OutputPattern& pattern, std::string initialDirectory, std::u16string_view text);
  // Appends text (CR LF, CR or LF breaks) as lines, outside any run.
  void AppendText(std::u16string_view text);

  std::size_t LineCount() const { return lines_.size(); }
  const OutputLine& Line(std::size_t i) const { return lines_[i]; }
  std::u16string AllText() const;  // joined with LF
  const OutputPattern& pattern() const { return parser_.pattern(); }
  const std::string& initialDirectory() const { return initialDirectory_; }

  long current() const { return current_; }
  void SetCurrent(long line);

  // The location of a line, when it has one and it can be opened.
  std::optional<OutputLocation> LocationOf(std::size_t line, const OutputJumpContext& context);
  // Moves the current line down (up) to the next line with a location and
  // returns it; nothing when there is none (the current line stays).
  std::optional<OutputLocation> Next(const OutputJumpContext& context);
  std::optional<OutputLocation> Previous(const OutputJumpContext& context);
  // Every location, in order.
  std::vector<OutputLocation> All(const OutputJumpContext& context);

 private:
  void Flush();
  void Append(std::vector<OutputLine> lines);
  std::optional<OutputLocation> Step(long direction, const OutputJumpContext& context);

  std::function<void(std::function<void()>)> post_;
  Listener listener_;
  std::vector<OutputLine> lines_;
  long current_ = -1;
  OutputParser parser_;
  std::string initialDirectory_;
  OutputRun running_;
  std::function<void()> stop_;
  std::uint64_t nextRun_ = 1;

  std::mutex mutex_;                  // guards pending_ and owner_
  std::vector<OutputLine> pending_;   // added from any thread, not yet shown
  std::uint64_t owner_ = 0;           // the run whose lines are taken
  bool flushPosted_ = false;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // posted flushes hold it weakly
};

}  // namespace kastrell
