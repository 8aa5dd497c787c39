// The output window's model: one run owns it, next and previous skip lines
// without a reachable location, lines that carry their location jump there.
#include <gtest/gtest.h>

#include <thread>

#include "tools/OutputWindow.h"

namespace kastrell {
namespace {

// No file exists, so every relative name resolves under "/w". reachable refuses only "/w/make",
// the file named by the make error line.
OutputJumpContext Jump() {
  OutputJumpContext c;
  c.parse.currentDirectory = "/w";
  c.parse.exists = [](const std::string&) { return false; };
  c.reachable = [](const std::string& f) { return f != "/w/make"; };
  return c;
}

std::vector<std::u16string> Texts(const OutputWindow& w) {
  std::vector<std::u16string> t;
  for (std::size_t i = 0; i < w.LineCount(); ++i) t.push_back(w.Line(i).text);
  return t;
}

TEST(OutputWindow, NextAndPreviousSkipLinesWithoutReachableLocations) {
  OutputWindow w;
  const OutputRun run = w.Begin(u"make", {}, "");
  w.AddTexts(run, {u"a.c:3: x", u"make: *** [Makefile:2: all] Error 1", u"plain", u"b.c:9:2: y"});
  w.End(run, u"done");
  EXPECT_EQ(w.current(), -1);  // a new output has no current line
  EXPECT_EQ(w.Next(Jump()), (OutputLocation{"/w/a.c", 3, 1}));
  EXPECT_EQ(w.current(), 1);
  EXPECT_EQ(w.Next(Jump()), (OutputLocation{"/w/b.c", 9, 2}));
  EXPECT_EQ(w.current(), 4);
  EXPECT_EQ(w.Next(Jump()), std::nullopt);
  EXPECT_EQ(w.current(), 4);
  EXPECT_EQ(w.Previous(Jump()), (OutputLocation{"/w/a.c", 3, 1}));
  EXPECT_EQ(w.All(Jump()).size(), 2u);
  EXPECT_EQ(w.LocationOf(2, Jump()), std::nullopt);
}

TEST(OutputWindow, PreviousWithoutCurrentStartsAtTheEnd) {
  OutputWindow w;
  // With no run and no current line, Previous starts from the last line, so it reaches b.c before
  // a.c.
  w.AppendText(u"a.c:1:\r\nb.c:2:\n");
  EXPECT_EQ(w.Previous(Jump()), (OutputLocation{"/w/b.c", 2, 1}));
}

TEST(OutputWindow, OneRunOwnsTheWindow) {
  OutputWindow w;
  int stops = 0;
  const OutputRun first = w.Begin(u"first", {}, "", [&] { ++stops; });
  EXPECT_TRUE(w.Running());
  // Stop calls the first run's stop callback and cancels that run. After the second Begin, the
  // first run's late lines and its end are dropped and leave the second run going.
  w.Stop();
  EXPECT_EQ(stops, 1);
  EXPECT_TRUE(first.Cancelled());
  const OutputRun second = w.Begin(u"second", {}, "");
  w.AddTexts(first, {u"late line of the first run"});
  w.End(first, u"first's timing");
  EXPECT_TRUE(w.Running());
  w.AddTexts(second, {u"mine"});
  w.End(second, u"timing");
  EXPECT_FALSE(w.Running());
  EXPECT_EQ(Texts(w), (std::vector<std::u16string>{u"---------- second ----------", u"mine", u"timing"}));
  w.Clear();
  EXPECT_EQ(w.LineCount(), 0u);
}

// Find in files adds lines from its worker; they carry their location, and
// the interface thread takes them in batches.
TEST(OutputWindow, WorkerLinesCarryTheirLocation) {
  std::vector<std::function<void()>> posted;
  std::mutex m;
  // The worker thread calls this sink, hence the mutex. The posted work runs later on this thread,
  // after join.
  OutputWindow w([&](std::function<void()> fn) {
    std::lock_guard lock(m);
    posted.push_back(std::move(fn));
  });
  const OutputRun run = w.Begin(u"在文件中查找", {kFindInFilesPattern, 0x03020101u}, "");
  std::thread worker([&] {
    for (int i = 1; i <= 100 && !run.Cancelled(); ++i)
      w.AddLines(run, {{u"\"shown text\"(1,1)", std::make_shared<OutputLocation>(OutputLocation{"/real/path.c", i, 2})}});
  });
  worker.join();
  // Batching lets the hundred AddLines calls share posts, so there are at most a hundred.
  EXPECT_LE(posted.size(), 100u);
  for (auto& fn : posted) fn();
  w.End(run, u"t");
  // The count is the header, 100 lines and the end line. Next returns the carried location, not
  // one parsed from the shown text.
  ASSERT_EQ(w.LineCount(), 102u);
  EXPECT_EQ(w.Next(Jump()), (OutputLocation{"/real/path.c", 1, 2}));
}

}  // namespace
}  // namespace kastrell
