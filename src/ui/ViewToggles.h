// The menu toggles of the global options (line numbers, ruler, tabs and
// spaces, line ends, caret indicator, matching brackets, URLs, insert lock,
// virtual space, drag and drop), syntax highlighting (33229), the file type
// of a document (33204, dialog 267) and the directories (33210, 33211:
// dialog 107). A toggle writes its key at once,
// shows its check and is applied to every open pane as the preferences are.
#pragma once
#include <optional>

#include "app/CommandTarget.h"
#include "lang/FileTypes.h"

class QWidget;

namespace kastrell {

class MainWindow;

// Dialog 267 "选择文件类型": "自动" and the types in display order.
class QtFileTypeChooser final : public FileTypeChooser {
 public:
  explicit QtFileTypeChooser(QWidget* parent) : parent_(parent) {}
  std::optional<int> ChooseFileType(const std::vector<std::u16string>& entries, int selected) override;

 private:
  QWidget* parent_;
};

bool RunViewToggle(MainWindow& window, CommandId id);
std::optional<CommandState> ViewToggleState(const MainWindow& window, CommandId id);

// Applies the global options to every open pane again (after a toggle or the
// preferences changed them).
void ApplyOptionsToPanes(MainWindow& window, bool layout);

}  // namespace kastrell
