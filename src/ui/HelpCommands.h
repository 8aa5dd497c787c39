// The Help menu's commands: the user manual, opened in the desktop's browser
// (Help and Help Topics; Help is F1), and the About box.
#pragma once
#include "platform/CommandId.h"
#include <optional>
#include <string_view>

#include "app/CommandTarget.h"

class QWidget;

namespace kastrell {

namespace cmd {
inline constexpr CommandId kHelpTopics{57667}, kHelp{57670}, kAbout{57664};
}  // namespace cmd

// The state of a command of this file; nullopt for any other id.
std::optional<CommandState> HelpCommandState(CommandId id);
// Runs a command of this file (a manual request within a second of the
// previous one does nothing); false for any other id.
bool RunHelpCommand(QWidget* parent, CommandId id);

// Opens a page of the manual ("index.html", "search.html") in the interface's
// language, through xdg-open, without waiting for it. When the page is
// missing or xdg-open cannot be started, a message says so and the result is
// false.
bool OpenManualPage(std::string_view page);

// The About box: version, licence, and the Qt and ICU versions in use.
// Escape or Close closes it.
void ShowAboutDialog(QWidget* parent);

}  // namespace kastrell
