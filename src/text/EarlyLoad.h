// A load started before the window exists: the file named first on the
// command line is read and decoded on a thread of its own while the program
// builds its window, so a large file's first frame comes when the later of
// the two is done instead of after both.
//
// The open that follows takes the result (LoadFile asks TakeEarlyLoad) only
// when nothing differs from a load of its own: the same path, settings and
// encoding override, the file unchanged since the early load looked at it
// (size, times, identity), and no question was needed on the way (the early
// load answers every question by cancelling, so a file that needs one is
// loaded again by the open, which asks). Otherwise the result is dropped.
#pragma once
#include <string>

#include "text/FileLoader.h"

namespace kastrell {

class CMyEditDoc;
struct FileInfo;

struct EarlyLoadRequest {
  std::string path;  // absolute, local
  LoadSettings settings;
  CodePage encoding;  // the override the open will use (the remembered encoding), 0 none
};

// Starts the early load; a second call while one is kept does nothing.
void StartEarlyLoad(EarlyLoadRequest request);
// Moves the early load's text and file properties into doc when it matches
// a load of path with env, the file standing as info says; waits for the
// early load to end first. False (and the early load dropped) otherwise.
bool TakeEarlyLoad(CMyEditDoc& doc, const std::string& path, const FileInfo& info, const LoadEnvironment& env);
// Waits for an early load nobody took and frees it.
void DropEarlyLoad();

namespace testing_hooks {
// Waits until the early load has ended, keeping its result.
void FinishEarlyLoad();
}  // namespace testing_hooks

}  // namespace kastrell
