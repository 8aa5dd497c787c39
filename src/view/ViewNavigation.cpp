// Caret movement and navigation of an editor pane: the moves by unit, word,
// row, page, screen, line and document, with and without Shift.
#include "view/CMyEditView.h"

#include <algorithm>

#include <cwctype>

#include "app/GlobalOptions.h"
#include "lang/Highlighter.h"
#include "platform/MessageBoxes.h"
#include "platform/Platform.h"
#include "platform/Strings.h"
#include "platform/Utf.h"
#include "text/CMyEditDoc.h"
#include "text/Folding.h"
#include "view/BraceMatch.h"
#include "view/DocumentSession.h"
#include "view/FontMetrics.h"
#include "view/UrlScanner.h"

namespace kastrell {

namespace {

// Only space and tab count as blanks. The word moves put line breaks in the same class as blanks,
// and the smart Home skips only these two units.
bool IsBlank(char16_t u) { return u == u' ' || u == u'\t'; }

// Resource ids. The prompts are loaded with LoadString and filled with the upper limit, the titles
// go to AskNumber as ids, and the messages go to ShowMessage or LoadString.
constexpr unsigned kGoToLinePrompt = 20005;     // "请输入行号 (1 - %d):"
constexpr unsigned kGoToColumnPrompt = 20011;   // "输入列号 (1 - %d):"
constexpr unsigned kGoToLineTitle = 20112;      // "转到行"
constexpr unsigned kGoToColumnTitle = 20113;    // "转到列"
constexpr unsigned kNoMarkMessage = 20049;      // "无法找到标记。"
constexpr unsigned kSearchWrappedMessage = 20108;
constexpr unsigned kBrowserFailedMessage = 20099;  // "无法运行默认浏览器。"

}  // namespace

// The key map has already taken every caret key by the time this runs, so the result is exactly
// ColumnSelectionKey's answer.
bool CMyEditView::OnKeyDown(int virtualKey, KeyMods m) {
  // The caret keys are commands of the key map; what is left are the keys of
  // a keyboard column selection that are no commands.
  return ColumnSelectionKey(virtualKey, m);
}

// Prepares a move and reports whether the selection decides it. When extending, a stream selection
// keeps its anchor end, so Shift-moves grow or shrink it. A column selection is dropped instead,
// and the anchor becomes the caret. Without extend, any selection is cleared, and true tells Left
// and Right to stop after collapsing it.
bool CMyEditView::BeginMove(bool extend, bool towardsEnd, TextPos& anchor) {
  Selection& sel = Doc().Sel();
  if (extend) {
    if (sel.IsStream()) {
      anchor = sel.AnchorEnd();
    } else {
      if (sel.mode == SelectionMode::Column) {
        sel.Clear();
        session_.InvalidateViews();
      }
      anchor = caret_;
    }
    return true;
  }
  // With nothing selected, the caller makes the plain move.
  if (sel.mode == SelectionMode::None) return false;
  const bool stream = sel.IsStream();
  // The end is read before Clear, so the collapse point survives the clear. Moves towards the end
  // land on sel.end, the others on sel.start.
  const TextPos from = towardsEnd ? sel.end : sel.start;
  sel.Clear();
  session_.InvalidateViews();
  // A column selection leaves the caret where it was; only a stream selection moves it to one of
  // its ends.
  if (stream) SetCaretPos(from);
  return true;
}

// Runs after the caret has moved. The stream runs from the anchor that BeginMove chose to the new
// caret position, so a Shift-move with no prior selection starts at the old caret.
void CMyEditView::EndMove(bool extend, TextPos anchor) {
  if (!extend) return;
  Doc().Sel().SetStream(anchor, caret_);
  session_.InvalidateViews();
  SelectionMade();
}

// Keeps the caret's offset inside the window while the window scrolls. A page is one row fewer
// than the window holds, so one row stays in view, and never less than one row. For example, with
// 20 visible rows, firstRow_ 100 and the caret 5 rows down, PageDown scrolls 19 rows and puts the
// caret on row 124. Virtual space is used only for moves that do not extend.
void CMyEditView::ScrollPage(std::int64_t direction, bool extend) {
  const std::int64_t page = std::max<std::int64_t>(VisibleRows() - 1, 1);
  const std::int64_t rowOffset = caretRow_ - firstRow_;
  const std::int64_t lastRow = std::max<std::int64_t>(Layout().RowCount() - 1, 0);
  // Already at the bottom or top, the window cannot scroll. The caret goes to the last visible
  // row, clamped to the last row, or to row 0.
  if (direction > 0 && firstRow_ >= maxFirstRow_) {
    SetCaretRow(std::min(firstRow_ + VisibleRows() - 1, lastRow), VirtualSpaceOn() && !extend);
    return;
  }
  if (direction < 0 && firstRow_ == 0) {
    SetCaretRow(0, VirtualSpaceOn() && !extend);
    return;
  }
  ScrollBy(0, direction * page);
  // firstRow_ is read after ScrollBy, so a scroll clamped at the document's end still puts the
  // caret inside the window.
  SetCaretRow(std::clamp(firstRow_ + rowOffset, std::int64_t(0), lastRow), VirtualSpaceOn() && !extend);
}

// Carries out one caret command. It first lets BeginMove settle any selection, then moves the
// caret by unit, word, row, page or to a fixed place, and finally lets EndMove extend the
// selection when Shift was held.
void CMyEditView::MoveCaret(CommandId id) {
  const bool extend = id == cmd::kShiftLeft || id == cmd::kShiftRight || id == cmd::kShiftWordLeft ||
                      id == cmd::kShiftWordRight || id == cmd::kShiftUp || id == cmd::kShiftDown ||
                      id == cmd::kShiftPageUp || id == cmd::kShiftPageDown || id == cmd::kShiftScreenTop ||
                      id == cmd::kShiftScreenBottom || id == cmd::kShiftHome || id == cmd::kShiftEnd ||
                      id == cmd::kShiftDocStart || id == cmd::kShiftDocEnd;
  // The scroll commands move the window by one row and pull the caret back inside it if it fell
  // out. They touch neither the selection nor the anchor.
  if (id == cmd::kScrollUp || id == cmd::kScrollDown) {
    ScrollBy(0, id == cmd::kScrollUp ? -1 : 1);
    const std::int64_t rows = VisibleRows();
    if (caretRow_ < firstRow_) SetCaretRow(firstRow_, false);
    else if (caretRow_ >= firstRow_ + rows) SetCaretRow(firstRow_ + rows - 1, false);
    return;
  }
  // Tells BeginMove which end of a collapsed selection the caret takes.
  const bool towardsEnd = id == cmd::kRight || id == cmd::kDown || id == cmd::kEnd || id == cmd::kPageDown ||
                          id == cmd::kScreenBottom || id == cmd::kDocEnd || id == cmd::kWordRight;
  TextPos anchor = caret_;
  const bool hadSelection = BeginMove(extend, towardsEnd, anchor);
  TextBuffer& b = Doc().Buffer();
  const DocumentLayout& layout = Layout();
  // Extending moves never enter virtual space, so a selection never ends past a line's end.
  const bool virtualSpace = VirtualSpaceOn() && !extend;
  // The caret line's text as it was before the move. The unit, word and Home cases index into it.
  const std::u16string_view text = b.LineView(caret_.line);
  const std::int32_t n = std::int32_t(text.size());
  // True when units i and i+1 form a surrogate pair, so a unit move steps over the whole pair. For
  // example, with a pair at columns 3 and 4 and the caret at 5, pairAt(3) holds and Left lands on
  // 3.
  auto pairAt = [&](std::int32_t i) {
    return i >= 0 && i + 1 < n && IsHighSurrogateUnit(text[std::size_t(i)]) && IsLowSurrogateUnit(text[std::size_t(i + 1)]);
  };
  switch (id) {
    case cmd::kLeft:
    case cmd::kShiftLeft:
      // When a selection was just collapsed, the key does nothing more.
      if (hadSelection && !extend) break;
      // In virtual space, Left first takes back virtual columns, one per press.
      if (virtualCols_ > 0 && !extend) {
        SetVirtualCols(virtualCols_ - 1);
      } else if (caret_.column > 0) {
        SetCaretPos(TextPos{caret_.line, caret_.column - (pairAt(caret_.column - 2) ? 2 : 1)});
      } else if (const std::int32_t above = ShownLineBefore(caret_.line); above >= 0 && !virtualSpace) {
        SetCaretPos(TextPos{above, b.LineLength(above)});
      }
      break;
    case cmd::kRight:
    case cmd::kShiftRight:
      if (hadSelection && !extend) break;
      if (caret_.column < n) {
        SetCaretPos(TextPos{caret_.line, caret_.column + (pairAt(caret_.column) ? 2 : 1)});
      } else if (virtualSpace) {
        SetVirtualCols(virtualCols_ + 1);
      } else if (const std::int32_t below = ShownLineAfter(caret_.line); below >= 0) {
        SetCaretPos(TextPos{below, 0});
      }
      break;
    case cmd::kWordLeft:
    case cmd::kShiftWordLeft:
    case cmd::kWordRight:
    case cmd::kShiftWordRight: {
      // Word moves sort units into three classes: 0 for blanks and line breaks, 1 for the option's
      // delimiters (units below 0x100 only), 2 for anything else. In "foo  bar" with the caret at
      // 5, WordLeft skips the blanks back to 3, then the "foo" run, and lands at 0. WordRight from
      // 0 skips "foo", then the blanks, and lands at 5.
      const bool left = id == cmd::kWordLeft || id == cmd::kShiftWordLeft;
      const std::u16string& delimiters = options_.delimiters;
      auto cls = [&](char16_t u) {
        if (IsBlank(u) || u == u'\r' || u == u'\n') return 0;
        if (u < 0x100 && delimiters.find(u) != std::u16string::npos) return 1;
        return 2;
      };
      std::int32_t c = caret_.column;
      if (left) {
        // At column 0, WordLeft goes to the end of the previous shown line; at the line's end,
        // WordRight goes to the start of the next shown line.
        if (c == 0) {
          if (const std::int32_t above = ShownLineBefore(caret_.line); above >= 0)
            SetCaretPos(TextPos{above, b.LineLength(above)});
          break;
        }
        while (c > 0 && cls(text[std::size_t(c - 1)]) == 0) --c;
        if (c > 0) {
          const int k = cls(text[std::size_t(c - 1)]);
          while (c > 0 && cls(text[std::size_t(c - 1)]) == k) --c;
        }
      } else {
        if (c >= n) {
          if (const std::int32_t below = ShownLineAfter(caret_.line); below >= 0) SetCaretPos(TextPos{below, 0});
          break;
        }
        const int k = cls(text[std::size_t(c)]);
        while (c < n && cls(text[std::size_t(c)]) == k) ++c;
        while (c < n && cls(text[std::size_t(c)]) == 0) ++c;
      }
      SetCaretPos(TextPos{caret_.line, c});
      break;
    }
    case cmd::kUp:
    case cmd::kShiftUp:
      // Up and Down go by layout rows, so they step through soft-wrapped rows and over collapsed
      // folds.
      if (caretRow_ > 0) SetCaretRow(caretRow_ - 1, virtualSpace);
      break;
    case cmd::kDown:
    case cmd::kShiftDown:
      if (caretRow_ + 1 < layout.RowCount()) SetCaretRow(caretRow_ + 1, virtualSpace);
      break;
    case cmd::kPageUp:
    case cmd::kShiftPageUp: ScrollPage(-1, extend); break;
    case cmd::kPageDown:
    case cmd::kShiftPageDown: ScrollPage(1, extend); break;
    case cmd::kScreenTop:
    case cmd::kShiftScreenTop: SetCaretRow(firstRow_, virtualSpace); break;
    case cmd::kScreenBottom:
    case cmd::kShiftScreenBottom:
      // The last visible row, but never past the last row. The max with 0 keeps an empty layout at
      // row 0.
      SetCaretRow(std::min(firstRow_ + VisibleRows() - 1, std::max<std::int64_t>(layout.RowCount() - 1, 0)),
                  virtualSpace);
      break;
    case cmd::kHome:
    // Home works on the caret's row, not on the whole line, so on a soft-wrapped line it goes to
    // that row's start. With the option altHome it goes to the row's first non-blank unit, and a
    // second press goes to the row start. In "    x" with the caret at 2, Home lands on 4; pressed
    // again at 4, it lands on 0.
    case cmd::kShiftHome: {
      const RowEntry row = layout.Row(caretRow_);
      std::int32_t target = row.start;
      if (options_.altHome) {
        std::int32_t first = row.start;
        while (first < row.start + row.count && IsBlank(text[std::size_t(first)])) ++first;
        target = caret_.column == first && virtualCols_ == 0 ? row.start : first;
      }
      SetCaretPos(TextPos{row.line, target});
      break;
    }
    case cmd::kEnd:
    case cmd::kShiftEnd: {
      // The end of a soft-wrapped row is shown at that row's end.
      const RowEntry row = layout.Row(caretRow_);
      SetCaretPos(TextPos{row.line, row.start + row.count}, true);
      break;
    }
    case cmd::kDocStart:
    // DocStart and DocEnd go through SetCaretPos like the other moves, so EndMove still extends
    // the selection for the Shift forms.
    case cmd::kShiftDocStart: SetCaretPos(TextPos{0, 0}); break;
    case cmd::kDocEnd:
    case cmd::kShiftDocEnd: {
      // The end of the last shown line: a last line inside a collapsed fold stays hidden.
      const std::int32_t last = layout.FoldingActive() && layout.RowCount() > 0
                                    ? layout.Row(layout.RowCount() - 1).line
                                    : b.LineCount() - 1;
      SetCaretPos(TextPos{last, b.LineLength(last)});
      break;
    }
    // An unknown id returns before EndMove, so the selection is left untouched.
    default: return;
  }
  EndMove(extend, anchor);
}

// Handles the navigation commands and returns false for any other id, so the caller can pass that
// id on. A movement id is offered to ColumnSelectionMove first and reaches MoveCaret only when
// that call declines it.
bool CMyEditView::OnNavigationCommand(CommandId id) {
  switch (id) {
    case cmd::kLeft: case cmd::kShiftLeft: case cmd::kRight: case cmd::kShiftRight:
    case cmd::kWordLeft: case cmd::kShiftWordLeft: case cmd::kWordRight: case cmd::kShiftWordRight:
    case cmd::kUp: case cmd::kShiftUp: case cmd::kDown: case cmd::kShiftDown:
    case cmd::kScrollUp: case cmd::kScrollDown:
    case cmd::kPageUp: case cmd::kShiftPageUp: case cmd::kPageDown: case cmd::kShiftPageDown:
    case cmd::kScreenTop: case cmd::kShiftScreenTop: case cmd::kScreenBottom: case cmd::kShiftScreenBottom:
    case cmd::kHome: case cmd::kShiftHome: case cmd::kEnd: case cmd::kShiftEnd:
    case cmd::kDocStart: case cmd::kShiftDocStart: case cmd::kDocEnd: case cmd::kShiftDocEnd:
      if (!ColumnSelectionMove(id)) MoveCaret(id);
      return true;
    case cmd::kGoToLine: {
      const std::int32_t count = Doc().Buffer().LineCount();
      const std::string prompt = FormatString(LoadString(kGoToLinePrompt), {std::to_string(count)});
      // The preset is the last number entered, or else the caret's 1-based line. It is clamped to
      // 1..count, because the remembered number may lie outside a document that has since changed.
      const std::int64_t preset = lastGoToLine_ >= 0 ? lastGoToLine_ : caret_.line + 1;
      // Without services the command is still reported as handled; nothing is asked.
      if (!services_) return true;
      if (auto n = services_->AskNumber(kGoToLineTitle, prompt, 1, count, std::clamp<std::int64_t>(preset, 1, count)))
        GoToLine(std::int32_t(*n));
      return true;
    }
    case cmd::kGoToColumn: {
      // The upper limit is the larger of the wrap column and one past the caret's current display
      // position. With a 30-column line, 5 virtual columns and wrap column 80 the limit is 80;
      // with wrap column 0 it would be 36.
      const std::int64_t width = Layout().DisplayColumn({caret_.line, Doc().Buffer().LineLength(caret_.line)});
      const std::int64_t maximum = std::max<std::int64_t>(Layout().WrapColumn(), width + virtualCols_ + 1);
      const std::string prompt = FormatString(LoadString(kGoToColumnPrompt), {std::to_string(maximum)});
      const std::int64_t preset =
          lastGoToColumn_ >= 0 ? lastGoToColumn_ : Layout().DisplayColumn(caret_) + virtualCols_ + 1;
      if (!services_) return true;
      if (auto n = services_->AskNumber(kGoToColumnTitle, prompt, 1, maximum, std::clamp<std::int64_t>(preset, 1, maximum)))
        GoToColumn(*n);
      return true;
    }
    case cmd::kToggleMark: ToggleBookmark(); return true;
    case cmd::kNextMark: NextBookmark(true); return true;
    case cmd::kPreviousMark: NextBookmark(false); return true;
    case cmd::kClearMarks: ClearBookmarks(); return true;
    case cmd::kMatchBracket: MatchBracket(false); return true;
    case cmd::kSelectBracket: MatchBracket(true); return true;
    case cmd::kMatchTag: MatchTag(false); return true;
    case cmd::kSelectTag: MatchTag(true); return true;
    case cmd::kNextColumnMarker: ColumnMarkerStop(true); return true;
    case cmd::kPreviousColumnMarker: ColumnMarkerStop(false); return true;
    case cmd::kGoToUrl: GoToUrl(); return true;
    case cmd::kOpenSelectedFiles: OpenSelectedFiles(); return true;
    default: return false;
  }
}

// Only the listed ids get a state: all are unchecked, and most are always enabled. Clear Marks
// needs a marked line, and Open Selected Files needs a non-empty selection. Every other id, the
// caret moves included, gets nullopt.
std::optional<CommandState> CMyEditView::UpdateNavigationCommand(CommandId id) const {
  switch (id) {
    case cmd::kGoToLine: case cmd::kGoToColumn: case cmd::kToggleMark: case cmd::kNextMark:
    case cmd::kPreviousMark: case cmd::kMatchBracket: case cmd::kSelectBracket: case cmd::kMatchTag:
    case cmd::kSelectTag: case cmd::kNextColumnMarker: case cmd::kPreviousColumnMarker: case cmd::kGoToUrl:
      return CommandState{true, false};
    case cmd::kClearMarks: return CommandState{session_.Doc().Buffer().MarkedLineCount() > 0, false};
    case cmd::kOpenSelectedFiles: return CommandState{!session_.Doc().Sel().Empty(), false};
    default: return std::nullopt;
  }
}

// ---------------------------------------------------------------- go to

void CMyEditView::GoToLine(std::int32_t number) {
  TextBuffer& b = Doc().Buffer();
  // The 1-based number becomes a line index clamped into the document, so 0 goes to the first line
  // and a number past the end goes to the last.
  const std::int32_t line = std::clamp(number - 1, 0, b.LineCount() - 1);
  Doc().Sel().Clear();
  SetCaretPos(TextPos{line, 0});  // opens a fold that hides it
  CentreRow(caretRow_);
  const std::int32_t len = b.LineLength(line);
  // The whole line is selected with its anchor at the line's end and the caret at column 0. An
  // empty line gets no selection.
  if (len > 0) Doc().Sel().SetStream(TextPos{line, len}, TextPos{line, 0});
  // The number is kept as entered, not as clamped. The next prompt clamps it again for its preset.
  lastGoToLine_ = number;
  session_.InvalidateViews();
}

// Walks the caret line's units, adding up display width with ColumnAdvance, and puts the caret on
// the first unit whose span passes the target. With a tab 4 columns wide at the start of the line,
// target column 3 (index 2) falls inside the tab, so the caret lands on the tab itself.
void CMyEditView::GoToColumn(std::int64_t column) {
  const std::u16string_view text = Doc().Buffer().LineView(caret_.line);
  const std::int32_t n = std::int32_t(text.size());
  const std::int64_t target = std::max<std::int64_t>(column, 1) - 1;  // 0-based display column
  std::int64_t col = 0;
  for (std::int32_t i = 0; i < n; ++i) {
    const std::int64_t end = col + Layout().ColumnAdvance(text.data(), i, n, col);
    if (end > target) {
      Doc().Sel().Clear();
      SetCaretPos(TextPos{caret_.line, i});
      lastGoToColumn_ = column;
      session_.InvalidateViews();
      return;
    }
    col = end;
  }
  // Past the end of the line: virtual space, whatever the option says.
  Doc().Sel().Clear();
  // Past the line's width, the remaining distance becomes virtual columns, capped so it fits in 32
  // bits.
  SetVirtualCols(std::int32_t(std::min<std::int64_t>(target - col, INT32_MAX)));
  lastGoToColumn_ = column;
  session_.InvalidateViews();
}

// ---------------------------------------------------------------- bookmarks

void CMyEditView::ToggleBookmark() {
  // Only the caret line is toggled, and only that line is repainted, through the buffer's
  // watchers.
  TextBuffer& b = Doc().Buffer();
  b.ToggleMark(caret_.line);
  b.Watchers().RepaintLine(b, caret_.line);
}

void CMyEditView::ClearBookmarks() {
  TextBuffer& b = Doc().Buffer();
  // The loop stops as soon as no marked line is left, so it scans only up to the last marked line.
  for (std::int32_t l = 0; l < b.LineCount() && b.MarkedLineCount() > 0; ++l) {
    if (!b.IsMarked(l)) continue;
    b.SetMark(l, false);
    b.Watchers().RepaintLine(b, l);
  }
}

// Looks for the next marked line in a cycle that starts just after the caret line, in either
// direction. Each line is visited at most once, and the caret's own line comes last. A single mark
// on the caret line is therefore found only after wrapping. Crossing either end of the document
// sets wrapped for the status message.
void CMyEditView::NextBookmark(bool forward) {
  TextBuffer& b = Doc().Buffer();
  const std::int32_t count = b.LineCount();
  std::int32_t line = caret_.line;
  bool wrapped = false;
  for (std::int32_t step = 0; step < count; ++step) {
    line += forward ? 1 : -1;
    if (line >= count) {
      line = 0;
      wrapped = true;
    } else if (line < 0) {
      line = count - 1;
      wrapped = true;
    }
    if (!b.IsMarked(line)) continue;
    Doc().Folds().RevealLine(line);  // before its row is looked at
    const std::int64_t row = Layout().LocateRow(TextPos{line, 0}).row;
    Doc().Sel().Clear();
    SetCaretPos(TextPos{line, 0});
    // The row was taken before the caret moved. The window is centred only when that row lay
    // outside it.
    if (row < firstRow_ || row >= firstRow_ + VisibleRows()) CentreRow(caretRow_);
    // When the search did not wrap, an empty string is shown, replacing any earlier status text.
    if (services_) services_->StatusMessage(wrapped ? std::string(LoadString(kSearchWrappedMessage)) : std::string());
    session_.InvalidateViews();
    return;
  }
  ShowMessage(kNoMarkMessage);
}

// ---------------------------------------------------------------- brackets and tags

void CMyEditView::MatchBracket(bool select) {
  // The highlighter is passed along with the buffer when looking for the match.
  const std::optional<BracePair> pair = FindMatchingBracket(Doc().Buffer(), &session_.Highlight(), caret_);
  if (!pair) {
    CurrentPlatform().boxes->Beep(BeepKind::Information);
    return;
  }
  Doc().Sel().Clear();
  if (!select) {
    SetCaretPos(pair->partner);
  } else {
    // Selecting covers both brackets, whichever comes first, and leaves the caret just past the
    // later one. With the bracket at (2,4) and its partner at (5,0), the caret lands on (5,1) and
    // the selection runs from (2,4) to (5,1).
    const TextPos a = std::min(pair->bracket, pair->partner), z = std::max(pair->bracket, pair->partner);
    SetCaretPos(TextPos{z.line, z.column + 1});
    Doc().Sel().SetStream(a, caret_);
  }
  session_.InvalidateViews();
}

namespace {

// The tags of a document as the tag commands see them.
class TagScanner {
 public:
  // Holds references only, so it must not outlive the buffer, the highlighter or the delimiter
  // string; MatchTag keeps it local.
  TagScanner(const TextBuffer& b, const Highlighter& h, const std::u16string& delimiters)
      : b_(b), h_(h), delimiters_(delimiters) {}

