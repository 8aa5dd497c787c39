// 字体: the ten font slots (family with the fixed-pitch families first, size
// in points, bold, italic, a preview) and "Mirror". It opens at the slot the
// editor shows unless a command chose another. Apply writes the changed slots
// and gives the editor, output, side and selector windows their fonts.
#pragma once
#include "app/FontSlots.h"
#include "ui/PreferencesPage.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QSpinBox;

namespace kastrell {

class FontsPage final : public PreferencesPage {
 public:
  explicit FontsPage(QWidget* parent);
  QString Title() const override;
  bool Changed() const override { return !(edit_.fonts == shown_.fonts) || edit_.mirror != shown_.mirror; }
  bool Apply(MainWindow& window) override;

  void ChooseSlot(std::uint32_t slot);
  std::uint32_t Slot() const;
  const FontSlots& Edited() const { return edit_; }
  QSpinBox* Size() const { return size_; }
  QComboBox* Family() const { return family_; }

 private:
  void ShowSlot();
  void TakeFields();

  FontSlots shown_, edit_;
  QComboBox* slot_;
  QComboBox* family_;
  QSpinBox* size_;
  QCheckBox* bold_;
  QCheckBox* italic_;
  QCheckBox* mirror_;
  QLabel* preview_;
  bool filling_ = false;
};

}  // namespace kastrell
