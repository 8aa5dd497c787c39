// What user tools need of the system beyond ChildProcess: the block a
// captured tool's launcher shares with the editor, and text filters and event
// tools, which run while the editor waits.
//
// The block a captured tool's launcher and the editor share: bytes 0-2 are
// control flags, set to 1 before the launcher starts; byte 1 becomes
// kToolStarted once the command runs, byte 2 set to kToolStopRequest asks the
// launcher to end it; from byte 3 the command line (the words in the quoting
// of JoinToolWords), a line feed and a NUL.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <functional>
#include <string>
#include <vector>

#include "platform/ChildProcess.h"

#include "platform/FileSystem.h"

namespace kastrell {

inline constexpr std::size_t kToolBlockSize = 4096;
inline constexpr std::size_t kToolBlockCommandMax = 4086;
inline constexpr std::uint8_t kToolStarted = 0xF6;
inline constexpr std::uint8_t kToolStopRequest = 0x78;

class ToolBlock {
 public:
  virtual ~ToolBlock() = default;
  // The name the launcher opens it by.
  virtual const std::string& Name() const = 0;
  virtual volatile std::uint8_t* Bytes() = 0;
};

// A private block (mode 0600) for this process, removed when it is destroyed.
std::unique_ptr<ToolBlock> CreateToolBlock(FileError& error);

// A new empty temporary file (mode 0600) named with the prefix ("inp",
// "out") in the temporary folder.
FileError CreateToolTempFile(const std::string& prefix, std::string& path);

struct WaitedToolResult {
  FileError error;         // it could not be started: the folder or the program
  bool cancelled = false;  // keepWaiting said no and the tool was ended
  ChildExit exit;
};
// Runs argv (looked up on PATH) in dir ("" the editor's) with standard input
// from inputPath ("" /dev/null) and standard output to outputPath, error the
// editor's, in a process group of its own, and waits for it. Each time stepMs
// pass without its end keepWaiting is asked; false ends its group (SIGTERM,
// SIGKILL two seconds later).
WaitedToolResult RunToolAndWait(const std::vector<std::string>& argv, const std::string& dir,
                                const std::string& inputPath, const std::string& outputPath, std::int64_t stepMs,
                                const std::function<bool()>& keepWaiting);

}  // namespace kastrell
