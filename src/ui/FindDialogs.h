// The Find and Replace dialogs in Qt and the search commands of the main
// window. The dialogs are modeless and at most one of them is open; they
// show SearchDialogModel's state and hand every request to FindReplace on
// the active document, then show the caret and the match in its pane.
#pragma once
#include <QDialog>
#include <QPointer>
#include <functional>
#include <optional>

#include "app/CommandTarget.h"
#include "app/SearchDialogModel.h"
#include "lang/DocumentSearchHooks.h"

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace kastrell {

class FindDialogs;
class MainWindow;

// One dialog, of either kind. Its widgets carry object names (findCombo,
// replaceCombo, findEdit, replaceEdit, findButton, previousButton,
// replaceButton, replaceAllButton, markButton, closeButton, matchCase,
// wholeWord, regex, wrap, up, down, scopeDocument, scopeSelection,
// scopeAll, toggle, findHelper, replaceHelper).
class SearchDialog final : public QDialog {
  Q_OBJECT

 public:
  SearchDialog(FindDialogs& owner, SearchDialogKind kind, QWidget* parent);
  ~SearchDialog() override;
  SearchDialogKind Kind() const { return kind_; }
  // Shows the settings in the boxes; findText, when given, goes into the find field.
  void Refresh(const std::optional<std::u16string>& findText);
  void FocusFindField();
  void done(int result) override;

 private:
  enum class Action { Find, FindPrevious, Replace, ReplaceAll, MarkAll };
  void Build();
  void Request(Action action);
  // Reads the fields into the settings (and the histories) and shows the
  // histories' new order in the combo boxes.
  void TakeFields();
  void FillCombo(QComboBox* combo, const ComboHistory& history, const QString& text);
  void SetMultiLine(bool on);
  void SyncBoxes();
  void ShowHelperMenu(bool replaceField);
  SearchDirection Direction() const;

  FindDialogs& owner_;
  SearchDialogKind kind_;
  SearchHistories histories_;
  bool saved_ = false;
  QComboBox* findCombo_ = nullptr;
  QComboBox* replaceCombo_ = nullptr;
  QPlainTextEdit* findEdit_ = nullptr;
  QPlainTextEdit* replaceEdit_ = nullptr;
  QCheckBox* matchCase_ = nullptr;
  QCheckBox* wholeWord_ = nullptr;
  QCheckBox* regex_ = nullptr;
  QCheckBox* wrap_ = nullptr;
  QRadioButton* up_ = nullptr;
  QRadioButton* down_ = nullptr;
  QRadioButton* scopeDocument_ = nullptr;
  QRadioButton* scopeSelection_ = nullptr;
  QRadioButton* scopeAll_ = nullptr;
  QPushButton* toggle_ = nullptr;
};

// The search commands of the main window (57636, 57641, 12793, 32820,
// 33093, 33094, 33396, 33397) and the dialog that is open.
class FindDialogs final : public DocumentTypeSearchHooks {
 public:
  explicit FindDialogs(MainWindow& window);
  ~FindDialogs() override;

  bool OnCommand(CommandId id);
  std::optional<CommandState> UpdateCommand(CommandId id) const;
  // Opens a dialog (closing the other kind first), or refreshes and raises it.
  void Open(SearchDialogKind kind);
  // The open dialog; null when none is.
  SearchDialog* OpenDialog() const { return dialog_; }
  // The document is closing: the last match no longer points into it.
  void Forget(const CMyEditDoc& doc) { core_.Forget(doc); }

  // Runs a request on the active document and shows its outcome in the
  // active pane; NoText when no document is open.
  SearchReport Run(const std::function<SearchReport(FindReplace&, CMyEditDoc&, TextPos&)>& request);
  std::vector<CMyEditDoc*> Documents() const;
  // The dialog closed: the focus goes back to the document.
  void DialogClosed(SearchDialog* dialog);

  // ---- SearchHooks
  void ShowStatus(const std::string& text) override;
  SearchProgress* Progress() override { return progress_; }
  SearchRecorder* Recorder() override;

 private:
  MainWindow& window_;
  FindReplace core_;
  QPointer<SearchDialog> dialog_;
  SearchProgress* progress_ = nullptr;  // while a request runs
};

}  // namespace kastrell
