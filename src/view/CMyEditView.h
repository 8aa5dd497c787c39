// An editor pane: one view of a document inside a child window (one per
// splitter pane). It keeps the caret, the scroll position and the margins of
// its window, maps between text positions and pixels through the document's
// layout, paints through ViewPainter, and turns the window's events (size,
// scroll bars, wheel, mouse, keys as virtual-key codes, timers, focus) into
// caret moves and scrolling. The selection belongs to the document.
//
// Nothing is drawn outside OnPaint: a caret move or a highlight change only
// invalidates the cells that change.
#pragma once
#include "platform/CommandId.h"
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/CommandTarget.h"
#include "app/Dispatcher.h"
#include "platform/Clipboard.h"
#include "platform/WindowHost.h"
#include "text/TextPos.h"
#include "view/BraceMatch.h"
#include "view/UrlScanner.h"
#include "view/DocumentLayout.h"
#include "view/ViewPainter.h"

namespace kastrell {

enum class AlignKind;
class ColumnMeasure;

class DocumentSession;
class Canvas;
class CMyEditDoc;
struct GlobalOptions;
struct RulerGeometry;

// Key modifiers as the events carry them.
struct KeyMods {
  bool shift = false, ctrl = false, alt = false;
};

// Windows virtual-key codes: key-binding files and recordings store them.
namespace vk {
inline constexpr int kBack = 0x08, kTab = 0x09, kReturn = 0x0D, kEscape = 0x1B, kSpace = 0x20;
inline constexpr int kPrior = 0x21, kNext = 0x22, kEnd = 0x23, kHome = 0x24;
inline constexpr int kLeft = 0x25, kUp = 0x26, kRight = 0x27, kDown = 0x28;
inline constexpr int kInsert = 0x2D, kDelete = 0x2E;
inline constexpr int kF1 = 0x70;
}  // namespace vk

// Caret-move commands by id (Shift forms extend the selection).
namespace cmd {
inline constexpr CommandId kLeft{32946}, kShiftLeft{32948}, kRight{32947}, kShiftRight{32949};
inline constexpr CommandId kWordLeft{32968}, kShiftWordLeft{32970}, kWordRight{32969}, kShiftWordRight{32971};
inline constexpr CommandId kUp{32955}, kShiftUp{32957}, kDown{32954}, kShiftDown{32956};
inline constexpr CommandId kScrollUp{33076}, kScrollDown{33075};
inline constexpr CommandId kPageUp{32962}, kShiftPageUp{32964}, kPageDown{32963}, kShiftPageDown{32965};
inline constexpr CommandId kScreenTop{32967}, kShiftScreenTop{32974}, kScreenBottom{32966}, kShiftScreenBottom{32973};
inline constexpr CommandId kHome{32961}, kShiftHome{32959}, kEnd{32960}, kShiftEnd{32958};
inline constexpr CommandId kDocStart{32952}, kShiftDocStart{32953}, kDocEnd{32950}, kShiftDocEnd{32951};
inline constexpr CommandId kWordWrap{12794};
inline constexpr CommandId kGoToLine{32818}, kGoToColumn{33359};
inline constexpr CommandId kToggleMark{32907}, kNextMark{32908}, kPreviousMark{32909}, kClearMarks{32911};
inline constexpr CommandId kMatchBracket{32934}, kSelectBracket{33259}, kMatchTag{33371}, kSelectTag{33372};
inline constexpr CommandId kNextColumnMarker{33244}, kPreviousColumnMarker{33245};
inline constexpr CommandId kGoToUrl{33132}, kOpenSelectedFiles{33322};
}  // namespace cmd

// Timer ids of a pane.
inline constexpr std::int32_t kTimerScrollDown = 101, kTimerScrollUp = 102, kTimerRewrap = 103, kTimerBraces = 104;

// The splitter the pane sits in: panes of one row scroll together
// vertically, panes of one column horizontally; only the active pane shows
// the selection.
class PaneGroup {
 public:
  virtual ~PaneGroup() = default;
  virtual void PaneScrolled(class CMyEditView& from, bool vertical, bool horizontal) = 0;
  virtual bool IsActivePane(const class CMyEditView& view) const = 0;
  virtual void SetActivePane(class CMyEditView& view) = 0;
};

// What a pane asks of the program around it: the small dialogs of its
// commands, the status bar's message, opening files and links. Every call
// defaults to nothing (tests and the command-line tool).
class ViewServices {
 public:
  virtual ~ViewServices() = default;
  // A number dialog (Go to line, Go to column): title string, prompt text,
  // the accepted range and the preset; none when cancelled.
  virtual std::optional<std::int64_t> AskNumber(std::uint32_t /*titleId*/, const std::string& /*prompt*/,
                                                std::int64_t /*minimum*/, std::int64_t /*maximum*/,
                                                std::int64_t /*preset*/) {
    return std::nullopt;
  }
  // A text in the status bar's message pane; empty: its idle message.
  virtual void StatusMessage(const std::string& /*text*/) {}
  // Opens a file by name as the File > Open command would.
  virtual void OpenFile(const std::string& /*path*/) {}
  // Opens a link with the desktop's handler; false when it could not start.
  virtual bool OpenUrl(const std::string& /*url*/) { return false; }
};

// Who hears of a pane's caret and selection (the status bar, the ruler of
// other subsystems).
class ViewObserver {
 public:
  virtual ~ViewObserver() = default;
  virtual void CaretMoved(class CMyEditView&) {}
  virtual void ViewFocused(class CMyEditView&) {}
};

class CMyEditView final : public LayoutClient, public DocWatcher, public CommandTarget, public TypingTarget {
 public:
  CMyEditView(DocumentSession& session, WindowHost& host, const GlobalOptions& options);
  ~CMyEditView() override;
  CMyEditView(const CMyEditView&) = delete;
  CMyEditView& operator=(const CMyEditView&) = delete;

