/*
 * Keeps one dialog's frame rectangle in the per-user values. Restore reads the stored placements,
 * clamps the rectangle to the screens' available areas and resizes the dialog no smaller than its
 * minimum size. Save reads every stored placement, replaces only this dialog's entry and writes
 * the whole set back, so other dialogs' entries are kept.
 */
#include "ui/DialogPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <memory>

#include "app/IniBuffer.h"
#include "app/UserValues.h"

namespace kastrell {

namespace {

std::vector<PlacementRect> ScreenRects() {
  std::vector<PlacementRect> out;
  for (QScreen* s : QGuiApplication::screens()) {
    const QRect r = s->availableGeometry();
    // Right and bottom are left plus width and top plus height: a screen at 0 that is 1920 wide
    // gives right 1920.
    out.push_back(PlacementRect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()});
  }
  return out;
}

WindowPlacements Stored() {
  std::unique_ptr<IniBuffer> values = AppUserValues().Open();
  return ReadWindowPlacements(values.get());
}

}  // namespace

void RestoreDialogRect(QWidget& dialog, PlacedDialog which) {
  const std::optional<PlacementRect> r = Stored().Dialog(which);
  // With nothing stored, the dialog keeps the size and position it already has.
  if (!r) return;
  const PlacementRect on = ClampToScreens(*r, ScreenRects());
  dialog.resize(std::max(dialog.minimumWidth(), int(on.Width())), std::max(dialog.minimumHeight(), int(on.Height())));
  dialog.move(on.left, on.top);
}

void SaveDialogRect(const QWidget& dialog, PlacedDialog which) {
  const QRect g = dialog.frameGeometry();
  WindowPlacements p = Stored();
  p.Dialog(which) = PlacementRect{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
  if (std::unique_ptr<IniBuffer> values = AppUserValues().Open()) {
    // The values are saved only when opening the store and writing the placements both succeed.
    if (WriteWindowPlacements(values.get(), p)) AppUserValues().Save(std::move(values));
  }
}

}  // namespace kastrell
