/*
 * Turns the document's lines into display rows and measures units within them, holding the layout
 * values that every pane of the document shares. The constructor registers the layout among the
 * document's watchers. Edits then reach it through the watcher callbacks: CutRows cuts the rows of
 * a changed line, LineCountChanged and TextChanged keep the gutter sized, and RescanLines and
 * FoldsChanged drop cached checkpoints. Rebuild cuts every line except those hidden in folds into
 * a scratch list and replaces the buffer's row table in one step, telling the registered clients
 * before and after. Widths and columns walk a row unit by unit from its start x. On rows longer
 * than kLongRow they jump ahead through checkpoints, which are recomputed whenever stamp_ changes,
 * that is on new tab metrics or a rebuild.
 */
#include "view/DocumentLayout.h"

#include <algorithm>

#include "lang/Highlighter.h"
#include "text/CMyEditDoc.h"
#include "view/FontMetrics.h"

namespace kastrell {

namespace {

// The rebuild reports its percentage each time the line index is a multiple of this.
constexpr std::int32_t kLayoutProgressEvery = 200;
// Rows and lines longer than this keep checkpoints every kCheckpointEvery units.
constexpr std::int32_t kLongRow = 16384;
// A row of 20000 units keeps checkpoints at its units 0, 4096, 8192, 12288 and 16384.
constexpr std::int32_t kCheckpointEvery = 4096;
constexpr std::uint32_t kFormattingMessage = 20128;  // "正在格式化..."

}  // namespace

// Tab metrics go into the buffer before any row is cut, since cutting measures tabs through this
// layout; the gutter is sized from the current line count.
DocumentLayout::DocumentLayout(CMyEditDoc& doc, EditorFont& font) : doc_(doc), font_(font) {
  doc_.Watchers().Add(this, WatchOrder::Layout);
  fontGeneration_ = font_.Generation();
  UpdateTabMetrics();
  UpdateGutterWidth();
}

// Unregisters so the document's fan-out does not call back into a destroyed layout.
DocumentLayout::~DocumentLayout() { doc_.Watchers().Remove(this); }

TextBuffer& DocumentLayout::Buffer() { return doc_.Buffer(); }
const TextBuffer& DocumentLayout::Buffer() const { return doc_.Buffer(); }

void DocumentLayout::ApplyTypeValues(const DocumentTypeValues& v, bool showLineNumbers, bool folding) {
  wordWrap_ = v.wordWrap;
  wrapAtColumn_ = v.wrapAtColumn;
  // A margin of zero or less becomes column 1, so column mode has a positive limit.
  wrapColumn_ = std::max(v.margin, 1);
  autoIndent_ = v.autoIndent;
  // The tab size is held to 1..64: 0 becomes 1 and 100 becomes 64.
  tabSize_ = std::clamp(v.tabWidth, 1, 64);
  showMarkers_ = v.showMarker;
  markers_ = v.columnMarkers;
  showLineNumbers_ = showLineNumbers;
  // The horizontal extent resets to 2000 average widths, e.g. 14000 pixels at an average width of
  // 7, discarding growth from GrowRowWidth.
  maxRowWidth_ = 2000 * std::int64_t(font_.Metrics().averageWidth);
  UpdateTabMetrics();
  UpdateGutterWidth();
  // The document's folding makes its rows consistent with the current ones
  // (the caller rebuilds them for the new wrap next) and reports the change.
  if (folding && doc_.Folds().Active()) doc_.Folds().Refresh();  // the tab size may have changed
  doc_.Folds().SetActive(folding);
  // The layout keeps whatever state the folding reports after SetActive, not the requested one.
  foldingActive_ = doc_.Folds().Active();
}

// With 8 columns of 7-pixel spaces a tab is 56 pixels; the buffer gets the same values so its own
// measures use the same stops, and stamp_ changes so checkpoints measured with the old stops are
// recomputed.
void DocumentLayout::UpdateTabMetrics() {
  const FontMetrics& m = font_.Metrics();
  tabWidth_ = std::max(tabSize_, 1) * m.spaceWidth;
  Buffer().SetTabMetrics(tabSize_, m.spaceWidth, tabWidth_);
  ++stamp_;
}

// Without line numbers the gutter is 10 pixels; with them it is 20 plus one digit width per digit
// of the line count, e.g. 1234 lines with 8-pixel digits give 20 + 4*8 = 52. Clients hear
// MarginsChanged only when the width differs, and the stale mark is cleared because this call
// brings the width up to date.
void DocumentLayout::UpdateGutterWidth() {
  gutterStale_ = false;
  std::int32_t width = 10;
  if (showLineNumbers_) {
    std::int32_t digits = 1;
    // 1234 steps to 123, 12, 1 and stops below 10 after three divisions, so digits ends at 4.
    for (std::int64_t n = Buffer().LineCount(); n >= 10; n /= 10) ++digits;
    width = 20 + font_.UnitWidth(u'0') * digits;
  }
  if (width == gutterWidth_) return;
  gutterWidth_ = width;
  for (LayoutClient* c : clients_) c->MarginsChanged();
}

void DocumentLayout::SetShowLineNumbers(bool on) {
  showLineNumbers_ = on;
  UpdateGutterWidth();
}

void DocumentLayout::FontChanged() {
  fontGeneration_ = font_.Generation();
  // Here the extent only grows, so a caret far to the right keeps its scroll range under a
  // narrower font.
  maxRowWidth_ = std::max(maxRowWidth_, 2000 * std::int64_t(font_.Metrics().averageWidth));
  UpdateTabMetrics();
  // Setting -1 makes the width compare as changed, so clients always hear MarginsChanged after a
  // font change.
  gutterWidth_ = -1;
  UpdateGutterWidth();
  // In column mode the pixel wrap width follows the new space width.
  if (wrapAtColumn_) wrapWidth_ = std::int64_t(wrapColumn_) * font_.Metrics().spaceWidth;
  Rebuild(true);
}

void DocumentLayout::SetTabSize(std::int32_t columns) {
  tabSize_ = std::clamp(columns, 1, 64);
  UpdateTabMetrics();
  // Without wrap each row covers a whole line, which the tab width does not change, so only a
  // wrapped document is rebuilt.
  if (wordWrap_) Rebuild(true);
}

// Keeps 32 average widths of room past x: with an average width of 7, a caret at 20000 asks for
// 20224; smaller requests leave the extent as it is.
void DocumentLayout::GrowRowWidth(std::int64_t x) {
  const std::int64_t wanted = x + 32 * std::int64_t(font_.Metrics().averageWidth);
  if (wanted > maxRowWidth_) maxRowWidth_ = wanted;
}

// ---------------------------------------------------------------- widths

std::int32_t DocumentLayout::UnitWidth(char16_t unit) const { return font_.UnitWidth(unit); }

std::int32_t DocumentLayout::Advance(const char16_t* text, std::int32_t i, std::int32_t n, std::int64_t x) const {
  // A tab advances to the next multiple of the tab width: at x=100 with 56-pixel stops it gives
  // 12. The double modulo keeps the result in 1..stop even for negative x (x=-10 gives 10), and
  // the max avoids a zero divisor.
  if (text[i] == u'\t') {
    const std::int64_t stop = std::max(tabWidth_, 1);
    return std::int32_t(stop - ((x % stop) + stop) % stop);
  }
  return font_.Advance(text, i, n);
}

std::int32_t DocumentLayout::ColumnAdvance(const char16_t* text, std::int32_t i, std::int32_t n,
                                           std::int64_t col) const {
  const char16_t u = text[i];
  // The same rule in columns: at column 5 with tab size 4 a tab adds 3.
  if (u == u'\t') {
    const std::int64_t stop = std::max(tabSize_, 1);
    return std::int32_t(stop - ((col % stop) + stop) % stop);
  }
  // The low half of a pair adds nothing, since its high half already counted the whole character.
  if (IsLowSurrogateUnit(u) && i > 0 && IsHighSurrogateUnit(text[i - 1])) return 0;
  if (IsHighSurrogateUnit(u) && i + 1 < n && IsLowSurrogateUnit(text[i + 1])) {
    // A character outside the basic plane is wide when it draws wide.
    const char32_t cp = 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00);
    return font_.CodePointWidth(cp) >= 2 * font_.Metrics().xWidth ? 2 : 1;
  }
  // A basic-plane unit, or a lone surrogate half, counts 2 when the font calls it wide.
  return font_.IsWide(u) ? 2 : 1;
}

