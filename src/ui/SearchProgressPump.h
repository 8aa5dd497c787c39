// A long search keeps the window alive: the search runs on the interface
// thread and asks between pieces of its work whether to go on. After half a
// second the status bar shows how far it got, with a Stop button; from then
// on the window is repainted, and Escape or Stop end the search. Input that
// could change a document meanwhile (keys, clicks, drops, closing a window)
// is not delivered, and timer work waits (a modal operation).
#pragma once
#include <QObject>
#include <QPointer>
#include <chrono>
#include <optional>

#include "platform/Busy.h"
#include "search/DocumentSearch.h"

class QPushButton;

namespace kastrell {

class MainWindow;

class SearchProgressPump final : public QObject, public SearchProgress {
 public:
  explicit SearchProgressPump(MainWindow& window);
  ~SearchProgressPump() override;
  SearchProgressPump(const SearchProgressPump&) = delete;
  SearchProgressPump& operator=(const SearchProgressPump&) = delete;

  bool Continue(double done) override;
  bool Stopped() const { return stopped_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  using Clock = std::chrono::steady_clock;
  void Show();

  MainWindow& window_;
  Clock::time_point start_;
  Clock::time_point lastPump_;
  bool shown_ = false;
  bool stopped_ = false;
  int percent_ = -1;
  QPointer<QPushButton> stop_;
  std::optional<ScopedModalOperation> modal_;
};

}  // namespace kastrell
