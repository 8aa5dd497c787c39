// The yardstick of the start-up benchmark: a bare Qt Widgets main window with
// a menu bar and an MDI area, ending once it has been painted.
#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenuBar>

#include "ui/QuitOnFirstPaint.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow window;
  window.setWindowTitle("Bare");
  window.setCentralWidget(new QMdiArea(&window));
  for (const char* name : {"File", "Edit", "View", "Search", "HTML", "Browser", "Tools", "Window", "Help"}) {
    window.menuBar()->addMenu(name);
  }
  window.menuBar()->actions().front()->menu()->addAction("Exit");
  window.resize(1000, 700);
  kastrell::QuitOnFirstPaint quit;
  window.installEventFilter(&quit);
  window.show();
  return QApplication::exec();
}
