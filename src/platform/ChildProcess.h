// Programs the editor starts: helpers that run on their own (the browser, the
// mail program) and children whose input and output it holds (user tools,
// text filters). Never through a shell: the arguments reach the program
// exactly as given, so no file name or text can become a command. Nothing
// here blocks the interface thread: output, error and the end of a child
// arrive as callbacks on it, through the event loop's descriptor watch.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/FileSystem.h"

namespace kastrell {

// What a standard stream of the child is connected to.
enum class ChildStream {
  Pipe,     // a pipe to the editor (Write, or the output and error callbacks)
  Inherit,  // the editor's own
  Null,     // /dev/null
};

struct ChildProcessOptions {
  // The program and its arguments; a program name without '/' is looked up
  // on PATH.
  std::vector<std::string> argv;
  std::string workingDirectory;  // "": the editor's current folder
  // Variables set in the child's environment over the editor's own.
  std::vector<std::pair<std::string, std::string>> environment;
  ChildStream input = ChildStream::Pipe;
  ChildStream output = ChildStream::Pipe;
  ChildStream error = ChildStream::Pipe;
  // The child leads a process group of its own, so that Kill reaches the
  // programs it starts too.
  bool ownProcessGroup = false;

  // A helper that runs on its own: input from /dev/null, output and error
  // the editor's.
  static ChildProcessOptions Detached(std::vector<std::string> argv) {
    ChildProcessOptions o;
    o.argv = std::move(argv);
    o.input = ChildStream::Null;
    o.output = o.error = ChildStream::Inherit;
    return o;
  }
};

// How a child ended.
struct ChildExit {
  bool signalled = false;  // ended by a signal
  int code = 0;            // the exit code, or the signal's number when signalled
  bool Success() const { return !signalled && code == 0; }
  friend bool operator==(const ChildExit&, const ChildExit&) = default;
};

// Callbacks of a child, all on the interface thread. Output and error come
// as they arrive, in pieces of any size; `finished` comes once, after the
// child ended and its output and error were read to their end. A callback
// may call any method of the child, or destroy it.
struct ChildProcessEvents {
  std::function<void(std::string_view)> output;
  std::function<void(std::string_view)> error;
  std::function<void(const ChildExit&)> finished;
};

// A started child. Destroying it while the child runs lets the child go on:
// no callback comes any more, its pipes are closed (it sees the end of its
// input and a broken output pipe), and it is collected when it ends, so it
// never stays a zombie. Interface thread only.
class ChildProcess {
 public:
  virtual ~ChildProcess() = default;
  virtual int Pid() const = 0;
  // Queues bytes for the child's input; they are written as the pipe takes
  // them, without blocking. Dropped when the child no longer reads its input
  // or the input is not a pipe.
  virtual void Write(std::string_view bytes) = 0;
  // Closes the input once the queued bytes are written.
  virtual void CloseInput() = 0;
  // Sends SIGTERM (to the process group when the child leads one) and
  // SIGKILL graceMs later unless it has ended by then; 0 sends SIGKILL at
  // once. When the child has ended but a program it started still holds its
  // output open, the child's process group (when it led one) gets SIGKILL,
  // the pipes are closed and `finished` comes.
  virtual void Kill(std::int64_t graceMs) = 0;
  // How the child ended, once `finished` has come.
  virtual std::optional<ChildExit> Exit() const = 0;
};

// Interface thread only, as are its children.
class ChildProcessService {
 public:
  virtual ~ChildProcessService() = default;
  // The program's full path when it is found (a name with '/' as given, else
  // on PATH, an empty entry meaning the current folder), "" otherwise.
  virtual std::string FindProgram(const std::string& name) = 0;
  // Starts a child. Fails at once, without a child, when the program is not
  // found or cannot be run, or the working folder cannot be entered; the
  // error's message names what failed ("xdg-open: No such file or directory").
  virtual std::unique_ptr<ChildProcess> Start(const ChildProcessOptions& options, ChildProcessEvents events,
                                              FileError& error) = 0;
  // Starts a helper that runs on its own (in a session of its own; none of
  // its streams may be a pipe) and is not waited for; it is collected when it
  // ends. `ended`, when given, hears how it ended. Fails as Start does.
  virtual FileError StartDetached(const ChildProcessOptions& options,
                                  std::function<void(const ChildExit&)> ended) = 0;
  FileError StartDetached(const ChildProcessOptions& options) { return StartDetached(options, {}); }
};

}  // namespace kastrell
