// The event loop that tests run by hand: posted work from many threads runs
// in order and only when the loop runs, timers fall due by the manual clock,
// and descriptors are watched for reading and writing until a callback
// stops its own watch.
#include "platform/headless/HeadlessEventLoop.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/headless/ManualClock.h"

namespace kastrell {
namespace {

class HeadlessEventLoopTest : public ::testing::Test {
 protected:
  ManualClock clock;
  HeadlessEventLoop loop{clock};
};

TEST_F(HeadlessEventLoopTest, PostedWorkRunsLaterInOrderAndWhatItPostsRunsInTheNextRound) {
  std::string ran;
  loop.Post([&] {
    ran += 'a';
    loop.Post([&] { ran += 'c'; });
  });
  loop.Post([&] { ran += 'b'; });
  EXPECT_EQ(ran, "") << "Post never runs the work at once";
  EXPECT_EQ(loop.RunPending(), 2);
  EXPECT_EQ(ran, "ab");
  EXPECT_EQ(loop.RunPending(), 1);
  EXPECT_EQ(ran, "abc");
  EXPECT_EQ(loop.RunPending(), 0);
}

TEST_F(HeadlessEventLoopTest, WorkPostedFromOtherThreadsWakesTheLoopAndKeepsEachThreadsOrder) {
  EXPECT_TRUE(loop.OnInterfaceThread());
  constexpr int kThreads = 4, kEach = 500;
  std::vector<std::vector<int>> seen(kThreads);
  bool workerOnInterfaceThread = true;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      if (t == 0) workerOnInterfaceThread = loop.OnInterfaceThread();
      for (int i = 0; i < kEach; ++i) loop.Post([&, t, i] { seen[std::size_t(t)].push_back(i); });
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_FALSE(workerOnInterfaceThread);
  // Nothing is watched: only the posted work can end the wait early.
  EXPECT_EQ(loop.RunOnce(60000), kThreads * kEach);
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(seen[std::size_t(t)].size(), std::size_t(kEach)) << "thread " << t;
    for (int i = 0; i < kEach; ++i) ASSERT_EQ(seen[std::size_t(t)][std::size_t(i)], i) << "thread " << t;
  }

  // A post from another thread while the loop waits ends the wait.
  bool ran = false;
  std::thread late([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    loop.Post([&] { ran = true; });
  });
  EXPECT_TRUE(loop.RunUntil([&] { return ran; }, 60000));
  late.join();
}

TEST_F(HeadlessEventLoopTest, TimersFallDueByTheClockEarliestFirst) {
  std::string fired;
  loop.StartTimer(300, false, [&] { fired += "300 "; });
  const EventLoop::TimerId every100 = loop.StartTimer(100, true, [&] { fired += "every "; });
  loop.StartTimer(200, false, [&] { fired += "200 "; });
  const EventLoop::TimerId stopped = loop.StartTimer(50, false, [&] { fired += "stopped "; });
  loop.StopTimer(stopped);
  EXPECT_EQ(loop.RunPending(), 0);
  clock.Advance(99);
  EXPECT_EQ(loop.RunPending(), 0) << "nothing is due before its time";
  clock.Advance(1);
  EXPECT_EQ(loop.RunPending(), 1);
  EXPECT_EQ(fired, "every ");
  clock.Advance(150);
  // Each timer fires once a round, the earliest due first; the repeating
  // one is due again 100 ms after it ran.
  EXPECT_EQ(loop.RunPending(), 2);
  EXPECT_EQ(fired, "every every 200 ");
  EXPECT_EQ(loop.RunPending(), 0);
  clock.Advance(100);
  EXPECT_EQ(loop.RunPending(), 2);
  EXPECT_EQ(fired, "every every 200 300 every ");
  loop.StopTimer(every100);
  EXPECT_EQ(loop.TimerCount(), 0u);
  clock.Advance(1000);
  EXPECT_EQ(loop.RunPending(), 0);
}

TEST_F(HeadlessEventLoopTest, ATimerCallbackMayStopItselfAndStartAnother) {
  int ticks = 0;
  bool second = false;
  EventLoop::TimerId self = 0;
  self = loop.StartTimer(10, true, [&] {
    ++ticks;
    loop.StopTimer(self);
    loop.StartTimer(0, false, [&] { second = true; });
  });
  clock.Advance(10);
  EXPECT_EQ(loop.RunPending(), 1);
  EXPECT_EQ(ticks, 1);
  EXPECT_FALSE(second) << "a timer started by a callback runs in a later round";
  EXPECT_EQ(loop.RunPending(), 1);
  EXPECT_TRUE(second);
  clock.Advance(100);
  EXPECT_EQ(loop.RunPending(), 0);
  EXPECT_EQ(ticks, 1);
}

TEST_F(HeadlessEventLoopTest, DescriptorsAreWatchedForReadingAndWritingUntilStopped) {
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC | O_NONBLOCK), 0);
  std::string got;
  EventLoop::WatchId reading = 0;
  reading = loop.WatchDescriptor(fds[0], EventLoop::Readiness::Read, [&] {
    char b[16];
    const ssize_t n = ::read(fds[0], b, sizeof b);
    if (n > 0) got.append(b, std::size_t(n));
    else loop.StopWatching(reading);  // the end of the pipe
  });
  int writable = 0;
  const EventLoop::WatchId writing = loop.WatchDescriptor(fds[1], EventLoop::Readiness::Write, [&] { ++writable; });
  EXPECT_EQ(loop.RunOnce(0), 1) << "an empty pipe is writable, not readable";
  EXPECT_EQ(writable, 1);
  loop.StopWatching(writing);

  ASSERT_EQ(::write(fds[1], "abc", 3), 3);
  EXPECT_EQ(loop.RunOnce(1000), 1);
  EXPECT_EQ(got, "abc");
  EXPECT_EQ(loop.RunOnce(0), 0) << "a drained pipe is not ready";
  ::close(fds[1]);
  EXPECT_EQ(loop.RunOnce(1000), 1) << "the writer's end is readiness too";
  EXPECT_EQ(loop.WatchCount(), 0u);
  ::close(fds[0]);
}

}  // namespace
}  // namespace kastrell
