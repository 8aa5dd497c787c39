// Find, Replace, Replace All and Mark All on a headless document: results as
// tables of named rows, the edge cases of the search rules and the places
// where the search looks at the real line around the caret or the range.
#include "search/FindReplace.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/Strings.h"
#include "platform/Utf.h"
#include "search/ReplaceAll.h"
#include "support/PlatformTest.h"
#include "text/CMyEditDoc.h"
#include "text/TextBufferTestUtil.h"

namespace kastrell {
namespace {

// Lines from text split at '\n'.
std::vector<std::u16string> SplitLines(std::u16string_view text) {
  std::vector<std::u16string> lines(1);
  for (char16_t u : text) {
    if (u == u'\n') {
      lines.emplace_back();
    } else {
      lines.back() += u;
    }
  }
  return lines;
}

// The document's text with '\n' between lines, as UTF-8 for readable failures.
std::string TextOf(const CMyEditDoc& doc) {
  std::u16string s;
  for (std::int32_t l = 0; l < doc.Buffer().LineCount(); ++l) {
    if (l) s += u'\n';
    s += doc.Buffer().LineView(l);
  }
  return Utf16ToUtf8(s);
}

std::string PosText(TextPos p) { return std::to_string(p.line) + ":" + std::to_string(p.column); }

// What a search left: the selection ("1:2-1:5") or the caret alone ("@1:5").
std::string Where(const CMyEditDoc& doc, TextPos caret) {
  const Selection& s = doc.Sel();
  if (s.IsStream()) return PosText(s.start) + "-" + PosText(s.end) + (s.CaretEnd() == caret ? "" : " caret?");
  return "@" + PosText(caret);
}

// Says stop at its n-th question, and keeps what it was told.
class StoppingProgress final : public SearchProgress {
 public:
  explicit StoppingProgress(int stopAt) : stopAt_(stopAt) {}
  bool Continue(double done) override {
    shares.push_back(done);
    return int(shares.size()) < stopAt_;
  }
  std::vector<double> shares;

 private:
  int stopAt_;
};

class RecordingHooks final : public SearchHooks, public SearchRecorder {
 public:
  SearchProgress* progress = nullptr;
  SearchProgress* Progress() override { return progress; }
  std::u16string delimiters;
  FunctionPatterns functions;
  std::vector<std::string> status;
  std::vector<std::pair<unsigned, std::u16string>> records;
  bool recording = false;

  std::u16string WordDelimiters(const CMyEditDoc&) override { return delimiters; }
  FunctionPatterns DocumentFunctionPatterns(const CMyEditDoc&) override { return functions; }
  void ShowStatus(const std::string& text) override { status.push_back(text); }
  SearchRecorder* Recorder() override { return recording ? this : nullptr; }
  void RecordSearch(unsigned command, std::u16string parameter) override {
    records.emplace_back(command, std::move(parameter));
  }
};

class FindReplaceTest : public test::PlatformTest {
 protected:
  void Load(CMyEditDoc& d, std::u16string_view text) {
    test::Fill(d.Buffer(), SplitLines(text));
    d.Sel().Clear();
  }
  void Load(std::u16string_view text) { Load(doc, text); }
  void Use(std::u16string find, bool regex = false, bool matchCase = true, bool wholeWord = false) {
    settings.findText = std::move(find);
    settings.matchCase = matchCase;
    settings.SetRegex(false);
    settings.SetWholeWord(wholeWord);
    settings.SetRegex(regex);
  }
  SearchReport Down() { return finder.FindFromDialog(doc, caret, SearchDirection::Down); }
  SearchReport Up() { return finder.FindFromDialog(doc, caret, SearchDirection::Up); }
  void ExpectNotFound() { hp.boxes.Expect({ids::kStringNotFound, Answer::Ok, false, Buttons::Ok, Icon::Information, {}}); }
  SearchReport ReplaceAll(ReplaceScope scope = ReplaceScope::Document, std::vector<CMyEditDoc*> open = {},
                          bool shift = false) {
    return finder.ReplaceAll(doc, caret, scope, SearchDirection::Down, open, shift);
  }

