/*
 * The HTML bar's commands. HtmlBarText keeps the shared completion table in step with the "XHTML"
 * option by comparing it with the file loaded last, then looks the key up. ToggleHtmlText expands
 * the text as a template and either strips a matching head and tail in one step group or falls
 * back to InsertHtmlText. ConvertHtml converts the selection or the whole text and puts the result
 * back through ReplaceSelection. HtmlCopyText merges each line's highlighter runs and wraps the
 * lines into HTML.
 */
#include "view/HtmlTools.h"

#include <tuple>

#include "app/GlobalOptions.h"
#include "html/CopyAsHtml.h"
#include "html/Template.h"
#include "lang/ColourRuns.h"
#include "lang/CompletionTable.h"
#include "lang/FileTypes.h"
#include "lang/SyntaxDef.h"
#include "platform/CharCase.h"
#include "text/CMyEditDoc.h"
#include "text/EditOps.h"
#include "view/CMyEditView.h"
#include "view/DocumentSession.h"

namespace kastrell {

namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

bool EqualIgnoringCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  // Equal units skip the case mapping; a size difference has already returned false.
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i] && PlatformCharUpper(a[i]) != PlatformCharUpper(b[i])) return false;
  return true;
}

// The whole document, lines joined by CR LF.
std::u16string DocumentText(const TextBuffer& b) {
  std::u16string out;
  for (std::int32_t i = 0; i < b.LineCount(); ++i) {
    if (i > 0) out += u"\r\n";
    out += b.LineView(i);
  }
  return out;
}

}  // namespace

namespace {
// Which file the table holds: none yet, htmlbar.acp (false) or xhtmlbar.acp (true).
std::optional<bool>& LoadedTable() {
  // Empty until the first load, so the first HtmlBarText always reads a file.
  static std::optional<bool> loaded;
  return loaded;
}
}  // namespace

CompletionTable& HtmlBarTable() {
  static CompletionTable table;
  return table;
}

void LoadHtmlBarTable(bool xhtml) {
  ReadCompletionFile(HtmlBarTable(), xhtml ? u"xhtmlbar.acp" : u"htmlbar.acp");
  LoadedTable() = xhtml;
}

std::u16string HtmlBarText(std::u16string_view key, const GlobalOptions& options) {
  // The table follows the "XHTML" option: a change of it loads the other file.
  if (LoadedTable() != options.xhtml) LoadHtmlBarTable(options.xhtml);
  const std::u16string* text = FindCompletion(HtmlBarTable(), key);
  if (!text) return {};
  return options.LowerTags() ? LowerTagNames(*text) : *text;
}

bool IsHtmlDocument(const CMyEditDoc& doc) {
  const SyntaxDef* syntax = DocumentSyntax(doc);
  return syntax && syntax->UsesHtmlScanner();
}

void InsertHtmlText(CMyEditView& view, std::u16string_view text) {
  if (!text.empty()) view.InsertTemplate(text, nullptr, 0, false);
}

