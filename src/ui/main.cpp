// The windowed editor.
#include <QApplication>

#include "platform/qt/QtPlatform.h"
#include "ui/MainWindow.h"
#include "ui/StartUp.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  kastrell::QtPlatform qt;
  kastrell::ScopedPlatform installed(qt.platform);
  kastrell::PrepareStart();
  kastrell::LoadSettings();
  kastrell::MainWindow window;
  qt.boxes.SetParent(&window);
  window.show();
  // Until the command line has its own parser, every argument is a file.
  for (int i = 1; i < argc; ++i) window.OpenDocumentFile(argv[i]);
  return app.exec();
}
