// Code folding of one document. Folds follow from indentation alone: a line
// heads a fold when the next non-blank line is indented deeper. The state
// lives in the lines' fold fields (0 none, -1 expanded header, n > 0 collapsed
// header hiding the next n lines) and hidden flags, and in the row table,
// which has no rows for hidden lines.
//
// While folding is on, the document's Folding takes part in its change
// fan-out (WatchOrder::Folding): it keeps the headers current after edits,
// after a whole-text replacement (a load, a reload: RebuildRows) and opens
// the folds edits must open. Whether a line is shown is its hidden flag, so an
// edit looks no fold up by walking lines; finding the header of a hidden line
// costs a search of the row table.
//
// Every change of folds goes to the parties as one FoldsChanged report per
// command (text unchanged, rows already current).
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/CommandId.h"
#include "text/ChangeReport.h"
#include "text/DocWatcher.h"

namespace kastrell {

class CMyEditDoc;
class TextBuffer;

// Command ids. The document's commands:
inline constexpr CommandId kCmdFolding{33332};  // folding on or off; checked while on
inline constexpr CommandId kCmdCollapseAll{33334};
inline constexpr CommandId kCmdExpandAll{33335};
inline constexpr CommandId kCmdCollapseOneLevel{33340};
inline constexpr CommandId kCmdExpandOneLevel{33341};
// The view's, at the caret line:
inline constexpr CommandId kCmdCollapseFold{33338};  // Ctrl+Num -
inline constexpr CommandId kCmdExpandFold{33339};    // Ctrl+Num +
inline constexpr CommandId kCmdToggleFold{33375};    // Ctrl+Num *

// The option a document takes its folding from when its file type is
// applied; the folding command writes it back (main settings file).
inline constexpr std::u16string_view kFoldingSection = u"Options";
inline constexpr std::u16string_view kFoldingKey = u"Folding";
inline constexpr int kFoldingDefault = 0;

inline constexpr std::int32_t kTopFoldLevel = 50;

class Folding final : public DocWatcher {
 public:
  explicit Folding(CMyEditDoc& doc);
  ~Folding() override;
  Folding(const Folding&) = delete;
  Folding& operator=(const Folding&) = delete;

  // ---- On and off
  bool Active() const { return active_; }
  // On: one row per line (the wrapped rows are kept), every header found.
  // Off: every fold expanded and every fold field cleared, so none is left
  // stale; without word wrap the row table goes. Either way one
  // FoldsChanged report (from line 0) lets the views lay out again.
  void SetActive(bool on);

  // ---- Headers and folds. Every function does nothing (false, -1) while
  // folding is off or for a line outside the text.
  // Re-evaluates lines first … last: a blank line is no header, a collapsed
  // header stays as it is, a hidden line is left alone; any other line heads
  // an expanded fold when the next non-blank line is indented deeper. True
  // when a line became a header or stopped being one. Reports nothing.
  bool UpdateFoldHeaders(std::int32_t first, std::int32_t last);
  // Every header looked at again: after the tab size changed (another file
  // type) or when the text was replaced other than by a load or a reload
  // (those send RebuildRows, which does the same).
  bool Refresh();
  // The fold level of the level commands (0 … 50; 50 when created).
  std::int32_t Level() const { return level_; }

  // The header of the collapsed fold that hides line, or -1 when it is shown.
  std::int32_t FoldHiding(std::int32_t line) const;

  // ---- Commands; each reports its change once.
  // Collapses the expanded fold headed by line: the block is the lines after
  // it indented deeper (blank lines inside do not end it; blank lines at its
  // end stay shown); folds inside are flattened. A header whose block is
  // empty stops being one. Expands a collapsed fold and restores the headers
  // inside. True when the fold changed.
  bool CollapseFold(std::int32_t line);
  bool ExpandFold(std::int32_t line);
  // The gutter's fold box: collapses an expanded header, expands a collapsed
  // one. The change report becomes (line, 0) … (line, column), repaint to
  // the end. True when a fold changed.
  bool ToggleFold(std::int32_t line, std::int32_t column);
  // Opens every fold that hides line (before the caret goes there: go to
  // line, bookmarks, bracket and tag jumps). True when one opened.
  bool RevealLine(std::int32_t line);
  // 33334 and 33335: the level becomes 0 (50); true when a fold changed.
  bool CollapseAll();
  bool ExpandAll();
  // 33340 and 33341: move the level down (up) to the next indentation at
  // which something folds (unfolds); at 0 or 50 the information beep when
  // nothing changed. True when a fold changed.
  bool CollapseOneLevel();
  bool ExpandOneLevel();

