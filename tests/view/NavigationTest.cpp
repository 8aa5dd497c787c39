// Navigation commands of an editor pane on the headless platform: Go to line
// and column, bookmarks, bracket and tag jumps, column-marker stops, word
// moves, Alt Home, links and the files named by selected lines.
#include <gtest/gtest.h>

#include "lang/SyntaxDef.h"
#include "view/ViewTestSupport.h"

namespace kastrell::test {
namespace {

// Stands in for the view's services. Each call is recorded in the public fields, and the replies
// are scripted: AskNumber returns `answer` and OpenUrl returns `urlStarts`. Tests set these before
// a command and inspect the records after it.
struct FakeServices final : ViewServices {
  // An empty answer is how a test makes the Go to line prompt look cancelled.
  std::optional<std::int64_t> answer;
  std::string prompt;
  std::int64_t minimum = 0, maximum = 0, preset = 0;
  std::vector<std::string> status, opened, urls;
  bool urlStarts = true;
  // The first argument is ignored. The prompt text, the bounds and the preset are kept so tests
  // can check what the view offered.
  std::optional<std::int64_t> AskNumber(std::uint32_t, const std::string& p, std::int64_t lo, std::int64_t hi,
                                        std::int64_t pre) override {
    prompt = p;
    minimum = lo;
    maximum = hi;
    preset = pre;
    return answer;
  }
  void StatusMessage(const std::string& t) override { status.push_back(t); }
  void OpenFile(const std::string& p) override { opened.push_back(p); }
  // The URL is recorded even when urlStarts is false, so a failed launch still leaves its address
  // in `urls`.
  bool OpenUrl(const std::string& u) override {
    urls.push_back(u);
    return urlStarts;
  }
};

class NavigationTest : public ViewTest {
 protected:
  // Services are attached before the pane is returned, so every command the test issues reaches
  // FakeServices. The default height gives ten rows of kLine pixels plus five.
  CMyEditView& Pane(std::int32_t height = 5 + 10 * kLine) {
    CMyEditView& v = AddView(400, height);
    v.SetServices(&services);
    return v;
  }
  // Only stream selections are read; any other mode gives an empty string. Line breaks come back
  // in PC style, which is why expected texts contain "\r\n".
  std::u16string Selected() {
    const Selection& s = session.Doc().Sel();
    if (!s.IsStream()) return u"";
    return session.Doc().Buffer().GetTextString(s.start, s.end, LineStyle::Pc, WrapPoints::Joined);
  }
  // Highlights the document as C (strings and comments).
  void AsC() {
    // Enough of a C syntax for bracket tests: double-quoted strings and both comment forms, so
    // brackets inside them can be told apart from code.
    ParseSyntaxText(syntax, u"#DELIMITER=~!%^&*()-+=|\\/{}[]:;\"'<>,.?#\n#QUOTATION1=\"\n#LINECOMMENT=//\n"
                            u"#COMMENTON=/*\n#COMMENTOFF=*/\n");
    syntax.refCount = 1;
    session.Highlight().Configure(HighlightSyntaxes{&syntax});
    // Recompute runs after Configure so highlight states exist before any bracket search asks
    // whether a position lies in a string or comment.
    session.Highlight().Recompute();
  }
  FakeServices services;
  SyntaxDef syntax;
};

TEST_F(NavigationTest, GoToLineCentresAndSelectsTheLine) {
  std::vector<std::u16string> lines;
  for (int i = 0; i < 100; ++i) lines.push_back(u"line " + std::u16string(1, char16_t(u'a' + i % 26)));
  SetText(lines);
  CMyEditView& v = Pane();
  services.answer = 50;
  ASSERT_TRUE(v.OnCommand(cmd::kGoToLine));
  EXPECT_EQ(services.maximum, 100);
  EXPECT_EQ(services.preset, 1);  // the current line before the first use
  EXPECT_NE(services.prompt.find("100"), std::string::npos);
  EXPECT_EQ(v.CaretPos(), (TextPos{49, 0}));
  EXPECT_EQ(Selected(), u"line x");
  // The selection runs backwards, which leaves the caret at the line's start rather than its end.
  EXPECT_FALSE(session.Doc().Sel().forward);
  EXPECT_EQ(v.FirstRow(), 49 - v.VisibleRows() / 2);
  v.OnCommand(cmd::kGoToLine);
  EXPECT_EQ(services.preset, 50);  // remembered
  services.answer.reset();
  v.OnCommand(cmd::kGoToLine);  // cancelled: nothing moves
  EXPECT_EQ(v.CaretPos(), (TextPos{49, 0}));
}

TEST_F(NavigationTest, GoToColumnPastTheEndEntersVirtualSpace) {
  SetText({u"0123456789", u"\tab"});
  CMyEditView& v = Pane();
  v.GoToColumn(40);  // the status bar then shows column 40: 29 columns past the 10 of the line
  EXPECT_EQ(v.CaretPos(), (TextPos{0, 10}));
  EXPECT_EQ(v.VirtualCols(), 29);
  v.SetCaretPos({1, 0});
  v.GoToColumn(3);  // inside the tab (columns 1-4)
  EXPECT_EQ(v.CaretPos(), (TextPos{1, 0}));
  // Column 5 is the first after the tab, so the caret moves onto 'a' at index 1.
  v.GoToColumn(5);
  EXPECT_EQ(v.CaretPos(), (TextPos{1, 1}));
}

TEST_F(NavigationTest, BookmarksWrapWithAMessageAndComplainWhenNoneIsSet) {
  SetText({u"a", u"b", u"c", u"d", u"e"});
  CMyEditView& v = Pane();
  // A message box with this id is expected when moving to a bookmark while none is set, and is
  // scripted to be answered Ok.
  hp.boxes.Expect(20049, Answer::Ok);
  v.NextBookmark(true);
  v.SetCaretPos({1, 0});
  v.ToggleBookmark();
  v.SetCaretPos({3, 0});
  v.ToggleBookmark();
  EXPECT_EQ(session.Doc().Buffer().MarkedLineCount(), 2);
  v.NextBookmark(true);  // past the end: to line 1, with the message
  EXPECT_EQ(v.CaretPos(), (TextPos{1, 0}));
  ASSERT_FALSE(services.status.empty());
  EXPECT_FALSE(services.status.back().empty());
  // Moving on without wrapping replaces the wrap message with an empty status text.
  v.NextBookmark(true);
  EXPECT_EQ(v.CaretPos(), (TextPos{3, 0}));
  EXPECT_TRUE(services.status.back().empty());
  v.NextBookmark(false);
  EXPECT_EQ(v.CaretPos(), (TextPos{1, 0}));
  v.ClearBookmarks();
  EXPECT_EQ(session.Doc().Buffer().MarkedLineCount(), 0);
}

// One bracket-jump scenario: the caret is placed, MatchBracket(false) runs, and jumpTo names where
// the caret must end.
struct BracketCase {
  const char* name;
  std::vector<std::u16string> text;
  TextPos caret;
  std::optional<TextPos> jumpTo;  // none: a beep
};

class BracketTest : public NavigationTest, public ::testing::WithParamInterface<BracketCase> {};

TEST_P(BracketTest, JumpsToThePartner) {
  const BracketCase& c = GetParam();
  SetText(c.text);
  AsC();
  CMyEditView& v = Pane();
  v.SetCaretPos(c.caret);
  // Passing false moves the caret; SelectBracket below passes true to select instead.
  v.MatchBracket(false);
  if (c.jumpTo) {
    EXPECT_EQ(v.CaretPos(), *c.jumpTo) << c.name;
    EXPECT_TRUE(hp.boxes.Beeps().empty()) << c.name;
  } else {
    EXPECT_EQ(v.CaretPos(), c.caret) << c.name;
    EXPECT_EQ(hp.boxes.Beeps().size(), 1u) << c.name;
  }
}

// In "f(a(b), c)" a caret before the '(' at index 1 lands before its ')' at index 9, and a caret
// just after that ')' lands back before the '('. In the string case the quoted ')' is skipped, so
// the partner is the ')' at index 8.
INSTANTIATE_TEST_SUITE_P(
    Brackets, BracketTest,
    ::testing::Values(BracketCase{"OpeningAtTheCaret", {u"f(a(b), c)"}, {0, 1}, TextPos{0, 9}},
                      BracketCase{"ClosingBeforeTheCaret", {u"f(a(b), c)"}, {0, 10}, TextPos{0, 1}},
                      BracketCase{"AcrossLines", {u"{", u"  x;", u"}"}, {0, 0}, TextPos{2, 0}},
                      BracketCase{"InsideABlockFindsTheEnclosingOne", {u"if (x) {", u"  (a);", u"  b;", u"}"}, {2, 2},
                                  TextPos{3, 0}},
                      BracketCase{"BracketsInStringsDoNotCount", {u"f(\")\", x)"}, {0, 1}, TextPos{0, 8}},
                      BracketCase{"BracketsInCommentsDoNotCount", {u"(a /* ) */ b)"}, {0, 0}, TextPos{0, 12}},
                      BracketCase{"NoPartnerBeeps", {u"(a"}, {0, 0}, std::nullopt},
                      BracketCase{"NoBracketBeeps", {u"abc"}, {0, 1}, std::nullopt}),
    [](const ::testing::TestParamInfo<BracketCase>& i) { return std::string(i.param.name); });

TEST_F(NavigationTest, SelectBracketTakesBothBrackets) {
  SetText({u"x = (a + b);"});
  AsC();
  CMyEditView& v = Pane();
  // Column 4 is just before '(', and the selection takes both brackets and what lies between.
  v.SetCaretPos({0, 4});
  v.MatchBracket(true);
  EXPECT_EQ(Selected(), u"(a + b)");
}

TEST_F(NavigationTest, TagJumpsSkipNestedTagsOfTheSameNameAndSelfClosingOnes) {
  // The start tag is upper case yet still pairs with "</div>", so names are matched here without
  // regard to case.
  SetText({u"<DIV class=a>", u"  <div>inner</div>", u"  <div/>", u"</div>"});
  CMyEditView& v = Pane();
  v.SetCaretPos({0, 0});
  v.MatchTag(false);
  EXPECT_EQ(v.CaretPos(), (TextPos{3, 0}));
  // After the jump, the end tag itself is selected.
  EXPECT_EQ(Selected(), u"</div>");
  v.MatchTag(false);  // back from the end tag
  EXPECT_EQ(v.CaretPos(), (TextPos{0, 0}));
  v.SetCaretPos({1, 5});  // inside the inner start tag's name: the nearest "<" before
  v.MatchTag(false);
  // In "  <div>inner</div>" the '<' before column 5 is at index 2, and its end tag starts at index
  // 12.
  EXPECT_EQ(v.CaretPos(), (TextPos{1, 12}));
}

TEST_F(NavigationTest, SelectTagTakesWholeLinesWhenTheTagsEndAndBeginThem) {
  SetText({u"<ul>", u"  <li>a</li>", u"  </ul>"});
  CMyEditView& v = Pane();
  v.SetCaretPos({0, 0});
  v.MatchTag(true);
  // The selection runs from the end of "<ul>" to column 0 of the last line. It holds both line
  // breaks and the middle line, but neither tag nor the closing tag's indent.
  EXPECT_EQ(Selected(), u"\r\n  <li>a</li>\r\n");
  EXPECT_EQ(v.CaretPos(), (TextPos{0, 4}));
}

TEST_F(NavigationTest, ALessThanFollowedByABlankIsNoTag) {
  SetText({u"a < b"});
  CMyEditView& v = Pane();
  v.SetCaretPos({0, 2});
  v.MatchTag(false);
  EXPECT_EQ(hp.boxes.Beeps().size(), 1u);
}

TEST_F(NavigationTest, ColumnMarkerStopsWrapRound) {
  // Zero entries set no stop. The stops here are columns 4 and 8, visited in ascending order
  // though listed as 8, 4.
  values.columnMarkers = {8, 4, 0, 0, 0, 0, 0, 0, 0, 0};
  ApplyValues();
  SetText({u"abcdef"});
  CMyEditView& v = Pane();
  v.ColumnMarkerStop(true);
  EXPECT_EQ(v.CaretPos(), (TextPos{0, 4}));
  v.ColumnMarkerStop(true);  // past the line's end: virtual space
  // Column 8 lies past "abcdef" (6 units), so the caret sits at the line's end with 8 - 6 = 2
  // virtual columns.
  EXPECT_EQ(v.CaretPos(), (TextPos{0, 6}));
  EXPECT_EQ(v.VirtualCols(), 2);
  v.ColumnMarkerStop(true);  // after the last marker: the first
  EXPECT_EQ(v.CaretPos(), (TextPos{0, 4}));
  v.ColumnMarkerStop(false);  // before the first: the last
  // Backwards from 4 wraps to 8, which shows again as 2 virtual columns.
  EXPECT_EQ(v.VirtualCols(), 2);
}

TEST_F(NavigationTest, WordMovesUseThreeClassesAndStopAtTheDocumentEnds) {
  SetText({u"foo(bar, baz)  qux", u"next"});
  CMyEditView& v = Pane();
  std::vector<std::int32_t> stops;
  for (int i = 0; i < 8; ++i) {
    v.MoveCaret(cmd::kWordRight);
    // Positions are encoded as line * 100 + column, so 100 is the start of the second line.
    stops.push_back(v.CaretPos().line * 100 + v.CaretPos().column);
  }
  // Trace: "foo" ends at 3, "(" at 4, "bar" at 7, then ", " together to 9, "baz" to 12, ")" with
  // its two trailing blanks to 15, "qux" to 18, and the next move crosses the line break to 100.
  // Each move crosses one run of a class plus any blanks that follow.
  EXPECT_EQ(stops, (std::vector<std::int32_t>{3, 4, 7, 9, 12, 15, 18, 100}));
  v.MoveCaret(cmd::kDocEnd);
  v.MoveCaret(cmd::kWordRight);
  // At the document end a further word move stays put, as does a word move left at the document
  // start.
  EXPECT_EQ(v.CaretPos(), (TextPos{1, 4}));
  v.MoveCaret(cmd::kDocStart);
  v.MoveCaret(cmd::kWordLeft);
  EXPECT_EQ(v.CaretPos(), (TextPos{0, 0}));
}

TEST_F(NavigationTest, AltHomeGoesToTheFirstNonBlankThenToTheRowStart) {
  options.altHome = true;
  SetText({u"    code"});
  CMyEditView& v = Pane();
  // Column 6 is inside "code", whose first non-blank is column 4.
  v.SetCaretPos({0, 6});
  std::vector<std::int32_t> cols;
  for (int i = 0; i < 3; ++i) {
    v.MoveCaret(cmd::kHome);
    cols.push_back(v.CaretPos().column);
  }
  // Repeated Home alternates between the first non-blank and the row start.
  EXPECT_EQ(cols, (std::vector<std::int32_t>{4, 0, 4}));
}

TEST_F(NavigationTest, GoToUrlSelectsAndOpensTheLinkAtTheCaret) {
  SetText({u"see http://example.org/x and mail me@example.org."});
  CMyEditView& v = Pane();
  // Column 10 lies inside the link that starts at column 4.
  v.SetCaretPos({0, 10});
  v.GoToUrl();
  EXPECT_EQ(Selected(), u"http://example.org/x");
  ASSERT_EQ(services.urls.size(), 1u);
  EXPECT_EQ(services.urls[0], "http://example.org/x");
  v.SetCaretPos({0, 40});
  v.GoToUrl();
  EXPECT_EQ(services.urls.back(), "mailto:me@example.org");
  // Column 1 is inside "see", which is no link, so the command beeps.
  v.SetCaretPos({0, 1});
  v.GoToUrl();
  EXPECT_EQ(hp.boxes.Beeps().size(), 1u);
  services.urlStarts = false;
  // When the launch fails, a message box with this id is expected and answered Ok.
  hp.boxes.Expect(20099, Answer::Ok);
  v.SetCaretPos({0, 10});
  v.GoToUrl();
}

TEST_F(NavigationTest, SelectedFileNamesAreRelativeToTheDocumentsFolder) {
  SetText({u"include/a.h  ", u"/etc/hosts", u""});
  session.Doc().SetPathName("/work/project/notes.txt");
  CMyEditView& v = Pane();
  // The selection ends at column 0 of the empty last line, so only the first two lines are read.
  session.Doc().Sel().SetStream({0, 0}, {2, 0});
  v.OpenSelectedFiles();
  // The trailing blanks of "include/a.h  " are dropped and the relative name is joined to the
  // document's folder. The absolute name is kept as written.
  EXPECT_EQ(services.opened, (std::vector<std::string>{"/work/project/include/a.h", "/etc/hosts"}));
}

}  // namespace
}  // namespace kastrell::test
