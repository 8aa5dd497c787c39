#include "ui/DocumentDialogs.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

#include "ui/UiText.h"

namespace kastrell {

// Asks for a line style with one radio button per style in a group keyed by the style's int value.
// It returns nullopt when cancelled, otherwise the checked style, or an empty style when nothing
// was checked.
std::optional<LineStyleChoice> ChooseLineStyle(QWidget* parent, std::optional<LineStyle> preset) {
  QDialog dialog(parent);
  dialog.setWindowTitle(UiText(ids::kFileFormatDialogTitle));
  auto* layout = new QVBoxLayout(&dialog);
  QButtonGroup group(&dialog);
  for (LineStyle style : {LineStyle::Pc, LineStyle::Unix, LineStyle::Mac}) {
    auto* button = new QRadioButton(QString::fromLatin1(LineStyleName(style)), &dialog);
    group.addButton(button, int(style));
    // An empty preset equals no style, so no button starts checked.
    button->setChecked(preset == style);
    layout->addWidget(button);
  }
  layout->addWidget(OkCancelButtons(dialog));
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  LineStyleChoice choice;
  // checkedId is -1 when nothing is checked, and the style then stays empty.
  if (group.checkedId() >= 0) choice.style = static_cast<LineStyle>(group.checkedId());
  return choice;
}

}  // namespace kastrell
