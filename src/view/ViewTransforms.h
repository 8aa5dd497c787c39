// What the line transformations and the function list of a pane ask of the
// user: the sort dialog, the function list and the function pattern dialog.
// Without an installed implementation the commands that need one are disabled.
#pragma once
#include "platform/CommandId.h"
#include "text/LineTransforms.h"

namespace kastrell {

class CMyEditDoc;
class CMyEditView;

namespace cmd {
inline constexpr CommandId kSort{33128}, kReformat{33192}, kAlignLeft{33195}, kAlignCenter{33196};
inline constexpr CommandId kAlignRight{33197}, kTabsToSpaces{33199}, kSpacesToTabs{33200};
inline constexpr CommandId kLeadingSpacesToTabs{33201}, kFunctionList{33228}, kFunctionPattern{33361};
}  // namespace cmd

class TransformDialogs {
 public:
  virtual ~TransformDialogs() = default;
  // Dialog 239 "排序": false when cancelled. With a column selection the start
  // column is not asked.
  virtual bool AskSortOptions(SortOptions& options, bool columnSelection) = 0;
  // Dialog 275 "函数列表" over the pane's document; it moves the pane's caret.
  virtual void ShowFunctionList(CMyEditView& view) = 0;
  // Dialog 305 "函数模型": edits the document's own patterns.
  virtual void EditFunctionPatterns(CMyEditDoc& doc) = 0;
};
// The program's dialogs (null: none); not owned.
TransformDialogs* AppTransformDialogs();
void SetAppTransformDialogs(TransformDialogs* dialogs);

// The sort dialog's last confirmed values, kept while the program runs.
SortOptions& AppSortOptions();

// The start column field of the sort dialog (1-based) as a 0-based column:
// text that is no number, and numbers below 1, count as 1; large numbers
// are clamped.
std::int32_t SortStartColumnFromText(std::u16string_view text);

}  // namespace kastrell