  // A "<" or ">" that the highlighter places in a comment or string is never part of a tag.
  bool InCode(TextPos p) const { return !h_.InCommentOrString(p.line, p.column); }
  // A tag name runs until a blank, a line break, an angle bracket or one of the option's
  // delimiters below 0x100.
  bool NameUnit(char16_t u) const {
    return u != u' ' && u != u'\t' && u != u'\r' && u != u'\n' && u != u'<' && u != u'>' &&
           !(u < 0x100 && delimiters_.find(u) != std::u16string::npos);
  }
  struct Tag {
    TextPos open;      // the "<"
    bool end = false;  // "</"
    std::u16string name;
    TextPos close;     // the ">"
  };
  // The tag whose "<" is at p, when it is a valid one.
  std::optional<Tag> TagAt(TextPos p) const {
    const std::u16string_view text = b_.LineView(p.line);
    const std::int32_t n = std::int32_t(text.size());
    // Only a "<" in code, at exactly p, can open a tag.
    if (p.column >= n || text[std::size_t(p.column)] != u'<' || !InCode(p)) return std::nullopt;
    Tag t;
    t.open = p;
    std::int32_t i = p.column + 1;
    if (i < n && text[std::size_t(i)] == u'/') {
      t.end = true;
      ++i;
    }
    const std::int32_t nameStart = i;
    while (i < n && NameUnit(text[std::size_t(i)])) ++i;
    if (i == nameStart) return std::nullopt;  // "<" at the end, "</" alone, "< "
    t.name.assign(text.substr(std::size_t(nameStart), std::size_t(i - nameStart)));
    // The first ">" after the name, with no other "<" before it.
    std::int32_t line = p.line;
    std::u16string_view cur = text;
    // Looks for the closing ">" across at most 200 lines after the "<". A "<" found first means no
    // tag here. A "/" just before the ">" on the same line marks a self-closing tag, which the tag
    // commands skip.
    for (;;) {
      for (; i < std::int32_t(cur.size()); ++i) {
        const char16_t u = cur[std::size_t(i)];
        if (u == u'<' && InCode({line, i})) return std::nullopt;
        if (u == u'>' && InCode({line, i})) {
          if (i > 0 && cur[std::size_t(i - 1)] == u'/') return std::nullopt;  // self-closing
          t.close = TextPos{line, i};
          return t;
        }
      }
      if (++line >= b_.LineCount() || line > p.line + 200) return std::nullopt;
      cur = b_.LineView(line);
      i = 0;
    }
  }
  // Case is ignored only for ASCII units, so "Div" and "DIV" match; other units must be equal. The
  // names must also have the same length.
  static bool SameName(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      char16_t x = a[i], y = b[i];
      if (x < 0x80) x = char16_t(std::towlower(x));
      if (y < 0x80) y = char16_t(std::towlower(y));
      if (x != y) return false;
    }
    return true;
  }