  SearchSettings settings;
  RecordingHooks hooks;
  FindReplace finder{settings, hooks};
  CMyEditDoc doc;
  TextPos caret{};
};

// ---------------------------------------------------------------- Replace All

struct ReplaceRow {
  const char* name;
  std::u16string text, find, replace;
  bool regex, matchCase, wholeWord;
  const char* expected;
  std::int64_t count;
};

TEST_F(FindReplaceTest, ReplaceAllTable) {
  const ReplaceRow rows[] = {
      {"every unit", u"aaa", u"a", u"b", false, true, false, "bbb", 3},
      {"matches never overlap", u"aaaa", u"aa", u"b", false, true, false, "bb", 2},
      {"ignoring case", u"Abc aBC abc", u"ABC", u"x", false, false, false, "x x x", 3},
      {"matching case", u"Abc aBC abc", u"abc", u"x", false, true, false, "Abc aBC x", 1},
      {"whole words only", u"int x; print(int)\nint", u"int", u"long", false, true, true,
       "long x; print(long)\nlong", 3},
      {"plain text across a line break", u"a\nb\na\nb", u"a\r\nb", u"X", false, true, false, "X\nX", 2},
      {"plain replacement adds lines", u"abc\nb", u"b", u"1\r\n2", false, true, false, "a1\n2c\n1\n2", 2},
      {"dollar ends every line followed by a break", u"x\ny\nz", u"$", u";", true, true, false, "x;\ny;\nz", 2},
      {"caret begins every line", u"a\nb", u"^", u"> ", true, true, false, "> a\n> b", 2},
      {"empty lines", u"a\n\nb", u"^$", u"E", true, true, false, "a\nE\nb", 1},
      {"empty matches do not count", u"axxb", u"x*", u"Y", true, true, false, "aYb", 1},
      {"tagged expressions", u"k1=v1 k2=v2", u"([a-z0-9]+)=([a-z0-9]+)", u"\\2=\\1", true, true, false,
       "v1=k1 v2=k2", 2},
      {"ampersand is the match", u"ab", u"b", u"[&]", true, true, false, "a[b]", 1},
      {"regex across lines", u"one\ntwo\nthree", u"o\\nt", u"-", true, true, false, "one\ntw-hree", 1},
      {"regex joins lines", u"a,\nb,\nc", u",\\n", u",", true, true, false, "a,b,c", 2},
      {"regex replacement splits lines", u"a;b;c", u";", u"\\n", true, true, false, "a\nb\nc", 2},
      {"dot never matches a line break", u"ab\ncd", u"b.c", u"X", true, true, false, "ab\ncd", 0},
      {"nothing found", u"abc", u"q", u"x", false, true, false, "abc", 0},
  };
  for (const ReplaceRow& row : rows) {
    SCOPED_TRACE(row.name);
    Load(row.text);
    caret = {};
    Use(row.find, row.regex, row.matchCase, row.wholeWord);
    settings.replaceText = row.replace;
    hooks.delimiters = u"(),;";
    SearchReport r = ReplaceAll();
    EXPECT_EQ(r.outcome, SearchOutcome::Done);
    EXPECT_EQ(r.replaced, row.count);
    EXPECT_EQ(TextOf(doc), row.expected);
    // One undo step gives the text back.
    if (row.count > 0) {
      EXPECT_TRUE(doc.Edits().Undo());
      EXPECT_EQ(TextOf(doc), Utf16ToUtf8(row.text));
      EXPECT_FALSE(doc.Edits().CanUndo());
    }
    doc.Edits().ResetHistory();
  }
}

TEST_F(FindReplaceTest, ReplaceAllStatusAndRange) {
  Load(u"a a\na a");
  Use(u"a");
  settings.replaceText = u"b";
  // Without wrap, the document range starts at the caret.
  settings.wrap = false;
  caret = {0, 1};
  EXPECT_EQ(ReplaceAll().replaced, 3);
  EXPECT_EQ(TextOf(doc), "a b\nb b");
  ASSERT_FALSE(hooks.status.empty());
  EXPECT_EQ(hooks.status.back(), FormatString(LoadString(ids::kReplacedCount), {"3"}));
  // With wrap, from the start of the document.
  settings.wrap = true;
  Use(u"b");
  settings.replaceText = u"c";
  EXPECT_EQ(ReplaceAll().replaced, 3);
  EXPECT_EQ(TextOf(doc), "a c\nc c");
}

// Over a document, a selection from before (here the last match) no longer
// fits the changed text: it goes, in every document that changed.
TEST_F(FindReplaceTest, ReplaceAllOverDocumentsDropsTheirOldSelections) {
  CMyEditDoc second;
  Load(u"total x\ntotal");
  Load(second, u"x total");
  Use(u"total");
  settings.replaceText = u"s";
  ASSERT_EQ(Down().outcome, SearchOutcome::Found);
  second.Sel().SetStream({0, 2}, {0, 7});
  EXPECT_EQ(ReplaceAll().replaced, 2);
  EXPECT_TRUE(doc.Sel().Empty());
  EXPECT_EQ(caret, (TextPos{0, 3}));
  Use(u"x");
  settings.replaceText = u"y";
  EXPECT_EQ(ReplaceAll(ReplaceScope::AllDocuments, {&doc, &second}).replaced, 2);
  EXPECT_EQ(TextOf(second), "y total");
  EXPECT_TRUE(second.Sel().Empty());
}

TEST_F(FindReplaceTest, ReplaceAllInAStreamSelectionCoversTheChangedText) {
  Load(u"xa a\na ax\na");
  Use(u"a");
  settings.replaceText = u"bbb";
  doc.Sel().SetStream({0, 1}, {1, 3});
  caret = {1, 3};
  EXPECT_EQ(ReplaceAll(ReplaceScope::Selection).replaced, 4);
  EXPECT_EQ(TextOf(doc), "xbbb bbb\nbbb bbbx\na");
  EXPECT_EQ(Where(doc, caret), "0:1-1:7");
}

TEST_F(FindReplaceTest, ReplaceAllInASelectionSeesTheRealLine) {
  // The selection starts mid-line: "^" does not match there, and a whole
  // word test sees the unit before the selection.
  Load(u"xab ab");
  doc.Sel().SetStream({0, 1}, {0, 6});
  Use(u"^ab", true);
  settings.replaceText = u"Q";
  EXPECT_EQ(ReplaceAll(ReplaceScope::Selection).replaced, 0);
  Use(u"ab", false, true, true);
  EXPECT_EQ(ReplaceAll(ReplaceScope::Selection).replaced, 1);
  EXPECT_EQ(TextOf(doc), "xab Q");
  // A match that would run past the selection's end is not cut to fit.
  Load(u"abc abc");
  doc.Sel().SetStream({0, 0}, {0, 6});
  Use(u"abc");
  EXPECT_EQ(ReplaceAll(ReplaceScope::Selection).replaced, 1);
  EXPECT_EQ(TextOf(doc), "Q abc");
}

TEST_F(FindReplaceTest, ReplaceAllWithoutASelectionOnlyBeeps) {
  Load(u"aaa");
  Use(u"a");
  settings.replaceText = u"b";
  EXPECT_EQ(ReplaceAll(ReplaceScope::Selection).outcome, SearchOutcome::Refused);
  EXPECT_EQ(hp.boxes.Beeps().size(), 1u);
  EXPECT_EQ(TextOf(doc), "aaa");
  EXPECT_FALSE(doc.Edits().CanUndo());
}

TEST_F(FindReplaceTest, ReplaceAllInAColumnSelectionWorksFromTheBottomRow) {
  // Each row separately; the replacement adds a line, which must not move
  // the rows still to do.
  Load(u"a-a-a\na-a-a\na-a-a");
  Selection& s = doc.Sel();
  s.mode = SelectionMode::Column;
  s.firstLine = 0;
  s.lastLine = 2;
  s.ranges = {{1, 4, 0}, {1, 4, 0}, {1, 4, 0}};
  Use(u"-a-");
  settings.replaceText = u"[\r\n]";
  EXPECT_EQ(ReplaceAll(ReplaceScope::Selection).replaced, 3);
  EXPECT_EQ(TextOf(doc), "a[\n]a\na[\n]a\na[\n]a");
  EXPECT_FALSE(doc.Sel().IsColumn());  // the block no longer stands
  EXPECT_TRUE(doc.Edits().Undo());
  EXPECT_EQ(TextOf(doc), "a-a-a\na-a-a\na-a-a");

  // Rows that keep their lines keep the block, widened by what was added.
  s.mode = SelectionMode::Column;
  s.firstLine = 1;
  s.lastLine = 2;
  s.ranges = {{0, 3, 0}, {2, 5, 0}};
  Use(u"a");
  settings.replaceText = u"bb";
  EXPECT_EQ(ReplaceAll(ReplaceScope::Selection).replaced, 4);
  EXPECT_EQ(TextOf(doc), "a-a-a\nbb-bb-a\na-bb-bb");
  ASSERT_TRUE(doc.Sel().IsColumn());
  EXPECT_EQ(doc.Sel().ranges[0], (ColumnRange{0, 5, 0}));
  EXPECT_EQ(doc.Sel().ranges[1], (ColumnRange{2, 7, 0}));
}

TEST_F(FindReplaceTest, ReplaceAllInAllOpenDocumentsSkipsReadOnlyOnes) {
  CMyEditDoc second, locked;
  Load(u"a b a");
  Load(second, u"a\na");
  Load(locked, u"a");
  locked.readOnly = true;
  Use(u"a");
  settings.replaceText = u"c";
  caret = {0, 2};
  settings.wrap = false;  // the current document from the caret, the others whole
  SearchReport r = ReplaceAll(ReplaceScope::AllDocuments, {&doc, &second, &locked});
  EXPECT_EQ(r.replaced, 3);
  EXPECT_EQ(r.skippedReadOnly, 1);
  EXPECT_EQ(TextOf(doc), "a b c");
  EXPECT_EQ(TextOf(second), "c\nc");
  EXPECT_EQ(TextOf(locked), "a");
  EXPECT_EQ(hooks.status.back(), FormatString(LoadString(ids::kReplacedSkippedReadOnly), {"3", "1"}));
  // One undo step per document.
  EXPECT_TRUE(second.Edits().Undo());
  EXPECT_EQ(TextOf(second), "a\na");
  EXPECT_FALSE(second.Edits().CanUndo());
}

TEST_F(FindReplaceTest, ReadOnlyDocumentsRefuseReplace) {
  Load(u"abc");
  doc.readOnly = true;
  Use(u"b");
  settings.replaceText = u"x";
  hp.boxes.Expect(ids::kReadOnlyDocument, Answer::Ok);
  EXPECT_EQ(ReplaceAll().outcome, SearchOutcome::Refused);
  hp.boxes.Expect(ids::kReadOnlyDocument, Answer::Ok);
  EXPECT_EQ(finder.Replace(doc, caret, SearchDirection::Down).outcome, SearchOutcome::Refused);
  EXPECT_EQ(TextOf(doc), "abc");
}

TEST_F(FindReplaceTest, ShiftReplaceAllAsksAboutUndo) {
  Load(u"one\ntwo");
  ASSERT_TRUE(doc.Edits().InsertText({0, 0}, u"x", kUndoUser));  // an older step
  Use(u"o");
  settings.replaceText = u"0";
  // No: replaced with undo.
  hp.boxes.Expect({ids::kDisableUndoQuestion, Answer::No, false, Buttons::YesNo, {}, {}});
  EXPECT_EQ(ReplaceAll(ReplaceScope::Document, {}, true).replaced, 2);
  EXPECT_TRUE(doc.Edits().Undo());
  EXPECT_EQ(TextOf(doc), "xone\ntwo");
  // Yes: no undo records, and no older step either, since none fits the new
  // text; the document stays modified.
  hp.boxes.Expect({ids::kDisableUndoQuestion, Answer::Yes, false, Buttons::YesNo, {}, {}});
  EXPECT_EQ(ReplaceAll(ReplaceScope::Document, {}, true).replaced, 2);
  EXPECT_EQ(TextOf(doc), "x0ne\ntw0");
  EXPECT_FALSE(doc.Edits().CanUndo());
  EXPECT_FALSE(doc.Edits().CanRedo());
  EXPECT_TRUE(doc.IsModified());
}

TEST_F(FindReplaceTest, TooComplexChangesAndMarksNothing) {
  // A pattern that tries every start of a long run of letters costs the
  // square of its length: the operation's budget runs out in the long line.
  Load(u"ab\n" + std::u16string(20000, u'a') + u"\nab");
  Use(u"[a-z]+q|b", true);
  settings.replaceText = u"X";
  hp.boxes.Expect(ids::kRegexTooComplex, Answer::Ok);
  EXPECT_EQ(ReplaceAll().outcome, SearchOutcome::Failed);
  EXPECT_EQ(doc.Buffer().LineView(0), u"ab");
  EXPECT_FALSE(doc.Edits().CanUndo());
  hp.boxes.Expect(ids::kRegexTooComplex, Answer::Ok);
  EXPECT_EQ(finder.MarkAll(doc).outcome, SearchOutcome::Failed);
  EXPECT_EQ(doc.Buffer().MarkedLineCount(), 0);
}

// A pattern that does not compile finds nothing: every request says so with
// message 20000 and the reason after it, and changes nothing.
TEST_F(FindReplaceTest, BadPatternSaysWhyAndChangesNothing) {
  Load(u"a(b\nawb");
  Use(u"a\\wb", true);  // "\w" is a class; "\q" below is no escape at all
  caret = {};
  EXPECT_EQ(Down().outcome, SearchOutcome::Found) << "the class escape \\w finds a word unit";
  EXPECT_EQ(Where(doc, caret), "1:0-1:3");
  Use(u"a(\\qb", true);
  settings.replaceText = u"x";
  const ExpectedBox why{ids::kStringNotFound, Answer::Ok, false, Buttons::Ok, Icon::Information,
                        "\n\n" + RegexErrorText(RegexError{RegexErrorKind::UnknownEscape, 2, u"\\q"})};
  hp.boxes.Expect(why);
  EXPECT_EQ(Down().outcome, SearchOutcome::NotFound);
  hp.boxes.Expect(why);
  EXPECT_EQ(ReplaceAll().outcome, SearchOutcome::NotFound);
  hp.boxes.Expect(why);
  EXPECT_EQ(finder.MarkAll(doc).outcome, SearchOutcome::NotFound);
  EXPECT_EQ(TextOf(doc), "a(b\nawb");
  EXPECT_FALSE(doc.Edits().CanUndo());
  EXPECT_EQ(doc.Buffer().MarkedLineCount(), 0);
  // The reason names the place and the escape.
  const std::string reason = RegexErrorText(RegexError{RegexErrorKind::UnknownEscape, 2, u"\\q"});
  EXPECT_NE(reason.find("\\q"), std::string::npos) << reason;
  EXPECT_NE(reason.find('3'), std::string::npos) << reason;
}

TEST_F(FindReplaceTest, ReplaceAllIsOneUndoStepAndRedoes) {
  std::u16string text;
  for (int i = 0; i < 3000; ++i) text += u"size_t n = sizeof(x);\n";
  Load(text);
  Use(u"size");
  settings.replaceText = u"LENGTH";
  EXPECT_EQ(ReplaceAll().replaced, 6000);
  const std::string replaced = TextOf(doc);
  EXPECT_EQ(doc.Buffer().LineView(2999), u"LENGTH_t n = LENGTHof(x);");
  EXPECT_EQ(doc.Edits().StepCount(HistoryList::Undo), 1);
  EXPECT_TRUE(doc.Edits().Undo());
  EXPECT_EQ(TextOf(doc), Utf16ToUtf8(text));
  EXPECT_FALSE(doc.IsModified());
  EXPECT_TRUE(doc.Edits().Redo());
  EXPECT_EQ(TextOf(doc), replaced);
}

// ---------------------------------------------------------------- Find

struct FindRow {
  const char* name;
  std::u16string text, find;
  bool regex, wholeWord, wrap;
  SearchDirection direction;
  TextPos caret;
  const char* expected;  // Where() after the search, or "none" (message 20000)
};

TEST_F(FindReplaceTest, FindTable) {
  const SearchDirection down = SearchDirection::Down, up = SearchDirection::Up;
  const FindRow rows[] = {
      {"down from the caret", u"ab ab", u"ab", false, false, false, down, {0, 1}, "0:3-0:5"},
      {"up from the caret", u"ab ab", u"ab", false, false, false, up, {0, 4}, "0:0-0:2"},
      {"up finds a match that ends at the caret", u"ab ab", u"ab", false, false, false, up, {0, 5}, "0:3-0:5"},
      {"up keeps the last match that ends in time", u"abc abc", u"abc", false, false, false, up, {0, 6},
       "0:0-0:3"},
      {"without wrap nothing after the last match", u"ab\nx", u"ab", false, false, false, down, {0, 2}, "none"},
      {"with wrap from the start", u"ab\nx", u"ab", false, false, true, down, {0, 2}, "0:0-0:2"},
      {"with wrap from the end upwards", u"x\nab", u"ab", false, false, true, up, {0, 0}, "1:0-1:2"},
      {"wrap finds a match around the caret", u"hello", u"hello", false, false, true, down, {0, 2}, "0:0-0:5"},
      {"whole word is not inside a word", u"print int", u"int", false, true, false, down, {0, 0}, "0:6-0:9"},
      {"whole word after a delimiter", u"f(int)", u"int", false, true, false, down, {0, 0}, "0:2-0:5"},
      {"whole word sees the unit before the caret", u"xint int", u"int", false, true, false, down, {0, 1},
       "0:5-0:8"},
      {"caret anchor is not the caret", u"aab\nab", u"^ab", true, false, false, down, {0, 1}, "1:0-1:2"},
      {"dollar sees the rest of the line upwards", u"ab abx", u"ab$", true, false, false, up, {0, 5}, "none"},
      {"plain text over a line break", u"xa\nby", u"a\r\nb", false, false, false, down, {0, 0}, "0:1-1:1"},
      {"regex over many lines", u"a\nb\nc\nd", u"b\\nc\\nd", true, false, false, down, {0, 0}, "1:0-3:1"},
      {"regex over lines upwards", u"a\nb\nc\nd", u"a\\nb", true, false, false, up, {3, 1}, "0:0-1:1"},
      {"a line end only moves the caret", u"ab\ncd", u"$", true, false, false, down, {0, 0}, "@0:2"},
      {"an empty match moves the caret", u"ab\ncd", u"^", true, false, false, down, {0, 1}, "@1:0"},
      {"a bad pattern finds nothing", u"a(", u"a(", true, false, false, down, {0, 0}, "none"},
  };
  for (const FindRow& row : rows) {
    SCOPED_TRACE(row.name);
    Load(row.text);
    caret = row.caret;
    Use(row.find, row.regex, true, row.wholeWord);
    settings.wrap = row.wrap;
    hooks.delimiters = u"()";
    finder.Forget(doc);
    if (std::string(row.expected) == "none") ExpectNotFound();
    SearchReport r = finder.FindFromDialog(doc, caret, row.direction);
    if (std::string(row.expected) == "none") {
      EXPECT_EQ(r.outcome, SearchOutcome::NotFound);
    } else {
      EXPECT_EQ(r.outcome, SearchOutcome::Found);
      EXPECT_EQ(Where(doc, caret), row.expected);
    }
    for (const std::string& f : hp.boxes.Failures()) ADD_FAILURE() << f;
    hp.boxes.Clear();
  }
}

TEST_F(FindReplaceTest, RepeatedSearchesGoOnAfterThePreviousMatch) {
  Load(u"aaaa\naa");
  Use(u"aa");
  settings.wrap = true;
  std::vector<std::string> seen;
  for (int i = 0; i < 4; ++i) {
    Down();
    seen.push_back(Where(doc, caret));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"0:0-0:2", "0:2-0:4", "1:0-1:2", "0:0-0:2"}));
  // The last one wrapped: the status bar says so; the others cleared it.
  EXPECT_EQ(hooks.status.back(), std::string(LoadString(ids::kSearchWrapped)));
  EXPECT_EQ(hooks.status[0], "");
  // Upwards from a match's selection starts before it.
  caret = {1, 2};
  doc.Sel().Clear();
  finder.Forget(doc);
  std::vector<std::string> back;
  for (int i = 0; i < 3; ++i) {
    Up();
    back.push_back(Where(doc, caret));
  }
  EXPECT_EQ(back, (std::vector<std::string>{"1:0-1:2", "0:2-0:4", "0:0-0:2"}));
}

