// The encoding chooser that loading, saving and reloading open when they need
// a decision, and the dialog that configures the user's list of extra code
// pages (opened from the chooser's "..." button).
#pragma once
#include <optional>

#include "text/FileLoader.h"

class QComboBox;
class QWidget;

namespace kastrell {

class QtEncodingChooser final : public EncodingChooser {
 public:
  explicit QtEncodingChooser(QWidget* parent) : parent_(parent) {}
  // The dialog "编码": the encoding list preset to current; the "ANSI" item
  // gives the system ANSI code page. Nothing when cancelled.
  std::optional<CodePage> ChooseEncoding(CodePage current) override;

 private:
  QWidget* parent_;
};

// Fills an encoding combo box (item data: the code page, 0 for "ANSI") and
// selects current.
void FillEncodingCombo(QComboBox& combo, std::int32_t current);

// The dialog "配置编码"; true when it ended with OK and the list was written.
bool ConfigureEncodings(QWidget* parent);

}  // namespace kastrell
