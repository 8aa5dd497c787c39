// The FTP dialogs offscreen: Cancel of a stalled transfer ends the transfer
// dialog within a second with 20013 and only after its worker ended; a
// dialog closed mid-transfer gets nothing posted; the password dialog's
// answers; the silent-server warning writes "Timeout"=0 when its box is ticked.
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <functional>

#include "app/GlobalOptions.h"
#include "platform/PlatformInteraction.h"
#include "platform/headless/ScriptedSockets.h"
#include "remote/FtpTestSupport.h"
#include "ui/FtpDialogs.h"
#include "ui/WindowTestSupport.h"

namespace kastrell {
namespace {

// Runs `step` on every modal widget that shows until the callback says done.
void WhileModal(const std::function<bool(QWidget*)>& step) {
  // The timer has no parent, so it outlives the caller's scope. It polls every 5 ms and deletes
  // itself through deleteLater once step returns true. A step that never returns true keeps it
  // polling for the rest of the process.
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [timer, step] {
    // A tick with no modal widget open does nothing. step only sees the widget that is modal at
    // that moment, so dialogs that open one after another are handled in the order they come to
    // the front.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && step(modal)) timer->deleteLater();
  });
  timer->start(5);
}

// Each test starts with a scripted server that answers the login, the type and the passive-mode
// commands, announces a 100000-byte transfer and then sends nothing more on the data connection.
class FtpDialogsTest : public test::WindowTest {
 protected:
  FtpDialogsTest() {
    // The silent wait is set to 60000 ms, far beyond the one-second bound the cancel test checks.
    // The stall therefore lasts until the dialog ends it.
    sockets.SetSilentWaitMs(60000);
    sockets.Serve(test::kFtpServer, test::Plus(test::LoginReplies(), {"200 type\r\n", test::kPasvReply,
                                                                      "150 Opening (100000 bytes)\r\n"}));
    sockets.AddData(5000, "", true);  // the download stalls
    request.localPath = home / "stalled.bin";
    request.remotePath = u"/big.bin";
  }
  // Members are built before the constructor body runs, so sockets exists when the constructor
  // scripts it.
  ScriptedSocketService sockets;
  FtpAccount account = test::TestAccount();
  FtpTransferRequest request;
  QtFtpPrompts prompts{nullptr};
};

TEST_F(FtpDialogsTest, CancelOfAStalledTransferEndsWithin1Second) {
  FtpSession session(sockets, account, FtpOptions{});
  FtpTransferDialog dialog(&window, session, request, UserInteraction(), prompts);
  std::chrono::steady_clock::time_point cancelled;
  std::string message;
  WhileModal([&](QWidget* modal) {
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      message = box->text().toStdString();
      box->accept();
      return true;
    }
    // Seven commands sent marks the transfer as under way. The check against a default time point
    // clicks Cancel only once and records the moment of that click.
    if (modal == &dialog && sockets.Commands().size() == 7 && cancelled == std::chrono::steady_clock::time_point()) {
      cancelled = std::chrono::steady_clock::now();
      QTest::mouseClick(dialog.findChild<QPushButton*>("cancel"), Qt::LeftButton);
    }
    return false;
  });
  // exec only returns after the worker has stopped, so the timing below covers the whole
  // wind-down.
  EXPECT_EQ(dialog.exec(), 2);
  // The time is measured from the click, not from the test's start, so login time does not count
  // against the one-second bound.
  EXPECT_LT(std::chrono::steady_clock::now() - cancelled, std::chrono::seconds(1));
  EXPECT_TRUE(dialog.Result().cancelled);
  EXPECT_EQ(message, "已被用户取消。");
  // Cancelling ends the transfer without marking the session itself as aborted.
  EXPECT_FALSE(session.Aborted());
}

