// The Open and Save As dialogs of documents: Qt's widget file dialog with the
// file-type filters, the encoding field, the line style (Save As) and the
// open-as-read-only box (Open); what OK accepts is decided in the core. The
// plain file chooser of browse buttons.
#pragma once
#include <QFileDialog>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/FileDialogModel.h"
#include "text/DocumentSave.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSortFilterProxyModel;

namespace kastrell {

class MainWindow;

class CMyFileDlg final : public QFileDialog {
  Q_OBJECT

 public:
  // open: the Open dialog (several names, the read-only box); else Save As.
  CMyFileDlg(QWidget* parent, bool open);

  // Fills the encoding field anew (the "..." button does too) and selects encoding.
  void SetEncoding(std::int32_t encoding);
  std::int32_t Encoding() const;
  void SetLineStyle(LineStyle style);
  LineStyle ChosenLineStyle() const;
  void SetFilterIndex(std::size_t index);
  std::size_t FilterIndex() const;
  const std::vector<FileFilter>& Filters() const { return filters_; }
  bool ReadOnlyChosen() const;
  // Save As: the paths of the other open documents, refused as targets.
  void SetOtherDocuments(std::vector<std::string> paths) { others_ = std::move(paths); }
  // The names OK accepted (Open: one or more; Save As: one).
  const std::vector<std::string>& Accepted() const { return accepted_; }
  // The folder the dialog shows.
  std::string Folder() const;

  QComboBox* EncodingCombo() const { return encoding_; }
  QPushButton* MoreButton() const { return more_; }
  QComboBox* LineStyleCombo() const { return lineStyle_; }

 public Q_SLOTS:
  void accept() override;

 private:
  // Shows the files entry `index` lets through; Qt's own name filters, read
  // out of the labels, are cleared.
  void ApplyFilter(std::size_t index);
  std::vector<std::string> TypedNames() const;

  bool open_;
  std::vector<FileFilter> filters_;
  std::vector<std::string> others_;
  std::vector<std::string> accepted_;
  QSortFilterProxyModel* proxy_ = nullptr;
  QComboBox* encoding_ = nullptr;
  QPushButton* more_ = nullptr;
  QComboBox* lineStyle_ = nullptr;
  QCheckBox* readOnly_ = nullptr;
};

class QtSaveAsDialog final : public SaveAsDialog {
 public:
  // otherDocuments: the paths of the open documents but the one saved.
  QtSaveAsDialog(QWidget* parent, std::function<std::vector<std::string>()> otherDocuments)
      : parent_(parent), otherDocuments_(std::move(otherDocuments)) {}
  std::optional<SaveAsChoice> AskSaveAs(const SaveAsProposal& proposal) override;

 private:
  QWidget* parent_;
  std::function<std::vector<std::string>()> otherDocuments_;
};

// The Open command: the dialog, then every accepted name opened with the
// chosen encoding as the override, read-only when the box was ticked, as one
// batch when there are several.
void RunOpenCommand(MainWindow& window);

// The plain chooser of browse buttons: no extra fields; the chosen path must
// exist when opening. Nothing when cancelled.
std::optional<std::string> ChooseFile(QWidget* parent, const QString& title, const QString& filter,
                                      const std::string& folder, bool open);

}  // namespace kastrell
