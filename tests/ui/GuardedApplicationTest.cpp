// The boundary at the event loop: out of memory in a handler is reported and
// the program goes on; any other exception, or one that escapes elsewhere,
// keeps the work of modified documents and ends the program with the reason.
#include "ui/GuardedApplication.h"

#include <gtest/gtest.h>

#include <QEvent>
#include <QTimer>
#include <new>
#include <stdexcept>
#include <thread>

#include "app/FatalEnd.h"
#include "platform/StringIds.h"
#include "support/PlatformTest.h"
#include "ui/WindowTestSupport.h"

namespace kastrell {
namespace {

constexpr QEvent::Type kShortage = QEvent::Type(QEvent::User + 1);
constexpr QEvent::Type kFault = QEvent::Type(QEvent::User + 2);

// Throws from its event handler what the event asks for; counts plain user events.
class Thrower final : public QObject {
 public:
  int handled = 0;
  bool event(QEvent* e) override {
    if (e->type() == kShortage) throw std::bad_alloc();
    if (e->type() == kFault) throw std::runtime_error("boom");
    if (e->type() == QEvent::User) ++handled;
    return QObject::event(e);
  }
};

// The lines a keeper of the work would print.
std::vector<std::string> KeptOne() { return {"/tmp/a.txt: kept a copy in /tmp/a.txt.tmp"}; }

using GuardedApplicationTest = test::PlatformTest;

TEST_F(GuardedApplicationTest, OutOfMemoryInAHandlerIsReportedAndTheProgramGoesOn) {
  GuardedApplication app(test::TestArgc(), test::TestArgv());
  Thrower t;
  hp.boxes.Expect(ids::kOutOfMemory, Answer::Ok);
  QEvent shortage(kShortage);
  EXPECT_FALSE(QCoreApplication::sendEvent(&t, &shortage));
  // Posted work goes through the same boundary.
  hp.boxes.Expect(ids::kOutOfMemory, Answer::Ok);
  bool after = false;
  QTimer::singleShot(0, &t, [] { throw std::bad_alloc(); });
  QTimer::singleShot(0, &t, [&] { after = true; });
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  EXPECT_TRUE(after);
  QEvent plain(QEvent::User);
  QCoreApplication::sendEvent(&t, &plain);
  EXPECT_EQ(t.handled, 1);
}

using GuardedApplicationDeathTest = GuardedApplicationTest;

TEST_F(GuardedApplicationDeathTest, AnyOtherExceptionKeepsTheWorkAndEnds) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        GuardedApplication app(test::TestArgc(), test::TestArgv());
        SetKeepWork(KeptOne);
        Thrower t;
        QEvent fault(kFault);
        QCoreApplication::sendEvent(&t, &fault);
      },
      ::testing::ExitedWithCode(70),
      "kastrell: unhandled exception in an event handler: boom\nkastrell: /tmp/a.txt: kept a copy in /tmp/a.txt.tmp");
}

TEST_F(GuardedApplicationDeathTest, AnExceptionEscapingElsewhereKeepsTheWorkAndAborts) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        InstallTerminateHandler();
        SetKeepWork(KeptOne);
        std::thread([] { throw std::runtime_error("escaped"); }).join();
      },
      ::testing::KilledBySignal(SIGABRT), "kastrell: unhandled exception .*: escaped\nkastrell: /tmp/a.txt: kept a copy");
  EXPECT_EXIT(
      {
        InstallTerminateHandler();
        SetKeepWork([]() -> std::vector<std::string> { throw std::runtime_error("disk gone"); });
        std::terminate();
      },
      ::testing::KilledBySignal(SIGABRT), "kastrell: ended without an exception.*\nkastrell: the open documents could not be kept");
}

}  // namespace
}  // namespace kastrell