TEST_F(FindReplaceTest, EmptyMatchesStepOn) {
  Load(u"ab\ncd\nef");
  Use(u"^", true);
  settings.wrap = true;
  caret = {0, 1};
  std::vector<std::string> seen;
  for (int i = 0; i < 4; ++i) {
    Down();
    seen.push_back(Where(doc, caret));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"@1:0", "@2:0", "@0:0", "@1:0"}));
  Use(u"$", true);
  caret = {0, 0};
  seen.clear();
  for (int i = 0; i < 3; ++i) {
    Down();
    seen.push_back(Where(doc, caret));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"@0:2", "@1:2", "@0:2"}));
  seen.clear();
  for (int i = 0; i < 2; ++i) {
    Up();
    seen.push_back(Where(doc, caret));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"@1:2", "@0:2"}));
}

TEST_F(FindReplaceTest, EmptyFindTextDoesNothing) {
  Load(u"abc");
  Use(u"");
  EXPECT_EQ(Down().outcome, SearchOutcome::NoText);
  EXPECT_EQ(ReplaceAll().outcome, SearchOutcome::NoText);
  EXPECT_EQ(finder.MarkAll(doc).outcome, SearchOutcome::NoText);
  EXPECT_EQ(finder.RepeatSearch(doc, caret, SearchDirection::Down).outcome, SearchOutcome::OpenDialog);
}

