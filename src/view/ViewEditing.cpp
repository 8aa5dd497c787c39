// The editing commands of an editor pane: typing, overwrite, Enter with
// auto indent, Tab, the delete commands and the rest, each through the
// document's edit operations (so each is undone as one step), each reported
// to the keystroke recorder before it runs and refused (with a beep) in a
// document whose editing is prevented.
#include <algorithm>
#include <tuple>

#include "app/GlobalOptions.h"
#include "lang/FileTypes.h"
#include "lang/Highlighter.h"
#include "platform/Clock.h"
#include "platform/MessageBoxes.h"
#include "platform/Platform.h"
#include "platform/PlatformInteraction.h"
#include "platform/StringIds.h"
#include "text/CMyEditDoc.h"
#include "text/CharTables.h"
#include "text/FileLoader.h"
#include "view/BraceMatch.h"
#include "view/CMyEditView.h"
#include "view/CliptextLookup.h"
#include "view/DateText.h"
#include "view/DocumentSession.h"
#include "view/EditCommands.h"
#include "view/FontMetrics.h"

namespace kastrell {

namespace {

// The break that Enter, SplitLines, DuplicateLines and MoveLines insert.
constexpr std::u16string_view kCrLf = u"\r\n";
// How far the indent rules look: up for the first line of a statement, and
// back for the block a line belongs to (in units, about 1,600 lines of code).
// Beyond that a line counts as top level: a search through a huge file whose
// blocks are all closed would otherwise cost every Enter milliseconds.
constexpr std::int32_t kStatementLookBack = 500;
// kStatementLookBack counts lines and bounds StatementStart. This budget counts units (65,536) and
// goes to each FindUnmatchedOpening call made by Enter and AutoUnindent.
constexpr std::int64_t kBlockSearchBudget = std::int64_t(1) << 16;

// The refusal sound of Transpose, DuplicateChar, JoinLines, ShowCharacterCode and the expand
// commands.
void Beep() { UserInteraction().Beep(BeepKind::Information); }

// Edits of many lines cut their rows once, at the end.
class RowBatch {
 public:
  // Opens a row batch on construction and closes it on destruction, so the batch also ends on an
  // early return. When it is declared after a StepGroup, it ends before that group does.
  explicit RowBatch(EditOps& ops) : ops_(ops) { ops_.BeginRowBatch(); }
  ~RowBatch() { ops_.EndRowBatch(); }
  // Copying is deleted so that each BeginRowBatch is matched by exactly one EndRowBatch.
  RowBatch(const RowBatch&) = delete;
  RowBatch& operator=(const RowBatch&) = delete;

