// User tools with real processes: captured through the real launcher, text
// filters and event tools waited for, and the failures in between.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/ToolProcess.h"
#include "platform/Utf.h"
#include "support/PlatformTest.h"
#include "tools/ToolRunner.h"
#include "tools/ToolWords.h"

namespace kastrell {
namespace {

// A ToolRunHost with fixed answers. Its public fields let a test change the document path and the
// filter input, and read back what a filter wrote and how often saving was asked.
class Host : public ToolRunHost {
 public:
  bool document = true;
  std::string path = "/tmp/x.c";
  // Three lines with no final break; the TextFilters rows show sort adding one and tr not.
  std::optional<std::u16string> input = u"pear\napple\nfig";
  std::optional<std::u16string> replaced;
  int saves = 0;

  bool HasDocument() override { return document; }
  std::string DocumentPath(bool) override { return path; }
  int CaretLine() override { return 1; }
  int CaretColumn() override { return 1; }
  std::u16string SelectionText() override { return u""; }
  std::u16string CurrentWord() override { return u""; }
  void CopySelection() override {}
  std::string AppDir() override { return ""; }
  std::string ProjectName() override { return ""; }
  std::string DirWin() override { return ""; }
  std::optional<std::vector<std::string>> ChooseWindows() override { return std::vector<std::string>{}; }
  std::optional<std::u16string> PromptArgument() override { return u""; }
  std::optional<std::string> Environment(const std::string& name) override {
    const char* v = std::getenv(name.c_str());
    return v ? std::optional<std::string>(v) : std::nullopt;
  }
  void SaveAllModified() override { ++saves; }
  std::optional<std::u16string> FilterInput() override { return input; }
  void ReplaceFilterInput(const std::u16string& text) override { replaced = text; }
};

// Builds a tool that does not ask to save first, with capture on unless the caller turns it off.
ToolRecord Tool(std::u16string command, std::u16string argument, bool capture = true) {
  ToolRecord t;
  t.text = u"&Tool";
  t.command = std::move(command);
  t.argument = std::move(argument);
  t.captureOutput = capture;
  t.saveFirst = false;
  return t;
}

class ToolRunnerTest : public test::PlatformTest {
 protected:
  std::vector<std::string> Lines() const {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < output.LineCount(); ++i) out.push_back(Utf16ToUtf8(output.Line(i).text));
    return out;
  }
  // Runs a captured tool to its end; the output lines.
  std::vector<std::string> Captured(const ToolRecord& tool) {
    // Run returns once the tool has started; the loop then turns until the run ends, for at most
    // 20000 ms.
    EXPECT_TRUE(runner.Run(tool, host));
    EXPECT_TRUE(hp.loop.RunUntil([&] { return !runner.Running(); }, 20000));
    return Lines();
  }
  std::string TimingReason() const {
    // The reason is whatever follows " - " in the last line; a timing line without one gives an
    // empty string.
    const std::string last = Lines().back();
    const std::size_t dash = last.find(" - ");
    return dash == std::string::npos ? "" : last.substr(dash + 3);
  }