// ---------------------------------------------------------------- Replace

TEST_F(FindReplaceTest, ReplaceReplacesTheMatchAndFindsTheNext) {
  Load(u"a1 a2 a3");
  Use(u"a");
  settings.replaceText = u"bb";
  // No match selected yet: Replace only finds.
  SearchReport r = finder.Replace(doc, caret, SearchDirection::Down);
  EXPECT_EQ(r.replaced, 0);
  EXPECT_EQ(Where(doc, caret), "0:0-0:1");
  r = finder.Replace(doc, caret, SearchDirection::Down);
  EXPECT_EQ(r.replaced, 1);
  EXPECT_EQ(TextOf(doc), "bb1 a2 a3");
  EXPECT_EQ(Where(doc, caret), "0:4-0:5");
  // Upwards: the next search starts before the replaced text.
  caret = {0, 8};
  doc.Sel().SetStream({0, 7}, {0, 8});
  r = finder.Replace(doc, caret, SearchDirection::Up);
  EXPECT_EQ(TextOf(doc), "bb1 a2 bb3");
  EXPECT_EQ(Where(doc, caret), "0:4-0:5");
  // The last one: replaced, then nothing more.
  ExpectNotFound();
  settings.wrap = false;
  r = finder.Replace(doc, caret, SearchDirection::Up);
  EXPECT_EQ(r.replaced, 1);
  EXPECT_EQ(r.outcome, SearchOutcome::NotFound);
  EXPECT_EQ(TextOf(doc), "bb1 bb2 bb3");
}

