// Selection with the mouse and the keyboard in an editor pane (stream and
// column selections, words and lines, the keyboard column band), the
// clipboard commands on the document's selection, the primary selection,
// drag and drop of text, and the marked-line commands.
#include <algorithm>
#include <cstdlib>
#include <new>
#include <span>

#include "app/GlobalOptions.h"
#include "html/ImageTag.h"
#include "view/HtmlTools.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/MessageBoxes.h"
#include "platform/Platform.h"
#include "platform/PlatformInteraction.h"
#include "platform/StringIds.h"
#include "platform/Strings.h"
#include "text/CMyEditDoc.h"
#include "text/FileErrors.h"
#include "view/CMyEditView.h"
#include "view/DocumentSession.h"
#include "view/FontMetrics.h"
#include "view/SelectionCommands.h"
#include "view/SelectionText.h"

namespace kastrell {

namespace {

// How far the mouse moves from a press inside the selection before the text is dragged.
constexpr std::int32_t kDragDistance = 4;
// Within this many pixels of the text area's edges a drag over the pane scrolls it.
constexpr std::int32_t kDropScrollMargin = 8;
// Two presses this close count as one place (triple click).
constexpr std::int32_t kClickSlop = 4;

// Floor division for a positive divisor, where plain `/` truncates toward zero. For example,
// FloorDiv(-1, 16) gives -((1 + 15) / 16) = -1, where -1 / 16 would give 0. A pixel just above the
// first text row therefore maps to row -1 and not to row 0. b must be greater than zero.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// The platform may have no clipboard, so this can return null. Every caller tests the pointer, or
// its truth in command states, before using it.
Clipboard* SystemClipboard() { return CurrentPlatform().clipboard; }

void Beep() { UserInteraction().Beep(BeepKind::Information); }

// Clamped to at least 1 because virtual columns and blank counts divide pixel distances by this
// width.
std::int32_t SpaceWidth() { return std::max(AppEditorFont().Metrics().spaceWidth, 1); }

// True only when units i and i+1 are a high and then a low surrogate. The bounds test makes i = -1
// and the last index give false. This is why the column move can ask about caret_.column - 2 at
// column 1.
bool PairAt(std::u16string_view text, std::int32_t i) {
  return i >= 0 && std::size_t(i) + 1 < text.size() && IsHighSurrogateUnit(text[std::size_t(i)]) &&
         IsLowSurrogateUnit(text[std::size_t(i) + 1]);
}

// Edits of many lines cut their rows once, at the end.
class RowBatchScope {
 public:
  // BeginRowBatch runs on construction and EndRowBatch runs on destruction. The batch is closed
  // even when a scope is left early, such as a failed insert of line breaks in InsertColumnBlock.
  explicit RowBatchScope(EditOps& ops) : ops_(ops) { ops_.BeginRowBatch(); }
  ~RowBatchScope() { ops_.EndRowBatch(); }
  // Copying is deleted so EndRowBatch runs exactly once for each BeginRowBatch.
  RowBatchScope(const RowBatchScope&) = delete;
  RowBatchScope& operator=(const RowBatchScope&) = delete;

 private:
  // Held by reference, so a scope must not outlive the EditOps it batches.
  EditOps& ops_;
};

// Counts the edits of a document while a drag runs its nested event loop.
class EditCounter final : public DocWatcher {
 public:
  // Every text change report adds one. StartDrag deletes a moved source only while this is still
  // zero after the drag loop.
  void TextChanged(CMyEditDoc&, const ChangeReport&) override { ++changes; }
  std::int64_t changes = 0;
};

// Where pixel x falls among the units [from, to) of a line, the pen at
// `from` being pen: Up gives the first boundary at or right of x, Down the
// boundary that starts the unit under x, Nearest the closer one. Past the
// last unit: `to` with the pen at the end. Surrogate pairs stay whole.
enum class Round { Up, Down, Nearest };
// The result of FindUnit: the boundary found, the pen x at that boundary, and the boundary before
// it.
struct UnitAt {
  std::int32_t unit = 0;
  std::int64_t x = 0;
  std::int32_t before = -1;  // the boundary before `unit` (-1 at `from`)
};
// A trace with units 10 pixels wide from pen 0 and x = 25: Up returns unit 3 at x 30, Down returns
// unit 2 at x 20 (20 + 10 > 25), and Nearest at unit 2 tests 2 * 5 < 10, which fails, so it
// returns unit 3. With x = 24, Nearest returns unit 2.
UnitAt FindUnit(const DocumentLayout& layout, std::u16string_view text, std::int32_t from, std::int32_t to,
                std::int64_t pen, std::int64_t x, Round round) {
  // The whole line's length and the running pen go to Advance, so a unit's width is measured where
  // it starts and not from `from`.
  const std::int32_t n = std::int32_t(text.size());
  UnitAt at{from, pen, -1};
  while (at.unit < to) {
    // Up tests before measuring, so a boundary exactly at x is taken, and x at or left of the pen
    // returns `from` at once.
    if (round == Round::Up && at.x >= x) return at;
    // Advance's result is also what moves the pen below, so the pen and the unit index step
    // together.
    const std::int64_t adv = layout.Advance(text.data(), at.unit, n, at.x);
    if (round == Round::Down && at.x + adv > x) return at;
    if (round == Round::Nearest && 2 * (x - at.x) < adv) return at;
    at.before = at.unit;
    // A surrogate pair is stepped over as one unit, so no returned boundary splits a pair.
    at.unit += PairAt(text, at.unit) ? 2 : 1;
    at.x += adv;
  }
  // If a pair straddles `to`, the index is pulled back to `to`, while x keeps the pen after the
  // pair.
  at.unit = std::min(at.unit, to);
  return at;
}

// The units of a line inside the band [x1, x2): from the first unit that
// starts at or right of x1 while the running x stays left of x2, with the
// band's part beyond the line's end in space widths. A line that ends left of
// the band gives an empty range holding the band's left edge as a column
// index; a band narrower than the unit under it takes that unit.
ColumnRange RangeInBand(const DocumentLayout& layout, std::u16string_view text, std::int64_t x1, std::int64_t x2) {
  const std::int32_t n = std::int32_t(text.size());
  const std::int64_t space = SpaceWidth();
  // The first included unit is the first one starting at or right of the band's left edge.
  const UnitAt first = FindUnit(layout, text, 0, n, 0, x1, Round::Up);
  // The search for the end starts at `first` with its pen, and stops at the first boundary at or
  // right of x2. Units 10 pixels wide with x1 = 15 and x2 = 35 give first 2 (x 20) and last 4 (x
  // 40), so the range is [2, 4).
  const UnitAt last = FindUnit(layout, text, first.unit, n, first.x, x2, Round::Up);
  ColumnRange r;
  // At least one unit starts inside the band.
  if (last.unit > first.unit) {
    r.start = first.unit;
    r.end = last.unit;
    if (last.unit == n && last.x < x2) r.virtualCols = std::int32_t(std::min<std::int64_t>((x2 - last.x) / space, INT32_MAX));
    return r;
  }
  // With x1 = 12, x2 = 18 and units 10 pixels wide, first is unit 2 at x 20, with before 1, and
  // last stops at once. Because 20 > 12, unit 1 is taken as [1, 2).
  if (first.before >= 0 && first.x > x1) {
    // No unit starts inside the band, and one covers its left edge.
    r.start = first.before;
    r.end = first.unit;
    if (first.unit == n && first.x < x2) r.virtualCols = std::int32_t((x2 - first.x) / space);
    return r;
  }
  // The line ends at or left of x1. A 30-pixel line with x1 = 50, x2 = 70 and spaces of 10 gives
  // start = end = 5 and virtualCols 2.
  r.start = r.end = std::int32_t(std::min<std::int64_t>(x1 / space, INT32_MAX));
  r.virtualCols = std::int32_t(std::min<std::int64_t>((x2 - x1) / space, INT32_MAX));
  return r;
}

// The primary selection of a document: its selection's text, made when
// another program asks, while the pane that offered it exists.
class DocumentSelectionSource final : public SelectionSource {
 public:
  // `alive` is the pane's liveness token. The document pointer is read only after locking it
  // succeeds.
  DocumentSelectionSource(std::weak_ptr<int> alive, CMyEditDoc* doc) : alive_(std::move(alive)), doc_(doc) {}
  bool Make(ClipboardFill& fill) override {
    // The locked token and the snapshot are members, not locals, so they last as long as this
    // source and not just this call.
    keep_ = alive_.lock();
    // The short-circuit touches doc_ only when the lock succeeded. An empty selection offers
    // nothing.
    if (!keep_ || doc_->Sel().Empty()) return false;
    snapshot_ = doc_->Sel();
    fill = SelectionFill(doc_->Buffer(), snapshot_, LineStyle::Unix, true);
    return true;
  }

