// The walk over a text with a fake engine: which words stop the check, how
// replacements move the later words, and the worker thread's hand-over with
// the interface thread, cancelled at every point.
#include <gtest/gtest.h>

#include <deque>
#include <functional>

#include "platform/StringIds.h"
#include "platform/Utf.h"
#include "spell/FakeSpellEngine.h"
#include "spell/SpellRun.h"
#include "spell/SpellSession.h"
#include "spell/SpellText.h"
#include "spell/SpellWorker.h"
#include "text/CMyEditDoc.h"

namespace kastrell {
namespace {

using test::FakeSpellEngine;

// Stops at every word the engine rejects and answers from a script (Ignore
// when it runs out); keeps a copy of the document and edits it as a view would.
class ScriptedHost final : public SpellHost {
 public:
  // The document copy is kept apart from the text handed to the run, so a test can make them
  // differ.
  explicit ScriptedHost(std::u16string doc) : doc(std::move(doc)) {}
  std::u16string doc;
  std::vector<std::u16string> stops;
  std::vector<std::vector<std::u16string>> suggestions;
  // Answers are taken in the order the stops arrive, one per stop.
  std::deque<SpellAnswer> answers;
  // Every percent the run reports, in the order reported, so a test can check the sequence.
  std::vector<int> progress;

  void Progress(int percent) override { progress.push_back(percent); }
  bool Select(std::int64_t offset, std::u16string_view word) override { return Holds(offset, word); }
  // A replacement is refused when the word no longer stands at that offset, which lets the run
  // notice that the document changed.
  bool Replace(std::int64_t offset, std::u16string_view word, std::u16string_view replacement) override {
    if (!Holds(offset, word)) return false;
    doc.replace(static_cast<std::size_t>(offset), word.size(), replacement);
    return true;
  }
  SpellAnswer Ask(const SpellStop& stop) override {
    stops.push_back(stop.word);
    suggestions.push_back(stop.suggestions);
    if (answers.empty()) return {};
    SpellAnswer a = answers.front();
    answers.pop_front();
    return a;
  }
  // Never cancels, so each run here ends by reaching the text's end or by a refused selection or
  // replacement.
  bool Cancelled() override { return false; }

