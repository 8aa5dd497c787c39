/*
 * Implements the helpers the document commands share: choosing and applying a file type, timing a
 * step and its undo, and writing the result. ApplyTypeOption loads the user's directories and file
 * types before FindType or MatchFileType consult the table, then applies the chosen index to the
 * document. WriteDocumentBytes either hands the document to the editor's interactive writer or
 * streams it to standard output behind the signature its encoding calls for.
 */
#include "cli/DocumentCommand.h"

#include <cctype>
#include <cstdio>

#include "cli/LoadOptions.h"
#include "cli/Output.h"
#include "lang/FileTypes.h"
#include "platform/Utf.h"
#include "text/CMyEditDoc.h"
#include "text/Encoding.h"
#include "text/FileWriter.h"

namespace kastrell::cli {

// Lookup order: a number inside the table's index range wins, then an exact match of a
// description, then a case-insensitive match of a description or syntax file name. With five
// types, "3" selects index 3, while "7" falls through to the name matches.
int FindType(const FileTypeTable& table, const std::string& arg) {
  long index = 0;
  if (ParseInt(arg.c_str(), 0, table.Count() - 1, index)) return int(index);
  // Only ASCII letters are folded; other UTF-16 units are compared by raw value against the
  // argument's bytes.
  auto same = [](std::u16string_view a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      char16_t x = a[i] < 128 ? char16_t(std::tolower(a[i])) : a[i];
      if (x != char16_t(std::tolower(static_cast<unsigned char>(b[i])))) return false;
    }
    return true;
  };
  std::u16string wanted = Utf8ToUtf16(arg);
  for (int i = 0; i < table.Count(); ++i) {
    if (table.types[std::size_t(i)].description == wanted) return i;
  }
  for (int i = 0; i < table.Count(); ++i) {
    std::u16string_view stx = table.syntax[std::size_t(i)].path;
    // The suffix is removed only from a path longer than four units, so a bare ".stx" stays as it
    // is and an empty path never takes part in the match.
    if (stx.size() > 4 && stx.substr(stx.size() - 4) == u".stx") stx.remove_suffix(4);
    if (same(table.types[std::size_t(i)].description, arg) || (!stx.empty() && same(stx, arg))) return i;
  }
  return -1;
}

std::optional<AppliedType> ApplyTypeOption(CMyEditDoc& doc, const std::string& path, const std::string& typeArg,
                                           const char* command) {
  FindDirectories(ProcessPlatform());
  LoadFileTypes();
  FileTypeTable& table = AppFileTypes();
  AppliedType applied;
  if (!typeArg.empty()) {
    applied.type = FindType(table, typeArg);
    if (applied.type < 0) {
      std::fprintf(stderr, "kastrell-cli %s: no file type '%s'\n", command, typeArg.c_str());
      return std::nullopt;
    }
  } else {
    // Without --type the editor's own matching decides from the path and the first line;
    // descriptionFile is only set here and stays false for a type given by --type.
    const TypeMatch m = MatchFileType(table, path, doc.Buffer().LineView(0));
    applied.type = m.type;
    applied.descriptionFile = m.descriptionFile;
  }
  ApplyFileType(doc, applied.type);
  return applied;
}

std::string Stopwatch::Text() const {
  char buf[64];
  // Gives text such as "1.234 s (cpu 0.980 s)"; std::clock measures the process's CPU time, which
  // can differ from the wall time in either direction.
  std::snprintf(buf, sizeof buf, "%.3f s (cpu %.3f s)",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count(),
                double(std::clock() - cpu) / CLOCKS_PER_SEC);
  return buf;
}

bool UndoAndReportTiming(CMyEditDoc& doc, bool undo, bool changed, bool timing, const char* command,
                         const char* label, const std::string& stepSeconds) {
  std::string undoSeconds;
  // Nothing is undone when the step changed nothing, and the undo gets its own stopwatch so its
  // time is reported apart from the step's.
  if (undo && changed) {
    Stopwatch undoTime;
    if (!doc.Edits().Undo()) {
      std::fprintf(stderr, "kastrell-cli %s: the undo failed\n", command);
      return false;
    }
    undoSeconds = undoTime.Text();
  }
  if (timing) {
    std::fprintf(stderr, "%s %s", label, stepSeconds.c_str());
    if (!undoSeconds.empty()) std::fprintf(stderr, ", undo %s", undoSeconds.c_str());
    std::fprintf(stderr, "\n");
  }
  return true;
}

bool WriteDocumentBytes(CMyEditDoc& doc, const std::string& outputPath, const char* command) {
  if (!outputPath.empty()) {
    WriteEnvironment write;
    return WriteDocumentFile(doc, outputPath, WriteMode::Interactive, write);
  }
  std::string_view signature;
  // UTF-16 always gets its byte order mark, UTF-8 only when the loaded document had one, and every
  // other encoding gets no signature.
  if (doc.encoding == kEncodingUtf16Le) signature = "\xFF\xFE";
  else if (doc.encoding == kEncodingUtf16Be) signature = "\xFE\xFF";
  else if (doc.encoding == kEncodingUtf8 && doc.utf8Signature) signature = "\xEF\xBB\xBF";
  return WriteOutput(signature) && StreamText(doc.Buffer(), doc.lineStyle, doc.encoding, command);
}

}  // namespace kastrell::cli
