// Template insertion in an editor pane: the expanded head and tail of a
// template (html/Template.h) go into the document as one undo step, with the
// caret, or the selection they wrap, between them.
#include <algorithm>

#include "html/Template.h"
#include "platform/PlatformInteraction.h"
#include "text/CMyEditDoc.h"
#include "text/FileErrors.h"
#include "view/CMyEditView.h"
#include "view/DocumentLayout.h"
#include "view/DocumentSession.h"
#include "view/FontMetrics.h"

namespace kastrell {

namespace {

// The position after text inserted at `at` (text broken by CR LF).
TextPos PositionAfter(TextPos at, std::u16string_view text) {
  const std::size_t lastBreak = text.rfind(u"\r\n");
  if (lastBreak == text.npos) return TextPos{at.line, at.column + std::int32_t(text.size())};
  std::int32_t breaks = 0;
  for (std::size_t i = text.find(u"\r\n"); i != text.npos; i = text.find(u"\r\n", i + 2)) ++breaks;
  return TextPos{at.line + breaks, std::int32_t(text.size() - lastBreak - 2)};
}

}  // namespace

// Tab-aware text: every tab becomes the blanks that reach the next tab stop
// from its column (a line break starts again at column 0), so the text is
// built whole and inserted once. column: where the text starts, and then
// where it ends.
std::u16string CMyEditView::TemplateBlanks(std::u16string_view text, std::int64_t& column) const {
  const DocumentLayout& layout = Layout();
  const std::int32_t space = std::max(AppEditorFont().Metrics().spaceWidth, 1);
  const std::int32_t tab = std::max(layout.TabSize(), 1);
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t u = text[i];
    if (u == u'\t') {
      const std::int32_t columns = std::int32_t(tab - column % tab);
      out += Blanks(columns, column * space);
      column += columns;
      continue;
    }
    out.push_back(u);
    if (u == u'\n') column = 0;
    else if (u != u'\r') column += layout.ColumnAdvance(text.data(), std::int32_t(i), 1, column);
  }
  return out;
}

void CMyEditView::InsertTemplate(std::u16string_view text, const TextRange* target, char16_t trailing,
                                 bool newlineAfter) {
  if (text.empty() || Doc().Buffer().CheckEditable()) return;
  CMyEditDoc& doc = Doc();
  // A range outside the document (a caller's stale position) inserts nothing.
  if (target && (target->start.line < 0 || target->end.line >= doc.Buffer().LineCount() || target->end < target->start))
    return;
  EditOps& ops = doc.Edits();
  Selection& sel = doc.Sel();
  // A named range wins over the selection; a column selection is dropped
  // with the caret where it is.
  if (target || sel.IsColumn() || sel.band.active) {
    sel.Clear();
    session_.InvalidateViews();
  }
  const bool wrap = sel.IsStream();
  const std::int32_t before = ops.StepCount(HistoryList::Undo);
  ops.CloseTypingStep(TypingStep::Closed, HistoryList::Undo);
  bool ok = true;
  std::optional<TextRange> select;
  TextPos caret = caret_;
  try {
    TextRange range{caret_, caret_};
    if (target) range = *target;
    else if (wrap) range = TextRange{sel.start, sel.end};
    else {
      FillVirtualSpace();
      range = TextRange{caret_, caret_};
    }
    const TextBuffer& b = doc.Buffer();
    ExpandedTemplate parts = ExpandTemplate(text, TemplateIndent(b.LineView(range.start.line)));
    if (!parts.split && target) {
      if (newlineAfter) parts.head.append(u"\r\n").append(TemplateIndent(b.LineView(range.start.line)));
      else if (trailing) parts.head.push_back(trailing);
    }
    const bool tabAware = doc.typeValues.insertSpace;
    auto replace = [&](TextRange r, std::u16string_view piece) {
      if (r.start == r.end) return piece.empty() || ops.InsertText(r.start, piece, kUndoUser);
      return piece.empty() ? ops.DeleteRange(r.start, r.end, kUndoUser)
                           : ops.ReplaceRange(r.start, r.end, piece, kUndoUser);
    };
    // Tabs are measured from the columns where the pieces will stand: the
    // head at the range's start, the tail after the head or after the
    // wrapped selection.
    const DocumentLayout& layout = Layout();
    std::int64_t column = layout.DisplayColumn(range.start);
    const std::u16string head = tabAware ? TemplateBlanks(parts.head, column) : parts.head;
    const TextPos afterHead = PositionAfter(range.start, head);
    if (parts.split && wrap) {
      const bool oneLine = range.start.line == range.end.line;
      const TextPos selEnd = oneLine ? TextPos{afterHead.line, afterHead.column + range.end.column - range.start.column}
                                     : TextPos{range.end.line + (afterHead.line - range.start.line), range.end.column};
      column = oneLine ? column + layout.DisplayColumn(range.end) - layout.DisplayColumn(range.start)
                       : layout.DisplayColumn(range.end);
      const std::u16string tail = tabAware ? TemplateBlanks(parts.tail, column) : parts.tail;
      sel.Clear();
      // The tail goes in first, so the selection's start stays where it is for the head.
      ok = replace(TextRange{range.end, range.end}, tail) && replace(TextRange{range.start, range.start}, head);
      select = TextRange{afterHead, selEnd};
    } else {
      const std::u16string all = head + (tabAware ? TemplateBlanks(parts.tail, column) : parts.tail);
      caret = parts.split ? afterHead : PositionAfter(range.start, all);
      if (wrap) sel.Clear();
      ok = replace(range, all);
    }
  } catch (const std::bad_alloc&) {
    ReportOutOfMemory(UserInteraction());
    ok = false;
  }
  if (!ok) {
    // All or nothing: the steps already made are taken back.
    while (ops.StepCount(HistoryList::Undo) > before) {
      if (ops.UndoOne(HistoryList::Undo) == StepKind::None) break;
      ops.History().Steps(HistoryList::Redo).pop_back();
    }
    session_.InvalidateViews();
    return;
  }
  ops.GroupLastSteps(ops.StepCount(HistoryList::Undo) - before, HistoryList::Undo);
  if (select) {
    SelectRange(select->start, select->end);
  } else {
    EditDone(caret);
  }
}

}  // namespace kastrell