std::int32_t DocumentLayout::LeadingPixels(std::int32_t line) const { return Buffer().LeadingWidth(line, false); }
std::int32_t DocumentLayout::LeadingColumns(std::int32_t line) const { return Buffer().LeadingWidth(line, true); }

std::int64_t DocumentLayout::RowStartX(const RowEntry& row) const {
  // A line's first row, and every row when auto indent or wrap is off, starts at 0; an indent as
  // wide as the wrap width or wider is dropped, so a continuation row is not pushed past the wrap
  // edge.
  if (row.start <= 0 || !autoIndent_ || !wordWrap_) return 0;
  const std::int64_t lead = LeadingPixels(row.line);
  return lead < wrapWidth_ ? lead : 0;
}

const DocumentLayout::Checkpoints& DocumentLayout::XCheckpoints(const RowEntry& row, std::u16string_view text) const {
  Checkpoints& c = xMarks_;
  const std::int32_t n = std::int32_t(text.size());
  // The cache is reused only when the row, the text pointer, its length and stamp_ all match;
  // otherwise the whole row is walked once from its start x, recording x before every
  // kCheckpointEvery-th unit, so values[k] is the x of unit start + k*4096.
  if (c.line == row.line && c.start == row.start && c.count == row.count && c.text == text.data() &&
      c.length == n && c.stamp == stamp_)
    return c;
  c = Checkpoints{row.line, row.start, row.count, n, text.data(), stamp_, {}};
  // The walk ends at the text's length even if the row's count reaches further.
  const std::int32_t end = std::min(row.start + row.count, n);
  std::int64_t x = RowStartX(row);
  for (std::int32_t i = row.start; i < end; ++i) {
    if ((i - row.start) % kCheckpointEvery == 0) c.values.push_back(x);
    x += Advance(text.data(), i, n, x);
  }
  return c;
}