 private:
  const TextBuffer& b_;
  const Highlighter& h_;
  const std::u16string& delimiters_;
};

}  // namespace

// Finds the tag at or before the caret, then its partner, and either jumps to the partner or
// selects the content between the two tags.
void CMyEditView::MatchTag(bool select) {
  const TextBuffer& b = Doc().Buffer();
  TagScanner scan(b, session_.Highlight(), options_.delimiters);
  // The tag at the caret, else the nearest tag before it.
  std::optional<TagScanner::Tag> tag;
  for (TextPos p = caret_; p.line >= 0 && !tag;) {
    const std::u16string_view text = b.LineView(p.line);
    // On the caret line the backward scan starts at the caret column, but never past the last
    // unit. A caret inside a tag therefore finds that tag's "<".
    for (std::int32_t i = std::min<std::int32_t>(p.column, std::int32_t(text.size()) - 1); i >= 0 && !tag; --i) {
      if (text[std::size_t(i)] == u'<') tag = scan.TagAt({p.line, i});
    }
    if (--p.line >= 0) p.column = b.LineLength(p.line);
  }
  if (!tag) {
    CurrentPlatform().boxes->Beep(BeepKind::Information);
    return;
  }
  // The partner: tags of the same name nest.
  std::optional<TagScanner::Tag> partner;
  std::int32_t depth = 0;
  // Same-name tags nest. A tag of the same kind as the start one deepens the nesting, and an
  // opposite one either closes a level or, at depth 0, is the partner. For "<a><a></a></a>" from
  // the first "<a>", the nested "<a>" raises depth to 1, the first "</a>" lowers it to 0, and the
  // second "</a>" is the partner.
  auto consider = [&](TextPos p) {
    const std::optional<TagScanner::Tag> t = scan.TagAt(p);
    if (!t || !TagScanner::SameName(t->name, tag->name)) return false;
    if (t->end == tag->end) {
      ++depth;
      return false;
    }
    if (depth == 0) {
      partner = t;
      return true;
    }
    --depth;
    return false;
  };
  // A start tag looks forward from just after its ">"; an end tag looks backward from just before
  // its "<".
  if (!tag->end) {
    TextPos p = tag->close;
    for (std::int32_t line = p.line, from = p.column + 1; line < b.LineCount() && !partner; ++line, from = 0) {
      const std::u16string_view text = b.LineView(line);
      for (std::int32_t i = from; i < std::int32_t(text.size()) && !partner; ++i)
        if (text[std::size_t(i)] == u'<' && consider({line, i})) break;
    }
  } else {
    for (std::int32_t line = tag->open.line, from = tag->open.column - 1; line >= 0 && !partner;) {
      const std::u16string_view text = b.LineView(line);
      for (std::int32_t i = from; i >= 0 && !partner; --i)
        if (text[std::size_t(i)] == u'<' && consider({line, i})) break;
      // Each earlier line is scanned from its last unit; an empty line gives -1, so it is skipped.
      if (--line >= 0) from = b.LineLength(line) - 1;
    }
  }
  if (!partner) {
    CurrentPlatform().boxes->Beep(BeepKind::Information);
    return;
  }
  Doc().Sel().Clear();
  if (!select) {
    SetCaretPos(partner->open);
    // The partner tag itself is selected, with the caret on its "<".
    Doc().Sel().SetStream(TextPos{partner->close.line, partner->close.column + 1}, partner->open);
    session_.InvalidateViews();
    return;
  }
  // Whichever tag the caret was on, start is the opening tag and end the closing one.
  const TagScanner::Tag& start = tag->end ? *partner : *tag;
  const TagScanner::Tag& end = tag->end ? *tag : *partner;
  // The range is the content strictly between the tags.
  TextPos from{start.close.line, start.close.column + 1};
  TextPos to = end.open;
  auto blanksOnly = [&](std::int32_t line, std::int32_t a, std::int32_t z) {
    const std::u16string_view text = b.LineView(line);
    for (std::int32_t i = a; i < z; ++i)
      if (text[std::size_t(i)] != u' ' && text[std::size_t(i)] != u'\t') return false;
    return true;
  };
  if (!tag->end) {
    // From a start tag the range takes whole lines where the tags end and
    // begin their lines.
    if (blanksOnly(from.line, from.column, b.LineLength(from.line))) from.column = b.LineLength(from.line);
    if (blanksOnly(to.line, 0, to.column)) to.column = 0;
    // If the adjustments would put the end before the start, the range shrinks to an empty one at
    // from.
    if (to < from) to = from;
    SetCaretPos(from);
    // The anchor is at the end of the content and the caret at its start.
    Doc().Sel().SetStream(to, from);
  } else {
    SetCaretPos(from);
    Doc().Sel().SetStream(to, from);
  }
  session_.InvalidateViews();
}