 private:
  // True only when the word's UTF-16 units stand at the offset; a negative offset never matches.
  bool Holds(std::int64_t offset, std::u16string_view word) const {
    return offset >= 0 && doc.compare(static_cast<std::size_t>(offset), word.size(), word) == 0;
  }
};

// Builds a session over the fake engine. The paths do not exist, but the fake accepts any path, so
// opening must report no error.
struct Fixture {
  FakeSpellEngine engine;
  SpellSession session{engine};
  explicit Fixture(SpellSettings settings = Base()) {
    const auto error = session.Open(settings, "/nonexistent/", "/nonexistent/custom.usd");
    EXPECT_EQ(error.message, 0);
  }
  // Only the US language is on, which gives the fake engine exactly one lexicon to open.
  static SpellSettings Base() {
    SpellSettings s;
    s.us = true;
    return s;
  }
};

struct CutRow {
  const char* name;
  std::u16string text;
  bool html;
  bool url;
  std::vector<std::u16string> stops;  // every word checked is rejected, so each stops
  int checked;
};

// Lets gtest print a failing row by its name instead of dumping its bytes.
void PrintTo(const CutRow& row, std::ostream* os) { *os << row.name; }

class WordCutting : public testing::TestWithParam<CutRow> {};

TEST_P(WordCutting, StopsAtTheseWords) {
  const CutRow& row = GetParam();
  SpellSettings settings = Fixture::Base();
  settings.ignoreHtml = row.html;
  settings.ignoreUrl = row.url;
  Fixture f(settings);
  ScriptedHost host(row.text);
  // The fake engine knows no words here, so each word the run hands to it is rejected and stops
  // with the default answer.
  const SpellOutcome out = RunSpellCheck(f.session, row.text, 0, host);
  EXPECT_EQ(out.end, SpellOutcome::End::Done);
  std::vector<std::string> got, want;
  for (auto& w : host.stops) got.push_back(Utf16ToUtf8(w));
  for (auto& w : row.stops) want.push_back(Utf16ToUtf8(w));
  EXPECT_EQ(got, want);
  EXPECT_EQ(out.checked, row.checked);
}

// 70 units cut at 63 give one word of 63 and one of 7.
const std::u16string k70(70, u'x');
// After 62 letters a surrogate pair takes units 62 and 63. A cut at 63 would split it, so the
// first word ends at 62 and the pair starts the next.
const std::u16string k62a(62, u'a');

// The name lambda gives each instance its row's name, so failures show which rule broke.
INSTANTIATE_TEST_SUITE_P(
    Table, WordCutting,
    testing::Values(
        CutRow{"InnerApostropheKeepsTheWord", u"don't stop", false, true, {u"don't", u"stop"}, 2},
        CutRow{"QuotedWordLosesItsApostrophes", u"say 'hello' now", false, true, {u"say", u"hello", u"now"}, 3},
        CutRow{"TrailingApostropheDropped", u"the dogs' bone", false, true, {u"the", u"dogs", u"bone"}, 3},
        CutRow{"OneLetterWordsNotCounted", u"a I 'x' b2 ok", false, true, {u"b2", u"ok"}, 2},
        CutRow{"LongWordCutAt63", k70, false, true, {std::u16string(63, u'x'), std::u16string(7, u'x')}, 2},
        CutRow{"CutNeverSplitsASurrogatePair", k62a + u"\U0001D400bb", false, true,
               {k62a, u"\U0001D400bb"}, 2},
        CutRow{"HttpUrlSkipped", u"see http://example.com/x?y=1 here", false, true, {u"see", u"here"}, 3},
        CutRow{"HttpsUrlSkipped", u"see HTTPS://ex.org/a here", false, true, {u"see", u"here"}, 3},
        CutRow{"FtpUrlSkipped", u"see ftp://ex.org/pub here", false, true, {u"see", u"here"}, 3},
        CutRow{"MailtoSkipped", u"see mailto:someone@ex.org here", false, true, {u"see", u"here"}, 3},
        CutRow{"NewsSchemesSkipped", u"see news:comp.lang snews:alt.x gopher://ex.org here", false, true,
               {u"see", u"here"}, 5},
        CutRow{"EmailSkipped", u"write john.doe@example.com today", false, true, {u"write", u"john", u"today"}, 4},
        CutRow{"UrlSkipStopsAtLineEnd", u"go http://ex.org/a\r\nnext line", false, true, {u"go", u"next", u"line"}, 4},
        CutRow{"UrlSkipStopsAtQuoteAndBracket", u"x \"http://ex.org\"word <http://ex.org>more", false, true,
               {u"word", u"more"}, 4},
        CutRow{"UnknownSchemeIsText", u"see abc:def", false, true, {u"see", u"abc", u"def"}, 3},
        CutRow{"UrlsCheckedWhenNotIgnored", u"http://ex.org", false, false, {u"http", u"ex", u"org"}, 3},
        CutRow{"TagsAndValuesSkipped", u"<p class=\"intro\" title='a b'>Hello <b>wrld</b></p>", true, true,
               {u"Hello", u"wrld"}, 2},
        CutRow{"QuotedValueMayHoldAngleBracket", u"<a title=\"x > y\">text</a>", true, true, {u"text"}, 1},
        CutRow{"CommentSkipped", u"<!-- secret words -- >after <!--x--->tail", true, true, {u"after", u"tail"}, 2},
        CutRow{"CommentToTheEnd", u"before <!-- never closed", true, true, {u"before"}, 1},
        CutRow{"EntitiesSkipped", u"caf&eacute; &nbsp;word &#233;x", true, true, {u"caf", u"word"}, 2},
        CutRow{"MarkupCheckedWithoutHtml", u"<em>hi</em>", false, true, {u"em", u"hi", u"em"}, 3},
        CutRow{"ChineseNotChecked", u"中文 text 拼写检查", false, true, {u"text"}, 1},
        CutRow{"EmptyText", u"", false, true, {}, 0},
        CutRow{"NoWordAtAll", u" ,;. 1 ", false, true, {}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SpellRun, ReplaceAllReplacesLaterWordsAndShiftsOffsets) {
  struct Row {
    const char* name;
    std::u16string replacement;
  };
  // Replacements longer, shorter and equal in length to "teh" check that later offsets shift by
  // the difference; "theee", for example, moves every later word by 2 units.
  for (const Row& row : {Row{"longer", u"theee"}, Row{"shorter", u"t"}, Row{"same", u"the"}}) {
    SCOPED_TRACE(row.name);
    Fixture f;
    f.engine.known = {"cat", "dog"};
    const std::u16string text = u"teh cat\r\nteh dog\r\nwrng teh";
    ScriptedHost host(text);
    // The first answer goes to the first "teh" and replaces all of them. The second answer goes to
    // "wrng", the only other rejected word.
    host.answers = {{SpellAnswer::Kind::ReplaceAll, row.replacement}, {SpellAnswer::Kind::Replace, u"wrong"}};
    const SpellOutcome out = RunSpellCheck(f.session, text, 0, host);
    EXPECT_EQ(out.end, SpellOutcome::End::Done);
    const std::u16string r = row.replacement;
    EXPECT_EQ(Utf16ToUtf8(host.doc), Utf16ToUtf8(r + u" cat\r\n" + r + u" dog\r\nwrong " + r));
    // The later "teh"s are replaced without a stop of their own.
    EXPECT_EQ(host.stops, (std::vector<std::u16string>{u"teh", u"wrng"}));
    // Six words are counted (teh, cat, teh, dog, wrng, teh) and four replaced: three "teh" and one
    // "wrng".
    EXPECT_EQ(out.checked, 6);
    EXPECT_EQ(out.replaced, 4);
  }
}

TEST(SpellRun, OffsetsStartAtTheBaseOfTheCheckedText) {
  Fixture f;
  const std::u16string doc = u"line one\r\nxx wrng";
  ScriptedHost host(doc);
  host.answers = {{SpellAnswer::Kind::Replace, u"wrong"}};
  f.engine.known = {"xx"};
  // "line one\r\n" is 10 units, so passing 10 as the base makes the run's offsets point into the
  // whole document: "wrng" lands at 13.
  RunSpellCheck(f.session, std::u16string_view(doc).substr(10), 10, host);
  EXPECT_EQ(Utf16ToUtf8(host.doc), "line one\r\nxx wrong");
}

TEST(SpellRun, AChangedDocumentEndsTheCheckInsteadOfReplacingElsewhere) {
  Fixture f;
  const std::u16string text = u"wrng again";
  // No answers are scripted, and selecting "wrng" at offset 0 fails because the document now
  // starts with "edit". The run stops there with TextChanged and touches nothing.
  ScriptedHost host(u"edited by hand");
  const SpellOutcome out = RunSpellCheck(f.session, text, 0, host);
  EXPECT_EQ(out.end, SpellOutcome::End::TextChanged);
  EXPECT_EQ(Utf16ToUtf8(host.doc), "edited by hand");
}

// When the engine returns a replacement, the host is offered that word alone, not the engine's
// suggestions.
TEST(SpellRun, EngineCorrectionIsTheOnlySuggestion) {
  Fixture f;
  f.engine.corrections = {{"teh", "the"}};
  ScriptedHost host(u"teh");
  RunSpellCheck(f.session, host.doc, 0, host);
  ASSERT_EQ(host.suggestions.size(), 1u);
  EXPECT_EQ(host.suggestions[0], std::vector<std::u16string>{u"the"});
}

TEST(SpellRun, ProgressRisesInWholePercentsOnlyWhenItChanges) {
  Fixture f;
  std::u16string text;
  // 300 known words give no stops, so the host sees only progress, which must start at 0, rise
  // strictly and never pass 100.
  for (int i = 0; i < 300; ++i) text += u"ab ";
  f.engine.known = {"ab"};
  ScriptedHost host(text);
  RunSpellCheck(f.session, text, 0, host);
  ASSERT_FALSE(host.progress.empty());
  EXPECT_EQ(host.progress.front(), 0);
  for (std::size_t i = 1; i < host.progress.size(); ++i) EXPECT_GT(host.progress[i], host.progress[i - 1]);
  EXPECT_LE(host.progress.back(), 100);
}

// The fake offers 200 suggestions. Depth 35 keeps 16, depth 50 keeps 50 and depth 75 keeps 100.
TEST(SpellSession, SuggestionDepthsAndLimits) {
  Fixture f;
  f.engine.suggestionCount = 200;
  EXPECT_EQ(f.session.Suggest(u"word", 35).size(), 16u);
  EXPECT_EQ(f.session.Suggest(u"word", 50).size(), 50u);
  EXPECT_EQ(f.session.Suggest(u"word", 75).size(), 100u);
  EXPECT_EQ(NextSuggestDepth(35), 50);
  EXPECT_EQ(NextSuggestDepth(50), 75);
  EXPECT_EQ(NextSuggestDepth(75), 0);  // the third More beeps
  // From index 4 on the fake scores 60. Depth 35 then keeps only the first 4, while depth 50 still
  // keeps 50.
  f.engine.lowScoreFrom = 4;
  EXPECT_EQ(f.session.Suggest(u"word", 35).size(), 4u);
  EXPECT_EQ(f.session.Suggest(u"word", 50).size(), 50u);
}

// The fake's suggestions are "Wrd0" and "xWrd1", so the session's capital first letter turns the
// second into "XWrd1" and leaves the first as it is.
TEST(SpellSession, CapitalisedWordGetsCapitalisedSuggestions) {
  Fixture f;
  const auto list = f.session.Suggest(u"Wrd", 35);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(Utf16ToUtf8(list[0]), "Wrd0");
  EXPECT_EQ(Utf16ToUtf8(list[1]), "XWrd1");
}

TEST(SpellSession, OpenReportsWhatIsMissing) {
  FakeSpellEngine engine;
  SpellSession session(engine);
  // No language chosen gives kNoSpellLanguage before any lexicon is opened.
  EXPECT_EQ(session.Open(SpellSettings{}, "/nonexistent/", "/tmp/x.usd").message, ids::kNoSpellLanguage);
  // A negative OpenLex result is passed back as the error code with kSpellError.
  engine.openResult = -9;
  const auto error = session.Open(Fixture::Base(), "/nonexistent/", "/tmp/x.usd");
  EXPECT_EQ(error.message, ids::kSpellError);
  EXPECT_EQ(error.code, -9);
  SpellSettings uk;
  uk.uk = true;
  const auto missing = session.Open(uk, "/nonexistent/", "/tmp/x.usd");
  // The missing-package report can only be checked on a machine without the British dictionary
  // installed.
  if (FindSpellDictionary(SpellLanguage::Uk, "").empty()) {
    EXPECT_EQ(missing.message, ids::kSpellDictionaryMissing);
    EXPECT_EQ(missing.package, "hunspell-en-gb");
  }
  // Search directories that do not exist find no dictionary.
  EXPECT_TRUE(FindSpellDictionary(SpellLanguage::Us, "/nonexistent/", "/nonexistent/").empty());
}

// ---- The worker thread and the interface thread

// The interface thread of these tests: posted functions wait in a queue that
// the test runs; the document is a string edited as a view would.
class QueueFrontEnd final : public SpellFrontEnd {
 public:
  // Guards the queue, which the worker thread fills through Poster and the test thread empties in
  // RunOne.
  std::mutex mutex;
  std::condition_variable posted;
  std::deque<std::function<void()>> queue;
  std::u16string doc;
  std::optional<SpellOutcome> finished;
  std::vector<std::u16string> shown;
  // Called from ShowStop on the test thread, so answers reach the worker as they would from the
  // interface.
  std::function<void(const SpellStop&)> onStop;

  // The returned function runs on the worker thread, hence the lock, and wakes a waiting RunOne.
  SpellWorker::Poster Poster() {
    return [this](std::function<void()> fn) {
      std::lock_guard lock(mutex);
      queue.push_back(std::move(fn));
      posted.notify_all();
    };
  }
  // Runs one posted function, waiting up to a few seconds for one.
  bool RunOne() {
    std::function<void()> fn;
    {
      std::unique_lock lock(mutex);
      // The wait ends after 10 seconds with false, so a stuck worker fails the test instead of
      // hanging it.
      if (!posted.wait_for(lock, std::chrono::seconds(10), [&] { return !queue.empty(); })) return false;
      fn = std::move(queue.front());
      queue.pop_front();
    }
    // Runs outside the lock, so the function may post again or answer the worker without a
    // deadlock.
    fn();
    return true;
  }
  void ShowProgress(int) override {}
  bool SelectWord(std::int64_t offset, std::u16string_view word) override {
    return doc.compare(static_cast<std::size_t>(offset), word.size(), word) == 0;
  }
  bool ReplaceWord(std::int64_t offset, std::u16string_view word, std::u16string_view replacement) override {
    if (!SelectWord(offset, word)) return false;
    doc.replace(static_cast<std::size_t>(offset), word.size(), replacement);
    return true;
  }
  void ShowStop(const SpellStop& stop) override {
    shown.push_back(stop.word);
    if (onStop) onStop(stop);
  }
  // The tests loop over posted functions until this outcome is set.
  void Finished(const SpellOutcome& outcome) override { finished = outcome; }
};

TEST(SpellWorker, AnswersFromTheInterfaceThreadDriveTheCheck) {
  Fixture f;
  QueueFrontEnd fe;
  fe.doc = u"teh cat teh wrng";
  f.engine.known = {"cat"};
  SpellWorker worker(f.session, fe.doc, 0, fe, fe.Poster());
  // Answered at once, from inside ShowStop: an answer that may come before
  // the worker waits must not be lost.
  fe.onStop = [&](const SpellStop& stop) {
    // The answer is given inside ShowStop, before the worker can be waiting for it.
    worker.Answer(stop.word == u"teh" ? SpellAnswer{SpellAnswer::Kind::ReplaceAll, u"the"} : SpellAnswer{});
  };
  worker.Start();
  // Posted functions run on the test thread until Finished is called or a wait times out.
  while (!fe.finished && fe.RunOne()) {
  }
  ASSERT_TRUE(fe.finished);
  EXPECT_EQ(fe.finished->end, SpellOutcome::End::Done);
  // Four words are counted (teh, cat, teh, wrng) and both "teh" replaced, but only the first "teh"
  // and "wrng" are shown.
  EXPECT_EQ(fe.finished->checked, 4);
  EXPECT_EQ(fe.finished->replaced, 2);
  EXPECT_EQ(Utf16ToUtf8(fe.doc), "the cat the wrng");
  EXPECT_EQ(fe.shown, (std::vector<std::u16string>{u"teh", u"wrng"}));
  // Close ends the worker thread before the fixture's session and the front end go out of scope.
  worker.Close();
}

TEST(SpellWorker, AnAnswerWhileNotWaitingIsIgnored) {
  Fixture f;
  QueueFrontEnd fe;
  fe.doc = u"wrng";
  SpellWorker worker(f.session, fe.doc, 0, fe, fe.Poster());
  // Given before Start, while no stop is waiting, this Replace must have no effect; only the later
  // Ignore counts.
  worker.Answer({SpellAnswer::Kind::Replace, u"zzz"});  // before the thread runs
  fe.onStop = [&](const SpellStop&) { worker.Answer({}); };
  worker.Start();
  while (!fe.finished && fe.RunOne()) {
  }
  ASSERT_TRUE(fe.finished);
  EXPECT_EQ(Utf16ToUtf8(fe.doc), "wrng");
}

TEST(SpellWorker, CloseAtEveryPointJoinsWithoutHanging) {
  // Close after k functions of the interface thread have run, for every k
  // until the check ends by itself; queued functions after Close do nothing.
  for (int k = 0;; ++k) {
    SCOPED_TRACE(k);
    Fixture f;
    QueueFrontEnd fe;
    fe.doc = u"aa bb cc dd";
    SpellWorker worker(f.session, fe.doc, 0, fe, fe.Poster());
    fe.onStop = [&](const SpellStop& stop) { worker.Answer({SpellAnswer::Kind::Replace, stop.word + u"x"}); };
    worker.Start();
    int ran = 0;
    while (ran < k && !fe.finished && fe.RunOne()) ++ran;
    // Records whether the check finished before Close, which decides what is expected below.
    const bool endedAlone = fe.finished.has_value();
    worker.Close();
    EXPECT_FALSE(worker.Running());
    const std::u16string before = fe.doc;
    // Functions still queued at Close are run afterwards; none may change the document.
    std::deque<std::function<void()>> rest;
    {
      std::lock_guard lock(fe.mutex);
      rest.swap(fe.queue);
    }
    for (auto& fn : rest) fn();
    EXPECT_EQ(fe.doc, before);
    // A check closed before it finished must never report Finished, even from functions run after
    // Close.
    if (!endedAlone) {
      EXPECT_FALSE(fe.finished);
    }
    if (endedAlone) {
      // Every stop was answered with the word plus "x", so a finished run has replaced all four
      // words.
      EXPECT_EQ(Utf16ToUtf8(fe.doc), "aax bbx ccx ddx");
      break;
    }
    // Caps the loop in case the check never ends by itself.
    ASSERT_LT(k, 200);
  }
}

// ---- What the commands check

TEST(SpellText, RangesOfTheCommandsAndTheirTextWithCrLf) {
  CMyEditDoc doc;
  ASSERT_TRUE(doc.Edits().InsertText({0, 0}, u"one two\r\nthree four\r\nfive", kUndoUser));
  const TextBuffer& b = doc.Buffer();
  Selection column;
  column.mode = SelectionMode::Column;
  column.firstLine = 0;
  column.lastLine = 1;
  column.ranges = {{2, 5, 0}, {2, 5, 0}};
  Selection stream;
  stream.mode = SelectionMode::Stream;
  stream.start = {0, 4};
  stream.end = {1, 5};
  struct Row {
    const char* name;
    SpellScope scope;
    const Selection& selection;
    std::string text;
    std::int64_t base;
  };
  const Selection none;
  for (const Row& row : {Row{"document", SpellScope::Document, none, "one two\r\nthree four\r\nfive", 0},
                         Row{"from the caret", SpellScope::FromCaret, none, "ree four\r\nfive", 11},
                         Row{"word", SpellScope::Word, none, "three", 9},
                         Row{"stream selection", SpellScope::Selection, stream, "two\r\nthree", 4},
                         // Not "e t\r\nree": the column's text is not contiguous in the document.
                         Row{"column selection: whole lines", SpellScope::Selection, column, "one two\r\nthree four", 0},
                         Row{"no selection", SpellScope::Selection, none, "", 11}}) {
    SCOPED_TRACE(row.name);
    const auto [from, to] = SpellRangeOf(row.scope, b, row.selection, TextPos{1, 2}, 0, 5);
    EXPECT_EQ(Utf16ToUtf8(SpellTextOf(b, from, to)), row.text);
    EXPECT_EQ(DocumentOffset(b, from), row.base);
  }
  OffsetLocator locate(b);
  EXPECT_EQ(locate.Locate(4), (TextPos{0, 4}));
  EXPECT_EQ(locate.Locate(9), (TextPos{1, 0}));
  EXPECT_EQ(locate.Locate(22), (TextPos{2, 1}));
}

}  // namespace
}  // namespace kastrell
