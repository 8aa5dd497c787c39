/*
 * Tracks the temporary files this process creates: Create makes and closes each file and records
 * its name only on success, Owns checks a path against the list, and RemoveAll deletes them all
 * and empties it.
 */
#include "app/InstanceTempFiles.h"

#include <algorithm>
#include <memory>

#include "platform/Platform.h"

namespace kastrell {

std::string InstanceTempFiles::Create(FileError* error) {
  FileSystem& fs = *CurrentPlatform().files;
  std::string path;
  std::unique_ptr<File> file;
  FileError e = fs.CreateUnique(fs.TempDirectory(), "loc", path, file);
  if (!e && file) e = file->Close();
  if (e) {
    // When the file was made but closing it failed, it is removed here, because its name never
    // reaches files_ and RemoveAll would not find it.
    if (!path.empty()) fs.Remove(path);
    if (error) *error = e;
    return {};
  }
  files_.push_back(path);
  return path;
}

bool InstanceTempFiles::Owns(const std::string& path) const {
  return std::find(files_.begin(), files_.end(), path) != files_.end();
}

void InstanceTempFiles::RemoveAll() {
  FileSystem& fs = *CurrentPlatform().files;
  for (const std::string& f : files_) fs.Remove(f);
  files_.clear();
}

InstanceTempFiles& AppInstanceTempFiles() {
  static InstanceTempFiles files;
  return files;
}

}  // namespace kastrell
