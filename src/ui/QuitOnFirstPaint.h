// For start-up benchmarks: an event filter that ends the application once
// the window it watches has been painted. Header only, so that the bare Qt
// window the editor is timed against uses the very same rule.
#pragma once
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>

namespace kastrell {

class QuitOnFirstPaint final : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !quitting_) {
      quitting_ = true;
      QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  bool quitting_ = false;
};

}  // namespace kastrell
