// The main window: a multiple-document area under a menu bar. It owns the
// editor font every pane draws with, opens documents into child windows and
// gives the documents their hooks into the rest of the program.
#pragma once
#include <QMainWindow>
#include <memory>
#include <string>
#include <vector>

#include "text/DocumentHooks.h"

class QMdiArea;
class QMdiSubWindow;
class QTimer;

namespace kastrell {

class ChildFrame;
class DocumentSession;
class QtCanvasFonts;
class QtFontMeasurer;
struct DocumentEnvironment;

class MainWindow : public QMainWindow, public DocumentHooks {
  Q_OBJECT

 public:
  explicit MainWindow(QWidget* parent = nullptr);
  ~MainWindow() override;
  QMdiArea* MdiArea() const { return mdi_; }

  // Opens a file into a new child window; false (after the document's own
  // message) when it could not be opened.
  bool OpenDocumentFile(const std::string& path);
  // The child window of the active document, null when none is open.
  ChildFrame* ActiveFrame() const;
  std::vector<ChildFrame*> Frames() const;
  // Takes a new editor font (every pane re-measures and re-wraps).
  void SetEditorFont(const QFont& font);

  // ---- DocumentHooks
  void UpdateTab(CMyEditDoc& doc) override;
  void TextReplaced(CMyEditDoc& doc) override;

 private:
  void BuildMenus();
  DocumentEnvironment MakeEnvironment();
  ChildFrame* FrameOf(const CMyEditDoc& doc) const;
  void TypeApplied(CMyEditDoc& doc);
  // Runs the documents' idle-time work while any is left.
  void StartBackgroundWork();

  QMdiArea* mdi_;
  std::unique_ptr<QtCanvasFonts> fonts_;
  std::unique_ptr<QtFontMeasurer> measurer_;
  QTimer* background_;
};

}  // namespace kastrell
