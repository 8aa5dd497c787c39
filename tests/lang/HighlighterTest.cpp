// The document side of highlighting: states carried after edits, the state at
// a position, painting's display caches, the full recompute with its progress,
// and, on real files, incremental states equal to a full recompute after
// random edits, pastes and undos.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

#include "lang/ScanTestUtil.h"
#include "support/PlatformTest.h"

namespace kastrell::test {
namespace {

// A C-like description with quotes and escapes, line and block comments, case-sensitive words, the
// cpp special mode and number pattern, and two keyword groups. With it, a line inside a block
// comment starts in state 4.
constexpr std::u16string_view kC =
    u"#DELIMITER=~!%^&*()-+=|\\/{}[]:;\"'<>,.?#\n"
    u"#QUOTATION1=\"\n#QUOTATION2='\n#ESCAPE=\\\n#LINECOMMENT=//\n#COMMENTON=/*\n#COMMENTOFF=*/\n"
    u"#CASE=y\n#SPECIAL_STX=cpp\n#NUMBER_PATTERN=cpp\n#KEYWORD\nint\n#KEYWORD\ninclude\n";
// The HTML description that OpenHtml uses together with kJs and kCss.
constexpr std::u16string_view kHtml =
    u"#DELIMITER=,.;:/<>(){}[]\"'=?\n#SPECIAL_STX=html\n#KEYWORD\nscript\nstyle\np\na\n#KEYWORD\nhref\ntype\n";
constexpr std::u16string_view kJs = u"#QUOTATION1=\"\n#QUOTATION2='\n#ESCAPE=\\\n#LINECOMMENT=//\n#COMMENTON=/*\n#COMMENTOFF=*/\n";
constexpr std::u16string_view kCss = u"#DELIMITER=,.;:(){}[]<>\"'\n#COMMENTON=/*\n#COMMENTOFF=*/\n#KEYWORD\ncolor\n";

// The start states a scan from the top gives.
std::vector<std::int32_t> FullStates(const Highlighter& h, const TextBuffer& b) {
  // Scans from the top and feeds each line's end state to the next line, with the scanner the
  // highlighter uses. The incremental states stored in the buffer must equal these.
  std::vector<std::int32_t> states;
  ScanState s = 0;
  for (std::int32_t i = 0; i < b.LineCount(); ++i) {
    states.push_back(std::int32_t(s));
    const LineRecord& r = b.Line(i);
    s = h.UsesHtmlScanner() ? ScanHtmlLineState(h.HtmlScanContext(false), r.text, r.VisibleLength(), 0, s)
                            : ScanLineState(h.OrdinaryContext(false), r.text, r.VisibleLength(), 0, 0, s);
  }
  return states;
}

class HighlighterTest : public PlatformTest {
 protected:
  // Parses the description, fills the document and runs a full recompute, so the stored states
  // start out equal to FullStates.
  void Open(std::u16string_view text, std::u16string_view stx = kC) {
    def_ = MakeSyntax(stx);
    FillDocument(doc, text);
    h.Configure(HighlightSyntaxes{def_.get()});
    h.Recompute();
  }
  void OpenHtml(std::u16string_view text) {
    def_ = MakeSyntax(kHtml);
    js_ = MakeSyntax(kJs);
    css_ = MakeSyntax(kCss);
    FillDocument(doc, text);
    // The HTML syntax fills both of the first two slots, no syntax goes in the fourth, and the CSS
    // syntax takes the fifth.
    h.Configure(HighlightSyntaxes{def_.get(), def_.get(), js_.get(), nullptr, css_.get()});
    h.Recompute();
  }

