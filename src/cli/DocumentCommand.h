// Pieces shared by the subcommands that work on one loaded document as the
// editor does (highlight, replace, transform, functions): the file type it
// gets, the timing of a part, and the result written as a save writes it.
#pragma once
#include <chrono>
#include <ctime>
#include <optional>
#include <string>

namespace kastrell {
class CMyEditDoc;
struct FileTypeTable;
}  // namespace kastrell

namespace kastrell::cli {

// The type --type names: an index, or a description or syntax file name
// without ".stx" (ignoring ASCII case); -1 when none.
int FindType(const FileTypeTable& table, const std::string& arg);

struct AppliedType {
  int type = 0;
  bool descriptionFile = false;
};
// Reads the user's file types and applies to doc the one typeArg names, or
// else the one the editor gives path; nothing after the message when typeArg
// names none.
std::optional<AppliedType> ApplyTypeOption(CMyEditDoc& doc, const std::string& path, const std::string& typeArg,
                                           const char* command);

// Wall and CPU seconds of a part of the command.
struct Stopwatch {
  std::chrono::steady_clock::time_point wall = std::chrono::steady_clock::now();
  std::clock_t cpu = std::clock();
  std::string Text() const;
};

// The step a command made, undone when undo is set and something changed,
// and the seconds of both on standard error ("LABEL S s (cpu C s), undo ...")
// when timing is set. False after the message when the undo failed.
bool UndoAndReportTiming(CMyEditDoc& doc, bool undo, bool changed, bool timing, const char* command,
                         const char* label, const std::string& stepSeconds);

// The document's bytes as a save would write them: to outputPath, or with
// an empty one on standard output (its signature, then the text a piece at
// a time). False after the message, or when the output failed
// (FinishOutput says why).
bool WriteDocumentBytes(CMyEditDoc& doc, const std::string& outputPath, const char* command);

}  // namespace kastrell::cli