  DocumentSession& Session() { return session_; }
  CMyEditDoc& Doc();
  DocumentLayout& Layout();
  const DocumentLayout& Layout() const;
  WindowHost& Host() { return host_; }
  void SetPaneGroup(PaneGroup* group, std::int32_t paneRow, std::int32_t paneColumn);
  void SetObserver(ViewObserver* o) { observer_ = o; }
  // Copies caret, virtual columns, desired x and scroll position of another
  // pane (a new splitter pane starts where the first one is).
  void CopyPlaceFrom(const CMyEditView& other);

  // ---- Window events
  void OnInitialUpdate();
  void OnSize(std::int32_t width, std::int32_t height);
  void OnPaint(Canvas& canvas, const PixelRect& update);
  void OnSetFocus();
  void OnKillFocus();
  void OnTimer(std::int32_t id);
  // Scroll bar actions (as the scroll bar reports them).
  enum class ScrollAction { LineUp, LineDown, PageUp, PageDown, Track, Top, Bottom };
  void OnVScroll(ScrollAction action, std::int64_t trackPos = 0);
  void OnHScroll(ScrollAction action, std::int64_t trackPos = 0);
  // Wheel deltas in eighths of a degree (120 per notch); touchpad deltas add up.
  void OnWheel(std::int32_t delta, bool horizontal, KeyMods mods);
  void OnLButtonDown(std::int32_t x, std::int32_t y, KeyMods mods);
  void OnMouseMove(std::int32_t x, std::int32_t y, KeyMods mods, bool leftDown);
  void OnLButtonUp(std::int32_t x, std::int32_t y, KeyMods mods);
  // A key press as a virtual-key code; true when the view used it.
  bool OnKeyDown(int virtualKey, KeyMods mods);
  // The system's wheel lines per notch (-1: a page) and characters per notch.
  void SetWheelSteps(std::int32_t lines, std::int32_t chars) {
    wheelLines_ = lines;
    wheelChars_ = std::max(chars, 1);
  }

  // ---- Commands
  // Runs a command of this pane by id; false when the id is not the view's.
  bool OnCommand(CommandId id) override;
  // The enabled and checked state of a command of the view; none when the id
  // is not the view's.
  std::optional<CommandState> UpdateCommand(CommandId id) const override;

