// Texts of the string table as Qt strings, and the OK / Cancel row every
// dialog of the program uses.
#pragma once
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <functional>
#include <string>
#include <string_view>

#include "platform/StringIds.h"
#include "platform/Strings.h"

namespace kastrell {

inline QString UiText(unsigned id) {
  const std::string_view s = LoadString(id);
  return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// A widget with a text of the table and an object name (tests find it by name).
template <typename Widget>
Widget* NamedWidget(QWidget* parent, unsigned textId, const char* name) {
  auto* w = new Widget(UiText(textId), parent);
  w->setObjectName(QLatin1String(name));
  return w;
}

inline QString ToQString(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// OK and Cancel with the program's texts; Escape cancels, as in every dialog.
inline QDialogButtonBox* OkCancelButtons(QDialog& dialog) {
  auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  box->button(QDialogButtonBox::Ok)->setText(UiText(ids::kOkButton));
  box->button(QDialogButtonBox::Cancel)->setText(UiText(ids::kCancelButton));
  QObject::connect(box, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(box, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  return box;
}

// OK, Cancel and Apply for a page that edits a copy: Apply keeps it, OK
// keeps it and closes, and stays open when it could not be kept.
inline QDialogButtonBox* OkCancelApplyButtons(QDialog& dialog, std::function<bool()> apply,
                                              QPushButton** applyButton = nullptr) {
  QDialogButtonBox* box = OkCancelButtons(dialog);
  QPushButton* button = box->addButton(UiText(ids::kApplyButton), QDialogButtonBox::ApplyRole);
  QObject::connect(button, &QPushButton::clicked, &dialog, [apply] { apply(); });
  QObject::disconnect(box, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(box, &QDialogButtonBox::accepted, &dialog, [&dialog, apply] {
    if (apply()) dialog.accept();
  });
  if (applyButton) *applyButton = button;
  return box;
}

// A label whose mnemonic gives the focus to `buddy`.
inline QLabel* BuddyLabel(unsigned id, QWidget* buddy, QWidget* parent) {
  auto* label = new QLabel(UiText(id), parent);
  label->setBuddy(buddy);
  return label;
}

}  // namespace kastrell
