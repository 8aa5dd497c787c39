/*
 * Keeps the installed platform and the thread that installed it, and routes boxes, beeps, status
 * texts, progress and internal errors to that platform, aborting when they are reached from
 * another thread. Beside that it gives each button set its cancelling answer, reads files in
 * chunks through FileSystem, tells from locale names whether the charset is UTF-8, and expands
 * %NAME% references from the environment.
 */
#include "platform/Platform.h"

#include "platform/SystemInfo.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>

#include "platform/Diagnostics.h"
#include "platform/FileSystem.h"
#include "platform/MessageBoxes.h"
#include "platform/Path.h"
#include "platform/PlatformInteraction.h"
#include "platform/Strings.h"

namespace kastrell {

namespace {
Platform* g_platform = nullptr;
// Default-constructed it is the id of no thread, so OnPlatformThread is false until a platform is
// installed; installing null leaves it unchanged.
std::thread::id g_platformThread;

// The user's boxes are the interface thread's: anywhere else a question
// would wait for an answer nobody is asked for.
void RequirePlatformThread() {
  if (OnPlatformThread()) return;
  std::fputs("kastrell: the user was asked from a worker thread; its operation needs an interaction of its own\n",
             stderr);
  std::abort();
}
}  // namespace

Platform& CurrentPlatform() {
  if (!g_platform) {
    std::fputs("kastrell: no platform installed\n", stderr);
    std::abort();
  }
  return *g_platform;
}

Platform* SetPlatform(Platform* p) {
  Platform* old = g_platform;
  g_platform = p;
  if (p) g_platformThread = std::this_thread::get_id();
  return old;
}

bool OnPlatformThread() { return std::this_thread::get_id() == g_platformThread; }

Answer DefaultAnswer(Buttons buttons) {
  // AbortRetryIgnore has no Cancel, so Abort stands for it; a lone Ok is its own answer.
  switch (buttons) {
    case Buttons::Ok: return Answer::Ok;
    case Buttons::OkCancel: return Answer::Cancel;
    case Buttons::YesNo: return Answer::No;
    case Buttons::YesNoCancel: return Answer::Cancel;
    case Buttons::RetryCancel: return Answer::Cancel;
    case Buttons::AbortRetryIgnore: return Answer::Abort;
  }
  return Answer::Cancel;
}

MessageResult ShowMessage(unsigned id, Buttons buttons, Icon icon) {
  // These go through UserInteraction, so PlatformInteraction's thread check applies to them too.
  return UserInteraction().Message(id, buttons, icon);
}

MessageResult ShowMessage(unsigned id, std::string text, Buttons buttons, Icon icon) {
  return UserInteraction().Message(id, std::move(text), buttons, icon);
}

MessageResult ShowMessage(MessageRequest request) { return UserInteraction().Show(request); }

MessageResult PlatformInteraction::Show(const MessageRequest& request) {
  RequirePlatformThread();
  return CurrentPlatform().boxes->Show(request);
}

void PlatformInteraction::Beep(BeepKind kind) {
  RequirePlatformThread();
  CurrentPlatform().boxes->Beep(kind);
}

void PlatformInteraction::StatusText(const std::string& text) {
  RequirePlatformThread();
  // The thread check comes first, so a call from a worker aborts even with no display.
  if (display_) display_->StatusText(text);
}

void PlatformInteraction::Progress(const std::string& text, int percent) {
  RequirePlatformThread();
  if (display_) display_->Progress(text, percent);
}

void PlatformInteraction::ProgressDone() {
  RequirePlatformThread();
  if (display_) display_->ProgressDone();
}

void PlatformInteraction::UnexpectedError(std::string_view text) {
  RequirePlatformThread();
  CurrentPlatform().diagnostics->UnexpectedError(text);
}

Interaction& UserInteraction() {
  // It keeps no state: every call reaches the installed platform.
  static PlatformInteraction user;
  return user;
}

void MessageBoxDiagnostics::UnexpectedError(std::string_view text) {
  // Number 0, no icon, the application's caption and the set's first button as default.
  boxes_.Show(MessageRequest{0, std::string(text), Buttons::Ok, Icon::None, {}, {}});
}

FileError ReadInChunks(FileSystem& fs, const std::string& path,
                       const std::function<FileError(const char* data, std::size_t size)>& take) {
  std::unique_ptr<File> file;
  if (FileError e = fs.OpenRead(path, file)) return e;
  // One 64 KiB stack buffer is reused for every read; a read of 0 bytes ends the file, and the
  // first error from Read, take or Close is returned.
  char chunk[65536];
  for (;;) {
    std::size_t got = 0;
    if (FileError e = file->Read(chunk, sizeof chunk, got)) return e;
    if (got == 0) break;
    if (FileError e = take(chunk, got)) return e;
  }
  return file->Close();
}

FileError ReadWholeFile(FileSystem& fs, const std::string& path, std::string& bytes) {
  // Cleared first; when a step fails, bytes keeps what had been read by then.
  bytes.clear();
  return ReadInChunks(fs, path, [&](const char* data, std::size_t size) {
    bytes.append(data, size);
    return FileError{};
  });
}

bool LocaleCharsetIsUtf8(std::string_view locale) {
  // No locale or the C locale counts as UTF-8; a name with no charset such as "en_US" does not.
  // Example: "en_US.UTF-8@euro" cuts to "UTF-8", folds to "utf8" and gives true.
  if (locale.empty() || locale == "C" || locale == "POSIX") return true;
  const std::size_t dot = locale.find('.');
  if (dot == std::string_view::npos) return false;
  std::string_view charset = locale.substr(dot + 1);
  charset = charset.substr(0, charset.find('@'));
  std::string folded;
  for (char c : charset)
    if (c != '-' && c != '_') folded += char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return folded == "utf8";
}

bool LocaleCharsetIsUtf8(SystemInfo& system) {
  // The first set, non-empty variable decides, in the order LC_ALL, LC_CTYPE, LANG; with none set
  // the result is true.
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    std::optional<std::string> v = system.GetEnv(name);
    if (v && !v->empty()) return LocaleCharsetIsUtf8(*v);
  }
  return true;
}

std::string ExpandEnvironmentReferences(std::string_view value, SystemInfo& system) {
  std::string out;
  std::size_t i = 0;
  while (i < value.size()) {
    std::size_t open = value.find('%', i);
    std::size_t close = open == value.npos ? value.npos : value.find('%', open + 1);
    // With no closing '%', the rest, including a lone '%', is copied as it stands, so "50% off" is
    // unchanged.
    if (close == value.npos) {
      out.append(value.substr(i));
      break;
    }
    out.append(value.substr(i, open - i));
    std::string name(value.substr(open + 1, close - open - 1));
    std::optional<std::string> v = name.empty() ? std::nullopt : system.GetEnv(name);
    if (v) {
      out += *v;
    } else {
      // An unknown name, or the empty name of "%%", is copied back with both '%', and scanning
      // resumes after the second one.
      out.append(value.substr(open, close - open + 1));
    }
    i = close + 1;
  }
  return out;
}

}  // namespace kastrell
