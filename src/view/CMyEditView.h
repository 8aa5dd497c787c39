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
#include <cstdint>
#include <optional>
#include <string>

#include "app/CommandTarget.h"
#include "platform/WindowHost.h"
#include "text/TextPos.h"
#include "view/BraceMatch.h"
#include "view/DocumentLayout.h"
#include "view/ViewPainter.h"

namespace kastrell {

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
inline constexpr int kLeft = 32946, kShiftLeft = 32948, kRight = 32947, kShiftRight = 32949;
inline constexpr int kWordLeft = 32968, kShiftWordLeft = 32970, kWordRight = 32969, kShiftWordRight = 32971;
inline constexpr int kUp = 32955, kShiftUp = 32957, kDown = 32954, kShiftDown = 32956;
inline constexpr int kScrollUp = 33076, kScrollDown = 33075;
inline constexpr int kPageUp = 32962, kShiftPageUp = 32964, kPageDown = 32963, kShiftPageDown = 32965;
inline constexpr int kScreenTop = 32967, kShiftScreenTop = 32974, kScreenBottom = 32966, kShiftScreenBottom = 32973;
inline constexpr int kHome = 32961, kShiftHome = 32959, kEnd = 32960, kShiftEnd = 32958;
inline constexpr int kDocStart = 32952, kShiftDocStart = 32953, kDocEnd = 32950, kShiftDocEnd = 32951;
inline constexpr int kWordWrap = 12794;
inline constexpr int kGoToLine = 32818, kGoToColumn = 33359;
inline constexpr int kToggleMark = 32907, kNextMark = 32908, kPreviousMark = 32909, kClearMarks = 32911;
inline constexpr int kMatchBracket = 32934, kSelectBracket = 33259, kMatchTag = 33371, kSelectTag = 33372;
inline constexpr int kNextColumnMarker = 33244, kPreviousColumnMarker = 33245;
inline constexpr int kGoToUrl = 33132, kOpenSelectedFiles = 33322;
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

class CMyEditView final : public LayoutClient, public DocWatcher, public CommandTarget {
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
  bool OnCommand(int id) override;
  // The enabled and checked state of a command of the view; none when the id
  // is not the view's.
  std::optional<CommandState> UpdateCommand(int id) const override;

  // ---- Caret movement and navigation (view/ViewNavigation.cpp)
  bool OnNavigationCommand(int id);
  std::optional<CommandState> UpdateNavigationCommand(int id) const;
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

  // ---- Editing commands (view/ViewEditing.cpp)
  bool OnEditCommand(int id);
  std::optional<CommandState> UpdateEditCommand(int id) const;

  // ---- Selection and clipboard (view/ViewSelection.cpp)
  bool OnSelectionCommand(int id);
  std::optional<CommandState> UpdateSelectionCommand(int id) const;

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
  void MoveCaret(int commandId);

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

 private:
  bool WrapsAtWindow() const;
  bool VirtualSpaceOn() const;
  std::int32_t LineHeight() const;
  std::int32_t AverageWidth() const;
  // After every caret placement: scroll into view, caret shape, highlights.
  void CaretPlaced(std::int64_t oldRow, std::int64_t oldCell);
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

  bool firstUpdateDone_ = false;
  bool focused_ = false;
  std::optional<BracePair> braces_;
  std::int32_t wheelAccumulated_ = 0, hWheelAccumulated_ = 0;
  std::int32_t wheelLines_ = 3, wheelChars_ = 1;
  bool dragging_ = false;  // the left button is down over the text
  TextPos dragAnchor_;
};

}  // namespace kastrell