  // output is declared before runner, which is built on it, so output is constructed first and
  // destroyed last.
  OutputWindow output;
  ToolRunner runner{output, KASTRELL_LAUNCHER};
  Host host;
};

TEST_F(ToolRunnerTest, CapturedOutputAndTiming) {
  // printf gets 'a\nb\r\nc' with no final break, so the lines are the header, a, b, c and the
  // timing line, and the end of the run beeps once.
  const std::vector<std::string> lines = Captured(Tool(u"printf", u"'a\\nb\\r\\nc'"));
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "---------- Tool ----------");
  EXPECT_EQ((std::vector<std::string>{lines[1], lines[2], lines[3]}), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(lines[4], "输出完成 (耗时: 0 秒)");
  EXPECT_EQ(hp.boxes.Beeps().size(), 1u);
}

TEST_F(ToolRunnerTest, ExitStatusAndSignalInTheTimingLine) {
  Captured(Tool(u"sh", u"-c 'echo out; echo err >&2; exit 3'"));
  EXPECT_EQ(TimingReason(), "退出状态 3");
  EXPECT_EQ(Lines().size(), 5u);  // header, out, err, the empty line after the final break, timing
  // kill -TERM $$ ends the shell by a signal, which the timing line shows by name instead of an
  // exit status.
  Captured(Tool(u"sh", u"-c 'kill -TERM $$'"));
  EXPECT_EQ(TimingReason(), "信号 SIGTERM");
}

TEST_F(ToolRunnerTest, ExecFailureIsAnErrorLine) {
  // The launcher reports the failed exec as a captured line and exits with 127.
  const std::vector<std::string> lines = Captured(Tool(u"no-such-program-kastrell", u""));
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[1], "kastrell-launcher: no-such-program-kastrell: No such file or directory");
  EXPECT_EQ(TimingReason(), "退出状态 127");
}

TEST_F(ToolRunnerTest, MissingInitialDirectoryIsRefused) {
  ToolRecord t = Tool(u"true", u"");
  t.initDir = u"/no/such/folder";
  // A missing initial folder is refused with a box before any process starts, leaving no run and
  // an empty window.
  hp.boxes.Expect(ids::kCannotCreateProcess, Answer::Ok);
  EXPECT_FALSE(runner.Run(t, host));
  EXPECT_FALSE(runner.Running());
  EXPECT_EQ(output.LineCount(), 0u);
}

TEST_F(ToolRunnerTest, OverlongAndNulCommandLinesAreRefusedNotCut) {
  hp.boxes.Expect(ids::kCannotCreateProcess, Answer::Ok);
  // The 5000-character argument fails with the E2BIG text, and the path holding a NUL fails with
  // the EINVAL text. Neither is shortened to make it fit.
  EXPECT_FALSE(runner.Run(Tool(u"echo", std::u16string(5000, u'x')), host));
  host.path = std::string("/tmp/a\0b", 8);
  hp.boxes.Expect(ids::kCannotCreateProcess, Answer::Ok);
  EXPECT_FALSE(runner.Run(Tool(u"echo", u"$(FilePath)"), host));
  ASSERT_EQ(hp.boxes.Shown().size(), 2u);
  EXPECT_NE(hp.boxes.Shown()[0].text.find("Argument list too long"), std::string::npos);
  EXPECT_NE(hp.boxes.Shown()[1].text.find("Invalid argument"), std::string::npos);
}

// Stop ends the whole group: the background sleep cannot keep the pipe open.
TEST_F(ToolRunnerTest, StopEndsTheWholeGroup) {
  ASSERT_TRUE(runner.Run(Tool(u"sh", u"-c 'sleep 60 & sleep 60'"), host));
  // Lets the shell start both sleeps before the run is stopped.
  hp.loop.RunUntil([] { return false; }, 300);
  ASSERT_TRUE(runner.Running());
  const auto start = std::chrono::steady_clock::now();
  output.Stop();
  ASSERT_TRUE(hp.loop.RunUntil([&] { return !runner.Running(); }, 10000));
  // Both sleeps last 60 seconds, so an end within 5 seconds shows that the background sleep was
  // ended too.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(TimingReason(), "已停止");
  EXPECT_FALSE(output.Running());
}

// A new run asks before it takes the window from a running one.
TEST_F(ToolRunnerTest, ANewRunAsksBeforeStoppingTheRunningOne) {
  ASSERT_TRUE(runner.Run(Tool(u"sleep", u"60"), host));
  // No keeps the first tool running and refuses the second. Yes stops the first, and the second
  // then runs in the window.
  hp.boxes.Expect(ids::kStopRunningTool, Answer::No);
  EXPECT_FALSE(runner.Run(Tool(u"echo", u"second"), host));
  EXPECT_TRUE(runner.Running());
  hp.boxes.Expect(ids::kStopRunningTool, Answer::Yes);
  const std::vector<std::string> lines = Captured(Tool(u"echo", u"second"));
  EXPECT_EQ(lines[1], "second");
}

