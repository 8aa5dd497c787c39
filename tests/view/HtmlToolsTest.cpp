// The HTML tools in a pane: toggling a wrap (blanks, case, overlapping head
// and tail), the conversions over the selection or the document as one undo
// step with the result selected, and the copy-as-HTML text, which xmllint
// must read as HTML.
#include <gtest/gtest.h>
#include <stdio.h>

#include "platform/Utf.h"
#include "support/TempDir.h"
#include "view/EditCommands.h"
#include "view/HtmlTools.h"
#include "view/MarkedText.h"
#include "view/ViewTestSupport.h"

namespace kastrell::test {
namespace {

// Converted to UTF-8 so that failed comparisons print readable text.
std::string Utf8(std::u16string_view s) { return Utf16ToUtf8(s); }

// A pane on a marked text (see MarkedText.h) with its caret and selection.
class MarkedViewTest : public ViewTest {
 protected:
  // Parses the marked text, loads its lines, then places the caret; a selection is set only when
  // the text held a "«".
  CMyEditView& Start(const std::u16string& marked) {
    const Marked m = Parse(marked);
    SetText(m.lines);
    CMyEditView& v = AddView();
    v.SetCaretPos(m.caret);
    if (m.selection) session.Doc().Sel().SetStream(m.selStart, m.selEnd);
    return v;
  }
};

// text is the wrap picture, with "^!" marking where the selected text goes; unwrapped is the value
// ToggleHtmlText must return, true when an existing wrap was removed.
struct ToggleCase {
  const char* name;
  std::u16string before;
  std::u16string_view text;
  std::u16string after;
  bool unwrapped;
};

// Lets gtest print a case by its name rather than by its bytes.
void PrintTo(const ToggleCase& c, std::ostream* os) { *os << c.name; }

class ToggleTest : public MarkedViewTest, public ::testing::WithParamInterface<ToggleCase> {};

TEST_P(ToggleTest, UnwrapsOrWrapsAsOneUndoStep) {
  const ToggleCase& c = GetParam();
  CMyEditView& v = Start(c.before);
  const std::u16string before = PlainText(session);
  // A single undo must restore the text and clear the modified flag, which shows the toggle was
  // one undo step.
  EXPECT_EQ(ToggleHtmlText(v, c.text), c.unwrapped);
  EXPECT_EQ(Utf8(RenderMarked(session, v)), Utf8(c.after));
  EXPECT_TRUE(v.OnCommand(cmd::kUndo));
  EXPECT_EQ(Utf8(PlainText(session)), Utf8(before));
  EXPECT_FALSE(session.Doc().IsModified());
}

std::string ToggleName(const ::testing::TestParamInfo<ToggleCase>& i) { return i.param.name; }

// Blanks inside the selection around a wrap stay in the document outside the new selection; a wrap
// whose head and tail both match but overlap, or whose tail is missing, gets wrapped again
// instead.
INSTANTIATE_TEST_SUITE_P(
    Cases, ToggleTest,
    ::testing::Values(
        ToggleCase{"BlanksAroundAreSkipped", u"x«  <B>text</B> |»y", u"<B>^!</B>", u"x  «text|» y", true},
        ToggleCase{"CaseIsIgnored", u"«<b>Text</b>|»", u"<B>^!</B>", u"«Text|»", true},
        ToggleCase{"AcrossLines", u"«<BLOCKQUOTE>a\nb</BLOCKQUOTE>|»", u"<BLOCKQUOTE>^!</BLOCKQUOTE>",
                   u"«a\nb|»", true},
        ToggleCase{"NothingInsideLeavesNoSelection", u"a«<I></I>|»b", u"<I>^!</I>", u"a|b", true},
        ToggleCase{"NoMatchWraps", u"«word|»", u"<B>^!</B>", u"<B>«word|»</B>", false},
        ToggleCase{"OnlyTheHeadMatches", u"«<B>word|»", u"<B>^!</B>", u"<B>«<B>word|»</B>", false},
        // '<!--' and '-->' both match '<!-->': they overlap, so it is wrapped.
        ToggleCase{"OverlappingHeadAndTailWrap", u"«<!-->|»", u"<!--^!-->", u"<!--«<!-->|»-->", false},
        ToggleCase{"NoSelectionInserts", u"a|b", u"<B>^!</B>", u"a<B>|</B>b", false}),
    ToggleName);

// before and after are marked texts; the result is compared with its caret and selection.
struct ConvertCase {
  const char* name;
  std::u16string before;
  HtmlConversion conversion;
  std::u16string after;
};

void PrintTo(const ConvertCase& c, std::ostream* os) { *os << c.name; }

class ConvertTest : public MarkedViewTest, public ::testing::WithParamInterface<ConvertCase> {};

TEST_P(ConvertTest, ConvertsTheScopeAsOneStepAndSelectsTheResult) {
  const ConvertCase& c = GetParam();
  CMyEditView& v = Start(c.before);
  const std::u16string before = PlainText(session);
  // ConvertHtml reports true only when something changed; the empty-change case is tested
  // separately.
  EXPECT_TRUE(ConvertHtml(v, c.conversion));
  EXPECT_EQ(Utf8(RenderMarked(session, v)), Utf8(c.after));
  EXPECT_TRUE(v.OnCommand(cmd::kUndo));
  EXPECT_EQ(Utf8(PlainText(session)), Utf8(before));
}

std::string ConvertName(const ::testing::TestParamInfo<ConvertCase>& i) { return i.param.name; }

// With no selection the whole document is converted and then selected. In the cases, "&" and
// quotes are left alone when converting to entities; "&amp;lt;" gives "&lt;", not "<", because
// entities are replaced in one pass; a tag broken over lines is removed whole; and "&nbsp;" comes
// out as a plain space.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConvertTest,
    ::testing::Values(
        ConvertCase{"EntitiesOfTheDocument", u"a < b & \"c\" \u00e9|", HtmlConversion::CharactersToEntities,
                    u"«a &lt; b & \"c\" &eacute;|»"},
        ConvertCase{"EntitiesOfTheSelection", u"\u00e9 «\u00e9|» \u00e9", HtmlConversion::CharactersToEntities,
                    u"\u00e9 «&eacute;|» \u00e9"},
        ConvertCase{"CharactersInOnePass", u"|&amp;lt;\n&copy;", HtmlConversion::EntitiesToCharacters,
                    u"«&lt;\n\u00a9|»"},
        ConvertCase{"TagsAcrossLines", u"|<p>x&nbsp;y</p>\n<b\nclass=a>z</b>", HtmlConversion::RemoveTags,
                    u"«x y\nz|»"}),
    ConvertName);

TEST_F(ViewTest, ConversionWithNothingToChangeLeavesTheDocumentAlone) {
  SetText({u"plain text, 1 < 2"});
  CMyEditView& v = AddView();
  // Neither conversion finds a tag or an entity, so both report false and no selection is made.
  EXPECT_FALSE(ConvertHtml(v, HtmlConversion::RemoveTags));
  EXPECT_FALSE(ConvertHtml(v, HtmlConversion::EntitiesToCharacters));
  EXPECT_FALSE(session.Doc().IsModified());
  EXPECT_FALSE(session.Doc().Sel().IsStream());
}

TEST_F(ViewTest, ConversionOfAReadOnlyDocumentChangesNothing) {
  SetText({u"<b>x</b>"});
  CMyEditView& v = AddView();
  session.Doc().Buffer().SetEditingPrevented(true);
  // With editing prevented the conversion refuses and the text stays as loaded.
  EXPECT_FALSE(ConvertHtml(v, HtmlConversion::RemoveTags));
  EXPECT_EQ(Utf8(PlainText(session)), "<b>x</b>");
  hp.boxes.Clear();
}

// Runs a shell command and returns its standard output, reading until fread returns 0; if popen
// fails, it returns an empty string and leaves status untouched, so the caller's -1 remains.
std::string RunCommand(const std::string& command, int& status) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return out;
  char buf[256];
  while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  status = ::pclose(p);
  return out;
}