// The column counterpart, over the whole line from column 0: values[k] is the column before unit
// k*4096.
const DocumentLayout::Checkpoints& DocumentLayout::ColumnCheckpoints(std::int32_t line, std::u16string_view text) const {
  Checkpoints& c = columnMarks_;
  const std::int32_t n = std::int32_t(text.size());
  if (c.line == line && c.text == text.data() && c.length == n && c.stamp == stamp_) return c;
  c = Checkpoints{line, 0, n, n, text.data(), stamp_, {}};
  std::int64_t col = 0;
  for (std::int32_t i = 0; i < n; ++i) {
    if (i % kCheckpointEvery == 0) c.values.push_back(col);
    col += ColumnAdvance(text.data(), i, n, col);
  }
  return c;
}

// Gives the x of the left edge of unit column; a column outside the row clamps to the row's first
// unit or to just past its last, and a line that is not in the buffer gives 0.
std::int64_t DocumentLayout::UnitX(const RowEntry& row, std::int32_t column) const {
  const TextBuffer& b = Buffer();
  if (row.line < 0 || row.line >= b.LineCount()) return 0;
  const std::u16string_view text = b.LineView(row.line);
  const std::int32_t n = std::int32_t(text.size());
  const std::int32_t end = std::clamp(column, row.start, std::min(row.start + row.count, n));
  std::int32_t i = row.start;
  std::int64_t x = RowStartX(row);
  // Only past kLongRow units does the walk start from a checkpoint: for end-start=10000, k=2, so
  // it starts at unit start+8192 with its cached x and steps 1808 units. When end-start is exactly
  // 20480 the cache holds five values, and k=5 is held to 4.
  if (end - row.start > kLongRow) {
    const Checkpoints& c = XCheckpoints(row, text);
    const std::size_t k = std::min(std::size_t((end - row.start) / kCheckpointEvery), c.values.size() - 1);
    i = row.start + std::int32_t(k) * kCheckpointEvery;
    x = c.values[k];
  }
  for (; i < end; ++i) x += Advance(text.data(), i, n, x);
  return x;
}

// Counts columns from the line's start, ignoring rows and wrap; a position past the line clamps to
// its length and a line not in the buffer gives 0.
std::int64_t DocumentLayout::DisplayColumn(TextPos pos) const {
  const TextBuffer& b = Buffer();
  if (pos.line < 0 || pos.line >= b.LineCount()) return 0;
  const std::u16string_view text = b.LineView(pos.line);
  const std::int32_t n = std::int32_t(text.size());
  const std::int32_t end = std::clamp(pos.column, 0, n);
  std::int32_t i = 0;
  std::int64_t col = 0;
  // Above kLongRow units the count starts from the column checkpoint at or before end, as in
  // UnitX.
  if (end > kLongRow) {
    const Checkpoints& c = ColumnCheckpoints(pos.line, text);
    const std::size_t k = std::min(std::size_t(end / kCheckpointEvery), c.values.size() - 1);
    i = std::int32_t(k) * kCheckpointEvery;
    col = c.values[k];
  }
  for (; i < end; ++i) col += ColumnAdvance(text.data(), i, n, col);
  return col;
}

// ---------------------------------------------------------------- rows

