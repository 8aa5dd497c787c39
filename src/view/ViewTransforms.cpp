// The commands of Edit > 转换 in a pane (sort, reformat, align, tabs and
// spaces) and of the function list: each takes its range from the document's
// selection, measures with the pane's columns and changes the text in one
// undo step (text/TextTransforms.h); a column block is aligned here, where
// its band's pixels are known.
#include <algorithm>
#include <climits>

#include "platform/MessageBoxes.h"
#include "platform/Platform.h"
#include "platform/PlatformInteraction.h"
#include "platform/StringIds.h"
#include "text/CMyEditDoc.h"
#include "text/TextTransforms.h"
#include "view/CMyEditView.h"
#include "view/DocumentSession.h"
#include "view/SelectionText.h"
#include "view/ViewTransforms.h"

namespace kastrell {

namespace {

// Stays null until SetAppTransformDialogs is called; while it is null, sort and the function-list
// commands show as disabled and do nothing when run.
TransformDialogs* g_dialogs = nullptr;

// The pane's own measure: its font decides which characters are wide.
class LayoutColumns final : public ColumnMeasure {
 public:
  // Keeps a reference to the layout, so an instance must not outlive it; OnTransformCommand makes
  // one per command as a local.
  explicit LayoutColumns(const DocumentLayout& layout) : ColumnMeasure(layout.TabSize()), layout_(layout) {}
  std::int32_t Advance(const char16_t* text, std::int32_t i, std::int32_t n, std::int64_t col) const override {
    return layout_.ColumnAdvance(text, i, n, col);
  }

 private:
  const DocumentLayout& layout_;
};

// Lists the ten commands this file handles. Both the update and the command handler reject any
// other id first, so those ids reach other handlers.
bool IsTransformCommand(CommandId id) {
  return id == cmd::kSort || id == cmd::kReformat || id == cmd::kAlignLeft || id == cmd::kAlignCenter ||
         id == cmd::kAlignRight || id == cmd::kTabsToSpaces || id == cmd::kSpacesToTabs ||
         id == cmd::kLeadingSpacesToTabs || id == cmd::kFunctionList || id == cmd::kFunctionPattern;
}

}  // namespace

TransformDialogs* AppTransformDialogs() { return g_dialogs; }
void SetAppTransformDialogs(TransformDialogs* dialogs) { g_dialogs = dialogs; }

SortOptions& AppSortOptions() {
  static SortOptions options;
  return options;
}

// Skips leading blanks, reads the digits (capped at INT_MAX) and turns the 1-based number into a
// 0-based column: "  12x" gives 11. No digits, or a 0, gives 0.
std::int32_t SortStartColumnFromText(std::u16string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
  std::int64_t n = 0;
  bool digits = false;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    digits = true;
    n = std::min<std::int64_t>(n * 10 + (text[i] - u'0'), INT_MAX);
  }
  return digits && n >= 1 ? std::int32_t(n - 1) : 0;
}

std::optional<CommandState> CMyEditView::UpdateTransformCommand(CommandId id) const {
  if (!IsTransformCommand(id)) return std::nullopt;
  // Commands that open a dialog are enabled only once dialogs are installed; the other transforms
  // are always enabled.
  const bool dialog = id == cmd::kSort || id == cmd::kFunctionList || id == cmd::kFunctionPattern;
  return CommandState{!dialog || g_dialogs != nullptr, false};
}

