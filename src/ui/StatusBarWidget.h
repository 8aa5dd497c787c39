// The main window's status bar: draws the panes of the CMyStatusBar model
// (the message pane with its progress indicator, the indicator panes sized
// from their sample texts), runs the model's message timer and turns a double
// click into the pane's command. A progress step repaints the bar at once,
// without running the event loop, so that nothing can reach a document while
// it is half loaded or half saved.
#pragma once
#include <QStatusBar>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "side/CMyStatusBar.h"

class QTimer;

namespace kastrell {

class StatusBarWidget final : public QStatusBar, public StatusBarHost {
  Q_OBJECT

 public:
  explicit StatusBarWidget(CMyStatusBar& model, QWidget* parent = nullptr);
  ~StatusBarWidget() override;

  // Runs the command of a double-clicked pane; false when nobody ran it.
  std::function<bool(CommandId command)> runCommand;
  // Whether a double click runs commands ("Tool Option" / "Status Click").
  std::function<bool()> statusClickOption;

  // The pane under a point of the widget; -1 when none.
  int PaneAt(const QPoint& p) const;
  // A pane's rectangle (empty for a pane that does not exist).
  QRect PaneRect(int pane) const;
  // Counts the synchronous repaints (progress steps), for tests.
  int ImmediateRepaints() const { return immediateRepaints_; }

  // ---- StatusBarHost
  void StatusChanged(int pane, bool immediately) override;
  void StartMessageTimer(std::int32_t ms) override;
  void StopMessageTimer() override;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  // A pane's tool tip names what it shows.
  bool event(QEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  void Layout();
  int PaneWidth(const StatusPane& p) const;
  int BarHeight() const;

  CMyStatusBar& model_;
  QTimer* messageTimer_;
  std::vector<QRect> rects_;
  mutable std::map<std::string, int> sampleWidths_;  // pixels of each sample text
  int immediateRepaints_ = 0;
};

}  // namespace kastrell
