// The document selector: the strip of tabs, one per open document window, in
// one or more rows with a page spinner when they do not fit, and the project
// button at its left end. It draws everything itself from the tab list and
// the layout of side/SelectorLayout, and never takes the keyboard focus: what
// a click does is handed to its owner through the callbacks.
#pragma once
#include <QElapsedTimer>
#include <QWidget>
#include <functional>
#include <optional>

#include "side/SelectorLayout.h"
#include "side/TabList.h"

class QMimeData;
class QPainter;
class QPixmap;

namespace kastrell {

// The drag payload's private type: "<process id> <tab index>".
inline constexpr const char* kTabMimeType = "application/x-kastrell-tab";

class DocumentSelector final : public QWidget {
  Q_OBJECT

 public:
  DocumentSelector(const TabList& tabs, QWidget* parent = nullptr);

  void SetSettings(const SelectorSettings& s);
  const SelectorSettings& Settings() const { return settings_; }
  const SelectorLayout& Layout() const { return layout_; }
  SelectorMeasures Measures() const;
  // The tab list changed (a tab added, removed, moved): lays out again and repaints.
  void TabsChanged();
  // A tab's name or state changed, or another tab became current: repaints,
  // turning to the page of the current tab.
  void TabChanged();
  void SetPage(int page);
  // The tab under a point of the strip.
  std::optional<int> TabAt(const QPoint& p) const;
  QRect TabRectangle(int index) const;
  QRect SpinnerRect() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

  std::function<void(int)> activate;                      // a left click on a tab
  std::function<void(int)> closeTab;                      // a middle click (with "Middle button")
  std::function<void(int, const QPoint&)> tabMenu;        // menu 2020 at a global point
  std::function<void(const QPoint&)> stripMenu;           // menu 2021
  std::function<void(const QPoint&)> projectMenu;         // menu 2019 below the button
  std::function<void(int from, int to)> moveTab;          // a tab dropped on another
  std::function<QString()> projectTooltip;                // over the button area
  std::function<void(std::optional<int>)> hovered;        // the tab the pointer rests on

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void changeEvent(QEvent*) override;
  bool event(QEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void leaveEvent(QEvent*) override;
  void dragEnterEvent(QDragEnterEvent*) override;
  void dragMoveEvent(QDragMoveEvent*) override;
  void dropEvent(QDropEvent*) override;

 private:
  void Relayout();
  void DrawTab(QPainter& p, int index, const QRect& r) const;
  // The index a drag carries when it is this process's and still exists.
  std::optional<int> DraggedIndex(const QMimeData* m) const;

  const TabList& tabs_;
  SelectorSettings settings_;
  SelectorLayout layout_;
  QPoint pressPos_;
  std::optional<int> pressed_;
  std::optional<int> hover_;
  QElapsedTimer lastTurn_;
};

// The 10 x 10 state icon of a tab.
QPixmap StateIcon(TabState state);

}  // namespace kastrell
