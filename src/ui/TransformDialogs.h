// The dialogs of the line transformations and the function list in Qt: the
// sort dialog "排序" (239), the function list "函数列表" (275) and the
// function pattern dialog "函数模型" (305). Made a child of the main window,
// the object installs itself as the program's TransformDialogs while it lives.
#pragma once
#include <QDialog>
#include <QObject>

#include "lang/FunctionList.h"
#include "view/ViewTransforms.h"

class QCheckBox;
class QLineEdit;
class QListWidget;
class QRadioButton;

namespace kastrell {

class SortDialog final : public QDialog {
 public:
  SortDialog(QWidget* parent, const SortOptions& options, bool columnSelection);
  // The options as the dialog shows them (the start column read as the
  // field's number, below 1 or no number counting as 1).
  SortOptions Options() const;

 private:
  QRadioButton* ascending_;
  QRadioButton* descending_;
  QLineEdit* startColumn_;
  QCheckBox* caseSensitive_;
  QCheckBox* removeDuplicates_;
  QCheckBox* localeOrder_;
  SortOptions options_;
};

class FunctionListDialog final : public QDialog {
 public:
  FunctionListDialog(QWidget* parent, CMyEditView& view);
  const FunctionList& List() const { return list_; }
  // Moves the pane's caret to the selected entry's line; nothing without one.
  void GoToSelected();

 private:
  void Rebuild();
  void CopyList();
  void done(int result) override;

  CMyEditView& view_;
  QListWidget* entries_;
  QCheckBox* sorted_;
  QCheckBox* dialogFont_;
  QFont editorFont_;
  FunctionList list_;
};

class FunctionPatternDialog final : public QDialog {
 public:
  FunctionPatternDialog(QWidget* parent, CMyEditDoc& doc);
  void accept() override;

 private:
  CMyEditDoc& doc_;
  QLineEdit* pattern1_;
  QLineEdit* group1_;
  QLineEdit* pattern2_;
  QLineEdit* group2_;
};

class QtTransformDialogs final : public QObject, public TransformDialogs {
 public:
  explicit QtTransformDialogs(QWidget* parent);
  ~QtTransformDialogs() override;
  bool AskSortOptions(SortOptions& options, bool columnSelection) override;
  void ShowFunctionList(CMyEditView& view) override;
  void EditFunctionPatterns(CMyEditDoc& doc) override;

 private:
  QWidget* parent_;
};

}  // namespace kastrell
