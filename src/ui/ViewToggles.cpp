/*
 * Handles the view-menu commands that flip a global option, switch syntax highlighting, open the
 * directories dialog or change the active document's file type, and reports their enabled and
 * checked states. RunViewToggle and ViewToggleState test the same ids in the same order, so any
 * command one handles the other describes. Both answer false or nullopt for other ids so the
 * caller can try other handlers. Option toggles come from a lookup table, and each toggle's effect
 * decides how much of the open panes is refreshed.
 */
#include "ui/ViewToggles.h"

#include <QDialog>
#include <QListWidget>
#include <QVBoxLayout>

#include "app/OptionToggles.h"
#include "platform/MessageBoxes.h"
#include "ui/ChildFrame.h"
#include "ui/DirectoriesDialog.h"
#include "ui/MainWindow.h"
#include "ui/UiText.h"
#include "view/DocumentSession.h"

namespace kastrell {

namespace {

constexpr unsigned kChangeFileType = kCmdChangeFileType;
constexpr unsigned kSyntaxHighlighting = kCmdSyntaxHighlighting;
// Raw ids compared against RawId(id); the two directory commands open one dialog and differ only
// in the flag passed to it.
constexpr unsigned kSetDirectories = 33210, kSyntaxDirectory = 33211;

}  // namespace

// Returns the chosen row as an index into entries, or nullopt when the dialog is cancelled or no
// row is current; a double-click accepts at once.
std::optional<int> QtFileTypeChooser::ChooseFileType(const std::vector<std::u16string>& entries, int selected) {
  QDialog dialog(parent_);
  dialog.setObjectName(QStringLiteral("fileTypeChooser"));
  dialog.setWindowTitle(UiText(ids::kChooseFileTypeTitle));
  auto* layout = new QVBoxLayout(&dialog);
  auto* list = new QListWidget(&dialog);
  list->setObjectName(QStringLiteral("fileTypes"));
  for (const std::u16string& e : entries) list->addItem(QString::fromStdU16String(e));
  list->setCurrentRow(selected);
  layout->addWidget(list);
  layout->addWidget(OkCancelButtons(dialog));
  QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
  list->setFocus();
  if (dialog.exec() != QDialog::Accepted || list->currentRow() < 0) return std::nullopt;
  return list->currentRow();
}

void ApplyOptionsToPanes(MainWindow& window, bool layout) {
  for (ChildFrame* f : window.Frames()) {
    DocumentSession& s = f->Session();
    // Only layout toggles (and the preferences) push the type values again, and this happens
    // before any view recomputes its margins from them.
    if (layout) s.TypeValuesChanged(AppOptions());
    for (CMyEditView* v : s.Views()) v->RecalcMargins(true);
    s.InvalidateViews();
  }
}

// Returns true for every id it recognises, even when nothing could be done, such as a file type
// change with no active document.
bool RunViewToggle(MainWindow& window, CommandId id) {
  if (const OptionToggle* t = FindOptionToggle(unsigned(RawId(id)))) {
    // A failed write is reported, yet the panes are still updated and the command still counts as
    // handled.
    if (!FlipOption(*t, AppOptions())) ShowMessage(ids::kFileOperationFailed, Buttons::Ok, Icon::Stop);
    // Editing toggles skip the pane refresh entirely; other toggles recompute margins and repaint,
    // and Layout ones also pass the type values again.
    if (t->effect != ToggleEffect::Editing) ApplyOptionsToPanes(window, t->effect == ToggleEffect::Layout);
    // Asks for a menu state refresh so the check mark follows the new value.
    window.RequestCommandUpdate();
    return true;
  }
  if (unsigned(RawId(id)) == kSyntaxHighlighting) {
    ToggleSyntaxHighlightingCommand();
    // The highlighters take the switch with their types.
    for (CMyEditDoc* doc : window.Documents()) ApplyFileType(*doc, doc->FileType());
    window.RequestCommandUpdate();
    return true;
  }
  if (unsigned(RawId(id)) == kSetDirectories || unsigned(RawId(id)) == kSyntaxDirectory) {
    RunDirectoriesDialog(window, unsigned(RawId(id)) == kSyntaxDirectory);
    return true;
  }
  if (unsigned(RawId(id)) == kChangeFileType) {
    if (CMyEditDoc* doc = window.Active()) {
      QtFileTypeChooser chooser(&window);
      ChangeFileTypeCommand(*doc, chooser);
    }
    return true;
  }
  return false;
}

std::optional<CommandState> ViewToggleState(const MainWindow& window, CommandId id) {
  // Option toggles are always enabled; the check reads the option through the toggle's member
  // pointer into AppOptions().
  if (const OptionToggle* t = FindOptionToggle(unsigned(RawId(id)))) return CommandState{true, AppOptions().*t->value};
  if (unsigned(RawId(id)) == kSyntaxHighlighting) return CommandState{true, SyntaxHighlightingChecked()};
  if (unsigned(RawId(id)) == kSetDirectories || unsigned(RawId(id)) == kSyntaxDirectory) return CommandState{true, false};
  // Enabled only while a child frame is active; it never shows a check.
  if (unsigned(RawId(id)) == kChangeFileType) return CommandState{window.ActiveFrame() != nullptr, false};
  return std::nullopt;
}

}  // namespace kastrell
