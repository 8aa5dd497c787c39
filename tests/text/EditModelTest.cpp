// Random sequences of all edit operations, interleaved with Undo, Redo and
// grouping, checked after every action against a model: the document as one
// string, and a stack of the states each undo step leads back to.
#include <gtest/gtest.h>

#include <random>

#include "support/PlatformTest.h"
#include "text/EditTestUtil.h"

namespace kastrell {
namespace {

// Line breaks in the model; never produced by the random texts.
constexpr char16_t kBreak = 0xFFFF;

// Joins the lines with kBreak. For example, the lines "ab" and "" give "ab" followed by one
// kBreak, so the model is one string for any number of lines.
std::u16string ModelOf(const TextBuffer& b) {
  std::u16string s;
  for (std::int32_t l = 0; l < b.LineCount(); ++l) {
    if (l) s += kBreak;
    s += b.LineView(l);
  }
  return s;
}

// Skips p.line breaks, then adds the column. For example, with the model "ab", break, "cd", the
// position {1,1} finds the break at 2, gives at = 3 and returns 4, the 'd'. There is no range
// check, so callers use it only on positions already found valid.
std::size_t Offset(const std::u16string& model, TextPos p) {
  std::size_t at = 0;
  for (std::int32_t l = 0; l < p.line; ++l) at = model.find(kBreak, at) + 1;
  return at + std::size_t(p.column);
}

// Text as it enters the model: only CR LF breaks lines.
std::u16string Breaks(std::u16string_view text) {
  std::u16string s;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Only the pair CR LF becomes a break. A lone CR or LF stays a unit of its line: "a\r\nb\r"
    // gives "a", kBreak, "b\r".
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
      s += kBreak;
      ++i;
    } else {
      s += text[i];
    }
  }
  return s;
}

// A step as the model keeps it. `group` is set only on the newest step of a group, to the number
// of steps undone together. `clean` is true when the document was unmodified before the step, so
// reversing the step clears `modified`.
struct ModelStep {
  std::u16string before;  // the text the step leads back to
  std::int32_t group = 0;
  bool clean = false;
};

class EditModelTest : public test::PlatformTest {
 protected:
  void Run(unsigned seed, bool wrap, bool folding, bool batches);

  std::mt19937 rng;
  std::int32_t Rand(std::int32_t n) { return n <= 0 ? 0 : std::int32_t(rng() % unsigned(n)); }

  // Builds one to five pieces. The pieces mix CR LF with a lone CR, a lone LF, a NUL and a
  // non-ASCII unit, so the edits meet every unit that looks like a break.
  std::u16string RandomText() {
    static const std::u16string_view kPieces[] = {u"a", u"b", u" ", u"\t", u"\r\n", u"\r\n", u"\r",
                                                  u"\n", std::u16string_view(u"\0", 1), u"\u4e2d"};
    std::u16string s;
    for (std::int32_t n = 1 + Rand(5); n > 0; --n) s += kPieces[Rand(std::int32_t(std::size(kPieces)))];
    return s;
  }
  TextPos RandomPos(const TextBuffer& b) {
    // One time in 40 this returns a line from -1 up to one past the end and a column from -1 to 3.
    // This tests how the operations refuse bad positions.
    if (Rand(40) == 0) return TextPos{Rand(b.LineCount() + 2) - 1, Rand(5) - 1};  // often invalid
    std::int32_t line = Rand(b.LineCount());
    return TextPos{line, Rand(b.LineLength(line) + 1)};
  }
};