 private:
  std::weak_ptr<int> alive_;
  // Filled by Make; it keeps the token alive for the rest of this source's life.
  std::shared_ptr<int> keep_;
  CMyEditDoc* doc_;
  Selection snapshot_;
};

// The context menus: with a selection, and without one (kSeparator between groups).
constexpr CommandId kSeparator{};
// A separator is the default-constructed id. ContextMenu drops leading, doubled and trailing
// separators, so these arrays can keep them all.
constexpr CommandId kSelectionMenu[] = {cmd::kCut, cmd::kCopy, cmd::kPaste, cmd::kDeleteSelection, kSeparator,
                                        cmd::kAppendCopy, cmd::kAppendCut, kSeparator, cmd::kGoToUrl, cmd::kCopyUrl,
                                        kSeparator, cmd::kSelectAll, cmd::kColumnSelect};
constexpr CommandId kPlainMenu[] = {cmd::kPaste, cmd::kPasteColumn, kSeparator, cmd::kGoToUrl, cmd::kCopyUrl,
                                    kSeparator, cmd::kSelectWord, cmd::kSelectLine, cmd::kSelectAll, kSeparator,
                                    cmd::kColumnSelect};

// The clipboard's text with CR LF breaks, and whether it is a column block;
// false when it holds no text.
bool ReadClipboardText(Clipboard& cb, std::u16string& text, bool& column) {
  // The callback converts to CR LF breaks and records the clipboard's column marker.
  const bool read = cb.ReadText([&](std::u16string_view t, bool isColumn) {
    text = ToCrLf(t);
    column = isColumn;
  });
  // A read that succeeds but yields no text counts as no text, so callers paste nothing.
  return read && !text.empty();
}

}  // namespace

// ---------------------------------------------------------------- helpers

bool CMyEditView::Editable() const { return !session_.Doc().Buffer().CheckEditable(); }

// caretX_ is measured from the visible text edge. Adding the scrolled columns times the average
// width gives pixels from the line start. For example, caretX_ 40, hScroll_ 3 and width 8 give 64.
// Band corners therefore do not move with scrolling.
std::int64_t CMyEditView::AbsoluteCaretX() const { return caretX_ + hScroll_ * AverageWidth(); }

// Moves the caret as a side effect. It passes true as the HitTest flag that other callers fill
// from Alt or VirtualSpaceOn.
CMyEditView::BandPoint CMyEditView::PointOf(std::int32_t x, std::int32_t y) {
  HitTest(x, y, true);
  return BandPoint{AbsoluteCaretX(), caretRow_};
}

// The blank text that fills `columns` space widths starting at pixel x. Zero or fewer columns give
// an empty string.
std::u16string CMyEditView::BlanksFrom(std::int32_t columns, std::int64_t x) const {
  if (columns <= 0) return {};
  const std::int64_t space = SpaceWidth();
  const std::int64_t tabWidth = std::max<std::int64_t>(Layout().TabWidth(), 1);
  const std::int64_t tabSize = std::max<std::int64_t>(Layout().TabSize(), 1);
  // The double modulo keeps the remainder non-negative. toStop is how many space widths remain to
  // the next tab stop. With tab width 32, space 8 and x = 20, that is 1.
  const std::int64_t toStop = (tabWidth - ((x % tabWidth) + tabWidth) % tabWidth) / space;
  // Spaces only when the document type asks for them, or when the blanks end before the next stop
  // and a tab would overshoot.
  if (session_.Doc().typeValues.insertSpace || columns < toStop) return std::u16string(std::size_t(columns), u' ');
  const std::int64_t rest = columns - toStop;
  // One tab reaches the stop, then one tab for each whole tabSize columns, then spaces. With 6
  // columns, toStop 1 and tabSize 4, rest is 5, giving two tabs and one space.
  std::u16string out(std::size_t(1 + rest / tabSize), u'\t');
  out.append(std::size_t(rest % tabSize), u' ');
  return out;
}

// A line outside the buffer has no link.
std::optional<LinkSpan> CMyEditView::LinkAt(TextPos pos) const {
  const TextBuffer& b = session_.Doc().Buffer();
  if (pos.line < 0 || pos.line >= b.LineCount()) return std::nullopt;
  const std::u16string_view text = b.LineView(pos.line);
  LinkSpan span;
  // The links are scanned left to right, each search resuming at the previous link's end.
  for (std::int32_t from = 0; FindNextLink(text.data(), std::int32_t(text.size()), from, span); from = span.end) {
    // The links come in order, so a link starting past the column ends the search.
    if (span.start > pos.column) break;
    // The end is inclusive, so a caret just after the link's last character still finds it.
    if (pos.column <= span.end) return span;
  }
  return std::nullopt;
}

// The text is not copied here. The source makes it only when another program asks, from the
// selection at that moment.
void CMyEditView::SelectionMade() {
  Clipboard* cb = SystemClipboard();
  // Offered only on platforms with a primary selection, and only for a non-empty selection. Empty
  // selections from clicks therefore offer nothing.
  if (!cb || Doc().Sel().Empty() || !cb->HasPrimarySelection()) return;
  cb->OfferPrimarySelection(std::make_shared<DocumentSelectionSource>(alive_, &Doc()));
}

bool CMyEditView::InsideSelection(std::int32_t x, std::int32_t y) const {
  const Selection& sel = session_.Doc().Sel();
  // The gutter, the ruler and an empty selection are never inside.
  if (sel.Empty() || x < textLeft_ || y < rulerHeight_) return false;
  const DocumentLayout& layout = Layout();
  // y is at or below the ruler here, so the row is the pixel row plus the first shown row.
  const std::int64_t row = FloorDiv(std::int64_t(y) - rulerHeight_, LineHeight()) + firstRow_;
  if (row < 0 || row >= layout.RowCount()) return false;
  const std::int64_t absX = std::int64_t(x) - textLeft_ + hScroll_ * AverageWidth();
  const RowEntry e = layout.Row(row);
  // A column selection is tested against the band's pixels, the right edge excluded, and against
  // its line span.
  if (sel.IsColumn()) return e.line >= sel.firstLine && e.line <= sel.lastLine && absX >= sel.band.x1 && absX < sel.band.x2;
  const std::u16string_view text = session_.Doc().Buffer().LineView(e.line);
  const std::int32_t rowEnd = std::min(e.start + e.count, std::int32_t(text.size()));
  // Down takes the unit under the pointer, so a press on a character's right half still counts
  // that character.
  const UnitAt at = FindUnit(layout, text, e.start, rowEnd, layout.RowStartX(e), absX, Round::Down);
  const TextPos pos{e.line, at.unit};
  if (at.unit >= rowEnd && rowEnd == std::int32_t(text.size()))
    return sel.start <= pos && sel.end.line > e.line;  // right of the text: the line break
  return sel.start <= pos && pos < sel.end;
}

// ---------------------------------------------------------------- the band

void CMyEditView::StartBand(BandPoint anchor) {
  // Clearing first drops any stream selection. The band starts with zero size at the anchor.
  Selection& sel = Doc().Sel();
  sel.Clear();
  sel.mode = SelectionMode::Column;
  bandAnchor_ = anchor;
  // The anchor is also the moving corner, so the band starts at zero width and one row tall.
  ExtendBand(anchor);
}

// The band is held in absolute pixels: x from the line start, y as row times line height over the
// whole layout.
void CMyEditView::ExtendBand(BandPoint to) {
  Selection& sel = Doc().Sel();
  const std::int64_t lh = LineHeight();
  ColumnBand& band = sel.band;
  band.active = true;
  band.x1 = std::min(bandAnchor_.x, to.x);
  band.x2 = std::max(bandAnchor_.x, to.x);
  // Both end rows are inside, the bottom exclusive. With rows 2 and 5 and line height 16, y1 is 32
  // and y2 is 96.
  band.y1 = std::min(bandAnchor_.row, to.row) * lh;
  band.y2 = (std::max(bandAnchor_.row, to.row) + 1) * lh;
  // Bit 1 marks the anchor on the right and bit 2 marks it at the bottom. A Shift+click reads
  // these bits to restore the fixed corner.
  band.anchor = (bandAnchor_.x > to.x ? 1 : 0) | (bandAnchor_.row > to.row ? 2 : 0);
  session_.InvalidateViews();
}

// Turns the band into one ColumnRange per line. It does nothing when no band is active, so a
// second call is harmless.
void CMyEditView::FinishColumnSelection() {
  Selection& sel = Doc().Sel();
  if (!sel.band.active) return;
  const DocumentLayout& layout = Layout();
  // A copy of the band is taken first, because the selection is cleared before the ranges are
  // rebuilt.
  const ColumnBand band = sel.band;
  const std::int64_t lh = LineHeight(), rows = layout.RowCount();
  sel.Clear();
  session_.InvalidateViews();
  // A zero-width band or an empty layout leaves no selection. It still repaints, as the band was
  // shown.
  if (band.x1 >= band.x2 || rows == 0) return;  // equal points make no selection
  // With y1 32, y2 96 and line height 16, top is row 2 and bottom is 96 / 16 - 1 = 5. Both are
  // clamped to the layout.
  const std::int64_t top = std::clamp<std::int64_t>(band.y1 / lh, 0, rows - 1);
  const std::int64_t bottom = std::clamp<std::int64_t>(band.y2 / lh - 1, top, rows - 1);
  const TextBuffer& b = Doc().Buffer();
  sel.mode = SelectionMode::Column;
  // Rows become lines. max keeps lastLine at or after firstLine when the rows map to lines out of
  // order.
  sel.firstLine = layout.Row(top).line;
  sel.lastLine = std::max(layout.Row(bottom).line, sel.firstLine);
  sel.ranges.reserve(std::size_t(sel.lastLine - sel.firstLine + 1));
  // One range for every line from first to last, indexed by line minus firstLine. EndDrag and
  // DeleteSelection index the ranges the same way.
  for (std::int32_t line = sel.firstLine; line <= sel.lastLine; ++line)
    sel.ranges.push_back(RangeInBand(layout, b.LineView(line), band.x1, band.x2));
  // The band's place stays for painting and for Shift+click continuing it.
  sel.band = band;
  // Marked inactive so the ranges stand as the selection until a new band starts.
  sel.band.active = false;
}

// The mouse state is stored so the scroll timers can replay the last position while the pointer
// stands still.
void CMyEditView::ExtendDrag(std::int32_t x, std::int32_t y, KeyMods mods) {
  lastMouseX_ = x;
  lastMouseY_ = y;
  lastMods_ = mods;
  const std::int32_t rawY = y;
  // Beyond the window the selection reaches the edge row; the timers scroll on from there.
  y = std::clamp<std::int32_t>(y, rulerHeight_, rulerHeight_ + std::int32_t(VisibleRows() * LineHeight()) - 1);
  Selection& sel = Doc().Sel();
  // Each mode grows the selection differently from the fixed anchor set when the button went down.
  switch (dragMode_) {
    case kDragChars:
      // Characters: the caret may enter virtual space with Alt or the option.
      HitTest(x, y, mods.alt || VirtualSpaceOn());
      sel.SetStream(dragAnchor_, caret_);
      break;
    case kDragWords:
    case kDragLines: {
      // The first word or line stays inside; the other end grows by whole ones.
      HitTest(x, y, false);
      // With "alpha beta gamma" and "beta" [6, 10) anchored, dragging over "gamma" [11, 16)
      // selects [6, 16). Dragging over "alpha" [0, 5) puts the caret at 0 and selects [0, 10).
      TextPos from = caret_, to = caret_;
      if (dragMode_ == kDragWords) {
        const UnitSpan w = WordSpanAt(Doc().Buffer().LineView(caret_.line), caret_.column, options_.delimiters);
        from.column = w.start;
        to.column = w.end;
      } else {
        from = TextPos{caret_.line, 0};
        // The line's last row is found from its end. The selection runs to the next shown row's
        // line, so lines inside a collapsed fold go along, as in SelectLineAt.
        const std::int64_t r = Layout().LocateRow(TextPos{caret_.line, Doc().Buffer().LineLength(caret_.line)}).row;
        to = r + 1 < Layout().RowCount() ? TextPos{Layout().Row(r + 1).line, 0} : Doc().Buffer().EndPos();
      }
      // Before the anchor word, the caret goes to the pointer's word start and the anchor's end
      // stays fixed. Otherwise the caret is at least at the anchor's end.
      if (from < wordAnchorStart_) {
        SetCaretPos(from);
        sel.SetStream(wordAnchorEnd_, caret_);
      } else {
        SetCaretPos(std::max(to, wordAnchorEnd_));
        sel.SetStream(wordAnchorStart_, caret_);
      }
      break;
    }
    case kDragBand: ExtendBand(PointOf(x, y)); break;
    // With no drag there are no timers and no repaint.
    default: return;
  }
  // Below or above the text area the view keeps scrolling while the button is held.
  if (rawY >= clientHeight_) host_.StartTimer(kTimerScrollDown, 100);
  else host_.StopTimer(kTimerScrollDown);
  // The raw y, not the clamped one, decides the scrolling. Each timer is started or stopped on
  // every move, so returning into the window stops it.
  if (rawY < rulerHeight_) host_.StartTimer(kTimerScrollUp, 100);
  else host_.StopTimer(kTimerScrollUp);
  session_.InvalidateViews();
}

// A tick left over after the drag ended stops its own timer.
void CMyEditView::DragScrollTimer(std::int32_t id) {
  if (!dragging_ || dragMode_ == kDragNone) {
    host_.StopTimer(id);
    return;
  }
  // One row per tick, then the selection is re-extended from the stored pointer, so it grows while
  // the mouse is still.
  ScrollBy(0, id == kTimerScrollDown ? 1 : -1);
  ExtendDrag(lastMouseX_, lastMouseY_, lastMods_);
}

// finish keeps a band as a column selection; false, from Escape, discards it. Both timers stop
// whatever the mode.
void CMyEditView::EndDrag(bool finish) {
  host_.StopTimer(kTimerScrollDown);
  host_.StopTimer(kTimerScrollUp);
  // Read before the mode is reset below.
  const bool band = dragMode_ == kDragBand;
  dragging_ = false;
  dragPending_ = false;
  dragMode_ = kDragNone;
  // Keyboard column mode ends here too. Mouse tracking and the prompt set by
  // StartKeyboardColumnSelection are undone.
  if (keyboardColumn_) {
    keyboardColumn_ = false;
    if (dragHost_) dragHost_->TrackMouse(false);
    if (services_) services_->StatusMessage(std::string());
  }
  // Forgetting the cursor makes the next OnMouseMove set its shape again.
  cursor_.reset();
  host_.SetCursor(WindowCursor::IBeam);
  Selection& sel = Doc().Sel();
  if (band) {
    // The corner and its side are taken before the band is turned into ranges or cleared.
    const TextPos corner = caret_;
    const bool atRight = AbsoluteCaretX() >= sel.band.x2;
    if (finish) FinishColumnSelection();
    else sel.Clear();
    if (sel.IsColumn() && corner.line >= sel.firstLine && corner.line <= sel.lastLine) {
      // The caret at the moving corner, never past its line's end.
      const ColumnRange& r = sel.ranges[std::size_t(corner.line - sel.firstLine)];
      const std::int32_t length = Doc().Buffer().LineLength(corner.line);
      // An empty range, on a line ending left of the band, puts the caret at the line's end.
      // Otherwise it goes to the range's right or left edge, on the side where the caret was.
      SetCaretPos(TextPos{corner.line, r.start == r.end ? length : std::min(atRight ? r.end : r.start, length)});
    }
  } else if (sel.Empty()) {
    sel.Clear();
  }
  session_.InvalidateViews();
  // Offers the primary selection; SelectionMade itself returns when nothing is selected.
  SelectionMade();
}

// ---------------------------------------------------------------- the mouse

void CMyEditView::OnLButtonDown(std::int32_t x, std::int32_t y, KeyMods mods) {
  // Clicks on the ruler do nothing.
  if (y < rulerHeight_) return;
  if (keyboardColumn_) {  // a click ends the keyboard column selection
    EndDrag(true);
    return;
  }
  Selection& sel = Doc().Sel();
  // Stored for the scroll timers, like ExtendDrag does.
  lastMouseX_ = x;
  lastMouseY_ = y;
  lastMods_ = mods;
  // Shift extends from the existing selection instead of starting a new one.
  if (mods.shift) {
    // Alt+Shift makes a column band as Alt does (window managers keep Alt-drag).
    if (sel.IsColumn() || sel.band.active || mods.alt) {
      // Bands are never made in word wrap.
      if (Layout().WordWrap()) return;
      // The fixed corner comes from the column selection's anchor bits. An active band keeps
      // bandAnchor_, and otherwise the corner is the pointer.
      BandPoint anchor = bandAnchor_;
      if (sel.IsColumn()) {
        anchor.x = (sel.band.anchor & 1) ? sel.band.x2 : sel.band.x1;
        // The anchor row is the first row of the first or last line, as bit 2 says.
        anchor.row = Layout().LocateRow(TextPos{(sel.band.anchor & 2) ? sel.lastLine : sel.firstLine, 0}).row;
      } else if (!sel.band.active) {
        anchor = PointOf(x, y);
      }
      dragging_ = true;
      dragMode_ = kDragBand;
      StartBand(anchor);
      ExtendBand(PointOf(x, y));
      return;
    }
    // A stream selection keeps its fixed end; otherwise the caret is the anchor.
    const TextPos anchor = sel.IsStream() ? sel.AnchorEnd() : caret_;
    HitTest(x, y, VirtualSpaceOn());
    dragAnchor_ = anchor;
    sel.SetStream(anchor, caret_);
    dragging_ = true;
    dragMode_ = kDragChars;
    session_.InvalidateViews();
    return;
  }
  // A click on a fold box toggles the fold and leaves the selection as it is.
  if (const std::int32_t header = FoldBoxAt(x, y); header >= 0) {
    Doc().Folds().ToggleFold(header, 0);
    return;
  }
  // Alt would start a band, which word wrap does not allow.
  if (mods.alt && Layout().WordWrap()) return;
  const bool inside = InsideSelection(x, y);
  // With no clock the time is 0.
  const std::int64_t now = CurrentPlatform().clock ? CurrentPlatform().clock->MonotonicMs() : 0;
  // A press within the double-click time and within kClickSlop pixels of the last double click is
  // a triple click.
  const bool tripleClick = lastDoubleClickMs_ >= 0 && now - lastDoubleClickMs_ <= doubleClickMs_ &&
                           std::abs(x - lastDoubleClickX_) <= kClickSlop && std::abs(y - lastDoubleClickY_) <= kClickSlop;
  // Reset so a fourth press starts over and is not taken as another triple click.
  lastDoubleClickMs_ = -1;
  // A press in the gutter, or a triple click, selects the line, and the drag grows by lines.
  if (x < gutterRight_ || tripleClick) {
    HitTest(x, y, false);
    SelectLineAt(caret_.line, false);
    dragging_ = true;
    dragMode_ = kDragLines;
    return;
  }
  // Whether this press drags the text or places the caret is decided later, by a move of
  // kDragDistance or by the release.
  if (inside && options_.dragDrop && !mods.alt) {
    dragPending_ = true;
    dragging_ = true;
    pressX_ = x;
    pressY_ = y;
    return;
  }
  // Reaching here with `inside` means drag and drop is off or Alt is held; then virtual space is
  // allowed too.
  HitTest(x, y, mods.alt || inside || VirtualSpaceOn());
  if (sel.mode != SelectionMode::None) {
    sel.Clear();
    session_.InvalidateViews();
  }
  // Ctrl+click selects the word and starts no drag.
  if (mods.ctrl) {
    SelectWordAt(caret_);
    return;
  }
  dragging_ = true;
  // Alt starts a band at the pressed point; otherwise characters are dragged from the caret.
  if (mods.alt) {
    dragMode_ = kDragBand;
    StartBand(BandPoint{AbsoluteCaretX(), caretRow_});
  } else {
    dragMode_ = kDragChars;
    dragAnchor_ = caret_;
  }
}

// Double clicks on the ruler are ignored, and so are double clicks during keyboard column
// selection.
void CMyEditView::OnLButtonDblClk(std::int32_t x, std::int32_t y, KeyMods mods) {
  if (y < rulerHeight_ || keyboardColumn_) return;
  // Time and place are kept for triple-click detection, even in the gutter, where the first press
  // already selected the line.
  lastDoubleClickMs_ = CurrentPlatform().clock ? CurrentPlatform().clock->MonotonicMs() : 0;
  lastDoubleClickX_ = x;
  lastDoubleClickY_ = y;
  if (x < gutterRight_) return;
  HitTest(x, y, false);
  // Ctrl+double click opens the link at the caret instead of selecting.
  if (mods.ctrl) {
    Doc().Sel().Clear();
    GoToUrl();
    return;
  }
  // The word is selected, and dragging grows it by whole words from the anchors SelectWordAt set.
  SelectWordAt(caret_);
  dragging_ = true;
  dragMode_ = kDragWords;
}

// In keyboard column mode the band corner follows the pointer without a button.
void CMyEditView::OnMouseMove(std::int32_t x, std::int32_t y, KeyMods mods, bool leftDown) {
  if (keyboardColumn_) {
    ExtendKeyboardBand(PointOf(x, y));
    return;
  }
  // With no drag, only the pointer shape is updated.
  if (!leftDown || !dragging_) {
    // The pointer: an arrow over the ruler, the gutter and a selection (it can be dragged).
    const WindowCursor c = y < rulerHeight_ || x < gutterRight_ || (options_.dragDrop && InsideSelection(x, y))
                               ? WindowCursor::Arrow
                               : WindowCursor::IBeam;
    // SetCursor is called only when the shape changes.
    if (cursor_ != c) host_.SetCursor(c);
    cursor_ = c;
    return;
  }
  if (dragPending_) {
    // The distance is horizontal plus vertical: 3 right and 1 down make 4, which starts the drag.
    if (std::abs(x - pressX_) + std::abs(y - pressY_) >= kDragDistance) {
      dragPending_ = false;
      // The drag-and-drop loop takes over, so this press no longer extends a selection.
      dragging_ = false;
      StartDrag();
    }
    return;
  }
  ExtendDrag(x, y, mods);
}

// Coordinates are unused: what the release does depends only on the drag state.
void CMyEditView::OnLButtonUp(std::int32_t, std::int32_t, KeyMods) {
  if (keyboardColumn_) return;  // the band follows the mouse until a click or Enter
  if (dragPending_) {
    // A click inside the selection that did not drag it: the caret goes there.
    dragPending_ = false;
    dragging_ = false;
    // The caret goes where the button was pressed, not where it was released.
    HitTest(pressX_, pressY_, VirtualSpaceOn());
    Doc().Sel().Clear();
    session_.InvalidateViews();
    return;
  }
  if (dragging_) EndDrag(true);
}

// Losing the capture ends a real drag, keeping what was selected. A pending press is dropped
// without moving the caret.
void CMyEditView::OnCaptureLost() {
  if (dragging_ && !dragPending_) EndDrag(true);
  dragPending_ = false;
  dragging_ = false;
}

// A middle click inserts the primary selection at the pointer. It needs that selection and an
// editable document.
void CMyEditView::OnMButtonDown(std::int32_t x, std::int32_t y) {
  Clipboard* cb = SystemClipboard();
  if (y < rulerHeight_ || !cb || !cb->HasPrimarySelection() || !Editable()) return;
  // Read before the selection goes: it may be this document's own.
  std::u16string text;
  if (!cb->ReadPrimarySelection([&](std::u16string_view t, bool) { text = ToCrLf(t); }) || text.empty()) return;
  // Only after the text was read does the caret move and the selection go.
  HitTest(x, y, VirtualSpaceOn());
  ClearSelection();
  // Typing steps are closed before and after, so the paste undoes separately from the typing
  // around it.
  Doc().Edits().CloseTypingStep(TypingStep::Closed, HistoryList::Undo);
  InsertAtCaret(text);
  Doc().Edits().CloseTypingStep(TypingStep::Closed, HistoryList::Undo);
}

void CMyEditView::OnRButtonDown(std::int32_t x, std::int32_t y) {
  if (y < rulerHeight_) return;
  // The caret moves only when nothing is selected, so the context menu acts on an existing
  // selection.
  if (Doc().Sel().Empty() && !Doc().Sel().band.active) HitTest(x, y, VirtualSpaceOn());
}

// The menu depends on the selection, the caret's link and word wrap.
CMyEditView::ContextMenuPlace CMyEditView::ContextMenu(std::int32_t x, std::int32_t y) const {
  ContextMenuPlace place;
  const bool link = LinkAt(caret_).has_value();
  const bool wrap = Layout().WordWrap();
  const std::span<const CommandId> items = session_.Doc().Sel().Empty() ? std::span<const CommandId>(kPlainMenu)
                                                                         : std::span<const CommandId>(kSelectionMenu);
  for (CommandId id : items) {
    // The URL items appear only when the caret is on a link.
    if (!link && (id == cmd::kGoToUrl || id == cmd::kCopyUrl)) continue;
    if (wrap && id == cmd::kColumnSelect) continue;
    // No separator at the top or doubled; a trailing one goes below.
    if (id == kSeparator && (place.commands.empty() || place.commands.back() == kSeparator)) continue;
    place.commands.push_back(id);
  }
  // In word wrap the plain menu would end with the separator before the dropped column item.
  if (!place.commands.empty() && place.commands.back() == kSeparator) place.commands.pop_back();
  // A point outside the text area, such as from the keyboard, puts the menu at the caret, below
  // its line.
  const bool inText = x >= textLeft_ && x < clientWidth_ && y >= rulerHeight_ && y < clientHeight_;
  place.x = inText ? x : textLeft_ + std::int32_t(std::clamp<std::int64_t>(caretX_, 0, textWidth_));
  place.y = inText ? y : rulerHeight_ + std::int32_t(std::clamp<std::int64_t>(caretY_ + LineHeight(), 0, textHeight_));
  return place;
}

// ---------------------------------------------------------------- selecting

void CMyEditView::SelectRange(TextPos a, TextPos b) {
  // The anchor is clamped into the buffer. The end goes through SetCaretPos, and the selection
  // uses the caret where it landed.
  const TextBuffer& buf = Doc().Buffer();
  a.line = std::clamp(a.line, 0, buf.LineCount() - 1);
  a.column = std::clamp(a.column, 0, buf.LineLength(a.line));
  Doc().Sel().Clear();
  SetCaretPos(b);
  Doc().Sel().SetStream(a, caret_);
  session_.InvalidateViews();
  SelectionMade();
}

// Window pixels to a finished column selection. Word wrap and identical points make none.
void CMyEditView::SelectColumnRange(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
  if (Layout().WordWrap() || (x1 == x2 && y1 == y2)) return;
  const std::int64_t lh = LineHeight(), scroll = hScroll_ * AverageWidth();
  const std::int64_t last = std::max<std::int64_t>(Layout().RowCount() - 1, 0);
  // x becomes absolute pixels, at least 0. y becomes a row by floor division, clamped to the
  // layout.
  auto point = [&](std::int32_t x, std::int32_t y) {
    return BandPoint{std::max<std::int64_t>(0, std::int64_t(x) - textLeft_ + scroll),
                     std::clamp<std::int64_t>(FloorDiv(std::int64_t(y) - rulerHeight_, lh) + firstRow_, 0, last)};
  };
  StartBand(point(x1, y1));
  ExtendBand(point(x2, y2));
  FinishColumnSelection();
  SelectionMade();
}

void CMyEditView::ClearSelection(int move) {
  // move < 0 puts the caret at a stream selection's start, move > 0 at its end, and 0 leaves it
  // and only refreshes the braces.
  Selection& sel = Doc().Sel();
  // Nothing to clear; the caret and the braces stay.
  if (sel.mode == SelectionMode::None && !sel.band.active) return;
  const bool stream = sel.IsStream();
  const TextPos start = sel.start, end = sel.end;
  sel.Clear();
  session_.InvalidateViews();
  if (stream && move < 0) SetCaretPos(start);
  else if (stream && move > 0) SetCaretPos(end);
  else RefreshBraces();
}

std::u16string CMyEditView::GetSelectedText() const {
  // Returns PC line style text, unlike the Unix style used for clipboard fills.
  return SelectionText(session_.Doc().Buffer(), session_.Doc().Sel(), LineStyle::Pc, false);
}

void CMyEditView::SelectLineAt(std::int32_t line, bool) {
  // The second parameter is unused.
  const TextBuffer& b = Doc().Buffer();
  // To the start of the next shown line: the lines a collapsed fold hides go with it.
  const std::int64_t r = Layout().LocateRow(TextPos{line, b.LineLength(line)}).row;
  const TextPos end = r + 1 < Layout().RowCount() ? TextPos{Layout().Row(r + 1).line, 0} : b.EndPos();
  // The anchors let a following drag grow by whole lines.
  wordAnchorStart_ = TextPos{line, 0};
  wordAnchorEnd_ = end;
  SelectRange(wordAnchorStart_, end);
}

void CMyEditView::SelectWordAt(TextPos pos) {
  // The word's span comes from the pane's delimiters; its anchors serve a later word drag.
  const UnitSpan w = WordSpanAt(Doc().Buffer().LineView(pos.line), pos.column, options_.delimiters);
  wordAnchorStart_ = TextPos{pos.line, w.start};
  wordAnchorEnd_ = TextPos{pos.line, w.end};
  // An empty span selects nothing; the caret goes to the span's start.
  if (w.start == w.end) {
    ClearSelection();
    SetCaretPos(wordAnchorStart_);
    return;
  }
  SelectRange(wordAnchorStart_, wordAnchorEnd_);
}

void CMyEditView::BeginEndSelection() {
  // The first call only remembers the caret; the second selects from that point to the caret.
  if (!selectionAnchor_) {
    selectionAnchor_ = caret_;
    return;
  }
  // The anchor is dropped before selecting, so a third call starts again.
  const TextPos anchor = *selectionAnchor_;
  selectionAnchor_.reset();
  SelectRange(anchor, caret_);
}

void CMyEditView::BeginEndColumnSelection() {
  // Bands are refused in word wrap, with a message.
  if (Layout().WordWrap()) {
    UserInteraction().Message(ids::kRefusedInWordWrap);
    return;
  }
  // Absolute pixels: scrolling in between changes nothing.
  const BandPoint here{AbsoluteCaretX(), caretRow_};
  // Same two-call pattern as BeginEndSelection, but with band points.
  if (!columnAnchor_) {
    columnAnchor_ = here;
    return;
  }
  StartBand(*columnAnchor_);
  ExtendBand(here);
  columnAnchor_.reset();
  FinishColumnSelection();
  SelectionMade();
}

void CMyEditView::StartKeyboardColumnSelection() {
  // Bands are refused in word wrap, with a message.
  if (Layout().WordWrap()) {
    UserInteraction().Message(ids::kRefusedInWordWrap);
    return;
  }
  if (services_) services_->StatusMessage(std::string(LoadString(ids::kColumnSelectPrompt)));
  // While set, mouse moves, clicks, arrow keys, Enter and Escape are routed to the band.
  keyboardColumn_ = true;
  dragMode_ = kDragBand;
  StartBand(BandPoint{AbsoluteCaretX(), caretRow_});
  cursor_ = WindowCursor::Cross;
  host_.SetCursor(WindowCursor::Cross);
  // Tracking lets moves without a button reach OnMouseMove.
  if (dragHost_) dragHost_->TrackMouse(true);
}

bool CMyEditView::ColumnSelectionKey(int key, KeyMods) {
  // Enter keeps the band and Escape discards it. Other keys are not consumed.
  if (!keyboardColumn_) return false;
  switch (key) {
    case vk::kReturn: EndDrag(true); return true;
    case vk::kEscape: EndDrag(false); return true;
    default: return false;
  }
}

bool CMyEditView::ColumnSelectionMove(CommandId id) {
  if (!keyboardColumn_) return false;
  // The caret line's text, for surrogate steps and the End key.
  const std::u16string_view text = Doc().Buffer().LineView(caret_.line);
  const std::int32_t n = std::int32_t(text.size());
  // With or without Shift, the caret moves the band's corner.
  if (id == cmd::kLeft || id == cmd::kShiftLeft) {
    // Virtual columns are used up first. Then the caret steps one unit, or two when the two units
    // before it form a pair.
    if (virtualCols_ > 0) SetVirtualCols(virtualCols_ - 1);
    else if (caret_.column > 0) SetCaretPos(TextPos{caret_.line, caret_.column - (PairAt(text, caret_.column - 2) ? 2 : 1)});
  } else if (id == cmd::kRight || id == cmd::kShiftRight) {
    // Virtual space is entered only at the line's end.
    if (virtualCols_ == 0 && caret_.column < n) SetCaretPos(TextPos{caret_.line, caret_.column + (PairAt(text, caret_.column) ? 2 : 1)});
    else SetVirtualCols(virtualCols_ + 1);
  } else if (id == cmd::kUp || id == cmd::kShiftUp) {
    // Vertical moves go by layout rows.
    SetCaretRow(caretRow_ - 1, true);
  } else if (id == cmd::kDown || id == cmd::kShiftDown) {
    SetCaretRow(caretRow_ + 1, true);
  } else if (id == cmd::kPageUp || id == cmd::kShiftPageUp) {
    // A page is the visible rows minus one, and at least one row.
    SetCaretRow(caretRow_ - std::max<std::int64_t>(VisibleRows() - 1, 1), true);
  } else if (id == cmd::kPageDown || id == cmd::kShiftPageDown) {
    SetCaretRow(caretRow_ + std::max<std::int64_t>(VisibleRows() - 1, 1), true);
  } else if (id == cmd::kHome || id == cmd::kShiftHome) {
    SetCaretPos(TextPos{caret_.line, 0});
  } else if (id == cmd::kEnd || id == cmd::kShiftEnd) {
    SetCaretPos(TextPos{caret_.line, n});
  } else {
    return false;
  }
  // The band follows the caret's absolute position, so scrolling does not move it.
  ExtendKeyboardBand(BandPoint{AbsoluteCaretX(), caretRow_});
  return true;
}

void CMyEditView::ExtendKeyboardBand(BandPoint to) {
  // The block is made at every step, not only at Enter: what is shown is
  // what Copy, Cut and Delete take while the keys still move the corner.
  ExtendBand(to);
  FinishColumnSelection();
}

// ---------------------------------------------------------------- editing the selection

bool CMyEditView::DeleteSelection() {
  // A copy, since the selection is cleared before the text goes.
  const Selection sel = Doc().Sel();
  if (sel.Empty()) return false;
  EditOps& ops = Doc().Edits();
  // A stream selection leaves the caret at its start.
  TextPos caret = sel.start;
  Doc().Sel().Clear();
  session_.InvalidateViews();
  if (sel.IsStream()) {
    ops.DeleteRange(sel.start, sel.end, kUndoUser);
  } else {
    StepGroup group(ops);
    {
      RowBatchScope batch(ops);
      // Each range is on its own line. Lines whose range is empty, which end left of the band, are
      // skipped.
      for (std::size_t i = sel.ranges.size(); i-- > 0;) {
        const ColumnRange& r = sel.ranges[i];
        const std::int32_t line = sel.firstLine + std::int32_t(i);
        if (r.start < r.end) ops.DeleteRange(TextPos{line, r.start}, TextPos{line, r.end}, kUndoUser);
      }
    }
    // The caret goes to the first line's range start, or to its end when that line ended left of
    // the band.
    const ColumnRange& r = sel.ranges.front();
    caret = TextPos{sel.firstLine, r.start < r.end ? r.start : Doc().Buffer().LineLength(sel.firstLine)};
  }
  SetCaretPos(caret);
  return true;
}

bool CMyEditView::InsertAtCaret(std::u16string_view text) {
  // With virtual columns the text goes at the line's end, preceded by the blanks reaching the
  // caret, all in one insert.
  TextPos at = caret_;
  std::u16string all;
  if (virtualCols_ > 0) {
    // The blanks of virtual space and the text are one step.
    at.column = Doc().Buffer().LineLength(at.line);
    all = BlanksFrom(virtualCols_, Layout().RowEndX(Layout().Row(caretRow_)));
    all.append(text);
    text = all;
  }
  if (!Doc().Edits().InsertText(at, text, kUndoUser)) return false;
  // The caret lands after the inserted text, however long it was.
  SetCaretPos(Doc().Buffer().LastChange().end);
  return true;
}

TextPos CMyEditView::InsertAtX(std::int32_t line, std::int64_t x, std::u16string_view text) {
  // The text is inserted at the first boundary at or right of pixel x.
  const std::u16string_view lineText = Doc().Buffer().LineView(line);
  const std::int32_t n = std::int32_t(lineText.size());
  const UnitAt at = FindUnit(Layout(), lineText, 0, n, 0, x, Round::Up);
  std::u16string padded;
  // With 8-pixel units and spaces, "ab" ends at x 16, so x = 40 adds (40 - 16) / 8 = 3 blanks
  // before the text.
  if (at.unit == n && at.x < x) {
    // A short line is filled with blanks up to x first.
    padded = BlanksFrom(std::int32_t(std::min<std::int64_t>((x - at.x) / SpaceWidth(), INT32_MAX)), at.x);
    padded.append(text);
    text = padded;
  }
  // Nothing to insert, or a refused insert, returns the insertion point; otherwise the end of the
  // inserted text.
  if (text.empty() || !Doc().Edits().InsertText(TextPos{line, at.unit}, text, kUndoUser)) return TextPos{line, at.unit};
  return Doc().Buffer().LastChange().end;
}

bool CMyEditView::InsertColumnBlock(std::int32_t line, std::int64_t x, std::u16string_view text) {
  // Row k of the block goes at pixel x on line `line` + k.
  const std::vector<std::u16string_view> rows = BlockRows(text);
  TextBuffer& b = Doc().Buffer();
  if (rows.empty() || line < 0 || line >= b.LineCount()) return false;
  EditOps& ops = Doc().Edits();
  TextPos end{line, 0};
  {
    StepGroup group(ops);
    RowBatchScope batch(ops);
    const std::int64_t missing = std::int64_t(line) + std::int64_t(rows.size()) - b.LineCount();
    if (missing > 0) {
      std::u16string breaks;
      for (std::int64_t i = 0; i < missing; ++i) breaks.append(u"\r\n");
      if (!ops.InsertText(b.EndPos(), breaks, kUndoUser)) return false;
    }
    for (std::size_t k = 0; k < rows.size(); ++k) {
      const std::int32_t l = line + std::int32_t(k);
      // Empty rows insert nothing. An empty last row still sets the end at x on its line.
      if (!rows[k].empty()) end = InsertAtX(l, x, rows[k]);
      else if (k + 1 == rows.size()) end = TextPos{l, FindUnit(Layout(), b.LineView(l), 0, b.LineLength(l), 0, x, Round::Up).unit};
    }
  }
  // The typing step is closed after the group, so following typing does not join the block's undo
  // step.
  ops.CloseTypingStep(TypingStep::Closed, HistoryList::Undo);
  SetCaretPos(end);
  return true;
}

bool CMyEditView::ReplaceSelection(std::u16string_view text, bool asColumn, bool select) {
  // A read-only document changes nothing and returns false.
  if (!Editable()) return false;
  const Selection was = Doc().Sel();
  EditOps& ops = Doc().Edits();
  const TextBuffer& b = Doc().Buffer();
  ops.CloseTypingStep(TypingStep::Closed, HistoryList::Undo);
  // The text goes in as a block only when asked and when a column selection is replaced.
  const bool column = asColumn && was.IsColumn();
  TextPos start = caret_, end = caret_;
  {
    StepGroup group(ops);
    if (was.IsStream()) {
      Doc().Sel().Clear();
      start = end = was.start;
      // Empty text only deletes the range.
      const bool done = text.empty() ? ops.DeleteRange(was.start, was.end, kUndoUser)
                                     : ops.ReplaceRange(was.start, was.end, text, kUndoUser);
      // The end is taken from the buffer's last change only when text went in.
      if (done && !text.empty()) end = b.LastChange().end;
    } else if (was.IsColumn()) {
      // The block is deleted, then its start is found again at the band's left edge on the first
      // line.
      DeleteSelection();
      start = TextPos{was.firstLine, FindUnit(Layout(), b.LineView(was.firstLine), 0, b.LineLength(was.firstLine), 0,
                                              was.band.x1, Round::Up).unit};
      // As a block at the band's left edge; or as one piece at that edge on the first line.
      if (column) {
        InsertColumnBlock(was.firstLine, was.band.x1, text);
        end = caret_;
      } else if (!text.empty()) {
        end = InsertAtX(was.firstLine, was.band.x1, text);
        start.column = std::min(start.column, end.column);
      } else {
        end = start;
      }
    } else {
      InsertAtCaret(text);
      end = caret_;
    }
  }
  ops.CloseTypingStep(TypingStep::Closed, HistoryList::Undo);
  session_.InvalidateViews();
  SetCaretPos(end);
  // Selecting the result: a block as a band as wide as its widest row, or else a stream from start
  // to end.
  if (select && !text.empty()) {
    if (column) {
      // The inserted block, as wide as its widest row.
      const std::vector<std::u16string_view> rows = BlockRows(text);
      std::int64_t width = 0;
      for (std::u16string_view r : rows) {
        std::int64_t x = was.band.x1;
        for (std::int32_t i = 0; i < std::int32_t(r.size()); ++i) x += Layout().Advance(r.data(), i, std::int32_t(r.size()), x);
        width = std::max(width, x - was.band.x1);
      }
      // The band's top row is the first line's first row, so the band is as tall as the block.
      const std::int64_t top = Layout().LocateRow(TextPos{was.firstLine, 0}).row;
      StartBand(BandPoint{was.band.x1, top});
      ExtendBand(BandPoint{was.band.x1 + width, top + std::int64_t(rows.size()) - 1});
      FinishColumnSelection();
    } else {
      // Stream selection over the inserted text.
      Doc().Sel().SetStream(start, end);
    }
    session_.InvalidateViews();
    SelectionMade();
  }
  return true;
}

// ---------------------------------------------------------------- the clipboard

namespace {

// Puts the fill on the clipboard. The copy for the clipboard is made in one
// block of its final size; when that cannot be had the user is told and the
// caller changes nothing (a Cut keeps its text), instead of the program ending.
bool SetClipboard(Clipboard& cb, const ClipboardFill& fill, bool column, const void* origin) {
  // The origin is passed on, so ClipboardChangedWhileMonitored can tell this document's own copies
  // apart.
  try {
    return cb.SetText(fill, column, origin);
  } catch (const std::bad_alloc&) {
    ReportOutOfMemory(UserInteraction());
    return false;
  }
}

}  // namespace

bool CMyEditView::CopySelection(bool append) {
  // Needs a clipboard and a selection; the fill's text is made in Unix line style.
  Clipboard* cb = SystemClipboard();
  const Selection& sel = Doc().Sel();
  if (!cb || sel.Empty()) return false;
  const ClipboardFill fill = SelectionFill(Doc().Buffer(), sel, LineStyle::Unix, true);
  if (append) {
    // Directly after the text already there, without the column marker: the
    // old text is copied out first (the clipboard may drop it when set).
    std::u16string old;
    try {
      // If the clipboard holds no text, the copy falls back to a plain set below.
      if (cb->ReadText([&](std::u16string_view text, bool) { old = text; })) {
        // The fill's length is the old length plus the new one. For example, 5 old units and 3 new
        // ones make 8, written old text first.
        const ClipboardFill both{std::int64_t(old.size()) + fill.length, [&](char16_t* d) {
                                   std::char_traits<char16_t>::copy(d, old.data(), old.size());
                                   fill.write(d + old.size());
                                 }};
        return SetClipboard(*cb, both, false, &Doc());
      }
    } catch (const std::bad_alloc&) {
      ReportOutOfMemory(UserInteraction());
      return false;
    }
  }
  // Only a column selection marks the clipboard as a column block.
  return SetClipboard(*cb, fill, sel.IsColumn(), &Doc());
}

bool CMyEditView::CutSelection(bool append) {
  // Needs a selection and an editable document.
  if (Doc().Sel().Empty() || !Editable()) return false;
  // What could not be put on the clipboard is not deleted.
  if (!CopySelection(append)) return false;
  // The typing step is closed so the cut undoes on its own.
  Doc().Edits().CloseTypingStep(TypingStep::Closed, HistoryList::Undo);
  return DeleteSelection();
}

bool CMyEditView::PasteText(std::u16string_view text, bool column) {
  // The paste is bracketed by closed typing steps, so it undoes as one step.
  EditOps& ops = Doc().Edits();
  ops.CloseTypingStep(TypingStep::Closed, HistoryList::Undo);
  bool done;
  // A column block replaces a stream selection. Any other selection is replaced by
  // ReplaceSelection, and with no selection the text goes in as a block or at the caret.
  if (column && Doc().Sel().IsStream()) {
    // A column block replaces a stream selection as a block at its start.
    StepGroup group(ops);
    DeleteSelection();
    // After the deletion the caret is at the selection's start, and the block goes at its absolute
    // x.
    done = InsertColumnBlock(caret_.line, AbsoluteCaretX(), text);
  } else if (!Doc().Sel().Empty()) done = ReplaceSelection(text, column, false);
  else if (column) done = InsertColumnBlock(caret_.line, AbsoluteCaretX(), text);
  else done = InsertAtCaret(text);
  ops.CloseTypingStep(TypingStep::Closed, HistoryList::Undo);
  return done;
}

bool CMyEditView::Paste(bool asColumn) {
  // Needs a clipboard and an editable document.
  Clipboard* cb = SystemClipboard();
  if (!cb || !Editable()) return false;
  std::u16string text;
  bool marker = false;
  if (!ReadClipboardText(*cb, text, marker)) return false;
  // A column paste is asked for or marked on the clipboard, and never happens in word wrap.
  return PasteText(text, (asColumn || marker) && !Layout().WordWrap());
}

void CMyEditView::ClipboardChangedWhileMonitored(const void* origin) {
  // Each clipboard text from elsewhere is appended on a new line at the document's end.
  Clipboard* cb = SystemClipboard();
  // This document's own copies are skipped by their origin, and so are documents that cannot be
  // edited.
  if (origin == &Doc() || !cb || Doc().Buffer().EditingPrevented()) return;
  std::u16string text;
  bool marker = false;
  // Nothing is added for a clipboard without text (an image, a file list).
  if (!ReadClipboardText(*cb, text, marker)) return;
  // The selection is dropped first, because PasteText would replace it.
  ClearSelection();
  StepGroup group(Doc().Edits());
  SetCaretPos(Doc().Buffer().EndPos());
  // If the line break cannot be inserted, the text is not pasted.
  if (!InsertAtCaret(u"\r\n")) return;
  PasteText(text, marker && !Layout().WordWrap());
}

void CMyEditView::MarkedLines(bool copy, bool remove) {
  // Copies, removes, or both, the lines with marks.
  TextBuffer& b = Doc().Buffer();
  // No marks: nothing to copy or remove.
  if (b.MarkedLineCount() == 0) return;
  if (remove && !Editable()) return;
  if (copy) {
    Clipboard* cb = SystemClipboard();
    // As with Cut, a failed copy stops before any line is removed.
    if (!cb || !SetClipboard(*cb, MarkedLinesFill(b, LineStyle::Unix), false, &Doc())) return;
  }
  // A copy alone ends here.
  if (!remove) return;
  ClearSelection();
  EditOps& ops = Doc().Edits();
  {
    StepGroup group(ops);
    RowBatchScope batch(ops);
    // From the bottom, so the line numbers above stay valid; each like Delete line.
    for (std::int32_t l = b.LineCount() - 1; l >= 0; --l) {
      // Unmarked lines stay.
      if (!b.IsMarked(l)) continue;
      // The mark is cleared before its line is deleted.
      b.SetMark(l, false);
      const TextPos end = l + 1 < b.LineCount() ? TextPos{l + 1, 0} : TextPos{l, b.LineLength(l)};
      ops.DeleteRange(TextPos{l, 0}, end, kUndoUser);
    }
  }
  // The caret is set again at its stored position once the lines are gone.
  SetCaretPos(caret_);
  session_.InvalidateViews();
}

void CMyEditView::CopyUrl() {
  // The link under the caret, if any.
  const std::optional<LinkSpan> span = LinkAt(caret_);
  Clipboard* cb = SystemClipboard();
  // With no link or no clipboard, the user hears a beep.
  if (!span || !cb) {
    Beep();
    return;
  }
  const std::u16string_view text = Doc().Buffer().LineView(caret_.line);
  // Exactly the link's units, not column-marked, with this document as origin.
  cb->SetText(text.substr(std::size_t(span->start), std::size_t(span->end - span->start)), false, &Doc());
}

// ---------------------------------------------------------------- drag and drop

void CMyEditView::StartDrag() {
  // Needs a drag-and-drop host and a selection.
  Selection& sel = Doc().Sel();
  if (!dragHost_ || sel.Empty()) return;
  // A copy, since the drag's event loop can change the selection.
  const Selection dragged = sel;
  // A read-only document only gives copies.
  const bool allowMove = !Doc().Buffer().EditingPrevented();
  // The counter watches for edits made while the drag runs.
  EditCounter counter;
  ScopedDocWatcher watch(Doc().Watchers(), counter, WatchOrder::Status);
  // OnDrop in this same document clears this flag. Still set afterwards, it means the text went
  // elsewhere.
  sel.dragFromHere = true;
  DropEffect effect = DropEffect::None;
  try {
    effect = dragHost_->DoDragDrop(SelectionFill(Doc().Buffer(), dragged, LineStyle::Unix, true), dragged.IsColumn(),
                                   allowMove);
  } catch (const std::bad_alloc&) {
    // The dragged text could not be copied: no drag, nothing moved.
    Doc().Sel().dragFromHere = false;
    ReportOutOfMemory(UserInteraction());
    return;
  }
  // The selection is read again after the loop; it may have been changed meanwhile.
  Selection& now = Doc().Sel();
  const bool droppedElsewhere = now.dragFromHere;
  now.dragFromHere = false;
  // A cancelled drag changes nothing.
  if (effect == DropEffect::None) return;
  // The drag ran an event loop: the source goes only when nothing changed it meanwhile.
  if (effect == DropEffect::Move && droppedElsewhere && allowMove && counter.changes == 0) {
    Doc().Edits().CloseTypingStep(TypingStep::Closed, HistoryList::Undo);
    now = dragged;
    now.dragFromHere = false;
    DeleteSelection();
  }
  // A drop inside this document left the dropped text selected.
  if (droppedElsewhere) ClearSelection();
}

bool CMyEditView::TakesFileDrop(const std::string& file) const {
  // Only image files are taken, and only by an editable document.
  return IsImageFileName(file) && !session_.Doc().Buffer().EditingPrevented();
}

std::optional<PixelRect> CMyEditView::DropCaretRect() const {
  // No drop point, no drop caret.
  if (!dropPos_) return std::nullopt;
  const std::int64_t row = Layout().LocateRow(*dropPos_).row;
  // A 2-pixel bar at dropX_ on the drop row, in window pixels, one cell high.
  const std::int64_t x = textLeft_ + dropX_ - hScroll_ * AverageWidth();
  const std::int64_t y = rulerHeight_ + (row - firstRow_) * LineHeight();
  const std::int32_t height = std::max(AppEditorFont().Metrics().cellHeight, 1);
  // A bar outside the client area has no rectangle to repaint.
  if (x < textLeft_ - 1 || x > clientWidth_ || y < rulerHeight_ - height || y > clientHeight_) return std::nullopt;
  return PixelRect{std::int32_t(x), std::int32_t(y), std::int32_t(x + 2), std::int32_t(y + height)};
}

void CMyEditView::SetDropCaret(std::optional<TextPos> pos, std::int64_t x) {
  // An unchanged point repaints nothing.
  if (pos == dropPos_ && x == dropX_) return;
  // The old bar's rectangle and then the new one are invalidated.
  if (const std::optional<PixelRect> r = DropCaretRect()) host_.Invalidate(*r);
  dropPos_ = pos;
  dropX_ = x;
  if (const std::optional<PixelRect> r = DropCaretRect()) host_.Invalidate(*r);
}

CMyEditView::DropEffect CMyEditView::OnDragOver(std::int32_t x, std::int32_t y, KeyMods mods, const DropData& data) {
  // A file drop is accepted as a copy if it is an image; no drop caret is shown.
  if (data.files) return TakesFileDrop(data.file) ? DropEffect::Copy : DropEffect::None;
  // A read-only or empty document takes no text and hides the drop caret.
  if (Doc().Buffer().EditingPrevented() || Layout().RowCount() == 0) {
    SetDropCaret(std::nullopt, 0);
    return DropEffect::None;
  }
  // Near an edge of the text area the view scrolls a column or a row.
  if (!WrapsAtWindow() && x < textLeft_ + kDropScrollMargin) ScrollBy(-1, 0);
  else if (!WrapsAtWindow() && x >= clientWidth_ - kDropScrollMargin) ScrollBy(1, 0);
  // Vertical scrolling near the top or bottom edge works even when lines wrap at the window.
  if (y < rulerHeight_ + kDropScrollMargin) ScrollBy(0, -1);
  else if (y >= clientHeight_ - kDropScrollMargin) ScrollBy(0, 1);
  // After scrolling, the point is kept inside the text area.
  x = std::clamp(x, textLeft_, std::max(clientWidth_ - 1, textLeft_));
  y = std::clamp(y, rulerHeight_, std::max(clientHeight_ - 1, rulerHeight_));
  const DocumentLayout& layout = Layout();
  // y is at or below the ruler after the clamp, so plain division is enough.
  const std::int64_t row =
      std::clamp<std::int64_t>((y - rulerHeight_) / LineHeight() + firstRow_, 0, layout.RowCount() - 1);
  const RowEntry e = layout.Row(row);
  const std::u16string_view text = Doc().Buffer().LineView(e.line);
  const std::int32_t rowEnd = std::min(e.start + e.count, std::int32_t(text.size()));
  const std::int64_t absX = std::int64_t(x) - textLeft_ + hScroll_ * AverageWidth();
  // Nearest puts the drop between units, at the closer boundary.
  const UnitAt at = FindUnit(layout, text, e.start, rowEnd, layout.RowStartX(e), absX, Round::Nearest);
  std::int64_t dropX = at.x;
  // Virtual space for a column block dragged inside its own document.
  if (data.sourceDoc == &Doc() && Doc().Sel().IsColumn() && at.unit == std::int32_t(text.size()) && absX > at.x) {
    // Past the end of a line, an own column block's x is snapped to whole space widths. With
    // spaces of 8 pixels, 13 pixels past the end give (13 + 4) / 8 = 2, so 16 pixels.
    const std::int64_t space = SpaceWidth();
    dropX += (absX - at.x + space / 2) / space * space;
  }
  SetDropCaret(TextPos{e.line, at.unit}, dropX);
  // Ctrl copies and otherwise the text moves. StartDrag decides whether a move deletes the source.
  return mods.ctrl ? DropEffect::Copy : DropEffect::Move;
}

// The drop caret is hidden when the drag leaves.
void CMyEditView::OnDragLeave() { SetDropCaret(std::nullopt, 0); }

CMyEditView::DropEffect CMyEditView::OnDrop(std::int32_t x, std::int32_t y, KeyMods mods, const DropData& data) {
  // The drop point is worked out as during the drag, then the caret is hidden.
  const DropEffect proposed = OnDragOver(x, y, mods, data);
  const std::optional<TextPos> pos = dropPos_;
  std::int64_t atX = dropX_;
  SetDropCaret(std::nullopt, 0);
  Selection& sel = Doc().Sel();
  // Only a drag started in this document, whose flag is still set, counts as from here.
  const bool fromHere = data.sourceDoc == &Doc() && sel.dragFromHere;
  if (data.files) {
    // A file drop needs an accepted image and an editable document.
    if (proposed == DropEffect::None || !Editable()) return DropEffect::None;
    // The tag goes at the pointer.
    HitTest(x, y, false);
    // The HTML table's IMG text, as the image command takes it.
    std::u16string img = HtmlBarText(u"IMG", options_);
    // Without HTML table text, a default IMG text is used.
    if (img.empty()) img = DefaultImageText(options_.xhtml, options_.LowerTags());
    const std::u16string tag =
        ImageTag(img, Doc().PathName(), data.file, ReadImageSize(*CurrentPlatform().files, data.file));
    ClearSelection();
    Doc().Edits().CloseTypingStep(TypingStep::Closed, HistoryList::Undo);
    // Closed typing steps make the tag one undo step.
    InsertTemplate(tag, nullptr, 0, false);
    Doc().Edits().CloseTypingStep(TypingStep::Closed, HistoryList::Undo);
    return DropEffect::Copy;
  }
  // A refused drag or no drop point: nothing happens.
  if (proposed == DropEffect::None || !pos) return DropEffect::None;
  const std::u16string text = ToCrLf(data.text);
  // Empty text is not dropped.
  if (text.empty()) return DropEffect::None;
  // Onto or inside the dragged selection itself: nothing changes.
  if (fromHere && ((sel.IsStream() && sel.start <= *pos && *pos <= sel.end) ||
                   (sel.IsColumn() && pos->line >= sel.firstLine && pos->line <= sel.lastLine &&
                    atX >= sel.band.x1 && atX <= sel.band.x2))) {
    // Clearing the flag tells StartDrag that the drop was here, so the source is not deleted.
    sel.dragFromHere = false;
    return DropEffect::None;
  }
  // Read-only: the text is refused.
  if (!Editable()) return DropEffect::None;
  // A block stays a block unless the pane wraps words.
  const bool column = data.columnBlock && !Layout().WordWrap();
  EditOps& ops = Doc().Edits();
  ops.CloseTypingStep(TypingStep::Closed, HistoryList::Undo);
  TextPos at = *pos;
  {
    StepGroup group(ops);
    // In a move within this document, the source is deleted before the drop.
    if (fromHere && proposed == DropEffect::Move) {
      // A move inside the document: the source goes first, the drop point follows it.
      const Selection src = sel;
      // Source (2,3)–(2,7) and drop (2,10) give (2,6). Source (1,3)–(3,2) and drop (3,5) give
      // (1,6), and drop (5,0) gives (3,0).
      if (src.IsStream() && src.end <= at) {
        if (at.line == src.end.line) at = TextPos{src.start.line, src.start.column + at.column - src.end.column};
        else at.line -= src.end.line - src.start.line;
      } else if (src.IsColumn() && at.line >= src.firstLine && at.line <= src.lastLine && atX >= src.band.x2) {
        // A drop right of the band on one of its lines moves left by the band's width. For
        // example, x1 40, x2 100 and x 160 give 100.
        atX -= src.band.x2 - src.band.x1;
      }
      DeleteSelection();
    }
    // Nothing stays selected but the dropped text. With the flag clear, StartDrag neither deletes
    // again nor clears it.
    sel.Clear();
    sel.dragFromHere = false;
    if (column) {
      SetCaretPos(at);
      // The block is inserted at atX, then selected as a band of its rows and widest row.
      const std::int64_t top = Layout().LocateRow(at).row;
      InsertColumnBlock(at.line, atX, text);
      const std::vector<std::u16string_view> rows = BlockRows(text);
      std::int64_t width = 0;
      for (std::u16string_view r : rows) {
        std::int64_t xr = atX;
        for (std::int32_t i = 0; i < std::int32_t(r.size()); ++i) xr += Layout().Advance(r.data(), i, std::int32_t(r.size()), xr);
        width = std::max(width, xr - atX);
      }
      StartBand(BandPoint{atX, top});
      ExtendBand(BandPoint{atX + width, top + std::int64_t(rows.size()) - 1});
      FinishColumnSelection();
    } else if (ops.InsertText(at, text, kUndoUser)) {
      // A stream drop selects the inserted text, with the caret at its end.
      const TextPos end = Doc().Buffer().LastChange().end;
      SetCaretPos(end);
      Doc().Sel().SetStream(at, end);
    }
  }
  ops.CloseTypingStep(TypingStep::Closed, HistoryList::Undo);
  session_.InvalidateViews();
  SelectionMade();
  // The effect tells the source whether the text was moved or copied.
  return proposed;
}

// ---------------------------------------------------------------- commands

bool CMyEditView::OnSelectionCommand(CommandId id) {
  // Each listed command returns true even when its action does nothing, such as Copy without a
  // selection.
  switch (id) {
    // The result of the copy is not passed on.
    case cmd::kCopy: CopySelection(false); return true;
    case cmd::kAppendCopy: CopySelection(true); return true;
    case cmd::kCut: CutSelection(false); return true;
    case cmd::kAppendCut: CutSelection(true); return true;
    case cmd::kPaste: Paste(false); return true;
    case cmd::kPasteColumn: Paste(true); return true;
    // Everything, from the first position to the end.
    case cmd::kSelectAll: {
      const TextPos end = Doc().Buffer().EndPos();
      SelectRange(TextPos{0, 0}, end);
      return true;
    }
    case cmd::kSelectLine: SelectLineAt(caret_.line, false); return true;
    case cmd::kSelectWord: SelectWordAt(caret_); return true;
    // The same command starts keyboard column selection or, when it is running, ends it keeping
    // the block.
    case cmd::kColumnSelect:
      if (keyboardColumn_) EndDrag(true);
      else StartKeyboardColumnSelection();
      return true;
    case cmd::kBeginEndSelection: BeginEndSelection(); return true;
    case cmd::kBeginEndColumnSelection: BeginEndColumnSelection(); return true;
    case cmd::kCopyMarkedLines: MarkedLines(true, false); return true;
    case cmd::kCutMarkedLines: MarkedLines(true, true); return true;
    case cmd::kDeleteMarkedLines: MarkedLines(false, true); return true;
    case cmd::kCopyUrl: CopyUrl(); return true;
    default: return false;
  }
}

std::optional<CommandState> CMyEditView::UpdateSelectionCommand(CommandId id) const {
  const CMyEditDoc& doc = session_.Doc();
  // The states come from the selection, the document's editing, the marks, word wrap and the
  // clipboard.
  const bool selected = !doc.Sel().Empty();
  const bool editable = !doc.Buffer().EditingPrevented();
  const bool marked = doc.Buffer().MarkedLineCount() > 0;
  const bool wrap = Layout().WordWrap();
  switch (id) {
    case cmd::kCopy:
    // A missing clipboard disables the command.
    case cmd::kAppendCopy: return CommandState{selected && SystemClipboard(), false};
    case cmd::kCut:
    case cmd::kAppendCut: return CommandState{selected && editable && SystemClipboard(), false};
    case cmd::kPaste:
    case cmd::kPasteColumn: {
      Clipboard* cb = SystemClipboard();
      // Paste needs text on the clipboard, not only a clipboard.
      return CommandState{editable && cb && cb->HasText(), false};
    }
    case cmd::kSelectAll:
    case cmd::kSelectLine:
    case cmd::kSelectWord:
    // Always on; CopyUrl beeps when the caret is on no link.
    case cmd::kCopyUrl: return CommandState{true, false};
    // The second value is set while keyboard mode runs, or while a begin/end command holds its
    // first point.
    case cmd::kColumnSelect: return CommandState{!wrap, keyboardColumn_};
    case cmd::kBeginEndSelection: return CommandState{true, selectionAnchor_.has_value()};
    case cmd::kBeginEndColumnSelection: return CommandState{!wrap, columnAnchor_.has_value()};
    case cmd::kCopyMarkedLines: return CommandState{marked && SystemClipboard(), false};
    case cmd::kCutMarkedLines: return CommandState{marked && editable && SystemClipboard(), false};
    case cmd::kDeleteMarkedLines: return CommandState{marked && editable, false};
    default: return std::nullopt;
  }
}

}  // namespace kastrell
