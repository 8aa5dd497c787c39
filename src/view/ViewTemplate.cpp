// Template insertion in an editor pane: the expanded head and tail of a
// template (html/Template.h) go into the document as one undo step, with the
// caret, or the selection they wrap, between them.
#include <algorithm>

#include "html/Template.h"
#include "platform/PlatformInteraction.h"
#include "text/CMyEditDoc.h"
#include "text/FileErrors.h"
#include "view/CMyEditView.h"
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
// built whole and inserted once.
std::u16string CMyEditView::TemplateBlanks(std::u16string_view text, TextPos at) const {
  const DocumentLayout& layout = Layout();
  const std::int32_t space = std::max(AppEditorFont().Metrics().spaceWidth, 1);
  const std::int32_t tab = std::max(layout.TabSize(), 1);
  std::int64_t col = layout.DisplayColumn(at);
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t u = text[i];
    if (u == u'\t') {
      const std::int32_t columns = std::int32_t(tab - col % tab);
      out += Blanks(columns, col * space);
      col += columns;
      continue;
    }
    out.push_back(u);
    if (u == u'\n') col = 0;
    else if (u != u'\r') col += layout.ColumnAdvance(text.data(), std::int32_t(i), 1, col);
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
    if (parts.split && wrap) {
      // The tail goes in after the selection first, so the selection's start
      // stays where it is for the head.
      std::u16string head = tabAware ? TemplateBlanks(parts.head, range.start) : parts.head;
      const TextPos selStart = PositionAfter(range.start, head);
      const TextPos selEnd = range.start.line == range.end.line
                                 ? TextPos{selStart.line, selStart.column + range.end.column - range.start.column}
                                 : TextPos{range.end.line + (selStart.line - range.start.line), range.end.column};
      std::u16string tail = tabAware ? TemplateBlanks(parts.tail, selEnd) : parts.tail;
      sel.Clear();
      ok = replace(TextRange{range.end, range.end}, tail) && replace(TextRange{range.start, range.start}, head);
      select = TextRange{selStart, selEnd};
      caret = selEnd;
    } else {
      std::u16string all = parts.head + parts.tail;
      if (tabAware) {
        // The tail's tabs are measured from where the head ends.
        std::u16string head = TemplateBlanks(parts.head, range.start);
        const std::u16string tail = TemplateBlanks(parts.tail, PositionAfter(range.start, head));
        caret = PositionAfter(range.start, head);
        all = head + tail;
      } else {
        caret = PositionAfter(range.start, parts.head);
      }
      if (!parts.split) caret = PositionAfter(range.start, all);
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
