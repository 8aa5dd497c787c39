// Code folding: the header rule, collapsing and expanding, the level and
// caret commands, folding on and off, the upkeep after edits, and a model
// test of random edits and fold commands against a recompute of everything
// the folds imply (headers, hidden lines, rows).
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/Strings.h"
#include "support/PlatformTest.h"
#include "text/EditTestUtil.h"
#include "text/Folding.h"

namespace kastrell {
namespace {

using test::Fill;
using Text = std::vector<std::u16string>;
using Folds = std::vector<std::int32_t>;

Folds FoldsOf(const TextBuffer& b) {
  Folds out;
  for (std::int32_t l = 0; l < b.LineCount(); ++l) out.push_back(b.Line(l).fold);
  return out;
}

// Records each line once per run of adjacent rows, so a wrapped line with several rows counts
// once. Lines without rows (the hidden ones) are absent from the result.
std::vector<std::int32_t> ShownLines(const TextBuffer& b) {
  std::vector<std::int32_t> out;
  for (std::int32_t i = 0; i < b.Rows().Size(); ++i)
    if (out.empty() || out.back() != b.Rows()[i].line) out.push_back(b.Rows()[i].line);
  return out;
}

// The header rule, written out plainly: -1 when the next non-blank line is
// indented deeper (tabs to the next multiple of the tab size).
std::int64_t IndentOf(const TextBuffer& b, std::int32_t line, bool& blank) {
  // A space adds one and a tab jumps to the next multiple of the tab size. At tab size 4, "  \t"
  // goes 1, 2, then 2 - 2 + 4 = 4. If no other character is met, blank stays true and the width
  // covers the whole line.
  std::int64_t w = 0;
  blank = true;
  for (char16_t c : b.LineView(line)) {
    if (c == u' ') {
      w += 1;
    } else if (c == u'\t') {
      // At tab size 4 with w = 5, this gives 5 - 1 + 4 = 8, the next stop.
      w = w - w % b.TabSize() + b.TabSize();
    } else {
      blank = false;
      break;
    }
  }
  return w;
}

std::int32_t RuleFold(const TextBuffer& b, std::int32_t line) {
  bool blank;
  std::int64_t w = IndentOf(b, line, blank);
  if (blank) return 0;
  for (std::int32_t next = line + 1; next < b.LineCount(); ++next) {
    std::int64_t v = IndentOf(b, next, blank);
    if (!blank) return v > w ? -1 : 0;
  }
  return 0;
}

// Everything the fold fields imply holds: collapsed headers are shown and
// hide the lines after them (flattened, flagged hidden, without rows); every
// other shown line follows the header rule; the rows are a fresh layout.
void ExpectConsistent(const CMyEditDoc& doc) {
  // With folding off, every line must carry zeros in both fields. With folding on, the lines are
  // walked once, top to bottom.
  const TextBuffer& b = doc.Buffer();
  if (!doc.Folds().Active()) {
    for (std::int32_t l = 0; l < b.LineCount(); ++l) {
      ASSERT_EQ(b.Line(l).fold, 0) << "line " << l << " with folding off";
      ASSERT_EQ(b.Line(l).hidden, 0) << "line " << l << " with folding off";
    }
    return;
  }
  // The last line covered by the nearest collapsed header seen so far; -1 means none yet. Hidden
  // lines must have fold 0, so a fold inside a collapsed one can never stretch this range.
  std::int32_t hiddenUntil = -1;
  for (std::int32_t l = 0; l < b.LineCount(); ++l) {
    const LineRecord& rec = b.Line(l);
    const bool hidden = l <= hiddenUntil;
    ASSERT_EQ(bool(rec.hidden), hidden) << "hidden flag of line " << l;
    if (hidden) {
      ASSERT_EQ(rec.fold, 0) << "hidden line " << l;
    } else if (rec.fold > 0) {
      // A collapsed fold must end inside the text. The sum is widened to 64 bits so a huge count
      // cannot overflow before the comparison.
      ASSERT_LT(std::int64_t(l) + rec.fold, b.LineCount()) << "collapsed header " << l;
      hiddenUntil = l + rec.fold;
    } else {
      // Shown lines that are not collapsed must match the plain rule. This is what checks the
      // incremental header upkeep after edits, tab changes and expands.
      ASSERT_EQ(rec.fold, RuleFold(b, l)) << "header state of line " << l;
    }
  }
  // The row table must equal a layout built from scratch, so rows left stale by a fold change or
  // an edit fail here.
  ASSERT_EQ(test::RowsOf(b), test::FreshRows(b));
}

// Counts the FoldsChanged reports and keeps the last one.
struct FoldReports : DocWatcher {
  // Only FoldsChanged is counted. Edits report through another callback, which the hidden-line
  // edit test relies on when it expects a count of 0.
  void FoldsChanged(CMyEditDoc&, const ChangeReport& r) override {
    ++count;
    last = r;
  }
  int count = 0;
  ChangeReport last;
};

class FoldingTest : public test::PlatformTest {
 protected:
  FoldingTest() {
    // The layout hooks are registered in layout order and the counter in painting order. The
    // destructor removes both before the members they point to are destroyed.
    doc.Watchers().Add(&layout, WatchOrder::Layout);
    doc.Watchers().Add(&reports, WatchOrder::Painting);
  }
  ~FoldingTest() override {
    doc.Watchers().Remove(&layout);
    doc.Watchers().Remove(&reports);
  }
  void TearDown() override {
    // Every test ends with the full consistency check, so a test that leaves inconsistent folds,
    // hidden flags or rows fails even without its own assertion.
    ExpectConsistent(doc);
    PlatformTest::TearDown();
  }
  // The text with folding switched on (tab size tab), optionally wrapped.
  void Start(const Text& lines, std::int32_t tab = 4, bool wrap = false) {
    // Folding is switched off before the new text and tab metrics go in, then switched on once
    // everything is set, so the headers are computed from the final text. The report count is
    // reset so each test counts only its own changes.
    if (folds.Active()) folds.SetActive(false);
    Fill(b, lines);
    b.SetTabMetrics(tab, 8, 8 * tab);
    b.SetWordWrap(wrap);
    // With wrapping, the rows are laid out before folding is switched on.
    if (wrap) test::LayOut(b);
    folds.SetActive(true);
    reports.count = 0;
  }

