// find: find in files over a folder as the editor's range 0 does it, the
// output window's lines (header, results, error lines, end line) printed in
// UTF-8.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "cli/LoadOptions.h"
#include "cli/Output.h"
#include "lang/FileTypeDelimiters.h"
#include "platform/Utf.h"
#include "search/FindInFiles.h"
#include "search/FindReplace.h"

namespace kastrell::cli {

namespace {

// Lines go out in blocks; a failed write stops the search.
class PrintingSink final : public FindInFilesSink {
 public:
  // Each line the search produces is printed as it comes, in the search's order.
  void Line(FindInFilesLine line) override { Print(line.text); }
  // A failed write is reported as a cancellation, which is how the search learns to stop.
  bool Cancelled() const override { return failed_; }
  // Text is converted to UTF-8 into the buffer with an LF after it; once 64 KiB (65536 bytes) have
  // gathered, the block is written in one piece.
  void Print(std::u16string_view text) {
    AppendUtf8(buffer_, text);
    buffer_ += '\n';
    if (buffer_.size() >= (64u << 10)) Flush();
  }
  // The buffer is emptied even when the write failed; failed_ stays set, so the search stops at
  // its next check.
  void Flush() {
    if (!buffer_.empty() && !WriteOutput(buffer_)) failed_ = true;
    buffer_.clear();
  }

 private:
  std::string buffer_;
  bool failed_ = false;
};

}  // namespace

const char* const kFindUsage =
    "usage: kastrell-cli find [-r] [-c] [-w] [-s] [--duplicates] [--types LIST] [--exclude LIST]\n"
    "                         [--default-encoding N] [--] TEXT FOLDER\n"
    "Find in files over FOLDER as the editor does it: the lines of the output window (header,\n"
    "\"path\"(line,col):text per match, \"Error! - path\" for a file that cannot be read, the end\n"
    "line) in UTF-8. Exit 0 when something matched, 1 when nothing did, 2 on an error.\n"
    "  -r, --regex          TEXT is a regular expression\n"
    "  -c, --case           match case (the default ignores it)\n"
    "  -w, --word           whole words only (plain text)\n"
    "  -s, --subfolders     search the subfolders too (links to folders are not entered)\n"
    "  --duplicates         report every match of a line, not only the first\n"
    "  --types LIST         file patterns separated by \";\" (default \"*.*\": every file)\n"
    "  --exclude LIST       paths to skip: an item with * or ? matches a whole path component,\n"
    "                       any other item any part of the path, ignoring case\n"
    "  --default-encoding N the code page of files that are neither UTF-8 nor UTF-16 (0: ANSI)\n";

// Options are parsed first, then TEXT, FOLDER and the type list are checked, the folder is read
// once, and only then is the search prepared and run between its header and end lines.
int RunFind(int argc, char** argv) {
  FindInFilesSettings settings;
  settings.fileTypes = u"*.*";
  // 0 selects the ANSI code page, as the usage says.
  long encoding = 0;
  std::vector<std::string> rest;
  for (int i = 0; i < argc; ++i) {
    const std::string a = argv[i];
    // Consumes the following argument, or prints what the option needed and yields null.
    auto value = [&](const char* what) -> const char* {
      if (i + 1 < argc) return argv[++i];
      std::fprintf(stderr, "kastrell-cli find: %s needs %s\n", a.c_str(), what);
      return nullptr;
    };
    if (a == "--") {
      // Everything after "--" is positional, even text that starts with a dash.
      for (++i; i < argc; ++i) rest.push_back(argv[i]);
      break;
    }
    if (a == "-r" || a == "--regex") settings.regex = true;
    else if (a == "-c" || a == "--case") settings.matchCase = true;
    else if (a == "-w" || a == "--word") settings.wholeWord = true;
    else if (a == "-s" || a == "--subfolders") settings.subfolders = true;
    else if (a == "--duplicates") settings.duplicates = true;
    else if (a == "-h" || a == "--help") {
      PrintOutput("%s", kFindUsage);
      return FinishOutput("find") ? 0 : 2;
    } else if (a == "--types" || a == "--exclude" || a == "--default-encoding") {
      const char* v = value(a == "--default-encoding" ? "a code page number" : "a LIST");
      if (!v) return 2;
      if (a == "--types") settings.fileTypes = Utf8ToUtf16(v);
      else if (a == "--exclude") settings.exclude = Utf8ToUtf16(v);
      else if (!ParseInt(v, 0, 65535, encoding)) {
        std::fprintf(stderr, "kastrell-cli find: --default-encoding needs a code page number, not '%s'\n", v);
        return 2;
      }
    } else if (a.size() > 1 && a[0] == '-') {
      std::fprintf(stderr, "kastrell-cli find: unknown option '%s'\n%s", a.c_str(), kFindUsage);
      return 2;
    } else {
      rest.push_back(a);
    }
  }
  if (rest.size() != 2) {
    std::fprintf(stderr, "kastrell-cli find: needs TEXT and FOLDER, got %zu argument%s\n%s", rest.size(),
                 rest.size() == 1 ? "" : "s", kFindUsage);
    return 2;
  }
  if (!CheckAnsiCodePageEnvironment()) return 2;
  // TEXT's line breaks are normalized before the emptiness check, so a pattern made only of breaks
  // still counts as text.
  settings.text = NormalizeLineBreaks(Utf8ToUtf16(rest[0]));
  settings.folder = Utf8ToUtf16(rest[1]);
  if (settings.text.empty()) {
    std::fprintf(stderr, "kastrell-cli find: the text is empty; the editor searches nothing for it\n");
    return 2;
  }
  // A type list that splits into no patterns would search no file, so it is refused before any
  // output.
  if (SplitFindInFilesList(settings.fileTypes).empty()) {
    std::fprintf(stderr, "kastrell-cli find: no file type given\n");
    return 2;
  }
  PosixPlatform& posix = ProcessPlatform();
  std::vector<DirEntry> entries;
  // Reading FOLDER here turns a missing or unreadable folder into a usage-level failure (exit 2)
  // before the header is printed.
  if (FileError e = posix.files.ListDirectory(rest[1], entries)) {
    std::fprintf(stderr, "kastrell-cli find: cannot read the folder '%s': %s\n", rest[1].c_str(), e.message.c_str());
    return 2;
  }
  FindDirectories(posix);
  LoadFileTypes();
  PrintingSink sink;
  FindInFilesDecoding decoding{std::int32_t(encoding), posix.codePages.AnsiCodePage(), &posix.codePages};
  // The delimiter snapshot is taken from the file types just loaded, which is why LoadFileTypes
  // has to come first.
  FindInFiles search(settings, decoding, FileTypeDelimiterSnapshot(AppFileTypes()), sink, posix.files);
  // Prepare compiles the pattern; a regular expression that does not compile ends with exit 2 and
  // the error's text.
  if (!search.Prepare()) {
    std::fprintf(stderr, "kastrell-cli find: the pattern '%s' does not compile: %s\n", rest[0].c_str(),
                 RegexErrorText(search.error()).c_str());
    return 2;
  }
  sink.Print(FindInFilesHeader());
  search.SearchFolderTree();
  sink.Print(FindInFilesEndLine(search.matches(), false));
  // Writes the final block, which may be under 64 KiB.
  sink.Flush();
  if (!FinishOutput("find")) return 2;
  // A failed output gives 2 even when matches were found; otherwise any match gives 0 and none
  // gives 1.
  return ExitStatus(search.matches() > 0 ? 0 : 1);
}

}  // namespace kastrell::cli
