// The event loop on Qt's: work posted from worker threads runs on the
// interface thread in order, timers and descriptor watches call back until
// stopped (also from their own callback), work left when the loop goes never
// runs, and real child processes speak through it as through the test loop.
#include "platform/qt/QtEventLoop.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/posix/PosixChildProcess.h"

namespace kastrell {
namespace {

// Lets Qt's loop run until done() holds (at most 20 s).
bool ProcessUntil(const std::function<bool()>& done) {
  // Polls done() between rounds of Qt event processing of up to 20 ms each, sleeping 1 ms so the
  // check does not spin; after 20000 ms it returns false, so a hang becomes a failed assertion
  // rather than a stuck run.
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > 20000) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(1);
  }
  return true;
}

TEST(QtEventLoop, WorkPostedFromWorkersRunsOnTheInterfaceThreadInEachWorkersOrder) {
  QtEventLoop loop;
  EXPECT_TRUE(loop.OnInterfaceThread());
  // Three workers posting 300 items each give 900 callbacks in all, the count the wait below looks
  // for.
  constexpr int kThreads = 3, kEach = 300;
  std::vector<std::vector<int>> seen(kThreads);
  bool allOnInterfaceThread = true, workerOnInterfaceThread = true;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // Only the first worker records whether a worker thread is reported as the interface thread;
      // the loop itself was made on the test thread.
      if (t == 0) workerOnInterfaceThread = loop.OnInterfaceThread();
      for (int i = 0; i < kEach; ++i)
        loop.Post([&, t, i] {
          allOnInterfaceThread = allOnInterfaceThread && loop.OnInterfaceThread();
          seen[std::size_t(t)].push_back(i);
        });
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_FALSE(workerOnInterfaceThread);
  // All workers have joined, yet nothing has run: posted work runs only when Qt's events are
  // processed.
  EXPECT_TRUE(seen[0].empty()) << "posted work waits for the loop";
  ASSERT_TRUE(ProcessUntil([&] {
    std::size_t n = 0;
    for (const auto& s : seen) n += s.size();
    return n == kThreads * kEach;
  }));
  EXPECT_TRUE(allOnInterfaceThread);
  // Order is checked within each worker only; callbacks from different workers may interleave.
  for (int t = 0; t < kThreads; ++t)
    for (int i = 0; i < kEach; ++i) ASSERT_EQ(seen[std::size_t(t)][std::size_t(i)], i) << "thread " << t;
}

TEST(QtEventLoop, WorkLeftWhenTheLoopGoesNeverRuns) {
  bool ran = false;
  {
    QtEventLoop loop;
    loop.Post([&] { ran = true; });
  }
  // The loop is already destroyed when Qt processes events, so the posted callback must not run.
  QCoreApplication::processEvents();
  EXPECT_FALSE(ran);
}

TEST(QtEventLoop, TimersFireUntilStoppedAlsoFromTheirOwnCallback) {
  QtEventLoop loop;
  int once = 0, repeated = 0;
  loop.StartTimer(5, false, [&] { ++once; });
  EventLoop::TimerId repeating = 0;
  // The id is captured by reference and assigned before any event processing, so the callback has
  // it when it stops its own timer on the third firing.
  repeating = loop.StartTimer(1, true, [&] {
    if (++repeated == 3) loop.StopTimer(repeating);
  });
  // Stopped before any event processing, so it never gets a chance to fire.
  const EventLoop::TimerId stopped = loop.StartTimer(1, false, [] { ADD_FAILURE() << "a stopped timer fired"; });
  loop.StopTimer(stopped);
  ASSERT_TRUE(ProcessUntil([&] { return once == 1 && repeated == 3; }));
  // A further 50 ms of processing shows that neither timer fires again once the counts are
  // reached.
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 50) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_EQ(once, 1);
  EXPECT_EQ(repeated, 3);
}

TEST(QtEventLoop, AWatchCallsBackWhileTheDescriptorIsReadyUntilStopped) {
  QtEventLoop loop;
  int fds[2];
  // The read end is non-blocking, so the callback's read returns at once; after the write end is
  // closed it returns 0, which ends the watch.
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC | O_NONBLOCK), 0);
  std::string got;
  bool ended = false;
  EventLoop::WatchId reading = 0;
  reading = loop.WatchDescriptor(fds[0], EventLoop::Readiness::Read, [&] {
    // With 4 bytes per call, the 10 bytes written take reads of 4, 4 and 2, then a read of 0 at
    // end of file.
    char b[4];
    const ssize_t n = ::read(fds[0], b, sizeof b);
    if (n > 0) {
      got.append(b, std::size_t(n));
      return;
    }
    // Stopped and closed within its own callback.
    loop.StopWatching(reading);
    ::close(fds[0]);
    ended = true;
  });
  bool writable = false;
  const EventLoop::WatchId writing = loop.WatchDescriptor(fds[1], EventLoop::Readiness::Write, [&] {
    writable = true;
  });
  // The write watch must report the empty pipe as writable; it is stopped before writing so it
  // does not keep calling back.
  ASSERT_TRUE(ProcessUntil([&] { return writable; }));
  loop.StopWatching(writing);
  ASSERT_EQ(::write(fds[1], "0123456789", 10), 10);
  ::close(fds[1]);
  // Read 4 bytes at a time: the watch calls again while bytes are left.
  ASSERT_TRUE(ProcessUntil([&] { return ended; }));
  EXPECT_EQ(got, "0123456789");
}

TEST(QtEventLoop, ChildProcessesSpeakThroughIt) {
  QtEventLoop loop;
  PosixChildProcessService processes(loop);
  std::string output;
  std::optional<ChildExit> exit;
  ChildProcessOptions o;
  // cat echoes the input back, and the shell exits with status 6 once cat ends.
  o.argv = {"/bin/sh", "-c", "cat; exit 6"};
  FileError e;
  std::unique_ptr<ChildProcess> child = processes.Start(
      o, {[&](std::string_view s) { output.append(s); }, {}, [&](const ChildExit& x) { exit = x; }}, e);
  ASSERT_TRUE(child) << e.message;
  child->Write("through Qt");
  // Closing the input lets cat reach end of file; without it the child would keep waiting and
  // never exit.
  child->CloseInput();
  ASSERT_TRUE(ProcessUntil([&] { return exit.has_value(); }));
  EXPECT_EQ(output, "through Qt");
  EXPECT_EQ(*exit, (ChildExit{false, 6}));
}

}  // namespace
}  // namespace kastrell
