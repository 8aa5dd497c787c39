/*
 * Carries out the printing commands against the active child frame's document session. One
 * QPrinter per session is made lazily for the default printer; Print Setup edits it, Print
 * Directly and Print All print on it, and the print dialog and preview start from it. Every print
 * path ends in Print, which lays the session out as a PrintJob on a QtPrintDevice and runs it.
 * While the preview runs, previewOpen_ disables the print commands and OnCommand swallows them.
 * ReportFailure shows errors and stays silent on an empty reason.
 */
#include "ui/PrintCommands.h"

#include <QAbstractPrintDialog>
#include <QApplication>
#include <QFont>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/FontSlots.h"
#include "app/GlobalOptions.h"
#include "app/IniFiles.h"
#include "app/IniStore.h"
#include "app/ShellTarget.h"
#include "platform/MessageBoxes.h"
#include "platform/StringIds.h"
#include "platform/Strings.h"
#include "platform/qt/QtPrintDevice.h"
#include "side/CMyStatusBar.h"
#include "ui/ChildFrame.h"
#include "ui/MainWindow.h"
#include "ui/PrintPreviewDialog.h"
#include "ui/ScreenFonts.h"
#include "view/DocumentSession.h"
#include "view/PrintJob.h"

namespace kastrell {

namespace {

PrintSettings CurrentPrintSettings() {
  // The settings are read from the main ini for each job, so preferences saved in between take
  // effect at the next print.
  std::unique_ptr<IniBuffer> ini = IniStore::Open(IniPath(kMainIni));
  PrintSettings s = ReadPrintSettings(ini.get(), AppOptions());
  IniStore::Close(std::move(ini));
  return s;
}

bool HasPrinter() { return !QPrinterInfo::availablePrinterNames().isEmpty(); }

// A printer for the default queue (or the first there is); null without any.
std::unique_ptr<QPrinter> DefaultPrinter() {
  QPrinterInfo info = QPrinterInfo::defaultPrinter();
  // Without a default queue the first available printer is used; with none at all the result is
  // null.
  if (info.isNull()) {
    const QList<QPrinterInfo> all = QPrinterInfo::availablePrinters();
    if (all.isEmpty()) return nullptr;
    info = all.first();
  }
  auto printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
  printer->setOutputFormat(QPrinter::NativeFormat);
  return printer;
}

// While a job is made the wait cursor shows.
struct WaitCursor {
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

QFont PrintFont() {
  const FontSlots& slots = AppFontSlots();
  // With mirror on, printing uses the screen slot's font.
  return QFontOf(slots.mirror ? slots.Screen() : slots.Slot(kPrinterSlot), ScreenDpi());
}

PrintCommands::PrintCommands(MainWindow& window) : QObject(&window), window_(window) {}

PrintCommands::~PrintCommands() = default;

std::optional<CommandState> PrintCommands::UpdateCommand(CommandId id) const {
  const bool hasFrame = window_.ActiveFrame() != nullptr;
  // Print, Print Directly and Preview need an active frame, Print All needs any frame, and Print
  // Setup needs none; an open preview disables all five.
  if (id == cmd::kPrint || id == cmd::kPrintDirect || id == cmd::kPrintPreview)
    return CommandState{hasFrame && !previewOpen_, false};
  if (id == cmd::kPrintAll) return CommandState{!window_.Frames().empty() && !previewOpen_, false};
  if (id == cmd::kPrintSetup) return CommandState{!previewOpen_, false};
  return std::nullopt;
}

bool PrintCommands::OnCommand(CommandId id) {
  if (id != cmd::kPrint && id != cmd::kPrintDirect && id != cmd::kPrintPreview && id != cmd::kPrintAll &&
      id != cmd::kPrintSetup)
    return false;
  // The five ids count as handled even when nothing runs, such as during a preview or without a
  // frame.
  if (previewOpen_) return true;
  ChildFrame* frame = window_.ActiveFrame();
  switch (id) {
    case cmd::kPrint:
      if (frame) PrintWithDialog(frame->Session());
      break;
    case cmd::kPrintDirect:
      // With a frame but no printer the user gets a warning at once, not a failure through
      // PrintDirectly's error text.
      if (frame && !SessionPrinter()) {
        ShowMessage(ids::kNoPrinter, Buttons::Ok, Icon::Warning);
      } else if (frame) {
        std::string error;
        if (!PrintDirectly(frame->Session(), nullptr, error)) ReportFailure(error);
      }
      break;
    case cmd::kPrintPreview:
      if (frame) Preview(frame->Session());
      break;
    case cmd::kPrintAll: PrintAll(); break;
    case cmd::kPrintSetup: PrintSetup(); break;
    default: break;
  }
  return true;
}

void PrintCommands::ReportFailure(const std::string& error) {
  // An empty error means nothing needs saying.
  if (error.empty()) return;  // the user was told already
  ShowMessage(ids::kPrintFailed, FormatString(LoadString(ids::kPrintFailed), {error}), Buttons::Ok, Icon::Stop);
}

QPrinter* PrintCommands::SessionPrinter() {
  // printer_ stays null while no printer exists, so every later call tries again.
  if (!printer_) printer_ = DefaultPrinter();
  return printer_.get();
}

bool PrintCommands::Print(DocumentSession& session, QPrinter& printer, bool selectionOnly, int fromPage, int toPage,
                          std::string& error) {
  // The wait cursor comes back when `wait` leaves scope, after the job has run.
  WaitCursor wait;
  const auto start = std::chrono::steady_clock::now();
  QtPrintDevice device(printer, PrintFont(), ScreenDpi());
  PrintJob job(session, CurrentPrintSettings(), AppViewStyle().colours, ScreenDpi(), AppOptions().lineSpace);
  // Callers pass 1 and 0 as the page bounds when no page range was chosen.
  const bool printed = RunPrintJob(job, device, PrintJobName(session.Doc()), selectionOnly, fromPage, toPage, error);
  // Benchmark hook: the job's own time, from laying out to the last page handed over.
  if (std::getenv("KASTRELL_PRINT_TIMES")) {
    const auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::fprintf(stderr, "kastrell: print job: %.1f ms\n", ms);
  }
  return printed;
}

bool PrintCommands::PrintDirectly(DocumentSession& session, const PrinterChoice* choice, std::string& error) {
  // Order of choice: a port ending in ".pdf" in any case, such as "out.PDF"; then a named queue;
  // then the default queue. Without a choice, the session's printer is used.
  if (choice) {
    const QString port = QString::fromStdString(choice->port);
    if (port.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) {
      // A PDF file is the counterpart of a file port: no queue needed.
      QPrinter pdf(QPrinter::HighResolution);
      pdf.setOutputFormat(QPrinter::PdfFormat);
      pdf.setOutputFileName(port);
      if (!choice->printer.empty()) {
        const QPrinterInfo info = QPrinterInfo::printerInfo(QString::fromStdString(choice->printer));
        // An unknown printer name here silently leaves the PDF's default page size.
        if (!info.isNull()) pdf.setPageSize(info.defaultPageSize());
      }
      return Print(session, pdf, false, 1, 0, error);
    }
    if (!choice->printer.empty()) {
      const QPrinterInfo info = QPrinterInfo::printerInfo(QString::fromStdString(choice->printer));
      if (info.isNull()) {
        // Unlike the PDF case, an unknown queue name fails the job.
        error = "no printer named \"" + choice->printer + "\"";
        return false;
      }
      QPrinter printer(info, QPrinter::HighResolution);
      printer.setOutputFormat(QPrinter::NativeFormat);
      return Print(session, printer, false, 1, 0, error);
    }
    std::unique_ptr<QPrinter> printer = DefaultPrinter();
    if (!printer) {
      error = std::string(LoadString(ids::kNoPrinter));
      return false;
    }
    return Print(session, *printer, false, 1, 0, error);
  }
  QPrinter* printer = SessionPrinter();
  if (!printer) {
    error = std::string(LoadString(ids::kNoPrinter));
    return false;
  }
  return Print(session, *printer, false, 1, 0, error);
}

void PrintCommands::PrintWithDialog(DocumentSession& session) {
  QPrinter* kept = SessionPrinter();
  // A local copy of the kept printer's name and layout, so choices made in the dialog leave the
  // session printer unchanged.
  QPrinter printer(QPrinter::HighResolution);
  if (kept) {
    printer.setPrinterName(kept->printerName());
    printer.setPageLayout(kept->pageLayout());
  }
  const bool hasSelection = !session.Doc().Sel().Empty();
  printer.setPrintRange(hasSelection ? QPrinter::Selection : QPrinter::AllPages);
  // The page count is known once a job is laid out: the dialog's last page.
  {
    QtPrintDevice device(printer, PrintFont(), ScreenDpi());
    PrintJob job(session, CurrentPrintSettings(), AppViewStyle().colours, ScreenDpi(), AppOptions().lineSpace);
    job.BeginPrintJob(device.Caps(), device.Measurer(), false);
    // The job is laid out only to learn the page count and is destroyed before the dialog opens.
    printer.setFromTo(1, job.PageCount());
  }
  QPrintDialog dialog(&printer, &window_);
  dialog.setObjectName(QStringLiteral("printDialog"));
  dialog.setOption(QAbstractPrintDialog::PrintSelection, hasSelection);
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
  dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
  dialog.setOption(QAbstractPrintDialog::PrintCollateCopies, true);
  // At least 1: a job of 0 pages gives setFromTo(1, 0), and the dialog still gets the range 1 to
  // 1.
  dialog.setMinMax(1, std::max(printer.toPage(), 1));
  if (dialog.exec() != QDialog::Accepted) return;
  const bool selectionOnly = printer.printRange() == QPrinter::Selection;
  // All pages and Selection keep the 1 to 0 bounds; only PageRange passes the dialog's pages.
  int from = 1, to = 0;
  if (printer.printRange() == QPrinter::PageRange) {
    from = printer.fromPage();
    to = printer.toPage();
  }
  std::string error;
  if (!Print(session, printer, selectionOnly, from, to, error)) ReportFailure(error);
}

void PrintCommands::Preview(DocumentSession& session) {
  // The preview lays pages out for the session's printer, or a PDF page when
  // there is none.
  QPrinter pdf(QPrinter::HighResolution);
  pdf.setOutputFormat(QPrinter::PdfFormat);
  QPrinter* printer = SessionPrinter();
  if (!printer) printer = &pdf;
  QtPrintDevice device(*printer, PrintFont(), ScreenDpi());
  PrintJob job(session, CurrentPrintSettings(), AppViewStyle().colours, ScreenDpi(), AppOptions().lineSpace);
  {
    WaitCursor wait;
    job.BeginPrintJob(device.Caps(), device.Measurer(), false);
  }
  // Set before the dialog runs, so UpdateCommand disables printing and OnCommand ignores it
  // meanwhile.
  previewOpen_ = true;
  CMyStatusBar& status = window_.StatusModel();
  status.SetMode(StatusMode::None);
  window_.RequestCommandUpdate();
  bool printAfter = false;
  {
    // The dialog's print request only sets a flag; printing waits until the preview's job has
    // ended.
    PrintPreviewDialog dialog(&window_, job, device.Caps(), device.Fonts(), [&] { printAfter = true; });
    dialog.exec();
  }
  job.EndPrintJob();
  // Cleared before the status bar and commands are refreshed, so they see the preview closed.
  previewOpen_ = false;
  window_.RefreshStatusBar();
  window_.RequestCommandUpdate();
  // The print dialog lays out its own job, since the preview's was ended above.
  if (printAfter) PrintWithDialog(session);
}

bool PrintCommands::PrintSetup() {
  QPrinter* printer = SessionPrinter();
  if (!printer) {
    ShowMessage(ids::kNoPrinter, Buttons::Ok, Icon::Warning);
    return false;
  }
  // The page setup dialog edits the session printer in place, so its settings last for the
  // session.
  QPageSetupDialog dialog(printer, &window_);
  dialog.setObjectName(QStringLiteral("pageSetupDialog"));
  return dialog.exec() == QDialog::Accepted;
}

void PrintCommands::PrintAll() {
  if (!HasPrinter()) {
    ShowMessage(ids::kNoPrinter, Buttons::Ok, Icon::Warning);
    return;
  }
  // Cancelling Page Setup prints nothing.
  if (!PrintSetup()) return;
  for (ChildFrame* frame : window_.Frames()) {
    std::string error;
    if (!PrintDirectly(frame->Session(), nullptr, error)) {
      // Stops at the first failing frame; frames printed before it stay printed.
      ReportFailure(error);
      return;
    }
  }
}

}  // namespace kastrell
