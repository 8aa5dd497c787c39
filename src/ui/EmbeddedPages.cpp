/*
 * Turns an existing dialog into a page of the preferences dialog, and builds the keyboard, toolbar
 * and tools pages on top of it. Embed makes the dialog a plain child widget, hides its button
 * boxes, lays it out to fill the page, filters its Escape and Enter keys, and wires its buttons
 * and list models to the page's edited callback. Each page answers Changed by comparing the inner
 * page's working copy with what is currently in effect. Apply hands that copy to the inner page's
 * own Apply or, for tools, writes it to the tool ini file. The New... functions are the only way
 * to reach these page classes from outside this file.
 */
#include "ui/EmbeddedPages.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

#include "app/IniFiles.h"
#include "app/IniStore.h"
#include "platform/StringIds.h"
#include "tools/ToolRecord.h"
#include "ui/KeyboardPage.h"
#include "ui/MainWindow.h"
#include "ui/PreferencesDialog.h"
#include "ui/ToolbarPage.h"
#include "ui/ToolsPage.h"
#include "ui/UiText.h"
#include "ui/UserTools.h"

namespace kastrell {

EmbeddedDialogPage::EmbeddedDialogPage(QWidget* parent, unsigned title) : PreferencesPage(parent), title_(title) {}

QString EmbeddedDialogPage::Title() const { return UiText(title_); }

void EmbeddedDialogPage::Embed(QDialog* dialog) {
  inner_ = dialog;
  // Qt::Widget turns the dialog from a top-level window into a plain child, so it can sit in the
  // page's layout instead of opening as a window of its own.
  dialog->setWindowFlags(Qt::Widget);
  // The preferences dialog's buttons act for the page.
  for (QDialogButtonBox* box : dialog->findChildren<QDialogButtonBox*>()) box->hide();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(dialog);
  // Escape and Enter belong to the preferences dialog, not to the inner one
  // (which would close itself and leave an empty page).
  dialog->installEventFilter(this);
  // Any button or list change may be an edit: the dialog asks Changed.
  auto report = [this] {
    // edited is optional; while it is unset, reporting does nothing.
    if (edited) edited();
  };
  // Queued, so edited runs only after the click has been fully handled, including the inner
  // dialog's own slots, and Changed then sees the new state.
  for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>())
    connect(b, &QAbstractButton::clicked, this, report, Qt::QueuedConnection);
  for (QListWidget* list : dialog->findChildren<QListWidget*>()) {
    // Only row insertions and removals are watched here; a change to an existing item's text is
    // not reported by these connections.
    connect(list->model(), &QAbstractItemModel::rowsInserted, this, report, Qt::QueuedConnection);
    connect(list->model(), &QAbstractItemModel::rowsRemoved, this, report, Qt::QueuedConnection);
  }
}

// Only key presses on inner_ are intercepted; every other event goes to the base filter.
bool EmbeddedDialogPage::eventFilter(QObject* watched, QEvent* e) {
  if (watched == inner_ && e->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(e)->key();
    if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) {
      // The key is sent to the top-level window (the preferences dialog) and then swallowed. If
      // the top-level window is the inner dialog itself, the key is just dropped, so it never
      // reaches the inner dialog.
      if (QWidget* outer = window(); outer && outer != inner_) QCoreApplication::sendEvent(outer, e);
      return true;
    }
  }
  return PreferencesPage::eventFilter(watched, e);
}

