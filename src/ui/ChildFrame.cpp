/*
 * Shows one document session as a grid of one or two rows and one or two columns of editor panes.
 * The grid is built from a vertical splitter that holds one horizontal splitter per row. Relayout
 * reconciles panes_ with rows_ and columns_: it deletes panes outside the grid and creates the
 * missing ones through MakePane, which gives each view this frame as its pane group, the services
 * and the current observer. Views call back through the PaneGroup methods to scroll their row and
 * column together and to make themselves active. active_ points at the active view and is cleared
 * before that pane is deleted. The frame registers as a document watcher for title changes and
 * unregisters before its panes are destroyed.
 */
#include "ui/ChildFrame.h"

#include <QCloseEvent>
#include <QSplitter>
#include <QVBoxLayout>
#include <algorithm>

#include "app/WindowTitle.h"
#include "platform/Clipboard.h"
#include "platform/Platform.h"
#include "ui/EditorWidget.h"
#include "view/DocumentSession.h"

namespace kastrell {

ChildFrame::ChildFrame(std::shared_ptr<DocumentSession> session, const QtCanvasFonts& fonts,
                       const GlobalOptions& options, ViewServices* services, QWidget* parent)
    : QWidget(parent), session_(std::move(session)), fonts_(fonts), options_(options), services_(services) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  outer_ = new QSplitter(Qt::Vertical, this);
  outer_->setChildrenCollapsible(false);
  layout->addWidget(outer_);
  // panes_ is empty and the grid is 1×1 here, so this creates the single pane at (0,0); no place
  // is copied because there is no first pane yet.
  Relayout();
  // Closing does not make Qt delete the frame; whoever holds it decides when it goes.
  setAttribute(Qt::WA_DeleteOnClose, false);
  // The watcher registration is what routes TitleChanged here; the destructor removes it.
  session_->Doc().Watchers().Add(this, WatchOrder::Status);
  UpdateTitle();
}

ChildFrame::~ChildFrame() {
  // The clipboard listener captures this, so it is removed before anything else is torn down.
  SetMonitorClipboard(false);
  session_->Doc().Watchers().Remove(this);
  // Panes go before the session they show.
  for (Pane& p : panes_) delete p.widget;
  panes_.clear();
}

void ChildFrame::SetMonitorClipboard(bool on) {
  Clipboard* clipboard = CurrentPlatform().clipboard;
  // This does nothing without a platform clipboard or when the state already matches; a nonzero
  // monitorId_ is what "on" means.
  if (!clipboard || on == MonitorsClipboard()) return;
  if (!on) {
    clipboard->RemoveListener(monitorId_);
    monitorId_ = 0;
    return;
  }
  // Each change goes to whichever view is active at that moment, not to the one that was active
  // when monitoring started.
  monitorId_ = clipboard->AddListener([this](const void* origin) { ActiveView().ClipboardChangedWhileMonitored(origin); });
}

EditorWidget* ChildFrame::MakePane(int row, int column) {
  // The widget has no parent until Relayout inserts it into a row splitter.
  auto* w = new EditorWidget(*session_, fonts_, options_);
  w->View().SetPaneGroup(this, row, column);
  w->View().SetServices(services_);
  w->View().SetObserver(observer_);
  panes_.push_back(Pane{w, row, column});
  return w;
}

void ChildFrame::Relayout() {
  // Keeps the panes that stay, makes the missing ones, drops the rest.
  std::vector<Pane> keep;
  // The front pane is the one created first, at (0,0), so it lies inside every grid and survives;
  // new and kept panes take their place from it.
  EditorWidget* first = panes_.empty() ? nullptr : panes_.front().widget;
  for (Pane& p : panes_) {
    if (p.row < rows_ && p.column < columns_) {
      keep.push_back(p);
    } else {
      // active_ is cleared before its pane is deleted so it never points at a destroyed view;
      // ActivePane then falls back to the front pane.
      if (active_ == &p.widget->View()) active_ = nullptr;
      p.widget->setParent(nullptr);
      delete p.widget;
    }
  }
  panes_ = keep;
  while (int(rowSplitters_.size()) < rows_) {
    auto* s = new QSplitter(Qt::Horizontal, outer_);
    s->setChildrenCollapsible(false);
    outer_->addWidget(s);
    rowSplitters_.push_back(s);
  }
  // Panes of a dropped row were already deleted above, so deleting its splitter takes no live pane
  // with it.
  while (int(rowSplitters_.size()) > rows_) {
    delete rowSplitters_.back();
    rowSplitters_.pop_back();
  }
  for (int r = 0; r < rows_; ++r) {
    for (int c = 0; c < columns_; ++c) {
      // Going from 1×1 to 2×2, (0,0) is found and (0,1), (1,0) and (1,1) are made; insertWidget
      // moves an existing child to index c.
      auto it = std::find_if(panes_.begin(), panes_.end(), [&](const Pane& p) { return p.row == r && p.column == c; });
      EditorWidget* w = it != panes_.end() ? it->widget : MakePane(r, c);
      rowSplitters_[std::size_t(r)]->insertWidget(c, w);
      // Kept panes other than the first also take the first pane's place here, not only the new
      // ones.
      if (first && w != first) w->View().CopyPlaceFrom(first->View());
    }
  }
}

