#include "text/FileErrors.h"

#include "platform/MessageBoxes.h"
#include "platform/Platform.h"
#include "platform/StringIds.h"
#include "platform/Strings.h"

namespace kastrell {

void ReportFileError(const std::string& path, const FileError& error) {
  std::string text(LoadString(ids::kFileOperationFailed));
  text += "\r\n";
  text += path;
  text += "\r\n\r\n";
  text += error.message;
  ShowMessage(ids::kFileOperationFailed, text, Buttons::Ok, Icon::Stop);
}

void ReportOutOfMemory() { ShowMessage(ids::kOutOfMemory, Buttons::Ok, Icon::Stop); }

}  // namespace kastrell