std::int64_t DocumentLayout::RowCount() const { return Buffer().RowCount(); }

// The row number is clamped into 0..INT32_MAX because the buffer's lookup takes an int32; a
// negative row asks for row 0.
RowEntry DocumentLayout::Row(std::int64_t row) const {
  return Buffer().RowToLine(std::int32_t(std::clamp<std::int64_t>(row, 0, INT32_MAX)));
}

// The line is clamped into the document. The buffer gives the row holding the column, and whether
// it found it, which becomes visible. With preferPrevious, a column exactly at the start of a
// continuation row moves to the row before: for rows [0,40) and [40,70) of one line, column 40
// reports the first row.
DocumentLayout::RowOfResult DocumentLayout::LocateRow(TextPos pos, bool preferPrevious) const {
  TextBuffer& b = doc_.Buffer();
  const std::int32_t line = std::clamp(pos.line, 0, b.LineCount() - 1);
  const RowLookup r = b.LineToRow(line, pos.column);
  RowOfResult out{r.row, r.found};
  if (preferPrevious && r.found && r.row > 0) {
    const RowEntry e = b.RowToLine(r.row);
    if (e.line == line && e.start > 0 && pos.column == e.start) out.row = r.row - 1;
  }
  return out;
}

WrapRules DocumentLayout::ScreenRules() const {
  WrapRules r;
  r.columnMode = wrapAtColumn_;
  // Column mode limits by wrapColumn_ columns and window mode by wrapWidth_ pixels; the max keeps
  // the limit at 1 or more even before a pane width is known.
  r.limit = std::max<std::int64_t>(wrapAtColumn_ ? wrapColumn_ : wrapWidth_, 1);
  r.autoIndent = autoIndent_;
  return r;
}

void DocumentLayout::CutLine(std::int32_t line, const WrapRules& rules, std::vector<RowEntry>& out) const {
  const std::u16string_view view = Buffer().LineView(line);
  // The whole line, unit 0 through its length, is cut, measured by this layout's Advance and tab
  // rules.
  CutLineRows(view, line, 0, std::int32_t(view.size()), rules, *this, out);
}

void DocumentLayout::LineCountChanged(TextBuffer&) {
  // Both checkpoint caches are dropped because the line numbers they hold may now name other
  // lines.
  xMarks_.line = columnMarks_.line = -1;
  // The gutter may need another digit, and a narrower text area re-wraps
  // every line. Inside an edit that would rebuild the rows before the edit
  // puts in the rows of its own lines (a paste that made the tenth line gave
  // those lines twice): the width follows when the edit is done.
  gutterStale_ = true;
}

void DocumentLayout::TextChanged(CMyEditDoc&, const ChangeReport&) {
  // The gutter that LineCountChanged marked stale is sized here, after the edit, which may send
  // MarginsChanged.
  if (gutterStale_) UpdateGutterWidth();
}

void DocumentLayout::RescanLines(TextBuffer&, std::int32_t first, std::int32_t last) {
  // Only a cache on a rescanned line is dropped; a cache on any other line stays.
  if (xMarks_.line >= first && xMarks_.line <= last) xMarks_.line = -1;
  if (columnMarks_.line >= first && columnMarks_.line <= last) columnMarks_.line = -1;
}

bool DocumentLayout::CutRows(const TextBuffer&, std::int32_t line, std::vector<RowEntry>& out) {
  // Without word wrap it returns false and adds no rows; with wrap the line is cut by the screen
  // rules.
  if (!wordWrap_) return false;
  CutLine(line, ScreenRules(), out);
  return true;
}

void DocumentLayout::RebuildRows(TextBuffer&) {
  // The buffer's request is ignored while a rebuild is under way, so the row replacement inside
  // Rebuild does not start another.
  if (!rebuilding_) Rebuild(true);
}

void DocumentLayout::RebuildRows() { Rebuild(true); }

