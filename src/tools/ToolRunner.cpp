/*
 * Runs user tools in one of four ways, which Run picks from the tool's record. Help files go to
 * the desktop viewer, and hidden or plain tools start detached. Text filters and waited captures
 * block until the tool ends and pass data through temporary files. Captured tools stream their
 * output into the output window. For a captured run, the quoted command line is written into a
 * shared block that the launcher child reads, and both output streams go through one line splitter
 * into the current output run. Stop only raises a request byte in that block, so the end is still
 * reported through Finished.
 */
#include "tools/ToolRunner.h"

#include <cerrno>
#include <cstring>

#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/PlatformInteraction.h"
#include "platform/Platform.h"
#include "platform/StringIds.h"
#include "platform/Strings.h"
#include "platform/Utf.h"
#include "tools/ToolWords.h"

namespace kastrell {

namespace {

// A monotonic clock, so timing lines measure elapsed time even if the wall clock is changed during
// a run.
std::int64_t NowMs() { return CurrentPlatform().clock->MonotonicMs(); }

// The fixed message text comes first, and the platform's reason is added after a blank line.
void CannotCreateProcess(const std::string& reason) {
  UserInteraction().Message(ids::kCannotCreateProcess,
                            std::string(LoadString(ids::kCannotCreateProcess)) + "\n\n" + reason);
}

// Reports a failed expansion; false when the tool must not run.
bool Expanded(const ExpandedWords& words) {
  // Only the missing-file-name failure gets a message here; any other failure just returns false.
  if (words.failure == ExpandFailure::NoFileName) UserInteraction().Message(ids::kNoFileName);
  return words.ok();
}

// Whether every unit has a UTF-8 form (no lone surrogate).
bool Encodable(std::u16string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t u = text[i];
    // A high surrogate followed by a low one is a valid pair and both units are skipped. For
    // example, 0xD83D then 0xDE00 passes, but 0xDE00 alone, or 0xD83D as the last unit, returns
    // false.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) ++i;
    else if (u >= 0xD800 && u <= 0xDFFF) return false;
  }
  return true;
}

FileError WriteFile(const std::string& path, std::string_view bytes) {
  std::unique_ptr<File> file;
  // When opening fails, the error is returned at once and there is no file to close.
  if (FileError e = CurrentPlatform().files->OpenWrite(path, file)) return e;
  FileError e = file->Write(bytes.data(), bytes.size());
  // Close still runs after a failed write; the write error is returned ahead of the close error.
  FileError c = file->Close();
  return e ? e : c;
}

std::string ReadFile(const std::string& path) {
  std::unique_ptr<File> file;
  std::string bytes;
  // A file that cannot be opened reads as empty, which callers treat as "no output".
  if (CurrentPlatform().files->OpenRead(path, file)) return bytes;
  char buffer[65536];
  std::size_t got = 0;
  while (!file->Read(buffer, sizeof buffer, got) && got > 0) bytes.append(buffer, got);
  file->Close();
  return bytes;
}

// LF line ends for the text a filter gave back.
std::u16string ToLf(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  // A CR LF pair becomes one LF and a lone CR becomes LF, so "a\r\nb\rc" turns into "a\nb\nc".
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\r') {
      out += u'\n';
      if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Removes whichever temporary files were created when the scope ends, including every early
// return; an empty path means that file was never created.
struct TempFiles {
  std::string in, out;
  ~TempFiles() {
    for (const std::string& p : {in, out})
      if (!p.empty()) CurrentPlatform().files->Remove(p);
  }
};

// Passed to RunToolAndWait, which asks it after each wait step; only Retry keeps waiting.
bool AskToGoOnWaiting() {
  return UserInteraction().Message(ids::kToolNoResultRetry, Buttons::RetryCancel, Icon::Question).answer ==
         Answer::Retry;
}

}  // namespace

// A requested stop outranks a signal, and a signal outranks an exit status. A signal is named
// through sigabbrev_np, so 9 gives "SIGKILL"; a number with no name is shown as digits.
std::u16string ToolEndReason(const ChildExit& exit, bool stopped) {
  if (stopped) return LoadStringU16(ids::kToolStopped);
  if (exit.signalled) {
    const char* abbrev = sigabbrev_np(exit.code);
    const std::string name = abbrev ? std::string("SIG") + abbrev : std::to_string(exit.code);
    return Utf8ToUtf16(FormatString(LoadString(ids::kToolSignal), {name}));
  }
  if (exit.code != 0) return Utf8ToUtf16(FormatString(LoadString(ids::kToolExitStatus), {std::to_string(exit.code)}));
  return {};
}

// The NUL check runs first, so EINVAL wins over E2BIG. The length is measured after JoinToolWords
// quoting: the word a"b becomes "a\"b", which is 6 bytes.
int CheckToolCommandLine(const std::vector<std::string>& words) {
  for (const std::string& w : words)
    if (w.find('\0') != std::string::npos) return EINVAL;
  return JoinToolWords(words).size() > kToolBlockCommandMax ? E2BIG : 0;
}

ToolRunner::ToolRunner(OutputWindow& output, std::string launcherPath)
    : output_(output), launcherPath_(std::move(launcherPath)) {}

ToolRunner::~ToolRunner() {
  // A tool still running is ended with the editor.
  if (child_) Stop();
}

// Saving happens before any expansion. A waited run never saves here, and it tells expansion not
// to offer saving either.
bool ToolRunner::Run(const ToolRecord& tool, ToolRunHost& host, bool waited) {
  if (tool.saveFirst && !waited) host.SaveAllModified();
  if (tool.help != ToolHelpKind::Program) {
    // Help files open in the desktop's viewer.
    const std::string file = StripEnclosingQuotes(Utf16ToUtf8(tool.command));
    FileInfo info;
    // A path that fails to stat, or that names anything but a regular file, is refused before any
    // process starts.
    if (file.empty() || CurrentPlatform().files->Stat(file, info) || info.kind != FileKind::Regular) {
      UserInteraction().Message(ids::kHelpFileNotFound);
      return false;
    }
    if (FileError e = CurrentPlatform().processes->StartDetached(ChildProcessOptions::Detached({"xdg-open", file}))) {
      CannotCreateProcess(e.message);
      return false;
    }
    return true;
  }
  const bool offerSave = !waited;
  // Expansion runs in the order arguments, folder, command, and the first failure ends the run.
  const ExpandedWords args = ExpandToolArgs(tool.argument, host, offerSave);
  if (!Expanded(args)) return false;
  const ExpandedWords dir = ExpandToolWord(tool.initDir, host, offerSave);
  if (!Expanded(dir)) return false;
  const ExpandedWords command = ExpandToolWord(tool.command, host, offerSave);
  if (!Expanded(command)) return false;
  std::vector<std::string> words = command.words;
  words.insert(words.end(), args.words.begin(), args.words.end());
  // This relies on a successful word expansion yielding at least one word.
  const std::string& folder = dir.words.front();

  // No program can take a NUL; the length is the launcher's limit alone
  // (StartCaptured).
  if (CheckToolCommandLine(words) == EINVAL) {
    CannotCreateProcess(std::strerror(EINVAL));
    return false;
  }
  // Dispatch order: a filter is chosen over capture, and a hidden tool skips both and runs
  // detached below.
  if (!tool.hide && (tool.textFilter || tool.filterToOutput)) return RunFilter(tool, std::move(words), folder, host);
  if (!tool.hide && tool.captureOutput) {
    // A waited (event) run blocks until the tool ends; a menu run starts asynchronously and
    // returns straight away.
    if (waited) return RunWaitedCapture(tool, std::move(words), folder);
    if (!MayTakeOutputWindow()) return false;
    if (!StartCaptured(ToolTextWithoutMnemonic(tool.text), words, folder,
                       {tool.patternRegex, tool.patternMode}))
      return false;
    host.ShowOutput();
    return true;
  }
  // A detached tool is not tracked; its output is not captured and its end is not reported.
  ChildProcessOptions options = ChildProcessOptions::Detached(std::move(words));
  options.workingDirectory = folder;
  if (FileError e = CurrentPlatform().processes->StartDetached(options)) {
    CannotCreateProcess(e.message);
    return false;
  }
  return true;
}

// eventsRunning_ holds the documents whose event tools are in this loop. A nested call for the
// same document returns at once, and the entry is erased once the loop finishes.
void ToolRunner::RunEventTools(const std::vector<ToolRecord>& tools, const void* document, ToolRunHost& host) {
  if (tools.empty() || !eventsRunning_.insert(document).second) return;
  for (const ToolRecord& tool : tools) Run(tool, host, true);
  eventsRunning_.erase(document);
}

bool ToolRunner::RunFilter(const ToolRecord& tool, std::vector<std::string> words, const std::string& dir,
                           ToolRunHost& host) {
  const std::optional<std::u16string> input = host.FilterInput();
  // Both "no document" and an empty text stop the run before any temporary file exists.
  if (!input || input->empty()) {
    UserInteraction().Message(ids::kToolNoText);
    return false;
  }
  // A lone surrogate has no UTF-8 form, so the filter could not be given the exact text.
  if (!Encodable(*input)) {
    UserInteraction().Message(ids::kFilterTextUnencodable);
    return false;
  }
  TempFiles files;
  // Any of the three failures gives the same message; TempFiles removes whatever was already
  // created.
  if (CreateToolTempFile("inp", files.in) || CreateToolTempFile("out", files.out) ||
      WriteFile(files.in, Utf16ToUtf8(*input))) {
    UserInteraction().Message(ids::kToolNoTempFile);
    return false;
  }
  host.StatusText(FormatString(LoadString(ids::kUserToolStatus), {Utf16ToUtf8(tool.text)}));
  // Blocks until the tool ends or the user cancels at one of the wait questions, then hands back
  // the exit status.
  const WaitedToolResult result = RunToolAndWait(words, dir, files.in, files.out, waitStepMs_, AskToGoOnWaiting);
  if (result.error) {
    CannotCreateProcess(result.error.message);
    return false;
  }
  // A cancelled filter leaves the document and the output window untouched.
  if (result.cancelled) return false;
  const std::string bytes = ReadFile(files.out);
  // Empty output only beeps; the document stays unchanged and the run still counts as done.
  if (bytes.empty()) {
    UserInteraction().Beep(BeepKind::Information);
    return true;
  }
  // Line ends become LF to match the LF-joined lines that FilterInput gives and ReplaceFilterInput
  // takes.
  std::u16string text = ToLf(Utf8ToUtf16(bytes));
  if (tool.filterToOutput) {
    if (!MayTakeOutputWindow()) return false;
    // The output goes straight into the window with Replace, rather than into a run opened with
    // Begin.
    output_.Replace({tool.patternRegex, tool.patternMode}, dir, text);
    host.ShowOutput();
  } else {
    host.ReplaceFilterInput(text);
  }
  return true;
}

bool ToolRunner::RunWaitedCapture(const ToolRecord& tool, std::vector<std::string> words, const std::string& dir) {
  TempFiles files;
  if (CreateToolTempFile("out", files.out)) {
    UserInteraction().Message(ids::kToolNoTempFile);
    return false;
  }
  const std::int64_t start = NowMs();
  // An empty input path means the tool gets no input file, unlike RunFilter.
  const WaitedToolResult result = RunToolAndWait(words, dir, "", files.out, waitStepMs_, AskToGoOnWaiting);
  if (result.error) {
    CannotCreateProcess(result.error.message);
    return false;
  }
  // The tool has already run at this point. If the user keeps the other running tool, its output
  // is dropped and the result is still true.
  if (!MayTakeOutputWindow()) return true;
  const OutputRun run = output_.Begin(ToolTextWithoutMnemonic(tool.text), {tool.patternRegex, tool.patternMode}, dir);
  OutputLineSplitter splitter;
  std::vector<std::u16string> lines;
  splitter.Feed(ReadFile(files.out), lines);
  splitter.Finish(lines);
  output_.AddTexts(run, std::move(lines));
  // The time includes the whole wait, including the time spent on the go-on-waiting questions.
  output_.End(run, TimingLine(NowMs() - start, ToolEndReason(result.exit, result.cancelled)));
  UserInteraction().Beep(BeepKind::Information);
  // A cancelled run still shows what it wrote, but reports false.
  return !result.cancelled;
}

bool ToolRunner::MayTakeOutputWindow() {
  // When nothing is running, the window is free and no question is asked.
  if (!output_.Running()) return true;
  if (UserInteraction().Message(ids::kStopRunningTool, Buttons::YesNo, Icon::Question).answer != Answer::Yes)
    return false;
  // Yes stops and abandons the running output before the new run takes the window.
  output_.Stop();
  output_.Abandon();
  return true;
}

bool ToolRunner::StartCaptured(std::u16string_view title, const std::vector<std::string>& words,
                               const std::string& dir, const OutputPattern& pattern) {
  // Checked again here because the launcher's block limits the length (E2BIG), not just NULs.
  if (const int refused = CheckToolCommandLine(words)) {
    CannotCreateProcess(std::strerror(refused));
    return false;
  }
  if (child_) {
    // The tool that had the window goes on ending on its own.
    child_->Kill(5000);
    child_.reset();
  }
  // The block is created the first time it is needed and reused by every later captured run.
  if (!block_) {
    FileError error;
    block_ = CreateToolBlock(error);
    if (!block_) {
      UserInteraction().Message(ids::kToolNoChild,
                                std::string(LoadString(ids::kToolNoChild)) + "\n\n" + error.message);
      return false;
    }
  }
  // Layout: the line starts at byte 3 and ends with LF and NUL. For example, "ls" with its quotes
  // fills bytes 3 to 6, LF is at 7 and NUL at 8. The earlier E2BIG check keeps this within the
  // block.
  const std::string line = JoinToolWords(words);
  volatile std::uint8_t* bytes = block_->Bytes();
  for (std::size_t i = 0; i < line.size(); ++i) bytes[3 + i] = static_cast<std::uint8_t>(line[i]);
  bytes[3 + line.size()] = '\n';
  bytes[4 + line.size()] = 0;
  // The three header bytes are set only after the line and its terminator are written; byte 2
  // later carries the stop request.
  for (int i = 0; i < 3; ++i) bytes[i] = 1;

  ChildProcessOptions options;
  options.argv = {launcherPath_, block_->Name(), "1"};
  options.workingDirectory = dir;
  options.input = ChildStream::Null;
  // Its own process group lets the launcher end the tool together with everything it started.
  options.ownProcessGroup = true;
  ChildProcessEvents events;
  // Output and error feed the same splitter, so their lines appear interleaved in arrival order.
  events.output = [this](std::string_view b) { Feed(b); };
  events.error = [this](std::string_view b) { Feed(b); };
  events.finished = [this](const ChildExit& exit) { Finished(exit); };
  FileError error;
  std::unique_ptr<ChildProcess> child = CurrentPlatform().processes->Start(options, std::move(events), error);
  if (!child) {
    CannotCreateProcess(error.message);
    return false;
  }
  // Run state is reset only after a successful start; a failed start changes none of it.
  child_ = std::move(child);
  splitter_ = OutputLineSplitter();
  stopRequested_ = false;
  startMs_ = NowMs();
  // The window's stop action calls Stop, which asks the launcher to end the run.
  run_ = output_.Begin(title, pattern, dir, [this] { Stop(); });
  return true;
}

// The splitter keeps a partial line between calls, so only complete lines are added here.
void ToolRunner::Feed(std::string_view bytes) {
  std::vector<std::u16string> lines;
  splitter_.Feed(bytes, lines);
  output_.AddTexts(run_, std::move(lines));
}

// Finish flushes a last line that had no line end. stopRequested_ makes the timing line say
// "stopped" instead of giving the exit status.
void ToolRunner::Finished(const ChildExit& exit) {
  std::vector<std::u16string> lines;
  splitter_.Finish(lines);
  output_.AddTexts(run_, std::move(lines));
  output_.End(run_, TimingLine(NowMs() - startMs_, ToolEndReason(exit, stopRequested_)));
  UserInteraction().Beep(BeepKind::Information);
  child_.reset();
}

// Nothing is killed here: the request byte tells the launcher to end the group, and the end then
// arrives through Finished.
void ToolRunner::Stop() {
  if (!child_ || !block_) return;
  stopRequested_ = true;
  block_->Bytes()[2] = kToolStopRequest;
}

}  // namespace kastrell