void EditModelTest::Run(unsigned seed, bool wrap, bool folding, bool batches) {
  rng.seed(seed);
  SCOPED_TRACE("seed " + std::to_string(seed));
  CMyEditDoc doc;
  TextBuffer& b = doc.Buffer();
  EditOps& ops = doc.Edits();
  // Registered as a layout watcher for the length of Run, so wrapped or folded rows are kept up to
  // date while the random edits run.
  test::FixedWrapHooks hooks(3);
  ScopedDocWatcher watch(doc.Watchers(), hooks, WatchOrder::Layout);
  test::Fill(b, {u"one", u"  two", u"", u"three"});
  b.SetWordWrap(wrap);
  b.SetFolding(folding);
  // The rows are laid out before the first edit. This way every later check compares the kept rows
  // with a fresh layout of the same text.
  if (wrap || folding) test::LayOut(b);

  // Kept so the end of Run can check that undoing every step leads back to exactly this text.
  const std::u16string original = ModelOf(b);
  std::u16string model = original;
  std::vector<ModelStep> undo, redo;
  bool modified = false;
  TextPos typingAt{-1, 0};  // where the next keystroke of a typing run goes

  // Pushes a step on the given list. `clean` is true only if the document was unmodified at that
  // moment. Every recorded step leaves the document modified, as a real edit, undo or redo does.
  auto record = [&](std::vector<ModelStep>& list, const std::u16string& before) {
    list.push_back(ModelStep{before, 0, !modified});
    modified = true;
  };
  // Mirrors the Undo and Redo commands on the model.
  auto reverse = [&](bool fromUndo) {
    std::vector<ModelStep>& from = fromUndo ? undo : redo;
    std::vector<ModelStep>& to = fromUndo ? redo : undo;
    if (from.empty()) return;
    // A group of n moves n steps, and a plain step moves one. For example, a group of 3 with only
    // 2 steps left moves 2.
    std::int32_t n = std::max(from.back().group, 1);
    std::int32_t done = 0;
    for (; done < n && !from.empty(); ++done) {
      ModelStep s = from.back();
      from.pop_back();
      // Each moved step records the current text on the other list. That way, reversing it again
      // leads back to the text before this undo or redo.
      record(to, model);
      model = s.before;
      if (s.clean) modified = false;
    }
    // Steps moved together are grouped again on the other list, so a redo reverses them as one,
    // like the history does.
    if (done >= 2) to.back().group = done;
  };

  for (int action = 0; action < 60; ++action) {
    SCOPED_TRACE("action " + std::to_string(action));
    std::u16string before = model;
    std::int32_t undoCount = ops.StepCount(HistoryList::Undo);
    bool userEdit = false, ok = false;
    // When batches are enabled, one action in four runs inside a row batch, which is closed right
    // after the switch.
    bool batch = batches && Rand(4) == 0;
    if (batch) ops.BeginRowBatch();
    // Op 13, the fold, is drawn only when folding is on. Ops 0–1 and 7–8 take two values each, so
    // typing and Undo come up twice as often.
    int op = Rand(folding ? 14 : 13);
    TextPos p = RandomPos(b), q = RandomPos(b);
    if (q < p) std::swap(p, q);
    auto validPos = [&](TextPos t) {
      return t.line >= 0 && t.line < b.LineCount() && t.column >= 0 && t.column <= b.LineLength(t.line);
    };
    bool valid = validPos(p) && validPos(q);
    switch (op) {
      case 0:
      case 1: {  // typing: mostly continuing the run
        // Three times in four, typing continues at the end of the last keystroke, which lets the
        // history merge it into the open typing step.
        TextPos at = typingAt.line >= 0 && Rand(4) ? typingAt : RandomPos(b);
        // Two times in three, a single unit: x, y or a lone CR.
        std::u16string text = Rand(3) ? std::u16string(1, u"xy\r"[Rand(3)]) : RandomText();
        bool atValid = validPos(at);
        ok = ops.InsertText(at, text, kUndoUser);
        if (ok) {
          model.insert(Offset(model, at), Breaks(text));
          typingAt = b.LastChange().end;
        }
        // The text here is never empty (RandomText gives at least one piece), so only the position
        // decides whether the insert succeeds.
        EXPECT_EQ(ok, atValid) << "insert";
        userEdit = true;
        break;
      }
      case 2:
        ok = ops.DeleteRange(p, q, kUndoUser);
        EXPECT_EQ(ok, valid && p < q);
        if (ok) model.erase(Offset(model, p), Offset(model, q) - Offset(model, p));
        userEdit = true;
        break;
      case 3: {
        std::u16string text = Rand(4) ? RandomText() : u"";
        ok = ops.ReplaceRange(p, q, text, kUndoUser);
        // Replace is refused only for an invalid range, or for an empty range with empty text,
        // where nothing would change.
        EXPECT_EQ(ok, valid && !(p == q && text.empty()));
        if (ok) model.replace(Offset(model, p), Offset(model, q) - Offset(model, p), Breaks(text));
        userEdit = true;
        break;
      }
      case 4: {
        TextPos d = RandomPos(b);
        bool dValid = validPos(d);
        std::size_t beeps = hp.boxes.Beeps().size();
        ok = ops.MoveText(p, q, d, kUndoUser);
        // A destination strictly inside the range is refused with one beep. A destination at
        // either end of the range succeeds and changes nothing.
        bool inside = valid && dValid && p < d && d < q;
        EXPECT_EQ(ok, valid && dValid && p < q && !inside);
        EXPECT_EQ(hp.boxes.Beeps().size(), beeps + (inside ? 1 : 0));
        if (ok) {
          std::size_t s = Offset(model, p), e = Offset(model, q), at = Offset(model, d);
          std::u16string moved = model.substr(s, e - s);
          model.erase(s, e - s);
          // The moved text is removed first, so a destination after the range shifts left by its
          // length. For example, with "abcdef", p = 0, q = 2 and d = 5, the move gives "cdef",
          // then 5 − 2 = 3, then "cdeabf".
          model.insert(at >= e ? at - (e - s) : at, moved);
        }
        userEdit = true;
        break;
      }
      case 5: {
        // DeleteChar fails only at the very end of the text. At the end of a line, it deletes the
        // break, which is one kBreak in the model.
        bool expected = validPos(p) && Offset(model, p) < model.size();
        ok = ops.DeleteChar(p, kUndoUser);
        EXPECT_EQ(ok, expected);
        if (ok) model.erase(Offset(model, p), 1);
        userEdit = true;
        break;
      }
      case 6: {
        bool expected = validPos(p) && Offset(model, p) > 0;
        ok = ops.Backspace(p, kUndoUser);
        EXPECT_EQ(ok, expected);
        if (ok) model.erase(Offset(model, p) - 1, 1);
        userEdit = true;
        break;
      }
      case 7:
      case 8:
        // Undo reports success exactly when the model still has a step. An empty undo list is
        // refused, just as the model has nothing to reverse.
        EXPECT_EQ(ops.Undo(), !undo.empty());
        reverse(true);
        break;
      case 9:
        EXPECT_EQ(ops.Redo(), !redo.empty());
        reverse(false);
        break;
      case 10: {
        std::int32_t n = Rand(5);
        ops.GroupLastSteps(n, HistoryList::Undo);
        // The model clamps n to the steps that exist and marks a group only for two or more steps,
        // since a group of 0 or 1 is a single step either way.
        n = std::min<std::int32_t>(n, std::int32_t(undo.size()));
        if (n >= 2) undo.back().group = n;
        break;
      }
      case 11:
        // Closing the typing step changes neither the text nor the step count. Its only effect is
        // that the next keystroke records a new step.
        ops.CloseTypingStep(TypingStep::Closed, HistoryList::Undo);
        break;
      case 12: {  // new texts for a few whole lines
        std::vector<std::u16string> texts;
        std::vector<LineText> edits;
        for (std::int32_t l = Rand(2); l < b.LineCount() && texts.size() < 3; l += 1 + Rand(3)) {
          std::u16string text = Rand(4) ? RandomText() : u"";
          // A CR LF stays two units of the line, which the model cannot tell from a break.
          for (std::size_t k = text.find(u"\r\n"); k != std::u16string::npos; k = text.find(u"\r\n")) text.erase(k, 2);
          texts.push_back(text);
          edits.push_back({l, {}});
        }
        for (std::size_t i = 0; i < edits.size(); ++i) edits[i].text = texts[i];
        ok = ops.ReplaceLineTexts(edits, kUndoUser);
        EXPECT_EQ(ok, !edits.empty());
        if (ok) {
          // The model is split into lines at kBreak, the picked lines are replaced, and the lines
          // are joined again. This mirrors a call that changes whole lines without splitting any.
          std::vector<std::u16string> lines(1);
          for (char16_t u : model) {
            if (u == kBreak) lines.emplace_back(); else lines.back() += u;
          }
          for (std::size_t i = 0; i < edits.size(); ++i) lines[std::size_t(edits[i].line)] = texts[i];
          model.clear();
          for (std::size_t i = 0; i < lines.size(); ++i) {
            if (i) model += kBreak;
            model += lines[i];
          }
        }
        userEdit = true;
        break;
      }
      case 13: {  // collapse a fold of lines that hold no fold yet
        // A header with one to three lines below it. It is skipped when the fold would pass the
        // last line, or when the header is itself hidden by another fold.
        std::int32_t header = Rand(b.LineCount()), n = 1 + Rand(3);
        if (header + n >= b.LineCount() || b.Watchers().FoldHiding(b, header) >= 0) break;
        bool free = true;
        // No line of the span may already head a fold (fold > 0), so folds never nest or overlap
        // here.
        for (std::int32_t l = header; l <= header + n; ++l) free = free && b.Line(l).fold <= 0;
        if (!free) break;
        // The fold is set on the line directly, not through the edit operations. It records no
        // step, and the rows are laid out again by hand.
        b.MutableLine(header).fold = n;
        test::LayOut(b);
        break;
      }
    }
    if (batch) ops.EndRowBatch();
    // Any action other than typing ends the model's typing run, just as it closes the history's
    // typing step.
    if (op >= 2) typingAt = TextPos{-1, 0};
    if (userEdit && ok) {
      // A merged keystroke extends the last step; anything else records one.
      if (ops.StepCount(HistoryList::Undo) == undoCount) {
        EXPECT_TRUE(op <= 1) << "only typing merges";
      } else {
        record(undo, before);
      }
      // Like the history, a successful edit empties the redo list.
      redo.clear();
    }
    if (userEdit && !ok) {
      EXPECT_EQ(model, before);
    }

    ASSERT_EQ(ModelOf(b), model);
    ASSERT_EQ(ops.StepCount(HistoryList::Undo), std::int32_t(undo.size()));
    ASSERT_EQ(ops.StepCount(HistoryList::Redo), std::int32_t(redo.size()));
    ASSERT_EQ(doc.IsModified(), modified);
    if (wrap || folding) {
      ASSERT_EQ(test::RowsOf(b), test::FreshRows(b));
    }
  }
  // The beeps that refused moves and redos piled up during the run are cleared, so they don't
  // carry into the next seed.
  hp.boxes.Clear();

  // The tip of the history: what redoing everything left gives.
  while (ops.CanRedo()) {
    ASSERT_TRUE(ops.Redo());
    reverse(false);
    ASSERT_EQ(ModelOf(b), model);
  }
  const std::u16string final = model;
  while (ops.CanUndo()) ASSERT_TRUE(ops.Undo());
  EXPECT_EQ(ModelOf(b), original);
  EXPECT_FALSE(doc.IsModified());
  while (ops.CanRedo()) ASSERT_TRUE(ops.Redo());
  EXPECT_EQ(ModelOf(b), final);
  if (wrap || folding) {
    EXPECT_EQ(test::RowsOf(b), test::FreshRows(b));
  }
  // No error report, such as the one a missing row gives, may have been raised by any seed.
  EXPECT_TRUE(TakeReports().empty());
}

TEST_F(EditModelTest, PlainDocuments) {
  // Fixed seeds make every failure reproducible from the traced seed number. The loop stops at the
  // first fatal failure, so one broken seed does not flood the output.
  for (unsigned seed = 1; seed <= 1500; ++seed) {
    Run(seed, false, false, false);
    if (HasFatalFailure()) return;
  }
}

TEST_F(EditModelTest, WrappedDocumentsKeepTheirRows) {
  for (unsigned seed = 5001; seed <= 5500; ++seed) {
    Run(seed, true, false, seed % 2 == 0);
    if (HasFatalFailure()) return;
  }
}

TEST_F(EditModelTest, FoldedDocumentsKeepTheirRows) {
  for (unsigned seed = 9001; seed <= 10000; ++seed) {
    // Wrapping alternates with every seed, and batches come in on every third seed, so folds are
    // tested with and without wrap and batches.
    Run(seed, seed % 2 == 0, true, seed % 3 == 0);
    if (HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace kastrell
