// The running copy's handler: commands wait for the start-up and for modal
// dialogs and then run in order; the pending cursor is clamped and the
// pending type found by its name.
#include "app/CommandHandler.h"

#include "app/RecordingTarget.h"
#include "lang/FileTypes.h"
#include "platform/Strings.h"
#include "support/PlatformTest.h"
#include "support/TempDir.h"
#include "text/DocumentEnvironment.h"

namespace kastrell {
namespace {

ReceivedCommand Cmd(std::uint64_t connection, std::string text, std::string token = "") {
  return ReceivedCommand{connection, std::move(text), std::move(token)};
}

class CommandHandlerTest : public test::PlatformTest {
 protected:
  test::TempDir dir;
  test::RecordingTarget target;
  CommandHandler handler{target, dir.Path()};
};

TEST_F(CommandHandlerTest, CommandsWaitForTheStartUpAndModalDialogsThenRunInOrder) {
  std::string a = dir.Write("a.txt", "x"), b = dir.Write("b c.txt", "x");
  std::vector<std::string> executed;
  handler.SetExecutedObserver([&](const std::string& t) { executed.push_back(t); });
  handler.Queue({Cmd(1, OpenCommand(a, false, false)), Cmd(1, std::string(kActivateCommand), "tok")});
  EXPECT_EQ(handler.RunQueued(), 0u);  // still starting
  handler.SetReady(true);
  target.modal = true;
  EXPECT_EQ(handler.RunQueued(), 0u);
  handler.Queue({Cmd(2, OpenCommand(b, true, false)), Cmd(2, "[bogus]")});
  target.modal = false;
  EXPECT_EQ(handler.RunQueued(), 4u);
  EXPECT_FALSE(handler.HasQueued());
  EXPECT_EQ(target.calls, (std::vector<std::string>{"activate ", "close untitled", "open " + a, "activate tok",
                                                    "activate ", "close untitled", "open_read " + b}));
  // The ignored command is not reported as carried out.
  EXPECT_EQ(executed, (std::vector<std::string>{OpenCommand(a, false, false), "[activate]", OpenCommand(b, true, false)}));
}

// A command's question runs an event loop, which may call the handler again:
// the inner call does nothing, and the outer one goes on in order.
TEST_F(CommandHandlerTest, IsNotReentered) {
  handler.SetReady(true);
  std::size_t inner = 99;
  target.onActivate = [&] { inner = handler.RunQueued(); };
  handler.Queue({Cmd(1, "[activate]"), Cmd(1, "[new]")});
  EXPECT_EQ(handler.RunQueued(), 2u);
  EXPECT_EQ(inner, 0u);
  EXPECT_EQ(target.calls, (std::vector<std::string>{"activate ", "new"}));
}

TEST_F(CommandHandlerTest, QuestionsOfOneSenderShareTheBatch) {
  handler.SetReady(true);
  // Two missing names from one sender: the hint is shown and a Shift answer
  // covers the second name; a later sender is asked again.
  hp.boxes.Expect(ExpectedBox{ids::kCreateMissingFileQuestion, Answer::No, true, {}, {},
                              std::string(LoadString(ids::kShiftRepeatsAnswerHint))});
  hp.boxes.Expect(ids::kCreateMissingFileQuestion, Answer::No);
  handler.Queue({Cmd(7, OpenCommand(dir / "m1", false, false)), Cmd(7, OpenCommand(dir / "m2", false, false)),
                 Cmd(7, "[activate]"), Cmd(8, OpenCommand(dir / "m3", false, false))});
  EXPECT_EQ(handler.RunQueued(), 4u);
  EXPECT_EQ(hp.boxes.Shown().size(), 2u);
}

TEST_F(CommandHandlerTest, PrintOfACopyStartedForCommandsClosesTheWindow) {
  handler.SetReady(true);
  handler.SetStartedForCommands(true);
  handler.Queue({Cmd(1, PrintToCommand("rel.txt", "lp", "d", "o"))});
  handler.RunQueued();
  EXPECT_EQ(target.calls, (std::vector<std::string>{"print " + (dir / "rel.txt") + " on lp", "close window"}));
}

class PendingTest : public CommandHandlerTest {
 protected:
  void SetUp() override {
    AppFileTypes().SetBuiltinDefaults();
    env.fileTypes = nullptr;
    ASSERT_TRUE(doc.OnNewDocument("t", env));
    // Three lines; the second holds a surrogate pair at columns 2-3.
    ASSERT_TRUE(doc.Edits().InsertText({0, 0}, u"first\r\nab\U0001F600c\r\nz", kUndoNone));
    target.active = &doc;
  }
  void TearDown() override {
    target.active = nullptr;
    CommandHandlerTest::TearDown();
  }
  DocumentEnvironment env;
  CMyEditDoc doc;
};

TEST_F(PendingTest, CursorIsClampedToTheDocument) {
  struct Case {
    int line, column;
    const char* caret;
  };
  for (const Case& c : {Case{1, 1, "caret 0:0"}, Case{2, 3, "caret 1:2"}, Case{2, 4, "caret 1:2"},
                        Case{2, 5, "caret 1:4"}, Case{2, 99, "caret 1:5"}, Case{99, 1, "caret 2:0"},
                        Case{2147483647, 2147483647, "caret 2:1"}}) {
    target.calls.clear();
    handler.Pending() = PendingCursorAndType{c.line, c.column, ""};
    ApplyPendingCursorAndType(handler.Pending(), target);
    EXPECT_EQ(target.calls, std::vector<std::string>{c.caret}) << c.line << ":" << c.column;
    EXPECT_FALSE(handler.Pending().Any());
  }
}

TEST_F(PendingTest, TypeIsFoundByNameIgnoringCase) {
  handler.SetReady(true);
  handler.Queue({Cmd(1, TypeCommand("perl")), Cmd(1, TypeCommand("no such type")), Cmd(1, CursorCommand(2, 1))});
  handler.RunQueued();
  EXPECT_EQ(doc.fileType, FindFileTypeByName("Perl"));
  EXPECT_TRUE(doc.fileTypeChosen);
  EXPECT_EQ(target.calls, std::vector<std::string>{"caret 1:0"});
  EXPECT_EQ(FindFileTypeByName("no such type"), -1);
}

TEST_F(PendingTest, NothingHappensWhileADocumentIsBeingOpenedAndNothingWithoutAView) {
  handler.Pending() = PendingCursorAndType{2, 2, ""};
  target.opening = true;
  ApplyPendingCursorAndType(handler.Pending(), target);
  EXPECT_TRUE(handler.Pending().Any());
  target.opening = false;
  target.active = nullptr;
  ApplyPendingCursorAndType(handler.Pending(), target);
  EXPECT_FALSE(handler.Pending().Any());
  EXPECT_TRUE(target.calls.empty());
}

}  // namespace
}  // namespace kastrell
