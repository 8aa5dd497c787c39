// 颜色: the fourteen colour slots with their foreground, background and
// "默认" (the desktop's colours), "Sync", a preview and the schemes that fill
// every slot at once. Apply writes the slots and repaints every pane; the
// documents are not scanned again.
#pragma once
#include "ui/PreferencesPage.h"
#include "view/ColourSlots.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;

namespace kastrell {

class ColorsPage final : public PreferencesPage {
 public:
  explicit ColorsPage(QWidget* parent);
  QString Title() const override;
  bool Changed() const override { return edit_ != shown_; }
  bool Apply(MainWindow& window) override;

  const ColourSlots& Slots() const { return edit_; }
  void ChooseSlot(int slot);
  // What the colour buttons do once a colour was picked.
  void SetColour(bool background, Colour colour);
  void ChooseScheme(int scheme);

 private:
  void ShowSlot();

  ColourSlots shown_, edit_;
  QListWidget* slots_;
  QCheckBox* desktop_;
  QCheckBox* sync_;
  QComboBox* scheme_;
  QLabel* preview_;
  bool filling_ = false;
};

}  // namespace kastrell
