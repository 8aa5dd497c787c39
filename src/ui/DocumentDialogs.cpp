#include "ui/DocumentDialogs.h"

#include <QButtonGroup>
#include <QListWidget>
#include <QRadioButton>
#include <QVBoxLayout>

#include "ui/UiText.h"

namespace kastrell {

std::optional<LineStyleChoice> ChooseLineStyle(QWidget* parent, std::optional<LineStyle> preset) {
  QDialog dialog(parent);
  dialog.setWindowTitle(UiText(ids::kFileFormatDialogTitle));
  auto* layout = new QVBoxLayout(&dialog);
  QButtonGroup group(&dialog);
  for (LineStyle style : {LineStyle::Pc, LineStyle::Unix, LineStyle::Mac}) {
    auto* button = new QRadioButton(QString::fromLatin1(LineStyleName(style)), &dialog);
    group.addButton(button, int(style));
    button->setChecked(preset == style);
    layout->addWidget(button);
  }
  layout->addWidget(OkCancelButtons(dialog));
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  LineStyleChoice choice;
  if (group.checkedId() >= 0) choice.style = static_cast<LineStyle>(group.checkedId());
  return choice;
}

std::optional<std::vector<int>> ChooseDocuments(QWidget* parent, const std::vector<DocumentItem>& items, int current) {
  QDialog dialog(parent);
  dialog.setWindowTitle(UiText(ids::kChooseFilesTitle));
  auto* layout = new QVBoxLayout(&dialog);
  auto* list = new QListWidget(&dialog);
  list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  for (const DocumentItem& item : items) list->addItem(ToQString(item.text));
  if (current >= 0 && current < list->count()) {
    list->setCurrentRow(current);
    list->item(current)->setSelected(true);
  }
  layout->addWidget(list);
  QDialogButtonBox* buttons = OkCancelButtons(dialog);
  layout->addWidget(buttons);
  QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
  dialog.resize(520, 320);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  std::vector<int> chosen;
  for (int i = 0; i < list->count(); ++i)
    if (list->item(i)->isSelected()) chosen.push_back(i);
  return chosen;
}

}  // namespace kastrell
