// What the preferences pages share in their fields: telling the dialog of an
// edit, and a check box (named for the tests) whose every toggle is one.
#pragma once
#include <QCheckBox>

#include "ui/PreferencesPage.h"

namespace kastrell {

inline void ReportEdit(PreferencesPage& page) {
  if (page.edited) page.edited();
}

inline QCheckBox* PageCheck(PreferencesPage& page, const QString& text, const char* name, bool on) {
  auto* box = new QCheckBox(text, &page);
  box->setObjectName(QLatin1String(name));
  box->setChecked(on);
  QObject::connect(box, &QCheckBox::toggled, &page, [&page] { ReportEdit(page); });
  return box;
}

}  // namespace kastrell