  // ---- Caret movement and navigation (view/ViewNavigation.cpp)
  bool OnNavigationCommand(CommandId id);
  std::optional<CommandState> UpdateNavigationCommand(CommandId id) const;
  // 33008 (auto-completion on or off for the document) and 33275 (complete
  // the word before the caret).
  bool OnCompletionCommand(CommandId id);
  std::optional<CommandState> UpdateCompletionCommand(CommandId id) const;
  void SetServices(ViewServices* s) { services_ = s; }
  // Go to line (1-based): the line centred, its text selected, the caret at its start.
  void GoToLine(std::int32_t line);
  // Go to column (1-based display column), into virtual space past the line's end.
  void GoToColumn(std::int64_t column);
  // The bookmark commands: toggle the caret line's mark, go to the next or
  // previous marked line (wrapping round).
  void ToggleBookmark();
  void NextBookmark(bool forward);
  void ClearBookmarks();
  // Jump to the matching bracket, or select from one bracket to the other.
  void MatchBracket(bool select);
  // Jump to the matching HTML tag, or select between the two tags.
  void MatchTag(bool select);
  // The next or previous column marker.
  void ColumnMarkerStop(bool next);
  // Selects the link at the caret and opens it.
  void GoToUrl();
  // Opens the file named by each line of the selection.
  void OpenSelectedFiles();
  // The last values of the Go to dialogs (-1 before the first use).
  std::int64_t LastGoToLine() const { return lastGoToLine_; }

  // ---- Code folding (view/ViewFolding.cpp): the document's fold commands
  // (on/off, all, one level), the ones at the caret and the gutter's boxes.
  bool OnFoldCommand(CommandId id);
  std::optional<CommandState> UpdateFoldCommand(CommandId id) const;
  // The header line whose fold box lies under client (x, y), or -1.
  std::int32_t FoldBoxAt(std::int32_t x, std::int32_t y) const;

  // ---- Editing commands (view/ViewEditing.cpp)
  bool OnEditCommand(CommandId id);
  std::optional<CommandState> UpdateEditCommand(CommandId id) const;
  // ---- Line transformations and the function list (view/ViewTransforms.cpp)
  bool OnTransformCommand(CommandId id);
  std::optional<CommandState> UpdateTransformCommand(CommandId id) const;
  // The caret to the start of a line, no selection (the function list's Go To).
  void GoToLineStart(std::int32_t line);
  // ---- Typing (TypingTarget): what the dispatcher hands a pane.
  // A text typed as one key (or an input method's commit string). A single
  // unit runs the rules of typing: Backspace, Tab and CR do what their keys
  // do, other control characters are ignored, "<" may close itself; shift and
  // super are the state of those keys (auto-completion is not offered with
  // super, nor after Shift+Space or Shift+Enter). A longer text (a character
  // beyond the basic plane, a composed text) is entered whole: one insert and
  // one undo step, replacing one character per character in overwrite mode.
  // Typing ends a keyboard column selection.
  bool TypeText(std::u16string_view text, TypedWith with) override;
  std::int32_t RecordingCode(std::u16string_view text) const override;
  // One typed character; as TypeText (for tests and callers without a key event).
  void OnChar(char16_t ch, KeyMods mods = {}, bool super = false);
  // Text entered as a whole, as typed (an input method's commit string): it
  // replaces the selection, or fills virtual space and is inserted at the
  // caret, or in overwrite mode replaces as many characters as it has.
  void EnterText(std::u16string_view text);
  void SetCompletion(class CompletionHook* completion) { completion_ = completion; }
  // The caret's width: 2 pixels in insert mode; in overwrite mode the width
  // of the character under it.
  std::int32_t CaretWidth() const;
  // The first window of a log document (".LOG"): the caret to the end, then
  // Enter, the time, a space, the date and Enter.
  void StartLogEntry();
  // Inserts the blanks of virtual space at the caret (MakeBlanks from the row end).
  void FillVirtualSpace();
  // Blanks filling `columns` columns from pixel x with the document's tab rules.
  std::u16string Blanks(std::int32_t columns, std::int64_t x) const;
  // The characters that end a word here: the syntax's set, else the option's.
  std::u16string_view WordDelimiters() const;

