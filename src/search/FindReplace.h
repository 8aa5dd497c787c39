// The find and replace commands of the editor, without any window: what the
// Find and Replace dialogs request (find, replace, Replace All, Mark All),
// the repeat commands, the word-at-caret and function commands. A request
// works on the document, its selection (CMyEditDoc::Sel) and the caret
// position the view passes in; it selects a match it finds, moves the caret
// and says where the match is, so that the view only has to scroll to it.
// Messages go through the platform's boxes by number, the status bar and the
// keystroke recorder through SearchHooks.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "search/DocumentSearch.h"
#include "search/RegexProgram.h"
#include "search/SearchRecording.h"
#include "search/SearchSettings.h"
#include "text/TextPos.h"

namespace kastrell {

class CMyEditDoc;

// The function patterns of a document ("Function" and "Function2").
struct FunctionPatterns {
  std::u16string first;
  std::u16string second;
};

// What the commands need from the rest of the editor; the defaults suit a
// document on its own.
class SearchHooks {
 public:
  virtual ~SearchHooks() = default;
  // The units besides the blanks that end a word in doc: the delimiter set
  // of its file type's syntax; empty (only blanks) when it has none.
  virtual std::u16string WordDelimiters(const CMyEditDoc&) { return {}; }
  virtual FunctionPatterns DocumentFunctionPatterns(const CMyEditDoc&) { return {}; }
  // Shows a text in the status bar; an empty text clears it.
  virtual void ShowStatus(const std::string&) {}
  // The recorder while a keystroke recording runs, else null.
  virtual SearchRecorder* Recorder() { return nullptr; }
  // Shows how far a long search got and lets the user stop it; null: every
  // search runs to its end.
  virtual SearchProgress* Progress() { return nullptr; }
};

enum class SearchOutcome {
  Found,       // the match is selected (or, when empty, the caret is on it)
  NotFound,    // nothing matched; the not-found message was shown
  Done,        // Replace All or Mark All ran (replaced, marked)
  NoText,      // the find text is empty: nothing was done
  Refused,     // a read-only document (message 20064) or no selection (beep)
  Failed,      // the search was too complex (21980) or memory ran out
  Stopped,     // the user stopped the search; nothing changed
  OpenDialog,  // a repeat without a find text: the Find dialog should open
};

struct SearchReport {
  SearchOutcome outcome = SearchOutcome::NoText;
  DocMatch match;       // Found: where the match is
  bool wrapped = false;  // Found after going round the document's end
  std::int64_t replaced = 0;  // Replace: 1 when the selection was replaced; Replace All: the count
  int skippedReadOnly = 0;    // Replace All over all open documents
  std::int64_t markedLines = 0;  // Mark All: lines that hold a match
};

class FindReplace {
 public:
  FindReplace(SearchSettings& settings, SearchHooks& hooks) : settings_(settings), hooks_(hooks) {}

  // A find from a dialog (request 8): recorded as command 57636, then
  // searched in `direction`.
  SearchReport FindFromDialog(CMyEditDoc& doc, TextPos& caret, SearchDirection direction);
  // 12793 "查找下一个" and 32820 "查找上一个": the last search again; without a
  // find text the Find dialog opens instead.
  SearchReport RepeatSearch(CMyEditDoc& doc, TextPos& caret, SearchDirection direction);
  // 33093 / 33094: the selection when it lies on one line, else the word at
  // the caret, becomes the find text; the selection is collapsed and the
  // search goes from the end (start) of that text. With the regular
  // expression box checked the word is escaped, so that it is found as written.
  SearchReport FindWordAtCaret(CMyEditDoc& doc, TextPos& caret, SearchDirection direction);
  // 33396 / 33397: the document's first function pattern as a regular
  // expression, else its second; match case and wrap as set. The settings
  // are as before afterwards. Nothing found: the information beep.
  SearchReport FindFunction(CMyEditDoc& doc, TextPos& caret, SearchDirection direction);
  // Request 16: when the selection is a match of the find text (searched
  // afresh, so the captures are those of this match), it is replaced; then
  // the next match in `direction` is selected.
  SearchReport Replace(CMyEditDoc& doc, TextPos& caret, SearchDirection direction);
  // Request 32. openDocuments: every open document, for the scope
  // AllDocuments (read-only ones are skipped and counted). With
  // askToDisableUndo (Shift held) message 21656 asks whether to replace
  // without undo; then both undo lists of every changed document are
  // emptied, since no older step fits the new text. Each document changes in
  // one undo step; nothing changes when a search is too complex or the
  // pattern does not compile (message 20000 with the reason).
  SearchReport ReplaceAll(CMyEditDoc& doc, TextPos& caret, ReplaceScope scope, SearchDirection direction,
                          const std::vector<CMyEditDoc*>& openDocuments, bool askToDisableUndo);
  // "设置标记": marks every line that holds part of a match; a search that is
  // too complex marks nothing.
  SearchReport MarkAll(CMyEditDoc& doc);

  // The find text a dialog opens with: the selection, when it lies on one line.
  static std::optional<std::u16string> SelectionFindText(const CMyEditDoc& doc);

  // Forgets the match of the last search (its document is closing).
  void Forget(const CMyEditDoc& doc) {
    if (last_.doc == &doc) last_ = {};
  }

 private:
  struct LastMatch {
    const CMyEditDoc* doc = nullptr;
    DocMatch match;
    TextPos caret;
  };
  SearchReport Find(CMyEditDoc& doc, TextPos& caret, SearchDirection direction, bool messages);
  SearchReport FindFrom(CMyEditDoc& doc, TextPos& caret, TextPos start, SearchDirection direction, bool messages);
  // Where a search begins: after (before) the selection the last search
  // made, one unit on after an empty match it found, else at the caret.
  TextPos StartPoint(const CMyEditDoc& doc, TextPos caret, SearchDirection direction) const;
  void Select(CMyEditDoc& doc, TextPos& caret, const DocMatch& match);
  SearchQuery Query(const std::u16string& delimiters) const;
  // Message 20000; for a pattern that does not compile, with the reason.
  void ShowNotFound(SearchStatus status) const;

  SearchSettings& settings_;
  SearchHooks& hooks_;
  RegexProgram program_;
  LastMatch last_;
};

// Makes every line break of a text typed into a multi-line field CR LF: LF,
// a lone CR and the separators U+2028 and U+2029 that Qt's edits produce.
std::u16string NormalizeLineBreaks(std::u16string_view text);
// The text with a backslash before each character that a pattern treats
// specially, so that it matches itself.
std::u16string EscapeRegex(std::u16string_view text);

}  // namespace kastrell
