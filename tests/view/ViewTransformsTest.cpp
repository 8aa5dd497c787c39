// The commands of Edit > 转换 and the function list in a pane: ranges from
// selections, column blocks, the pane's own widths, beeps, read-only
// documents, undo, recording, and the dialogs they ask through.
#include <gtest/gtest.h>

#include "app/Dispatcher.h"
#include "platform/Utf.h"
#include "view/EditCommands.h"
#include "view/ViewTestSupport.h"
#include "view/ViewTransforms.h"

namespace kastrell::test {
namespace {

using Text = std::vector<std::u16string>;

// Stands in for the sort, function-list and pattern dialogs: it answers the sort prompt from a
// preset value and counts how often each of the other two dialogs is opened.
class ScriptedTransformDialogs final : public TransformDialogs {
 public:
  // When empty, AskSortOptions returns false and leaves the options untouched, which the commands
  // treat as a cancel.
  std::optional<SortOptions> sort;  // nothing: cancel
  bool askedColumn = false;
  int lists = 0, patterns = 0;
  // Records whether a column selection was being sorted, so tests can check which form of the
  // dialog was requested.
  bool AskSortOptions(SortOptions& options, bool columnSelection) override {
    askedColumn = columnSelection;
    if (!sort) return false;
    options = *sort;
    return true;
  }
  void ShowFunctionList(CMyEditView&) override { ++lists; }
  void EditFunctionPatterns(CMyEditDoc&) override { ++patterns; }
};

class TransformViewTest : public ViewTest {
 protected:
  // A margin of 20 cells is what every alignment and reformat expectation below is measured
  // against; the values are copied into the document as well as applied to the panes.
  TransformViewTest() {
    values.margin = 20;
    ApplyValues();
    session.Doc().typeValues = values;
    SetAppTransformDialogs(&dialogs);
  }
  // The sort options outlive a single command, so they are reset here to keep one test's choices
  // from reaching the next.
  ~TransformViewTest() override {
    SetAppTransformDialogs(nullptr);
    AppSortOptions() = {};
  }
  Text Lines() {
    Text out;
    const TextBuffer& b = session.Doc().Buffer();
    for (std::int32_t l = 0; l < b.LineCount(); ++l) out.emplace_back(b.LineView(l));
    return out;
  }
  CMyEditView& Start(const Text& lines, TextPos caret) {
    SetText(lines);
    CMyEditView& v = AddView();
    v.SetCaretPos(caret);
    return v;
  }
  // Counts the entries on the undo list; each successful command is expected to add exactly one.
  std::int32_t Steps() { return session.Doc().Edits().StepCount(HistoryList::Undo); }
  ScriptedTransformDialogs dialogs;
};

struct CommandCase {
  const char* name;
  Text before;
  TextPos caret;
  std::optional<std::pair<TextPos, TextPos>> selection;
  CommandId command;
  Text after;
};

// Align right pads "cd" with 20 - 2 = 18 spaces, and align centre pads with (20 - 2) / 2 = 9.
// Reformat fills lines up to 20 cells, so "eeee" moves down to join "ffff", and the empty line
// ends the paragraph. The tab expectations imply tab stops every four cells: "b\tc" becomes b plus
// three spaces.
TEST_F(TransformViewTest, CommandsOnSelectionsAndTheCaret) {
  const CommandCase cases[] = {
      {"align right: the caret line", {u"ab", u"cd"}, {1, 0}, std::nullopt, cmd::kAlignRight, {u"ab", std::u16string(18, u' ') + u"cd"}},
      {"align centre: the selected lines", {u"ab", u"cd", u"x"}, {0, 0}, std::pair{TextPos{0, 1}, TextPos{1, 1}},
       cmd::kAlignCenter, {std::u16string(9, u' ') + u"ab", std::u16string(9, u' ') + u"cd", u"x"}},
      {"align left", {u"  ab  "}, {0, 0}, std::nullopt, cmd::kAlignLeft, {u"ab"}},
      {"reformat the paragraph at the caret to the margin",
       {u"aaaa bbbb cccc dddd eeee", u"ffff", u"", u"z"}, {1, 0}, std::nullopt, cmd::kReformat,
       {u"aaaa bbbb cccc dddd ", u"eeee ffff", u"", u"z"}},
      {"tabs to spaces: the whole document", {u"\ta", u"b\tc"}, {0, 0}, std::nullopt, cmd::kTabsToSpaces,
       {u"    a", u"b   c"}},
      {"spaces to tabs: the selection only", {u"    a", u"    b"}, {0, 0}, std::pair{TextPos{1, 0}, TextPos{1, 5}},
       cmd::kSpacesToTabs, {u"    a", u"\tb"}},
      {"leading spaces to tabs", {u"    a    b"}, {0, 0}, std::nullopt, cmd::kLeadingSpacesToTabs, {u"\ta    b"}},
  };
  // Each case starts with no views, no undo history and no selection, so nothing carries over from
  // the previous case.
  for (const CommandCase& c : cases) {
    views.clear();
    hosts.clear();
    session.Doc().Edits().ResetHistory();
    session.Doc().Sel().Clear();
    CMyEditView& v = Start(c.before, c.caret);
    // A stream selection limits the command to the lines it touches; without one, the caret line
    // or the whole document is used, depending on the command.
    if (c.selection) session.Doc().Sel().SetStream(c.selection->first, c.selection->second);
    EXPECT_TRUE(v.OnCommand(c.command)) << c.name;
    EXPECT_EQ(Lines(), c.after) << c.name;
    EXPECT_EQ(Steps(), 1) << c.name;
    session.Doc().Edits().Undo();
    EXPECT_EQ(Lines(), c.before) << c.name << " (undone)";
  }
}

// Widths are taken from the pane's font, not from the character count: two characters of two cells
// each give 20 - 4 = 16 spaces.
TEST_F(TransformViewTest, WideCharactersFollowThePanesFont) {
  // The test font draws CJK characters two cells wide.
  CMyEditView& v = Start({u"中文"}, {0, 0});
  v.OnCommand(cmd::kAlignRight);
  EXPECT_EQ(Lines(), (Text{std::u16string(16, u' ') + u"中文"}));
}

// A command that leaves the text unchanged beeps, adds no undo step and does not mark the document
// modified.
TEST_F(TransformViewTest, AConversionThatChangesNothingBeepsAndRecordsNothing) {
  CMyEditView& v = Start({u"a b", u"c"}, {0, 0});
  v.OnCommand(cmd::kTabsToSpaces);
  EXPECT_EQ(hp.boxes.Beeps().size(), 1u);
  v.OnCommand(cmd::kSpacesToTabs);  // "a b": one space short of its stop
  EXPECT_EQ(hp.boxes.Beeps().size(), 2u);
  EXPECT_EQ(Steps(), 0);
  EXPECT_FALSE(session.Doc().Edits().IsModified());
  hp.boxes.Clear();
}

// Every editing command except sort beeps on a read-only buffer. Sort instead shows the read-only
// message, answered Ok here, and leaves the text and undo list untouched.
TEST_F(TransformViewTest, ReadOnlyDocuments) {
  CMyEditView& v = Start({u"b", u"a"}, {0, 0});
  session.Doc().Buffer().SetEditingPrevented(true);
  dialogs.sort = SortOptions{};
  for (CommandId id : {cmd::kReformat, cmd::kAlignRight, cmd::kTabsToSpaces, cmd::kSpacesToTabs}) {
    hp.boxes.Clear();
    v.OnCommand(id);
    EXPECT_EQ(hp.boxes.Beeps().size(), 1u) << RawId(id);
  }
  hp.boxes.Clear();
  hp.boxes.Expect(ids::kReadOnlyDocument, Answer::Ok);
  v.OnCommand(cmd::kSort);
  EXPECT_EQ(Lines(), (Text{u"b", u"a"}));
  EXPECT_EQ(Steps(), 0);
  hp.boxes.Clear();
}

// The first sort runs with no preset answer, so the dialog cancels it.
TEST_F(TransformViewTest, SortAsksAndKeepsTheOptions) {
  CMyEditView& v = Start({u"b", u"A", u"a", u"B", u""}, {0, 0});
  v.OnCommand(cmd::kSort);  // cancelled
  EXPECT_EQ(Lines(), (Text{u"b", u"A", u"a", u"B", u""}));
  SortOptions o;
  o.caseSensitive = false;
  o.removeDuplicates = true;
  dialogs.sort = o;
  v.OnCommand(cmd::kSort);
  // Compared without case and with duplicates removed, b/B and A/a each collapse to their first
  // occurrence, "b" and "A". The trailing empty line stays last.
  EXPECT_EQ(Lines(), (Text{u"A", u"b", u""}));
  // The accepted options are kept at application level, not only for this one command.
  EXPECT_FALSE(AppSortOptions().caseSensitive);
  EXPECT_FALSE(dialogs.askedColumn);
}

// Sorting a column block orders whole lines by the text inside the band ("a", "b", "c"), and the
// block selection survives with one range per line.
TEST_F(TransformViewTest, ColumnSelections) {
  CMyEditView& v = Start({u"1 b xx", u"2 a yy", u"3 c zz"}, {0, 0});
  // The band over the letters: cells 2 to 3.
  v.SelectColumnRange(v.TextLeft() + 2 * kCell, 0, v.TextLeft() + 3 * kCell, 3 * kLine - 1);
  ASSERT_TRUE(session.Doc().Sel().IsColumn());
  dialogs.sort = SortOptions{};
  v.OnCommand(cmd::kSort);
  EXPECT_TRUE(dialogs.askedColumn);
  EXPECT_EQ(Lines(), (Text{u"2 a yy", u"1 b xx", u"3 c zz"}));
  ASSERT_TRUE(session.Doc().Sel().IsColumn());
  EXPECT_EQ(session.Doc().Sel().ranges.size(), 3u);

  // A block aligned right within its band keeps the text after it in place.
  SetText({u"ab    |", u"c     |"});
  // The band spans cells 0 to 6, so the text is right-aligned inside those six cells and the "|"
  // at cell 6 does not move.
  v.SelectColumnRange(v.TextLeft(), 0, v.TextLeft() + 6 * kCell, 2 * kLine - 1);
  ASSERT_TRUE(session.Doc().Sel().IsColumn());
  v.OnCommand(cmd::kAlignRight);
  EXPECT_EQ(Lines(), (Text{u"    ab|", u"     c|"}));
  EXPECT_TRUE(session.Doc().Sel().IsColumn());
  session.Doc().Edits().Undo();
  EXPECT_EQ(Lines(), (Text{u"ab    |", u"c     |"}));
}

// Eight commands are dispatched but only seven codes are expected: sort leaves no entry in the
// recording.
TEST_F(TransformViewTest, EveryCommandButSortIsRecorded) {
  CMyEditView& v = Start({u"b", u"a"}, {0, 0});
  // The dispatcher resolves both its command target and its typing target to this single view.
  Dispatcher d([&v] { return std::vector<CommandTarget*>{&v}; }, [&v]() -> TypingTarget* { return &v; });
  struct Recorder final : KeystrokeRecorder {
    std::vector<std::int32_t> codes;
    void Record(std::int32_t code, std::u16string_view) override { codes.push_back(code); }
  } r;
  d.SetRecorder(&r);
  dialogs.sort = SortOptions{};
  for (CommandId id : {cmd::kSort, cmd::kReformat, cmd::kAlignLeft, cmd::kAlignCenter, cmd::kAlignRight,
                       cmd::kTabsToSpaces, cmd::kSpacesToTabs, cmd::kLeadingSpacesToTabs})
    EXPECT_TRUE(d.Dispatch(id)) << RawId(id);
  EXPECT_EQ(r.codes, (std::vector<std::int32_t>{33192, 33195, 33196, 33197, 33199, 33200, 33201}));
  hp.boxes.Clear();
}

// With no dialogs installed, the commands that need them are disabled, while plain transforms such
// as align left stay enabled.
TEST_F(TransformViewTest, DialogCommandsNeedTheirDialogs) {
  CMyEditView& v = Start({u"x"}, {0, 0});
  v.OnCommand(cmd::kFunctionList);
  v.OnCommand(cmd::kFunctionPattern);
  EXPECT_EQ(dialogs.lists, 1);
  EXPECT_EQ(dialogs.patterns, 1);
  SetAppTransformDialogs(nullptr);
  EXPECT_FALSE(v.UpdateCommand(cmd::kSort)->enabled);
  EXPECT_FALSE(v.UpdateCommand(cmd::kFunctionList)->enabled);
  EXPECT_TRUE(v.UpdateCommand(cmd::kAlignLeft)->enabled);
}

// Text entered as a 1-based column becomes a 0-based column ("3" gives 2). Zero, negative,
// non-numeric and empty text give 0, a leading space is accepted, and an overflowing value ends at
// the largest 32-bit int less one.
TEST(SortDialogFieldTest, StartColumnText) {
  struct Case {
    std::u16string text;
    std::int32_t column;
  } cases[] = {{u"3", 2}, {u"1", 0}, {u"0", 0}, {u"-5", 0}, {u"abc", 0}, {u"", 0}, {u" 12", 11},
               {u"99999999999999999999", 2147483646}};
  for (const Case& c : cases) EXPECT_EQ(SortStartColumnFromText(c.text), c.column) << Utf16ToUtf8(c.text);
}

}  // namespace
}  // namespace kastrell::test