  // ---- Templates and auto-completion (view/ViewTemplate.cpp, view/AutoCompletion.cpp)
  // Inserts a template (html/Template.h) as one undo step: over `target`
  // when given (it wins over a selection), else around a stream selection
  // (with a marker) or over it, else at the caret after filling its virtual
  // space. Without a marker a target is followed by CR LF and the
  // indentation (newlineAfter) or by `trailing` (when not 0); with one the
  // caret (or the wrapped selection) ends between head and tail. Tabs become
  // blanks when the type inserts spaces. A read-only document beeps.
  void InsertTemplate(std::u16string_view text, const TextRange* target, char16_t trailing, bool newlineAfter);

  // The lines a line command works on: the selection's (the last one left
  // out when the selection ends at its column 0), else the caret's.
  std::pair<std::int32_t, std::int32_t> CommandLines() const;

 private:
  bool TypeChar(char16_t ch, KeyMods mods, bool super);
  // A template piece with its tabs turned into blanks, from `column` (display
  // columns) on; column is then where the piece ends.
  std::u16string TemplateBlanks(std::u16string_view text, std::int64_t& column) const;
  // Aligns the rows of a column selection within the band and selects them again.
  void AlignColumnBlock(AlignKind kind, const ColumnMeasure& measure);
  bool EditCommand(CommandId id);
  std::int32_t IndentSize() const;
  // Replaces the selection by text; the position after it.
  TextPos ReplaceSelection(std::u16string_view text);
  // After an edit: no selection, the caret at pos.
  void EditDone(TextPos pos);
  bool InCode(TextPos pos) const;
  bool StatementContinues(std::int32_t line, std::int32_t n) const;
  std::int32_t StatementStart(std::int32_t line) const;
  void EnterWithAutoIndent();
  void AutoUnindent(TextPos typed);
  void TabKey();
  void InsertTab();
  void PreviousTabStop();
  void IndentLines(std::int32_t first, std::int32_t last, bool increase, bool fromTabKey);
  void IndentCommand(bool increase, bool fromTabKey);
  void BackspaceKey();
  void DeleteKey();
  void DeleteRangeOrKey(TextPos from, TextPos to);
  void DeleteLines();
  void CaseCommand(CommandId id);
  void Transpose();
  void DuplicateLines();
  void DuplicateChar();
  void JoinLines();
  void SplitLines();
  void MoveLines(bool up);
  void LineComment(CommandId id);
  void DeleteTrailingSpaces();
  void FillLines();
  void InsertDateTime(CommandId id);
  void EditDateFormats();
  void ShowCharacterCode();
  void InsertFile();
  void ExpandWord(bool allDocuments);
  void ExpandFromCliptext();
  // The word at the caret or just before it, on the caret's line (empty: none).
  TextRange WordAtCaret() const;
  void TabSettingsDialog();
  void UndoRedo(bool undo);
  // Inserts a whole string (date, file, word) at the caret or over the
  // selection as one undo step.
  void InsertString(std::u16string_view text);

  class CompletionHook* completion_ = nullptr;

 public:

  // ---- Selection and clipboard (view/ViewSelection.cpp)
  bool OnSelectionCommand(CommandId id);
  std::optional<CommandState> UpdateSelectionCommand(CommandId id) const;
  // The mouse beyond the left button's press, move and release (above).
  void OnLButtonDblClk(std::int32_t x, std::int32_t y, KeyMods mods);
  // Middle click: the primary selection is pasted at the point.
  void OnMButtonDown(std::int32_t x, std::int32_t y);
  // A right press below the ruler: the caret goes there when nothing is selected.
  void OnRButtonDown(std::int32_t x, std::int32_t y);
  // The window lost the mouse (another window took it): the drag ends.
  void OnCaptureLost();
  void SetDoubleClickTime(std::int32_t ms) { doubleClickMs_ = ms; }
  // The context menu's commands (0: a separator) and where it opens: at the
  // point, or below the caret when the point is outside the text area (the
  // menu key).
  struct ContextMenuPlace {
    std::vector<CommandId> commands;
    std::int32_t x = 0, y = 0;
  };
  ContextMenuPlace ContextMenu(std::int32_t x, std::int32_t y) const;

