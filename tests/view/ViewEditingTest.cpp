// The editing commands of a pane on the headless platform, as a table of
// (text, caret, selection, command) -> (text, caret, selection): "|" is the
// caret, "«" and "»" the selection. Every row that changes the text is then
// undone with one Undo, which must give the text back unmodified.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <fstream>
#include <new>

#include "app/Dispatcher.h"
#include "lang/SyntaxDef.h"
#include "platform/Utf.h"
#include "support/TempDir.h"
#include "view/EditCommands.h"
#include "view/MarkedText.h"
#include "view/ViewTestSupport.h"

namespace kastrell::test {
namespace {

// What a row changes of the document's and the program's settings.
struct Config {
  // Off gives overwrite mode, which the fixture's destructor turns back on.
  bool insertMode = true;
  bool autoIndent = false;
  bool useSpaces = false;
  bool virtualSpace = false;
  // Tab stop width and indent step, in columns.
  std::int32_t tab = 4, indent = 4;
  std::int32_t virtualCols = 0;  // the caret this far in virtual space first
};

// One editing row. `command` is run first, unless it is the empty id, and then each unit of
// `typed` goes in as a keystroke. `virtualAfter` is the expected caret distance into virtual space
// afterwards.
struct EditCase {
  const char* name;
  std::u16string before;
  CommandId command;    // none: type `typed` instead
  std::u16string typed;
  std::u16string after;
  Config config = {};
  std::int32_t virtualAfter = 0;
  // If false, the row must leave the text and the modified flag as they were, and any beeps are
  // discarded.
  bool changes = true;  // the text changes (and one Undo restores it)
};

void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

std::string Utf8(std::u16string_view s) { return Utf16ToUtf8(s); }

// Fixture for editing commands. The constructor sets the C-like rules that the auto-indent rows
// rely on: braces open and close blocks, ";" ends a statement, and the indent step is 4. The
// destructor restores insert mode and unregisters the dialogs, so a stack-held ScriptedDialogs is
// never left registered for the next test.
class EditViewTest : public ViewTest {
 protected:
  EditViewTest() {
    values.indentWidth = 4;
    values.indentOpen = u'{';
    values.indentClose = u'}';
    values.endOfStatement = u';';
    ApplyValues();
  }
  ~EditViewTest() override {
    SetInsertMode(true);
    SetAppEditDialogs(nullptr);
  }

  // Copies a row's settings into the values and the options. Virtual space is switched on whenever
  // the row places the caret in it, since moving right past the line end needs it. The values are
  // applied before being copied into the document.
  void Configure(const Config& c) {
    SetInsertMode(c.insertMode);
    values.autoIndent = c.autoIndent;
    values.insertSpace = c.useSpaces;
    values.tabWidth = c.tab;
    values.indentWidth = c.indent;
    options.virtualSpace = c.virtualSpace || c.virtualCols > 0;
    ApplyValues();
    session.Doc().typeValues = values;
  }

  // Lays out the marked text in a new pane and places caret and selection.
  CMyEditView& Start(std::u16string_view marked, std::int32_t virtualCols = 0) {
    const Marked m = Parse(marked);
    SetText(m.lines);
    CMyEditView& v = AddView();
    v.SetCaretPos(m.caret);
    for (std::int32_t i = 0; i < virtualCols; ++i) v.MoveCaret(cmd::kRight);
    if (m.selection) {
      const bool forward = m.caret == m.selEnd;
      session.Doc().Sel().SetStream(forward ? m.selStart : m.selEnd, forward ? m.selEnd : m.selStart);
    }
    return v;
  }

  std::u16string Render(const CMyEditView& v) { return RenderMarked(session, v); }

  std::u16string Text() { return PlainText(session); }
};

// The dialogs as a test scripts them.
class ScriptedDialogs final : public EditDialogs {
 public:
  std::optional<std::u16string> lineComment;
  std::optional<FillRequest> fill;
  std::optional<std::size_t> word;
  std::vector<std::u16string> wordsOffered;
  std::optional<std::string> file;
  std::optional<TabSettings> tabs;
  std::vector<CMyEditDoc*> documents;