TEST_F(FindReplaceTest, ReplaceUsesTheCapturesOfTheSelectedMatch) {
  Load(u"k1=v1 k2=v2");
  Use(u"([a-z0-9]+)=([a-z0-9]+)", true);
  settings.replaceText = u"\\2=\\1";
  Down();  // selects k1=v1; the program holds its captures
  ASSERT_EQ(Where(doc, caret), "0:0-0:5");
  // The user selects the other pair by hand.
  doc.Sel().SetStream({0, 6}, {0, 11});
  caret = {0, 11};
  settings.wrap = false;
  ExpectNotFound();
  finder.Replace(doc, caret, SearchDirection::Down);
  EXPECT_EQ(TextOf(doc), "k1=v1 v2=k2");
}

TEST_F(FindReplaceTest, ReplaceOfALineEndMatch) {
  Load(u"a\nb\nc");
  Use(u"$", true);
  settings.replaceText = u";";
  settings.wrap = false;
  Down();
  ASSERT_EQ(Where(doc, caret), "@0:1");
  finder.Replace(doc, caret, SearchDirection::Down);
  EXPECT_EQ(TextOf(doc), "a;\nb\nc");
  EXPECT_EQ(Where(doc, caret), "@1:1");
  ExpectNotFound();
  finder.Replace(doc, caret, SearchDirection::Down);
  EXPECT_EQ(TextOf(doc), "a;\nb;\nc");
}

