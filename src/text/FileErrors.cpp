/*
 * Builds the stop-icon messages file operations show, and creates the empty temporary file a
 * remote document is copied into. ReportFileError joins the loaded heading, the path and the
 * system's reason with CR LF.
 */
#include "text/FileErrors.h"

#include <memory>

#include "platform/FileSystem.h"
#include "platform/Platform.h"
#include "platform/StringIds.h"
#include "platform/Strings.h"

namespace kastrell {

void ReportFileError(Interaction& ui, const std::string& path, const FileError& error) {
  std::string text(LoadString(ids::kFileOperationFailed));
  text += "\r\n";
  text += path;
  text += "\r\n\r\n";
  text += error.message;
  ui.Message(ids::kFileOperationFailed, text, Buttons::Ok, Icon::Stop);
}

void ReportOutOfMemory(Interaction& ui) { ui.Message(ids::kOutOfMemory, Buttons::Ok, Icon::Stop); }

bool CreateRemoteCopy(Interaction& ui, std::string& path) {
  FileSystem& fs = *CurrentPlatform().files;
  std::unique_ptr<File> file;
  if (FileError e = fs.CreateUnique(fs.TempDirectory(), "rmt", path, file)) {
    ReportFileError(ui, fs.TempDirectory(), e);
    return false;
  }
  // Only the file's name is wanted; the empty file stays on disk.
  file->Close();
  return true;
}

}  // namespace kastrell