  std::optional<std::u16string> AskLineComment() override { return lineComment; }
  std::optional<FillRequest> AskFill() override { return fill; }
  std::optional<std::size_t> ChooseWord(const std::vector<std::u16string>& words) override {
    wordsOffered = words;
    return word;
  }
  std::optional<std::string> AskInsertFile() override { return file; }
  bool EditDateFormats(DateFormats&) override { return false; }
  bool EditTabSettings(TabSettings& s) override {
    if (!tabs) return false;
    s = *tabs;
    return true;
  }
  std::vector<CMyEditDoc*> OpenDocuments() override { return documents; }
};

class EditTableTest : public EditViewTest, public ::testing::WithParamInterface<EditCase> {};

// Each row gets "//" as the line-comment answer. A row that changes text must then undo in one
// step to the original text, unmodified, with nothing selected and without beeps.
TEST_P(EditTableTest, GivesTheExpectedTextCaretAndSelectionAndUndoesAsOneStep) {
  const EditCase& c = GetParam();
  Configure(c.config);
  ScriptedDialogs dialogs;
  dialogs.lineComment = u"//";
  SetAppEditDialogs(&dialogs);
  CMyEditView& v = Start(c.before, c.config.virtualCols);
  const std::u16string before = Text();
  if (c.command != CommandId{}) {
    EXPECT_TRUE(v.OnCommand(c.command));
  }
  for (char16_t u : c.typed) v.OnChar(u);
  EXPECT_EQ(Utf8(Render(v)), Utf8(c.after));
  EXPECT_EQ(v.VirtualCols(), c.virtualAfter);
  if (!c.changes) {
    EXPECT_EQ(Utf8(Text()), Utf8(before));
    EXPECT_FALSE(session.Doc().IsModified());
    // Rows that change nothing are often refused with a beep, so their beeps are dropped before
    // the next row.
    hp.boxes.Clear();  // the beeps of refused commands
    return;
  }
  EXPECT_TRUE(session.Doc().IsModified());
  EXPECT_TRUE(v.OnCommand(cmd::kUndo));
  EXPECT_EQ(Utf8(Text()), Utf8(before));
  EXPECT_FALSE(session.Doc().IsModified());
  EXPECT_TRUE(session.Doc().Sel().Empty());
  EXPECT_TRUE(hp.boxes.Beeps().empty());
}

std::string CaseName(const ::testing::TestParamInfo<EditCase>& i) { return i.param.name; }

// Overwrite mode; `kAuto` turns on auto-indent with blanks for tabs, and `kSpaces` only blanks for
// tabs.
constexpr Config kInsertOff{.insertMode = false};
constexpr Config kAuto{.autoIndent = true, .useSpaces = true};
constexpr Config kSpaces{.useSpaces = true};

// "TypingInVirtualSpaceFillsTheBlanksInTheSameStep" puts the caret 6 columns past "ab", at column
// 8. With stops every 4 columns and tabs kept, the fill is two tabs, from 2 to 4 and from 4 to 8,
// and the fill and "x" undo as one step.
INSTANTIATE_TEST_SUITE_P(
    Typing, EditTableTest,
    ::testing::Values(
        EditCase{"TypeInsertsAtTheCaret", u"ab|c", CommandId{}, u"x", u"abx|c"},
        EditCase{"TypeReplacesTheSelection", u"a«bc|»d", CommandId{}, u"x", u"ax|d"},
        EditCase{"OverwriteReplacesOneUnit", u"a|bc", CommandId{}, u"x", u"ax|c", kInsertOff},
        EditCase{"OverwriteAtTheLineEndInserts", u"ab|", CommandId{}, u"x", u"abx|", kInsertOff},
        EditCase{"OverwriteTakesASurrogatePairWhole", u"a|\U0001F600b", CommandId{}, u"x", u"ax|b", kInsertOff},
        EditCase{"CrIsALineBreak", u"ab|cd", CommandId{}, u"\r", u"ab\n|cd"},
        EditCase{"ControlCharactersAreIgnored", u"a|b", CommandId{}, u"\x01\x1b\x7f", u"a|b", {}, 0, false},
        EditCase{"FormFeedIsTyped", u"a|b", CommandId{}, u"\f", u"a\f|b"},
        EditCase{"PageBreakTypesAFormFeed", u"a|b", cmd::kPageBreak, u"", u"a\f|b"},
        EditCase{"EnterCommandIgnoresAutoIndent", u"    a|", cmd::kEnter, u"", u"    a\n|", kAuto},
        EditCase{"TypingInVirtualSpaceFillsTheBlanksInTheSameStep", u"ab|", CommandId{}, u"x", u"ab\t\tx|",
                 Config{.virtualCols = 6}}),
    CaseName);

// When Enter leaves a line with nothing after the caret, no blanks are written, and the indent
// exists only as the caret's virtual columns: 4 after "    foo", and 8 after an opening brace or
// an unfinished statement. In overwrite mode Enter moves to the next line's first non-blank and
// changes nothing.
INSTANTIATE_TEST_SUITE_P(
    AutoIndent, EditTableTest,
    ::testing::Values(
        EditCase{"EnterAtTheEndLeavesTheIndentVirtual", u"    foo|", CommandId{}, u"\r", u"    foo\n|", kAuto, 4},
        EditCase{"EnterAfterAnOpeningBraceAddsAStep", u"    if (x) {|", CommandId{}, u"\r", u"    if (x) {\n|", kAuto, 8},
        EditCase{"EnterBetweenBracesAddsNoStep", u"    {|}", CommandId{}, u"\r", u"    {\n    |}", kAuto},
        EditCase{"EnterAfterABraceAndTextAddsAStep", u"{|x", CommandId{}, u"\r", u"{\n    |x", kAuto},
        EditCase{"EnterInAContinuedStatementIndentsIt", u"int f() {\n    foo(a,|", CommandId{}, u"\r",
                 u"int f() {\n    foo(a,\n|", kAuto, 8},
        EditCase{"EnterAfterAFinishedStatementKeepsTheIndent", u"int f() {\n    foo();|", CommandId{}, u"\r",
                 u"int f() {\n    foo();\n|", kAuto, 4},
        EditCase{"EnterInOverwriteModeGoesToTheNextLine", u"a|b\n  cd", CommandId{}, u"\r", u"ab\n  |cd",
                 Config{.insertMode = false, .autoIndent = true}, 0, false},
        EditCase{"EnterThenTypeInsertsTheIndentAndTheCharacter", u"    foo|", CommandId{}, u"\rx", u"    foo\n    x|", kAuto},
        EditCase{"ClosingBraceTakesTheIndentOfItsOpening", u"  {\n      |", CommandId{}, u"}", u"  {\n  }|", kAuto},
        EditCase{"ClosingBraceAfterTextChangesNothingElse", u"  {\n    x|", CommandId{}, u"}", u"  {\n    x}|", kAuto},
        EditCase{"OpeningBraceInABlockIndentsOneStep", u"int f() {\n    if (x)\n|", CommandId{}, u"{",
                 u"int f() {\n    if (x)\n    {|", kAuto}),
    CaseName);

// "IndentMixesTabsAndSpaces" indents "  a" by one step of 4 to width 6, written as a tab to column
// 4 plus two blanks. The previous-tab rows move the caret without editing: from column 6 to the
// stop at 4, and from 4 on to 0.
INSTANTIATE_TEST_SUITE_P(
    TabAndIndent, EditTableTest,
    ::testing::Values(
        EditCase{"TabAfterThreeSpacesMakesOneTab", u"   |x", CommandId{}, u"\t", u"\t|x"},
        EditCase{"TabReachesTheNextStop", u"ab|", CommandId{}, u"\t", u"ab\t|"},
        EditCase{"TabWithSpaces", u"ab|", CommandId{}, u"\t", u"ab  |", kSpaces},
        EditCase{"TabOnLinesIndentsThem", u"«a\nb|»", CommandId{}, u"\t", u"«    a\n    b|»", kSpaces},
        EditCase{"ShiftTabOnLinesUnindentsThem", u"«    a\n  b\nc|»", cmd::kPreviousTab, u"", u"«a\nb\nc|»", kSpaces},
        EditCase{"ShiftTabMovesToThePreviousStop", u"abcdef|", cmd::kPreviousTab, u"", u"abcd|ef", {}, 0, false},
        EditCase{"ShiftTabOnAStopGoesOneFurther", u"abcd|ef", cmd::kPreviousTab, u"", u"|abcdef", {}, 0, false},
        EditCase{"IndentTheCaretLine", u"a|b", cmd::kIndent, u"", u"    a|b", kSpaces},
        EditCase{"IndentMixesTabsAndSpaces", u"  a|b", cmd::kIndent, u"", u"\t  a|b", Config{.indent = 4}},
        EditCase{"UnindentLeavesAnUnindentedLine", u"a|b", cmd::kUnindent, u"", u"a|b", {}, 0, false},
        EditCase{"UnindentSkipsALineTheSelectionEndsAtColumnZero", u"«\ta\n|»\tb", cmd::kUnindent, u"",
                 u"«a\n|»\tb"}),
    CaseName);

// Delete-word rows: on a run of blanks the whole run goes whatever the caret's place in it, and a
// delimiter is deleted alone. Chinese characters next to Latin letters count as one word.
INSTANTIATE_TEST_SUITE_P(
    Deleting, EditTableTest,
    ::testing::Values(
        EditCase{"BackspaceDeletesTheUnitBefore", u"ab|c", cmd::kBackspace, u"", u"a|c"},
        EditCase{"BackspaceCharacterRunsBackspace", u"ab|c", CommandId{}, u"\b", u"a|c"},
        EditCase{"BackspaceJoinsLines", u"a\n|b", cmd::kBackspace, u"", u"a|b"},
        EditCase{"BackspaceDeletesASurrogatePair", u"a\U0001F600|b", cmd::kBackspace, u"", u"a|b"},
        EditCase{"BackspaceAtTheStartDoesNothing", u"|ab", cmd::kBackspace, u"", u"|ab", {}, 0, false},
        EditCase{"CtrlBackspaceDeletesTheWordBefore", u"foo bar|", cmd::kDeleteWordBack, u"", u"foo |"},
        EditCase{"DeleteDeletesTheUnitAt", u"a|bc", cmd::kDelete, u"", u"a|c"},
        EditCase{"DeleteDeletesASurrogatePair", u"a|\U0001F600b", cmd::kDelete, u"", u"a|b"},
        EditCase{"DeleteDeletesTheSelection", u"a«bc|»d", cmd::kDelete, u"", u"a|d"},
        EditCase{"DeleteJoinsAtTheLineEnd", u"ab|\ncd", cmd::kDelete, u"", u"ab|cd"},
        EditCase{"DeleteLineRemovesTheLine", u"ab\nc|d\nef", cmd::kDeleteLine, u"", u"ab\n|ef"},
        EditCase{"DeleteLineOnTheLastLineEmptiesIt", u"ab\nc|d", cmd::kDeleteLine, u"", u"ab\n|"},
        EditCase{"DeleteLineOfASelectionEndingAtColumnZero", u"«ab\ncd\n|»ef", cmd::kDeleteLine, u"", u"|ef"},
        EditCase{"DeleteWordOnBlanksDeletesTheRun", u"a   |  b", cmd::kDeleteWord, u"", u"a|b"},
        EditCase{"DeleteWordOnADelimiterDeletesIt", u"a|,b", cmd::kDeleteWord, u"", u"a|b"},
        EditCase{"CjkAndLatinMakeOneWord", u"x \u4E2D\u6587ab|c y", cmd::kDeleteWord, u"", u"x | y"},
        EditCase{"DeleteToWordEnd", u"fo|obar baz", cmd::kDeleteToWordEnd, u"", u"fo| baz"},
        EditCase{"DeleteToLineEnd", u"ab|cd\nef", cmd::kDeleteToLineEnd, u"", u"ab|\nef"},
        EditCase{"DeleteToLineEndAtTheEndJoins", u"ab|\ncd", cmd::kDeleteToLineEnd, u"", u"ab|cd"}),
    CaseName);

// Case changes and transposing treat a character beyond the basic plane as one unit, never half a
// pair. "DuplicateCharacterInVirtualSpaceTakesTheIndent": above column 5 of "\tabc" is "b", the
// tab spanning columns 0 to 3 and "a" at 4. The new line gets "\t " to reach column 5, then "b".
INSTANTIATE_TEST_SUITE_P(
    CaseTransposeDuplicate, EditTableTest,
    ::testing::Values(
        EditCase{"UpperCaseKeepsTheSelection", u"«abc|»d", cmd::kUpperCase, u"", u"«ABC|»d"},
        EditCase{"LowerCaseOfTheUnitAtTheCaret", u"A|BC", cmd::kLowerCase, u"", u"A|bC"},
        EditCase{"InvertCase", u"«|aBc»", cmd::kInvertCase, u"", u"«|AbC»"},
        EditCase{"UpperCaseOfAPairAtTheCaret", u"|\U00010428", cmd::kUpperCase, u"", u"|\U00010400"},
        EditCase{"CapitalizeTheWordAtTheCaret", u"hello wo|RLD", cmd::kCapitalize, u"", u"hello Wo|rld"},
        EditCase{"CapitalizeKeepsAnApostropheInTheWord", u"«don't stop|»", cmd::kCapitalize, u"", u"«Don't Stop|»"},
        EditCase{"CapitalizeStartsAtTheWordStart", u"he«llo wo|»rld", cmd::kCapitalize, u"", u"«Hello Wo|»rld"},
        EditCase{"TransposeSwapsAroundTheCaret", u"ab|cd", cmd::kTranspose, u"", u"acb|d"},
        EditCase{"TransposeSwapsPairsWhole", u"a\U0001F600|b", cmd::kTranspose, u"", u"ab\U0001F600|"},
        EditCase{"TransposeAtTheLineStartBeeps", u"|ab", cmd::kTranspose, u"", u"|ab", {}, 0, false},
        EditCase{"DuplicateLine", u"a|b\ncd", cmd::kDuplicateLine, u"", u"a|b\nab\ncd"},
        EditCase{"DuplicateTheLinesOfASelection", u"«ab\nc|»d", cmd::kDuplicateLine, u"", u"ab\nc|d\nab\ncd"},
        EditCase{"DuplicateTheCharacterAbove", u"abc\nx|", cmd::kDuplicateChar, u"", u"abc\nxb|"},
        EditCase{"DuplicateCharacterInVirtualSpaceTakesTheIndent", u"\tabc\n|", cmd::kDuplicateChar, u"",
                 u"\tabc\n\t b|", Config{.virtualCols = 5}}),
    CaseName);

// Joining selects the joined result and adds a blank only if there is none at the join; an empty
// line ends a run of joined lines. Moving lines keeps the caret and selection on the moved text.
INSTANTIATE_TEST_SUITE_P(
    Lines, EditTableTest,
    ::testing::Values(
        EditCase{"JoinAddsASpace", u"a|b\ncd", cmd::kJoinLines, u"", u"«ab cd|»"},
        EditCase{"JoinKeepsAnExistingBlank", u"ab |\ncd", cmd::kJoinLines, u"", u"«ab cd|»"},
        EditCase{"JoinOnTheLastLineBeeps", u"a|b", cmd::kJoinLines, u"", u"a|b", {}, 0, false},
        EditCase{"JoinBeforeAnEmptyLineDoesNothing", u"a|b\n\ncd", cmd::kJoinLines, u"", u"a|b\n\ncd", {}, 0, false},
        EditCase{"AnEmptyLineEndsTheJoinedLine", u"«a\nb\n\nc\nd|»", cmd::kJoinLines, u"", u"«a b\nc d|»"},
        EditCase{"MoveTheCaretLineUp", u"ab\nc|d", cmd::kMoveLinesUp, u"", u"c|d\nab"},
        EditCase{"MoveTheSelectedLinesDown", u"«a|»b\ncd\nef", cmd::kMoveLinesDown, u"", u"cd\n«a|»b\nef"},
        EditCase{"MoveUpAtTheStartDoesNothing", u"a|b\ncd", cmd::kMoveLinesUp, u"", u"a|b\ncd", {}, 0, false},
        EditCase{"CommentAtColumnZero", u"  a|b", cmd::kCommentAtStart, u"", u"//  a|b"},
        EditCase{"CommentAfterTheIndentSkipsBlankLines", u"«  a\n\n  b|»", cmd::kCommentIndented, u"",
                 u"«  //a\n\n  //b|»"},
        EditCase{"UncommentAtStartOrAfterTheIndent", u"«//a\n  //b|»", cmd::kUncomment, u"", u"«a\n  b|»"},
        EditCase{"DeleteTrailingSpacesOfTheDocument", u"a  \nb\t|", cmd::kDeleteTrailingSpaces, u"", u"a\nb|"}),
    CaseName);

// ---------------------------------------------------------------- commands with more to check

TEST_F(EditViewTest, UndoAndRedoMoveTheCaretToTheChangeWithNothingSelected) {
  // The three typed units form one undo step. Undo moves the caret to the change and drops the
  // selection set beforehand. A Redo with nothing left still returns true, but gives an
  // information beep.
  CMyEditView& v = Start(u"abc|");
  for (char16_t u : std::u16string(u"def")) v.OnChar(u);
  v.SetCaretPos({0, 0});
  session.Doc().Sel().SetStream({0, 0}, {0, 2});
  EXPECT_TRUE(v.OnCommand(cmd::kUndo));
  EXPECT_EQ(Utf8(Render(v)), "abc|");
  EXPECT_TRUE(v.OnCommand(cmd::kRedo));
  EXPECT_EQ(Utf8(Render(v)), "abcdef|");
  EXPECT_TRUE(v.OnCommand(cmd::kRedo));  // nothing left: the information beep
  EXPECT_EQ(hp.boxes.Beeps(), std::vector<BeepKind>{BeepKind::Information});
  hp.boxes.Clear();
}

// In insert mode the caret is 2 wide, and in overwrite mode it is as wide as a cell. The second
// toggle restores insert mode. With lockInsert set, a toggle changes nothing and the command shows
// as disabled.
TEST_F(EditViewTest, InsertKeyTogglesTheModeUnlessLocked) {
  CMyEditView& v = Start(u"a|bc");
  EXPECT_EQ(hosts.back()->caret.width, 2);
  v.OnCommand(cmd::kToggleInsert);
  EXPECT_FALSE(InsertMode());
  EXPECT_EQ(v.UpdateCommand(cmd::kToggleInsert), (CommandState{true, false}));
  EXPECT_EQ(hosts.back()->caret.width, kCell);  // as wide as the unit under it
  v.OnCommand(cmd::kToggleInsert);
  options.lockInsert = true;
  v.OnCommand(cmd::kToggleInsert);
  EXPECT_TRUE(InsertMode());
  EXPECT_FALSE(v.UpdateCommand(cmd::kToggleInsert)->enabled);
}

// In a read-only document, each command in the list is handled, so it returns true, and gives
// exactly one beep; typed text beeps too. Moving lines instead shows the read-only message, which
// is expected before the call.
TEST_F(EditViewTest, EveryEditingCommandBeepsAndChangesNothingInAReadOnlyDocument) {
  CMyEditView& v = Start(u"ab\nc|d\nef");
  session.Doc().Buffer().SetEditingPrevented(true);
  const std::u16string before = Text();
  for (CommandId id : {cmd::kEnter, cmd::kBackspace, cmd::kDeleteWordBack, cmd::kDelete, cmd::kDeleteLine,
                 cmd::kDeleteWord, cmd::kDeleteToWordEnd, cmd::kDeleteToLineEnd, cmd::kIndent, cmd::kUnindent,
                 cmd::kUpperCase, cmd::kLowerCase, cmd::kInvertCase, cmd::kCapitalize, cmd::kTranspose,
                 cmd::kDuplicateLine, cmd::kDuplicateChar, cmd::kJoinLines, cmd::kCommentAtStart,
                 cmd::kDeleteTrailingSpaces, cmd::kDate, cmd::kPageBreak, cmd::kExpandFromDocument, cmd::kUndo}) {
    hp.boxes.Clear();
    EXPECT_TRUE(v.OnCommand(id)) << RawId(id);
    EXPECT_EQ(hp.boxes.Beeps().size(), 1u) << RawId(id);
  }
  hp.boxes.Clear();
  v.OnChar(u'x');
  EXPECT_EQ(hp.boxes.Beeps().size(), 1u);
  hp.boxes.Expect(ids::kReadOnlyDocument, Answer::Ok);
  v.OnCommand(cmd::kMoveLinesUp);
  EXPECT_EQ(Utf8(Text()), Utf8(before));
  hp.boxes.Clear();
}

// Keeps each recorded pair of code and text in the order received.
class Recorder final : public KeystrokeRecorder {
 public:
  void Record(std::int32_t code, std::u16string_view text) override { log.emplace_back(code, std::u16string(text)); }
  std::vector<std::pair<std::int32_t, std::u16string>> log;
};

// The dispatcher is the one place recordings are made: a command before it
// runs (also one the document then refuses), caret moves as the commands they
// are, typed text as text, Tab and Enter by their codes; a character beyond
// the basic plane is typed and undone whole.
TEST_F(EditViewTest, TheDispatcherRecordsCommandsCaretMovesAndTypedTextInOrder) {
  // The document is made read-only only around the upper-case command, to show that a refused
  // command is still recorded. Typed text is recorded with code 0, Tab and Enter by their own
  // codes, and caret moves by their command ids.
  CMyEditView& v = Start(u"ab|");
  Dispatcher d([&v] { return std::vector<CommandTarget*>{&v}; }, [&v]() -> TypingTarget* { return &v; });
  Recorder r;
  d.SetRecorder(&r);
  session.Doc().Buffer().SetEditingPrevented(true);
  EXPECT_TRUE(d.Dispatch(cmd::kUpperCase));
  session.Doc().Buffer().SetEditingPrevented(false);
  d.Type(u"x");
  d.Dispatch(cmd::kLeft);
  d.Dispatch(cmd::kShiftRight);
  d.Type(u"\t");
  d.Type(u"\r");
  d.Dispatch(cmd::kEnd);
  d.Type(u"\U0001F600");
  d.Dispatch(cmd::kUndo);
  using Rec = std::pair<std::int32_t, std::u16string>;
  EXPECT_EQ(r.log, (std::vector<Rec>{{RawId(cmd::kUpperCase), u""}, {0, u"x"}, {RawId(cmd::kLeft), u""},
                                     {RawId(cmd::kShiftRight), u""}, {kRecordedTab, u""}, {kRecordedEnter, u""},
                                     {RawId(cmd::kEnd), u""}, {0, u"\U0001F600"}, {RawId(cmd::kUndo), u""}}));
  // Undo took the typing run with the whole character beyond the basic plane,
  // never half of it.
  EXPECT_EQ(Utf8(Text()), "ab");
  hp.boxes.Clear();
}

// Overwriting with a character beyond the basic plane replaces one character.
TEST_F(EditViewTest, ACharacterBeyondTheBasicPlaneIsOneInsertAlsoInOverwriteMode) {
  // In overwrite mode, the two-unit emoji replaces only "a", and one Undo takes the whole
  // insertion back.
  CMyEditView& v = Start(u"|abc");
  v.OnCommand(cmd::kToggleInsert);
  ASSERT_FALSE(InsertMode());
  v.TypeText(u"\U0001F600", {});
  EXPECT_EQ(Utf8(Text()), Utf8(u"\U0001F600bc"));
  v.OnCommand(cmd::kUndo);
  EXPECT_EQ(Utf8(Text()), "abc");
}

// What a command throws does not end the program: a shortage of memory is
// the out-of-memory message, and the route goes on working.
TEST_F(EditViewTest, AShortageInACommandIsTheMessageNotTheEnd) {
  // The throwing target is first in the route. Its bad_alloc becomes the out-of-memory message
  // with the Stop icon, Dispatch returns false, and the pane behind it never edits. A new
  // dispatcher over the same pane then works, showing the pane is unharmed.
  CMyEditView& v = Start(u"ab|");
  struct Throwing final : CommandTarget {
    bool OnCommand(CommandId) override { throw std::bad_alloc(); }
    std::optional<CommandState> UpdateCommand(CommandId) const override { return CommandState{true, false}; }
  } throwing;
  Dispatcher d([&] { return std::vector<CommandTarget*>{&throwing, &v}; }, [&v]() -> TypingTarget* { return &v; });
  hp.boxes.Expect({ids::kOutOfMemory, Answer::Ok, false, Buttons::Ok, Icon::Stop, {}});
  EXPECT_FALSE(d.Dispatch(cmd::kUpperCase));
  EXPECT_EQ(Utf8(Text()), "ab");
  Dispatcher plain([&v] { return std::vector<CommandTarget*>{&v}; }, [&v]() -> TypingTarget* { return &v; });
  session.Doc().Sel().SetStream({0, 0}, {0, 2});
  EXPECT_TRUE(plain.Dispatch(cmd::kUpperCase));
  EXPECT_EQ(Utf8(Text()), "AB");
}

TEST_F(EditViewTest, DatesComeFromTheUserFormatsAsOneStep) {
  // "$$" becomes one "$", while the unknown "$(q)" and the unfinished "$(" stay as written.
  hp.clock.Set(LocalTime{2026, 3, 7, 14, 5, 9, 0, 6});
  options.dateFormat = u"$(yyyy)-$(MM)-$(dd) $$ $(q) $(";
  options.timeFormat = u"$(HH):$(mm):$(ss)";
  CMyEditView& v = Start(u"x|");
  v.OnCommand(cmd::kDate);
  EXPECT_EQ(Utf8(Render(v)), "x2026-03-07 $ $(q) $(|");
  // The typed "!" is a separate undo step, so two Undos are needed to remove it and the date.
  v.OnChar(u'!');  // a step of its own
  v.OnCommand(cmd::kUndo);
  v.OnCommand(cmd::kUndo);
  EXPECT_EQ(Utf8(Text()), "x");
  session.Doc().Sel().SetStream({0, 0}, {0, 1});
  // The time replaces the selected "x".
  v.OnCommand(cmd::kTime);
  EXPECT_EQ(Utf8(Render(v)), "14:05:09|");
}

TEST_F(EditViewTest, ALogDocumentGetsATimeStampLine) {
  // Judging by the expected line, $(h) is the 12-hour hour without padding, $(tt) the AM/PM mark
  // and $(y) two year digits. The entry is a new last line with the time before the date, and the
  // caret goes on the empty line after it.
  hp.clock.Set(LocalTime{2026, 3, 7, 14, 5, 9, 0, 6});
  options.dateFormat = u"$(d).$(M).$(y)";
  options.timeFormat = u"$(h):$(mm) $(tt)";
  CMyEditView& v = Start(u"|.LOG\nold");
  v.StartLogEntry();
  EXPECT_EQ(Utf8(Render(v)), ".LOG\nold\n2:05 PM 7.3.26\n|");
}

// At width 6, "  abcdefgh" wraps after "  abcd". Splitting turns the wrap into a real break,
// auto-indent gives the new line the same two blanks, and the whole split undoes in one step.
TEST_F(EditViewTest, SplitLinesMakesTheSoftWrapsRealBreaks) {
  values.autoIndent = true;
  session.Doc().typeValues.autoIndent = true;
  session.Doc().typeValues.insertSpace = true;
  WrapAt(6);
  CMyEditView& v = Start(u"  abcdefgh|\nxy");
  EXPECT_TRUE(v.UpdateCommand(cmd::kSplitLines)->enabled);
  v.OnCommand(cmd::kSplitLines);
  EXPECT_EQ(Utf8(Text()), "  abcd\n  efgh\nxy");
  v.OnCommand(cmd::kUndo);
  EXPECT_EQ(Utf8(Text()), "  abcdefgh\nxy");
}

// With the HTML scanner and closeBracket on, "<" outside a tag inserts "<>" with the caret
// between. Inside a tag it inserts only "<". With the option off, it inserts only "<" again.
TEST_F(EditViewTest, CloseBracketTypesAPairInAnHtmlDocumentOutsideTags) {
  SyntaxDef def;
  ParseSyntaxText(def, u"#SPECIAL_STX=html\r\n");
  def.refCount = 1;
  session.Highlight().Configure(HighlightSyntaxes{&def, &def});
  ASSERT_TRUE(session.Highlight().UsesHtmlScanner());
  options.closeBracket = true;
  CMyEditView& v = Start(u"a|");
  session.Highlight().Recompute();
  v.OnChar(u'<');
  EXPECT_EQ(Utf8(Render(v)), "a<|>");
  v.OnChar(u'p');
  v.OnChar(u' ');
  v.OnChar(u'<');  // inside a tag: the character alone
  EXPECT_EQ(Utf8(Render(v)), "a<p <|>");
  options.closeBracket = false;
  v.SetCaretPos({0, 0});
  v.OnChar(u'<');
  EXPECT_EQ(Utf8(Render(v)), "<|a<p <>");
}

// With no wrap width set, there are no soft wraps to split, so the command is disabled.
TEST_F(EditViewTest, SplitLinesIsDisabledWithoutWordWrap) {
  CMyEditView& v = Start(u"ab|");
  EXPECT_FALSE(v.UpdateCommand(cmd::kSplitLines)->enabled);
}

// Insert puts the prefix at the start of each line touched, and Remove strips it. Repeat
// overwrites each line's selected part with the pattern, from its first unit: column 1 to the end
// of "ab" gives "x", all of "cd" gives "xy", and column 0 to 1 of "ef" gives "x". The Undo takes
// back only the Repeat.
TEST_F(EditViewTest, FillSelectedLinesInsertsRemovesAndRepeats) {
  ScriptedDialogs dialogs;
  SetAppEditDialogs(&dialogs);
  CMyEditView& v = Start(u"«ab\ncd|»\nef");
  dialogs.fill = FillRequest{u"> ", FillRequest::Mode::Insert};
  v.OnCommand(cmd::kFillLines);
  EXPECT_EQ(Utf8(Text()), "> ab\n> cd\nef");
  session.Doc().Sel().SetStream({0, 0}, {1, 1});
  dialogs.fill = FillRequest{u"> ", FillRequest::Mode::Remove};
  v.OnCommand(cmd::kFillLines);
  EXPECT_EQ(Utf8(Text()), "ab\ncd\nef");
  session.Doc().Sel().SetStream({0, 1}, {2, 1});
  dialogs.fill = FillRequest{u"xy", FillRequest::Mode::Repeat};
  v.OnCommand(cmd::kFillLines);
  EXPECT_EQ(Utf8(Text()), "ax\nxy\nxf");
  v.OnCommand(cmd::kUndo);
  EXPECT_EQ(Utf8(Text()), "ab\ncd\nef");
  dialogs.fill = FillRequest{u"", FillRequest::Mode::Insert};  // an empty text does nothing
  v.OnCommand(cmd::kFillLines);
  EXPECT_EQ(Utf8(Text()), "ab\ncd\nef");
}

// Each Start replaces the text and adds a new pane. A single match of the prefix is completed at
// once. "PR" matches "printf" and "Println" regardless of case, listed in document order, and
// index 1 picks "Println". With no match there is an information beep.
TEST_F(EditViewTest, WordExpansionFromTheDocument) {
  ScriptedDialogs dialogs;
  SetAppEditDialogs(&dialogs);
  CMyEditView& v = Start(u"alpha beta\nal|");
  v.OnCommand(cmd::kExpandFromDocument);  // one candidate: taken at once
  EXPECT_EQ(Utf8(Render(v)), "alpha beta\nalpha|");
  CMyEditView& w = Start(u"printf(x); Println\nPR|int");
  dialogs.word = 1;
  w.OnCommand(cmd::kExpandFromDocument);
  EXPECT_EQ(dialogs.wordsOffered, (std::vector<std::u16string>{u"printf", u"Println"}));
  EXPECT_EQ(Utf8(Render(w)), "printf(x); Println\nPrintln|");
  CMyEditView& x = Start(u"abc\nzz|");
  x.OnCommand(cmd::kExpandFromDocument);
  EXPECT_EQ(hp.boxes.Beeps(), std::vector<BeepKind>{BeepKind::Information});
  hp.boxes.Clear();
}

// With an empty answer nothing is inserted. The next answer, "--", goes in at column 0.
TEST_F(EditViewTest, LineCommentWithoutASyntaxAsksForTheString) {
  // A document without a syntax: the dialog answers, and an empty answer cancels.
  ScriptedDialogs dialogs;
  SetAppEditDialogs(&dialogs);
  CMyEditView& v = Start(u"a|b");
  dialogs.lineComment = u"";
  v.OnCommand(cmd::kCommentAtStart);
  EXPECT_EQ(Utf8(Text()), "ab");
  dialogs.lineComment = u"--";
  v.OnCommand(cmd::kCommentAtStart);
  EXPECT_EQ(Utf8(Render(v)), "--a|b");
}

// The dialog's values are clamped: a tab size of 0 becomes 1, and an indent of 500 becomes 64.
// With one-column tabs, the caret after "\t\t\ta" is at column 4, so Tab with blanks adds one
// blank to reach the next stop at 5.
TEST_F(EditViewTest, TabDialogChangesTheRulesAndRewraps) {
  ScriptedDialogs dialogs;
  SetAppEditDialogs(&dialogs);
  WrapAt(8);
  CMyEditView& v = Start(u"\t\t\ta|b");
  const std::size_t rows = Rows().size();
  TabSettings s;
  s.tabSize = 0;  // refused: tab and indent sizes are 1-64
  s.indentSize = 500;
  s.useSpaces = true;
  dialogs.tabs = s;
  v.OnCommand(cmd::kTabSettings);
  EXPECT_EQ(session.Layout().TabSize(), 1);
  EXPECT_EQ(session.Doc().typeValues.indentWidth, 64);
  EXPECT_TRUE(session.Doc().typeValues.insertSpace);
  EXPECT_LT(Rows().size(), rows);  // a narrower tab: fewer rows
  v.OnChar(u'\t');
  EXPECT_EQ(Utf8(Render(v)), "\t\t\ta |b");
}

// The message gives the code point in hex and the bytes in the document's encoding: UTF-8 for code
// page 65001, and the ANSI code page for 0.
TEST_F(EditViewTest, CharacterCodeShowsTheCodeAndTheBytes) {
  CMyEditView& v = Start(u"|\u4E2Da");
  session.Doc().encoding = 65001;
  hp.boxes.Expect(ExpectedBox{ids::kCharacterCodeMessage, Answer::Ok, false, {}, {}, "Unicode: 4E2D\nUTF-8: E4B8AD"});
  v.OnCommand(cmd::kCharacterCode);
  v.SetCaretPos({0, 1});
  session.Doc().encoding = 0;  // the ANSI code page
  hp.boxes.Expect(ExpectedBox{ids::kCharacterCodeMessage, Answer::Ok, false, {}, {}, "Unicode: 61\nANSI: 61"});
  v.OnCommand(cmd::kCharacterCode);
}

// The inserted file's leading UTF-8 byte-order mark is dropped, both "\n" and "\r" become breaks,
// and one Undo removes the insertion. A FIFO is refused with the file-operation message, checked
// before reading, so the command does not block on it.
TEST_F(EditViewTest, InsertFileReadsRegularFilesOnly) {
  TempDir dir;
  ScriptedDialogs dialogs;
  SetAppEditDialogs(&dialogs);
  const std::string path = dir / "in.txt";
  std::ofstream(path, std::ios::binary) << "\xEF\xBB\xBFone\ntwo\r\xE4\xB8\xAD";
  CMyEditView& v = Start(u"<|>");
  dialogs.file = path;
  v.OnCommand(cmd::kInsertFile);
  EXPECT_EQ(Utf8(Render(v)), "<one\ntwo\n\u4E2D|>");
  v.OnCommand(cmd::kUndo);
  EXPECT_EQ(Utf8(Text()), "<>");
  const std::string fifo = dir / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  dialogs.file = fifo;
  hp.boxes.Expect(ExpectedBox{ids::kFileOperationFailed, Answer::Ok, false, {}, {}, fifo});
  v.OnCommand(cmd::kInsertFile);  // refused at once, not waited on
  EXPECT_EQ(Utf8(Text()), "<>");
}

// In overwrite mode, entered text replaces as many characters as it has: the two Chinese
// characters replace "cd". In insert mode the emoji is inserted before "ef".
TEST_F(EditViewTest, EnteredTextReplacesAsManyCharactersInOverwriteMode) {
  CMyEditView& v = Start(u"ab|cdef");
  SetInsertMode(false);
  v.EnterText(u"\u4E2D\u6587");
  EXPECT_EQ(Utf8(Render(v)), "ab\u4E2D\u6587|ef");
  SetInsertMode(true);
  v.EnterText(u"\U0001F600");
  EXPECT_EQ(Utf8(Render(v)), "ab\u4E2D\u6587\U0001F600|ef");
}

}  // namespace
}  // namespace kastrell::test
