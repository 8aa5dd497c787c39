#include "ui/PreferencesEntry.h"

#include <QDialog>
#include <QVBoxLayout>

#include "ui/MainWindow.h"
#include "ui/PreferencesPage.h"
#include "ui/UiText.h"

namespace kastrell {

bool OpenPreferencesAt(MainWindow& window, int place) {
  for (const PreferencesPageEntry& entry : PreferencesPages()) {
    if (entry.order != place) continue;
    QDialog dialog(&window);
    dialog.setObjectName(QStringLiteral("preferencesDialog"));
    auto* layout = new QVBoxLayout(&dialog);
    PreferencesPage* page = entry.make(window, &dialog);
    dialog.setWindowTitle(page->Title());
    layout->addWidget(page, 1);
    QDialogButtonBox* buttons = OkCancelButtons(dialog);
    layout->addWidget(buttons);
    // OK keeps the dialog open with the edits while the page refuses them.
    QObject::disconnect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
      if (page->Changed() && (!page->Validate() || !page->Apply(window))) return;
      dialog.accept();
    });
    return dialog.exec() == QDialog::Accepted;
  }
  return false;
}

}  // namespace kastrell