bool ToggleHtmlText(CMyEditView& view, std::u16string_view text) {
  if (text.empty()) return false;
  CMyEditDoc& doc = view.Doc();
  // A column selection is dropped, so only a stream selection or none is checked below.
  if (doc.Sel().IsColumn()) view.ClearSelection();
  const Selection sel = doc.Sel();
  const TextBuffer& b = doc.Buffer();
  if (sel.IsStream()) {
    // Expanded with the first line's indent, so head and tail compare as they would be inserted.
    const ExpandedTemplate t = ExpandTemplate(text, TemplateIndent(b.LineView(sel.start.line)));
    TextPos start = sel.start, end = sel.end;
    const std::u16string_view first = b.LineView(start.line), last = b.LineView(end.line);
    while (std::size_t(start.column) < first.size() && IsBlank(first[std::size_t(start.column)])) ++start.column;
    while (end.column > 0 && IsBlank(last[std::size_t(end.column - 1)])) --end.column;
    const std::size_t head = t.head.size(), tail = t.tail.size();
    // The length test keeps substr inside the line. Example: line length 10, start column 4, head
    // "<b>": 6 >= 3, so units 4-6 are compared.
    const bool headMatches = first.size() - std::size_t(start.column) >= head &&
                             EqualIgnoringCase(first.substr(std::size_t(start.column), head), t.head);
    const bool tailMatches = std::size_t(end.column) >= tail &&
                             EqualIgnoringCase(last.substr(std::size_t(end.column) - tail, tail), t.tail);
    const TextPos headEnd{start.line, start.column + std::int32_t(head)};
    const TextPos tailStart{end.line, end.column - std::int32_t(tail)};
    // '<!--' and '-->' both match '<!-->': one text cannot be head and tail at once.
    if (t.split && headMatches && tailMatches && !(tailStart < headEnd)) {
      // A true CheckEditable stops the unwrap before anything changes.
      if (b.CheckEditable()) return false;
      EditOps& ops = doc.Edits();
      doc.Sel().Clear();
      {
        // Both deletions form one undo step. The tail goes first, so the head's positions are
        // still valid when it is deleted.
        StepGroup group(ops);
        ops.DeleteRange(tailStart, end, kUndoUser);
        ops.DeleteRange(start, headEnd, kUndoUser);
      }
      TextPos innerEnd = tailStart;
      // On a shared line, removing the head moves the tail left. Example: "<b>x</b>", tail at 4,
      // head 3 units: the inner end is column 1, selecting "x".
      if (innerEnd.line == start.line) innerEnd.column -= std::int32_t(head);
      // When nothing was inside the wrap, the caret sits where the head was.
      if (start < innerEnd) {
        view.SelectRange(start, innerEnd);
      } else {
        view.ClearSelection();
        view.SetCaretPos(start);
      }
      return true;
    }
  }
  // Without a matching wrap, the text wraps the selection and the result is false.
  InsertHtmlText(view, text);
  return false;
}

bool ConvertHtml(CMyEditView& view, HtmlConversion conversion) {
  CMyEditDoc& doc = view.Doc();
  const TextBuffer& b = doc.Buffer();
  const Selection sel = doc.Sel();
  const bool selection = sel.IsStream();
  const std::u16string text = selection ? view.GetSelectedText() : DocumentText(b);
  // In an HTML document the conversions leave '<' and '>' alone.
  const EntityScope scope = IsHtmlDocument(doc) ? EntityScope::Html : EntityScope::Text;
  Converted result;
  switch (conversion) {
    case HtmlConversion::CharactersToEntities: result = CharactersToEntities(text, scope); break;
    case HtmlConversion::EntitiesToCharacters: result = EntitiesToCharacters(text, scope); break;
    case HtmlConversion::RemoveTags: result = RemoveHtmlTags(text); break;
  }
  // An unchanged result leaves the document untouched.
  if (!result.changed || b.CheckEditable()) return false;
  if (!selection) {
    const std::int32_t last = b.LineCount() - 1;
    // Selecting up to the last line's end makes ReplaceSelection cover the whole text.
    view.SelectRange(TextPos{0, 0}, TextPos{last, b.LineLength(last)});
  }
  return view.ReplaceSelection(result.text, false, true);
}

std::u16string HtmlCopyText(CMyEditView& view, std::u16string_view face, bool lowerTags) {
  const CMyEditDoc& doc = view.Doc();
  const TextBuffer& b = doc.Buffer();
  // The selected lines, or the whole text without a selection.
  std::int32_t first = 0, last = b.LineCount() - 1;
  // Without a selection, every line is copied.
  if (doc.Sel().IsStream() || doc.Sel().IsColumn()) std::tie(first, last) = view.CommandLines();
  const std::uint32_t textColour = AppViewStyle().colours.Fg(ColourSlot::Text);
  std::u16string lines;
  RunList runs;
  for (std::int32_t i = first; i <= last; ++i) {
    // The run list is refilled for each line.
    view.Session().Highlight().LineRuns(i, runs);
    // Runs whose colour repeats the one before make no span of their own.
    std::size_t k = 0;
    // Compacts in place with k as the write index. Example: colours A, A, B, A become A, B, A;
    // only neighbours merge.
    for (std::size_t r = 0; r < runs.size(); ++r)
      if (k == 0 || runs[r].colour != runs[k - 1].colour) runs[k++] = runs[r];
    runs.resize(k);
    // Lines are joined by CR LF, with none after the last.
    if (i > first) lines += u"\r\n";
    AppendHtmlLine(lines, b.LineView(i), runs.data(), std::int32_t(runs.size()), textColour);
  }
  std::u16string html = WrapHtmlLines(face, lines);
  return lowerTags ? LowerTagNames(html) : html;
}

}  // namespace kastrell