  // The window system's part of selecting: the drag loop of drag and drop,
  // following the mouse without a button (keyboard column selection).
  enum class DropEffect { None, Copy, Move };
  class DragHost {
   public:
    virtual ~DragHost() = default;
    // Runs the drag of a text (LF breaks) to its end (a nested event loop);
    // what the target did with it.
    virtual DropEffect DoDragDrop(const ClipboardFill& text, bool columnBlock, bool allowMove) = 0;
    virtual void TrackMouse(bool /*on*/) {}
  };
  void SetDragHost(DragHost* host) { dragHost_ = host; }
  // A drag over the pane, as its target sees it.
  struct DropData {
    std::u16string_view text;               // any line breaks
    bool columnBlock = false;
    const CMyEditDoc* sourceDoc = nullptr;  // a drag from a pane of this program
    std::string file;                       // the first file of a file drop
    bool files = false;                     // a file drop (even when it carries text too)
  };
  // Whether a file drop is taken here (an image file on an editable page).
  bool TakesFileDrop(const std::string& file) const;
  DropEffect OnDragOver(std::int32_t x, std::int32_t y, KeyMods mods, const DropData& data);
  void OnDragLeave();
  DropEffect OnDrop(std::int32_t x, std::int32_t y, KeyMods mods, const DropData& data);
  // The drop caret's cell while a drag is over the pane.
  std::optional<PixelRect> DropCaretRect() const;

  // ---- Selection requests (the spell checker's too)
  // A stream selection from a to b (the caret at b); equal points select nothing.
  void SelectRange(TextPos a, TextPos b);
  // A column selection of the band between two client points, finished at once.
  void SelectColumnRange(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);
  // move -1: the caret to the selection's start, +1 to its end, 0 stays.
  void ClearSelection(int move = 0);
  // The selected text with CR LF breaks (column rows end with one each).
  std::u16string GetSelectedText() const;
  // Replaces the selection by text as one undo step (a column block when
  // asColumn and the selection is a column selection); the inserted text is
  // selected when `select`. False when the document cannot be edited.
  bool ReplaceSelection(std::u16string_view text, bool asColumn, bool select);
  // Inserts the rows of a CR LF text, row k at line + k from pixel x (from
  // the row origin), padding short lines and adding lines at the end; one
  // undo step. The caret goes after the last row.
  bool InsertColumnBlock(std::int32_t line, std::int64_t x, std::u16string_view text);
  // The band being made becomes a column selection (ranges per line).
  void FinishColumnSelection();
  bool KeyboardColumnSelection() const { return keyboardColumn_; }
  // The keys of a keyboard column selection that are no commands: Enter ends
  // it, Escape drops it; false for any other key.
  bool ColumnSelectionKey(int virtualKey, KeyMods mods);
  // A caret command during a keyboard column selection moves the band's
  // corner (with or without Shift); false for other commands.
  bool ColumnSelectionMove(CommandId id);

  // ---- Clipboard
  bool CopySelection(bool append);
  bool CutSelection(bool append);
  bool Paste(bool asColumn);
  // The clipboard changed while the child window monitors it: its text is
  // appended as a new line, unless this document put it there.
  void ClipboardChangedWhileMonitored(const void* origin);
  // The link (URL or e-mail address) at a position of its line.
  std::optional<LinkSpan> LinkAt(TextPos pos) const;

 private:
  enum DragMode : std::int32_t { kDragNone = 0, kDragChars = 1, kDragWords = 2, kDragLines = 4, kDragBand = 8 };
  struct BandPoint {
    std::int64_t x = 0, row = 0;  // x from the row origin, the horizontal scroll added back
  };
  std::int64_t AbsoluteCaretX() const;
  BandPoint PointOf(std::int32_t x, std::int32_t y);
  void StartBand(BandPoint anchor);
  void ExtendBand(BandPoint to);
  void ExtendDrag(std::int32_t x, std::int32_t y, KeyMods mods);
  void EndDrag(bool finish);
  void DragScrollTimer(std::int32_t id);
  // Where (x, y) falls: the unit under it, and whether it lies in the selection.
  bool InsideSelection(std::int32_t x, std::int32_t y) const;
  void SelectLineAt(std::int32_t line, bool extendFromAnchor);
  void SelectWordAt(TextPos pos);
  void StartDrag();
  void BeginEndSelection();
  void BeginEndColumnSelection();
  void StartKeyboardColumnSelection();
  void ExtendKeyboardBand(BandPoint to);
  void SelectionMade();
  bool DeleteSelection();
  // Inserts text at the caret after the blanks of its virtual space (one step).
  bool InsertAtCaret(std::u16string_view crlfText);
  // Inserts text at pixel x of a line, padding a short line with blanks first.
  TextPos InsertAtX(std::int32_t line, std::int64_t x, std::u16string_view text);
  bool PasteText(std::u16string_view crlfText, bool column);
  void MarkedLines(bool copy, bool remove);
  void CopyUrl();
  std::u16string BlanksFrom(std::int32_t columns, std::int64_t x) const;
  bool Editable() const;
  void SetDropCaret(std::optional<TextPos> pos, std::int64_t x);