  CMyEditDoc doc;
  TextBuffer& b = doc.Buffer();
  Folding& folds = doc.Folds();
  // The model test reassigns these hooks, with 3 when wrapping and 80 otherwise.
  test::FixedWrapHooks layout{80};
  FoldReports reports;
};

// ---------------------------------------------------------------- headers

TEST_F(FoldingTest, HeadersFollowIndentation) {
  struct Case {
    const char* name;
    std::int32_t tab;
    Text lines;
    Folds folds;
  } cases[] = {
      {"a deeper block", 4, {u"a", u"  b", u"  c", u"d"}, {-1, 0, 0, 0}},
      {"blank lines are passed over", 4, {u"a", u"", u"  \t", u"  b"}, {-1, 0, 0, 0}},
      {"only blank lines, then the same indentation", 4, {u"a", u"  ", u"", u"b"}, {0, 0, 0, 0}},
      {"the last line heads nothing", 4, {u"a", u"  b"}, {-1, 0}},
      {"a shallower line after a deeper one", 4, {u"a", u"    b", u"  c"}, {-1, 0, 0}},
      {"nested blocks", 4, {u"f", u"  if", u"    x", u"  y", u"z"}, {-1, -1, 0, 0, 0}},
      {"a tab is deeper than three spaces at tab size 4", 4, {u"   x", u"\ty"}, {-1, 0}},
      {"a tab equals four spaces at tab size 4", 4, {u"    x", u"\ty"}, {0, 0}},
      {"a tab is deeper than four spaces at tab size 8", 8, {u"    x", u"\ty"}, {-1, 0}},
      {"a tab after spaces goes to the next stop", 4, {u"     x", u"  \ty"}, {0, 0}},
      {"a blank line is no header", 4, {u"", u"  a", u" ", u"   b"}, {0, -1, 0, 0}},
      {"one line", 4, {u"  a"}, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start(c.lines, c.tab);
    EXPECT_EQ(FoldsOf(b), c.folds);
  }
}

TEST_F(FoldingTest, UpdateFoldHeadersLooksAtTheRangeOnly) {
  // The inserts below go straight to the buffer, so the fold fields stay stale until
  // UpdateFoldHeaders is called with a line range.
  Start({u"a", u"b", u"c", u"d"});
  b.InsertUnits(1, 0, u"  ", 2);  // behind the folding's back
  b.InsertUnits(3, 0, u"  ", 2);
  // First 2 and last 1 make an empty range: nothing is recomputed and false comes back.
  EXPECT_FALSE(folds.UpdateFoldHeaders(2, 1)) << "an empty range";
  EXPECT_TRUE(folds.UpdateFoldHeaders(2, 3));
  EXPECT_EQ(FoldsOf(b), (Folds{0, 0, -1, 0}));
  EXPECT_TRUE(folds.UpdateFoldHeaders(-5, 99));
  EXPECT_EQ(FoldsOf(b), (Folds{-1, 0, -1, 0}));
  EXPECT_FALSE(folds.UpdateFoldHeaders(0, 3)) << "nothing changed";
  // The rows are laid out again, since the direct inserts left them untouched, before TearDown
  // compares them with a fresh layout.
  test::LayOut(b);
}

TEST_F(FoldingTest, AnotherTabSizeIsMeasuredOnRefresh) {
  Start({u"    a", u"\tb"}, 8);
  ASSERT_EQ(FoldsOf(b), (Folds{-1, 0}));
  b.SetTabMetrics(4, 8, 32);
  EXPECT_TRUE(folds.Refresh());
  EXPECT_EQ(FoldsOf(b), (Folds{0, 0}));
  EXPECT_FALSE(folds.Refresh());
}

TEST_F(FoldingTest, AReplacedTextGetsItsHeaders) {
  Start({u"x"});
  TextBuffer loaded;
  Fill(loaded, {u"a", u"  b", u"c", u"  d"});
  // After swapping in another set of lines, the headers are already those of the new text without
  // any explicit refresh.
  b.SwapLines(loaded);  // what a load and a reload do
  EXPECT_EQ(FoldsOf(b), (Folds{-1, 0, -1, 0}));
}

// ---------------------------------------------------------------- collapse and expand

TEST_F(FoldingTest, CollapseHidesTheDeeperBlock) {
  struct Case {
    const char* name;
    Text lines;
    std::int32_t header;
    Folds folds;
    std::vector<std::int32_t> shown;
  } cases[] = {
      {"the block ends before a line that is not deeper", {u"a", u"  b", u"  c", u"d"}, 0, {2, 0, 0, 0}, {0, 3}},
      {"an empty line inside is hidden, one after the block is not",
       {u"a", u"  b", u"", u"  c", u"", u"d"}, 0, {3, 0, 0, 0, 0, 0}, {0, 4, 5}},
      {"a line of blanks only does not end the block",
       {u"  a", u"    b", u" ", u"    c", u"  d"}, 0, {3, 0, 0, 0, 0}, {0, 4}},
      {"the block runs to the end of the text", {u"a", u"  b", u"    c"}, 0, {2, 0, 0}, {0}},
      {"an inner header", {u"a", u"  b", u"    c", u"  d", u"e"}, 1, {-1, 1, 0, 0, 0}, {0, 1, 3, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start(c.lines);
    const Folds before = FoldsOf(b);
    EXPECT_TRUE(folds.CollapseFold(c.header));
    EXPECT_EQ(FoldsOf(b), c.folds);
    EXPECT_EQ(ShownLines(b), c.shown);
    ExpectConsistent(doc);
    EXPECT_TRUE(folds.ExpandFold(c.header));
    EXPECT_EQ(FoldsOf(b), before);
    EXPECT_EQ(std::int32_t(ShownLines(b).size()), b.LineCount());
    EXPECT_EQ(reports.count, 2);
    EXPECT_EQ(reports.last.first, (TextPos{c.header, 0}));
  }
}

TEST_F(FoldingTest, CollapsingAnOuterFoldFlattensTheInnerOne) {
  Start({u"a", u"  b", u"    c", u"  d", u"e"});
  ASSERT_TRUE(folds.CollapseFold(1));
  ASSERT_TRUE(folds.CollapseFold(0));
  EXPECT_EQ(FoldsOf(b), (Folds{3, 0, 0, 0, 0}));
  ExpectConsistent(doc);
  ASSERT_TRUE(folds.ExpandFold(0));
  EXPECT_EQ(FoldsOf(b), (Folds{-1, -1, 0, 0, 0})) << "the inner header comes back expanded";
}

TEST_F(FoldingTest, WhatCannotBeCollapsedOrExpanded) {
  // Each call below must fail without changing anything: a non-header, an expanded header,
  // out-of-range lines, an already collapsed header, and any command while folding is off.
  Start({u"a", u"  b", u"c"});
  EXPECT_FALSE(folds.CollapseFold(1)) << "no header";
  EXPECT_FALSE(folds.ExpandFold(0)) << "not collapsed";
  EXPECT_FALSE(folds.CollapseFold(3)) << "past the end";
  EXPECT_FALSE(folds.CollapseFold(-1));
  ASSERT_TRUE(folds.CollapseFold(0));
  EXPECT_FALSE(folds.CollapseFold(0)) << "already collapsed";
  folds.SetActive(false);
  EXPECT_FALSE(folds.CollapseFold(0)) << "folding off";
  EXPECT_FALSE(folds.ToggleFold(0, 0));
  EXPECT_FALSE(folds.CollapseAll());
}

TEST_F(FoldingTest, AHeaderWhoseBlockIsGoneStopsBeingOne) {
  Start({u"    a", u"\tb"}, 8);
  ASSERT_EQ(FoldsOf(b), (Folds{-1, 0}));
  // CollapseFold rechecks the block at the current tab size and finds none. It clears the header
  // to 0 and still returns true, because the field changed.
  b.SetTabMetrics(4, 8, 32);  // the tab no longer reaches deeper; nobody told the folds
  EXPECT_TRUE(folds.CollapseFold(0));
  EXPECT_EQ(FoldsOf(b), (Folds{0, 0}));
}

TEST_F(FoldingTest, ToggleFoldReportsItsChange) {
  // Here a second argument of 1 collapsed the header and 0 expanded it. Only a change produces a
  // report, which spans the header line from {0,0} to {0,1}, asks for repainting to the end, and
  // matches the buffer's last change.
  Start({u"a", u"  b", u"c"});
  EXPECT_FALSE(folds.ToggleFold(1, 0)) << "no header";
  EXPECT_EQ(reports.count, 0);
  ASSERT_TRUE(folds.ToggleFold(0, 1));
  EXPECT_EQ(b.Line(0).fold, 1);
  EXPECT_EQ(reports.count, 1);
  EXPECT_EQ(reports.last.first, (TextPos{0, 0}));
  EXPECT_EQ(reports.last.end, (TextPos{0, 1}));
  EXPECT_EQ(reports.last.repaintEnd.line, kRepaintToEnd);
  EXPECT_EQ(b.LastChange().first, reports.last.first);
  ASSERT_TRUE(folds.ToggleFold(0, 0));
  EXPECT_EQ(b.Line(0).fold, -1);
  EXPECT_EQ(reports.count, 2);
}

TEST_F(FoldingTest, RevealLineOpensWhatHidesIt) {
  Start({u"a", u"  b", u"    c", u"d", u"  e"});
  ASSERT_TRUE(folds.CollapseAll());
  ASSERT_EQ(FoldsOf(b), (Folds{2, 0, 0, 1, 0}));
  EXPECT_EQ(folds.FoldHiding(2), 0);
  EXPECT_EQ(folds.FoldHiding(4), 3);
  EXPECT_EQ(folds.FoldHiding(3), -1);
  reports.count = 0;
  EXPECT_FALSE(folds.RevealLine(3)) << "shown already";
  EXPECT_TRUE(folds.RevealLine(2));
  EXPECT_EQ(folds.FoldHiding(2), -1);
  EXPECT_EQ(FoldsOf(b), (Folds{-1, -1, 0, 1, 0}));
  EXPECT_EQ(reports.count, 1);
  EXPECT_EQ(reports.last.first, (TextPos{0, 0}));
}

// ---------------------------------------------------------------- all, levels

TEST_F(FoldingTest, CollapseAllAndExpandAll) {
  // CollapseAll collapses only the outermost headers and sets the level to 0. ExpandAll expands
  // every header and sets the top level. Neither beeps.
  Start({u"a", u"  b", u"    c", u"d", u"  e", u"f"});
  EXPECT_TRUE(folds.CollapseAll());
  EXPECT_EQ(FoldsOf(b), (Folds{2, 0, 0, 1, 0, 0}));
  EXPECT_EQ(folds.Level(), 0);
  EXPECT_EQ(reports.count, 1);
  EXPECT_FALSE(folds.CollapseAll()) << "nothing left to collapse";
  EXPECT_TRUE(folds.ExpandAll());
  EXPECT_EQ(FoldsOf(b), (Folds{-1, -1, 0, -1, 0, 0}));
  EXPECT_EQ(folds.Level(), kTopFoldLevel);
  EXPECT_EQ(reports.count, 2);
  EXPECT_TRUE(hp.boxes.Beeps().empty());
}

TEST_F(FoldingTest, OneLevelAtATime) {
  Start({u"a", u"    b", u"        c", u"    d", u"        e", u"f"});
  ASSERT_EQ(FoldsOf(b), (Folds{-1, -1, 0, -1, 0, 0}));

  EXPECT_FALSE(folds.ExpandOneLevel()) << "from 50 there is nothing to expand";
  EXPECT_EQ(hp.boxes.Beeps(), (std::vector<BeepKind>{BeepKind::Information}));
  EXPECT_EQ(folds.Level(), kTopFoldLevel);

  // Collapsing goes deepest first. The headers at depth 4 close and the level becomes 4; the next
  // call closes depth 0 and sets the level to 0. A third call fails and adds a second beep.
  EXPECT_TRUE(folds.CollapseOneLevel());
  EXPECT_EQ(FoldsOf(b), (Folds{-1, 1, 0, 1, 0, 0})) << "the headers at indentation 4 first";
  EXPECT_EQ(folds.Level(), 4);
  EXPECT_TRUE(folds.CollapseOneLevel());
  EXPECT_EQ(FoldsOf(b), (Folds{4, 0, 0, 0, 0, 0})) << "then the one at 0";
  EXPECT_EQ(folds.Level(), 0);
  EXPECT_FALSE(folds.CollapseOneLevel());
  EXPECT_EQ(hp.boxes.Beeps().size(), 2u);

  // Expanding opens the outermost collapsed depth first. The level reads 1 after opening depth 0,
  // and 5 after opening depth 4.
  EXPECT_TRUE(folds.ExpandOneLevel());
  EXPECT_EQ(FoldsOf(b), (Folds{-1, 1, 0, 1, 0, 0})) << "the top opens, the next level stays closed";
  EXPECT_EQ(folds.Level(), 1);
  EXPECT_TRUE(folds.ExpandOneLevel());
  EXPECT_EQ(FoldsOf(b), (Folds{-1, -1, 0, -1, 0, 0}));
  EXPECT_EQ(folds.Level(), 5);
  EXPECT_EQ(reports.count, 4);
  hp.boxes.Clear();
}

// ---------------------------------------------------------------- at the caret

TEST_F(FoldingTest, CommandsAtTheCaret) {
  const Text kText = {u"f", u"  a", u"  if", u"    b", u"", u"    c", u"  d", u"g", u"h", u"  i"};
  // Headers: 0, 2 and 8.
  enum Op { kCollapse, kExpand, kToggle };
  struct Case {
    const char* name;
    std::vector<std::int32_t> collapsedFirst;
    Op op;
    std::int32_t caret;
    std::int32_t header;  // the fold that changed, -1 none
    Folds folds;
  } cases[] = {
      {"collapse on a header", {}, kCollapse, 2, 2, {-1, 0, 3, 0, 0, 0, 0, 0, -1, 0}},
      {"collapse inside a block takes the enclosing header", {}, kCollapse, 3, 2, {-1, 0, 3, 0, 0, 0, 0, 0, -1, 0}},
      {"collapse on an empty line looks above it", {}, kCollapse, 4, 2, {-1, 0, 3, 0, 0, 0, 0, 0, -1, 0}},
      {"collapse at a shallower line takes the outer header", {}, kCollapse, 6, 0, {6, 0, 0, 0, 0, 0, 0, 0, -1, 0}},
      {"collapse on an unindented line takes the next header", {}, kCollapse, 7, 8, {-1, 0, -1, 0, 0, 0, 0, 0, 1, 0}},
      {"collapse on a collapsed header at the margin", {8}, kCollapse, 8, -1, {-1, 0, -1, 0, 0, 0, 0, 0, 1, 0}},
      {"collapse on the last line", {}, kCollapse, 9, 8, {-1, 0, -1, 0, 0, 0, 0, 0, 1, 0}},
      {"expand on a collapsed header", {2}, kExpand, 2, 2, {-1, 0, -1, 0, 0, 0, 0, 0, -1, 0}},
      {"expand the next line's fold", {2}, kExpand, 1, 2, {-1, 0, -1, 0, 0, 0, 0, 0, -1, 0}},
      {"expand above an expanded fold changes nothing", {}, kExpand, 1, -1, {-1, 0, -1, 0, 0, 0, 0, 0, -1, 0}},
      {"expand on an expanded header changes nothing", {8}, kExpand, 0, -1, {-1, 0, -1, 0, 0, 0, 0, 0, 1, 0}},
      {"toggle expands first", {2}, kToggle, 2, 2, {-1, 0, -1, 0, 0, 0, 0, 0, -1, 0}},
      {"toggle collapses when nothing expands", {}, kToggle, 5, 2, {-1, 0, 3, 0, 0, 0, 0, 0, -1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start(kText);
    // The setup collapses are done before the counter is reset, so only the command's own report
    // is counted.
    for (std::int32_t h : c.collapsedFirst) ASSERT_TRUE(folds.CollapseFold(h));
    reports.count = 0;
    Folding::CaretFold r = c.op == kCollapse ? folds.CollapseAt(c.caret)
                           : c.op == kExpand ? folds.ExpandAt(c.caret)
                                             : folds.ToggleAt(c.caret);
    EXPECT_EQ(r.changed, c.header >= 0);
    EXPECT_EQ(r.header, c.header);
    EXPECT_EQ(FoldsOf(b), c.folds);
    EXPECT_EQ(reports.count, c.header >= 0 ? 1 : 0);
    ExpectConsistent(doc);
  }
}

TEST_F(FoldingTest, CollapseAmongTheLeadingEmptyLinesDoesNothing) {
  Start({u"", u" ", u"a", u"  b"});
  for (std::int32_t caret : {0, 1}) {
    Folding::CaretFold r = folds.CollapseAt(caret);
    EXPECT_FALSE(r.changed) << caret;
  }
  EXPECT_EQ(FoldsOf(b), (Folds{0, 0, -1, 0}));
}

TEST_F(FoldingTest, CommandStates) {
  Start({u"a"});
  // The folding command's resource text must equal this literal exactly. The other fold commands
  // only need a non-empty text.
  EXPECT_EQ(LoadString(RawId(kCmdFolding)), "使用代码折叠(&F)");
  for (CommandId id : {kCmdCollapseAll, kCmdExpandAll, kCmdCollapseOneLevel, kCmdExpandOneLevel, kCmdCollapseFold,
                       kCmdExpandFold, kCmdToggleFold})
    EXPECT_FALSE(LoadString(RawId(id)).empty()) << RawId(id);
  EXPECT_TRUE(folds.CommandChecked(kCmdFolding));
  EXPECT_TRUE(folds.CommandEnabled(kCmdCollapseAll));
  folds.SetActive(false);
  EXPECT_FALSE(folds.CommandChecked(kCmdFolding));
  // The folding switch stays enabled while off, so it can be turned back on. Every other fold
  // command is disabled.
  EXPECT_TRUE(folds.CommandEnabled(kCmdFolding));
  for (CommandId id : {kCmdCollapseAll, kCmdExpandAll, kCmdCollapseOneLevel, kCmdExpandOneLevel, kCmdCollapseFold,
                       kCmdExpandFold, kCmdToggleFold}) {
    EXPECT_FALSE(folds.CommandEnabled(id)) << RawId(id);
  }
}

// ---------------------------------------------------------------- on and off

TEST_F(FoldingTest, SwitchingOffExpandsAndClearsEveryFold) {
  // Switching off is run both without and with wrapping, since only the wrapped text keeps rows
  // afterwards.
  for (bool wrap : {false, true}) {
    SCOPED_TRACE(wrap ? "word wrap" : "no wrap");
    Start({u"a", u"  b", u"c", u"  d"}, 4, wrap);
    ASSERT_TRUE(folds.CollapseAll());
    ASSERT_EQ(folds.Level(), 0);
    reports.count = 0;
    folds.SetActive(false);
    // Switching off expands everything in one report, zeroes all fields, clears the buffer's
    // folding flag and resets the level.
    EXPECT_FALSE(b.Folding());
    EXPECT_EQ(FoldsOf(b), (Folds{0, 0, 0, 0}));
    EXPECT_EQ(folds.Level(), kTopFoldLevel);
    EXPECT_EQ(reports.count, 1);
    if (wrap) {
      EXPECT_EQ(test::RowsOf(b), test::FreshRows(b)) << "the wrapped rows of every line";
    } else {
      EXPECT_TRUE(b.Rows().Empty());
    }
    // Edits with folding off leave the fields alone.
    ASSERT_TRUE(doc.Edits().InsertText({2, 0}, u"  ", kUndoUser));
    EXPECT_EQ(FoldsOf(b), (Folds{0, 0, 0, 0}));
    folds.SetActive(true);
    EXPECT_EQ(FoldsOf(b), (Folds{-1, 0, 0, 0}));
    EXPECT_EQ(reports.count, 2);
    EXPECT_EQ(reports.last.first, (TextPos{0, 0}));
    ExpectConsistent(doc);
  }
}

// ---------------------------------------------------------------- edits

TEST_F(FoldingTest, EditsKeepTheHeaders) {
  // Each edit goes through the edit operations, and the fields must follow the rule afterwards.
  // For Enter, "ab" splits into "a" and "b": "a" is followed by "b" (not deeper) and gets 0, while
  // "b" is followed by "  c" and gets -1.
  struct Case {
    const char* name;
    Text lines;
    std::function<bool(EditOps&)> edit;
    Folds folds;
  } cases[] = {
      {"typing into the indentation makes the line above a header", {u"a", u"", u"b"},
       [](EditOps& o) { return o.InsertText({2, 0}, u" ", kUndoUser); }, {-1, 0, 0}},
      {"deleting the indentation ends the header above", {u"a", u"  b"},
       [](EditOps& o) { return o.DeleteRange({1, 0}, {1, 2}, kUndoUser); }, {0, 0}},
      {"typing after the indentation changes nothing", {u"a", u"  b"},
       [](EditOps& o) { return o.InsertText({1, 3}, u"  x", kUndoUser); }, {-1, 0}},
      {"Enter moves the header to the new line", {u"ab", u"  c"},
       [](EditOps& o) { return o.InsertText({0, 1}, u"\r\n", kUndoUser); }, {0, -1, 0}},
      {"joining lines", {u"a", u"  b", u"c", u"  d"},
       [](EditOps& o) { return o.DeleteRange({0, 1}, {2, 1}, kUndoUser); }, {-1, 0}},
      {"a line made blank", {u"a", u"  b", u"c"}, [](EditOps& o) { return o.DeleteRange({1, 0}, {1, 3}, kUndoUser); },
       {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start(c.lines);
    ASSERT_TRUE(c.edit(doc.Edits()));
    EXPECT_EQ(FoldsOf(b), c.folds);
    ExpectConsistent(doc);
  }
}

TEST_F(FoldingTest, EnterAfterEnterBelowAHeader) {
  Start({u"a", u"  b", u"c"});
  TextPos at{1, 0};
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(doc.Edits().InsertText(at, u"\r\n", kUndoUser));
    at = b.LastChange().end;
  }
  EXPECT_EQ(b.Line(0).fold, -1);
  ASSERT_TRUE(doc.Edits().DeleteRange({6, 0}, {6, 2}, kUndoUser));  // "b" at the margin now
  EXPECT_EQ(b.Line(0).fold, 0);
  ASSERT_TRUE(doc.Edits().InsertText({6, 0}, u"\t", kUndoUser));
  EXPECT_EQ(b.Line(0).fold, -1);
  ASSERT_TRUE(doc.Edits().InsertText({3, 0}, u"x", kUndoUser));  // inside the blank run
  EXPECT_EQ(b.Line(0).fold, 0);
  EXPECT_EQ(b.Line(3).fold, -1);
}

TEST_F(FoldingTest, OverwritingAnIndentationUnitUpdatesTheHeaders) {
  Start({u"a", u"  b", u"c"});
  // Each overwrite goes through SetUnit and keeps the headers current. " xb" still measures 1,
  // deeper than 0; "yxb" measures 0 and ends the header.
  b.SetUnit(1, 1, u'x');  // " xb": still deeper
  EXPECT_EQ(b.Line(0).fold, -1);
  b.SetUnit(1, 0, u'y');  // "yxb"
  EXPECT_EQ(b.Line(0).fold, 0);
  EXPECT_EQ(b.LastChange().first, (TextPos{1, 0}));
  b.SetUnit(1, 0, u' ');
  EXPECT_EQ(b.Line(0).fold, -1);
  // Column 2 lies after the indentation, so the recorded change stays at that column.
  b.SetUnit(1, 2, u'z');  // after the indentation: nothing to look at
  EXPECT_EQ(b.LastChange().first, (TextPos{1, 2}));
}

TEST_F(FoldingTest, AChangedHeaderRepaintsFromColumnZero) {
  Start({u"a", u"  ", u"b"});
  ASSERT_TRUE(doc.Edits().InsertText({1, 2}, u"x", kUndoUser));
  EXPECT_EQ(b.Line(0).fold, -1);
  EXPECT_EQ(b.LastChange().first, (TextPos{1, 0}));
  ASSERT_TRUE(doc.Edits().InsertText({1, 3}, u"y", kUndoUser));
  EXPECT_EQ(b.LastChange().first, (TextPos{1, 3})) << "no header changed";
}

TEST_F(FoldingTest, AnEditInAHiddenLineOpensItsFoldWithTheHeadersInside) {
  Start({u"a", u"  b", u"    c", u"  d", u"e"});
  ASSERT_TRUE(folds.CollapseFold(0));
  reports.count = 0;
  ASSERT_TRUE(doc.Edits().InsertText({3, 2}, u"x", kUndoUser));
  EXPECT_EQ(FoldsOf(b), (Folds{-1, -1, 0, 0, 0}));
  EXPECT_EQ(b.LastChange().first, (TextPos{1, 0}));
  EXPECT_EQ(reports.count, 0) << "an edit's report is TextChanged";
}

TEST_F(FoldingTest, AHiddenLineAboveAnEditStaysOutOfTheHeaders) {
  // "  b" is the nearest non-blank line above "c" but hidden in a's fold;
  // making "c" deeper than "  b" must not make a hidden line a header.
  Start({u"a", u"  b", u"", u"c"});
  ASSERT_TRUE(folds.CollapseFold(0));
  ASSERT_EQ(FoldsOf(b), (Folds{1, 0, 0, 0}));
  ASSERT_TRUE(doc.Edits().InsertText({3, 0}, u"    ", kUndoUser));
  EXPECT_EQ(FoldsOf(b), (Folds{1, 0, 0, 0}));
  ExpectConsistent(doc);
  ASSERT_TRUE(folds.ExpandFold(0));
  EXPECT_EQ(FoldsOf(b), (Folds{-1, -1, 0, 0}));
}

// ---------------------------------------------------------------- the model

class FoldingModelTest : public FoldingTest {
 protected:
  // Builds random text from one seed, applies 80 random edits and fold commands with a full
  // consistency check after each, then undoes everything.
  void Run(unsigned seed, bool wrap, bool batches);
  std::mt19937 rng;
  // Gives a value in [0, n). An n of 0 or less yields 0, which avoids a modulo by zero on empty
  // ranges.
  std::int32_t Rand(std::int32_t n) { return n <= 0 ? 0 : std::int32_t(rng() % unsigned(n)); }
  // Ranges from 0 to LineCount, and one time in 20 subtracts one, so both -1 and LineCount probe
  // the out-of-range handling.
  std::int32_t RandomLine() { return Rand(b.LineCount() + 1) - (Rand(20) == 0 ? 1 : 0); }  // sometimes outside
  // Mostly a line whose fold can change, so that folds get collapsed often.
  std::int32_t RandomHeader() {
    std::vector<std::int32_t> headers;
    for (std::int32_t l = 0; l < b.LineCount(); ++l)
      if (b.Line(l).fold != 0) headers.push_back(l);
    // Even when headers exist, one time in four a random line is picked instead.
    return headers.empty() || Rand(4) == 0 ? RandomLine() : headers[std::size_t(Rand(std::int32_t(headers.size())))];
  }
  TextPos RandomPos() {
    std::int32_t line = Rand(b.LineCount());
    // The column may equal the line length, which is the end of the line.
    return TextPos{line, Rand(b.LineLength(line) + 1)};
  }
  std::u16string RandomText() {
    // Some pieces start a new line with indentation, so edits create lines at varied depths.
    static const std::u16string_view kPieces[] = {u" ", u"  ", u"\t", u"x", u"yz", u"\r\n", u"\r\n    ", u"\r\n  a"};
    std::u16string s;
    for (std::int32_t n = 1 + Rand(3); n > 0; --n) s += kPieces[Rand(std::int32_t(std::size(kPieces)))];
    return s;
  }
};

void FoldingModelTest::Run(unsigned seed, bool wrap, bool batches) {
  rng.seed(seed);
  SCOPED_TRACE("seed " + std::to_string(seed));
  Text lines;
  // The text has between 8 and 27 lines.
  for (std::int32_t n = 8 + Rand(20); n > 0; --n) {
    static const std::u16string_view kLines[] = {u"a", u"  b", u"    c", u"\td", u"", u"  ", u"      e", u"f"};
    lines.emplace_back(kLines[Rand(std::int32_t(std::size(kLines)))]);
  }
  // When wrapping, the hooks are set to 3 rather than 80.
  layout = test::FixedWrapHooks(wrap ? 3 : 80);
  // The tab size is 2, 3 or 4.
  Start(lines, 2 + Rand(3), wrap);
  // Kept so that the final full undo can be checked against the starting text.
  const Text original = test::Lines(b);
  EditOps& ops = doc.Edits();
  bool overwritten = false;  // undo no longer leads back to the original text

  for (int action = 0; action < 80; ++action) {
    SCOPED_TRACE("action " + std::to_string(action));
    // Values 0-8 are edits, 9 of 24. The rest are fold commands or checks.
    const int op = Rand(24);
    if (op < 9) {  // edits, sometimes several in one row batch
      // With batches enabled, one time in three 1 to 4 edits share one row batch.
      const bool batch = batches && Rand(3) == 0;
      if (batch) ops.BeginRowBatch();
      for (int k = batch ? 1 + Rand(4) : 1; k > 0; --k) {
        // Short ranges, so that the text keeps enough lines to fold.
        TextPos p = RandomPos();
        // The range end is at most two lines below the start and clipped to the last line. The
        // swap keeps p before q.
        std::int32_t qLine = std::min(p.line + Rand(3), b.LineCount() - 1);
        TextPos q{qLine, Rand(b.LineLength(qLine) + 1)};
        if (q < p) std::swap(p, q);
        switch (Rand(8)) {
          case 0:
          case 1: ops.InsertText(p, RandomText(), kUndoUser); break;
          case 2: ops.DeleteRange(p, q, kUndoUser); break;
          case 3: ops.ReplaceRange(p, q, RandomText(), kUndoUser); break;
          case 4: ops.Backspace(p, kUndoUser); break;
          // The result is ignored, since there may be nothing to undo or redo.
          case 5: Rand(2) ? ops.Undo() : ops.Redo(); break;
          case 6:  // Enter after Enter, each at the start of the line the last one moved down
            // The loop stops early if an insert fails. Each next Enter goes where the previous one
            // ended.
            for (std::int32_t n = 1 + Rand(4); n > 0 && ops.InsertText(p, u"\r\n", kUndoUser); --n) {
              p = b.LastChange().end;
            }
            break;
          case 7:  // overwrite typing: no undo step
            // Only an existing unit is overwritten. SetUnit leaves no undo step, so the final undo
            // cannot be expected to restore the text.
            if (p.column < b.LineLength(p.line)) {
              b.SetUnit(p.line, p.column, u" x"[Rand(2)]);
              overwritten = true;
            }
            break;
        }
      }
      if (batch) ops.EndRowBatch();
    } else {
      switch (op) {
        case 9:
        case 10:
        // Collapsing is weighted 3 of 24 so collapsed folds are common.
        case 11: folds.CollapseFold(RandomHeader()); break;
        case 12: folds.ExpandFold(RandomHeader()); break;
        case 13: folds.ToggleFold(RandomHeader(), 0); break;
        case 14: Rand(3) ? folds.CollapseAll() : folds.ExpandAll(); break;
        case 15: Rand(2) ? folds.CollapseOneLevel() : folds.ExpandOneLevel(); break;
        case 16:
        case 17: folds.CollapseAt(RandomLine()); break;
        case 18: folds.ExpandAt(RandomLine()); break;
        case 19: folds.ToggleAt(RandomLine()); break;
        case 20: folds.RevealLine(RandomLine()); break;
        case 21:
          // Folding flips with a chance of one in four when this case is drawn.
          if (Rand(4) == 0) folds.SetActive(!folds.Active());
          break;
        case 22:  // another tab size, and the layout is told
          // The tab size becomes 2 to 5, and only the layout is notified here. The check after
          // this action still compares each shown header with the rule at the new tab size.
          b.SetTabMetrics(2 + Rand(4), 8, 32);
          b.NotifyRowsInvalid();
          break;
        case 23: {  // the header of a hidden line, from the row table or the walk
          std::int32_t line = Rand(b.LineCount());
          // FoldHiding must agree with the fields. A header found must be collapsed, the line must
          // be flagged hidden and inside its range. Otherwise the line must be shown.
          std::int32_t header = folds.FoldHiding(line);
          if (header >= 0) {
            ASSERT_TRUE(b.Line(line).hidden);
            ASSERT_GT(b.Line(header).fold, 0);
            ASSERT_GE(header + b.Line(header).fold, line);
          } else {
            ASSERT_TRUE(!b.Line(line).hidden);
          }
          break;
        }
      }
    }
    ExpectConsistent(doc);
    // The run stops after the first fatal failure, so later actions do not pile on errors.
    if (HasFatalFailure()) return;
  }
  // Clears the beeps from failed one-level commands.
  hp.boxes.Clear();
  while (ops.CanUndo()) ASSERT_TRUE(ops.Undo());
  if (!overwritten) {
    EXPECT_EQ(test::Lines(b), original);
  }
  ExpectConsistent(doc);
}

TEST_F(FoldingModelTest, RandomEditsAndFoldCommandsKeepFoldsAndRowsConsistent) {
  // Every third seed wraps and every second seed uses batches, so each block of six seeds covers
  // all four combinations.
  for (unsigned seed = 1; seed <= 600; ++seed) {
    Run(seed, seed % 3 == 0, seed % 2 == 0);
    if (HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace kastrell