  CMyEditDoc doc;
  // Declared after doc and before hooks because members are built in that order: the highlighter
  // takes doc's buffer, and ScanHooks connects it to doc's watchers so that edits carry states on.
  Highlighter h{doc.Buffer()};
  ScanHooks hooks{h, doc.Watchers()};
  // The parsed syntaxes are kept here because the highlighter is configured with raw pointers to
  // them.
  std::unique_ptr<SyntaxDef> def_, js_, css_;
};

TEST_F(HighlighterTest, PasteOfManyLinesIsRescannedToItsLastLine) {
  Open(u"a\nb\nc\nd");
  // The first pasted line ends in the state the next line already had; the
  // lines after it still change.
  ASSERT_TRUE(doc.Edits().InsertText({0, 1}, u"\r\n/* x\r\ny", kUndoUser));
  EXPECT_EQ(States(doc.Buffer()), FullStates(h, doc.Buffer()));
  EXPECT_EQ(States(doc.Buffer()), (std::vector<std::int32_t>{0, 0, 4, 4, 4, 4}));
  ASSERT_TRUE(doc.Edits().Undo());
  EXPECT_EQ(States(doc.Buffer()), (std::vector<std::int32_t>{0, 0, 0, 0}));
}

TEST_F(HighlighterTest, TypingRescansOnlyUntilAStoredStateMatches) {
  std::u16string text;
  for (int i = 0; i < 1000; ++i) text += u"int x; // line\n";
  Open(text);
  doc.Buffer().MutableLine(500).scanState = 0x7777;  // a stale state far below stays untouched
  ASSERT_TRUE(doc.Edits().InsertText({0, 0}, u"x", kUndoUser));
  EXPECT_EQ(doc.Buffer().Line(500).scanState, 0x7777);
  EXPECT_EQ(h.PropagateScanStates(0), -1);

  doc.Buffer().MutableLine(500).scanState = 0;
  ASSERT_TRUE(doc.Edits().InsertText({0, 0}, u"/*", kUndoUser));
  EXPECT_EQ(doc.Buffer().Line(1000).scanState, 4);
  // Closing the comment right after brings every state back to 0.
  ASSERT_TRUE(doc.Edits().InsertText({0, 2}, u"*/", kUndoUser));
  EXPECT_EQ(States(doc.Buffer()), std::vector<std::int32_t>(1001, 0));
}

TEST_F(HighlighterTest, StateAtAPosition) {
  Open(u"f(\"a(b\", c); // x(y\n/* (\n*/ 'q'");
  struct Case {
    std::int32_t line, unit;
    bool inside;
  } cases[] = {{0, 1, false}, {0, 4, true}, {0, 8, false}, {0, 17, true}, {0, 999, true},
               {1, 3, true},  {2, 0, true}, {2, 3, false}, {2, 4, true},  {2, 6, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(h.InCommentOrString(c.line, c.unit), c.inside) << c.line << ":" << c.unit;
  }
  // ScanStateAt clamps the unit to the line length.
  EXPECT_EQ(h.ScanStateAt(0, 999), h.ScanStateAt(0, doc.Buffer().LineLength(0)));
  EXPECT_FALSE(h.InEmbeddedBlock(0, 0));  // never for a document not highlighted as HTML
}

TEST_F(HighlighterTest, StateAtInsideEmbeddedBlocks) {
  OpenHtml(u"<p>x</p><script>var s = 'a\nb'; </script> y");
  EXPECT_FALSE(h.InEmbeddedBlock(0, 4));
  EXPECT_TRUE(h.InEmbeddedBlock(0, 20));
  EXPECT_TRUE(h.InCommentOrString(0, 26));
  EXPECT_TRUE(h.InEmbeddedBlock(1, 0));
  EXPECT_FALSE(h.InEmbeddedBlock(1, 17));
}

TEST_F(HighlighterTest, WithoutALoadedSyntaxEverythingIsCode) {
  Open(u"/* x");
  // A syntax with no references counts as not loaded, so the highlighter stops scanning and draws
  // everything in the default colour.
  def_->refCount = 0;
  h.Configure(HighlightSyntaxes{def_.get()});
  EXPECT_FALSE(h.Scanning());
  EXPECT_FALSE(h.InCommentOrString(0, 4));
  RunList runs;
  h.LineRuns(0, runs);
  EXPECT_EQ(Styled(doc.Buffer().LineView(0), runs), "{d}/* x");
}

TEST_F(HighlighterTest, DisabledDrawsEveryLineInTheDefaultColour) {
  Open(u"int x;\n");
  h.SetDisabled(true);
  // When disabled, every line is one default-coloured run and no display cache is built, which -1
  // shows.
  EXPECT_EQ(StyledDocument(h, doc.Buffer()), "{d}int x;\n{d}");
  EXPECT_EQ(h.UpdateDisplayCaches(0, 1), -1);
  EXPECT_EQ(doc.Buffer().Line(0).displayCacheCount, -1);
}

TEST_F(HighlighterTest, DescriptionFileColouring) {
  // Only an empty description is given, in the second slot; the colours come from
  // SetDescriptionFile. Directive names take slot 0 and their values slot 9, lines starting with ;
  // take slot 7, and ^! takes slot 1 while ^^! stays plain.
  auto html = MakeSyntax(u"");
  FillDocument(doc, u"#KEYWORD=Tags\n#DELIMITER ,;\n; note\nfor (^!) ^^! x\nplain");
  h.Configure(HighlightSyntaxes{nullptr, html.get()});
  h.SetDescriptionFile(true);
  EXPECT_EQ(StyledDocument(h, doc.Buffer()),
            "{0}#KEYWORD={9}Tags\n{0}#DELIMITER{9} ,;\n{7}; note\n{d}for ({1}^!{d}) ^^! x\n{d}plain");
}

TEST_F(HighlighterTest, PaintingCachesCompactedRunsAndRepairsTheNextState) {
  Open(u"int a /* b\nint c */ int\nint");
  TextBuffer& b = doc.Buffer();
  b.MutableLine(1).scanState = 0;  // as if the states had not been carried on
  b.MutableLine(2).scanState = 4;
  EXPECT_EQ(h.UpdateDisplayCaches(0, 0), 2);
  EXPECT_EQ(States(b), (std::vector<std::int32_t>{0, 4, 0}));
  const LineRecord& r = b.Line(0);
  ASSERT_EQ(r.displayCacheCount, 3);
  EXPECT_EQ(Styled(b.LineView(0), r.displayCache, r.displayCacheCount), "{0}int {d}a {7}/* b");
  EXPECT_EQ(b.Line(1).displayCacheCount, -1);
  h.UpdateDisplayCaches(1, 2);
  EXPECT_EQ(Styled(b.LineView(1), b.Line(1).displayCache, b.Line(1).displayCacheCount), "{7}int c */ {0}int");
}

// A line longer than kPartialRunsFrom units is coloured only as far as the
// frame reaches, then further as frames reach further, and whole when one
// reaches its end; the colours are always those of the whole scan, and the
// line after it starts in the state the whole line leaves (here inside a
// comment opened at the long line's end).
TEST_F(HighlighterTest, LongLinesAreColouredAsFarAsPaintingReaches) {
  std::u16string longLine;
  while (longLine.size() < std::size_t(3 * kPartialRunsFrom)) longLine += u"int a = \"s\"; /* c */ 17 'q'; ";
  longLine += u"/* open";
  Open(longLine + u"\nint");
  TextBuffer& b = doc.Buffer();
  const std::int32_t n = b.LineLength(0);
  RunList whole;
  h.LineRuns(0, whole);
  auto expectWholeScanColours = [&](const char* when) {
    const LineRecord& r = b.Line(0);
    // CachedRunsEnd is the unit up to which the cache is valid; INT32_MAX means the whole line, so
    // it is capped at n.
    const std::int32_t end = std::min(CachedRunsEnd(r), n);
    ASSERT_GT(end, 0) << when;
    RunList cached(r.displayCache, r.displayCache + r.displayCacheCount);
    EXPECT_EQ(UnitColours(cached, end), UnitColours(whole, end)) << when;
  };
  std::int32_t reach = 10;
  auto update = [&] { return h.UpdateDisplayCaches(0, 1, [&](std::int32_t l) { return l == 0 ? reach : 3; }); };

  EXPECT_EQ(update(), -1);
  const std::int32_t first = CachedRunsEnd(b.Line(0));
  EXPECT_GE(first, kPartialRunsFrom);
  EXPECT_LT(first, kPartialRunsFrom + 100);
  expectWholeScanColours("near the start");
  EXPECT_EQ(Styled(b.LineView(1), b.Line(1).displayCache, b.Line(1).displayCacheCount), "{7}int");

  reach = first - 1;  // covered: nothing is scanned again
  update();
  EXPECT_EQ(CachedRunsEnd(b.Line(0)), first);
  reach = first + 1;  // beyond: scanned at least twice as far
  update();
  // A reach past the cached end at least doubles the covered length.
  EXPECT_GE(CachedRunsEnd(b.Line(0)), 2 * first);
  EXPECT_LT(CachedRunsEnd(b.Line(0)), n);
  expectWholeScanColours("further along");

  reach = n;
  update();
  // INT32_MAX marks a cache that covers the whole line.
  EXPECT_EQ(CachedRunsEnd(b.Line(0)), INT32_MAX);
  expectWholeScanColours("to the end");

  // A change to the line drops its colours; without a reach it is coloured whole.
  ClearDisplayCache(b.MutableLine(0));
  EXPECT_EQ(CachedRunsEnd(b.Line(0)), -1);
  reach = 10;
  update();
  EXPECT_LT(CachedRunsEnd(b.Line(0)), n);
  // With no reach callback the line is coloured whole.
  h.UpdateDisplayCaches(0, 0);
  EXPECT_EQ(CachedRunsEnd(b.Line(0)), INT32_MAX);
}

TEST(ColourRuns, CompactionDropsRepeatedColours) {
  LineRecord rec;
  // Each run is a colour and a starting unit. A run that repeats the colour before it is merged
  // into that run, so the starts 0, 3 and 6 remain.
  RunList runs{{1, 0}, {1, 2}, {2, 3}, {2, 5}, {1, 6}};
  ASSERT_TRUE(StoreRuns(rec, runs));
  ASSERT_EQ(rec.displayCacheCount, 3);
  EXPECT_EQ(rec.displayCache[1].start, 3);
  EXPECT_EQ(rec.displayCache[2].start, 6);
  EXPECT_EQ(CachedRunsEnd(rec), INT32_MAX);
  // Covering only units before 5: the runs from there on are dropped.
  ASSERT_TRUE(StoreRuns(rec, runs, 5));
  ASSERT_EQ(rec.displayCacheCount, 2);
  EXPECT_EQ(rec.displayCache[1].start, 3);
  EXPECT_EQ(CachedRunsEnd(rec), 5);
  // Storing no runs frees the cache: the count becomes -1 and the pointer null.
  ASSERT_TRUE(StoreRuns(rec, {}));
  EXPECT_EQ(rec.displayCacheCount, -1);
  EXPECT_EQ(rec.displayCache, nullptr);
  EXPECT_EQ(CachedRunsEnd(rec), -1);
}

// Records what Recompute reports, so the test can check it.
class RecordingProgress : public ScanProgress {
 public:
  void ShowMessage(std::uint32_t id) override { messages.push_back(id); }
  void ShowPercent(int p) override { percents.push_back(p); }
  std::vector<std::uint32_t> messages;
  std::vector<int> percents;
};

// Progress comes as one message and then a percentage after every 202 lines. The share is rounded,
// so 606 lines of about a thousand gives 61 rather than 60.
TEST_F(HighlighterTest, RecomputeShowsProgressEvery202Lines) {
  std::u16string text;
  for (int i = 0; i < 999; ++i) text += u"x\n";
  Open(text);
  RecordingProgress progress;
  h.Recompute(&progress);
  EXPECT_EQ(progress.messages, std::vector<std::uint32_t>{20127});
  EXPECT_EQ(progress.percents, (std::vector<int>{20, 40, 61, 81}));
}

TEST(PageLanguage, Directives) {
  struct Row {
    std::u16string_view line;
    bool setting, serverJs, clientVbs;
  } rows[] = {
      {u"<%@ LANGUAGE=\"VBScript\" %>", true, false, true},
      {u"<% @ language = JScript %>", false, true, false},
      {u"<%@ Page Language=\"javascript\" %>", false, true, false},
      {u"<%@ Page Language='VB' %>", true, false, true},
      {u"<%@ Page Language=\"C#\" %>", true, true, false},
      {u"<html>", true, true, false},
      {u"<%@ LANGUAGE=\"VBScript\"", false, false, false},
  };
  // VBScript and VB directives clear serverScriptJs and set clientDefaultVbs, while JScript and
  // javascript set serverScriptJs. A C# directive gives the same result as a line with no
  // directive. The directive missing its %>, with the setting off, leaves both flags clear.
  for (const Row& r : rows) {
    PageLanguage p = DetectPageLanguage(r.line, r.setting);
    EXPECT_EQ(p.serverScriptJs, r.serverJs) << Utf16ToUtf8(r.line);
    EXPECT_EQ(p.clientDefaultVbs, r.clientVbs) << Utf16ToUtf8(r.line);
  }
}

// ---- Incremental equals full on real files.

std::u16string ReadText(const std::string& path) {
  // Reads a UTF-8 file and drops every CR so lines end in LF; a missing file gives empty text.
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  std::u16string t = Utf8ToUtf16(ss.str());
  std::u16string out;
  for (char16_t u : t) {
    if (u != u'\r') out += u;
  }
  return out;
}

void RandomEdits(CMyEditDoc& doc, const Highlighter& h, unsigned seed, int edits) {
  // A seeded generator makes each run repeat the same edits. The snippets open and close comments,
  // strings, escapes, script and style blocks and server tags, whose states carry across lines.
  std::mt19937 rng(seed);
  const char16_t* snippets[] = {u"/*", u"*/", u"\"", u"'", u"\\", u"//", u"x", u"\r\n", u"<script>", u"</script>",
                                u"<style>", u"</style>", u"<!--", u"-->", u"=\"", u"<%", u"%>", u">", u"<p a=", u"#"};
  TextBuffer& b = doc.Buffer();
  for (int e = 0; e < edits; ++e) {
    auto pos = [&] {
      // Picks any line, and any unit up to and including its end.
      std::int32_t line = std::int32_t(rng() % std::uint32_t(b.LineCount()));
      return TextPos{line, std::int32_t(rng() % std::uint32_t(b.LineLength(line) + 1))};
    };
    // Two cases in five insert, one deletes, one pastes and one undoes.
    switch (rng() % 5) {
      case 0:
      case 1:
        doc.Edits().InsertText(pos(), snippets[rng() % std::size(snippets)], kUndoUser);
        break;
      case 2: {
        TextPos a = pos(), c = pos();
        // DeleteRange takes its two ends in order.
        if (c < a) std::swap(a, c);
        doc.Edits().DeleteRange(a, c, kUndoUser);
        break;
      }
      case 3: {  // paste of many lines taken from the document itself
        std::int32_t from = std::int32_t(rng() % std::uint32_t(b.LineCount()));
        std::int32_t to = std::min(b.LineCount() - 1, from + std::int32_t(rng() % 40));
        // The copied lines are joined with CRLF line ends, so the paste spans many lines.
        doc.Edits().InsertText(pos(), b.GetTextString({from, 0}, {to, b.LineLength(to)}, LineStyle::Pc, WrapPoints::Joined),
                               kUndoUser);
        break;
      }
      default:
        if (doc.Edits().CanUndo()) doc.Edits().Undo();
        break;
    }
    // After every edit the stored states must match a scan from the top; the seed and the edit
    // index let a failure be replayed.
    ASSERT_EQ(States(b), FullStates(h, b)) << "seed " << seed << ", edit " << e;
    if (e % 25 == 0) {  // the run scan and its state-only twin agree
      RunList runs;
      // LineRuns returns the state at the line's end, which EndState computes without building
      // runs.
      for (std::int32_t i = 0; i < b.LineCount(); ++i) ASSERT_EQ(h.LineRuns(i, runs), h.EndState(i)) << "line " << i;
    }
  }
}

TEST_F(HighlighterTest, IncrementalEqualsFullOnSystemHeaders) {
  std::u16string text;
  for (const char* name : {"/usr/include/stdio.h", "/usr/include/stdlib.h", "/usr/include/string.h"}) {
    text += ReadText(name);
  }
  // The test needs the system headers and is skipped where they are missing.
  if (text.empty()) GTEST_SKIP() << "no system headers";
  Open(text);
  RandomEdits(doc, h, 1234, 150);
}

TEST_F(HighlighterTest, IncrementalEqualsFullOnHtmlPages) {
  std::u16string text = ReadText(std::string(KASTRELL_TEST_DATA_DIR) + "/page.html");
  ASSERT_FALSE(text.empty());
  // The system page may be missing; only page.html from the test data is required.
  text += ReadText("/usr/share/doc/base-passwd/users-and-groups.html");
  OpenHtml(text);
  RandomEdits(doc, h, 99, 200);
}

// A scan left pending after the first lines (a large file shown at once)
// answers every question as a full scan would, through edits before, at and
// after its frontier, and ends equal to a full recompute.
TEST_F(HighlighterTest, APendingScanAnswersAsAFullScanThroughEdits) {
  std::u16string text;
  for (const char* name : {"/usr/include/stdio.h", "/usr/include/stdlib.h"}) text += ReadText(name);
  if (text.empty()) GTEST_SKIP() << "no system headers";
  Open(text);
  std::mt19937 rng(77);
  TextBuffer& b = doc.Buffer();
  const char16_t* snippets[] = {u"/*", u"*/", u"\"", u"x", u"\r\n", u"\r\n/*\r\n"};
  for (int round = 0; round < 40; ++round) {
    // Scans only the first 0 to 199 lines and leaves the rest pending.
    h.RecomputeFirst(std::int32_t(rng() % 200));
    for (int e = 0; e < 10; ++e) {
      const std::int32_t line = std::int32_t(rng() % std::uint32_t(b.LineCount()));
      const TextPos at{line, std::int32_t(rng() % std::uint32_t(b.LineLength(line) + 1))};
      if (rng() % 3 == 0 && line + 3 < b.LineCount()) {
        // Deletes from the chosen position to the start of one of the next three lines, when there
        // are enough lines below it.
        doc.Edits().DeleteRange(at, {line + 1 + std::int32_t(rng() % 3), 0}, kUndoUser);
      } else {
        doc.Edits().InsertText(at, snippets[rng() % std::size(snippets)], kUndoUser);
      }
      // Half the time the pending scan moves on by up to 299 lines, so its frontier shifts between
      // edits.
      if (rng() % 2) h.ContinueScan(std::int32_t(rng() % 300));
      const std::vector<std::int32_t> full = FullStates(h, b);
      const std::int32_t probe = std::int32_t(rng() % std::uint32_t(b.LineCount()));
      // The start state of a random line must already equal the full scan's, even where the
      // pending scan has not reached.
      ASSERT_EQ(std::int32_t(h.ScanStateAt(probe, 0)), full[std::size_t(probe)]) << "round " << round << ", edit " << e;
    }
    // ContinueScan returns true while lines remain to scan.
    while (h.ContinueScan(500)) {
    }
    ASSERT_EQ(States(b), FullStates(h, b)) << "round " << round;
  }
}

}  // namespace
}  // namespace kastrell::test
