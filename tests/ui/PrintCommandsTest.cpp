// The printing commands on the real main window (offscreen): the print
// dialog offers the selection only when there is one, the preview pages
// through the document drawing only what it shows, and the font commands
// are refused while it is open.
#include <QAbstractPrintDialog>
#include <QApplication>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTimer>

#include "app/FontSlots.h"
#include "platform/StringIds.h"
#include "platform/Strings.h"
#include "ui/PrintCommands.h"
#include "ui/PrintPreviewDialog.h"
#include "ui/WindowTestSupport.h"
#include "view/DocumentSession.h"
#include "view/PrintJob.h"

namespace kastrell {
namespace {

class PrintCommandsTest : public test::WindowTest {
 protected:
  // No scheduler answers here: the tests never reach a real printer.
  PrintCommandsTest() { ::setenv("CUPS_SERVER", (home / "no-cupsd.sock").c_str(), 1); }
  // Removed so that tests run later in the same process reach the usual scheduler.
  ~PrintCommandsTest() override { ::unsetenv("CUPS_SERVER"); }
  std::string Lines(int n) {
    std::string text;
    for (int i = 1; i <= n; ++i) text += "line " + std::to_string(i) + "\n";
    return text;
  }
};

TEST_F(PrintCommandsTest, PrintDialogOffersTheSelectionOnlyWhenThereIsOne) {
  for (bool selected : {false, true}) {
    SCOPED_TRACE(selected ? "with a selection" : "without");
    Open(Lines(5), selected ? "a.txt" : "b.txt");
    if (selected) window.ActiveFrame()->Session().Doc().Sel().SetStream({1, 0}, {2, 3});
    bool seen = false, enabled = false, preselected = false;
    // Runs inside the print dialog's modal loop, reads its state and then rejects it, so nothing
    // is printed.
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      seen = true;
      enabled = dialog->testOption(QAbstractPrintDialog::PrintSelection);
      // With a selection, the printer's range also starts at Selection, not only offers it.
      preselected = dialog->printer()->printRange() == QPrinter::Selection;
      dialog->reject();
    });
    window.OnCommand(cmd::kPrint);
    EXPECT_TRUE(seen);
    EXPECT_EQ(enabled, selected);
    EXPECT_EQ(preselected, selected);
  }
}

TEST_F(PrintCommandsTest, PreviewPagesDrawsOnlyShownPagesAndBlocksFontCommands) {
  // Four hundred lines give more than three pages, so next, previous and the last page all differ.
  Open(Lines(400), "long.txt");
  // Saved so the test can show that the refused font command left the screen slot as it was.
  const std::uint32_t screenBefore = AppFontSlots().screen;
  int pages = 0, drawnAfterTwo = 0;
  bool wasOpen = false, refused = false, statusOff = false;
  QTimer::singleShot(0, [&] {
    auto* preview = dynamic_cast<PrintPreviewDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(preview, nullptr);
    wasOpen = window.Printing().PreviewOpen();
    statusOff = window.StatusModel().Mode() == StatusMode::None;
    EXPECT_EQ(RunningPrintJobs(), 1);
    preview->findChild<QPushButton*>("next")->click();
    EXPECT_EQ(preview->Page(), 2);
    preview->findChild<QPushButton*>("previous")->click();
    EXPECT_EQ(preview->Page(), 1);
    // A page number past the end lands on the last page, so Page() then gives the page count.
    preview->ShowPage(1000000);
    pages = preview->Page();
    preview->repaint();
    QApplication::processEvents();
    // DrawnPages counts the pages rendered so far; paging back and forth and jumping to the end
    // must not render them all.
    drawnAfterTwo = preview->DrawnPages();
    // A font command meanwhile: message 21459, nothing changes.
    QTimer::singleShot(0, [&] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        refused = box->text().toStdString().find("打印预览") != std::string::npos;
        box->accept();
      }
    });
    // The inner timer is queued before this call, so it answers the box that the command raises
    // while the preview is still open.
    window.OnCommand(CommandId{33134});
    preview->findChild<QPushButton*>("close")->click();
  });
  // Returns only after the preview closes, so the checks below see the state afterwards: the job
  // is gone and the status bar is back.
  window.OnCommand(cmd::kPrintPreview);
  EXPECT_TRUE(wasOpen);
  EXPECT_TRUE(statusOff);
  EXPECT_GT(pages, 3);
  EXPECT_GE(drawnAfterTwo, 1);
  EXPECT_LE(drawnAfterTwo, 6) << "only the pages shown are drawn";
  EXPECT_TRUE(refused);
  EXPECT_EQ(AppFontSlots().screen, screenBefore);
  EXPECT_FALSE(window.Printing().PreviewOpen());
  EXPECT_EQ(RunningPrintJobs(), 0);
  EXPECT_NE(window.StatusModel().Mode(), StatusMode::None);
}

TEST_F(PrintCommandsTest, DirectPrintingWithoutAPrinterSaysSo) {
  Open(Lines(3), "c.txt");
  // With the scheduler socket missing, both commands find no printer and report it in a message
  // box, not in the print dialog.
  for (CommandId id : {cmd::kPrintDirect, cmd::kPrintAll}) {
    std::string text;
    QTimer::singleShot(0, [&] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        text = box->text().toStdString();
        box->accept();
      }
    });
    window.OnCommand(id);
    EXPECT_EQ(text, std::string(LoadString(ids::kNoPrinter))) << RawId(id);
  }
}

}  // namespace
}  // namespace kastrell