bool CMyEditView::OnTransformCommand(CommandId id) {
  // Returns true for every transform id, even when nothing is changed, so the command counts as
  // handled.
  if (!IsTransformCommand(id)) return false;
  if (id == cmd::kFunctionList || id == cmd::kFunctionPattern) {
    if (!g_dialogs) return true;
    if (id == cmd::kFunctionList) g_dialogs->ShowFunctionList(*this);
    else g_dialogs->EditFunctionPatterns(Doc());
    return true;
  }
  CMyEditDoc& doc = Doc();
  // Sort reports a read-only document with a message. For every transform, a true result from
  // CheckEditable then ends the command.
  if (id == cmd::kSort && doc.Buffer().EditingPrevented()) {
    UserInteraction().Message(ids::kReadOnlyDocument, Buttons::Ok, Icon::Information);
    return true;
  }
  if (doc.Buffer().CheckEditable()) return true;
  // Closes the open typing step first, so the transform is undone apart from earlier typing.
  doc.Edits().CloseTypingStep(TypingStep::Closed, HistoryList::Undo);
  const LayoutColumns measure(Layout());
  const DocumentTypeValues& v = doc.typeValues;
  const TransformRules rules{measure, std::max(v.margin, 1), Layout().AutoIndent(), Layout().WordWrap()};
  TransformResult result;
  switch (id) {
    case cmd::kSort: {
      // Works on a copy. The stored options are replaced only when the dialog is accepted, so a
      // cancel keeps the previous choices.
      SortOptions options = AppSortOptions();
      if (!g_dialogs || !g_dialogs->AskSortOptions(options, doc.Sel().IsColumn())) return true;
      AppSortOptions() = options;
      std::unique_ptr<LineCollator> collator;
      // A collator exists only for locale order; otherwise null is passed and the sort uses its
      // own comparison.
      if (options.localeOrder) collator = MakeLocaleCollator(!options.caseSensitive);
      const ColumnBand band = doc.Sel().band;
      const bool column = doc.Sel().IsColumn();
      result = SortDocumentLines(doc, caret_, options, collator.get(), measure.TabSize());
      if (result.changed && column) {
        // The band is laid over the sorted lines again, without the lines left out.
        const std::int32_t first = doc.Sel().firstLine;
        const std::int64_t top = Layout().LocateRow(TextPos{first, 0}).row;
        const std::int64_t bottom = Layout().LocateRow(TextPos{first + std::max(result.kept, 1) - 1, 0}).row;
        StartBand(BandPoint{band.x1, top});
        ExtendBand(BandPoint{band.x2, bottom});
        FinishColumnSelection();
      }
      break;
    }
    case cmd::kReformat: result = ReformatDocumentLines(doc, caret_, rules); break;
    case cmd::kAlignLeft:
    case cmd::kAlignCenter:
    case cmd::kAlignRight: {
      const AlignKind kind = id == cmd::kAlignLeft ? AlignKind::Left
                             : id == cmd::kAlignCenter ? AlignKind::Center : AlignKind::Right;
      if (doc.Sel().IsColumn()) {
        // Returns here, so the view invalidation and caret move below are skipped for a column
        // block.
        AlignColumnBlock(kind, measure);
        return true;
      }
      result = AlignDocumentLines(doc, caret_, kind, rules);
      break;
    }
    default: {
      const BlankConversion conversion = id == cmd::kTabsToSpaces   ? BlankConversion::TabsToSpaces
                                         : id == cmd::kSpacesToTabs ? BlankConversion::SpacesToTabs
                                                                    : BlankConversion::LeadingSpacesToTabs;
      result = ConvertDocumentBlanks(doc, caret_, conversion, measure);
      // Only a blank conversion that changes nothing beeps.
      if (!result.changed) UserInteraction().Beep(BeepKind::Information);
      break;
    }
  }
  session_.InvalidateViews();
  // The caret moves only when the text changed.
  if (result.changed) SetCaretPos(result.caret);
  return true;
}

void CMyEditView::AlignColumnBlock(AlignKind kind, const ColumnMeasure& measure) {
  const Selection& sel = Doc().Sel();
  const TextBuffer& b = Doc().Buffer();
  const std::u16string block = SelectionText(b, sel, LineStyle::Pc, true);
  const std::vector<std::u16string_view> rows = BlockRows(block);
  std::vector<bool> padRight(rows.size(), false);
  // A row is padded on the right when its range is non-empty and text follows it on the line. Only
  // as many rows as there are both rows and ranges are checked; the rest stay false.
  for (std::size_t i = 0; i < rows.size() && i < sel.ranges.size(); ++i) {
    const ColumnRange& r = sel.ranges[i];
    padRight[i] = r.start < r.end && r.end < b.LineLength(sel.firstLine + std::int32_t(i));
  }
  const std::u16string aligned = AlignBlockRows(rows, padRight, kind, measure);
  // An unchanged block is not replaced, so no edit is made.
  if (aligned != block) ReplaceSelection(aligned, true, true);
}

void CMyEditView::GoToLineStart(std::int32_t line) {
  const TextBuffer& b = Doc().Buffer();
  // Lines outside the document are ignored. Otherwise the selection is cleared and the caret goes
  // to column 0.
  if (line < 0 || line >= b.LineCount()) return;
  ClearSelection();
  SetCaretPos(TextPos{line, 0});
}

}  // namespace kastrell
