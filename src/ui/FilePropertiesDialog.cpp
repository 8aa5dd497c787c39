/*
 * Builds a modal dialog on the stack that lists each property row as a label and a selectable
 * value, then blocks in exec until OK closes it. Every layout and label is parented to the dialog,
 * so all of them are destroyed when the function returns.
 */
#include "ui/FilePropertiesDialog.h"
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include "ui/UiText.h"

namespace kastrell {

void ShowFilePropertiesDialog(QWidget* parent, const FileProperties& properties) {
  QDialog dialog(parent);
  dialog.setObjectName(QStringLiteral("filePropertiesDialog"));
  dialog.setWindowTitle(UiText(ids::kPropertiesTitle));
  auto* layout = new QVBoxLayout(&dialog);
  auto* form = new QFormLayout;
  int n = 0;
  for (const PropertyRow& row : PropertyRows(properties)) {
    auto* value = new QLabel(ToQString(row.value), &dialog);
    // The counter names the labels value0, value1 and so on in row order, so each value label can
    // be found by name.
    value->setObjectName(QStringLiteral("value%1").arg(n++));
    // A path or a date is worth copying.
    value->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    form->addRow(UiText(row.label), value);
  }
  layout->addLayout(form);
  auto* box = new QDialogButtonBox(QDialogButtonBox::Ok, &dialog);
  box->button(QDialogButtonBox::Ok)->setText(UiText(ids::kOkButton));
  QObject::connect(box, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  layout->addWidget(box);
  dialog.exec();
}

}  // namespace kastrell
