// 打印: the printing keys of section "Printing": the four margins (shown in
// inches, kept in twips), the header and footer formats, the first page
// number and the four switches. Apply writes the keys that changed; the next
// print job reads them.
#pragma once
#include <array>

#include "ui/PreferencesPage.h"
#include "view/PrintJob.h"

class QCheckBox;
class QLineEdit;
class QSpinBox;

namespace kastrell {

class PrintingPage final : public PreferencesPage {
 public:
  explicit PrintingPage(QWidget* parent);
  QString Title() const override;
  bool Changed() const override;
  bool Validate() override;
  bool Apply(MainWindow& window) override;

 private:
  // The fields as settings; margins that do not read keep their shown value.
  PrintSettings Fields() const;

  PrintSettings shown_;
  std::array<QLineEdit*, 4> margins_{};
  QCheckBox* ignoreHeader_;
  QLineEdit* header_;
  QLineEdit* footer_;
  QSpinBox* pageNumber_;
  QCheckBox* drawMargin_;
  QCheckBox* ignoreColor_;
  QCheckBox* printWrap_;
  QCheckBox* separator_;
};

}  // namespace kastrell
