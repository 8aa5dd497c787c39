/*
 * Tests the status bar model through a recording host that stands in for its widget and logs every
 * change, timer start and timer stop it is asked for. The fixture joins the bar and the host both
 * ways, so an immediate change can capture the message pane as it is at that moment. The tests
 * cover pane layouts per mode, value formatting, the indicator panes, progress, timed flash
 * messages and double-click commands. Later tests drive real documents, load and save progress
 * adapters and the scan progress object.
 */
#include "side/CMyStatusBar.h"

#include <gtest/gtest.h>

#include "platform/StringIds.h"
#include "platform/Strings.h"
#include "platform/posix/IcuCodePages.h"
#include "side/StatusProgress.h"
#include "support/PlatformTest.h"
#include "support/TempDir.h"
#include "text/CMyEditDoc.h"
#include "text/DocumentEnvironment.h"
#include "text/FileWriter.h"

namespace kastrell {
namespace {

// Records what the bar asks of its widget.
struct RecordingHost final : StatusBarHost {
  // Read back by StatusChanged; while it is null, immediate changes are logged but their text is
  // not captured.
  const CMyStatusBar* bar = nullptr;
  std::vector<std::pair<int, bool>> changes;  // (pane, immediately)
  std::vector<std::string> drawnNow;          // the message pane at each immediate change
  std::vector<std::int32_t> timers;           // started, in ms
  int stops = 0;
  void StatusChanged(int pane, bool immediately) override {
    changes.emplace_back(pane, immediately);
    // A running progress adds " %" and its value, so the save test can check each drawn step, such
    // as "<saving text> %100".
    if (immediately && bar) drawnNow.push_back(bar->Text() + (bar->InProgress() ? " %" + std::to_string(bar->ProgressValue()) : ""));
  }
  void StartMessageTimer(std::int32_t ms) override { timers.push_back(ms); }
  void StopMessageTimer() override { ++stops; }
  int Immediate() const {
    int n = 0;
    // Counts only the immediate entries; the bool adds 1 or 0.
    for (auto [pane, now] : changes) n += now;
    return n;
  }
};

class StatusBarTest : public test::PlatformTest {
 protected:
  // The code pages are set to 936 here, so the bar treats 936 as the system code page. SetHost
  // runs before host.bar is set, so nothing drawn during SetHost has its text captured.
  StatusBarTest() {
    hp.platform.codePages = &icu;
    bar.SetHost(&host);
    host.bar = &bar;
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> t;
    for (const StatusPane& p : bar.Panes()) t.push_back(p.text);
    return t;
  }
  const StatusPane& Pane(int i) const { return bar.Panes()[std::size_t(i)]; }
  static std::string Idle() { return std::string(LoadString(ids::kIdleMessage)); }

  IcuCodePages icu{936};
  CMyStatusBar bar;
  RecordingHost host;
};

TEST_F(StatusBarTest, EachModeHasItsPanes) {
  EXPECT_EQ(bar.Mode(), StatusMode::None);
  ASSERT_TRUE(bar.SetMode(StatusMode::Text));
  ASSERT_EQ(bar.Panes().size(), 9u);
  // Pane 0 is the message pane, with no id and no sample; panes 1 to 8 each use their own string
  // id as their sample.
  const unsigned ids[] = {0,
                          ids::kLinePaneSample,
                          ids::kColumnPaneSample,
                          ids::kLineCountPaneSample,
                          ids::kCharCodePaneSample,
                          ids::kLineStylePaneSample,
                          ids::kEncodingPaneSample,
                          ids::kInsertPane,
                          ids::kReadOnlyPane};
  for (int i = 0; i < 9; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Pane(i).id, ids[i]);
    EXPECT_EQ(Pane(i).sample, i == 0 ? "" : std::string(LoadString(ids[i])));
    EXPECT_EQ(Pane(i).centred, i > 0);
  }
  EXPECT_TRUE(Pane(0).stretch && Pane(0).noBorder);
  EXPECT_EQ(Pane(1).sample, "\xE8\xA1\x8C 000000");  // "行 000000"
  EXPECT_EQ(Pane(0).text, Idle());
  // Entering a mode first reports pane -1, and not as an immediate change.
  EXPECT_EQ(host.changes.front(), (std::pair<int, bool>{-1, false}));