TEST_F(FindReplaceTest, ReplaceOfEmptyMatches) {
  Load(u"a\nb");
  Use(u"^", true);
  settings.replaceText = u"> ";
  settings.wrap = false;
  Down();
  EXPECT_EQ(finder.Replace(doc, caret, SearchDirection::Down).replaced, 1);
  EXPECT_EQ(Where(doc, caret), "@1:0");
  ExpectNotFound();
  finder.Replace(doc, caret, SearchDirection::Down);
  EXPECT_EQ(TextOf(doc), "> a\n> b");
  // Replacing an empty match with nothing cannot find it again and again.
  Load(u"a\nb");
  settings.replaceText = u"";
  caret = {0, 0};
  finder.Forget(doc);
  Down();
  finder.Replace(doc, caret, SearchDirection::Down);
  EXPECT_EQ(Where(doc, caret), "@1:0");
  ExpectNotFound();
  finder.Replace(doc, caret, SearchDirection::Down);
  EXPECT_EQ(TextOf(doc), "a\nb");
}

// ---------------------------------------------------------------- Mark All

TEST_F(FindReplaceTest, MarkAllMarksEveryLineOfEveryMatch) {
  Load(u"x\nab\ncx\nd\nx");
  Use(u"b\\nc", true);
  EXPECT_EQ(finder.MarkAll(doc).markedLines, 2);
  EXPECT_TRUE(doc.Buffer().IsMarked(1));
  EXPECT_TRUE(doc.Buffer().IsMarked(2));
  EXPECT_FALSE(doc.Buffer().IsMarked(3));
  // A line-end match marks its own line only; marked lines stay marked.
  Use(u"d$", true);
  EXPECT_EQ(finder.MarkAll(doc).markedLines, 1);
  EXPECT_EQ(doc.Buffer().MarkedLineCount(), 3);
  EXPECT_FALSE(doc.Buffer().IsMarked(4));
  Use(u"q");
  ExpectNotFound();
  EXPECT_EQ(finder.MarkAll(doc).outcome, SearchOutcome::NotFound);
}