namespace {

// Two tables are equal only when they agree on being the default and hold the same bindings in the
// same order, compared by flags, key and command. The same set in another order counts as
// different.
bool SameBindings(const BindingTable& a, const BindingTable& b) {
  if (a.IsDefault() != b.IsDefault() || a.Bindings().size() != b.Bindings().size()) return false;
  for (std::size_t i = 0; i < a.Bindings().size(); ++i) {
    const StoredBinding &x = a.Bindings()[i], &y = b.Bindings()[i];
    if (x.flags != y.flags || x.key != y.key || x.command != y.command) return false;
  }
  return true;
}

class KeyboardPreferencesPage final : public EmbeddedDialogPage {
 public:
  KeyboardPreferencesPage(MainWindow& window, QWidget* parent)
      : EmbeddedDialogPage(parent, ids::kPrefKeyboardTitle), window_(window) {
    setObjectName(QStringLiteral("keyboardPreferencesPage"));
    // page_ is owned through Qt parenting by this page; the callback is what KeyboardPage's Apply
    // uses to put a table into effect on the window.
    page_ = new KeyboardPage(
        window.Bindings(), [&window](const BindingTable& t) { return ApplyBindings(window, t); }, this);
    Embed(page_);
  }
  // Compares the page's working table with the window's live bindings.
  bool Changed() const override { return !SameBindings(page_->Table(), window_.Bindings()); }
  bool Apply(MainWindow&) override { return page_->Apply(); }

 private:
  MainWindow& window_;
  KeyboardPage* page_;
};

class ToolbarPreferencesPage final : public EmbeddedDialogPage {
 public:
  ToolbarPreferencesPage(MainWindow& window, QWidget* parent) : EmbeddedDialogPage(parent, ids::kPrefToolbarTitle) {
    setObjectName(QStringLiteral("toolbarPreferencesPage"));
    page_ = new ToolbarPage(
        AppToolbarLayouts(), [&window](const ToolbarLayouts& l) { return ApplyToolbarLayouts(window, l); }, this);
    Embed(page_);
  }
  // Compares the toolbar model's copies with the application's layouts as they stand now.
  bool Changed() const override { return page_->Model().Copies() != AppToolbarLayouts(); }
  bool Apply(MainWindow&) override { return page_->Apply(); }

 private:
  ToolbarPage* page_;
};

class ToolsPreferencesPage final : public EmbeddedDialogPage {
 public:
  ToolsPreferencesPage(QWidget* parent) : EmbeddedDialogPage(parent, ids::kPrefToolsTitle) {
    setObjectName(QStringLiteral("toolsPreferencesPage"));
    // shown_ is the tool settings as read from disk at construction; edit_ is the copy the inner
    // page edits in place.
    shown_ = IniStore::ReadFile(IniPath(kToolIni), [](const IniBuffer* ini) { return ReadToolSettings(ini); });
    edit_ = shown_;
    Embed(NewToolsPage(this, edit_));
    // The fields take every keystroke into the copy.
    for (QLineEdit* e : Inner()->findChildren<QLineEdit*>())
      connect(e, &QLineEdit::textChanged, this, [this] {
        // Line edits report every keystroke, not only button clicks, so Changed is asked again
        // while the user types.
        if (edited) edited();
      });
  }
  // The inner page edits edit_ in place: it goes first.
  ~ToolsPreferencesPage() override { delete Inner(); }
  bool Changed() const override { return !(edit_ == shown_); }
  bool Apply(MainWindow& window) override {
    const std::string path = IniPath(kToolIni);
    // On a failed save, shown_ is left alone, so Changed stays true and the user's edits remain in
    // edit_.
    if (!AppToolGroups().SaveAll(edit_, path)) {
      ShowPreferencesWriteError(path, 0);
      return false;
    }
    // The shown copy catches up only after a successful save, which makes Changed false.
    shown_ = edit_;
    window.RequestCommandUpdate();
    return true;
  }

 private:
  ToolSettings shown_, edit_;
};

}  // namespace

PreferencesPage* NewKeyboardPreferencesPage(MainWindow& window, QWidget* parent) {
  return new KeyboardPreferencesPage(window, parent);
}
PreferencesPage* NewToolbarPreferencesPage(MainWindow& window, QWidget* parent) {
  return new ToolbarPreferencesPage(window, parent);
}
// The tools page does not use the window here; it reads the tool ini file itself and gets the
// window only in Apply.
PreferencesPage* NewToolsPreferencesPage(MainWindow&, QWidget* parent) { return new ToolsPreferencesPage(parent); }

}  // namespace kastrell