// A file named with blanks, quotes and "$(...)" reaches the program whole,
// and nothing in the name runs.
TEST_F(ToolRunnerTest, HostileFileNameReachesTheProgramWhole) {
  const std::string dir = testing::TempDir() + "/kst tools";
  std::filesystem::create_directories(dir);
  const std::string marker = dir + "/ran";
  // Run through a shell, $(touch ran) or `touch ran` would create the marker in dir, which is the
  // initial folder.
  host.path = dir + "/it's \"a\" $(touch ran) `touch ran`; touch ran.c";
  std::ofstream(host.path) << "x";
  ToolRecord t = Tool(u"printf", u"'%s\\n' $(FilePath) $(FileName)");
  t.initDir = Utf8ToUtf16(dir);
  const std::vector<std::string> lines = Captured(t);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[1], host.path);
  EXPECT_EQ(lines[2], std::filesystem::path(host.path).filename().string());
  EXPECT_FALSE(std::filesystem::exists(marker));
  std::filesystem::remove_all(dir);
}

// The launcher ends its command when the editor is gone.
TEST_F(ToolRunnerTest, LauncherEndsItsCommandWhenTheEditorIsGone) {
  FileError error;
  std::unique_ptr<ToolBlock> block = CreateToolBlock(error);
  ASSERT_TRUE(block) << error.message;
  const std::string pidFile = testing::TempDir() + "/kst_launcher_pid";
  std::remove(pidFile.c_str());
  // The command writes its own process id to pidFile and then execs sleep, which keeps that id, so
  // the id names the sleeping process.
  const std::string line = JoinToolWords({"sh", "-c", "echo $$ > '" + pidFile + "'; exec sleep 60"});
  // The command line goes into the block after its first three bytes and ends with a newline.
  for (std::size_t i = 0; i < line.size(); ++i) block->Bytes()[3 + i] = static_cast<std::uint8_t>(line[i]);
  block->Bytes()[3 + line.size()] = '\n';
  // The stand-in editor starts the launcher and dies.
  const std::string editor = "'" + std::string(KASTRELL_LAUNCHER) + "' " + block->Name() + " 1 >/dev/null & sleep 1";
  ASSERT_EQ(std::system(("sh -c \"" + editor + "\"").c_str()), 0);
  pid_t pid = 0;
  // A missing pid file leaves pid at 0, which the next assertion rejects.
  std::ifstream(pidFile) >> pid;
  ASSERT_GT(pid, 0);
  bool gone = false;
  for (int i = 0; i < 100 && !gone; ++i) {
    // Signal 0 only tests whether the process exists; 100 polls 50 ms apart give it about five
    // seconds to end.
    gone = kill(pid, 0) != 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(gone);
}

struct FilterRow {
  const char* name;
  const char16_t* command;
  const char16_t* argument;
  std::optional<std::u16string> replaced;
};

// Filters run without capture on the host's three lines. replaced is reset for each row, so a row
// that writes nothing shows as empty.
TEST_F(ToolRunnerTest, TextFilters) {
  const FilterRow rows[] = {
      {"sort", u"sort", u"", u"apple\nfig\npear\n"},
      {"tr", u"tr", u"a-z A-Z", u"PEAR\nAPPLE\nFIG"},
      {"CR LF output becomes LF", u"printf", u"'x\\r\\ny'", u"x\ny"},
  };
  for (const FilterRow& r : rows) {
    ToolRecord t = Tool(r.command, r.argument, false);
    t.textFilter = true;
    host.replaced.reset();
    EXPECT_TRUE(runner.Run(t, host)) << r.name;
    EXPECT_EQ(host.replaced, r.replaced) << r.name;
  }
}

// A filter to the output window: its output becomes the window's lines, with
// the tool's pattern; the document stays as it was.
TEST_F(ToolRunnerTest, FilterToOutputWindow) {
  // grep -n p matches pear and apple but not fig, and the window gets no header or timing line.
  ToolRecord t = Tool(u"grep", u"-n p", false);
  t.filterToOutput = true;
  t.patternRegex = u"^([0-9]+):";
  t.patternMode = PackPatternMode({true, 0, 1, 0});
  EXPECT_TRUE(runner.Run(t, host));
  EXPECT_FALSE(host.replaced);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"1:pear", "2:apple"}));
  EXPECT_EQ(output.pattern().regex, u"^([0-9]+):");
}