TEST_F(FindReplaceTest, MarksAreFoundAfterLinesWereAdded) {
  // Enter leaves a gap in the line array: marks must follow the lines.
  Load(u"a\nb\nc\nd");
  ASSERT_TRUE(doc.Edits().InsertText({0, 1}, u"\r\n", kUndoUser));
  Use(u"d");
  EXPECT_EQ(finder.MarkAll(doc).markedLines, 1);
  EXPECT_TRUE(doc.Buffer().IsMarked(4));
  EXPECT_FALSE(doc.Buffer().IsMarked(1));
  EXPECT_EQ(doc.MarkedLines(), (std::vector<std::int32_t>{4}));
}

// ---------------------------------------------------------------- word and function commands

TEST_F(FindReplaceTest, WordAtTheCaret) {
  Load(u"foo bar foo");
  caret = {0, 1};
  settings.wrap = true;
  SearchReport r = finder.FindWordAtCaret(doc, caret, SearchDirection::Down);
  EXPECT_EQ(r.outcome, SearchOutcome::Found);
  EXPECT_EQ(settings.findText, u"foo");
  EXPECT_EQ(Where(doc, caret), "0:8-0:11");
  // The word that ends at the caret, upwards.
  caret = {0, 11};
  doc.Sel().Clear();
  finder.FindWordAtCaret(doc, caret, SearchDirection::Up);
  EXPECT_EQ(Where(doc, caret), "0:0-0:3");
  // With the regular-expression box checked the word is found as written.
  Load(u"a*b x a*b");
  settings.SetRegex(true);
  caret = {0, 0};
  finder.FindWordAtCaret(doc, caret, SearchDirection::Down);
  EXPECT_EQ(settings.findText, u"a\\*b");
  EXPECT_EQ(Where(doc, caret), "0:6-0:9");
  // A selection on one line is the text; the selection is collapsed first.
  Load(u"one two one two");
  settings.SetRegex(false);
  doc.Sel().SetStream({0, 4}, {0, 7});
  caret = {0, 7};
  finder.FindWordAtCaret(doc, caret, SearchDirection::Down);
  EXPECT_EQ(Where(doc, caret), "0:12-0:15");
  // Nothing at the caret: the information beep.
  Load(u"a  b");
  caret = {0, 2};
  EXPECT_EQ(finder.FindWordAtCaret(doc, caret, SearchDirection::Down).outcome, SearchOutcome::NoText);
  EXPECT_EQ(hp.boxes.Beeps().size(), 1u);
}

TEST_F(FindReplaceTest, FunctionCommandsUseThePatternsAndRestoreTheSettings) {
  Load(u"int main(void) {\n}\nint f(void);\nstatic void g(int x) {\n}");
  hooks.functions = {u"^[a-z ]+\\([^;]*$", u"^static"};
  Use(u"user text", false, false, true);
  caret = {0, 0};
  SearchReport r = finder.FindFunction(doc, caret, SearchDirection::Down);
  EXPECT_EQ(r.outcome, SearchOutcome::Found);
  EXPECT_EQ(Where(doc, caret), "0:0-0:16");
  finder.FindFunction(doc, caret, SearchDirection::Down);
  EXPECT_EQ(Where(doc, caret), "3:0-3:22");
  EXPECT_EQ(settings.findText, u"user text");
  EXPECT_FALSE(settings.regex);
  EXPECT_TRUE(settings.WholeWord());
  // The second pattern when the first finds nothing.
  hooks.functions = {u"^nothing", u"^static"};
  caret = {0, 0};
  doc.Sel().Clear();
  finder.FindFunction(doc, caret, SearchDirection::Down);
  EXPECT_EQ(Where(doc, caret), "3:0-3:6");
  // Neither: the beep, no message.
  hooks.functions = {u"^nothing", u""};
  settings.wrap = false;
  EXPECT_EQ(finder.FindFunction(doc, caret, SearchDirection::Down).outcome, SearchOutcome::NotFound);
  EXPECT_EQ(hp.boxes.Beeps().size(), 1u);
}

// ---------------------------------------------------------------- recording

TEST_F(FindReplaceTest, SearchesAreRecorded) {
  Load(u"ab");
  hooks.recording = true;
  Use(u"ab", false, true, true);
  settings.wrap = true;
  Down();
  settings.replaceText = u"xyz";
  ReplaceAll(ReplaceScope::Selection);  // no selection: a beep, but recorded first, as it runs
  ASSERT_EQ(hooks.records.size(), 2u);
  EXPECT_EQ(hooks.records[0].first, kCmdFind);
  EXPECT_EQ(hooks.records[0].second, u"1101100000002ab");
  EXPECT_EQ(hooks.records[1].first, kCmdReplace);
  EXPECT_EQ(hooks.records[1].second, u"1101120000000200000003abxyz");
}

