// A find in files run against the real output window: lines and locations
// from a worker, the end line, Stop, and a run that is dropped while its
// worker still searches.
#include "tools/FindInFilesRun.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>

#include "platform/Utf.h"
#include "support/PlatformTest.h"
#include "support/TempDir.h"

namespace kastrell {
namespace {

// The interface thread's queue, run by hand.
struct PostQueue {
  std::mutex mutex;
  std::condition_variable cv;
  std::deque<std::function<void()>> work;
  void Post(std::function<void()> fn) {
    std::lock_guard lock(mutex);
    work.push_back(std::move(fn));
    cv.notify_one();
  }
  // Runs posted work until done() holds.
  void RunUntil(const std::function<bool()>& done) {
    while (!done()) {
      std::unique_lock lock(mutex);
      cv.wait(lock, [&] { return !work.empty(); });
      auto fn = std::move(work.front());
      work.pop_front();
      lock.unlock();
      fn();
    }
  }
};

class FindInFilesRunTest : public test::PlatformTest {
 protected:
  FindInFilesRunTest() {
    for (int i = 0; i < 3; ++i) dir.Write("f" + std::to_string(i) + ".txt", "x\n  hit\n");
  }
  FindInFilesRun::Hooks Hooks() {
    FindInFilesRun::Hooks h;
    h.post = [this](std::function<void()> fn) { queue.Post(std::move(fn)); };
    h.finished = [this] { finished = true; };
    return h;
  }
  FindInFilesSettings Settings() {
    FindInFilesSettings s;
    s.text = u"hit";
    s.fileTypes = u"*.txt";
    s.folder = Utf8ToUtf16(dir.Path());
    return s;
  }
  std::vector<std::string> Texts() {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < output.LineCount(); ++i) out.push_back(Utf16ToUtf8(output.Line(i).text));
    return out;
  }

  test::TempDir dir;
  PostQueue queue;
  OutputWindow output{[this](std::function<void()> fn) { queue.Post(std::move(fn)); }};
  bool finished = false;
};

TEST_F(FindInFilesRunTest, WorkerLinesCarryLocationsAndTheEndLineFollows) {
  FindInFilesRun run(output, Hooks());
  ASSERT_TRUE(run.Start(Settings(), {}, {}, hp.files, [](FindInFiles& f) { f.SearchFolderTree(); }, true));
  EXPECT_TRUE(output.Running());
  queue.RunUntil([&] { return finished; });
  EXPECT_FALSE(output.Running());
  const std::vector<std::string> want = {"---------- 在文件中查找 ----------",
                                         "\"" + dir.File("f0.txt") + "\"(2,3):  hit",
                                         "\"" + dir.File("f1.txt") + "\"(2,3):  hit",
                                         "\"" + dir.File("f2.txt") + "\"(2,3):  hit", "共找到 3 处。"};
  EXPECT_EQ(Texts(), want);
  ASSERT_TRUE(output.Line(2).location);
  EXPECT_EQ(*output.Line(2).location, (OutputLocation{dir.File("f1.txt"), 2, 3}));
  // The pattern reads the lines too, as a pasted result would be read.
  EXPECT_EQ(output.pattern(), FindInFilesOutputPattern());
}

// A search on the interface thread posts its progress and ends before the
// posted work runs: the progress of an ended search must not be shown after
// its end (the status bar would keep saying "searching").
TEST_F(FindInFilesRunTest, NoProgressIsShownAfterTheEnd) {
  FindInFilesRun::Hooks h = Hooks();
  std::int64_t now = 0;
  h.nowMs = [&] { return now += 1000; };
  int shownAfterEnd = 0, shown = 0;
  h.progress = [&](const std::string&, std::uint64_t) { ++(finished ? shownAfterEnd : shown); };
  FindInFilesRun run(output, std::move(h));
  ASSERT_TRUE(run.Start(Settings(), {}, {}, hp.files, [](FindInFiles& f) { f.SearchFolderTree(); }, false));
  EXPECT_TRUE(finished);
  queue.RunUntil([&] {
    std::lock_guard lock(queue.mutex);
    return queue.work.empty();
  });
  EXPECT_EQ(shownAfterEnd, 0);
  EXPECT_EQ(shown, 0);
}

TEST_F(FindInFilesRunTest, StopEndsWithTheCancelledLine) {
  FindInFilesRun run(output, Hooks());
  std::mutex gate;
  gate.lock();  // the worker waits in its first file until the test stopped the run
  ASSERT_TRUE(run.Start(Settings(), {}, {}, hp.files,
                        [&](FindInFiles& f) {
                          std::lock_guard wait(gate);
                          f.SearchFolderTree();
                        },
                        true));
  output.Stop();
  gate.unlock();
  queue.RunUntil([&] { return finished; });
  const std::vector<std::string> want = {"---------- 在文件中查找 ----------", "已被用户取消。"};
  EXPECT_EQ(Texts(), want);
}

TEST_F(FindInFilesRunTest, DroppingARunningSearchWaitsForItsWorker) {
  std::mutex gate;
  gate.lock();
  {
    FindInFilesRun run(output, Hooks());
    ASSERT_TRUE(run.Start(Settings(), {}, {}, hp.files,
                          [&](FindInFiles& f) {
                            std::lock_guard wait(gate);
                            f.SearchFolderTree();
                          },
                          true));
    gate.unlock();
  }
  EXPECT_TRUE(finished);
  EXPECT_EQ(Texts().back(), "已被用户取消。");
  // The worker's posted end finds the run gone and does nothing.
  std::lock_guard lock(queue.mutex);
  for (auto& fn : queue.work) fn();
}

TEST_F(FindInFilesRunTest, ABadPatternEndsAtOnceWithNoMatch) {
  FindInFilesRun run(output, Hooks());
  FindInFilesSettings s = Settings();
  s.text = u"(";
  s.regex = true;
  EXPECT_FALSE(run.Start(s, {}, {}, hp.files, [](FindInFiles& f) { f.SearchFolderTree(); }, true));
  EXPECT_TRUE(finished);
  EXPECT_EQ(Texts().back(), "共找到 0 处。");
}

}  // namespace
}  // namespace kastrell
