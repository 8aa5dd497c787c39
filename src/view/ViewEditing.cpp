// The editing commands of an editor pane: typing, overwrite, Enter with
// auto indent, Tab, the delete commands and the rest, each through the
// document's edit operations.
#include "view/CMyEditView.h"

namespace kastrell {

bool CMyEditView::OnEditCommand(int) { return false; }

std::optional<CommandState> CMyEditView::UpdateEditCommand(int) const { return std::nullopt; }

}  // namespace kastrell
