// The keyboard, toolbar and tools pages, which were dialogs of their own,
// shown as pages of the preferences dialog: the page's dialog sits inside
// without its own button row, and the preferences dialog's OK, Cancel and
// Apply act for it.
#pragma once
#include <functional>

#include "ui/PreferencesPage.h"

class QDialog;

namespace kastrell {

class EmbeddedDialogPage : public PreferencesPage {
 public:
  // dialog: made with this page as its parent.
  EmbeddedDialogPage(QWidget* parent, unsigned title);
  QString Title() const override;
  QDialog* Inner() const { return inner_; }

 protected:
  void Embed(QDialog* dialog);
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  unsigned title_;
  QDialog* inner_ = nullptr;
};

PreferencesPage* NewKeyboardPreferencesPage(MainWindow& window, QWidget* parent);
PreferencesPage* NewToolbarPreferencesPage(MainWindow& window, QWidget* parent);
PreferencesPage* NewToolsPreferencesPage(MainWindow& window, QWidget* parent);

}  // namespace kastrell
