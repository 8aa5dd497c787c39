// The messages every file operation shows when it fails.
#pragma once
#include <new>
#include <string>

#include "platform/FileSystem.h"
#include "platform/Interaction.h"

namespace kastrell {

// "file operation failed", the path and the system's reason, with a stop icon.
void ReportFileError(Interaction& ui, const std::string& path, const FileError& error);
// Makes a remote document's local copy: a new empty file with the prefix
// "rmt" in the temporary folder, under an exclusive, unpredictable name
// (nobody can plant a file or link there). False after the error was shown.
bool CreateRemoteCopy(Interaction& ui, std::string& path);
// The out-of-memory message, with a stop icon.
void ReportOutOfMemory(Interaction& ui);

// Runs f, an operation that reports its own failures; a std::bad_alloc from
// it shows the out-of-memory message and fails the operation instead of
// ending the program.
template <typename F>
bool ReportingShortage(Interaction& ui, F&& f) {
  try {
    return f();
  } catch (const std::bad_alloc&) {
    ReportOutOfMemory(ui);
    return false;
  }
}

}  // namespace kastrell
