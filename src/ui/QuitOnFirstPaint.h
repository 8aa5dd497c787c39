// For start-up benchmarks: an event filter that ends the application once
// the window it watches has been painted and the frame has reached the
// display server. Header only, so that the bare Qt window the editor is timed
// against uses the very same rule.
#pragma once
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QObject>
#include <QTimer>

namespace kastrell {

// Called during a paint: runs done once the frame being painted is on the
// display server. A window's backing store is flushed after its paint events,
// so a zero timer set now fires after the flush, and sync() then waits for
// the server to answer a request sent after the frame (a round trip on X11).
template <class Done>
void AfterFrameReachesServer(Done done) {
  QTimer::singleShot(0, qApp, [done] {
    QGuiApplication::sync();
    done();
  });
}

class QuitOnFirstPaint final : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !quitting_) {
      quitting_ = true;
      AfterFrameReachesServer([] { QCoreApplication::quit(); });
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  bool quitting_ = false;
};

}  // namespace kastrell