TEST_F(FtpDialogsTest, ShiftCancelOnlyMinimisesTheMainWindow) {
  window.show();
  FtpSession session(sockets, account, FtpOptions{});
  FtpTransferDialog dialog(&window, session, request, UserInteraction(), prompts);
  bool shifted = false, minimised = false;
  WhileModal([&](QWidget* modal) {
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      box->accept();
      return true;
    }
    if (modal != &dialog || sockets.Commands().size() != 7) return false;
    QPushButton* cancel = dialog.findChild<QPushButton*>("cancel");
    if (!shifted) {
      shifted = true;
      // The first tick at seven commands Shift-clicks Cancel, which must leave the dialog open.
      // Later ticks wait until the main window reports itself minimised, and only then send a
      // plain click that really cancels.
      QTest::mouseClick(cancel, Qt::LeftButton, Qt::ShiftModifier);
    } else if (!minimised) {
      minimised = window.isMinimized();
      if (minimised) QTest::mouseClick(cancel, Qt::LeftButton);
    }
    return false;
  });
  EXPECT_EQ(dialog.exec(), 2);
  EXPECT_TRUE(minimised);
  EXPECT_TRUE(dialog.Result().cancelled);
}

// The dialog lives in an inner block, so its destructor runs while the worker may still be posting
// results back to it.
TEST_F(FtpDialogsTest, NothingIsPostedToAClosedDialog) {
  FtpSession session(sockets, account, FtpOptions{});
  {
    FtpTransferDialog dialog(&window, session, request, UserInteraction(), prompts);
    dialog.show();
    // The transfer is given up to 5 s to reach its stall before the dialog is destroyed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sockets.Commands().size() == 7; }, 5000));
  }
  // The runner was cancelled and joined with the dialog; what it posted
  // finds no dialog.
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  // No modal widget appears after the dialog is gone, so nothing the worker posted opened a box.
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(FtpDialogsTest, PasswordDialogAnswers) {
  WhileModal([](QWidget* modal) {
    auto* dialog = qobject_cast<FtpPasswordDialog*>(modal);
    if (!dialog) return false;
    dialog->findChild<QLineEdit*>("password")->setText("typed");
    dialog->findChild<QCheckBox*>("remember")->setChecked(true);
    dialog->accept();
    return true;
  });
  const auto answer = prompts.AskPassword(false);
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->password, u"typed");
  EXPECT_TRUE(answer->remember);
  // The second call, with true, shows a dialog that has a skip button. Clicking it makes
  // AskPassword return an empty optional.
  WhileModal([](QWidget* modal) {
    auto* skip = modal->findChild<QPushButton*>("skip");
    if (!skip) return false;
    skip->click();
    return true;
  });
  EXPECT_FALSE(prompts.AskPassword(true).has_value());
}

TEST_F(FtpDialogsTest, TickingTheWarningBoxWritesTimeoutAtOnce) {
  AppOptions().timeout = true;
  bool written = false;
  WhileModal([&](QWidget* modal) {
    auto* box = modal->findChild<QCheckBox*>("stopWarning");
    if (!box) return false;
    box->setChecked(true);
    // Options are read back from storage while the warning is still open. This proves the value
    // was written when the box was ticked, before any button was pressed.
    written = ReadGlobalOptions().timeout == false;
    modal->findChild<QPushButton*>("retry")->click();
    return true;
  });
  // Retry is clicked, yet the answer is StopWarning because the ticked box decides the result.
  EXPECT_EQ(prompts.NotResponding(10), WaitAnswer::StopWarning);
  EXPECT_TRUE(written);
  EXPECT_FALSE(AppOptions().timeout);
}

TEST_F(FtpDialogsTest, ProgressAsPercentOrAsBytes) {
  FtpSession session(sockets, account, FtpOptions{});
  FtpTransferDialog dialog(&window, session, request, UserInteraction(), prompts);
  // A total of -1 gives a byte count rather than a percentage. The next call adds only 333 bytes,
  // under the 1024-byte step, so the label keeps its old text. 50 of 200 shows as 25 on the bar.
  dialog.TransferProgress(1234567, -1);
  EXPECT_EQ(dialog.findChild<QLabel*>("bytes")->text().toStdString(), "1,234,567 bytes received.");
  dialog.TransferProgress(1234900, -1);  // less than 1024 bytes more: not redrawn
  EXPECT_EQ(dialog.findChild<QLabel*>("bytes")->text().toStdString(), "1,234,567 bytes received.");
  dialog.TransferProgress(50, 200);
  EXPECT_EQ(dialog.findChild<QProgressBar*>()->value(), 25);
}

}  // namespace
}  // namespace kastrell
