// The status bar's behaviour: which panes each status mode shows, their
// sample texts (which set their widths), the texts the documents push into
// them, the progress indicator in the message pane, the short highlighted
// messages that go back to the idle text after 3 seconds, and the commands
// a double click runs. It draws nothing: the front end's bar widget reads
// the panes and is told through StatusBarHost when to draw.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/CommandId.h"
#include "text/TextBuffer.h"
#include "text/TextPos.h"

namespace kastrell {

class CMyEditDoc;

// Set by the main window when a document window is activated or the last
// one closes.
enum class StatusMode : std::int32_t {
  Other = -1,   // another kind of window is active: the message pane only
  None = 0,     // no document window (or print preview): the message pane only
  Text = 1,     // a text document window: the nine panes below
  Browser = 2,  // a browser window: the message pane and the download pane
};

// The panes of StatusMode::Text, by index.
enum StatusPaneIndex : int {
  kPaneMessage = 0,
  kPaneLine = 1,
  kPaneColumn = 2,
  kPaneLineCount = 3,
  kPaneCharCode = 4,
  kPaneLineStyle = 5,
  kPaneEncoding = 6,
  kPaneInsert = 7,
  kPaneReadOnly = 8,
};
inline constexpr int kTextPaneCount = 9;

// The commands a double click on a pane of StatusMode::Text runs.
inline constexpr CommandId kCmdGoToLine{32818};          // "转到行(&L)..."
inline constexpr CommandId kCmdGoToColumn{33359};        // "转到列(&C)..."
inline constexpr CommandId kCmdCharacterCode{33360};     // "字符代码(&A)..."
inline constexpr CommandId kCmdFileFormat{33325};        // "更改文件类型(&C)..." (line separators)
inline constexpr CommandId kCmdChangeEncoding{33387};    // "更改文件编码(&C)..."
inline constexpr CommandId kCmdToggleInsert{32926};      // insert or overwrite
inline constexpr CommandId kCmdSetReadOnly{33085};       // "设为只读(&R)"

struct StatusPane {
  unsigned id = 0;        // the string number of its sample text; 0 for the message pane
  std::string sample;     // the text whose width in the bar's font is the pane's width
  std::string text;       // what the pane shows; empty: nothing
  bool noBorder = false;
  bool stretch = false;   // takes the width the others leave
  bool disabled = false;  // drawn in the disabled colour
  bool popOut = false;
  bool highlighted = false;
  bool centred = false;   // the text is centred in the pane
  unsigned tip = 0;       // the string number of its tool tip (what it shows); 0: none
  friend bool operator==(const StatusPane&, const StatusPane&) = default;
};

// The front end's bar widget.
class StatusBarHost {
 public:
  virtual ~StatusBarHost() = default;
  // Pane `pane` changed (-1: the set of panes changed, lay them out again).
  // immediately: draw it now, synchronously, without running the event loop
  // (a progress step during a load or a save: no command may run while the
  // document is half loaded); otherwise draw at the next paint.
  virtual void StatusChanged(int pane, bool immediately) = 0;
  // The message timer: call CMyStatusBar::OnMessageTimer after ms
  // milliseconds; a new start replaces the running one.
  virtual void StartMessageTimer(std::int32_t ms) = 0;
  virtual void StopMessageTimer() = 0;
};

// What the status panes of a text view show, as plain values.
struct ViewStatus {
  std::int64_t line = 1;     // 1-based, as shown
  std::int64_t column = 1;   // 1-based display column (tabs expanded, virtual space included)
  std::int32_t lines = 1;    // the line count, or the lines a stream selection spans
  std::int32_t unitCode = 0; // the UTF-16 unit at the caret; 0 at a line end
  LineStyle lineStyle = LineStyle::Pc;
  std::int32_t encoding = 0;
  bool insertMode = true;
  bool readOnly = false;
};

// The values of a view: the caret, its display column (the columns from the
// line's start to the caret, tabs expanded) and the virtual columns beyond
// the line's end. The third pane counts the lines of a stream selection.
ViewStatus MakeViewStatus(const CMyEditDoc& doc, TextPos caret, std::int64_t displayColumn,
                          std::int32_t virtualCols, bool insertMode);

class CMyStatusBar {
 public:
  CMyStatusBar();
  void SetHost(StatusBarHost* host) { host_ = host; }

  // ---- Modes
  StatusMode Mode() const { return mode_; }
  // Builds the mode's panes and shows the idle message, when the mode
  // differs or force is set (after a change of system settings); returns
  // whether it did. In StatusMode::Text the active view then shows its
  // values (ShowViewStatus).
  bool SetMode(StatusMode mode, bool force = false);
  const std::vector<StatusPane>& Panes() const { return panes_; }

  // ---- Texts
  // Stores the text (empty: none) and the highlighted bit; false when the
  // pane does not exist or nothing changed. While the progress indicator
  // runs, the message pane does not change.
  bool SetPaneText(int pane, std::string_view text, bool redraw = true, bool highlighted = false);
  // The message pane's text is the bar's window text.
  const std::string& Text() const;
  bool SetText(std::string_view text) { return SetPaneText(kPaneMessage, text); }
  // Fills panes 1 to 6 in StatusMode::Text; a value below 0 leaves its pane
  // alone. separatorStyle is a LineStyle number; encoding a code page number.
  void ShowStatus(std::int64_t line, std::int64_t column, std::int64_t lineCount, std::int32_t unitCode,
                  std::int32_t separatorStyle, std::int32_t encoding);
  // Panes 1 to 6 and the insert and read-only indicators.
  void ShowViewStatus(const ViewStatus& status);
  // The insert pane is enabled in insert mode, the read-only pane while the
  // document is read-only.
  void SetIndicators(bool insertMode, bool readOnly);
  // While a load is under way the line count it passes through is not shown.
  void SuspendLineCount(bool suspended) { lineCountSuspended_ = suspended; }

  // ---- Progress in the message pane
  void BeginProgress(std::string_view text);
  // Ignored unless the indicator runs or when the value is the last one.
  void SetProgress(int percent);
  void EndProgress();
  bool InProgress() const { return progress_; }
  // The percentage last shown; -1 while none was.
  int ProgressValue() const { return progressValue_; }

  // ---- Messages
  // Shows the text highlighted in the message pane (with the information
  // beep when asked) for 3 seconds, after which the idle message returns
  // unless another text replaced it.
  void FlashMessage(std::string_view text, bool beep);
  // The message timer fired.
  void OnMessageTimer();
  static constexpr std::int32_t kFlashMs = 3000;

  // ---- Double click
  // The command to run for a double click on the pane (none: nothing to
  // run). With the "Status Click" option off nothing happens; on a pane
  // without a command of a text document window the information beep sounds.
  std::optional<CommandId> OnDoubleClick(int pane, bool statusClickOption);

 private:
  StatusPane& Message() { return panes_[kPaneMessage]; }
  void Changed(int pane, bool immediately);
  void ShowIdle();

  std::vector<StatusPane> panes_;
  StatusBarHost* host_ = nullptr;
  StatusMode mode_ = StatusMode::None;
  bool progress_ = false;
  int progressValue_ = -1;
  bool lineCountSuspended_ = false;
  std::optional<std::int64_t> flashUntil_;  // monotonic ms
};

// The number a pane shows for a unit: "%02X" below 0x100, "%04X" otherwise.
std::string UnitCodeText(std::int32_t unitCode);

}  // namespace kastrell
