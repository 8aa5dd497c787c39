/*
 * Holds the output window's lines for one owning run at a time. Begin abandons any earlier run,
 * clears the lines, sets the pattern and stores a new run id as owner_ under the mutex. AddLines,
 * from any thread, queues lines in pending_ and posts at most one Flush until that Flush runs;
 * Flush moves the queue into lines_ on the interface thread. End flushes, adds the timing line and
 * abandons the run. Next, Previous and All walk the lines through LocationOf, which prefers a
 * line's carried location to parsing its text.
 */
#include "tools/OutputWindow.h"

#include <utility>

namespace kastrell {

// An empty post_ makes AddLines flush at once on the calling thread.
OutputWindow::OutputWindow(std::function<void(std::function<void()>)> post) : post_(std::move(post)) {}

OutputRun OutputWindow::Begin(std::u16string_view header, const OutputPattern& pattern, std::string initialDirectory,
                              std::function<void()> stop) {
  // Abandoning first clears the old run's queued lines and changes owner_, so its later AddLines
  // and End are dropped.
  Abandon();
  Clear();
  parser_.SetPattern(pattern);
  initialDirectory_ = std::move(initialDirectory);
  // Ids start at 1 because 0 means no run, both in Running and in End's check.
  OutputRun run{nextRun_++, std::make_shared<std::atomic<bool>>(false)};
  {
    std::lock_guard lock(mutex_);
    owner_ = run.id;
  }
  running_ = run;
  stop_ = std::move(stop);
  // The header goes straight into lines_, ahead of anything a worker queues.
  Append({{u"---------- " + std::u16string(header) + u" ----------", nullptr}});
  if (listener_.runningChanged) listener_.runningChanged();
  return run;
}

void OutputWindow::AddLines(const OutputRun& run, std::vector<OutputLine> lines) {
  bool post = false;
  {
    std::lock_guard lock(mutex_);
    // A stale run's lines and an empty batch are dropped without posting anything.
    if (run.id != owner_ || lines.empty()) return;
    for (OutputLine& l : lines) pending_.push_back(std::move(l));
    // Only the first batch after a Flush posts one; later batches join pending_ and are taken by
    // that same Flush.
    post = !flushPosted_;
    flushPosted_ = true;
  }
  if (!post) return;
  // The posted flush may come after the window is gone (the program ends).
  if (post_) post_([this, alive = std::weak_ptr<int>(alive_)] {
      // The weak pointer fails to lock once the window and its alive_ are destroyed, so a late
      // flush does nothing.
      if (alive.lock()) Flush();
    });
  else Flush();
}

void OutputWindow::AddTexts(const OutputRun& run, std::vector<std::u16string> texts) {
  std::vector<OutputLine> lines;
  lines.reserve(texts.size());
  for (std::u16string& t : texts) lines.push_back({std::move(t), nullptr});
  AddLines(run, std::move(lines));
}

void OutputWindow::Flush() {
  std::vector<OutputLine> lines;
  {
    std::lock_guard lock(mutex_);
    lines.swap(pending_);
    // The flag is reset under the same lock as the swap, so a batch queued after the swap posts a
    // new flush and is not stranded.
    flushPosted_ = false;
  }
  Append(std::move(lines));
}

void OutputWindow::Append(std::vector<OutputLine> lines) {
  if (lines.empty()) return;
  const std::size_t first = lines_.size();
  // Into an empty window the batch is moved whole; either way linesAdded gets the index of the
  // first new line.
  if (first == 0) lines_ = std::move(lines);
  else {
    lines_.reserve(first + lines.size());
    for (OutputLine& l : lines) lines_.push_back(std::move(l));
  }
  if (listener_.linesAdded) listener_.linesAdded(first);
}

void OutputWindow::End(const OutputRun& run, std::u16string_view timingLine) {
  if (run.id == 0 || run.id != running_.id) return;
  // Lines still queued are flushed first, so the timing line comes after them.
  Flush();
  Append({{std::u16string(timingLine), nullptr}});
  Abandon();
}

void OutputWindow::Stop() {
  if (!Running()) return;
  // The flag is set before `stop` runs, as Begin documents. The run stays the owner until End or
  // Abandon.
  running_.cancel->store(true);
  if (stop_) stop_();
}

void OutputWindow::Abandon() {
  if (!Running()) return;
  {
    std::lock_guard lock(mutex_);
    // Emptying pending_ under the lock makes an already posted Flush append nothing.
    owner_ = 0;
    pending_.clear();
  }
  running_ = {};
  stop_ = nullptr;
  if (listener_.runningChanged) listener_.runningChanged();
}

void OutputWindow::Clear() {
  lines_.clear();
  // The pattern and the initial directory are kept; only the lines and the current line go.
  current_ = -1;
  if (listener_.cleared) listener_.cleared();
}

void OutputWindow::Replace(const OutputPattern& pattern, std::string initialDirectory, std::u16string_view text) {
  Abandon();
  Clear();
  parser_.SetPattern(pattern);
  initialDirectory_ = std::move(initialDirectory);
  AppendText(text);
}

void OutputWindow::AppendText(std::u16string_view text) {
  std::vector<OutputLine> lines;
  std::u16string line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\r' || text[i] == u'\n') {
      // CR LF counts as one break. A trailing break adds no empty line, while "a\r\n\nb" gives
      // "a", "" and "b".
      if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      lines.push_back({std::move(line), nullptr});
      line.clear();
    } else {
      line += text[i];
    }
  }
  if (!line.empty()) lines.push_back({std::move(line), nullptr});
  Append(std::move(lines));
}

