// The dialog that offers work kept when the program last ended, on the real
// main window (offscreen): Open makes the copy a modified document under its
// original name, Discard deletes the copy, Later keeps it for the next start.
#include <sys/stat.h>

#include <functional>

#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "app/RecoveryList.h"
#include "platform/Utf.h"
#include "ui/RecoveryDialog.h"
#include "ui/WindowTestSupport.h"
#include "view/DocumentSession.h"

namespace kastrell {
namespace {

class RecoveryDialogTest : public test::WindowTest {
 protected:
  // A copy on disk and its entry in the list, as a termination signal leaves them.
  RecoverableCopy Keep(const std::string& document, const std::string& text) {
    const std::string copy = document + ".tmp";
    std::ofstream(copy, std::ios::binary) << text;
    struct stat st {};
    ::stat(copy.c_str(), &st);
    RecoverableCopy c{CopyKind::Termination, copy, document, "", std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
                      std::uint64_t(st.st_size), 65001, 65001};
    AppRecoveryList().CopyWritten(c);
    return c;
  }
  // Runs act on the dialog once it shows (the dialog runs its own loop).
  void WhenShown(std::function<void(QWidget*)> act) {
    QTimer::singleShot(10, [this, act] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QStringLiteral("recoveryDialog") && w->isVisible()) {
          act(w);
          return;
        }
      }
      WhenShown(act);
    });
  }
  static std::string Text(const CMyEditDoc& d) {
    return Utf16ToUtf8(d.Buffer().GetTextString({0, 0}, d.Buffer().EndPos(), LineStyle::Unix, WrapPoints::Joined));
  }
};

TEST_F(RecoveryDialogTest, OpenDiscardAndLater) {
  window.resize(700, 420);
  window.show();
  const std::string a = home / "a.txt", b = home / "b.txt", c = home / "c.txt";
  std::ofstream(a) << "saved a\n";
  std::ofstream(b) << "saved b\n";
  Keep(a, "typed into a\n");
  const RecoverableCopy kb = Keep(b, "typed into b\n");
  const RecoverableCopy kc = Keep(c, "typed into c\n");
  // The rows come oldest first: a is opened, b discarded, c left for later.
  WhenShown([](QWidget* dialog) {
    for (const char* name : {"openButton", "discardButton", "laterButton"})
      dialog->findChild<QPushButton*>(QLatin1String(name))->click();
  });
  OfferRecoveredWork(window);
  QApplication::processEvents();

  ASSERT_EQ(window.Frames().size(), 1u);
  const CMyEditDoc& doc = window.Frames().front()->Session().Doc();
  EXPECT_EQ(doc.PathName(), a);
  EXPECT_EQ(Text(doc), "typed into a\n");
  EXPECT_TRUE(doc.IsModified());
  EXPECT_EQ(test::ReadBytes(a), "saved a\n") << "the file itself waits for a save";
  struct stat st {};
  EXPECT_NE(::stat(kb.copy.c_str(), &st), 0) << "discarded";
  EXPECT_EQ(::stat(kc.copy.c_str(), &st), 0) << "kept for later";
  std::vector<RecoveryEntry> left = AppRecoveryList().Pending();
  ASSERT_EQ(left.size(), 2u) << "the opened copy stays listed until its document is saved or closed";
  EXPECT_EQ(left.back().copy, kc.copy);
  // Saved: the copy and its entry go; the copy left for later stays.
  ASSERT_TRUE(window.RouteCommand(cmd::kFileSave));
  EXPECT_EQ(test::ReadBytes(a), "typed into a\n");
  left = AppRecoveryList().Pending();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left.front().copy, kc.copy);
}

TEST_F(RecoveryDialogTest, EscapeDecidesNothing) {
  window.show();
  const RecoverableCopy k = Keep(home / "d.txt", "typed\n");
  WhenShown([](QWidget* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
  OfferRecoveredWork(window);
  EXPECT_TRUE(window.Frames().empty());
  ASSERT_EQ(AppRecoveryList().Pending().size(), 1u);
  EXPECT_EQ(test::ReadBytes(k.copy), "typed\n");
}

}  // namespace
}  // namespace kastrell