// ---------------------------------------------------------------- markers and links

void CMyEditView::ColumnMarkerStop(bool next) {
  // Only positive marker columns count, sorted ascending. Next takes the first marker strictly
  // after the caret's column, wrapping to the smallest; previous takes the last marker strictly
  // before it, wrapping to the largest. With markers 40 and 80 and the caret at column 50, next
  // gives 80 and previous gives 40.
  std::vector<std::int32_t> markers;
  for (std::int32_t m : Layout().ColumnMarkers())
    if (m > 0) markers.push_back(m);
  if (markers.empty()) return;
  std::sort(markers.begin(), markers.end());
  // The caret's column, in average-width characters, counted from the horizontal scroll position.
  const std::int64_t current = hScroll_ + caretX_ / AverageWidth();
  std::int64_t target;
  if (next) {
    auto it = std::upper_bound(markers.begin(), markers.end(), current);
    target = it == markers.end() ? markers.front() : *it;
  } else {
    auto it = std::lower_bound(markers.begin(), markers.end(), current);
    target = it == markers.begin() ? markers.back() : *(it - 1);
  }
  // As if clicked at that column, with virtual space on for the move.
  desiredX_ = target * AverageWidth();
  Doc().Sel().Clear();
  // The caret stays on its row; only the desired x changes.
  SetCaretRow(caretRow_, true);
  session_.InvalidateViews();
}