  bool dragging_ = false;  // the left button is down over the text
  std::int32_t dragMode_ = kDragNone;
  TextPos dragAnchor_;
  TextPos wordAnchorStart_, wordAnchorEnd_;  // the first word or line of a word or line drag
  BandPoint bandAnchor_;
  bool keyboardColumn_ = false;
  bool dragPending_ = false;  // pressed inside the selection: a drag starts when the mouse moves
  std::int32_t pressX_ = 0, pressY_ = 0, lastMouseX_ = 0, lastMouseY_ = 0;
  KeyMods lastMods_;
  std::int64_t lastDoubleClickMs_ = -1;
  std::int32_t lastDoubleClickX_ = 0, lastDoubleClickY_ = 0;
  std::int32_t doubleClickMs_ = 500;
  std::optional<TextPos> selectionAnchor_;        // Begin/End selection
  std::optional<BandPoint> columnAnchor_;         // Begin/End column selection
  std::optional<TextPos> dropPos_;                // the drop caret
  std::int64_t dropX_ = 0;
  DragHost* dragHost_ = nullptr;
  std::optional<WindowCursor> cursor_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // the primary selection's offers hold it weakly

 public:

  // ---- Caret and mapping
  TextPos CaretPos() const { return caret_; }
  std::int32_t VirtualCols() const { return virtualCols_; }
  std::int64_t CaretRow() const { return caretRow_; }
  std::int64_t CaretX() const { return caretX_; }
  std::int64_t CaretY() const { return caretY_; }
  std::int64_t DesiredX() const { return desiredX_; }
  // Puts the caret at pos (clamped): preferPreviousRow shows a position at a
  // soft wrap at the end of the upper row; openFolds opens a fold hiding it.
  void SetCaretPos(TextPos pos, bool preferPreviousRow = false, bool openFolds = true);
  // The caret onto row, at desiredX; virtual space past the line's end when allowed.
  void SetCaretRow(std::int64_t row, bool allowVirtual);
  // A click at client (x, y): the caret goes to the nearest unit boundary.
  void HitTest(std::int32_t x, std::int32_t y, bool allowVirtual);
  // Scrolls the caret into view; true when something scrolled.
  bool EnsureCaretVisible();
  // Scrolls by whole columns and rows; false when nothing moved.
  bool ScrollBy(std::int64_t columns, std::int64_t rows);
  void UpdateScrollBars();
  // Recomputes the margins (line numbers, folds, gap) and the text area.
  void RecalcMargins(bool rewrap);
  // The caret move of a command id (with or without Shift).
  void MoveCaret(CommandId commandId);

  // ---- Geometry
  std::int64_t FirstRow() const { return firstRow_; }
  std::int64_t HScroll() const { return hScroll_; }
  std::int64_t MaxFirstRow() const { return maxFirstRow_; }
  std::int32_t TextLeft() const { return textLeft_; }
  std::int32_t GutterRight() const { return gutterRight_; }
  std::int32_t TextWidth() const { return textWidth_; }
  std::int32_t TextHeight() const { return textHeight_; }
  std::int32_t RulerHeight() const { return rulerHeight_; }
  std::int64_t VisibleRows() const;
  std::int64_t VisibleColumns() const;
  // Sets the first row without notifying the pane group (coupled scrolling).
  void ScrollToRow(std::int64_t row);
  void ScrollToColumn(std::int64_t column);
  // The painting frame of this pane as it stands (tests read it).
  PaintFrame MakeFrame() const;
  std::optional<BracePair> Braces() const { return braces_; }
  // The ruler's highlighted cell (the caret's display column + 1).
  std::int64_t RulerCell() const;

