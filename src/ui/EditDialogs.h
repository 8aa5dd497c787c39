// The dialogs of the editing commands in Qt: the line-comment string, filling
// the selected lines, the word list of word expansion, the file to insert,
// the date and time formats and the tab dialog "制表符与缩进".
#pragma once
#include <functional>

#include "view/EditCommands.h"

class QWidget;

namespace kastrell {

class QtEditDialogs final : public EditDialogs {
 public:
  // documents lists the open editor documents in the editor's order.
  QtEditDialogs(QWidget* parent, std::function<std::vector<CMyEditDoc*>()> documents)
      : parent_(parent), documents_(std::move(documents)) {}

  std::optional<std::u16string> AskLineComment() override;
  std::optional<FillRequest> AskFill() override;
  std::optional<std::size_t> ChooseWord(const std::vector<std::u16string>& words) override;
  std::optional<std::string> AskInsertFile() override;
  bool EditDateFormats(DateFormats& formats) override;
  bool EditTabSettings(TabSettings& settings) override;
  std::vector<CMyEditDoc*> OpenDocuments() override { return documents_ ? documents_() : std::vector<CMyEditDoc*>(); }

 private:
  QWidget* parent_;
  std::function<std::vector<CMyEditDoc*>()> documents_;
};

}  // namespace kastrell
