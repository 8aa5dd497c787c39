// Code folding in an editor pane: the fold commands of the menu and the keys
// (the document's Folding does the work), the fold boxes of the gutter, and
// how a pane keeps its place while folds open and close.
#include <algorithm>

#include "app/GlobalOptions.h"
#include "text/CMyEditDoc.h"
#include "text/Folding.h"
#include "view/CMyEditView.h"
#include "view/DocumentSession.h"
#include "view/FontMetrics.h"

namespace kastrell {

namespace {

// The fold box takes the 12 pixels left of the gutter's right edge.
constexpr std::int32_t kFoldBoxArea = 12;

bool IsFoldCommand(CommandId id) {
  switch (id) {
    case kCmdFolding: case kCmdCollapseAll: case kCmdExpandAll: case kCmdCollapseOneLevel:
    case kCmdExpandOneLevel: case kCmdCollapseFold: case kCmdExpandFold: case kCmdToggleFold:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool CMyEditView::OnFoldCommand(CommandId id) {
  if (!IsFoldCommand(id)) return false;
  Folding& folds = Doc().Folds();
  switch (id) {
    case kCmdFolding: {
      const bool on = !folds.Active();
      Layout().SetFoldingActive(on);
      // The option follows the last choice, for the documents opened next.
      AppOptions().folding = on;
      WriteOption(kFoldingKey, on ? 1 : 0);
      break;
    }
    case kCmdCollapseAll: folds.CollapseAll(); break;
    case kCmdExpandAll: folds.ExpandAll(); break;
    case kCmdCollapseOneLevel: folds.CollapseOneLevel(); break;
    case kCmdExpandOneLevel: folds.ExpandOneLevel(); break;
    case kCmdCollapseFold: CollapseAtCaret(); break;
    case kCmdExpandFold: folds.ExpandAt(caret_.line); break;
    case kCmdToggleFold:
      if (!folds.ExpandAt(caret_.line).changed) CollapseAtCaret();
      break;
    default: break;
  }
  return true;
}

std::optional<CommandState> CMyEditView::UpdateFoldCommand(CommandId id) const {
  if (!IsFoldCommand(id)) return std::nullopt;
  const Folding& folds = session_.Doc().Folds();
  return CommandState{folds.CommandEnabled(id), folds.CommandChecked(id)};
}

bool CMyEditView::CollapseAtCaret() {
  Folding& folds = Doc().Folds();
  if (!folds.Active()) return false;
  const std::int64_t screenRow = caretRow_ - firstRow_;
  const std::int32_t caretLine = caret_.line;
  const Folding::CaretFold done = folds.CollapseAt(caretLine);
  if (!done.changed) return false;
  if (done.header < caretLine) {
    // The header takes the caret's place in the window (the rows above the
    // header did not change).
    const std::int64_t headerRow = Layout().LocateRow(TextPos{done.header, 0}).row;
    ScrollBy(0, headerRow - screenRow - firstRow_);
    SetCaretPos(TextPos{done.header, 0}, false, false);
  }
  host_.InvalidateAll();
  return true;
}

std::int32_t CMyEditView::FoldBoxAt(std::int32_t x, std::int32_t y) const {
  const DocumentLayout& layout = Layout();
  if (!layout.FoldingActive() || y < rulerHeight_ || x >= gutterRight_ || x < gutterRight_ - kFoldBoxArea) return -1;
  const std::int64_t row = (std::int64_t(y) - rulerHeight_) / LineHeight() + firstRow_;
  if (row >= layout.RowCount()) return -1;
  const RowEntry e = layout.Row(row);
  const TextBuffer& b = session_.Doc().Buffer();
  // The painter draws no box on continuation rows and on the last line.
  if (e.start != 0 || e.line >= b.LineCount() - 1 || FoldMarkOf(b, e.line) == FoldMark::None) return -1;
  return e.line;
}

// ---------------------------------------------------------------- the pane's place

void CMyEditView::FoldsWillChange(CMyEditDoc& doc) {
  if (&doc != &Doc()) return;
  const DocumentLayout& layout = Layout();
  if (firstRow_ < layout.RowCount()) {
    const RowEntry e = layout.Row(firstRow_);
    topBeforeFolds_ = TextPos{e.line, e.start};
  } else {
    topBeforeFolds_.reset();
  }
}

void CMyEditView::FoldsChanged(CMyEditDoc& doc, const ChangeReport&) {
  if (&doc != &Doc()) return;
  const DocumentLayout& layout = Layout();
  if (topBeforeFolds_) {
    // A top line that a collapse hid gives the header's last row.
    const std::int64_t last = std::max<std::int64_t>(layout.RowCount() - 1, 0);
    firstRow_ = std::clamp<std::int64_t>(layout.LocateRow(*topBeforeFolds_).row, 0, last);
    topBeforeFolds_.reset();
  }
  ReplaceCaret();
  // The fold boxes come and go with folding; a wider or narrower gutter
  // re-wraps a document wrapped at the window.
  RecalcMargins(true);
  host_.InvalidateAll();
}

void CMyEditView::ReplaceCaret() {
  const DocumentLayout& layout = Layout();
  const TextBuffer& b = session_.Doc().Buffer();
  const std::int64_t oldRow = caretRow_, oldCell = RulerCell();
  caret_.line = std::clamp(caret_.line, 0, b.LineCount() - 1);
  caret_.column = std::clamp(caret_.column, 0, b.LineLength(caret_.line));
  const DocumentLayout::RowOfResult r = layout.LocateRow(caret_);
  if (!r.visible) {
    // A collapse hid the caret's line: the caret goes to the fold's header.
    const RowEntry e = layout.Row(r.row);
    caret_ = TextPos{e.line, e.start};
    virtualCols_ = 0;
  }
  caretRow_ = r.row;
  const std::int64_t x = layout.UnitX(layout.Row(caretRow_), caret_.column) +
                         std::int64_t(virtualCols_) * AppEditorFont().Metrics().spaceWidth;
  if (!r.visible) desiredX_ = x;
  caretX_ = x - hScroll_ * AverageWidth();
  if (WrapsAtWindow()) caretX_ = std::clamp<std::int64_t>(caretX_, 0, std::max(textWidth_ - 2, 0));
  caretY_ = (caretRow_ - firstRow_) * LineHeight();
  CaretPlaced(oldRow, oldCell, false);
}

// ---------------------------------------------------------------- lines with rows

std::int32_t CMyEditView::ShownLineAfter(std::int32_t line) const {
  const TextBuffer& b = session_.Doc().Buffer();
  if (line + 1 >= b.LineCount()) return -1;
  if (!Layout().FoldingActive()) return line + 1;
  const DocumentLayout& layout = Layout();
  const std::int64_t row = layout.LocateRow(TextPos{line, b.LineLength(line)}).row + 1;
  return row < layout.RowCount() ? layout.Row(row).line : -1;
}

std::int32_t CMyEditView::ShownLineBefore(std::int32_t line) const {
  if (line <= 0) return -1;
  if (!Layout().FoldingActive()) return line - 1;
  const DocumentLayout& layout = Layout();
  const std::int64_t row = layout.LocateRow(TextPos{line, 0}).row - 1;
  return row >= 0 ? layout.Row(row).line : -1;
}

}  // namespace kastrell
