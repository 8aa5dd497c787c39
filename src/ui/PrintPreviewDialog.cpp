/*
 * Shows a print job one page at a time inside a scroll area and draws that page at the dialog's
 * zoom scale. The dialog holds the page number, the scale and the draw count. The nested PageView
 * reads these through its dialog reference on every paint and asks the job for the current page
 * only. Buttons and keys go through ShowPage and Zoom, which clamp their input and then repaint or
 * resize the view. UpdateControls keeps the Previous and Next buttons and the page label in step
 * with page_, and the print callback runs only after the dialog has been rejected.
 */
#include "ui/PrintPreviewDialog.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/PrintDevice.h"
#include "platform/StringIds.h"
#include "platform/Strings.h"
#include "platform/qt/QtCanvas.h"
#include "ui/UiText.h"
#include "view/PrintJob.h"

namespace kastrell {

// The sheet at the preview's scale, with the page drawn on it.
class PrintPreviewDialog::PageView final : public QWidget {
 public:
  PageView(PrintPreviewDialog& dialog, const PrintDeviceCaps& caps, const QtCanvasFonts& fonts)
      : dialog_(dialog), caps_(caps), fonts_(fonts) {
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    // Resize reads dialog_.scale_, so the dialog must set its scale before it constructs this
    // view.
    Resize();
  }
  void Resize() {
    const double s = dialog_.scale_;
    // The extra 2 pixels leave a one-pixel frame on each side, and max(1, ...) stops a tiny scale
    // from giving an empty widget; e.g. a height of 11000 units at scale 0.05 gives 550 + 2 = 552
    // pixels.
    setFixedSize(std::max(1, int(caps_.physicalWidth * s)) + 2, std::max(1, int(caps_.physicalHeight * s)) + 2);
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    const double s = dialog_.scale_;
    const QRectF sheet(1, 1, caps_.physicalWidth * s, caps_.physicalHeight * s);
    painter.fillRect(sheet, Qt::white);
    painter.setPen(Qt::darkGray);
    // The outline starts one pixel up and left of the white sheet, so it lies inside the two-pixel
    // border that Resize adds.
    painter.drawRect(sheet.adjusted(-1, -1, 0, 0));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The translation is already in pixels because it comes before scale(). From here on the job
    // draws in device units, measured from the printable origin at offsetX and offsetY.
    painter.translate(1 + caps_.offsetX * s, 1 + caps_.offsetY * s);
    painter.scale(s, s);
    {
      // The block ends the canvas while the painter is still alive, before the draw is counted.
      QtCanvas canvas(painter, fonts_);
      // Only the current page is drawn on a paint, so other pages cost nothing until they are
      // shown.
      dialog_.job_.PrintPage(canvas, dialog_.page_, true);
    }
    // Every paint is counted, including repaints of the same page after a zoom or an expose.
    ++dialog_.drawn_;
  }

 private:
  PrintPreviewDialog& dialog_;
  PrintDeviceCaps caps_;
  const QtCanvasFonts& fonts_;
};

PrintPreviewDialog::PrintPreviewDialog(QWidget* parent, PrintJob& job, const PrintDeviceCaps& caps,
                                       const QtCanvasFonts& fonts, std::function<void()> print)
    : QDialog(parent), job_(job) {
  setWindowTitle(UiText(ids::kPreviewTitle));
  setObjectName(QStringLiteral("printPreview"));
  auto* buttons = new QHBoxLayout;
  auto button = [&](unsigned text, const char* name) {
    auto* b = new QPushButton(UiText(text), this);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    buttons->addWidget(b);
    return b;
  };
  QPushButton* printButton = button(ids::kPreviewPrint, "print");
  previous_ = button(ids::kPreviewPrevious, "previous");
  next_ = button(ids::kPreviewNext, "next");
  QPushButton* zoomIn = button(ids::kPreviewZoomIn, "zoomIn");
  QPushButton* zoomOut = button(ids::kPreviewZoomOut, "zoomOut");
  QPushButton* close = button(ids::kPreviewClose, "close");
  pageLabel_ = new QLabel(this);
  buttons->addWidget(pageLabel_);
  buttons->addStretch(1);

  // The whole sheet fits about two thirds of the screen's height at first.
  const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
  // Falls back to 600 pixels when there is no screen; an available height of 1080 gives 720.
  const int height = screen ? screen->availableGeometry().height() * 2 / 3 : 600;
  // The page fits that height, e.g. 720 / 6600 ≈ 0.109. A zero sheet height keeps 0.1. This must
  // run before PageView is built, because its constructor sizes itself from scale_.
  scale_ = caps.physicalHeight > 0 ? double(height) / caps.physicalHeight : 0.1;
  view_ = new PageView(*this, caps, fonts);
  scroll_ = new QScrollArea(this);
  scroll_->setWidget(view_);
  scroll_->setAlignment(Qt::AlignCenter);
  scroll_->setBackgroundRole(QPalette::Dark);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(buttons);
  layout->addWidget(scroll_, 1);
  // The window is sized to the sheet plus room for the button row, but is no taller than the
  // fitted height plus 100, so a larger sheet scrolls.
  resize(view_->width() + 60, std::min(height + 100, view_->height() + 100));

  connect(previous_, &QPushButton::clicked, this, [this] { ShowPage(page_ - 1); });
  connect(next_, &QPushButton::clicked, this, [this] { ShowPage(page_ + 1); });
  connect(zoomIn, &QPushButton::clicked, this, [this] { Zoom(1.25); });
  connect(zoomOut, &QPushButton::clicked, this, [this] { Zoom(0.8); });
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  // The callback is moved into the lambda. reject() closes the preview before the real print
  // starts.
  connect(printButton, &QPushButton::clicked, this, [this, print = std::move(print)] {
    reject();
    if (print) print();
  });
  UpdateControls();
}

void PrintPreviewDialog::ShowPage(int page) {
  // Out-of-range requests stop at the ends; e.g. Previous on page 1 asks for 0, which clamps to 1,
  // equals page_, and returns without a repaint.
  page = std::clamp(page, 1, job_.PageCount());
  if (page == page_) return;
  page_ = page;
  view_->update();
  UpdateControls();
}

void PrintPreviewDialog::Zoom(double factor) {
  // Each step multiplies the scale and stops at 0.02 or 4.0; e.g. 3.5 × 1.25 = 4.375 becomes 4.0.
  // The page is unchanged, so the controls need no update; Resize repaints.
  scale_ = std::clamp(scale_ * factor, 0.02, 4.0);
  view_->Resize();
}

void PrintPreviewDialog::keyPressEvent(QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_PageUp: ShowPage(page_ - 1); return;
    case Qt::Key_PageDown: ShowPage(page_ + 1); return;
    case Qt::Key_Home: ShowPage(1); return;
    case Qt::Key_End: ShowPage(job_.PageCount()); return;
    case Qt::Key_Plus: Zoom(1.25); return;
    case Qt::Key_Minus: Zoom(0.8); return;
    // Any other key, Escape included, goes to QDialog, which rejects the dialog on Escape.
    default: QDialog::keyPressEvent(e);
  }
}

void PrintPreviewDialog::UpdateControls() {
  previous_->setEnabled(page_ > 1);
  next_->setEnabled(page_ < job_.PageCount());
  // The loaded text is filled with the current page and the page count, in that order.
  pageLabel_->setText(QString::fromStdString(
      FormatString(LoadString(ids::kPreviewPage), {std::to_string(page_), std::to_string(job_.PageCount())})));
}

}  // namespace kastrell