  // ---- LayoutClient
  void RowsWillChange() override;
  void RowsChanged() override;
  void MarginsChanged() override { RecalcMargins(true); }

  // ---- DocWatcher: repaint what an edit changed
  void TextChanged(CMyEditDoc& doc, const ChangeReport& report) override;
  void RepaintLine(TextBuffer& b, std::int32_t line) override;
  // Fold changes keep the line at the top of the window; a caret hidden by
  // a collapse goes to the fold's header.
  void FoldsWillChange(CMyEditDoc& doc) override;
  void FoldsChanged(CMyEditDoc& doc, const ChangeReport& report) override;

 private:
  bool WrapsAtWindow() const;
  bool VirtualSpaceOn() const;
  std::int32_t LineHeight() const;
  std::int32_t AverageWidth() const;
  // After every caret placement: scroll into view (unless not to scroll),
  // caret shape, highlights.
  void CaretPlaced(std::int64_t oldRow, std::int64_t oldCell, bool scroll = true);
  // Puts the caret `columns` space widths past the end of its line.
  void SetVirtualCols(std::int32_t columns);
  // Scrolls so that row is in the middle of the window.
  void CentreRow(std::int64_t row);
  void PlaceHostCaret();
  void RefreshBraces();
  void InvalidateRow(std::int64_t row);
  void InvalidateCaretCell(std::int64_t row);
  void InvalidateRulerCell(std::int64_t cell);
  RulerGeometry Ruler() const;
  void ScrollPage(std::int64_t direction, bool extend);
  // The next (previous) line that has rows, skipping the lines collapsed
  // folds hide; -1 when there is none.
  std::int32_t ShownLineAfter(std::int32_t line) const;
  std::int32_t ShownLineBefore(std::int32_t line) const;
  // 33338: collapses the fold around the caret; a header above the caret
  // takes the caret's place in the window.
  bool CollapseAtCaret();
  // The caret's row and pixels recomputed after the rows changed, without scrolling.
  void ReplaceCaret();
  // Extends the stream selection from its anchor to the caret (Shift moves),
  // or drops the selection and starts the move from its start or end.
  bool BeginMove(bool extend, bool towardsEnd, TextPos& anchor);
  void EndMove(bool extend, TextPos anchor);
  PixelRect TextArea() const;

  DocumentSession& session_;
  WindowHost& host_;
  const GlobalOptions& options_;
  ViewPainter painter_;
  PaneGroup* group_ = nullptr;
  ViewObserver* observer_ = nullptr;
  ViewServices* services_ = nullptr;
  std::int64_t lastGoToLine_ = -1, lastGoToColumn_ = -1;
  std::int32_t paneRow_ = 0, paneColumn_ = 0;

  std::int32_t clientWidth_ = 0, clientHeight_ = 0;
  std::int32_t rulerHeight_ = 0;
  std::int32_t gutterRight_ = 10, textLeft_ = 12;
  std::int32_t textWidth_ = 0, textHeight_ = 0;
  std::int64_t firstRow_ = 0, hScroll_ = 0;
  std::int64_t maxFirstRow_ = 0, maxHScroll_ = 0;

  TextPos caret_;
  std::int32_t virtualCols_ = 0;
  std::int64_t caretRow_ = 0;
  std::int64_t caretX_ = 0, caretY_ = 0, desiredX_ = 0;
  std::int64_t caretOffsetBeforeRebuild_ = 0;  // the caret's row less firstRow
  std::optional<TextPos> topBeforeFolds_;      // the first row's start before a fold command

  bool firstUpdateDone_ = false;
  bool focused_ = false;
  std::optional<BracePair> braces_;
  std::int32_t wheelAccumulated_ = 0, hWheelAccumulated_ = 0;
  std::int32_t wheelLines_ = 3, wheelChars_ = 1;
};

}  // namespace kastrell
