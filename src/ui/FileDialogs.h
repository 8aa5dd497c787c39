// The file dialogs of documents for now: Qt's own open and save dialogs (the
// encoding field and the file-type filters come with the file dialog work).
#pragma once
#include <QStringList>
#include <optional>
#include <string>
#include <vector>

#include "text/DocumentSave.h"

class QWidget;

namespace kastrell {

class QtSaveAsDialog final : public SaveAsDialog {
 public:
  explicit QtSaveAsDialog(QWidget* parent) : parent_(parent) {}
  std::optional<SaveAsChoice> AskSaveAs(const SaveAsProposal& proposal) override;

 private:
  QWidget* parent_;
};

// The files the user picked in the Open dialog (several allowed); empty when cancelled.
std::vector<std::string> AskOpenFiles(QWidget* parent, const std::string& startDirectory);

}  // namespace kastrell
