/*
 * Connects a FindInFiles search to the output window. Start begins an output run and builds a
 * shared State that acts as the search's sink. It then runs the work either at once or on one
 * worker thread. State batches result lines and limits how often progress is posted. Finish joins
 * the worker, writes the end line once (guarded by the atomic ended flag), clears state_ and calls
 * finished. CancelAndWait sets the cancel flag and then finishes at once.
 */
#include "tools/FindInFilesRun.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "platform/StringIds.h"
#include "platform/Strings.h"
#include "tools/ToolRecord.h"

namespace kastrell {

namespace {

constexpr std::size_t kLinesPerBatch = 512;
constexpr std::int64_t kProgressEveryMs = 250;

// A line or column beyond INT_MAX is clamped rather than wrapped.
int ClampToInt(std::int64_t v) { return int(std::min<std::int64_t>(v, INT_MAX)); }

}  // namespace

OutputPattern FindInFilesOutputPattern() {
  return OutputPattern{kFindInFilesPattern, PackPatternMode(OutputPatternTags{true, 1, 2, 3})};
}

// What the run and its worker share: the output run, the lines not handed
// over yet, and whether the end line was written.
struct FindInFilesRun::State : FindInFilesSink, std::enable_shared_from_this<FindInFilesRun::State> {
  OutputWindow& output;
  Hooks& hooks;
  OutputRun run;
  std::vector<OutputLine> batch;
  std::int64_t lastProgress = 0;
  std::uint64_t matches = 0;
  std::atomic<bool> ended{false};

  State(OutputWindow& o, Hooks& h, OutputRun r) : output(o), hooks(h), run(std::move(r)) {}

  void Line(FindInFilesLine line) override {
    OutputLine out;
    out.text = std::move(line.text);
    if (line.hasLocation)
      out.location = std::make_shared<OutputLocation>(
          OutputLocation{std::move(line.file), ClampToInt(line.line), ClampToInt(line.column)});
    batch.push_back(std::move(out));
    // Lines reach the output 512 at a time instead of one call per line.
    if (batch.size() >= kLinesPerBatch) Flush();
  }
  bool Cancelled() const override { return run.Cancelled(); }
  void Progress(const std::string& folder, std::uint64_t files) override {
    if (!hooks.nowMs || !hooks.progress || !hooks.post) return;
    const std::int64_t now = hooks.nowMs();
    // Progress goes out at most once every 250 ms by the caller's clock, and is skipped entirely
    // when any hook it needs is missing.
    if (now - lastProgress < kProgressEveryMs) return;
    lastProgress = now;
    // Pending lines are handed over before the progress post, so the output has caught up with the
    // folder being reported.
    Flush();
    // Shown only while the search goes on: a progress handled after the end
    // line would leave "searching" in the status bar.
    hooks.post([progress = hooks.progress, folder, files, self = weak_from_this()] {
      if (std::shared_ptr<State> state = self.lock(); state && !state->ended) progress(folder, files);
    });
  }
  void Flush() {
    if (!batch.empty()) output.AddLines(run, std::move(batch));
    batch.clear();
  }
};

FindInFilesRun::FindInFilesRun(OutputWindow& output, Hooks hooks) : output_(output), hooks_(std::move(hooks)) {}

FindInFilesRun::~FindInFilesRun() { CancelAndWait(); }

bool FindInFilesRun::Start(const FindInFilesSettings& settings, FindInFilesDecoding decoding,
                           DelimitersOfFile delimitersOf, FileSystem& files, Work work, bool background) {
  // Any previous search is cancelled and its end line written before the new run begins.
  CancelAndWait();
  auto state = std::make_shared<State>(output_, hooks_, OutputRun{});
  state->run = output_.Begin(LoadStringU16(ids::kFindInFilesTitle), FindInFilesOutputPattern(), std::string());
  state_ = state;
  auto search = std::make_shared<FindInFiles>(settings, decoding, std::move(delimitersOf), *state, files);
  // An unusable pattern still runs body and Finish, so the header and an end line are written.
  const bool usable = search->Prepare();
  auto body = [state, search, work = std::move(work), usable] {
    if (usable) work(*search);
    state->Flush();
    state->matches = search->matches();
  };
  if (!background || !usable) {
    body();
    Finish(state);
    return usable;
  }
  // The worker shares state and search; alive_ is captured weakly so that an end posted after this
  // object is gone does nothing.
  worker_ = std::thread([this, state, body = std::move(body), alive = std::weak_ptr<int>(alive_)] {
    body();
    // The end is written on the interface thread, unless CancelAndWait did
    // it (or the run is gone).
    hooks_.post([this, state, alive] {
      if (alive.lock() && state_ == state) Finish(state);
    });
  });
  return true;
}

void FindInFilesRun::Finish(const std::shared_ptr<State>& state) {
  // Waiting for the worker here ensures body has finished and matches is final before the end line
  // is written.
  if (worker_.joinable()) worker_.join();
  // exchange lets only the first of CancelAndWait and the worker's posted end write the end line.
  if (state->ended.exchange(true)) return;
  output_.End(state->run, FindInFilesEndLine(state->matches, state->run.Cancelled()));
  if (state_ == state) state_.reset();
  if (hooks_.finished) hooks_.finished();
}

void FindInFilesRun::CancelAndWait() {
  std::shared_ptr<State> state = state_;
  if (!state) return;
  // The cancel flag is optional; without it, Finish simply waits for the worker to end by itself.
  if (state->run.cancel) state->run.cancel->store(true);
  Finish(state);
}

}  // namespace kastrell