TEST_F(ViewTest, CopyAsHtmlIsWellFormedHtml) {
  SetText({u"if (a < b && c > \"d\") \u00e9;", u"", u"last line"});
  CMyEditView& v = AddView();
  // The selection's lines; one that ends at column 0 leaves its line out.
  session.Doc().Sel().SetStream(TextPos{0, 3}, TextPos{2, 0});
  // The face holds a quote, an ampersand and angle brackets, so the attribute escaping is
  // exercised.
  const std::u16string face = u"Mono \"A&B\" <x>";
  const std::u16string html = HtmlCopyText(v, face, false);
  EXPECT_EQ(html.find(u"last line"), std::u16string::npos);
  EXPECT_NE(html.find(u"<FONT FACE=\"Mono &quot;A&amp;B&quot; &lt;x&gt;\">"), std::u16string::npos);
  EXPECT_NE(html.find(u"a &lt; b &amp;&amp; c &gt; &quot;d&quot;) &eacute;;"), std::u16string::npos);
  // The empty line makes a line with no FONT span of its own.
  EXPECT_NE(html.find(u"\r\n\r\n</FONT>\r\n</PRE>"), std::u16string::npos);

  TempDir dir;
  const std::string file = dir.Path() + "/copy.html";
  // The fragment is wrapped in html and body so that xmllint reads it as a whole document.
  WriteBytes(file, "<html><body>" + Utf16ToUtf8(html) + "</body></html>");
  int status = -1;
  // "2>&1" merges stderr into the captured text, so any parser complaint fails the test; --noout
  // only parses.
  const std::string complaints = RunCommand("xmllint --html --noout '" + file + "' 2>&1", status);
  EXPECT_EQ(status, 0) << complaints;
  EXPECT_EQ(complaints, "");
  // Reading the attribute back must yield the unescaped face, plus the newline that xmllint prints
  // after it.
  const std::string face2 = RunCommand("xmllint --html --xpath 'string(//font/@face)' '" + file + "' 2>&1", status);
  EXPECT_EQ(face2, Utf16ToUtf8(face) + "\n");

  // Lower-cased markup keeps the face and the text as they are.
  const std::u16string lower = HtmlCopyText(v, u"Mono", true);
  // 24 units cover "<pre>", the CRLF and the opening of the font tag up to the face's closing
  // quote.
  EXPECT_EQ(lower.substr(0, 24), u"<pre>\r\n<font face=\"Mono\"");
}

}  // namespace
}  // namespace kastrell::test
