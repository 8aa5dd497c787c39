// 窗口 (dialog 309): where the side window and the document selector dock,
// the selector's rows and tab widths, the middle-button close and the
// active tab's colour. Apply writes "Tool Option" and docks and lays the
// bars out at once.
#pragma once
#include "side/SelectorLayout.h"
#include "ui/PreferencesPage.h"

class QCheckBox;
class QComboBox;
class QSpinBox;

namespace kastrell {

class WindowsPage final : public PreferencesPage {
 public:
  explicit WindowsPage(QWidget* parent);
  QString Title() const override;
  bool Changed() const override;
  bool Apply(MainWindow& window) override;

 private:
  SelectorSettings Fields() const;

  SelectorSettings shown_;
  bool shownRight_;
  QComboBox* side_;
  QComboBox* selector_;
  QSpinBox* rows_;
  QSpinBox* min_;
  QSpinBox* max_;
  QCheckBox* middle_;
  QCheckBox* focus_;
};

}  // namespace kastrell
