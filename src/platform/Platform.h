// The set of platform services the core runs on.
// The application (or a test) builds one and installs it with SetPlatform; the
// core reaches the services through CurrentPlatform().
#pragma once

namespace kastrell {

class FileSystem;
class CodePages;
class Clock;
class MessageBoxes;
class Diagnostics;
class SystemInfo;
class SystemColours;
class Clipboard;
class EventLoop;
class ChildProcessService;

struct Platform {
  FileSystem* files = nullptr;
  CodePages* codePages = nullptr;
  Clock* clock = nullptr;
  MessageBoxes* boxes = nullptr;
  Diagnostics* diagnostics = nullptr;
  SystemInfo* system = nullptr;
  SystemColours* colours = nullptr;  // null: the classic desktop colours
  Clipboard* clipboard = nullptr;    // null: no clipboard (the command-line tool)
  // The interface thread's loop and the programs started over it; both null
  // in the command-line tool, which waits for nothing in the background.
  EventLoop* loop = nullptr;
  ChildProcessService* processes = nullptr;
};

// The installed platform. Calling it before SetPlatform is a programming error
// and aborts with a message.
Platform& CurrentPlatform();
// Installs p (not owned) and returns the previous one. The thread that
// installs a platform is the interface thread, the one whose user answers.
Platform* SetPlatform(Platform* p);
// Whether the caller runs on the thread that installed the platform.
bool OnPlatformThread();

// Installs a platform for a scope and restores the previous one afterwards.
class ScopedPlatform {
 public:
  explicit ScopedPlatform(Platform& p) : previous_(SetPlatform(&p)) {}
  ~ScopedPlatform() { SetPlatform(previous_); }
  ScopedPlatform(const ScopedPlatform&) = delete;
  ScopedPlatform& operator=(const ScopedPlatform&) = delete;

 private:
  Platform* previous_;
};

}  // namespace kastrell