 private:
  EditOps& ops_;
};

// The run of units at the start that IsBlankUnit accepts. On an all-blank line it equals the
// line's length, and LineComment relies on that to skip blank lines.
std::int32_t LeadingBlankUnits(std::u16string_view text) {
  std::int32_t n = 0;
  while (n < std::int32_t(text.size()) && IsBlankUnit(text[std::size_t(n)])) ++n;
  return n;
}

// The commands OnEditCommand and UpdateEditCommand answer for. For any other id they return false
// or nullopt, leaving the command to another handler.
bool IsEditingCommand(CommandId id) {
  switch (id) {
    case cmd::kToggleInsert: case cmd::kEnter: case cmd::kBackspace: case cmd::kDeleteWordBack:
    case cmd::kDelete: case cmd::kDeleteLine: case cmd::kDeleteWord: case cmd::kDeleteToWordEnd:
    case cmd::kDeleteToLineEnd: case cmd::kIndent: case cmd::kUnindent: case cmd::kPreviousTab:
    case cmd::kUpperCase: case cmd::kLowerCase: case cmd::kInvertCase: case cmd::kCapitalize:
    case cmd::kTranspose: case cmd::kDuplicateLine: case cmd::kDuplicateChar: case cmd::kJoinLines:
    case cmd::kSplitLines: case cmd::kMoveLinesUp: case cmd::kMoveLinesDown:
    case cmd::kCommentAtStart: case cmd::kCommentIndented: case cmd::kUncomment:
    case cmd::kDeleteTrailingSpaces: case cmd::kFillLines:
    case cmd::kDate: case cmd::kDateLong: case cmd::kTime: case cmd::kTimeLong: case cmd::kDateFormats:
    case cmd::kPageBreak: case cmd::kCharacterCode: case cmd::kInsertFile:
    case cmd::kExpandFromCliptext: case cmd::kExpandFromDocument: case cmd::kExpandFromAllDocuments:
    case cmd::kUndo: case cmd::kRedo: case cmd::kTabSettings:
      return true;
    default: return false;
  }
}

// Commands that change no text, or that refuse a read-only document in a
// way of their own.
bool ChecksEditableItself(CommandId id) {
  // For these ids OnEditCommand skips its CheckEditable refusal. MoveLines shows a message of its
  // own, and PreviousTabStop checks only before it indents.
  switch (id) {
    case cmd::kToggleInsert: case cmd::kPreviousTab: case cmd::kCharacterCode: case cmd::kDateFormats:
    case cmd::kTabSettings: case cmd::kMoveLinesUp: case cmd::kMoveLinesDown: case cmd::kExpandFromCliptext:
      return true;
    default: return false;
  }
}

}  // namespace

// ---------------------------------------------------------------- dispatch

bool CMyEditView::OnEditCommand(CommandId id) {
  if (!IsEditingCommand(id)) return false;
  // A true result from CheckEditable is taken as a refusal. The command then counts as handled but
  // does nothing.
  if (!ChecksEditableItself(id) && Doc().Buffer().CheckEditable()) return true;
  EditCommand(id);
  return true;
}

// Each state gives enabled first and checked second.
std::optional<CommandState> CMyEditView::UpdateEditCommand(CommandId id) const {
  if (!IsEditingCommand(id)) return std::nullopt;
  const CMyEditDoc& doc = session_.Doc();
  switch (id) {
    // Toggle Insert is disabled while insert mode is locked, and it shows as checked in insert
    // mode.
    case cmd::kToggleInsert: return CommandState{!options_.lockInsert, InsertMode()};
    // Enabled only on a word-wrapped layout, which matches the early return of SplitLines.
    case cmd::kSplitLines: return CommandState{Layout().WordWrap(), false};
    case cmd::kUndo: return CommandState{doc.UndoEnabled(), false};
    case cmd::kRedo: return CommandState{doc.RedoEnabled(), false};
    case cmd::kExpandFromCliptext: return CommandState{bool(AppCliptextSource()), false};
    case cmd::kFillLines: case cmd::kInsertFile: case cmd::kDateFormats: case cmd::kTabSettings:
    // These commands open dialogs, so they are disabled when no dialog provider is installed.
    case cmd::kExpandFromAllDocuments: return CommandState{AppEditDialogs() != nullptr, false};
    default: return CommandState{true, false};
  }
}

// Runs a command without the editable check of OnEditCommand and returns false for an id it does
// not know.
bool CMyEditView::EditCommand(CommandId id) {
  switch (id) {
    case cmd::kToggleInsert:
      if (options_.lockInsert) return true;
      SetInsertMode(!InsertMode());
      // Every view of the session places its host caret again, because the caret's width depends
      // on insert mode (see CaretWidth).
      for (CMyEditView* v : session_.Views()) v->PlaceHostCaret();
      return true;
    case cmd::kEnter: EnterText(kCrLf); return true;
    case cmd::kBackspace: BackspaceKey(); return true;
    case cmd::kDeleteWordBack: {
      // With a selection, or at column 0, this is plain Backspace.
      if (!Doc().Sel().Empty() || caret_.column == 0) {
        BackspaceKey();
        return true;
      }
      // WordBounds of the unit left of the caret gives the start. The min keeps that start at or
      // before that unit, so at least one unit is deleted.
      const UnitRange w = WordBounds(Doc().Buffer().LineView(caret_.line), caret_.column - 1, WordDelimiters());
      DeleteRangeOrKey(TextPos{caret_.line, std::min(w.start, caret_.column - 1)}, caret_);
      return true;
    }
    case cmd::kDelete: DeleteKey(); return true;
    case cmd::kDeleteLine: DeleteLines(); return true;
    case cmd::kDeleteWord:
    case cmd::kDeleteToWordEnd:
    case cmd::kDeleteToLineEnd: {
      if (!Doc().Sel().Empty()) {
        DeleteKey();
        return true;
      }
      // A caret in virtual space is first turned into real blanks, so caret_ is a real position of
      // the line before the word is looked up.
      FillVirtualSpace();
      const std::u16string_view text = Doc().Buffer().LineView(caret_.line);
      const UnitRange w = WordBounds(text, caret_.column, WordDelimiters());
      // Delete Word removes the whole word around the caret, and Delete To Word End removes from
      // the caret to the word's end. When the range is empty, as at a line's end, DeleteRangeOrKey
      // falls back to Delete.
      if (id == cmd::kDeleteWord) DeleteRangeOrKey(TextPos{caret_.line, w.start}, TextPos{caret_.line, w.end});
      else if (id == cmd::kDeleteToWordEnd) DeleteRangeOrKey(caret_, TextPos{caret_.line, w.end});
      else DeleteRangeOrKey(caret_, TextPos{caret_.line, std::int32_t(text.size())});
      return true;
    }
    case cmd::kIndent: IndentCommand(true, false); return true;
    case cmd::kUnindent: IndentCommand(false, false); return true;
    case cmd::kPreviousTab: PreviousTabStop(); return true;
    case cmd::kUpperCase:
    case cmd::kLowerCase:
    case cmd::kInvertCase:
    case cmd::kCapitalize: CaseCommand(id); return true;
    case cmd::kTranspose: Transpose(); return true;
    case cmd::kDuplicateLine: DuplicateLines(); return true;
    case cmd::kDuplicateChar: DuplicateChar(); return true;
    case cmd::kJoinLines: JoinLines(); return true;
    case cmd::kSplitLines: SplitLines(); return true;
    case cmd::kMoveLinesUp: MoveLines(true); return true;
    case cmd::kMoveLinesDown: MoveLines(false); return true;
    case cmd::kCommentAtStart:
    case cmd::kCommentIndented:
    case cmd::kUncomment: LineComment(id); return true;
    case cmd::kDeleteTrailingSpaces: DeleteTrailingSpaces(); return true;
    case cmd::kFillLines: FillLines(); return true;
    case cmd::kDate:
    case cmd::kDateLong:
    case cmd::kTime:
    case cmd::kTimeLong: InsertDateTime(id); return true;
    case cmd::kDateFormats: EditDateFormats(); return true;
    case cmd::kPageBreak: EnterText(u"\f"); return true;
    case cmd::kCharacterCode: ShowCharacterCode(); return true;
    case cmd::kInsertFile: InsertFile(); return true;
    case cmd::kExpandFromDocument: ExpandWord(false); return true;
    case cmd::kExpandFromAllDocuments: ExpandWord(true); return true;
    case cmd::kExpandFromCliptext: ExpandFromCliptext(); return true;
    case cmd::kUndo: UndoRedo(true); return true;
    case cmd::kRedo: UndoRedo(false); return true;
    case cmd::kTabSettings: TabSettingsDialog(); return true;
    default: return false;
  }
}

// ---------------------------------------------------------------- helpers

std::u16string_view CMyEditView::WordDelimiters() const {
  // The delimiters of the document's syntax definition win when it has them. Otherwise the view's
  // option is used.
  const SyntaxDef* syntax = DocumentSyntax(session_.Doc());
  if (syntax && syntax->delimiters) return *syntax->delimiters;
  return options_.delimiters;
}

std::int32_t CMyEditView::IndentSize() const {
  // The document's indent width, clamped to the tab-size limits, so a stored 0 or an oversized
  // value never reaches Blanks or IndentLines.
  return std::clamp(session_.Doc().typeValues.indentWidth, kMinTabSize, kMaxTabSize);
}

// Builds blanks that span `columns` columns, starting at pixel x, using tabs or spaces according
// to insertSpace. The start pixel matters because a tab's width depends on where it starts. The
// space width is kept at least 1.
std::u16string CMyEditView::Blanks(std::int32_t columns, std::int64_t x) const {
  BlankRules rules;
  rules.tabSize = Layout().TabSize();
  rules.tabWidth = Layout().TabWidth();
  rules.spaceWidth = std::max(AppEditorFont().Metrics().spaceWidth, 1);
  rules.useSpaces = session_.Doc().typeValues.insertSpace;
  return MakeBlanks(columns, x, rules);
}

std::pair<std::int32_t, std::int32_t> CMyEditView::CommandLines() const {
  const Selection& sel = session_.Doc().Sel();
  if (sel.IsStream()) {
    std::int32_t last = sel.end.line;
    if (sel.end.column == 0 && last > sel.start.line) --last;
    return {sel.start.line, last};
  }
  if (sel.IsColumn()) return {sel.firstLine, sel.lastLine};
  // With no selection, the command works on the caret's line alone.
  return {caret_.line, caret_.line};
}

// Removes the selection and puts text in its place. It returns the position the caller should hand
// to EditDone: the end of the change, or the start when the edit fails. The selection is cleared,
// and the views invalidated, before the text changes.
TextPos CMyEditView::ReplaceSelection(std::u16string_view text) {
  Selection& sel = Doc().Sel();
  EditOps& ops = Doc().Edits();
  TextPos at = caret_;
  if (sel.IsStream()) {
    const TextPos start = sel.start, end = sel.end;
    sel.Clear();
    session_.InvalidateViews();
    at = start;
    // Empty text is a delete; anything else is one replace step.
    if (text.empty() ? ops.DeleteRange(start, end, kUndoUser) : ops.ReplaceRange(start, end, text, kUndoUser))
      at = Doc().Buffer().LastChange().end;
  } else if (sel.IsColumn()) {
    // The ranges and the first line are copied before Clear, so the loop never reads from the
    // cleared selection.
    const std::vector<ColumnRange> ranges = sel.ranges;
    const std::int32_t firstLine = sel.firstLine;
    sel.Clear();
    session_.InvalidateViews();
    // All row deletions and the insertion form one undo group.
    StepGroup group(ops);
    {
      RowBatch batch(ops);
      // Rows are deleted from the last up to the first. Each row lies on its own line, and empty
      // rows are skipped.
      for (std::size_t i = ranges.size(); i-- > 0;) {
        const ColumnRange& r = ranges[i];
        const std::int32_t line = firstLine + std::int32_t(i);
        if (r.start < r.end) ops.DeleteRange(TextPos{line, r.start}, TextPos{line, r.end}, kUndoUser);
      }
    }
    // The text goes in once, at the first row's start column, clamped to that line's new length.
    // It is not spread over the rows.
    at = TextPos{firstLine, std::min(ranges.empty() ? 0 : ranges.front().start, Doc().Buffer().LineLength(firstLine))};
    if (!text.empty() && ops.InsertText(at, text, kUndoUser)) at = Doc().Buffer().LastChange().end;
  } else if (sel.mode != SelectionMode::None) {
    sel.Clear();
  }
  return at;
}

// Ends every edit: it clears any selection or active drag band, and repaints only when there was
// one. It then moves the caret to pos.
void CMyEditView::EditDone(TextPos pos) {
  Selection& sel = Doc().Sel();
  if (sel.mode != SelectionMode::None || sel.band.active) {
    sel.Clear();
    session_.InvalidateViews();
  }
  SetCaretPos(pos);
}

// A position counts as code unless the highlighter reports it inside a comment or a string.
bool CMyEditView::InCode(TextPos pos) const { return !session_.Highlight().InCommentOrString(pos.line, pos.column); }

// True when the line's text up to n, with trailing blanks dropped, ends in code with a unit that
// is not the statement end, the block open or the block close. With ";", "{" and "}", "x = a +"
// continues, while "x = 1;", "if (a) {" and a blank prefix do not. A type with no statement-end
// character never continues a statement.
bool CMyEditView::StatementContinues(std::int32_t line, std::int32_t n) const {
  const DocumentTypeValues& v = session_.Doc().typeValues;
  if (v.endOfStatement == 0 || line < 0 || line >= session_.Doc().Buffer().LineCount()) return false;
  const std::u16string_view text = session_.Doc().Buffer().LineView(line);
  std::int32_t i = std::clamp(n, 0, std::int32_t(text.size()));
  while (i > 0 && IsBlankUnit(text[std::size_t(i - 1)])) --i;
  if (i == 0 || !InCode(TextPos{line, n})) return false;
  const char16_t u = text[std::size_t(i - 1)];
  return u != v.endOfStatement && u != v.indentOpen && u != v.indentClose;
}

std::int32_t CMyEditView::StatementStart(std::int32_t line) const {
  const TextBuffer& b = session_.Doc().Buffer();
  const std::int32_t stop = std::max(0, line - kStatementLookBack);
  while (line > stop && StatementContinues(line - 1, b.LineLength(line - 1))) --line;
  return line;
}

void CMyEditView::FillVirtualSpace() {
  // Turns the caret's virtual columns past the line's end into real blanks, so the next edit lands
  // where the caret is shown. This is skipped under a stream selection. The blanks start at the
  // row's end pixel, so any tabs line up.
  if (virtualCols_ <= 0 || Doc().Sel().IsStream()) return;
  const std::int64_t x = Layout().RowEndX(Layout().Row(caretRow_));
  const std::u16string blanks = Blanks(virtualCols_, x);
  if (Doc().Edits().InsertText(caret_, blanks, kUndoUser)) SetCaretPos(Doc().Buffer().LastChange().end);
}

std::int32_t CMyEditView::CaretWidth() const {
  // Insert mode uses a 2-pixel bar. Overwrite mode uses the advance of the character under the
  // caret, or a space width in virtual space, past the line's end or outside the rows. The width
  // is never below 2.
  if (InsertMode()) return 2;
  const DocumentLayout& layout = Layout();
  const TextBuffer& b = session_.Doc().Buffer();
  if (caret_.line >= b.LineCount()) return 2;
  const std::u16string_view text = b.LineView(caret_.line);
  std::int32_t width = AppEditorFont().Metrics().spaceWidth;
  if (virtualCols_ == 0 && caret_.column < std::int32_t(text.size()) && caretRow_ < layout.RowCount()) {
    const std::int64_t x = layout.UnitX(layout.Row(caretRow_), caret_.column);
    width = layout.Advance(text.data(), caret_.column, std::int32_t(text.size()), x);
  }
  return std::max(width, 2);
}

// ---------------------------------------------------------------- typing

void CMyEditView::OnChar(char16_t ch, KeyMods mods, bool super) {
  // A key's character is typed as one unit, with its shift state and the super flag.
  TypeText(std::u16string_view(&ch, 1), TypedWith{mods.shift, super});
}

bool CMyEditView::TypeText(std::u16string_view text, TypedWith with) {
  if (text.empty()) return false;
  if (keyboardColumn_) EndDrag(true);  // typing ends a keyboard column selection
  // A single unit goes through TypeChar, which handles control keys, "<" closing, auto indent and
  // completion. Longer text is checked for editing and entered as it is.
  if (text.size() == 1) return TypeChar(text[0], KeyMods{with.shift, false, false}, with.super);
  if (Doc().Buffer().CheckEditable()) return true;
  EnterText(text);
  return true;
}

std::int32_t CMyEditView::RecordingCode(std::u16string_view text) const {
  // Tab, CR and an auto-closed "<" have recorder codes of their own. Anything else gives 0.
  if (text == u"\t") return kRecordedTab;
  if (text == u"\r") return kRecordedEnter;
  if (text == u"<" && options_.closeBracket && session_.Highlight().UsesHtmlScanner()) return kRecordedLessThan;
  return 0;
}

bool CMyEditView::TypeChar(char16_t ch, KeyMods mods, bool super) {
  // DEL and the C0 controls are refused with false, meaning not handled, except backspace, tab,
  // form feed and CR.
  if ((ch < 0x20 && ch != 0x08 && ch != 0x09 && ch != 0x0C && ch != 0x0D) || ch == 0x7F) return false;
  if (ch == 0x08) {
    // Backspace goes through OnEditCommand, which does the editable check for it.
    OnEditCommand(cmd::kBackspace);
    return true;
  }
  CMyEditDoc& doc = Doc();
  // Decided before anything is entered. In an HTML-scanned document, a "<" outside comments,
  // strings and tags becomes "<>".
  const bool bracket = ch == u'<' && options_.closeBracket && session_.Highlight().UsesHtmlScanner();
  if (doc.Buffer().CheckEditable()) return true;
  if (ch == 0x09) {
    TabKey();
    return true;
  }
  if (ch == 0x0D) {
    // Auto indent applies only with no selection. With a selection, Enter replaces the selection
    // with a plain break.
    if (Layout().AutoIndent() && doc.Sel().Empty()) {
      EnterWithAutoIndent();
    } else {
      EnterText(kCrLf);
    }
    // Completion is offered after Enter unless shift or super was held.
    if (completion_ && !mods.shift && !super) completion_->Offer(*this, ch);
    return true;
  }
  std::u16string text(1, ch);
  if (bracket) {
    const TextPos at = doc.Sel().IsStream() ? doc.Sel().start : caret_;
    const ScanState s = session_.Highlight().ScanStateAt(at.line, at.column);
    if (!StateInCommentOrString(s) && (s & kInTag) == 0) text = u"<>";
  }
  EnterText(text);
  // After "<>" the caret steps back one unit, between the two brackets.
  if (text.size() == 2) SetCaretPos(TextPos{caret_.line, caret_.column - 1});
  const DocumentTypeValues& v = doc.typeValues;
  // Typing the block's open or close character with auto indent on re-indents the line. The
  // position of the typed character is passed on.
  if (Layout().AutoIndent() && caret_.column > 0 && ((v.indentOpen && ch == v.indentOpen) || (v.indentClose && ch == v.indentClose)))
    AutoUnindent(TextPos{caret_.line, caret_.column - 1});
  // Completion is also offered after a space typed without shift, and after "(" and ".".
  if (completion_ && !super && ((ch == u' ' && !mods.shift) || ch == u'(' || ch == u'.')) completion_->Offer(*this, ch);
  return true;
}

// With a selection, the text replaces it. Otherwise the text is inserted at the caret, or in
// overwrite mode it replaces characters there. A line break always inserts, and it skips
// FillVirtualSpace, so no blanks are added in front of it.
void CMyEditView::EnterText(std::u16string_view text) {
  if (text.empty()) return;
  CMyEditDoc& doc = Doc();
  EditOps& ops = doc.Edits();
  if (!doc.Sel().Empty()) {
    EditDone(ReplaceSelection(text));
    return;
  }
  const bool lineBreak = text == kCrLf;
  if (!lineBreak) FillVirtualSpace();
  const std::u16string_view line = doc.Buffer().LineView(caret_.line);
  const std::int32_t n = std::int32_t(line.size());
  TextPos at = caret_;
  if (InsertMode() || caret_.column >= n || lineBreak) {
    if (ops.InsertText(caret_, text, kUndoUser)) at = doc.Buffer().LastChange().end;
  } else {
    // Overwrite: as many characters as the text has (a surrogate pair is
    // one), never past the line's end.
    std::int32_t chars = 0;
    // Counts the text's characters by stepping UnitsAt (at least 1), then advances the same number
    // of characters through the line. Typing "ab" at column 3 of "xyzw" replaces only "w" and
    // gives "xyzab".
    for (std::size_t i = 0; i < text.size(); i += std::size_t(std::max(UnitsAt(text, std::int32_t(i)), 1))) ++chars;
    std::int32_t end = caret_.column;
    for (std::int32_t k = 0; k < chars && end < n; ++k) end += UnitsAt(line, end);
    if (ops.ReplaceRange(caret_, TextPos{caret_.line, end}, text, kUndoUser)) at = doc.Buffer().LastChange().end;
  }
  EditDone(at);
}

void CMyEditView::EnterWithAutoIndent() {
  TextBuffer& b = Doc().Buffer();
  EditOps& ops = Doc().Edits();
  const DocumentTypeValues& v = Doc().typeValues;
  const std::int32_t line = caret_.line;
  const std::u16string_view text = b.LineView(line);
  const std::int32_t n = std::int32_t(text.size());
  // In overwrite mode, when a next line exists, Enter edits nothing and moves to the first
  // non-blank unit of that line.
  if (!InsertMode() && line + 1 < b.LineCount()) {
    SetCaretPos(TextPos{line + 1, LeadingBlankUnits(b.LineView(line + 1))});
    return;
  }
  // d is the new line's indent in columns.
  std::int32_t d = 0;
  if (n == 0) {
    // On an empty line, the caret's virtual columns become the indent, so the new line keeps the
    // same virtual position.
    d = virtualCols_;
  } else {
    // g is the line whose indent is copied, which is normally the caret's line.
    std::int32_t g = line;
    bool unfinished = false;
    const bool inCode = InCode(caret_);
    if (v.endOfStatement && inCode) {
      if (StatementContinues(line, caret_.column)) {
        // An unfinished statement inside a block: one step deeper than its first line.
        const std::int32_t e = StatementStart(line);
        // The block search confirms that the statement sits inside an open block. A statement at
        // top level, or one beyond the budget, keeps the indent of the caret's line instead.
        if (v.indentOpen == 0 ||
            FindUnmatchedOpening(b, &session_.Highlight(), TextPos{e, b.LineLength(e)}, v.indentOpen, v.indentClose,
                                 kBlockSearchBudget)) {
          g = e;
          unfinished = true;
        }
      } else if (line > 0 && StatementContinues(line - 1, b.LineLength(line - 1))) {
        // A statement of several lines ends here: back to its first line's indent.
        g = StatementStart(line);
      }
    }
    // The indent of line g, as a width in columns.
    d = b.LeadingWidth(g, true);
    if (unfinished) {
      d += IndentSize();
    } else if (v.indentOpen && inCode) {
      std::int32_t i = std::min(caret_.column, n);
      while (i > 0 && IsBlankUnit(text[std::size_t(i - 1)])) --i;
      std::int32_t j = std::min(caret_.column, n);
      while (j < n && IsBlankUnit(text[std::size_t(j)])) ++j;
      const bool opens = i > 0 && text[std::size_t(i - 1)] == v.indentOpen;
      const bool closes = v.indentClose && j < n && text[std::size_t(j)] == v.indentClose;
      // Text before the caret that ends with the open character sends the new line one step
      // deeper, unless the text after the caret starts with the close character. So Enter inside
      // "{}" keeps the indent, and "}" moves down at the same level.
      if (opens && !closes) d += IndentSize();
    }
  }
  // Enter inside the line drops the blanks right after the caret and puts the break and the new
  // indent in their place. The moved text therefore starts at the new indent.
  if (caret_.column < n) {
    std::int32_t end = caret_.column;
    while (end < n && IsBlankUnit(text[std::size_t(end)])) ++end;
    const std::u16string insert = std::u16string(kCrLf) + Blanks(d, 0);
    const bool done = end > caret_.column ? ops.ReplaceRange(caret_, TextPos{line, end}, insert, kUndoUser)
                                          : ops.InsertText(caret_, insert, kUndoUser);
    if (done) EditDone(b.LastChange().end);
    return;
  }
  // At or past the line's end, only the break is inserted.
  if (!ops.InsertText(caret_, kCrLf, kUndoUser)) return;
  EditDone(b.LastChange().end);
  if (d > 0) {
    // The indent stays virtual until something is typed on the new line.
    desiredX_ = std::int64_t(d) * AppEditorFont().Metrics().spaceWidth;
    SetCaretRow(caretRow_, true);
  }
}

// Acts only when the typed open or close character is the first non-blank unit of a line after the
// first, in code. The line's blanks are then rewritten to the target indent.
void CMyEditView::AutoUnindent(TextPos typed) {
  TextBuffer& b = Doc().Buffer();
  const DocumentTypeValues& v = Doc().typeValues;
  if (typed.line == 0) return;
  const std::u16string_view text = b.LineView(typed.line);
  if (LeadingBlankUnits(text) != typed.column || typed.column >= std::int32_t(text.size())) return;
  if (!InCode(typed)) return;
  const char16_t ch = text[std::size_t(typed.column)];
  std::int32_t target = 0;
  // With an unmatched open found, the target is the indent of the open's line. When other text
  // comes before the open on that line, the indent of that statement's first line is used instead,
  // as for "b) {" under "if (a &&". A typed open character adds one step.
  if (const std::optional<TextPos> open =
          FindUnmatchedOpening(b, &session_.Highlight(), typed, v.indentOpen, v.indentClose, kBlockSearchBudget)) {
    std::int32_t from = open->line;
    if (LeadingBlankUnits(b.LineView(open->line)) != open->column && v.endOfStatement) from = StatementStart(open->line);
    target = b.LeadingWidth(from, true);
    if (ch == v.indentOpen) target += IndentSize();
  } else {
    // With no open block found, the previous line's indent is used.
    target = b.LeadingWidth(typed.line - 1, true);
  }
  // Nothing is done when the indent is already right, so no empty step reaches the undo list.
  if (target == b.LeadingWidth(typed.line, true)) return;
  const std::u16string blanks = Blanks(target, 0);
  // after keeps the caret's distance from the typed character, for example 1 right after it.
  const std::int32_t after = caret_.column - typed.column;
  EditOps& ops = Doc().Edits();
  // The old leading blanks, up to the typed unit, are replaced. On a line with none, the blanks
  // are inserted at column 0.
  const bool done = typed.column > 0 ? ops.ReplaceRange(TextPos{typed.line, 0}, typed, blanks, kUndoUser)
                                     : ops.InsertText(TextPos{typed.line, 0}, blanks, kUndoUser);
  if (!done) return;
  // The character and its new indent are undone together.
  ops.GroupLastSteps(2, HistoryList::Undo);
  SetCaretPos(TextPos{typed.line, std::int32_t(blanks.size()) + after});
}

// ---------------------------------------------------------------- Tab and indenting

void CMyEditView::TabKey() {
  const Selection& sel = Doc().Sel();
  // Tab over a selection that spans more than one line indents those lines. Inside one line it
  // deletes the selection and then inserts a tab.
  if ((sel.IsStream() && sel.start.line != sel.end.line) || (sel.IsColumn() && sel.firstLine != sel.lastLine)) {
    IndentCommand(true, true);
    return;
  }
  if (!sel.Empty()) EditDone(ReplaceSelection(u""));
  InsertTab();
}

// Spaces just before the caret are absorbed and written again with the new step, so a tab after
// spaces becomes one aligned run of blanks. The filling, the absorbing and the insertion form one
// undo group.
void CMyEditView::InsertTab() {
  EditOps& ops = Doc().Edits();
  TextPos end = caret_;
  {
    StepGroup group(ops);
    FillVirtualSpace();
    const std::u16string_view text = Doc().Buffer().LineView(caret_.line);
    std::int32_t n = caret_.column;
    while (n > 0 && text[std::size_t(n - 1)] == u' ') --n;
    const DocumentLayout& layout = Layout();
    const std::int32_t space = std::max(AppEditorFont().Metrics().spaceWidth, 1);
    const std::int64_t xn = layout.UnitX(layout.Row(layout.LocateRow(TextPos{caret_.line, n}).row), n);
    const std::int64_t xc = layout.UnitX(layout.Row(caretRow_), caret_.column);
    // Tab steps by the indent size when tabIndent is set, and by the tab size otherwise.
    const std::int32_t step = Doc().typeValues.tabIndent ? IndentSize() : layout.TabSize();
    // target is the next multiple of step after the caret's column, and columns counts from the
    // first absorbed space. Example: step 4, 8-pixel spaces, caret at x 40 (column 5), two spaces
    // starting at column 3: target = (5/4+1)*4 = 8 and columns = 8-3 = 5.
    const std::int64_t target = (xc / space / step + 1) * step;
    // At least one column is always written.
    const std::int32_t columns = std::int32_t(std::max<std::int64_t>(target - xn / space, 1));
    const std::u16string blanks = Blanks(columns, xn);
    const bool done = n < caret_.column ? ops.ReplaceRange(TextPos{caret_.line, n}, caret_, blanks, kUndoUser)
                                        : ops.InsertText(caret_, blanks, kUndoUser);
    if (done) end = Doc().Buffer().LastChange().end;
  }
  EditDone(end);
}

void CMyEditView::PreviousTabStop() {
  const Selection& sel = Doc().Sel();
  if ((sel.IsStream() && sel.start.line != sel.end.line) || (sel.IsColumn() && sel.firstLine != sel.lastLine)) {
    // A selection over several lines is unindented after the method's own editable check.
    if (!Doc().Buffer().CheckEditable()) IndentCommand(false, true);
    return;
  }
  const std::int64_t tab = std::max(Layout().TabWidth(), 1);
  // Otherwise only the caret moves, back to the previous tab stop in pixels. With a 32-pixel tab,
  // x 70 goes to 64, x 64 to 32 and x 10 to 0.
  std::int64_t x = desiredX_ / tab * tab;
  if (x == desiredX_) x -= tab;
  desiredX_ = std::max<std::int64_t>(x, 0);
  SetCaretRow(caretRow_, VirtualSpaceOn());
}

void CMyEditView::IndentCommand(bool increase, bool fromTabKey) {
  const Selection& sel = Doc().Sel();
  // The lines come from CommandLines, so an end at column 0 of a line leaves that line out.
  auto [first, last] = CommandLines();
  // A selection that starts at the end of its first line leaves that line alone.
  if (sel.IsStream() && first < last && sel.start.column >= Doc().Buffer().LineLength(first)) ++first;
  IndentLines(first, last, increase, fromTabKey);
}

void CMyEditView::IndentLines(std::int32_t first, std::int32_t last, bool increase, bool fromTabKey) {
  TextBuffer& b = Doc().Buffer();
  EditOps& ops = Doc().Edits();
  const bool hadSelection = !Doc().Sel().Empty();
  // The Tab keys step by the tab size unless tabIndent is set. The menu commands always step by
  // the indent size.
  const std::int32_t step = fromTabKey && !Doc().typeValues.tabIndent ? Layout().TabSize() : IndentSize();
  std::int32_t caretShift = 0;
  {
    StepGroup group(ops);
    RowBatch batch(ops);
    for (std::int32_t line = first; line <= last; ++line) {
      const std::u16string_view text = b.LineView(line);
      // Empty lines are never indented.
      if (text.empty()) continue;
      const std::int32_t c = b.LeadingWidth(line, true);
      // Unindenting leaves a line with no leading width unchanged. The new width is never below 0.
      if (!increase && c == 0) continue;
      const std::int32_t lead = LeadingBlankUnits(text);
      const std::u16string blanks = Blanks(increase ? c + step : std::max(0, c - step), 0);
      // A line whose blanks already match the result is skipped, so the undo group holds no empty
      // steps.
      if (text.substr(0, std::size_t(lead)) == blanks) continue;
      const bool done = lead > 0 ? (blanks.empty() ? ops.DeleteRange(TextPos{line, 0}, TextPos{line, lead}, kUndoUser)
                                                   : ops.ReplaceRange(TextPos{line, 0}, TextPos{line, lead}, blanks, kUndoUser))
                                 : ops.InsertText(TextPos{line, 0}, blanks, kUndoUser);
      // Records how far the caret's line moved, as the change in its count of blank units.
      if (done && line == caret_.line) caretShift = std::int32_t(blanks.size()) - lead;
    }
  }
  if (hadSelection) {
    // The new selection covers whole lines: it ends at the start of the next line, or at the end
    // of the last line when that is the document's last.
    const TextPos end = last + 1 < b.LineCount() ? TextPos{last + 1, 0} : TextPos{last, b.LineLength(last)};
    Doc().Sel().SetStream(TextPos{first, 0}, end);
    session_.InvalidateViews();
    SetCaretPos(end);
  } else {
    // The caret moves with its line's indent, clamped at column 0.
    SetCaretPos(TextPos{caret_.line, std::max(0, caret_.column + caretShift)});
  }
}

// ---------------------------------------------------------------- deleting

void CMyEditView::BackspaceKey() {
  if (!Doc().Sel().Empty()) {
    EditDone(ReplaceSelection(u""));
    return;
  }
  // At the document's start with no virtual space there is nothing to delete. With virtual space,
  // FillVirtualSpace first makes real blanks to delete.
  if (caret_ == TextPos{0, 0} && virtualCols_ == 0) return;
  FillVirtualSpace();
  TextBuffer& b = Doc().Buffer();
  const std::u16string_view text = b.LineView(caret_.line);
  TextPos at = caret_;
  if (caret_.column > 0) {
    // Deletes all units of the character before the caret, as UnitsBefore counts them.
    const TextPos from{caret_.line, caret_.column - UnitsBefore(text, caret_.column)};
    if (Doc().Edits().DeleteRange(from, caret_, kUndoUser)) at = from;
  } else if (Doc().Edits().Backspace(caret_, kUndoUser)) {
    at = b.LastChange().end;
  }
  EditDone(at);
}

void CMyEditView::DeleteKey() {
  if (!Doc().Sel().Empty()) {
    EditDone(ReplaceSelection(u""));
    return;
  }
  FillVirtualSpace();
  const std::u16string_view text = Doc().Buffer().LineView(caret_.line);
  // Inside the line, the character at the caret is deleted. Past the end, DeleteChar works at the
  // caret. Either way the caret stays at the same position.
  if (caret_.column < std::int32_t(text.size()))
    Doc().Edits().DeleteRange(caret_, TextPos{caret_.line, caret_.column + UnitsAt(text, caret_.column)}, kUndoUser);
  else
    Doc().Edits().DeleteChar(caret_, kUndoUser);
  EditDone(caret_);
}

void CMyEditView::DeleteRangeOrKey(TextPos from, TextPos to) {
  // An empty or inverted range falls back to Delete, so a word command at a line's end still acts.
  if (!(from < to)) {
    DeleteKey();
    return;
  }
  if (Doc().Edits().DeleteRange(from, to, kUndoUser)) EditDone(from);
}

void CMyEditView::DeleteLines() {
  TextBuffer& b = Doc().Buffer();
  const auto [first, last] = CommandLines();
  // The deletion includes the break after the last line. When the last line is the document's
  // last, the break before the first line stays, which leaves an empty line.
  const TextPos end = last + 1 < b.LineCount() ? TextPos{last + 1, 0} : TextPos{last, b.LineLength(last)};
  Doc().Edits().DeleteRange(TextPos{first, 0}, end, kUndoUser);
  EditDone(TextPos{first, 0});
}

// ---------------------------------------------------------------- case, transpose, duplicate

void CMyEditView::CaseCommand(CommandId id) {
  TextBuffer& b = Doc().Buffer();
  EditOps& ops = Doc().Edits();
  Selection& sel = Doc().Sel();
  const std::u16string_view delimiters = WordDelimiters();
  const CaseChange change = id == cmd::kUpperCase ? CaseChange::Upper
                            : id == cmd::kLowerCase ? CaseChange::Lower
                                                    : CaseChange::Invert;
  // Reads the range as text with PC breaks and transforms it. The result is written back only when
  // it differs, so already-converted text adds no undo step.
  auto convert = [&](TextPos from, TextPos to) {
    const std::u16string old = b.GetTextString(from, to, LineStyle::Pc, WrapPoints::Joined);
    const std::u16string next = id == cmd::kCapitalize ? Capitalize(old, delimiters) : ChangeCase(old, change);
    if (next != old) ops.ReplaceRange(from, to, next, kUndoUser);
  };
  const TextPos caret = caret_;
  // Capitalize without a column selection works on the stream selection, or on the word at the
  // caret, whose start may be moved back below.
  if (id == cmd::kCapitalize && !sel.IsColumn()) {
    const bool hadSelection = sel.IsStream();
    TextPos start = caret_, end = caret_;
    const bool forward = sel.forward;
    if (hadSelection) {
      start = sel.start;
      end = sel.end;
    } else {
      const UnitRange w = WordBounds(b.LineView(caret_.line), caret_.column, delimiters);
      start.column = w.start;
      end.column = w.end;
    }
    // The selection starts at the start of its word.
    const std::u16string_view first = b.LineView(start.line);
    if (start.column < std::int32_t(first.size()) && IsWordUnit(first[std::size_t(start.column)], delimiters))
      start.column = WordBounds(first, start.column, delimiters).start;
    if (!(start < end)) return;
    convert(start, end);
    if (hadSelection) {
      // A previous selection is restored over the converted range, in its original direction.
      sel.SetStream(forward ? start : end, forward ? end : start);
      session_.InvalidateViews();
    }
    // The caret goes back to where it was before the command.
    SetCaretPos(caret);
    return;
  }
  if (sel.IsStream()) {
    convert(sel.start, sel.end);
    session_.InvalidateViews();
  } else if (sel.IsColumn()) {
    // The rows of a column selection are converted as one undo group.
    StepGroup group(ops);
    RowBatch batch(ops);
    for (std::size_t i = 0; i < sel.ranges.size(); ++i) {
      const std::int32_t line = sel.firstLine + std::int32_t(i);
      const ColumnRange r = sel.ranges[i];
      if (r.start < r.end) convert(TextPos{line, r.start}, TextPos{line, r.end});
    }
    session_.InvalidateViews();
  } else {
    const std::u16string_view text = b.LineView(caret_.line);
    // With no selection, only the character at the caret is converted, and nothing happens at or
    // past the line's end.
    if (caret_.column >= std::int32_t(text.size())) return;
    convert(caret_, TextPos{caret_.line, caret_.column + UnitsAt(text, caret_.column)});
  }
  SetCaretPos(caret);
}

void CMyEditView::Transpose() {
  const std::u16string_view text = Doc().Buffer().LineView(caret_.line);
  const std::int32_t c = caret_.column;
  // Refused with a selection, in virtual space, and at the start or end of a line, where there is
  // no character on one side.
  if (!Doc().Sel().Empty() || virtualCols_ > 0 || c <= 0 || c >= std::int32_t(text.size())) {
    Beep();
    return;
  }
  const std::int32_t before = UnitsBefore(text, c), after = UnitsAt(text, c);
  // The character after the caret is moved in front of the one before it, and the caret ends after
  // both. So "ab|c" becomes "acb|".
  if (Doc().Edits().MoveText(caret_, TextPos{caret_.line, c + after}, TextPos{caret_.line, c - before}, kUndoUser))
    EditDone(TextPos{caret_.line, c + after});
}

void CMyEditView::DuplicateLines() {
  TextBuffer& b = Doc().Buffer();
  const auto [first, last] = CommandLines();
  const TextPos caret = caret_;
  const TextPos end{last, b.LineLength(last)};
  // The command lines are joined with CR LF, and a leading break puts the copy on new lines after
  // the last line's end.
  const std::u16string block = std::u16string(kCrLf) + b.GetTextString(TextPos{first, 0}, end, LineStyle::Pc, WrapPoints::Joined);
  Doc().Edits().InsertText(end, block, kUndoUser);
  // The caret stays on the original lines.
  EditDone(caret);
}

void CMyEditView::DuplicateChar() {
  // The first row has no row above to copy from.
  if (caretRow_ == 0) {
    Beep();
    return;
  }
  const DocumentLayout& layout = Layout();
  TextBuffer& b = Doc().Buffer();
  const RowEntry above = layout.Row(caretRow_ - 1);
  const std::u16string_view text = b.LineView(above.line);
  const std::int32_t n = std::int32_t(text.size());
  // The caret's pixel x in the document: its client x plus the horizontal scroll in pixels.
  const std::int64_t x = caretX_ + hScroll_ * AverageWidth();
  // The unit of the row above whose cell holds x.
  std::int64_t ux = layout.RowStartX(above);
  std::int32_t u = above.start;
  const std::int32_t end = std::min(above.start + above.count, n);
  // Steps through the row above by character advances until x falls inside one. When the row's
  // text ends first, u reaches end and the command beeps.
  while (u < end) {
    const std::int32_t adv = layout.Advance(text.data(), u, n, ux);
    if (x < ux + adv) break;
    ux += adv;
    u += std::max(UnitsAt(text, u), 1);
  }
  if (u >= end) {
    Beep();
    return;
  }
  std::u16string insert;
  if (caret_.column == 0 && virtualCols_ > 0) {
    // The indent of the line above up to x, padded with spaces, instead of
    // the blanks of virtual space.
    std::int32_t lead = above.start;
    std::int64_t leadX = layout.RowStartX(above);
    while (lead < u && IsBlankUnit(text[std::size_t(lead)])) leadX += layout.Advance(text.data(), lead++, n, leadX);
    insert.assign(text.substr(std::size_t(above.start), std::size_t(lead - above.start)));
    const std::int32_t space = std::max(AppEditorFont().Metrics().spaceWidth, 1);
    // Spaces make up the rest of the distance, rounding down. Example: indent ending at 16 with x
    // at 40 and 8-pixel spaces adds 3 spaces.
    insert.append(std::size_t(std::max<std::int64_t>(0, (x - leadX) / space)), u' ');
    // Cleared so FillVirtualSpace below adds nothing; the copied indent takes the place of the
    // virtual blanks.
    virtualCols_ = 0;
  }
  insert.append(text.substr(std::size_t(u), std::size_t(UnitsAt(text, u))));
  EditOps& ops = Doc().Edits();
  TextPos at = caret_;
  {
    // The filling and the insertion form one undo group.
    StepGroup group(ops);
    FillVirtualSpace();
    if (ops.InsertText(caret_, insert, kUndoUser)) at = b.LastChange().end;
  }
  EditDone(at);
}

// ---------------------------------------------------------------- lines

void CMyEditView::JoinLines() {
  TextBuffer& b = Doc().Buffer();
  std::int32_t first = caret_.line, last = caret_.line + 1;
  // With a selection, the command lines are joined, and a single-line selection beeps.
  if (!Doc().Sel().Empty()) {
    std::tie(first, last) = CommandLines();
  } else {
    // Without a selection, the caret's line is joined with the next. On the last line it beeps,
    // and with an empty next line it returns silently.
    if (last >= b.LineCount()) {
      Beep();
      return;
    }
    if (b.LineLength(last) == 0) return;
  }
  if (first >= last) {
    Beep();
    return;
  }
  std::vector<std::u16string_view> lines;
  for (std::int32_t l = first; l <= last; ++l) lines.push_back(b.LineView(l));
  const std::u16string joined = JoinLineTexts(lines);
  const TextPos start{first, 0};
  // The text JoinLineTexts makes replaces the whole range and is left selected, with the caret at
  // its end.
  if (!Doc().Edits().ReplaceRange(start, TextPos{last, b.LineLength(last)}, joined, kUndoUser)) return;
  const TextPos end = b.LastChange().end;
  Doc().Sel().SetStream(start, end);
  session_.InvalidateViews();
  SetCaretPos(end);
}

void CMyEditView::SplitLines() {
  DocumentLayout& layout = Layout();
  // Does nothing without word wrap, since there are no wrap points to turn into breaks.
  if (!layout.WordWrap()) return;
  TextBuffer& b = Doc().Buffer();
  EditOps& ops = Doc().Edits();
  const auto [first, last] = CommandLines();
  {
    StepGroup group(ops);
    // From the last line up, so that the rows of the lines above stay as they are.
    for (std::int32_t line = last; line >= first; --line) {
      std::vector<std::int32_t> starts;
      for (std::int64_t r = layout.LocateRow(TextPos{line, 0}).row; r < layout.RowCount(); ++r) {
        const RowEntry e = layout.Row(r);
        if (e.line != line) break;
        // Collects the start unit of each of the line's rows after the first: its wrap points.
        if (e.start > 0) starts.push_back(e.start);
      }
      if (starts.empty()) continue;
      const std::u16string_view text = b.LineView(line);
      // With auto indent on, every new line gets the width of the original line's indent.
      const std::u16string indent = layout.AutoIndent() ? Blanks(b.LeadingWidth(line, true), 0) : std::u16string();
      std::u16string out;
      std::int32_t from = 0;
      for (std::int32_t s : starts) {
        out.append(text.substr(std::size_t(from), std::size_t(s - from)));
        out += kCrLf;
        out += indent;
        from = s;
      }
      out.append(text.substr(std::size_t(from)));
      // Each line becomes one replace step, and the whole command forms one undo group.
      ops.ReplaceRange(TextPos{line, 0}, TextPos{line, std::int32_t(text.size())}, out, kUndoUser);
    }
  }
  EditDone(TextPos{first, 0});
}

void CMyEditView::MoveLines(bool up) {
  TextBuffer& b = Doc().Buffer();
  // Refuses a document whose editing is prevented with a message of its own, not a beep.
  if (b.EditingPrevented()) {
    UserInteraction().Message(ids::kReadOnlyDocument, Buttons::Ok, Icon::Information);
    return;
  }
  const auto [first, last] = CommandLines();
  // Nothing happens at the top or bottom of the document.
  if (up ? first == 0 : last + 1 >= b.LineCount()) return;
  const std::u16string block =
      b.GetTextString(TextPos{first, 0}, TextPos{last, b.LineLength(last)}, LineStyle::Pc, WrapPoints::Joined);
  const std::int32_t other = up ? first - 1 : last + 1;
  const std::u16string neighbour(b.LineView(other));
  // Moving up rewrites lines first-1..last as the block, CR LF and the line above. Moving down
  // rewrites first..last+1 as the line below, CR LF and the block.
  const std::u16string text = up ? block + std::u16string(kCrLf) + neighbour : neighbour + std::u16string(kCrLf) + block;
  const TextPos from{up ? first - 1 : first, 0};
  const std::int32_t endLine = up ? last : last + 1;
  if (!Doc().Edits().ReplaceRange(from, TextPos{endLine, b.LineLength(endLine)}, text, kUndoUser)) return;
  const std::int32_t shift = up ? -1 : 1;
  Selection& sel = Doc().Sel();
  if (sel.IsStream()) {
    const TextPos anchor = sel.AnchorEnd(), caretEnd = sel.CaretEnd();
    // The selection and the caret shift by one line and keep their columns.
    sel.SetStream(TextPos{anchor.line + shift, anchor.column}, TextPos{caretEnd.line + shift, caretEnd.column});
  } else if (sel.IsColumn()) {
    sel.firstLine += shift;
    sel.lastLine += shift;
  }
  session_.InvalidateViews();
  SetCaretPos(TextPos{caret_.line + shift, caret_.column});
}

void CMyEditView::LineComment(CommandId id) {
  std::u16string comment;
  const SyntaxDef* syntax = DocumentSyntax(Doc());
  // Uses the syntax's first line-comment string, or asks for one when there is none. An empty or
  // cancelled string ends the command.
  if (syntax && !syntax->lineComment[0].empty()) {
    comment = syntax->lineComment[0];
  } else if (EditDialogs* dialogs = AppEditDialogs()) {
    comment = dialogs->AskLineComment().value_or(std::u16string());
  }
  if (comment.empty()) return;
  TextBuffer& b = Doc().Buffer();
  EditOps& ops = Doc().Edits();
  const auto [first, last] = CommandLines();
  const bool hadSelection = !Doc().Sel().Empty();
  const std::int32_t length = std::int32_t(comment.size());
  std::int32_t caretColumn = caret_.column;
  {
    StepGroup group(ops);
    RowBatch batch(ops);
    for (std::int32_t line = first; line <= last; ++line) {
      const std::u16string_view text = b.LineView(line);
      const std::int32_t lead = LeadingBlankUnits(text);
      std::int32_t at = -1, delta = 0;
      // Comment at Start inserts at column 0 on every line, blank lines included.
      if (id == cmd::kCommentAtStart) {
        at = 0;
        delta = length;
      } else if (id == cmd::kCommentIndented) {
        // Comment Indented inserts after the leading blanks and skips blank lines.
        if (lead == std::int32_t(text.size())) continue;  // a blank line
        at = lead;
        delta = length;
      } else if (text.starts_with(comment)) {
        at = 0;
        delta = -length;
      } else if (text.substr(std::size_t(lead)).starts_with(comment)) {
        at = lead;
        delta = -length;
      }
      if (at < 0) continue;
      const bool done = delta > 0 ? ops.InsertText(TextPos{line, at}, comment, kUndoUser)
                                  : ops.DeleteRange(TextPos{line, at}, TextPos{line, at + length}, kUndoUser);
      // The caret moves with the text when the edit is at or before it, but never to the left of
      // the edit. Uncommenting "// x" with the caret at 1 puts it at 0.
      if (done && line == caret_.line && caret_.column >= at) caretColumn = std::max(at, caretColumn + delta);
    }
  }
  if (hadSelection) {
    // A selection afterwards covers the whole lines, as IndentLines does.
    const TextPos end = last + 1 < b.LineCount() ? TextPos{last + 1, 0} : TextPos{last, b.LineLength(last)};
    Doc().Sel().SetStream(TextPos{first, 0}, end);
    session_.InvalidateViews();
    SetCaretPos(end);
  } else {
    SetCaretPos(TextPos{caret_.line, caretColumn});
  }
}

void CMyEditView::DeleteTrailingSpaces() {
  TextBuffer& b = Doc().Buffer();
  EditOps& ops = Doc().Edits();
  const Selection& sel = Doc().Sel();
  // Without a selection, every line of the document is covered.
  std::int32_t first = 0, last = b.LineCount() - 1;
  if (sel.IsStream()) {
    // A stream selection keeps its end line even at column 0, unlike CommandLines.
    first = sel.start.line;
    last = sel.end.line;
  } else if (sel.IsColumn()) {
    first = sel.firstLine;
    last = sel.lastLine;
  }
  {
    StepGroup group(ops);
    RowBatch batch(ops);
    for (std::int32_t line = first; line <= last; ++line) {
      const std::u16string_view text = b.LineView(line);
      std::int32_t end = std::int32_t(text.size());
      while (end > 0 && IsBlankUnit(text[std::size_t(end - 1)])) --end;
      if (end < std::int32_t(text.size()))
        ops.DeleteRange(TextPos{line, end}, TextPos{line, std::int32_t(text.size())}, kUndoUser);
    }
  }
  EditDone(caret_);
}

void CMyEditView::FillLines() {
  EditDialogs* dialogs = AppEditDialogs();
  if (!dialogs) return;
  const std::optional<FillRequest> request = dialogs->AskFill();
  // A cancelled dialog or an empty fill string does nothing.
  if (!request || request->text.empty()) return;
  const std::u16string& fill = request->text;
  TextBuffer& b = Doc().Buffer();
  EditOps& ops = Doc().Edits();
  // A copy of the selection, so part reads the ranges as they were before any line was edited.
  const Selection sel = Doc().Sel();
  const auto [first, last] = CommandLines();
  // The selected part of each line: [start, end) in units.
  auto part = [&](std::int32_t line) -> UnitRange {
    const std::int32_t n = b.LineLength(line);
    if (sel.IsColumn()) {
      const ColumnRange& r = sel.ranges[std::size_t(line - sel.firstLine)];
      return r.start < r.end ? UnitRange{r.start, r.end} : UnitRange{n, n};
    }
    if (sel.IsStream())
      return UnitRange{line == sel.start.line ? sel.start.column : 0, line == sel.end.line ? sel.end.column : n};
    // With no selection the part is empty at the caret. Replace and Repeat skip that case anyway.
    return UnitRange{caret_.column, caret_.column};
  };
  {
    StepGroup group(ops);
    RowBatch batch(ops);
    for (std::int32_t line = first; line <= last; ++line) {
      const std::u16string_view text = b.LineView(line);
      switch (request->mode) {
        // Insert puts the string at the start of each command line. Remove strips one copy of it
        // from lines that begin with it.
        case FillRequest::Mode::Insert: ops.InsertText(TextPos{line, 0}, fill, kUndoUser); break;
        case FillRequest::Mode::Remove:
          if (text.starts_with(fill))
            ops.DeleteRange(TextPos{line, 0}, TextPos{line, std::int32_t(fill.size())}, kUndoUser);
          break;
        case FillRequest::Mode::Replace: {
          if (sel.Empty()) break;
          const UnitRange r = part(line);
          // Replace puts the string in place of each line's selected part.
          if (r.start < r.end) {
            ops.ReplaceRange(TextPos{line, r.start}, TextPos{line, r.end}, fill, kUndoUser);
          } else if (sel.IsColumn()) {
            // A line that ends left of the band: the copy goes at the band's edge.
            const ColumnRange& c = sel.ranges[std::size_t(line - sel.firstLine)];
            const std::int64_t width = Layout().DisplayColumn(TextPos{line, std::int32_t(text.size())});
            const std::u16string pad(std::size_t(std::max<std::int64_t>(0, c.start - width)), u' ');
            ops.InsertText(TextPos{line, std::int32_t(text.size())}, pad + fill, kUndoUser);
          }
          break;
        }
        case FillRequest::Mode::Repeat: {
          if (sel.Empty()) break;
          const UnitRange r = part(line);
          if (r.start >= r.end) break;
          std::u16string out;
          std::size_t k = 0;
          // Repeat overwrites each selected character with the next character of the fill,
          // wrapping round, and keeps CR and LF. The fill "-=" over "abcde" gives "-=-=-".
          for (std::int32_t i = r.start; i < r.end;) {
            const std::int32_t units = std::max(UnitsAt(text, i), 1);
            const char16_t u = text[std::size_t(i)];
            if (u == u'\r' || u == u'\n') {
              out.push_back(u);
            } else {
              const std::int32_t f = std::max(UnitsAt(fill, std::int32_t(k)), 1);
              out.append(fill.substr(k, std::size_t(f)));
              k += std::size_t(f);
              if (k >= fill.size()) k = 0;
            }
            i += units;
          }
          ops.ReplaceRange(TextPos{line, r.start}, TextPos{line, r.end}, out, kUndoUser);
          break;
        }
      }
    }
  }
  EditDone(caret_);
}

// ---------------------------------------------------------------- strings: dates, files, words

void CMyEditView::InsertString(std::u16string_view text) {
  // Puts a string in place of the selection, or at the caret after filling virtual space. The
  // whole edit forms one undo group.
  if (text.empty()) return;
  EditOps& ops = Doc().Edits();
  TextPos at = caret_;
  {
    StepGroup group(ops);
    if (!Doc().Sel().Empty()) {
      at = ReplaceSelection(text);
    } else {
      FillVirtualSpace();
      at = caret_;
      if (ops.InsertText(caret_, text, kUndoUser)) at = Doc().Buffer().LastChange().end;
    }
  }
  // The string is a step of its own: typing after it starts another.
  ops.CloseTypingStep(TypingStep::Closed, HistoryList::Undo);
  EditDone(at);
}

void CMyEditView::InsertDateTime(CommandId id) {
  DateKind kind = DateKind::Date;
  const std::u16string* format = &options_.dateFormat;
  // The Date command is the default, using the short date format.
  switch (id) {
    case cmd::kDateLong: kind = DateKind::DateLong, format = &options_.dateLongFormat; break;
    case cmd::kTime: kind = DateKind::Time, format = &options_.timeFormat; break;
    case cmd::kTimeLong: kind = DateKind::TimeLong, format = &options_.timeLongFormat; break;
    default: break;
  }
  InsertString(DateCommandText(kind, *format, CurrentPlatform().clock->Now(), TimeLocaleName()));
}

void CMyEditView::EditDateFormats() {
  EditDialogs* dialogs = AppEditDialogs();
  if (!dialogs) return;
  // The current formats go into the dialog. Accepted formats are stored in the global options and
  // written as option texts under the four names.
  DateFormats f{options_.dateFormat, options_.dateLongFormat, options_.timeFormat, options_.timeLongFormat};
  if (!dialogs->EditDateFormats(f)) return;
  GlobalOptions& o = AppOptions();
  o.dateFormat = f.date;
  o.dateLongFormat = f.dateLong;
  o.timeFormat = f.time;
  o.timeLongFormat = f.timeLong;
  WriteOptionText(u"Date", f.date);
  WriteOptionText(u"Date Long", f.dateLong);
  WriteOptionText(u"Time", f.time);
  WriteOptionText(u"Time Long", f.timeLong);
}

void CMyEditView::StartLogEntry() {
  TextBuffer& b = Doc().Buffer();
  SetCaretPos(b.EndPos());
  const LocalTime now = CurrentPlatform().clock->Now();
  const std::string locale = TimeLocaleName();
  // Jumps to the document's end and appends a break, the time, a space, the date and a break. The
  // caret ends on the new empty line.
  const std::u16string text = std::u16string(kCrLf) + DateCommandText(DateKind::Time, options_.timeFormat, now, locale) +
                              u" " + DateCommandText(DateKind::Date, options_.dateFormat, now, locale) +
                              std::u16string(kCrLf);
  if (Doc().Edits().InsertText(caret_, text, kUndoUser)) EditDone(b.LastChange().end);
}

void CMyEditView::ShowCharacterCode() {
  const std::u16string_view text = Doc().Buffer().LineView(caret_.line);
  // Refused past the line's end or in virtual space, where no character is under the caret.
  if (caret_.column >= std::int32_t(text.size()) || virtualCols_ > 0) {
    Beep();
    return;
  }
  char32_t c = text[std::size_t(caret_.column)];
  // A two-unit character is combined into its code point: D83D DE00 gives 0x1F600.
  if (UnitsAt(text, caret_.column) == 2)
    c = 0x10000 + ((c - 0xD800) << 10) + (char32_t(text[std::size_t(caret_.column + 1)]) - 0xDC00);
  UserInteraction().Message(ids::kCharacterCodeMessage, CharacterCodeText(c, Doc().encoding), Buttons::Ok,
                            Icon::Information);
}

void CMyEditView::InsertFile() {
  EditDialogs* dialogs = AppEditDialogs();
  if (!dialogs) return;
  const std::optional<std::string> path = dialogs->AskInsertFile();
  if (!path) return;
  // The dialog's path is read with kMaxLoadBytes as the limit. A failed read ends the command
  // silently.
  const std::optional<std::u16string> text = ReadInsertedFile(*path, kMaxLoadBytes);
  if (!text) return;
  EditDone(caret_);  // inserted at the caret, not over the selection
  InsertString(*text);
}

TextRange CMyEditView::WordAtCaret() const {
  const std::u16string_view delimiters = WordDelimiters();
  const std::u16string_view line = session_.Doc().Buffer().LineView(caret_.line);
  const std::int32_t n = std::int32_t(line.size());
  const std::int32_t c = caret_.column;
  UnitRange w = WordBounds(line, c, delimiters);
  // When the caret is not on a word unit but right after one, the word before it is taken. So at
  // the end of "foo" the word is "foo".
  if ((c >= n || !IsWordUnit(line[std::size_t(c)], delimiters)) && c > 0 && c <= n &&
      IsWordUnit(line[std::size_t(c - 1)], delimiters))
    w = WordBounds(line, c - 1, delimiters);
  return TextRange{TextPos{caret_.line, w.start}, TextPos{caret_.line, w.end}};
}

// The word before the caret replaced by the body of the cliptext item its
// title names (dialog 283 when several titles begin with it).
void CMyEditView::ExpandFromCliptext() {
  if (Doc().Buffer().CheckEditable() || !AppCliptextSource()) return;
  const TextRange word = WordAtCaret();
  const std::u16string_view line = Doc().Buffer().LineView(caret_.line);
  const std::int32_t start = word.start.column, end = word.end.column;
  const std::vector<CliptextEntry> items = AppCliptextSource()();
  // Without a word at the caret no title can match, and the command beeps.
  const std::vector<std::size_t> found =
      start < end ? MatchCliptextTitles(items, line.substr(std::size_t(start), std::size_t(end - start)))
                  : std::vector<std::size_t>();
  if (found.empty()) {
    Beep();
    return;
  }
  std::size_t chosen = found.front();
  if (found.size() > 1) {
    std::vector<std::u16string> titles;
    for (std::size_t i : found) titles.push_back(items[i].title);
    EditDialogs* dialogs = AppEditDialogs();
    const std::optional<std::size_t> pick = dialogs ? dialogs->ChooseWord(titles) : std::nullopt;
    // A cancelled or out-of-range pick leaves the text unchanged.
    if (!pick || *pick >= found.size()) return;
    chosen = found[*pick];
  }
  // The chosen body replaces the word at the caret through InsertTemplate.
  InsertTemplate(items[chosen].body, &word, 0, false);
}

// Collects every distinct longer word, in this document or in all open ones, that begins with the
// word at the caret, compared unit by unit through UpperUnit. A single find replaces the word, and
// several are offered in a list.
void CMyEditView::ExpandWord(bool allDocuments) {
  TextBuffer& b = Doc().Buffer();
  const std::u16string_view delimiters = WordDelimiters();
  const std::u16string_view line = b.LineView(caret_.line);
  const TextRange word = WordAtCaret();
  const UnitRange w{word.start.column, word.end.column};
  if (w.start >= w.end) return;
  // Any selection is cleared before the search, and the caret stays.
  EditDone(caret_);
  const std::u16string key(line.substr(std::size_t(w.start), std::size_t(w.end - w.start)));
  std::vector<std::u16string> found;
  // A key that starts with a non-word unit finds nothing and beeps.
  if (IsWordUnit(key.front(), delimiters)) {
    std::u16string upperKey;
    for (char16_t u : key) upperKey.push_back(UpperUnit(u));
    std::vector<CMyEditDoc*> docs{&Doc()};
    if (allDocuments && AppEditDialogs()) docs = AppEditDialogs()->OpenDocuments();
    const std::int32_t k = std::int32_t(key.size());
    for (CMyEditDoc* doc : docs) {
      const TextBuffer& buffer = doc->Buffer();
      for (std::int32_t l = 0; l < buffer.LineCount(); ++l) {
        const std::u16string_view text = buffer.LineView(l);
        const std::int32_t len = std::int32_t(text.size());
        // A candidate must start a word and have at least one more word unit after the prefix, so
        // the key itself is never offered. With the key "pri", "print" is found, but not "pri"
        // alone or "sprint".
        for (std::int32_t p = 0; p + k < len; ++p) {
          if (p > 0 && IsWordUnit(text[std::size_t(p - 1)], delimiters)) continue;
          if (!IsWordUnit(text[std::size_t(p + k)], delimiters)) continue;
          bool same = true;
          for (std::int32_t i = 0; i < k && same; ++i) same = UpperUnit(text[std::size_t(p + i)]) == upperKey[std::size_t(i)];
          if (!same) continue;
          std::int32_t q = p + k;
          while (q < len && IsWordUnit(text[std::size_t(q)], delimiters)) ++q;
          std::u16string candidate(text.substr(std::size_t(p), std::size_t(q - p)));
          if (std::find(found.begin(), found.end(), candidate) == found.end()) found.push_back(std::move(candidate));
          // Skips to the end of the word just examined.
          p = q - 1;
        }
      }
    }
  }
  if (found.empty()) {
    Beep();
    return;
  }
  std::size_t chosen = 0;
  if (found.size() > 1) {
    EditDialogs* dialogs = AppEditDialogs();
    const std::optional<std::size_t> pick = dialogs ? dialogs->ChooseWord(found) : std::nullopt;
    if (!pick || *pick >= found.size()) return;
    chosen = *pick;
  }
  EditOps& ops = Doc().Edits();
  // Closes the typing step so the expansion is undone on its own.
  ops.CloseTypingStep(TypingStep::Closed, HistoryList::Undo);
  if (ops.ReplaceRange(TextPos{caret_.line, w.start}, TextPos{caret_.line, w.end}, found[chosen], kUndoUser))
    EditDone(b.LastChange().end);
}

// ---------------------------------------------------------------- undo, tab settings

void CMyEditView::UndoRedo(bool undo) {
  // The selection is cleared first. After a successful undo or redo, the caret goes to the end of
  // the last change.
  EditDone(caret_);
  EditOps& ops = Doc().Edits();
  if (undo ? ops.Undo() : ops.Redo()) SetCaretPos(Doc().Buffer().LastChange().end);
}

void CMyEditView::TabSettingsDialog() {
  EditDialogs* dialogs = AppEditDialogs();
  if (!dialogs) return;
  DocumentTypeValues& v = Doc().typeValues;
  DocumentLayout& layout = Layout();
  TabSettings s;
  s.tabSize = layout.TabSize();
  s.indentSize = IndentSize();
  s.useSpaces = v.insertSpace;
  s.tabIndent = v.tabIndent;
  s.autoIndent = layout.AutoIndent();
  s.indentOpen = v.indentOpen;
  s.indentClose = v.indentClose;
  s.endOfStatement = v.endOfStatement;
  if (!dialogs->EditTabSettings(s)) return;
  // The dialog's values are clamped to the tab-size limits before anything is stored.
  s.tabSize = std::clamp(s.tabSize, kMinTabSize, kMaxTabSize);
  s.indentSize = std::clamp(s.indentSize, kMinTabSize, kMaxTabSize);
  // rewrap must be decided before the layout changes: a different tab size, auto indent or indent
  // size.
  const bool rewrap = s.tabSize != layout.TabSize() || s.autoIndent != layout.AutoIndent() || s.indentSize != IndentSize();
  v.tabWidth = s.tabSize;
  v.indentWidth = s.indentSize;
  v.insertSpace = s.useSpaces;
  v.tabIndent = s.tabIndent;
  v.autoIndent = s.autoIndent;
  v.indentOpen = s.indentOpen;
  v.indentClose = s.indentClose;
  v.endOfStatement = s.endOfStatement;
  // tabChanged is taken before SetTabSize. When only auto indent or the indent size changed, a
  // wrapped layout is rebuilt on the next line.
  const bool tabChanged = s.tabSize != layout.TabSize();
  layout.SetAutoIndent(s.autoIndent);
  layout.SetTabSize(s.tabSize);  // rebuilds a wrapped document
  if (rewrap && !tabChanged && layout.WordWrap()) layout.RebuildRows();
  // Every view sets its caret again at its own position, so carets match the rebuilt rows.
  for (CMyEditView* view : session_.Views()) view->SetCaretPos(view->CaretPos());
  session_.InvalidateViews();
}

}  // namespace kastrell
