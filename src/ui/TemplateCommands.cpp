/*
 * Serves the File > New template commands: two fixed ids (the HTML page and the configuration
 * dialog) and a run of ids from kFirstTemplateCommand, one per configured entry of AppTemplates.
 * OnCommand and UpdateCommand both go through EntryOf, so an entry id counts only while its entry
 * exists. AttachNewMenu rebuilds the entry actions each time the menu opens, and each action hands
 * its id to the window's RouteCommand. NewFromTemplate opens an empty document and starts its
 * active view from the template file.
 */
#include "ui/TemplateCommands.h"

#include <QAction>
#include <QMenu>

#include "app/GlobalOptions.h"
#include "lang/TemplateList.h"
#include "text/DocumentEnvironment.h"
#include "ui/ChildFrame.h"
#include "ui/MainWindow.h"
#include "ui/TemplateDialog.h"
#include "view/TemplateDocument.h"

namespace kastrell {

namespace {

// The configured entry of a command id, or -1.
int EntryOf(CommandId id) {
  // With three entries, kFirstTemplateCommand + 1 gives k = 1 (the second entry),
  // kFirstTemplateCommand + 3 gives k = 3 and so -1, and any id below the first gives a negative
  // k.
  const int k = int(RawId(id)) - int(kFirstTemplateCommand);
  return k >= 0 && k < int(AppTemplates().entries.size()) ? k : -1;
}

}  // namespace

bool TemplateCommands::OnCommand(CommandId id) {
  if (id == cmd::kHtmlPage) {
    NewFromTemplate(AppOptions().xhtml ? AppTemplates().xhtml : AppTemplates().html);
    return true;
  }
  if (id == cmd::kConfigureTemplates) {
    ConfigureTemplates(&window_);
    return true;
  }
  const int k = EntryOf(id);
  if (k < 0) return false;
  NewFromTemplate(AppTemplates().entries[std::size_t(k)].file);
  return true;
}

std::optional<CommandState> TemplateCommands::UpdateCommand(CommandId id) const {
  // An id this class does not handle gets nullopt, not a disabled state.
  if (id == cmd::kHtmlPage || id == cmd::kConfigureTemplates || EntryOf(id) >= 0) return CommandState{true, false};
  return std::nullopt;
}

ChildFrame* TemplateCommands::NewFromTemplate(std::u16string_view file) {
  ChildFrame* frame = window_.NewDocument();
  // When no document could be opened, no template is read and null is returned.
  if (!frame) return nullptr;
  DocumentEnvironment env = window_.Bench().Environment();
  StartFromTemplate(frame->ActiveView(), file, env);
  return frame;
}

void TemplateCommands::AttachNewMenu(QMenu* menu) {
  QObject::connect(menu, &QMenu::aboutToShow, menu, [this, menu] { FillNewMenu(menu); });
  // Filled once now as well, so the menu holds the entries before it is first shown.
  FillNewMenu(menu);
}

void TemplateCommands::FillNewMenu(QMenu* menu) {
  // Only the actions made here are deleted; the menu's other actions stay.
  for (QAction* a : entries_) delete a;
  entries_.clear();
  const std::vector<TemplateEntry>& list = AppTemplates().entries;
  for (std::size_t k = 0; k < list.size(); ++k) {
    const std::u16string text = TemplateMenuText(list[k].description);
    auto* action = new QAction(QString::fromStdU16String(text), menu);
    // Entry k gets kFirstTemplateCommand + k, the id EntryOf maps back to k.
    const CommandId id{static_cast<std::uint16_t>(kFirstTemplateCommand + k)};
    QObject::connect(action, &QAction::triggered, menu, [this, id] { window_.RouteCommand(id); });
    menu->addAction(action);
    entries_.push_back(action);
  }
}

}  // namespace kastrell