void CMyEditView::GoToUrl() {
  const std::u16string_view text = Doc().Buffer().LineView(caret_.line);
  // The selection is set both before and after the caret moves to the span's end. Either way the
  // link ends up selected, with the caret at its end.
  if (const std::optional<LinkSpan> link = LinkAt(caret_)) {
    const LinkSpan span = *link;
    Doc().Sel().SetStream(TextPos{caret_.line, span.start}, TextPos{caret_.line, span.end});
    SetCaretPos(TextPos{caret_.line, span.end});
    Doc().Sel().SetStream(TextPos{caret_.line, span.start}, TextPos{caret_.line, span.end});
    session_.InvalidateViews();
    // The span's columns are UTF-16 units of the caret line, taken before the caret moved.
    std::string url = Utf16ToUtf8(text.substr(std::size_t(span.start), std::size_t(span.end - span.start)));
    // Text with no ":" at all, or with an "@" before its first ":", gets the mailto: scheme. Text
    // with no "@" never takes the second branch, since find returns npos, which is larger than any
    // position.
    if (url.find(':') == std::string::npos || url.find('@') < url.find(':')) url.insert(0, "mailto:");
    // A missing services object is reported the same way as a failed open.
    if (!services_ || !services_->OpenUrl(url)) ShowMessage(kBrowserFailedMessage);
    return;
  }
  CurrentPlatform().boxes->Beep(BeepKind::Information);
}