void ChildFrame::SetPaneGrid(int rows, int columns) {
  // Out-of-range requests are clamped: SetPaneGrid(3, 0) becomes 2×1.
  rows = std::clamp(rows, 1, 2);
  columns = std::clamp(columns, 1, 2);
  // Wrapping at the window width leaves room for one column only.
  if (session_->Layout().WrapsAtWindow()) columns = 1;
  if (rows == rows_ && columns == columns_) return;
  rows_ = rows;
  columns_ = columns;
  Relayout();
  // Every pane is shown, the newly made ones included.
  for (Pane& p : panes_) p.widget->show();
}

void ChildFrame::SetViewObserver(ViewObserver* observer) {
  observer_ = observer;
  // Existing panes get the observer here; MakePane hands it to panes made later.
  for (Pane& p : panes_) p.widget->View().SetObserver(observer);
}

TextPos ChildFrame::FirstPaneCaret() {
  // The (0,0) pane is preferred; otherwise the front pane is used, or a default TextPos when there
  // are no panes.
  for (Pane& p : panes_)
    if (p.row == 0 && p.column == 0) return p.widget->View().CaretPos();
  return panes_.empty() ? TextPos{} : panes_.front().widget->View().CaretPos();
}

EditorWidget& ChildFrame::ActivePane() {
  // When active_ is null or matches no pane, the front pane is returned, so at least one pane must
  // exist.
  for (Pane& p : panes_)
    if (&p.widget->View() == active_) return *p.widget;
  return *panes_.front().widget;
}

CMyEditView& ChildFrame::ActiveView() { return ActivePane().View(); }

void ChildFrame::FocusActivePane() { ActivePane().setFocus(Qt::OtherFocusReason); }

void ChildFrame::UpdateTitle() {
  const CMyEditDoc& doc = session_->Doc();
  setWindowTitle(QString::fromStdString(ChildWindowTitle(doc)));
  // The whole path on the child window's title bar.
  const QString tip = QString::fromStdString(doc.DisplayName());
  // The tooltip goes on the parent window and is set only when it differs.
  if (QWidget* sub = parentWidget(); sub && sub->toolTip() != tip) sub->setToolTip(tip);
}

void ChildFrame::TitleChanged(CMyEditDoc&) {
  UpdateTitle();
  // The frame's own title is updated before the listener hears of the change.
  if (titleChanged) titleChanged(*this);
}

void ChildFrame::closeEvent(QCloseEvent* e) {
  // Without a closeRequest handler the window always closes; a handler returning false keeps it
  // open.
  if (closeRequest && !closeRequest(*this)) {
    e->ignore();
    return;
  }
  e->accept();
}

// In a 2×2 grid, a vertical scroll of (0,1) moves (0,0) to the same first row, and a horizontal
// scroll moves (1,1) to the same column offset; the source pane is skipped.
void ChildFrame::PaneScrolled(CMyEditView& from, bool vertical, bool horizontal) {
  const Pane* source = nullptr;
  for (const Pane& p : panes_)
    if (&p.widget->View() == &from) source = &p;
  if (!source) return;
  for (Pane& p : panes_) {
    if (p.widget == source->widget) continue;
    if (vertical && p.row == source->row) p.widget->View().ScrollToRow(from.FirstRow());
    if (horizontal && p.column == source->column) p.widget->View().ScrollToColumn(from.HScroll());
  }
}

bool ChildFrame::IsActivePane(const CMyEditView& view) const {
  // Before any pane has been activated, the front pane counts as active.
  if (!active_) return !panes_.empty() && &panes_.front().widget->View() == &view;
  return active_ == &view;
}

void ChildFrame::SetActivePane(CMyEditView& view) {
  // Re-activating the same view returns early, so no repaint of every view is triggered.
  if (active_ == &view) return;
  active_ = &view;
  // The selection moves to the newly active pane.
  session_->InvalidateViews();
}

}  // namespace kastrell