void DocumentLayout::Rebuild(bool notifyClients) {
  if (rebuilding_) return;
  // A pending gutter width is settled before clients hear RowsWillChange and before any row is
  // cut.
  if (gutterStale_) UpdateGutterWidth();
  rebuilding_ = true;
  if (notifyClients)
    for (LayoutClient* c : clients_) c->RowsWillChange();
  TextBuffer& b = Buffer();
  b.SetWordWrap(wordWrap_);
  b.SetFolding(foldingActive_);
  // With wrap each line is cut into rows; with folding alone each visible line is one row covering
  // its whole length.
  if (wordWrap_ || foldingActive_) {
    const std::int32_t count = b.LineCount();
    const bool progress = progress_ && wordWrap_;
    if (progress) progress_->ShowMessage(kFormattingMessage);
    scratch_.clear();
    scratch_.reserve(std::size_t(count));
    const WrapRules rules = ScreenRules();
    for (std::int32_t l = 0; l < count; ++l) {
      if (wordWrap_) CutLine(l, rules, scratch_);
      else scratch_.push_back(RowEntry{l, 0, b.LineLength(l)});
      if (foldingActive_ && b.Line(l).fold > 0) l += b.Line(l).fold;
      if (progress && l % kLayoutProgressEvery == 0) progress_->ShowPercent(int(std::int64_t(l) * 100 / count));
    }
    // The table is cleared and then filled by one Replace, so it never grows in small steps.
    b.Rows().Clear();
    b.Rows().Replace(0, 0, scratch_.data(), std::int32_t(scratch_.size()));
    // Swapping with an empty vector frees the scratch capacity instead of keeping it between
    // rebuilds.
    std::vector<RowEntry>().swap(scratch_);
    if (progress) progress_->Done();
  } else {
    // With neither wrap nor folding the row table is left empty.
    b.Rows().Clear();
  }
  // Changing the stamp drops checkpoints measured against the old rows.
  ++stamp_;
  if (notifyClients)
    for (LayoutClient* c : clients_) c->RowsChanged();
  // Cleared only after the clients' RowsChanged, so a rebuild they trigger from it returns at
  // once.
  rebuilding_ = false;
}

void DocumentLayout::SetWordWrap(bool on, bool force, std::int64_t paneTextWidth) {
  // Window mode takes the active pane's text width, column mode recomputes the pixel width from
  // the column, and turning wrap off rebuilds so each row covers a whole line or the table is
  // empty.
  if (on == wordWrap_ && !force) return;
  wordWrap_ = on;
  if (on && !wrapAtColumn_) {
    SetWrapWidth(paneTextWidth, true);
  } else if (on) {
    SetWrapColumn(wrapColumn_, true);
  } else {
    Rebuild(true);
  }
}

void DocumentLayout::SetWrapWidth(std::int64_t pixels, bool force) {
  if (!wordWrap_ || wrapAtColumn_) return;
  // A pane narrower than a few characters (hidden, collapsed by a splitter,
  // not yet shown) would make a row of every unit: keep the old width, or a
  // screen's worth when there is none yet.
  const std::int64_t minimum = 4 * std::int64_t(font_.Metrics().averageWidth);
  // With a 7-pixel average width the minimum is 28: a 10-pixel pane keeps an existing 600-pixel
  // width, or gets 560 when no usable width is set; force still rebuilds with the kept width.
  if (pixels < minimum) {
    if (wrapWidth_ >= minimum && !force) return;
    pixels = wrapWidth_ >= minimum ? wrapWidth_ : 80 * std::int64_t(font_.Metrics().averageWidth);
  }
  if (pixels == wrapWidth_ && !force) return;
  wrapWidth_ = pixels;
  Rebuild(true);
}

void DocumentLayout::SetWrapColumn(std::int32_t column, bool force) {
  if (!wordWrap_ || !wrapAtColumn_) return;
  column = std::max(column, 1);
  if (column == wrapColumn_ && !force) return;
  wrapColumn_ = column;
  // The pixel width follows the column at the space width, e.g. 80 columns of 7-pixel spaces give
  // 560, which RowStartX compares indents against.
  wrapWidth_ = std::int64_t(column) * font_.Metrics().spaceWidth;
  Rebuild(true);
}

// No rebuild happens here; the layout only reads back the folding's state after SetActive.
void DocumentLayout::SetFoldingActive(bool on) {
  doc_.Folds().SetActive(on);
  foldingActive_ = doc_.Folds().Active();
}

void DocumentLayout::FoldsChanged(CMyEditDoc& doc, const ChangeReport&) {
  // A report from another document is ignored; otherwise the layout follows the on/off state and
  // drops both checkpoint caches.
  if (&doc != &doc_) return;
  foldingActive_ = doc_.Folds().Active();
  xMarks_.line = columnMarks_.line = -1;
}

void DocumentLayout::AddClient(LayoutClient* c) {
  // A client added twice is kept once, so it hears each notification once.
  if (std::find(clients_.begin(), clients_.end(), c) == clients_.end()) clients_.push_back(c);
}

// Erases every copy of the pointer.
void DocumentLayout::RemoveClient(LayoutClient* c) { std::erase(clients_, c); }

}  // namespace kastrell