// Opens one file per selected line. A stream selection gives only its selected part of each line.
// A column selection gives the whole of each line from firstLine to lastLine.
void CMyEditView::OpenSelectedFiles() {
  const Selection& sel = Doc().Sel();
  if (sel.Empty() || !services_) return;
  const TextBuffer& b = Doc().Buffer();
  const std::int32_t first = sel.IsStream() ? sel.start.line : sel.firstLine;
  const std::int32_t last = sel.IsStream() ? sel.end.line : sel.lastLine;
  const std::string& doc = Doc().PathName();
  const std::string folder = doc.rfind('/') == std::string::npos ? std::string() : doc.substr(0, doc.rfind('/') + 1);
  for (std::int32_t line = first; line <= last; ++line) {
    std::u16string_view text = b.LineView(line);
    if (sel.IsStream()) {
      const std::int32_t a = line == sel.start.line ? sel.start.column : 0;
      const std::int32_t z = line == sel.end.line ? sel.end.column : std::int32_t(text.size());
      // A stream that ends at column 0 of its last line gives that line an empty name, which is
      // then skipped.
      text = text.substr(std::size_t(a), std::size_t(std::max(z - a, 0)));
    }
    while (!text.empty() && (text.back() == u' ' || text.back() == u'\t' || text.back() == u'\r')) text.remove_suffix(1);
    if (text.empty()) continue;
    std::string name = Utf16ToUtf8(text);
    // A name starting with "/" is absolute; any other is the document's folder's.
    if (name[0] != '/') name = folder + name;
    services_->OpenFile(name);
  }
}

}  // namespace kastrell