std::u16string OutputWindow::AllText() const {
  std::u16string out;
  for (const OutputLine& l : lines_) {
    out += l.text;
    // Every line, the last one included, is followed by LF.
    out += u'\n';
  }
  return out;
}

void OutputWindow::SetCurrent(long line) {
  // -1 means no current line; a value out of range or equal to the current one is ignored without
  // notifying.
  if (line < -1 || line >= static_cast<long>(lines_.size()) || line == current_) return;
  current_ = line;
  if (listener_.currentChanged) listener_.currentChanged();
}

std::optional<OutputLocation> OutputWindow::LocationOf(std::size_t line, const OutputJumpContext& context) {
  if (line >= lines_.size()) return std::nullopt;
  std::optional<OutputLocation> loc;
  if (lines_[line].location) loc = *lines_[line].location;
  else {
    OutputParseContext parse = context.parse;
    // The window's own initial directory, from Begin or Replace, overrides the caller's when it is
    // set.
    if (!initialDirectory_.empty()) parse.initialDirectory = initialDirectory_;
    loc = parser_.Parse(lines_[line].text, parse);
  }
  // The reachable test applies to carried locations as well as parsed ones.
  if (loc && context.reachable && !context.reachable(loc->file)) return std::nullopt;
  return loc;
}

std::optional<OutputLocation> OutputWindow::Step(long direction, const OutputJumpContext& context) {
  const long n = static_cast<long>(lines_.size());
  for (long i = current_ + direction; i >= 0 && i < n; i += direction) {
    if (std::optional<OutputLocation> loc = LocationOf(static_cast<std::size_t>(i), context)) {
      SetCurrent(i);
      return loc;
    }
  }
  return std::nullopt;
}

std::optional<OutputLocation> OutputWindow::Next(const OutputJumpContext& context) { return Step(1, context); }

std::optional<OutputLocation> OutputWindow::Previous(const OutputJumpContext& context) {
  // With no current line, "previous" searches from the end.
  if (current_ < 0) current_ = static_cast<long>(lines_.size());
  std::optional<OutputLocation> loc = Step(-1, context);
  // Nothing was found, so the temporary end position is put back to no current line.
  if (current_ >= static_cast<long>(lines_.size())) current_ = -1;
  return loc;
}

std::vector<OutputLocation> OutputWindow::All(const OutputJumpContext& context) {
  std::vector<OutputLocation> all;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (std::optional<OutputLocation> loc = LocationOf(i, context)) all.push_back(std::move(*loc));
  }
  return all;
}

}  // namespace kastrell
