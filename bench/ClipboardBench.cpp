// Select all and copy of a large file through the Qt clipboard, and pasting
// it into an empty document: the time of each and the peak memory the
// process reached during each (VmHWM, reset before each phase), next to the
// memory the loaded document holds. Runs on Qt's offscreen platform, whose
// clipboard keeps the data in the process as the X11 one does for the owner.
//   clipboard_bench FILE
#include <QApplication>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "app/GlobalOptions.h"
#include "platform/headless/FixedFontMeasurer.h"
#include "platform/headless/RecordingWindowHost.h"
#include "platform/qt/QtPlatform.h"
#include "text/DocumentEnvironment.h"
#include "view/CMyEditView.h"
#include "view/DocumentSession.h"
#include "view/FontMetrics.h"
#include "view/SelectionCommands.h"

namespace {

// A value of /proc/self/status in MB.
double StatusMb(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string name;
  double kb = 0;
  while (in >> name) {
    if (name == key) {
      in >> kb;
      return kb / 1024.0;
    }
    std::getline(in, name);
  }
  return 0;
}

void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv) {
  using namespace kastrell;
  if (argc != 2) {
    std::fprintf(stderr, "usage: clipboard_bench FILE\n");
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QtPlatform qt;
  ScopedPlatform installed(qt.platform);
  FixedFontMeasurer font(8, 16);
  AppEditorFont().Apply(font, 0);
  GlobalOptions options;

  DocumentSession source;
  DocumentEnvironment env;
  auto start = std::chrono::steady_clock::now();
  if (!source.Doc().OnOpenDocument(argv[1], env)) {
    std::fprintf(stderr, "cannot open %s\n", argv[1]);
    return 1;
  }
  const double load = Seconds(start);
  RecordingWindowHost host(1200, 800);
  CMyEditView view(source, host, options);
  view.OnSize(1200, 800);
  view.OnInitialUpdate();
  const double loaded = StatusMb("VmRSS:");
  std::printf("loaded %d lines in %.2f s; resident %.0f MB\n", source.Doc().Buffer().LineCount(), load, loaded);

  ResetPeak();
  start = std::chrono::steady_clock::now();
  view.OnCommand(cmd::kSelectAll);
  view.OnCommand(cmd::kCopy);
  const double copy = Seconds(start);
  std::printf("select all + copy: %.2f s; peak %.0f MB (%.0f MB above the loaded document)\n", copy,
              StatusMb("VmHWM:"), StatusMb("VmHWM:") - loaded);

  DocumentSession target;
  CMyEditView pasteView(target, host, options);
  pasteView.OnSize(1200, 800);
  pasteView.OnInitialUpdate();
  const double before = StatusMb("VmRSS:");
  ResetPeak();
  start = std::chrono::steady_clock::now();
  pasteView.OnCommand(cmd::kPaste);
  const double paste = Seconds(start);
  std::printf("paste into an empty document: %.2f s, %d lines; peak %.0f MB (%.0f MB above the state before)\n",
              paste, target.Doc().Buffer().LineCount(), StatusMb("VmHWM:"), StatusMb("VmHWM:") - before);
  return 0;
}
