#include "text/Folding.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include "platform/MessageBoxes.h"
#include "platform/Platform.h"
#include "text/CMyEditDoc.h"
#include "text/FileErrors.h"
#include "text/TextBuffer.h"

namespace kastrell {

namespace {
// The last line of the fold headed by header with n hidden lines, kept inside
// the text when a field is larger than what follows it.
std::int32_t BlockEnd(std::int32_t header, std::int32_t n, std::int32_t count) {
  return std::int32_t(std::min<std::int64_t>(std::int64_t(header) + n, count - 1));
}
}  // namespace

Folding::Folding(CMyEditDoc& doc) : doc_(doc) {}

Folding::~Folding() {
  if (active_) doc_.Watchers().Remove(this);
}

TextBuffer& Folding::Buf() const { return doc_.Buffer(); }

bool Folding::Valid(std::int32_t line) const { return active_ && line >= 0 && line < Buf().LineCount(); }

Folding::Indent Folding::IndentOf(std::int32_t line) const {
  const std::int64_t tab = Buf().TabSize();
  Indent ind;
  for (char16_t c : Buf().LineView(line)) {
    if (c == u' ') {
      ++ind.width;
    } else if (c == u'\t') {
      ind.width = (ind.width / tab + 1) * tab;
    } else {
      ind.blank = false;
      break;
    }
  }
  return ind;
}

bool Folding::RowsKept() const { return !Buf().Rows().Empty(); }

// ---------------------------------------------------------------- on and off

void Folding::ClearAllFolds() {
  TextBuffer& b = Buf();
  for (std::int32_t l = 0; l < b.LineCount(); ++l) {
    LineRecord& rec = b.MutableLine(l);
    rec.fold = 0;
    rec.hidden = 0;
  }
}

void Folding::SetActive(bool on) {
  if (on == active_) return;
  TextBuffer& b = Buf();
  Begin();
  run_.known = false;  // edits while off were not heard
  bool rowsLost = false;
  if (on) {
    active_ = true;
    doc_.Watchers().Add(this, WatchOrder::Folding);
    ClearAllFolds();
    b.SetFolding(true);
    if (!b.WordWrap()) {  // word wrap keeps its rows; otherwise one row per line
      scratch_.clear();
      try {
        b.Watchers().CutRowsOfLines(b, 0, b.LineCount() - 1, scratch_);
        rowsLost = !b.Rows().Replace(0, b.Rows().Size(), scratch_.data(), std::int32_t(scratch_.size()));
      } catch (const std::bad_alloc&) {
        rowsLost = true;
      }
      scratch_ = {};
    }
    UpdateFoldHeaders(0, b.LineCount() - 1);
  } else {
    // With word wrap the rows stay, so the hidden lines get theirs back.
    if (b.WordWrap()) {
      ExpandAllFolds();
      rowsLost = outOfMemory_;
    }
    ClearAllFolds();
    b.SetFolding(false);
    doc_.Watchers().Remove(this);
    active_ = false;
    level_ = kTopFoldLevel;
  }
  if (rowsLost) {
    // The layout lays out the rows afresh, as after an edit that ran short.
    outOfMemory_ = false;
    b.NotifyRowsInvalid();
  }
  firstChanged_ = 0;
  Finish(true, TextPos{0, 0});
}

// ---------------------------------------------------------------- headers

bool Folding::UpdateFoldHeaders(std::int32_t first, std::int32_t last) {
  TextBuffer& b = Buf();
  const std::int32_t count = b.LineCount();
  first = std::max(first, 0);
  last = std::min(last, count - 1);
  if (!active_ || last < first) return false;
  bool changed = false;
  // The next non-blank line after the line being looked at; each line is
  // measured at most twice however long the blank runs are.
  std::int32_t next = -1;
  Indent nextIndent;
  for (std::int32_t a = first; a <= last; ++a) {
    LineRecord& rec = b.MutableLine(a);
    // Hidden lines keep fold 0 until their fold opens (which re-evaluates
    // them); a collapsed header stays as it is.
    if (rec.hidden || rec.fold > 0) continue;
    const Indent ind = IndentOf(a);
    std::int32_t fold = 0;
    if (!ind.blank) {
      if (next <= a) {
        for (next = a + 1; next < count; ++next) {
          nextIndent = IndentOf(next);
          if (!nextIndent.blank) break;
        }
      }
      if (next < count && nextIndent.width > ind.width) fold = -1;
    }
    if (fold != rec.fold) {
      changed = true;  // only -1 and 0 are written here: a header came or went
      rec.fold = fold;
    }
  }
  return changed;
}

bool Folding::UpdateHeader(std::int32_t line, std::int32_t from) {
  TextBuffer& b = Buf();
  LineRecord& rec = b.MutableLine(line);
  if (rec.hidden || rec.fold > 0) return false;
  const Indent ind = IndentOf(line);
  std::int32_t fold = 0;
  for (std::int32_t next = from; !ind.blank && next < b.LineCount(); ++next) {
    const Indent below = IndentOf(next);
    if (below.blank) continue;
    fold = below.width > ind.width ? -1 : 0;
    break;
  }
  if (fold == rec.fold) return false;
  rec.fold = fold;
  return true;
}

bool Folding::Covers(std::int32_t header, std::int32_t line) const {
  if (header < 0 || header >= line) return false;
  const LineRecord& rec = Buf().Line(header);
  return !rec.hidden && rec.fold > 0 && std::int64_t(header) + rec.fold >= line;
}

std::int32_t Folding::FoldHiding(std::int32_t line) const {
  if (!Valid(line) || !Buf().Line(line).hidden) return -1;
  // The row before where the line's rows would be belongs to the last shown
  // line above it, which is its header; checked, so a table that is not
  // current (inside a row batch of the edits) only costs the walk below.
  const RowTable& rows = Buf().Rows();
  if (!rows.Empty()) {
    std::int32_t i = rows.FirstRowOfLine(line);
    if (i > 0 && Covers(rows[i - 1].line, line)) return rows[i - 1].line;
  }
  for (std::int32_t l = line - 1; l >= 0; --l) {
    if (!Buf().Line(l).hidden) return Covers(l, line) ? l : -1;
  }
  return -1;
}

// ---------------------------------------------------------------- collapse, expand

std::int32_t Folding::CloseLines(std::int32_t header) {
  TextBuffer& b = Buf();
  const std::int32_t count = b.LineCount();
  const std::int64_t depth = IndentOf(header).width;
  // Blank lines neither end the block nor belong to its end: the block ends
  // at the last deeper line before a line that is not deeper.
  std::int32_t last = header;
  for (std::int32_t l = header + 1; l < count; ++l) {
    const Indent ind = IndentOf(l);
    const std::int32_t inner = b.Line(l).fold;
    if (ind.blank && inner <= 0) continue;
    if (!ind.blank && ind.width <= depth) break;
    last = l;
    // A collapsed fold inside goes with all its lines (even under a header
    // that overwriting made blank).
    if (inner > 0) last = l = BlockEnd(l, inner, count);
  }
  b.MutableLine(header).fold = last - header;
  for (std::int32_t l = header + 1; l <= last; ++l) {
    LineRecord& rec = b.MutableLine(l);
    rec.fold = 0;  // folds inside are flattened
    rec.hidden = 1;
  }
  return last - header;
}

std::int32_t Folding::OpenLines(std::int32_t header) {
  TextBuffer& b = Buf();
  const std::int32_t count = b.LineCount();
  LineRecord& head = b.MutableLine(header);
  const std::int32_t last = BlockEnd(header, head.fold, count);
  head.fold = -1;
  for (std::int32_t l = header + 1; l <= last; ++l) {
    LineRecord& rec = b.MutableLine(l);
    rec.hidden = 0;
    if (rec.fold > 0) l = BlockEnd(l, rec.fold, count);  // a fold still collapsed inside keeps its lines
  }
  return last - header;
}

bool Folding::Collapse(std::int32_t header) {
  TextBuffer& b = Buf();
  if (b.Line(header).fold != -1 || b.Line(header).hidden) return false;
  const std::int32_t n = CloseLines(header);
  if (n > 0 && RowsKept()) {
    RowTable& rows = b.Rows();
    const std::int32_t from = rows.FirstRowOfLine(header + 1);
    const std::int32_t to = rows.FirstRowOfLine(header + n + 1);
    rows.Replace(from, to - from, nullptr, 0);  // removing rows allocates nothing
  }
  Note(header);
  return true;
}

bool Folding::Expand(std::int32_t header) {
  TextBuffer& b = Buf();
  const LineRecord& rec = b.Line(header);
  if (rec.fold <= 0 || rec.hidden) return false;
  const std::int32_t last = BlockEnd(header, rec.fold, b.LineCount());
  if (RowsKept()) {
    // The rows are made first: when memory runs out the fold stays as it was.
    scratch_.clear();
    RowTable& rows = b.Rows();
    try {
      b.Watchers().CutRowsOfLines(b, header + 1, last, scratch_);
    } catch (const std::bad_alloc&) {
      outOfMemory_ = true;
      return false;
    }
    if (!rows.Replace(rows.FirstRowOfLine(header + 1), 0, scratch_.data(), std::int32_t(scratch_.size()))) {
      outOfMemory_ = true;
      return false;
    }
  }
  OpenLines(header);
  // The header too: after a change of the tab size its block need no longer
  // be deeper.
  UpdateFoldHeaders(header, last);
  Note(header);
  return true;
}

bool Folding::CollapseFold(std::int32_t line) { return Valid(line) && ChangeFold(line, true).changed; }

bool Folding::ExpandFold(std::int32_t line) { return Valid(line) && ChangeFold(line, false).changed; }

// ---------------------------------------------------------------- commands

void Folding::Note(std::int32_t line) { firstChanged_ = firstChanged_ < 0 ? line : std::min(firstChanged_, line); }

void Folding::Begin() {
  firstChanged_ = -1;
  outOfMemory_ = false;
  doc_.Watchers().FoldsWillChange(doc_);
}

bool Folding::Finish(bool changed, TextPos end) {
  if (outOfMemory_) ReportOutOfMemory();
  outOfMemory_ = false;
  if (!changed || firstChanged_ < 0) return false;
  ChangeReport report{TextPos{firstChanged_, 0}, end, TextPos{kRepaintToEnd, 0}};
  Buf().LastChange() = report;
  doc_.Watchers().FoldsChanged(doc_, report);
  return true;
}

bool Folding::ToggleFold(std::int32_t line, std::int32_t column) {
  if (!Valid(line)) return false;
  Begin();
  const std::int32_t fold = Buf().Line(line).fold;
  const bool changed = fold == -1 ? Collapse(line) : fold > 0 ? Expand(line) : false;
  return Finish(changed, TextPos{line, column});
}

bool Folding::RevealLine(std::int32_t line) {
  if (!Valid(line)) return false;
  Begin();
  bool changed = false;
  // With folds flattened one pass opens the line; the bound only keeps a
  // broken nesting from looping.
  for (std::int32_t pass = 0; pass < Buf().LineCount(); ++pass) {
    const std::int32_t header = FoldHiding(line);
    if (header < 0 || !Expand(header)) break;
    changed = true;
  }
  return Finish(changed, TextPos{firstChanged_, 0});
}

std::int32_t Folding::CollapseAllFolds() {
  TextBuffer& b = Buf();
  std::int32_t changed = 0;
  for (std::int32_t l = 0; l < b.LineCount();) {
    const LineRecord& rec = b.Line(l);
    if (rec.fold > 0) {  // already collapsed: its lines are passed over
      l = BlockEnd(l, rec.fold, b.LineCount()) + 1;
      continue;
    }
    if (rec.fold == -1 && !rec.hidden && Collapse(l)) {
      ++changed;
      l = BlockEnd(l, std::max(rec.fold, 0), b.LineCount()) + 1;
      continue;
    }
    ++l;
  }
  return changed;
}

std::int32_t Folding::ExpandAllFolds() {
  TextBuffer& b = Buf();
  std::int32_t changed = 0;
  // Folds inside have been flattened and come back expanded, so going on
  // line by line finds nothing more to open inside an opened fold.
  for (std::int32_t l = 0; l < b.LineCount(); ++l) {
    if (b.Line(l).fold > 0 && Expand(l)) ++changed;
  }
  return changed;
}

bool Folding::CollapseAll() {
  if (!active_) return false;
  Begin();
  level_ = 0;
  return Finish(CollapseAllFolds() > 0, TextPos{firstChanged_, 0});
}

bool Folding::ExpandAll() {
  if (!active_) return false;
  Begin();
  level_ = kTopFoldLevel;
  return Finish(ExpandAllFolds() > 0, TextPos{firstChanged_, 0});
}

bool Folding::ApplyLevel(std::int32_t level, std::int32_t& changed) {
  if (level <= 0 || level >= kTopFoldLevel) {
    const std::int32_t n = level <= 0 ? CollapseAllFolds() : ExpandAllFolds();
    if (n == 0 && changed == 0) CurrentPlatform().boxes->Beep(BeepKind::Information);
    changed += n;
    return true;
  }
  TextBuffer& b = Buf();
  std::int32_t n = 0;
  for (std::int32_t l = 0; l < b.LineCount();) {
    const LineRecord& rec = b.Line(l);
    if (rec.hidden) {
      ++l;
    } else if (rec.fold > 0) {
      if (IndentOf(l).width < level && Expand(l)) {
        ++n;
        ++l;  // the headers it restored are looked at next
      } else {
        l = BlockEnd(l, rec.fold, b.LineCount()) + 1;
      }
    } else if (rec.fold == -1 && IndentOf(l).width >= level && Collapse(l)) {
      ++n;
      l = BlockEnd(l, std::max(rec.fold, 0), b.LineCount()) + 1;
    } else {
      ++l;
    }
  }
  changed += n;
  return n > 0;
}

bool Folding::StepLevel(std::int32_t direction) {
  if (!active_) return false;
  Begin();
  // Applying level L changes something only when a shown expanded header is
  // indented L or more, or a collapsed one less than L: the levels at which
  // nothing would change are passed over without a pass over the text.
  TextBuffer& b = Buf();
  std::int64_t deepestExpanded = -1, shallowestCollapsed = INT64_MAX;
  for (std::int32_t l = 0; l < b.LineCount(); ++l) {
    const LineRecord& rec = b.Line(l);
    if (rec.hidden || rec.fold == 0) continue;
    const std::int64_t width = IndentOf(l).width;
    if (rec.fold > 0) {
      shallowestCollapsed = std::min(shallowestCollapsed, width);
      l = BlockEnd(l, rec.fold, b.LineCount());
    } else {
      deepestExpanded = std::max(deepestExpanded, width);
    }
  }
  std::int32_t changed = 0;
  // Ends at the latest at 0 or 50, where applying the level always counts as done.
  bool done = false;
  while (!done) {
    level_ = std::clamp(level_ + direction, 0, kTopFoldLevel);
    const bool bound = level_ == 0 || level_ == kTopFoldLevel;
    if (bound || deepestExpanded >= level_ || shallowestCollapsed < level_) done = ApplyLevel(level_, changed);
  }
  return Finish(changed > 0, TextPos{firstChanged_, 0});
}

bool Folding::CollapseOneLevel() { return StepLevel(-1); }

bool Folding::ExpandOneLevel() { return StepLevel(+1); }

// ---------------------------------------------------------------- at the caret

Folding::CaretFold Folding::ChangeFold(std::int32_t header, bool collapse) {
  if (header < 0) return {};
  Begin();
  const bool changed = collapse ? Collapse(header) : Expand(header);
  Finish(changed, TextPos{header, 0});
  return CaretFold{changed, changed ? header : -1};
}

Folding::CaretFold Folding::CollapseAt(std::int32_t caretLine) {
  if (!Valid(caretLine)) return {};
  TextBuffer& b = Buf();
  std::int32_t target = -1;
  if (b.Line(caretLine).fold == -1) {
    target = caretLine;
  } else {
    std::int32_t k = caretLine;
    while (k >= 0 && IndentOf(k).blank) --k;
    if (k < 0) return {};  // among the blank lines the text starts with: no fold around
    const std::int64_t width = IndentOf(k).width;
    for (std::int32_t h = k - 1; width > 0 && h >= 0 && target < 0; --h) {
      const LineRecord& rec = b.Line(h);
      if (rec.fold != -1 || rec.hidden) continue;
      const Indent ind = IndentOf(h);
      if (!ind.blank && ind.width < width) target = h;
    }
    if (target < 0 && b.Line(caretLine).fold == 0 && caretLine + 1 < b.LineCount() &&
        b.Line(caretLine + 1).fold == -1) {
      target = caretLine + 1;
    }
  }
  return ChangeFold(target, true);
}

Folding::CaretFold Folding::ExpandAt(std::int32_t caretLine) {
  if (!Valid(caretLine)) return {};
  TextBuffer& b = Buf();
  std::int32_t target = -1;
  const std::int32_t fold = b.Line(caretLine).fold;
  if (fold > 0) {
    target = caretLine;
  } else if (fold == 0 && caretLine + 1 < b.LineCount() && b.Line(caretLine + 1).fold > 0) {
    target = caretLine + 1;
  }
  return ChangeFold(target, false);
}

Folding::CaretFold Folding::ToggleAt(std::int32_t caretLine) {
  CaretFold expanded = ExpandAt(caretLine);
  return expanded.changed ? expanded : CollapseAt(caretLine);
}

bool Folding::CommandEnabled(CommandId id) const {
  switch (id) {
    case kCmdFolding:
      return true;
    case kCmdCollapseAll:
    case kCmdExpandAll:
    case kCmdCollapseOneLevel:
    case kCmdExpandOneLevel:
    case kCmdCollapseFold:
    case kCmdExpandFold:
    case kCmdToggleFold:
      return active_;
    default:
      return false;
  }
}

bool Folding::CommandChecked(CommandId id) const { return id == kCmdFolding && active_; }

// ---------------------------------------------------------------- the change fan-out

bool Folding::UpdateFoldsAfterEdit(TextBuffer& b, TextPos at, std::int32_t lastLine, bool linesChanged) {
  if (!active_ || at.line < 0 || at.line >= b.LineCount()) return false;
  // Only units before the column are blanks: the edit may have changed the
  // line's indentation or blankness, which decides the header above it too.
  std::u16string_view text = b.LineView(at.line);
  const std::size_t before = std::min<std::size_t>(std::size_t(std::max(at.column, 0)), text.size());
  auto blank = [](char16_t c) { return c == u' ' || c == u'\t'; };
  // Typing after the indentation has a non-blank unit right before the column.
  const bool inBlanks = (before == 0 || blank(text[before - 1])) &&
                        text.substr(0, before).find_first_not_of(u" \t") == std::u16string_view::npos;
  if (!inBlanks && !linesChanged) return false;
  bool changed = UpdateFoldHeaders(at.line, lastLine);
  if (!inBlanks) {
    // The edited line is not blank and lines after it moved: a blank run
    // known above it stays; one that reaches down past it is no longer known.
    if (run_.known && (at.line <= run_.top || at.line <= run_.bottom)) run_.known = false;
    return changed;
  }
  // The nearest non-blank line above heads a fold when the first non-blank
  // line from the edit on is deeper. Enter after Enter grows one blank run
  // above the edit: edits below its top leave it as it was, so it is walked
  // once, not once per keystroke.
  std::int32_t above = -1;
  if (run_.known && at.line > run_.top && at.line <= run_.bottom + 1) {
    above = run_.top;
  } else {
    for (std::int32_t l = at.line - 1; l >= 0 && above < 0; --l) {
      if (!IndentOf(l).blank) above = l;
    }
  }
  run_ = BlankRun{true, above, at.line - 1};
  while (run_.bottom < lastLine && IndentOf(run_.bottom + 1).blank) ++run_.bottom;
  if (above >= 0) changed |= UpdateHeader(above, at.line);
  return changed;
}

bool Folding::Refresh() {
  run_.known = false;
  return UpdateFoldHeaders(0, Buf().LineCount() - 1);
}

void Folding::RebuildRows(TextBuffer&) {
  // The whole text may be new (a load, a reload) or measured anew (the tab
  // size of another file type): every header is looked at again. The layout,
  // which hears this next, lays the rows out from the folds.
  Refresh();
}

std::optional<std::int32_t> Folding::FoldHiding(const TextBuffer&, std::int32_t line) {
  if (!active_) return std::nullopt;
  return FoldHiding(line);
}

std::optional<std::int32_t> Folding::ExpandFold(TextBuffer& b, std::int32_t header) {
  if (!active_) return std::nullopt;
  if (header < 0 || header >= b.LineCount() || b.Line(header).fold <= 0 || b.Line(header).hidden) return 0;
  // The edit operations cut the rows themselves.
  const std::int32_t n = OpenLines(header);
  UpdateFoldHeaders(header, header + n);
  return n;
}

}  // namespace kastrell
