// The temporary copies of documents that this instance hands to other
// programs (the window list's "loc" files in the system temporary folder).
// Each instance removes exactly the files it made, when its main window goes,
// and never another instance's, which may still be using its own.
#pragma once
#include <string>
#include <vector>

#include "platform/FileSystem.h"

namespace kastrell {

class InstanceTempFiles {
 public:
  // Makes a new empty file "loc" followed by a unique part in the system
  // temporary folder and keeps its name; "" when it could not be made.
  std::string Create(FileError* error = nullptr);
  bool Owns(const std::string& path) const;
  const std::vector<std::string>& Files() const { return files_; }
  // Removes every file this instance made.
  void RemoveAll();

 private:
  std::vector<std::string> files_;
};

// The files of this process.
InstanceTempFiles& AppInstanceTempFiles();

}  // namespace kastrell
