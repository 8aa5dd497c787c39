// Template insertion: the markup's expansion alone, then InsertTemplate in a
// pane as a table of (marked text, template, target, trailing character,
// newline-after) -> marked text, each row undone again with one Undo.
#include <gtest/gtest.h>

#include <optional>

#include "html/Template.h"
#include "platform/Utf.h"
#include "view/EditCommands.h"
#include "view/MarkedText.h"
#include "view/ViewTestSupport.h"

namespace kastrell::test {
namespace {

// Converts to UTF-8 so that a failing EXPECT_EQ prints readable text rather than UTF-16 units.
std::string Utf8(std::u16string_view s) { return Utf16ToUtf8(s); }

// One markup case: the template text, the indent put after each line break, and the expected head,
// tail and whether a marker split them.
struct ExpandCase {
  const char* name;
  std::u16string_view text, indent;
  ExpandedTemplate expected;
};

// Traced through "CrLfTakesTheIndent": each break becomes CR LF plus the indent "\t\t", and "^!"
// divides the text, so head is "a\r\n\t\tb" and tail "\r\n\t\tc". The other rows show the escape
// rules: a caret takes the next unit literally, a lone final caret is dropped, and only the first
// marker splits.
TEST(ExpandTemplateTest, MarkupCases) {
  const ExpandCase cases[] = {
      {"Plain", u"abc", u"", {u"abc", u"", false}},
      {"MarkerSplits", u"if (^!)", u"", {u"if (", u")", true}},
      {"MarkerAtTheStart", u"^!abc", u"", {u"", u"abc", true}},
      {"ASecondMarkerIsDropped", u"a^!b^!c", u"", {u"a", u"bc", true}},
      {"DoubledCaretIsOne", u"a^^b", u"", {u"a^b", u"", false}},
      {"CaretEscapesAnyCharacter", u"^x^#", u"", {u"x#", u"", false}},
      {"EscapedMarkerIsText", u"^^!", u"", {u"^!", u"", false}},
      {"FinalCaretEndsTheText", u"ab^", u"", {u"ab", u"", false}},
      {"CrLfTakesTheIndent", u"a\r\nb^!\r\nc", u"\t\t", {u"a\r\n\t\tb", u"\r\n\t\tc", true}},
      {"BareLfTakesTheIndent", u"a\nb", u"  ", {u"a\r\n  b", u"", false}},
      {"LoneCrTakesTheIndent", u"a\rb", u"  ", {u"a\r\n  b", u"", false}},
      {"CrCrLfIsTwoBreaks", u"a\r\r\nb", u" ", {u"a\r\n \r\n b", u"", false}},
  };
  for (const ExpandCase& c : cases) {
    SCOPED_TRACE(c.name);
    const ExpandedTemplate got = ExpandTemplate(c.text, c.indent);
    EXPECT_EQ(Utf8(got.head), Utf8(c.expected.head));
    EXPECT_EQ(Utf8(got.tail), Utf8(c.expected.tail));
    EXPECT_EQ(got.split, c.expected.split);
  }
}

// TemplateIndent keeps only the leading tabs and blanks, and 150 blanks are cut to
// kMaxTemplateIndent. EscapeTemplateText makes file names safe, so the "^!" and "^" in a name
// survive expansion as plain text.
TEST(ExpandTemplateTest, IndentIsTheLeadingBlanksUpTo99AndNamesAreNeverMarkup) {
  EXPECT_EQ(TemplateIndent(u"\t  x\ty"), u"\t  ");
  EXPECT_EQ(TemplateIndent(std::u16string(150, u' ')).size(), kMaxTemplateIndent);
  // A dropped "a^!b.png" comes out whole, not split at its "^!".
  const ExpandedTemplate e = ExpandTemplate(u"<img src=\"" + EscapeTemplateText(u"a^!b^.png") + u"\">", u"");
  EXPECT_FALSE(e.split);
  EXPECT_EQ(Utf8(e.head), "<img src=\"a^!b^.png\">");
}

// One insertion case. `before` and `after` are marked text, with "|" for the caret and "«" "»" for
// the selection. A present `target` range is replaced instead of the selection. `trailing` is a
// unit added after the text.
struct InsertCase {
  const char* name;
  std::u16string before;
  std::u16string_view text;
  std::optional<TextRange> target;
  char16_t trailing = 0;
  bool newlineAfter = false;
  std::u16string after;
  bool spaces = false;          // the type inserts spaces for tabs
  std::int32_t virtualCols = 0;  // the caret this far in virtual space first
};

// Lets gtest print a parameter by its case name.
void PrintTo(const InsertCase& c, std::ostream* os) { *os << c.name; }

class InsertTemplateTest : public ViewTest, public ::testing::WithParamInterface<InsertCase> {};

// The order matters. Values are applied and copied into the document before the text is laid out.
// The caret is placed, then moved right past the line end into virtual space, which needs
// options.virtualSpace. The selection is set last, so placing the caret cannot clear it.
TEST_P(InsertTemplateTest, GivesTheTextAndCaretAndUndoesAsOneStep) {
  const InsertCase& c = GetParam();
  values.insertSpace = c.spaces;
  options.virtualSpace = c.virtualCols > 0;
  ApplyValues();
  session.Doc().typeValues = values;
  const Marked m = Parse(c.before);
  SetText(m.lines);
  CMyEditView& v = AddView();
  v.SetCaretPos(m.caret);
  for (std::int32_t i = 0; i < c.virtualCols; ++i) v.MoveCaret(cmd::kRight);
  if (m.selection) session.Doc().Sel().SetStream(m.selStart, m.selEnd);
  const std::u16string before = PlainText(session);
  v.InsertTemplate(c.text, c.target ? &*c.target : nullptr, c.trailing, c.newlineAfter);
  EXPECT_EQ(Utf8(RenderMarked(session, v)), Utf8(c.after));
  EXPECT_TRUE(session.Doc().IsModified());
  // A whole insertion, including any virtual-space fill, must go back with one Undo, which also
  // clears the modified flag and gives no beep.
  EXPECT_TRUE(v.OnCommand(cmd::kUndo));
  EXPECT_EQ(Utf8(PlainText(session)), Utf8(before));
  EXPECT_FALSE(session.Doc().IsModified());
  EXPECT_TRUE(hp.boxes.Beeps().empty());
}

// Each case name becomes the test's name, so the names must be unique identifiers.
std::string InsertName(const ::testing::TestParamInfo<InsertCase>& i) { return i.param.name; }

// Builds a range from the line and column of its start and end.
constexpr TextRange Range(std::int32_t l1, std::int32_t c1, std::int32_t l2, std::int32_t c2) {
  return TextRange{TextPos{l1, c1}, TextPos{l2, c2}};
}

// "TailTabsMeasuredAfterTheHead": the head "a" ends at column 1, so its tab needs 3 blanks to
// reach column 4. The tail's tab then starts at column 4 and needs 4 blanks to reach 8. In
// "TailTabsStartAfterTheWrappedSelection" the tail starts after "x" and "ab", at column 3, so it
// gets 1 blank.
INSTANTIATE_TEST_SUITE_P(
    Cases, InsertTemplateTest,
    ::testing::Values(
        InsertCase{"AtTheCaret", u"ab|c", u"xy", {}, 0, false, u"abxy|c"},
        InsertCase{"CaretAtTheMarker", u"|", u"if (^!)", {}, 0, false, u"if (|)"},
        InsertCase{"MarkerAtTheStart", u"a|b", u"^!xy", {}, 0, false, u"a|xyb"},
        InsertCase{"LinesTakeTheReferenceIndent", u"\t\t|", u"<UL>\r\n\t<LI>^!\r\n</UL>", {}, 0, false,
                   u"\t\t<UL>\n\t\t\t<LI>|\n\t\t</UL>"},
        InsertCase{"WrapsAStreamSelection", u"a «word|» b", u"<B>^!</B>", {}, 0, false, u"a <B>«word|»</B> b"},
        InsertCase{"WrapsASelectionOfLines", u"«ab\ncd|»", u"<P>^!</P>", {}, 0, false, u"<P>«ab\ncd|»</P>"},
        InsertCase{"ReplacesASelectionWithoutMarker", u"a«bc|»d", u"X", {}, 0, false, u"aX|d"},
        InsertCase{"TargetWithTrailingCharacter", u"for |", u"for (;;)", Range(0, 0, 0, 4), u' ', false,
                   u"for (;;) |"},
        InsertCase{"TargetWithMarkerDropsTheTrailingCharacter", u"if |", u"if (^!)", Range(0, 0, 0, 3), u' ',
                   false, u"if (|)"},
        InsertCase{"NewlineAfterKeepsTheIndent", u"  x\n  |", u"X;", Range(0, 2, 1, 2), 0, true, u"  X;\n  |"},
        InsertCase{"NewlineAfterIgnoredWithAMarker", u"  if\n  |", u"if (^!) {\r\n}", Range(0, 2, 1, 2), 0, true,
                   u"  if (|) {\n  }"},
        InsertCase{"TargetWinsOverTheSelection", u"«ab|»cd", u"Z^!z", Range(0, 2, 0, 4), 0, false, u"abZ|z"},
        InsertCase{"VirtualSpaceFilledFirst", u"ab|", u"x", {}, 0, false, u"ab  x|", true, 2},
        InsertCase{"TabsKeptWhenTheTypeKeepsTabs", u"ab|", u"\tx", {}, 0, false, u"ab\tx|"},
        InsertCase{"TabsBecomeSpacesToTheStops", u"ab|", u"\tx", {}, 0, false, u"ab  x|", true},
        InsertCase{"TailTabsMeasuredAfterTheHead", u"|", u"a\t^!\tb", {}, 0, false, u"a   |    b", true},
        InsertCase{"TailTabsStartWhereTheHeadEnds", u"|", u"abcdef^!\tz", {}, 0, false, u"abcdef|  z", true},
        InsertCase{"TailTabsStartAfterTheWrappedSelection", u"«ab|»", u"x^!\t", {}, 0, false, u"x«ab|» ", true},
        InsertCase{"TabsOnNewLinesStartAtColumnZero", u" |", u"x\r\n\ty", {}, 0, false, u" x\n    y|", true},
        InsertCase{"MarkerAndTabsWrapTheSelection", u"«ab|»", u"\t^!\t", {}, 0, false, u"    «ab|»  ", true}),
    InsertName);

// A read-only document refuses the insertion with one information beep. An empty template is
// returned from before any check, so it gives no beep.
TEST_F(ViewTest, InsertTemplateInAReadOnlyDocumentBeepsAndChangesNothing) {
  SetText({u"ab"});
  CMyEditView& v = AddView();
  session.Doc().Buffer().SetEditingPrevented(true);
  v.InsertTemplate(u"x^!y", nullptr, 0, false);
  EXPECT_EQ(Utf8(PlainText(session)), "ab");
  EXPECT_EQ(hp.boxes.Beeps(), std::vector<BeepKind>{BeepKind::Information});
  hp.boxes.Clear();
  v.InsertTemplate(u"", nullptr, 0, false);  // nothing to insert: not even a beep
  EXPECT_TRUE(hp.boxes.Beeps().empty());
}

// A target that is not in the document (a stale position) changes nothing.
TEST_F(ViewTest, InsertTemplateOverARangeOutsideTheDocumentChangesNothing) {
  SetText({u"ab"});
  CMyEditView& v = AddView();
  // Three stale ranges: one ends on a line past the last, one ends past the line's length, and one
  // ends before it starts.
  for (const TextRange r : {TextRange{TextPos{0, 0}, TextPos{3, 0}}, TextRange{TextPos{0, 1}, TextPos{0, 9}},
                            TextRange{TextPos{0, 2}, TextPos{0, 1}}}) {
    v.InsertTemplate(u"x^!y", &r, u' ', false);
    EXPECT_EQ(Utf8(PlainText(session)), "ab");
  }
  EXPECT_FALSE(session.Doc().IsModified());
}

// A column selection is dropped, the caret staying where it is.
TEST_F(ViewTest, InsertTemplateDropsAColumnSelection) {
  SetText({u"abc", u"def"});
  CMyEditView& v = AddView();
  v.SetCaretPos(TextPos{1, 2});
  Selection& sel = session.Doc().Sel();
  sel.mode = SelectionMode::Column;
  sel.firstLine = 0;
  sel.lastLine = 1;
  sel.ranges = {ColumnRange{1, 2}, ColumnRange{1, 2}};
  ASSERT_TRUE(sel.IsColumn());
  const TextPos caret = v.CaretPos();
  v.InsertTemplate(u"<^!>", nullptr, 0, false);
  EXPECT_TRUE(session.Doc().Sel().Empty());
  EXPECT_EQ(v.CaretPos(), (TextPos{caret.line, caret.column + 1}));
  // Each line of "abc" and "def" takes four units of the plain text, its three letters and a
  // one-unit break, so the caret {1, 2} is at offset 6.
  EXPECT_EQ(PlainText(session).find(u"<>"), std::size_t(caret.line * 4 + caret.column));
}

}  // namespace
}  // namespace kastrell::test
