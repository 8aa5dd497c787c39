// File > New from templates: "HTML 页面" (32844), the configured entries
// (11479 + k) listed after "配置模板" (33023) each time the New menu opens,
// and the configuration dialog.
#pragma once
#include <optional>
#include <string_view>
#include <vector>

#include "app/CommandTarget.h"

class QAction;
class QMenu;

namespace kastrell {

class ChildFrame;
class MainWindow;

namespace cmd {
inline constexpr CommandId kHtmlPage{32844}, kConfigureTemplates{33023};
}  // namespace cmd

class TemplateCommands {
 public:
  explicit TemplateCommands(MainWindow& window) : window_(window) {}
  bool OnCommand(CommandId id);
  std::optional<CommandState> UpdateCommand(CommandId id) const;
  // The New menu lists the configured entries whenever it opens.
  void AttachNewMenu(QMenu* menu);
  // A new document from a template file (see StartFromTemplate).
  ChildFrame* NewFromTemplate(std::u16string_view file);

 private:
  void FillNewMenu(QMenu* menu);
  MainWindow& window_;
  std::vector<QAction*> entries_;
};

}  // namespace kastrell
