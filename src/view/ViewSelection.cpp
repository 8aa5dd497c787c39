// Selection with the mouse and the keyboard in an editor pane, and the
// clipboard commands on the document's selection.
#include "view/CMyEditView.h"

#include <algorithm>

#include "app/GlobalOptions.h"
#include "text/CMyEditDoc.h"
#include "view/DocumentSession.h"
#include "view/FontMetrics.h"

namespace kastrell {

void CMyEditView::OnLButtonDown(std::int32_t x, std::int32_t y, KeyMods mods) {
  if (y < rulerHeight_) return;
  Selection& sel = Doc().Sel();
  const TextPos anchor = sel.IsStream() ? sel.AnchorEnd() : caret_;
  HitTest(x, y, mods.alt || VirtualSpaceOn());
  if (mods.shift) {
    sel.SetStream(anchor, caret_);
  } else {
    sel.Clear();
    dragAnchor_ = caret_;
  }
  dragging_ = true;
  session_.InvalidateViews();
}

void CMyEditView::OnMouseMove(std::int32_t x, std::int32_t y, KeyMods mods, bool leftDown) {
  if (!dragging_ || !leftDown) return;
  Selection& sel = Doc().Sel();
  const TextPos anchor = sel.IsStream() ? sel.AnchorEnd() : dragAnchor_;
  HitTest(x, y, mods.alt || VirtualSpaceOn());
  sel.SetStream(anchor, caret_);
  // Below or above the text area the view keeps scrolling while the button is held.
  if (y >= clientHeight_) host_.StartTimer(kTimerScrollDown, 100);
  else host_.StopTimer(kTimerScrollDown);
  if (y < rulerHeight_) host_.StartTimer(kTimerScrollUp, 100);
  else host_.StopTimer(kTimerScrollUp);
  session_.InvalidateViews();
}

void CMyEditView::OnLButtonUp(std::int32_t, std::int32_t, KeyMods) {
  dragging_ = false;
  host_.StopTimer(kTimerScrollDown);
  host_.StopTimer(kTimerScrollUp);
  if (Doc().Sel().Empty()) Doc().Sel().Clear();
}

bool CMyEditView::OnSelectionCommand(int) { return false; }

std::optional<CommandState> CMyEditView::UpdateSelectionCommand(int) const { return std::nullopt; }

}  // namespace kastrell
