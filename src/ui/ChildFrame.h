// The child window of one document inside the main window's MDI area: the
// document's session and its editor panes in a splitter grid of at most two
// rows and two columns. Panes of one row scroll together vertically, panes of
// one column horizontally; the pane that had the focus last is the active
// one, the only one that shows the selection.
#pragma once
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "text/DocWatcher.h"
#include "view/CMyEditView.h"

class QSplitter;

namespace kastrell {

class DocumentSession;
class EditorWidget;
class QtCanvasFonts;
struct GlobalOptions;

class ChildFrame final : public QWidget, public PaneGroup, public DocWatcher {
  Q_OBJECT

 public:
  ChildFrame(std::shared_ptr<DocumentSession> session, const QtCanvasFonts& fonts, const GlobalOptions& options,
             ViewServices* services = nullptr, QWidget* parent = nullptr);
  ~ChildFrame() override;

  DocumentSession& Session() { return *session_; }
  // The pane that had the focus last.
  EditorWidget& ActivePane();
  CMyEditView& ActiveView();
  int PaneRows() const { return rows_; }
  int PaneColumns() const { return columns_; }
  // Splits into two rows or two columns, or back to one; a new pane starts
  // where the first one is.
  void SetPaneGrid(int rows, int columns);
  // Gives the active pane the keyboard focus.
  void FocusActivePane();
  // The window title: the document's title.
  void UpdateTitle();
  // Monitor clipboard: while on, every text copied anywhere is appended to
  // the document as a new line.
  void SetMonitorClipboard(bool on);
  bool MonitorsClipboard() const { return monitorId_ != 0; }
  // Who hears of every pane's caret moves and focus (the status bar), new
  // panes included.
  void SetViewObserver(ViewObserver* observer);
  // The first pane's caret (the one the workspace and restore list keep).
  TextPos FirstPaneCaret();

  // Asked when the window is to close (its close button, the close command):
  // true lets it close. The main window asks to save the document there.
  std::function<bool(ChildFrame&)> closeRequest;
  // Called when the document's title changed (a new name, the modified marker).
  std::function<void(ChildFrame&)> titleChanged;

  // ---- DocWatcher
  void TitleChanged(CMyEditDoc&) override;

  // ---- PaneGroup
  void PaneScrolled(CMyEditView& from, bool vertical, bool horizontal) override;
  bool IsActivePane(const CMyEditView& view) const override;
  void SetActivePane(CMyEditView& view) override;

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  struct Pane {
    EditorWidget* widget = nullptr;
    int row = 0, column = 0;
  };
  EditorWidget* MakePane(int row, int column);
  void Relayout();

  std::shared_ptr<DocumentSession> session_;
  const QtCanvasFonts& fonts_;
  const GlobalOptions& options_;
  ViewServices* services_;
  QSplitter* outer_ = nullptr;
  std::vector<QSplitter*> rowSplitters_;
  std::vector<Pane> panes_;
  int rows_ = 1, columns_ = 1;
  const CMyEditView* active_ = nullptr;
  std::int32_t monitorId_ = 0;  // the clipboard listener while monitoring
  ViewObserver* observer_ = nullptr;
};

}  // namespace kastrell
