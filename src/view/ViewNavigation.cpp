// Caret movement and navigation of an editor pane: the moves by unit, word,
// row, page, screen, line and document, with and without Shift.
#include "view/CMyEditView.h"

#include <algorithm>

#include "app/GlobalOptions.h"
#include "text/CMyEditDoc.h"
#include "view/DocumentSession.h"
#include "view/FontMetrics.h"

namespace kastrell {

namespace {

bool IsBlank(char16_t u) { return u == u' ' || u == u'\t'; }

}  // namespace

bool CMyEditView::OnKeyDown(int virtualKey, KeyMods m) {
  int id = 0;
  switch (virtualKey) {
    case vk::kLeft: id = m.ctrl ? (m.shift ? cmd::kShiftWordLeft : cmd::kWordLeft) : (m.shift ? cmd::kShiftLeft : cmd::kLeft); break;
    case vk::kRight: id = m.ctrl ? (m.shift ? cmd::kShiftWordRight : cmd::kWordRight) : (m.shift ? cmd::kShiftRight : cmd::kRight); break;
    case vk::kUp: id = m.ctrl ? cmd::kScrollUp : (m.shift ? cmd::kShiftUp : cmd::kUp); break;
    case vk::kDown: id = m.ctrl ? cmd::kScrollDown : (m.shift ? cmd::kShiftDown : cmd::kDown); break;
    case vk::kPrior: id = m.ctrl ? (m.shift ? cmd::kShiftScreenTop : cmd::kScreenTop) : (m.shift ? cmd::kShiftPageUp : cmd::kPageUp); break;
    case vk::kNext: id = m.ctrl ? (m.shift ? cmd::kShiftScreenBottom : cmd::kScreenBottom) : (m.shift ? cmd::kShiftPageDown : cmd::kPageDown); break;
    case vk::kHome: id = m.ctrl ? (m.shift ? cmd::kShiftDocStart : cmd::kDocStart) : (m.shift ? cmd::kShiftHome : cmd::kHome); break;
    case vk::kEnd: id = m.ctrl ? (m.shift ? cmd::kShiftDocEnd : cmd::kDocEnd) : (m.shift ? cmd::kShiftEnd : cmd::kEnd); break;
    default: return false;
  }
  if (m.alt) return false;
  MoveCaret(id);
  return true;
}

bool CMyEditView::BeginMove(bool extend, bool towardsEnd, TextPos& anchor) {
  Selection& sel = Doc().Sel();
  if (extend) {
    if (sel.IsStream()) {
      anchor = sel.AnchorEnd();
    } else {
      if (sel.mode == SelectionMode::Column) {
        sel.Clear();
        session_.InvalidateViews();
      }
      anchor = caret_;
    }
    return true;
  }
  if (sel.mode == SelectionMode::None) return false;
  const bool stream = sel.IsStream();
  const TextPos from = towardsEnd ? sel.end : sel.start;
  sel.Clear();
  session_.InvalidateViews();
  if (stream) SetCaretPos(from);
  return true;
}

void CMyEditView::EndMove(bool extend, TextPos anchor) {
  if (!extend) return;
  Doc().Sel().SetStream(anchor, caret_);
  session_.InvalidateViews();
}

void CMyEditView::ScrollPage(std::int64_t direction, bool extend) {
  const std::int64_t page = std::max<std::int64_t>(VisibleRows() - 1, 1);
  const std::int64_t rowOffset = caretRow_ - firstRow_;
  const std::int64_t lastRow = std::max<std::int64_t>(Layout().RowCount() - 1, 0);
  if (direction > 0 && firstRow_ >= maxFirstRow_) {
    SetCaretRow(std::min(firstRow_ + VisibleRows() - 1, lastRow), VirtualSpaceOn() && !extend);
    return;
  }
  if (direction < 0 && firstRow_ == 0) {
    SetCaretRow(0, VirtualSpaceOn() && !extend);
    return;
  }
  ScrollBy(0, direction * page);
  SetCaretRow(std::clamp(firstRow_ + rowOffset, std::int64_t(0), lastRow), VirtualSpaceOn() && !extend);
}

void CMyEditView::MoveCaret(int id) {
  const bool extend = id == cmd::kShiftLeft || id == cmd::kShiftRight || id == cmd::kShiftWordLeft ||
                      id == cmd::kShiftWordRight || id == cmd::kShiftUp || id == cmd::kShiftDown ||
                      id == cmd::kShiftPageUp || id == cmd::kShiftPageDown || id == cmd::kShiftScreenTop ||
                      id == cmd::kShiftScreenBottom || id == cmd::kShiftHome || id == cmd::kShiftEnd ||
                      id == cmd::kShiftDocStart || id == cmd::kShiftDocEnd;
  if (id == cmd::kScrollUp || id == cmd::kScrollDown) {
    ScrollBy(0, id == cmd::kScrollUp ? -1 : 1);
    const std::int64_t rows = VisibleRows();
    if (caretRow_ < firstRow_) SetCaretRow(firstRow_, false);
    else if (caretRow_ >= firstRow_ + rows) SetCaretRow(firstRow_ + rows - 1, false);
    return;
  }
  const bool towardsEnd = id == cmd::kRight || id == cmd::kDown || id == cmd::kEnd || id == cmd::kPageDown ||
                          id == cmd::kScreenBottom || id == cmd::kDocEnd || id == cmd::kWordRight;
  TextPos anchor = caret_;
  const bool hadSelection = BeginMove(extend, towardsEnd, anchor);
  TextBuffer& b = Doc().Buffer();
  const DocumentLayout& layout = Layout();
  const bool virtualSpace = VirtualSpaceOn() && !extend;
  const std::u16string_view text = b.LineView(caret_.line);
  const std::int32_t n = std::int32_t(text.size());
  auto pairAt = [&](std::int32_t i) {
    return i >= 0 && i + 1 < n && IsHighSurrogateUnit(text[std::size_t(i)]) && IsLowSurrogateUnit(text[std::size_t(i + 1)]);
  };
  switch (id) {
    case cmd::kLeft:
    case cmd::kShiftLeft:
      if (hadSelection && !extend) break;
      if (virtualCols_ > 0 && !extend) {
        const std::int32_t v = virtualCols_ - 1;
        SetCaretPos(caret_);
        if (v > 0) {
          virtualCols_ = v;
          caretX_ += std::int64_t(v) * AppEditorFont().Metrics().spaceWidth;
          desiredX_ += std::int64_t(v) * AppEditorFont().Metrics().spaceWidth;
          PlaceHostCaret();
        }
      } else if (caret_.column > 0) {
        SetCaretPos(TextPos{caret_.line, caret_.column - (pairAt(caret_.column - 2) ? 2 : 1)});
      } else if (caret_.line > 0 && !virtualSpace) {
        SetCaretPos(TextPos{caret_.line - 1, b.LineLength(caret_.line - 1)});
      }
      break;
    case cmd::kRight:
    case cmd::kShiftRight:
      if (hadSelection && !extend) break;
      if (caret_.column < n) {
        SetCaretPos(TextPos{caret_.line, caret_.column + (pairAt(caret_.column) ? 2 : 1)});
      } else if (virtualSpace) {
        const std::int32_t v = virtualCols_ + 1;
        SetCaretPos(caret_);
        virtualCols_ = v;
        const std::int64_t add = std::int64_t(v) * AppEditorFont().Metrics().spaceWidth;
        caretX_ += add;
        desiredX_ += add;
        Layout().GrowRowWidth(desiredX_);
        if (!EnsureCaretVisible()) UpdateScrollBars();
        PlaceHostCaret();
      } else if (caret_.line + 1 < b.LineCount()) {
        SetCaretPos(TextPos{caret_.line + 1, 0});
      }
      break;
    case cmd::kWordLeft:
    case cmd::kShiftWordLeft:
    case cmd::kWordRight:
    case cmd::kShiftWordRight: {
      const bool left = id == cmd::kWordLeft || id == cmd::kShiftWordLeft;
      const std::u16string& delimiters = options_.delimiters;
      auto cls = [&](char16_t u) {
        if (IsBlank(u) || u == u'\r' || u == u'\n') return 0;
        if (u < 0x100 && delimiters.find(u) != std::u16string::npos) return 1;
        return 2;
      };
      std::int32_t c = caret_.column;
      if (left) {
        if (c == 0) {
          if (caret_.line > 0) SetCaretPos(TextPos{caret_.line - 1, b.LineLength(caret_.line - 1)});
          break;
        }
        while (c > 0 && cls(text[std::size_t(c - 1)]) == 0) --c;
        if (c > 0) {
          const int k = cls(text[std::size_t(c - 1)]);
          while (c > 0 && cls(text[std::size_t(c - 1)]) == k) --c;
        }
      } else {
        if (c >= n) {
          if (caret_.line + 1 < b.LineCount()) SetCaretPos(TextPos{caret_.line + 1, 0});
          break;
        }
        const int k = cls(text[std::size_t(c)]);
        while (c < n && cls(text[std::size_t(c)]) == k) ++c;
        while (c < n && cls(text[std::size_t(c)]) == 0) ++c;
      }
      SetCaretPos(TextPos{caret_.line, c});
      break;
    }
    case cmd::kUp:
    case cmd::kShiftUp:
      if (caretRow_ > 0) SetCaretRow(caretRow_ - 1, virtualSpace);
      break;
    case cmd::kDown:
    case cmd::kShiftDown:
      if (caretRow_ + 1 < layout.RowCount()) SetCaretRow(caretRow_ + 1, virtualSpace);
      break;
    case cmd::kPageUp:
    case cmd::kShiftPageUp: ScrollPage(-1, extend); break;
    case cmd::kPageDown:
    case cmd::kShiftPageDown: ScrollPage(1, extend); break;
    case cmd::kScreenTop:
    case cmd::kShiftScreenTop: SetCaretRow(firstRow_, virtualSpace); break;
    case cmd::kScreenBottom:
    case cmd::kShiftScreenBottom:
      SetCaretRow(std::min(firstRow_ + VisibleRows() - 1, std::max<std::int64_t>(layout.RowCount() - 1, 0)),
                  virtualSpace);
      break;
    case cmd::kHome:
    case cmd::kShiftHome: {
      const RowEntry row = layout.Row(caretRow_);
      std::int32_t target = row.start;
      if (options_.altHome) {
        std::int32_t first = row.start;
        while (first < row.start + row.count && IsBlank(text[std::size_t(first)])) ++first;
        target = caret_.column == first && virtualCols_ == 0 ? row.start : first;
      }
      SetCaretPos(TextPos{row.line, target});
      break;
    }
    case cmd::kEnd:
    case cmd::kShiftEnd: {
      // The end of a soft-wrapped row is shown at that row's end.
      const RowEntry row = layout.Row(caretRow_);
      SetCaretPos(TextPos{row.line, row.start + row.count}, true);
      break;
    }
    case cmd::kDocStart:
    case cmd::kShiftDocStart: SetCaretPos(TextPos{0, 0}); break;
    case cmd::kDocEnd:
    case cmd::kShiftDocEnd: SetCaretPos(b.EndPos()); break;
    default: return;
  }
  EndMove(extend, anchor);
}

bool CMyEditView::OnNavigationCommand(int id) {
  switch (id) {
    case cmd::kLeft: case cmd::kShiftLeft: case cmd::kRight: case cmd::kShiftRight:
    case cmd::kWordLeft: case cmd::kShiftWordLeft: case cmd::kWordRight: case cmd::kShiftWordRight:
    case cmd::kUp: case cmd::kShiftUp: case cmd::kDown: case cmd::kShiftDown:
    case cmd::kScrollUp: case cmd::kScrollDown:
    case cmd::kPageUp: case cmd::kShiftPageUp: case cmd::kPageDown: case cmd::kShiftPageDown:
    case cmd::kScreenTop: case cmd::kShiftScreenTop: case cmd::kScreenBottom: case cmd::kShiftScreenBottom:
    case cmd::kHome: case cmd::kShiftHome: case cmd::kEnd: case cmd::kShiftEnd:
    case cmd::kDocStart: case cmd::kShiftDocStart: case cmd::kDocEnd: case cmd::kShiftDocEnd:
      MoveCaret(id);
      return true;
    default: return false;
  }
}

std::optional<CommandState> CMyEditView::UpdateNavigationCommand(int) const { return std::nullopt; }

}  // namespace kastrell