TEST(SearchRecordingTest, ParametersReadBack) {
  SearchSettings s;
  s.findText = u"a\r\nb";
  s.replaceText = u"\\1";
  s.matchCase = true;
  s.SetRegex(true);
  s.wrap = false;
  std::optional<SearchRecord> r = ParseReplaceAllRecord(ReplaceAllRecordParameter(s, SearchDirection::Up,
                                                                                  ReplaceScope::AllDocuments));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->settings.findText, s.findText);
  EXPECT_EQ(r->settings.replaceText, s.replaceText);
  EXPECT_TRUE(r->settings.matchCase && r->settings.regex && !r->settings.wrap);
  EXPECT_EQ(r->direction, SearchDirection::Up);
  EXPECT_EQ(r->scope, ReplaceScope::AllDocuments);
  std::optional<SearchRecord> f = ParseFindRecord(u"0100100000003xyz");
  ASSERT_TRUE(f);
  EXPECT_TRUE(f->settings.WholeWord());
  EXPECT_EQ(f->settings.findText, u"xyz");

  const std::u16string_view bad[] = {
      u"",                           // nothing
      u"0100100000004xyz",           // the length runs past the text
      u"0100100000002xyz",           // text left over
      u"2100100000003xyz",           // not a digit 0 or 1
      u"01001000000g3xyz",           // not hex
      u"0100100003xyz",              // a short length
  };
  for (std::u16string_view b : bad) EXPECT_FALSE(ParseFindRecord(b)) << Utf16ToUtf8(b);
  EXPECT_FALSE(ParseReplaceAllRecord(u"010013000000010000001ab"));  // scope 3
  EXPECT_FALSE(ParseReplaceAllRecord(u"010010000000030000001ab"));  // lengths past the texts
}

TEST(SearchTextTest, LineBreaksOfMultiLineFieldsBecomeCrLf) {
  EXPECT_EQ(NormalizeLineBreaks(u"a\nb\rc\r\nd\u2029e\u2028f"), u"a\r\nb\r\nc\r\nd\r\ne\r\nf");
  EXPECT_EQ(EscapeRegex(u"a.b*(c)\\"), u"a\\.b\\*\\(c\\)\\\\");
  // "{" could begin a count; "\{" is always the unit itself.
  EXPECT_EQ(EscapeRegex(u"x{2}"), u"x\\{2}");
  RegexProgram prog;
  EXPECT_TRUE(RegexFind(prog, u"a xx{2} b", 0, EscapeRegex(u"x{2}"), true, true).found());
}

TEST(SearchSettingsTest, RegularExpressionsClearWholeWordUntilUnchecked) {
  SearchSettings s;
  s.SetWholeWord(true);
  s.SetRegex(true);
  EXPECT_FALSE(s.WholeWord());
  s.SetWholeWord(false);  // the box is disabled: no change
  s.SetRegex(false);
  EXPECT_TRUE(s.WholeWord());
}

// ---------------------------------------------------------------- stopping

// A search stopped by its progress changes nothing and says so in the status
// bar, whatever it was: a find, Replace All, Mark All, plain text or a
// regular expression, many lines or one long line.
TEST_F(FindReplaceTest, AStoppedSearchChangesNothing) {
  std::u16string many;
  // Four windows of lines; the searches ask between windows, every 4,096
  // lines of a plain search and every 4,096 start positions of a pattern.
  for (int i = 0; i < 60000; ++i) many += u"line of text\n";
  const std::u16string longLine(300000, u'a');
  struct Case {
    const char* name;
    std::u16string text;
    std::u16string find;
    bool regex;
    int command;  // 0 find, 1 Replace All, 2 Mark All
  };
  const std::vector<Case> cases = {
      {"find, plain text, many lines", many, u"absent", false, 0},
      {"find, regular expression, many lines", many, u"ab+sent", true, 0},
      {"Replace All, regular expression, many lines", many, u"t", true, 1},
      {"Replace All, one long line", longLine, u"a(x)?", true, 1},
      {"Mark All, plain text", many, u"text", false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Load(c.text);
    doc.SetModified(false);
    caret = {};
    Use(c.find, c.regex);
    settings.replaceText = u"X";
    StoppingProgress progress(3);
    hooks.progress = &progress;
    hooks.status.clear();
    SearchReport r = c.command == 0 ? Down() : c.command == 1 ? ReplaceAll() : finder.MarkAll(doc);
    EXPECT_EQ(r.outcome, SearchOutcome::Stopped);
    EXPECT_EQ(progress.shares.size(), 3u);
    EXPECT_TRUE(std::is_sorted(progress.shares.begin(), progress.shares.end()));
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(doc.Buffer().MarkedLineCount(), 0);
    EXPECT_EQ(Utf16ToUtf8(doc.Buffer().LineView(0)), Utf16ToUtf8(SplitLines(c.text)[0]));
    ASSERT_FALSE(hooks.status.empty());
    EXPECT_EQ(hooks.status.back(), std::string(LoadString(ids::kSearchStopped)));
  }
  // Going on to the end, the same Replace All reports its shares up to the end.
  Load(many);
  Use(u"t", true);
  StoppingProgress never(1 << 30);
  hooks.progress = &never;
  EXPECT_EQ(ReplaceAll().outcome, SearchOutcome::Done);
  ASSERT_FALSE(never.shares.empty());
  EXPECT_LE(never.shares.back(), 1.0);
  EXPECT_GE(never.shares.back(), 0.5);
  hooks.progress = nullptr;
}

}  // namespace
}  // namespace kastrell
