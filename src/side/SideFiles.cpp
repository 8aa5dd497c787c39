/*
 * Checks that a typed name is one plain entry name and shows a side-window failure as a single
 * stop message.
 */
#include "side/SideFiles.h"

#include <cerrno>

#include "platform/Interaction.h"
#include "platform/StringIds.h"
#include "platform/Strings.h"

namespace kastrell {

FileError CheckPlainName(std::string_view name) {
  bool plain = !name.empty() && name != "." && name != "..";
  for (char c : name)
    if (c == '/' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) plain = false;
  if (plain) return FileError::Ok();
  return FileError{EINVAL, std::string(LoadString(ids::kNotPlainName))};
}

void ReportSideError(Interaction& ui, unsigned id, const std::string& path, const FileError& error) {
  std::string text(LoadString(id));
  // An empty path or an empty reason adds no line, so the text can be just the loaded string.
  if (!path.empty()) text += "\n" + path;
  if (!error.message.empty()) text += "\n\n" + error.message;
  ui.Message(id, text, Buttons::Ok, Icon::Stop);
}

}  // namespace kastrell
