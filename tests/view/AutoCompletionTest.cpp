// Auto-completion in a pane over small documents of the shipped types. Each row types keys into a marked document and
// checks the marked result.
#include <gtest/gtest.h>

#include "platform/Utf.h"
#include "view/AutoCompletion.h"
#include "view/EditCommands.h"
#include "view/MarkedText.h"
#include "view/TypedViewTest.h"

namespace kastrell::test {
namespace {

// Compares documents as UTF-8 so that a failing EXPECT_EQ prints both texts as readable strings.
std::string Utf8(std::u16string_view s) { return Utf16ToUtf8(s); }

// One table row has the file type index, the document before typing with '|' as the caret, the
// keys typed one by one, and the expected document with its caret. autoIndent turns on auto indent
// for the pane, which the Enter rows depend on.
struct CompleteCase {
  const char* name;
  int type;
  std::u16string before;
  std::u16string_view typed;  // "\r" is Enter
  std::u16string after;
  bool autoIndent = false;
};

// Lets gtest name a failing parameter by its row name rather than dumping the struct's bytes.
void PrintTo(const CompleteCase& c, std::ostream* os) { *os << c.name; }

class CompleteTableTest : public TypedViewTest, public ::testing::WithParamInterface<CompleteCase> {};

// Each row starts a pane on its document and type, types the keys, and compares the rendered text
// with its caret. No beep may sound, so typing where nothing expands must stay silent.
TEST_P(CompleteTableTest, TypingGivesTheMarkedText) {
  const CompleteCase& c = GetParam();
  CMyEditView& v = Start(c.type, c.before, c.autoIndent);
  Type(v, c.typed);
  EXPECT_EQ(Utf8(RenderMarked(session, v)), Utf8(c.after));
  EXPECT_TRUE(hp.boxes.Beeps().empty());
}

// Row names become test-name suffixes, so each must be unique and made only of letters, digits and
// underscores.
std::string CompleteName(const ::testing::TestParamInfo<CompleteCase>& i) { return i.param.name; }

// Space and Enter expand the word before them, keep the line's indent and put the caret where the
// template's marker was. Strings, comments, words after '#', and words that are only the tail of a
// longer word stay as typed. HTML and PHP pick a table by the region the caret is in. VBScript
// rows only recase the keyword after a space, parenthesis, dot or Enter.
INSTANTIATE_TEST_SUITE_P(
    Documents, CompleteTableTest,
    ::testing::Values(
        CompleteCase{"SpaceExpandsWithTheCaretAtTheMarker", kTypeCpp, u"|", u"if ", u"if (|) {\n}"},
        CompleteCase{"AnyCaseExpandsWithoutCaseLine", kTypeCpp, u"|", u"IF ", u"if (|) {\n}"},
        CompleteCase{"ExpansionTakesTheLineIndent", kTypeCpp, u"  |", u"if ", u"  if (|) {\n  }"},
        CompleteCase{"NoWordAfterHashInCppMode", kTypeCpp, u"|", u"#include ", u"#include |"},
        CompleteCase{"NothingInAString", kTypeCpp, u"s = \"|", u"if ", u"s = \"if |"},
        CompleteCase{"NothingInAComment", kTypeCpp, u"// |", u"if ", u"// if |"},
        CompleteCase{"ParenthesisDoesNotExpand", kTypeCpp, u"|", u"if(", u"if(|"},
        CompleteCase{"WordInsideOtherWordIsNotAKey", kTypeCpp, u"|", u"elif ", u"elif |"},
        CompleteCase{"SpaceAtColumnZeroIsNoWord", kTypeCpp, u"if\n|", u" ", u"if\n |"},
        CompleteCase{"EnterAfterAnEmptyLineIsNoWord", kTypeCpp, u"if\n|", u"\r", u"if\n\n|", true},
        CompleteCase{"EnterExpandsAndReplacesTheTypedBreak", kTypeCpp, u"  if|", u"\r", u"  if (|) {\n  }", true},
        CompleteCase{"EnterWithoutMarkerEndsAfterTheIndent", kTypeCpp, u"  ret|", u"\r", u"  return;\n  |", true},
        CompleteCase{"EnterWithoutAutoIndentKeepsTheBreak", kTypeCpp, u"  ret|", u"\r", u"  return;\n  |"},
        CompleteCase{"ScriptInHtmlUsesTheJavaScriptTable", kTypeHtml, u"<script>\n|\n</script>", u"fn ",
                     u"<script>\nfunction |() {\n}\n</script>"},
        CompleteCase{"HtmlMarkupHasNoTable", kTypeHtml, u"<p>|", u"fn ", u"<p>fn |"},
        CompleteCase{"AttributeValueIsAQuotation", kTypeHtml, u"<script>var a = '|", u"fn ", u"<script>var a = 'fn |"},
        CompleteCase{"PhpBlockUsesThePagesOwnTable", kTypePhp, u"<? |", u"fn ", u"<? php_function(|)"},
        CompleteCase{"PhpMarkupUsesTheHtmlType", kTypePhp, u"<p>|", u"fn ", u"<p>fn |"},
        CompleteCase{"PhpScriptTagStillUsesThePagesOwnTable", kTypePhp, u"<script>\n|", u"fn ",
                     u"<script>\nphp_function(|)"},
        CompleteCase{"VbScriptAutoCaseAfterSpace", kTypeVbScript, u"|", u"dim x", u"Dim x|"},
        CompleteCase{"VbScriptAutoCaseAfterParenthesisAndDot", kTypeVbScript, u"|", u"call(x.", u"Call(x.|"},
        CompleteCase{"VbScriptAutoCaseAfterEnter", kTypeVbScript, u"|", u"end\r", u"End\n|"},
        CompleteCase{"VbScriptAutoCaseNotInAString", kTypeVbScript, u"|", u"\"dim ", u"\"dim |"},
        CompleteCase{"VbScriptBlockInHtmlAutoCases", kTypeHtml, u"<script language=\"vbscript\">\n|", u"dim ",
                     u"<script language=\"vbscript\">\nDim |"}),
    CompleteName);

// Undo takes two steps. The first undo returns the expansion to the typed "if ", and the second
// removes the whole typed word and space as one step.
TEST_F(TypedViewTest, OneUndoGivesBackTheTypedWordAndSpace) {
  CMyEditView& v = Start(kTypeCpp, u"x\n|");
  Type(v, u"if ");
  ASSERT_EQ(Utf8(RenderMarked(session, v)), "x\nif (|) {\n}");
  EXPECT_TRUE(v.OnCommand(cmd::kUndo));
  EXPECT_EQ(Utf8(PlainText(session)), "x\nif ");
  EXPECT_TRUE(v.OnCommand(cmd::kUndo));
  EXPECT_EQ(Utf8(PlainText(session)), "x\n");
}

// UpdateCommand reports {enabled, checked}. Turning the switch off leaves "if " as typed. Turning
// it on again expands only the next word, so the text becomes "if if (|) {\n}".
TEST_F(TypedViewTest, TheDocumentsSwitchTurnsItOffAndOn) {
  CMyEditView& v = Start(kTypeCpp, u"|");
  EXPECT_EQ(v.UpdateCommand(cmd::kAutoCompletion), (CommandState{true, true}));
  EXPECT_TRUE(v.OnCommand(cmd::kAutoCompletion));
  EXPECT_EQ(v.UpdateCommand(cmd::kAutoCompletion), (CommandState{true, false}));
  Type(v, u"if ");
  EXPECT_EQ(Utf8(RenderMarked(session, v)), "if |");
  EXPECT_TRUE(v.OnCommand(cmd::kAutoCompletion));
  Type(v, u"if ");
  EXPECT_EQ(Utf8(RenderMarked(session, v)), "if if (|) {\n}");
}

// A document with no file type (FileType below zero) has no table, so the switch is shown disabled
// and unchecked.
TEST_F(TypedViewTest, TheSwitchIsDisabledWithoutAType) {
  SetText({u""});
  CMyEditView& v = AddView();
  ASSERT_LT(session.Doc().FileType(), 0);
  EXPECT_EQ(v.UpdateCommand(cmd::kAutoCompletion), (CommandState{false, false}));
}

// 33275 expands the word before the caret with nothing typed, and beeps
// when nothing applies.
TEST_F(TypedViewTest, TheCompleteCommandExpandsTheWordBeforeTheCaret) {
  CMyEditView& v = Start(kTypeCpp, u"  if|");
  EXPECT_TRUE(v.OnCommand(cmd::kCompleteWord));
  EXPECT_EQ(Utf8(RenderMarked(session, v)), "  if (|) {\n  }");
  EXPECT_TRUE(hp.boxes.Beeps().empty());
  EXPECT_TRUE(v.OnCommand(cmd::kUndo));
  EXPECT_EQ(Utf8(PlainText(session)), "  if");
  // Column 1 lies inside the indent, so no word stands before the caret. The command still returns
  // true, but it sounds one Information beep and leaves the text alone.
  v.SetCaretPos(TextPos{0, 1});
  EXPECT_TRUE(v.OnCommand(cmd::kCompleteWord));
  EXPECT_EQ(hp.boxes.Beeps(), std::vector<BeepKind>{BeepKind::Information});
  EXPECT_EQ(Utf8(PlainText(session)), "  if");
  hp.boxes.Clear();
}

// Many #CASE lines, as typed: the entries read under each rule.
TEST_F(TypedViewTest, EachEntryKeepsItsCaseRuleWhenTyped) {
  // "#T=" lines are what is typed and the next line is what it becomes; #CASE=y makes typed words
  // match only in the written case. Trace: "LOWER" matches "lower" under the default rule and
  // becomes "any". "exact" does not match "Exact" under CASE=y and stays, while "Exact" becomes
  // "exact". After #CASE=n, "AGAIN" matches "again".
  dir.Write("cpp.acp", "#T=lower\nany\n#CASE=y\n#T=Exact\nexact\n#CASE=n\n#T=again\nagain\n");
  // Must run after the table is written and before Start, so that the new table is the one in use.
  LoadFileTypes();
  CMyEditView& v = Start(kTypeCpp, u"|");
  Type(v, u"LOWER exact Exact AGAIN ");
  EXPECT_EQ(Utf8(PlainText(session)), "any exact exact again ");
}

}  // namespace
}  // namespace kastrell::test