  // ---- The commands at the caret (33338, 33339, 33375), given the caret's
  // line. header is the line whose fold changed (-1 when none). When a
  // collapse closes a fold above the caret line, the view scrolls up by the
  // rows between the caret and the header, and puts the caret on the
  // header's row start.
  struct CaretFold {
    bool changed = false;
    std::int32_t header = -1;
  };
  CaretFold CollapseAt(std::int32_t caretLine);
  CaretFold ExpandAt(std::int32_t caretLine);
  CaretFold ToggleAt(std::int32_t caretLine);

  // Menu states of the commands above (ids from this header). 33332 is
  // checked while folding is on; the others are enabled only then.
  bool CommandEnabled(CommandId id) const;
  bool CommandChecked(CommandId id) const;

  // ---- DocWatcher (registered only while folding is on)
  bool UpdateFoldsAfterEdit(TextBuffer&, TextPos at, std::int32_t lastLine, bool linesChanged) override;
  void RebuildRows(TextBuffer&) override;
  std::optional<std::int32_t> FoldHiding(const TextBuffer&, std::int32_t line) override;
  std::optional<std::int32_t> ExpandFold(TextBuffer&, std::int32_t header) override;

 private:
  struct Indent {
    std::int64_t width = 0;  // columns, a tab to the next multiple of the tab size
    bool blank = true;       // empty or spaces and tabs only
  };
  TextBuffer& Buf() const;
  bool Valid(std::int32_t line) const;
  Indent IndentOf(std::int32_t line) const;
  bool Covers(std::int32_t header, std::int32_t line) const;
  // Re-evaluates one shown line whose next non-blank line is the first one
  // from `from` on (the lines between are blank).
  bool UpdateHeader(std::int32_t line, std::int32_t from);
  // The fold fields and hidden flags of a collapse or an expansion, without
  // the rows. Open returns the lines it showed.
  std::int32_t CloseLines(std::int32_t header);
  std::int32_t OpenLines(std::int32_t header);
  bool Collapse(std::int32_t header);
  bool Expand(std::int32_t header);
  // One collapse or expansion of header (-1: none) as a command, reported.
  CaretFold ChangeFold(std::int32_t header, bool collapse);
  bool RowsKept() const;
  // Applies level L from the top, adding the folds it changed to changed;
  // true when that counts as done (something changed, or L is 0 or 50).
  bool ApplyLevel(std::int32_t level, std::int32_t& changed);
  std::int32_t CollapseAllFolds();
  std::int32_t ExpandAllFolds();
  bool StepLevel(std::int32_t direction);
  void ClearAllFolds();
  // A command starts, notes the headers it changes, and finishes: the
  // out-of-memory message once when rows could not be made, and one
  // FoldsChanged report from the first changed header when a fold changed.
  void Begin();
  void Note(std::int32_t line);
  bool Finish(bool changed, TextPos end);

  CMyEditDoc& doc_;
  bool active_ = false;
  std::int32_t level_ = kTopFoldLevel;
  std::int32_t firstChanged_ = -1;  // the first header the running command changed
  bool outOfMemory_ = false;        // the running command could not make rows
  std::vector<RowEntry> scratch_;
  // A run of blank lines the edits have seen: lines top + 1 … bottom are
  // blank and top is not (-1: the run starts the text). Every edit that can
  // make a line blank or not is heard, so it stays true until an edit at or
  // above top.
  struct BlankRun {
    bool known = false;
    std::int32_t top = -1;
    std::int32_t bottom = -1;
  };
  BlankRun run_;
};

}  // namespace kastrell
