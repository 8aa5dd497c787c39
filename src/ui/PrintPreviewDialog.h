// Print preview: one page at a time, drawn by the same page steps as the
// printed job and only when shown (a large file's thousands of pages cost
// nothing until they are looked at). Previous and next page, zoom, print,
// close; Escape closes it.
#pragma once
#include <QDialog>
#include <functional>

class QLabel;
class QPushButton;
class QScrollArea;

namespace kastrell {

class PrintJob;
class QtCanvasFonts;
struct PrintDeviceCaps;

class PrintPreviewDialog final : public QDialog {
 public:
  // job: begun on the printer whose caps and fonts are given; print runs
  // the real print command (the dialog closes first).
  PrintPreviewDialog(QWidget* parent, PrintJob& job, const PrintDeviceCaps& caps, const QtCanvasFonts& fonts,
                     std::function<void()> print);

  int Page() const { return page_; }
  void ShowPage(int page);
  void Zoom(double factor);
  double Scale() const { return scale_; }
  // How many pages were drawn so far (each show draws one).
  int DrawnPages() const { return drawn_; }

 protected:
  // Page Up and Page Down turn the page, Home and End go to the first and
  // last, plus and minus zoom; Escape closes.
  void keyPressEvent(QKeyEvent* e) override;

 private:
  class PageView;
  void UpdateControls();

  PrintJob& job_;
  int page_ = 1;
  double scale_ = 0.1;
  int drawn_ = 0;
  PageView* view_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QLabel* pageLabel_ = nullptr;
  QPushButton* previous_ = nullptr;
  QPushButton* next_ = nullptr;
  friend class PageView;
};

}  // namespace kastrell
