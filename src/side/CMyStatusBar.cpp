/*
 * Keeps the status bar's panes as plain data and tells the host which pane to redraw and whether
 * to draw it now. SetMode rebuilds the pane list for a mode: the message pane first, then either
 * the eight text panes with their sample widths and tips, or the browser pane. It then asks for
 * the idle text. The Show and Set methods write a text or a disabled bit only when it differs, so
 * each real change reaches the host once. progress_ freezes the message pane between BeginProgress
 * and EndProgress, and flashUntil_ ties FlashMessage to OnMessageTimer.
 */
#include "side/CMyStatusBar.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "platform/Clock.h"
#include "platform/CodePages.h"
#include "platform/MessageBoxes.h"
#include "platform/Platform.h"
#include "platform/StringIds.h"
#include "platform/Strings.h"
#include "text/CMyEditDoc.h"
#include "text/Encoding.h"

namespace kastrell {

namespace {

// The message pane has no sample, so its width comes only from stretching over what the sized
// panes leave.
StatusPane MessagePane() {
  StatusPane p;
  p.noBorder = true;
  p.stretch = true;
  return p;
}

// The pane's width is the width of the string loaded for id, and the id stays in the pane.
StatusPane SamplePane(unsigned id) {
  StatusPane p;
  p.id = id;
  p.sample = std::string(LoadString(id));
  return p;
}

// The panes of a text document window after the message pane, in order.
constexpr unsigned kTextPaneIds[kTextPaneCount - 1] = {
    ids::kLinePaneSample,     ids::kColumnPaneSample,   ids::kLineCountPaneSample, ids::kCharCodePaneSample,
    ids::kLineStylePaneSample, ids::kEncodingPaneSample, ids::kInsertPane,          ids::kReadOnlyPane,
};

// What each of those panes shows, for its tool tip.
constexpr unsigned kTextPaneTips[kTextPaneCount - 1] = {
    ids::kLinePaneTip,      ids::kColumnPaneTip,   ids::kLineCountPaneTip, ids::kCharCodePaneTip,
    ids::kLineStylePaneTip, ids::kEncodingPaneTip, ids::kInsertPaneTip,    ids::kReadOnlyPaneTip,
};

// The double-click commands of the text panes; none: the information beep.
constexpr CommandId kPaneCommands[kTextPaneCount] = {
    CommandId{}, kCmdGoToLine, kCmdGoToColumn, CommandId{}, kCmdCharacterCode, kCmdFileFormat, kCmdChangeEncoding, kCmdToggleInsert,
    kCmdSetReadOnly,
};

std::string Number(std::int64_t n) { return std::to_string(n); }

}  // namespace

// Only the low 16 bits are printed, two digits below 0x100: 0x41 gives "41", 0x3042 gives "3042".
std::string UnitCodeText(std::int32_t unitCode) {
  char text[16];
  std::snprintf(text, sizeof text, unitCode < 0x100 ? "%02X" : "%04X", unsigned(unitCode) & 0xFFFFu);
  return text;
}

ViewStatus MakeViewStatus(const CMyEditDoc& doc, TextPos caret, std::int64_t displayColumn,
                          std::int32_t virtualCols, bool insertMode) {
  const TextBuffer& buf = doc.Buffer();
  ViewStatus s;
  s.line = std::int64_t(caret.line) + 1;
  // Display column 4 with 2 virtual columns beyond the line's end shows 7.
  s.column = 1 + displayColumn + virtualCols;
  s.lines = buf.LineCount();
  const Selection& sel = doc.Sel();
  if (sel.IsStream()) s.lines = sel.end.line - sel.start.line + 1;
  // A caret on a line outside the buffer, or at or past its line's end, leaves unitCode at 0.
  if (caret.line >= 0 && caret.line < buf.LineCount()) {
    std::u16string_view line = buf.LineView(caret.line);
    s.unitCode = caret.column >= 0 && std::size_t(caret.column) < line.size() ? line[std::size_t(caret.column)] : 0;
  }
  s.lineStyle = doc.lineStyle;
  s.encoding = doc.encoding;
  s.insertMode = insertMode;
  s.readOnly = doc.readOnly;
  return s;
}

// The message pane exists from construction, so panes_[kPaneMessage] is valid in every mode.
CMyStatusBar::CMyStatusBar() { panes_.push_back(MessagePane()); }

void CMyStatusBar::Changed(int pane, bool immediately) {
  if (host_) host_->StatusChanged(pane, immediately);
}

bool CMyStatusBar::SetMode(StatusMode mode, bool force) {
  // Without force an unchanged mode keeps its panes and their texts.
  if (mode == mode_ && !force) return false;
  mode_ = mode;
  StatusPane message = MessagePane();
  // A running progress indicator keeps its text.
  if (progress_) message.text = Message().text;
  // Every pane but the message is dropped, so no text of the old mode carries over.
  panes_.assign(1, message);
  if (mode == StatusMode::Text) {
    // Entry i becomes pane i + 1, so both arrays must follow StatusPaneIndex: kTextPaneIds[6] is
    // kInsertPane at index 7.
    for (std::size_t i = 0; i < std::size(kTextPaneIds); ++i) {
      StatusPane p = SamplePane(kTextPaneIds[i]);
      p.tip = kTextPaneTips[i];
      p.centred = true;
      panes_.push_back(std::move(p));
    }
    // The indicators show their sample texts, enabled while their state holds.
    panes_[kPaneInsert].text = panes_[kPaneInsert].sample;
    panes_[kPaneReadOnly].text = panes_[kPaneReadOnly].sample;
    // These states hold until SetIndicators applies the view's own.
    panes_[kPaneReadOnly].disabled = true;
  } else if (mode == StatusMode::Browser) {
    panes_.push_back(SamplePane(ids::kBrowserPaneSample));
  }
  // -1 makes the host lay out the new set before the idle text is drawn.
  Changed(-1, false);
  ShowIdle();
  return true;
}

bool CMyStatusBar::SetPaneText(int pane, std::string_view text, bool redraw, bool highlighted) {
  if (pane < 0 || std::size_t(pane) >= panes_.size()) return false;
  // progress_ blocks this path, so BeginProgress and EndProgress clear it before writing their own
  // texts.
  if (pane == kPaneMessage && progress_) return false;
  StatusPane& p = panes_[std::size_t(pane)];
  // Equal text and highlight send no redraw request.
  if (p.text == text && p.highlighted == highlighted) return false;
  p.text = std::string(text);
  p.highlighted = highlighted;
  Changed(pane, redraw);
  return true;
}

const std::string& CMyStatusBar::Text() const { return panes_[kPaneMessage].text; }

// Goes through SetPaneText, so it changes nothing while a progress indicator runs.
void CMyStatusBar::ShowIdle() { SetPaneText(kPaneMessage, LoadString(ids::kIdleMessage)); }

void CMyStatusBar::ShowStatus(std::int64_t line, std::int64_t column, std::int64_t lineCount, std::int32_t unitCode,
                              std::int32_t separatorStyle, std::int32_t encoding) {
  // In Browser mode pane 1 exists as the download pane, so without this check a line number would
  // land there.
  if (mode_ != StatusMode::Text) return;
  if (line >= 0) SetPaneText(kPaneLine, FormatString(LoadString(ids::kStatusLine), {Number(line)}), false);
  if (column >= 0) SetPaneText(kPaneColumn, FormatString(LoadString(ids::kStatusColumn), {Number(column)}), false);
  // While a load suspends the count, the pane keeps its last text.
  if (lineCount >= 0 && !lineCountSuspended_) SetPaneText(kPaneLineCount, Number(lineCount), false);
  if (unitCode >= 0) SetPaneText(kPaneCharCode, UnitCodeText(unitCode), false);
  // Only the LineStyle numbers 0 to 2 are named; any other value leaves the pane alone.
  if (separatorStyle >= 0 && separatorStyle <= 2)
    SetPaneText(kPaneLineStyle, LineStyleName(static_cast<LineStyle>(separatorStyle)), false);
  if (encoding >= 0) {
    // Without a code-page service the ANSI page passed on is 0.
    const int ansi = CurrentPlatform().codePages ? CurrentPlatform().codePages->AnsiCodePage() : 0;
    SetPaneText(kPaneEncoding, EncodingName(encoding, ansi), false);
  }
}

void CMyStatusBar::ShowViewStatus(const ViewStatus& s) {
  ShowStatus(s.line, s.column, s.lines, s.unitCode, static_cast<std::int32_t>(s.lineStyle), s.encoding);
  SetIndicators(s.insertMode, s.readOnly);
}

void CMyStatusBar::SetIndicators(bool insertMode, bool readOnly) {
  if (mode_ != StatusMode::Text) return;
  const std::pair<int, bool> states[] = {{kPaneInsert, insertMode}, {kPaneReadOnly, readOnly}};
  for (auto [pane, on] : states) {
    StatusPane& p = panes_[std::size_t(pane)];
    // disabled must equal !on; an unchanged state sends no redraw.
    if (p.disabled == !on) continue;
    p.disabled = !on;
    Changed(pane, false);
  }
}

void CMyStatusBar::BeginProgress(std::string_view text) {
  // Clearing progress_ first lets a second BeginProgress replace the running text. -1 means no
  // percentage yet, so a first SetProgress(0) still draws.
  progress_ = false;
  SetPaneText(kPaneMessage, text, true);
  progress_ = true;
  progressValue_ = -1;
}

void CMyStatusBar::SetProgress(int percent) {
  if (!progress_) return;
  // 140 becomes 100; a value equal to the shown one sends no redraw.
  percent = std::clamp(percent, 0, 100);
  if (percent == progressValue_) return;
  progressValue_ = percent;
  Changed(kPaneMessage, true);
}

void CMyStatusBar::EndProgress() {
  progress_ = false;
  progressValue_ = 0;
  // The indicator goes even when the idle text was already there.
  if (!SetPaneText(kPaneMessage, LoadString(ids::kIdleMessage), true)) Changed(kPaneMessage, true);
}

void CMyStatusBar::FlashMessage(std::string_view text, bool beep) {
  if (host_) host_->StopMessageTimer();
  flashUntil_.reset();
  if (beep) CurrentPlatform().boxes->Beep(BeepKind::Information);
  // A write refused while progress runs ends here without a timer. The same highlighted text shown
  // again goes on and restarts the 3 seconds.
  if (!SetPaneText(kPaneMessage, text, true, true) && !(Message().text == text && Message().highlighted)) return;
  // The deadline lets an early timer be rearmed with the rest: firing at 1200 ms restarts it with
  // 1800.
  flashUntil_ = CurrentPlatform().clock->MonotonicMs() + kFlashMs;
  if (host_) host_->StartMessageTimer(kFlashMs);
}

void CMyStatusBar::OnMessageTimer() {
  // A timer with no flash pending only stops itself.
  if (!flashUntil_) {
    if (host_) host_->StopMessageTimer();
    return;
  }
  const std::int64_t now = CurrentPlatform().clock->MonotonicMs();
  if (now < *flashUntil_) {
    // A timer that fired early waits for the rest.
    if (host_) host_->StartMessageTimer(std::int32_t(*flashUntil_ - now));
    return;
  }
  flashUntil_.reset();
  if (host_) host_->StopMessageTimer();
  // A plain text written since the flash stays; only a still-highlighted one goes back to idle.
  if (Message().highlighted) ShowIdle();
}

std::optional<CommandId> CMyStatusBar::OnDoubleClick(int pane, bool statusClickOption) {
  if (!statusClickOption || mode_ != StatusMode::Text || pane < 0 || pane >= kTextPaneCount) return std::nullopt;
  const CommandId command = kPaneCommands[pane];
  // The message and line-count panes carry CommandId{}, so a double click on them beeps.
  if (command == CommandId{}) {
    CurrentPlatform().boxes->Beep(BeepKind::Information);
    return std::nullopt;
  }
  return command;
}

}  // namespace kastrell
