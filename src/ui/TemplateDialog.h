// The 配置模板 dialog (33023): the configured templates of File > New
// (description and file, added, removed and moved) and the files of the two
// HTML entries.
#pragma once
#include <QDialog>

#include "lang/TemplateList.h"

class QLineEdit;
class QTableWidget;

namespace kastrell {

class TemplateDialog final : public QDialog {
  Q_OBJECT

 public:
  TemplateDialog(const TemplateList& list, QWidget* parent);
  // The list as the dialog shows it.
  TemplateList Result() const;

  // The dialog's own actions, for its buttons and for tests.
  void AddEntry();
  void RemoveEntry();
  void MoveEntry(int by);
  void BrowseFile();
  QTableWidget* Table() const { return table_; }
  QLineEdit* HtmlEdit() const { return html_; }
  QLineEdit* XhtmlEdit() const { return xhtml_; }

 private:
  void AddRow(const TemplateEntry& e);
  QTableWidget* table_;
  QLineEdit* html_;
  QLineEdit* xhtml_;
};

// Runs the dialog on the program's list: OK writes template_u.ini (the File
// > New menu shows the new list when it next opens), Cancel changes nothing.
void ConfigureTemplates(QWidget* parent);

}  // namespace kastrell