TEST_F(ToolRunnerTest, MissingHelpFileIsReported) {
  // With help set, the command names a help file; this one is missing, so a box reports it and Run
  // fails.
  ToolRecord t = Tool(u"/no/such/manual.chm", u"", false);
  t.help = ToolHelpKind::HtmlHelp;
  hp.boxes.Expect(ids::kHelpFileNotFound, Answer::Ok);
  EXPECT_FALSE(runner.Run(t, host));
}

TEST_F(ToolRunnerTest, SilentFilterBeepsAndChangesNothing) {
  ToolRecord t = Tool(u"true", u"", false);
  t.textFilter = true;
  // true writes nothing, so the document is left alone and one beep reports it.
  EXPECT_TRUE(runner.Run(t, host));
  EXPECT_FALSE(host.replaced);
  EXPECT_EQ(hp.boxes.Beeps().size(), 1u);
}

TEST_F(ToolRunnerTest, FilterInputTheCharsetCannotHoldIsRefused) {
  ToolRecord t = Tool(u"cat", u"", false);
  t.textFilter = true;
  // A lone high surrogate cannot be encoded, so the filter is refused with a box before anything
  // is replaced.
  host.input = std::u16string(u"a") + char16_t(0xD800) + u"b";
  hp.boxes.Expect(ids::kFilterTextUnencodable, Answer::Ok);
  EXPECT_FALSE(runner.Run(t, host));
  EXPECT_FALSE(host.replaced);
}

// An endless filter: asked whether to go on; Cancel ends it and its files go.
TEST_F(ToolRunnerTest, EndlessFilterIsEndedOnCancel) {
  ToolRecord t = Tool(u"sh", u"-c 'sleep 60 & sleep 60'", false);
  t.textFilter = true;
  // A 200 ms wait step brings up the no-result question quickly. Retry waits another step, and
  // Cancel ends the group.
  runner.SetWaitStep(200);
  hp.boxes.Expect(ids::kToolNoResultRetry, Answer::Retry);
  hp.boxes.Expect(ids::kToolNoResultRetry, Answer::Cancel);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(runner.Run(t, host));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_FALSE(host.replaced);
  // The filter must leave no temporary input file behind.
  for (const auto& e : std::filesystem::directory_iterator(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp"))
    EXPECT_EQ(e.path().filename().string().find("kastrell-inp-" ), std::string::npos) << e.path();
}

TEST_F(ToolRunnerTest, EventToolsOfUntitledDocumentsFailWithoutSaving) {
  host.path = "";
  // An untitled document has no file name for $(FilePath), so a box reports it and saving is never
  // asked for.
  hp.boxes.Expect(ids::kNoFileName, Answer::Ok);
  runner.RunEventTools({Tool(u"echo", u"$(FilePath)", false)}, &host, host);
  EXPECT_EQ(host.saves, 0);
}

TEST_F(ToolRunnerTest, WaitedCaptureWritesTheOutputWindow) {
  host.path = "/tmp/saved.c";
  // Event tools are waited for, so the window already holds all its lines when RunEventTools
  // returns.
  runner.RunEventTools({Tool(u"echo", u"after $(FileName)")}, &host, host);
  const std::vector<std::string> lines = Lines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[1], "after saved.c");
}

}  // namespace
}  // namespace kastrell