  host.changes.clear();
  // Choosing the current mode again returns false and notifies nothing, unless the second argument
  // forces it.
  EXPECT_FALSE(bar.SetMode(StatusMode::Text));
  EXPECT_TRUE(host.changes.empty());
  EXPECT_TRUE(bar.SetMode(StatusMode::Text, true));

  ASSERT_TRUE(bar.SetMode(StatusMode::Browser));
  ASSERT_EQ(bar.Panes().size(), 2u);
  EXPECT_EQ(Pane(1).id, unsigned(ids::kBrowserPaneSample));
  // Both None and Other keep only the message pane, which goes back to the idle text.
  for (StatusMode m : {StatusMode::None, StatusMode::Other}) {
    bar.SetMode(m);
    EXPECT_EQ(bar.Panes().size(), 1u);
    EXPECT_EQ(bar.Text(), Idle());
  }
}

// One row of ShowStatus arguments and the text expected in panes 1 to 6.
struct StatusCase {
  const char* name;
  std::int64_t line, column, lineCount;
  std::int32_t unit, style, encoding;
  std::vector<std::string> panes;  // panes 1 to 6
};

class StatusTexts : public StatusBarTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(StatusTexts, ShowTheValues) {
  const StatusCase& c = GetParam();
  bar.SetMode(StatusMode::Text);
  bar.ShowStatus(1, 1, 1, 0, 1, 65001);
  // The first call sets known values, so the negative row can show that -1 keeps them.
  bar.ShowStatus(c.line, c.column, c.lineCount, c.unit, c.style, c.encoding);
  std::vector<std::string> t = Texts();
  EXPECT_EQ(std::vector<std::string>(t.begin() + 1, t.begin() + 7), c.panes);
}

// From the rows: style 0, 1 and 2 read UNIX, PC and MAC. The unit is upper-case hex with at least
// two digits, and four once it passes 0xFF (0x100 gives "0100"). Line and column are not cut to 32
// bits (2147483648). Encoding 0 and the system code page 936 both read ANSI, and an unknown page
// reads as "cp" plus its number.
INSTANTIATE_TEST_SUITE_P(
    Rows, StatusTexts,
    ::testing::Values(
        StatusCase{"Letter", 12, 5, 300, 0x41, 0, 65001,
                   {"\xE8\xA1\x8C 12", "\xE5\x88\x97 5", "300", "41", "UNIX", "UTF-8"}},
        StatusCase{"LineEnd", 1, 1, 1, 0, 1, 0, {"\xE8\xA1\x8C 1", "\xE5\x88\x97 1", "1", "00", "PC", "ANSI"}},
        StatusCase{"Chinese", 3, 9, 4, 0x4E2D, 2, 1200,
                   {"\xE8\xA1\x8C 3", "\xE5\x88\x97 9", "4", "4E2D", "MAC", "Unicode"}},
        StatusCase{"HighUnits", 2147483648, 70000, 2, 0xFF, 1, 1201,
                   {"\xE8\xA1\x8C 2147483648", "\xE5\x88\x97 70000", "2", "FF", "PC", "U BE"}},
        StatusCase{"SystemCodePageIsAnsi", 1, 1, 1, 0x100, 1, 936, {"\xE8\xA1\x8C 1", "\xE5\x88\x97 1", "1", "0100", "PC", "ANSI"}},
        StatusCase{"OtherCodePage", 1, 1, 1, 0x20, 1, 1251, {"\xE8\xA1\x8C 1", "\xE5\x88\x97 1", "1", "20", "PC", "cp1251"}},
        StatusCase{"NegativeLeavesAlone", -1, -1, -1, -1, -1, -1,
                   {"\xE8\xA1\x8C 1", "\xE5\x88\x97 1", "1", "00", "PC", "UTF-8"}}),
    [](const auto& info) { return std::string(info.param.name); });

// In Browser mode ShowStatus and SetIndicators both change nothing, so pane 1 stays empty.
TEST_F(StatusBarTest, StatusIsWrittenOnlyForATextDocument) {
  bar.SetMode(StatusMode::Browser);
  bar.ShowStatus(5, 5, 5, 5, 1, 0);
  bar.SetIndicators(false, true);
  EXPECT_EQ(Texts(), (std::vector<std::string>{Idle(), ""}));
}

TEST_F(StatusBarTest, IndicatorsAreEnabledWhileTheirStateHolds) {
  bar.SetMode(StatusMode::Text);
  EXPECT_EQ(Pane(kPaneInsert).text, std::string(LoadString(ids::kInsertPane)));
  EXPECT_FALSE(Pane(kPaneInsert).disabled);
  EXPECT_TRUE(Pane(kPaneReadOnly).disabled);
  // The arguments turn insert off and read-only on, so each pane's disabled flag flips. Setting
  // the same state again reports no change.
  bar.SetIndicators(false, true);
  EXPECT_TRUE(Pane(kPaneInsert).disabled);
  EXPECT_FALSE(Pane(kPaneReadOnly).disabled);
  host.changes.clear();
  bar.SetIndicators(false, true);
  EXPECT_TRUE(host.changes.empty());
}

TEST_F(StatusBarTest, ProgressFreezesTheMessagePaneAndDrawsAtOnce) {
  bar.SetMode(StatusMode::Text);
  // With no progress running the value stays at -1.
  bar.SetProgress(40);  // not running: ignored
  EXPECT_EQ(bar.ProgressValue(), -1);
  host.changes.clear();
  bar.BeginProgress("Loading");
  EXPECT_TRUE(bar.InProgress());
  EXPECT_EQ(bar.Text(), "Loading");
  // While a progress runs, the message pane rejects direct text and flash messages.
  EXPECT_FALSE(bar.SetPaneText(kPaneMessage, "typed"));
  bar.FlashMessage("wrapped", false);
  EXPECT_EQ(bar.Text(), "Loading");
  EXPECT_TRUE(bar.SetPaneText(kPaneLine, "x"));  // other panes still change
  bar.SetProgress(10);
  bar.SetProgress(10);
  // Values above 100 are clamped, so 250 reads as 100.
  bar.SetProgress(250);
  EXPECT_EQ(bar.ProgressValue(), 100);
  bar.SetMode(StatusMode::None);  // the document window went: the indicator stays
  EXPECT_EQ(bar.Text(), "Loading");
  bar.EndProgress();
  EXPECT_FALSE(bar.InProgress());
  // After the end the value reads 0, not -1 as before the first begin.
  EXPECT_EQ(bar.ProgressValue(), 0);
  EXPECT_EQ(bar.Text(), Idle());
  // Begin, two steps and the end were drawn at once; nothing waited for an event.
  EXPECT_EQ(host.Immediate(), 5);
}

TEST_F(StatusBarTest, AFlashGoesBackToTheIdleTextAfterThreeSeconds) {
  bar.SetMode(StatusMode::Text);
  // Passing true beeps once (Information), highlights pane 0 and starts a 3000 ms timer.
  bar.FlashMessage("Reloaded", true);
  EXPECT_EQ(hp.boxes.Beeps(), (std::vector<BeepKind>{BeepKind::Information}));
  EXPECT_TRUE(Pane(0).highlighted);
  EXPECT_EQ(host.timers, (std::vector<std::int32_t>{3000}));
  hp.clock.Advance(2000);
  // Only 2000 of the 3000 ms have passed, so the bar keeps the flash and restarts the timer for
  // the 1000 ms left.
  bar.OnMessageTimer();  // early: waits for the rest
  EXPECT_EQ(bar.Text(), "Reloaded");
  EXPECT_EQ(host.timers.back(), 1000);
  hp.clock.Advance(1000);
  bar.OnMessageTimer();
  EXPECT_EQ(bar.Text(), Idle());
  EXPECT_FALSE(Pane(0).highlighted);

  // A text that replaced the flash stays.
  bar.FlashMessage("Wrapped", false);
  EXPECT_EQ(hp.boxes.Beeps().size(), 1u);
  // Text set by SetText after a flash is not cleared when the flash's time runs out.
  bar.SetText("Other");
  hp.clock.Advance(3000);
  bar.OnMessageTimer();
  EXPECT_EQ(bar.Text(), "Other");

  // A second flash starts the three seconds again.
  bar.FlashMessage("One", false);
  hp.clock.Advance(2500);
  // The second flash at 2500 ms starts its own 3000 ms, so at 5000 ms "Two" stays, and it clears
  // 500 ms later.
  bar.FlashMessage("Two", false);
  hp.clock.Advance(2500);
  bar.OnMessageTimer();
  EXPECT_EQ(bar.Text(), "Two");
  hp.clock.Advance(500);
  bar.OnMessageTimer();
  EXPECT_EQ(bar.Text(), Idle());
}

TEST_F(StatusBarTest, DoubleClickRunsThePanesCommandWhenTheOptionIsOn) {
  bar.SetMode(StatusMode::Text);
  // With the option off no pane yields a command and nothing beeps.
  for (int pane = 0; pane < kTextPaneCount; ++pane) EXPECT_FALSE(bar.OnDoubleClick(pane, false));
  EXPECT_TRUE(hp.boxes.Beeps().empty());
  // Panes 0 and 3 have no command; double-clicking them with the option on beeps instead.
  const int expected[] = {0, 32818, 33359, 0, 33360, 33325, 33387, 32926, 33085};
  for (int pane = 0; pane < kTextPaneCount; ++pane) {
    const std::optional<CommandId> command = bar.OnDoubleClick(pane, true);
    EXPECT_EQ(command ? RawId(*command) : 0, expected[pane]) << pane;
  }
  EXPECT_EQ(hp.boxes.Beeps().size(), 2u);  // panes 0 and 3
  bar.SetMode(StatusMode::Browser);
  // In Browser mode double-clicks yield nothing, not even a beep.
  EXPECT_FALSE(bar.OnDoubleClick(1, true));
  EXPECT_FALSE(bar.OnDoubleClick(0, true));
  EXPECT_EQ(hp.boxes.Beeps().size(), 2u);
}

// The values of a real document.
class ViewStatusTest : public StatusBarTest {
 protected:
  // The current directory is set to the temp dir before any test opens a file.
  ViewStatusTest() { hp.system.SetCurrentDirectory(dir.Path()); }
  // Closes the document, including when a test has left it open.
  ~ViewStatusTest() override { doc.OnCloseDocument(env); }
  test::TempDir dir;
  DocumentEnvironment env;
  CMyEditDoc doc;
};

TEST_F(ViewStatusTest, ValuesComeFromTheDocumentAndTheCaret) {
  ASSERT_TRUE(doc.OnOpenDocument(dir.Write("a.txt", "A\tb\n\xE4\xB8\xAD\n3\n4\n5\n6\n7\n8\n"), env));
  ViewStatus s = MakeViewStatus(doc, {0, 0}, 0, 0, true);
  EXPECT_EQ(s.unitCode, 0x41);
  // Eight newline-ended lines plus the empty line after the last newline give 9.
  EXPECT_EQ(s.lines, 9);
  EXPECT_EQ(s.line, 1);
  EXPECT_EQ(s.column, 1);
  EXPECT_EQ(s.lineStyle, LineStyle::Unix);
  EXPECT_EQ(s.encoding, 65001);
  s = MakeViewStatus(doc, {0, 3}, 9, 2, false);  // at the line end, in virtual space
  EXPECT_EQ(s.unitCode, 0);
  EXPECT_EQ(s.column, 12);
  EXPECT_FALSE(s.insertMode);
  EXPECT_EQ(MakeViewStatus(doc, {1, 0}, 0, 0, true).unitCode, 0x4E2D);

  // A stream selection from line 3 to line 7 (1-based) counts 5 lines.
  doc.Sel().mode = SelectionMode::Stream;
  doc.Sel().start = {2, 0};
  doc.Sel().end = {6, 1};
  // The selection runs from index 2 to index 6, so 6 - 2 + 1 = 5 lines. Once it is cleared, the
  // whole-document count of 9 returns.
  EXPECT_EQ(MakeViewStatus(doc, {6, 1}, 1, 0, true).lines, 5);
  doc.Sel().Clear();
  EXPECT_EQ(MakeViewStatus(doc, {6, 1}, 1, 0, true).lines, 9);

  // Read-only, together with insert off in the call below, leaves insert disabled and read-only
  // enabled.
  doc.SetReadOnly(true, env);
  bar.SetMode(StatusMode::Text);
  bar.ShowViewStatus(MakeViewStatus(doc, {1, 0}, 0, 0, false));
  EXPECT_EQ(Texts(), (std::vector<std::string>{Idle(), "\xE8\xA1\x8C 2", "\xE5\x88\x97 1", "9", "4E2D", "UNIX", "UTF-8",
                                               std::string(LoadString(ids::kInsertPane)),
                                               std::string(LoadString(ids::kReadOnlyPane))}));
  EXPECT_TRUE(Pane(kPaneInsert).disabled);
  EXPECT_FALSE(Pane(kPaneReadOnly).disabled);
}

TEST_F(ViewStatusTest, ALoadShowsItsProgressAndThenTheDocument) {
  std::string text;
  for (int i = 0; i < 1000; ++i) text += "line " + std::to_string(i) + "\r\n";
  const std::string p = dir.Write("big.txt", text);
  bar.SetMode(StatusMode::Text);
  bar.ShowStatus(1, 1, 1, 0, 0, 65001);
  StatusLoadProgress progress(bar);
  // Connects the adapter so that the document's load reports its progress to the bar.
  env.load.status = &progress;
  host.changes.clear();
  ASSERT_TRUE(doc.OnOpenDocument(p, env));
  EXPECT_FALSE(bar.InProgress());
  EXPECT_EQ(bar.Text(), Idle());
  // Every step was drawn at once: the start, one per 202 lines, the end.
  EXPECT_GE(host.Immediate(), 6);
  // 1000 CRLF-ended lines plus the empty last line give 1001, and CRLF reads as PC.
  EXPECT_EQ(Pane(kPaneLineCount).text, "1001");
  EXPECT_EQ(Pane(kPaneLineStyle).text, "PC");

  // While a load runs, the line counts it passes through are not shown.
  progress.SuspendLineCount(true);
  // Only the line count is given; the other -1 arguments keep their values, and the suspended
  // adapter holds the count at 1001.
  bar.ShowStatus(-1, -1, 7, -1, -1, -1);
  EXPECT_EQ(Pane(kPaneLineCount).text, "1001");
  progress.SuspendLineCount(false);
}

TEST_F(ViewStatusTest, ASaveShowsItsProgress) {
  ASSERT_TRUE(doc.OnOpenDocument(dir.Write("s.txt", "one\ntwo\n"), env));
  bar.SetMode(StatusMode::Text);
  StatusLoadProgress progress(bar);
  WriteEnvironment write;
  write.status = &progress;
  host.drawnNow.clear();
  ASSERT_TRUE(WriteDocumentFile(doc, dir / "out.txt", Interaction::Interactive, write));
  const std::string saving(LoadString(ids::kSaving));
  // A save draws its message, then 0%, then 100%, then the idle text, each at once.
  EXPECT_EQ(host.drawnNow, (std::vector<std::string>{saving, saving + " %0", saving + " %100", Idle()}));
  // A save that fails ends its progress too.
  host.drawnNow.clear();
  // The missing directory makes the write fail; the expected failure box is answered Ok.
  hp.boxes.Expect(ids::kFileOperationFailed, Answer::Ok);
  EXPECT_FALSE(WriteDocumentFile(doc, dir / "missing/out.txt", Interaction::Interactive, write));
  EXPECT_FALSE(bar.InProgress());
  EXPECT_EQ(host.drawnNow.back(), Idle());
}

TEST_F(StatusBarTest, TheScanProgressShowsItsMessageAndSteps) {
  StatusScanProgress scan(bar);
  // A percent sent before any message starts no progress.
  scan.ShowPercent(5);  // before its message: nothing
  EXPECT_FALSE(bar.InProgress());
  scan.ShowMessage(ids::kCheckingSyntax);
  EXPECT_EQ(bar.Text(), std::string(LoadString(ids::kCheckingSyntax)));
  scan.ShowPercent(50);
  EXPECT_EQ(bar.ProgressValue(), 50);
  scan.Done();
  // A second Done leaves the bar idle as the first one did.
  scan.Done();
  EXPECT_FALSE(bar.InProgress());
  EXPECT_EQ(bar.Text(), Idle());
}

}  // namespace
}  // namespace kastrell
