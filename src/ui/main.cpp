// The windowed editor.
#include "app/FatalEnd.h"
#include "platform/qt/QtPlatform.h"
#include "ui/GuardedApplication.h"
#include "ui/StartUp.h"

int main(int argc, char** argv) {
  kastrell::InstallTerminateHandler();
  kastrell::QtPlatform qt;
  kastrell::ScopedPlatform installed(qt.platform);
  // Before Qt: --help needs no display, and a start that only hands its
  // files to the running copy ends without connecting to one.
  kastrell::EarlyStart early = kastrell::StartBeforeWindows(argc, argv);
  if (early.exitCode) return *early.exitCode;
  kastrell::GuardedApplication app(argc, argv);
  return kastrell::RunEditor(qt, early);
}
