// What the side window's pages share about names and file errors: a name the
// user types for a new or renamed library, file or folder must be one plain
// name, and a failure is shown as message, path and the system's reason.
#pragma once
#include <string>
#include <string_view>

#include "platform/FileSystem.h"

namespace kastrell {

class Interaction;

// EINVAL with the reason (21516) when name is empty, ".", "..", or holds a
// "/" or a control character; success otherwise.
FileError CheckPlainName(std::string_view name);
// Message `id`, the path and the system's text, with a stop icon.
void ReportSideError(Interaction& ui, unsigned id, const std::string& path, const FileError& error);

}  // namespace kastrell
