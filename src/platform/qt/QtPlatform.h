// The platform of the windowed editor: POSIX services plus Qt dialogs.
#pragma once
#include "platform/Diagnostics.h"
#include "platform/Platform.h"
#include "platform/posix/IcuCodePages.h"
#include "platform/posix/PosixChildProcess.h"
#include "platform/posix/PosixFileSystem.h"
#include "platform/posix/PosixSystemInfo.h"
#include "platform/posix/SystemClock.h"
#include "platform/qt/QtClipboard.h"
#include "platform/qt/QtDiagnostics.h"
#include "platform/qt/QtEventLoop.h"
#include "platform/qt/QtMessageBoxes.h"
#include "platform/qt/QtSystemColours.h"

namespace kastrell {

// Members are constructed in declaration order, and several take earlier members, so that order
// must be kept.
class QtPlatform {
 public:
  QtPlatform();
  PosixFileSystem files;
  SystemClock clock;
  QtMessageBoxes boxes;
  // Takes boxes, so boxes must stay declared before it.
  QtDeferredDiagnostics diagnostics{boxes};
  PosixSystemInfo system;
  // Reads its ANSI code page from system, declared just above.
  IcuCodePages codePages{AnsiCodePageFromEnvironment(system)};
  QtSystemColours colours;
  QtClipboard clipboard;
  QtEventLoop loop;
  // Takes loop, declared just above.
  PosixChildProcessService processes{loop};
  Platform platform;
};

}  // namespace kastrell
