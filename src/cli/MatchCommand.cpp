/*
 * Runs the editor's regular expression search over a file, or over standard input, decoded as the
 * editor loads it and printed as one JSON line per match. Arguments give the pattern, from
 * --pattern-file or the first operand, then an optional FILE. The pattern is compiled before any
 * text is read. LoadTextForMatch joins the whole document into one UTF-16 buffer with PC line
 * breaks, so start and end count break units too. The search loop shares one step budget across
 * all matches and buffers output, writing it in pieces of about 64 KiB.
 */
#include "cli/MatchCommand.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "cli/Json.h"
#include "cli/LoadOptions.h"
#include "cli/Output.h"
#include "platform/FileSystem.h"
#include "platform/posix/PosixFileSystem.h"
#include "platform/posix/PosixPlatform.h"
#include "text/FileLoader.h"
#include "platform/Platform.h"
#include "platform/PlatformInteraction.h"
#include "platform/StringIds.h"
#include "platform/Strings.h"
#include "platform/Utf.h"
#include "search/RegexProgram.h"
#include "text/FileErrors.h"

namespace kastrell::cli {

namespace {

// Standard input as a File, for the bounded whole-stream read of the loader.
class StandardInput final : public File {
 public:
  // Retries a read interrupted by a signal. Any other failure becomes the last file error, and 0
  // bytes read reports the end of input.
  FileError Read(void* buffer, std::size_t size, std::size_t& got) override {
    for (;;) {
      ssize_t n = ::read(0, buffer, size);
      if (n >= 0) {
        got = std::size_t(n);
        return {};
      }
      if (errno != EINTR) return LastFileError();
    }
  }
  // Standard input is only read, so a write fails with EBADF.
  FileError Write(const void*, std::size_t) override { return {EBADF, std::strerror(EBADF)}; }
  FileError Sync() override { return {}; }
  FileError Close() override { return {}; }
};

// The pattern in a file: UTF-8, one final line break (LF or CR LF) dropped.
bool ReadPatternFile(const char* path, std::string& pattern) {
  // Stat comes first so a missing file or a directory gets its own message instead of a read
  // error.
  PosixFileSystem fs;
  FileInfo info;
  if (FileError e = fs.Stat(path, info); e || info.kind != FileKind::Regular) {
    std::fprintf(stderr, "kastrell-cli match: --pattern-file %s: %s\n", path,
                 e ? e.message.c_str() : info.kind == FileKind::Missing ? "No such file or directory" : "not a regular file");
    return false;
  }
  if (FileError e = ReadWholeFile(fs, path, pattern)) {
    std::fprintf(stderr, "kastrell-cli match: --pattern-file %s: %s\n", path, e.message.c_str());
    return false;
  }
  // Only one break is dropped: "a\r\n" and "a\n" give "a", and "a\n\n" keeps "a\n". The CR is
  // removed only when it is last after that.
  if (!pattern.empty() && pattern.back() == '\n') pattern.pop_back();
  if (!pattern.empty() && pattern.back() == '\r') pattern.pop_back();
  return true;
}

}  // namespace

const char* const kMatchUsage =
    "usage: kastrell-cli match [-i] [--replace TEMPLATE] [--pattern-file FILE | [--] PATTERN] [FILE]\n"
    "Prints one JSON line per match: start and end in UTF-16 units and the ten\n"
    "captures, or the replacement text with --replace. Reads standard input\n"
    "without FILE (at most 2 GB). Exit 0 when something matched, 1 when nothing\n"
    "did, 2 on an error.\n"
    "  -i                   ignore case\n"
    "  --replace TEMPLATE   print the replacement for each match (& or \\0 the match, \\1..\\9 the groups)\n"
    "  --pattern-file FILE  read the pattern from FILE (UTF-8; one final line break is dropped)\n"
    "  --help, -h           print this help\n"
    "  --                   end of the options: the next argument is the pattern even if it starts with '-'\n";

// Default options, so "characters may be lost" is answered No: invalid bytes decode to replacement
// characters, as decode does. Returns false after the loader's message.
bool LoadTextForMatch(const char* path, ExtractedText& text) {
  // Decoded as the editor loads a file, with the questions answered as
  // kastrell-cli decode answers them by default.
  LoadSession session{LoadOptions{}};
  CMyEditDoc doc;
  if (path) {
    if (!session.Load(doc, path)) return false;
  } else {
    // The same limit and the same messages as for a file.
    StandardInput in;
    LargeBuffer bytes;
    std::size_t size = 0;
    // Standard input has no name, so "-" stands for it in the loader's messages and in decoding.
    if (!ReadWholeStream(UserInteraction(), in, 0, "-", bytes, size)) return false;
    if (!DecodeText(doc, std::move(bytes), size, "-", session.Environment())) return false;
  }
  // The joined text is the only copy kept: the document goes when it is out.
  text = doc.Buffer().GetAllText(LineStyle::Pc, WrapPoints::Joined);
  // A failed join leaves no text, so the out-of-memory message is shown and the command exits with
  // 2.
  if (!text.ok) ReportOutOfMemory(UserInteraction());
  return text.ok;
}

int RunMatchCommand(int argc, char** argv) {
  bool ignoreCase = false;
  const char* templ = nullptr;
  const char* patternFile = nullptr;
  std::vector<const char*> operands;
  for (int i = 0; i < argc; ++i) {
    std::string_view a = argv[i];
    auto needs = [&](const char* what) {
      if (i + 1 < argc) return true;
      std::fprintf(stderr, "kastrell-cli match: %s needs %s\n", argv[i], what);
      return false;
    };
    if (a == "--") {
      // Every argument after "--" is an operand. The first becomes the pattern unless
      // --pattern-file was given.
      for (++i; i < argc; ++i) operands.push_back(argv[i]);
    } else if (a == "-i") {
      ignoreCase = true;
    } else if (a == "--replace") {
      if (!needs("a TEMPLATE")) return 2;
      templ = argv[++i];
    } else if (a == "--pattern-file") {
      if (!needs("a FILE")) return 2;
      patternFile = argv[++i];
    } else if (a == "--help" || a == "-h") {
      WriteOutput(kMatchUsage);
      return FinishOutput("match") ? 0 : 2;
    } else if (a.size() > 1 && a[0] == '-') {
      std::fprintf(stderr,
                   "kastrell-cli match: unknown option '%s' (a pattern that starts with '-' goes after --, or "
                   "into --pattern-file)\n",
                   argv[i]);
      return 2;
    } else {
      operands.push_back(argv[i]);
    }
  }
  // --pattern-file takes precedence, so every operand is then a FILE. Otherwise the first operand
  // is removed as the pattern and the next, if any, is the FILE.
  std::string patternBytes;
  if (patternFile) {
    if (!ReadPatternFile(patternFile, patternBytes)) return 2;
  } else if (!operands.empty()) {
    patternBytes = operands.front();
    operands.erase(operands.begin());
  } else {
    std::fprintf(stderr, "kastrell-cli match: no PATTERN given\n%s", kMatchUsage);
    return 2;
  }
  if (operands.size() > 1) {
    std::fprintf(stderr, "kastrell-cli match: more than one FILE given ('%s', '%s')\n%s", operands[0], operands[1],
                 kMatchUsage);
    return 2;
  }
  // Checked after both sources, so an empty pattern file and an empty "" operand are refused
  // alike.
  if (patternBytes.empty()) {
    std::fprintf(stderr, "kastrell-cli match: the pattern is empty; the editor's search finds nothing for an empty "
                         "pattern, so there is nothing to run\n");
    return 2;
  }
  const char* path = operands.empty() ? nullptr : operands.front();
  const char* pattern = patternBytes.c_str();

  std::u16string pat = Utf8ToUtf16(pattern);
  std::u16string tmpl = templ ? Utf8ToUtf16(templ) : std::u16string();
  RegexProgram prog;
  if (!RegexCompile(prog, pat, true)) {
    std::fprintf(stderr, "kastrell-cli match: the pattern '%s' does not compile: %s\n", pattern,
                 RegexErrorText(prog.error()).c_str());
    return 2;
  }
  ExtractedText joined;
  if (!LoadTextForMatch(path, joined)) return 2;
  const std::u16string_view text(joined.units.get(), std::size_t(joined.length));
  std::string out;
  int matches = 0;
  // All matches are one search operation with one step budget.
  RegexBudget budget(prog);
  // An empty text is never searched, so it prints nothing and exits 1.
  for (std::size_t from = 0; from < text.size();) {
    RegexResult r = RegexFind(prog, text, from, pat, !ignoreCase, true, &budget);
    // Matches found so far are written before the error, and the exit status is 2.
    if (r.status == RegexStatus::TooComplex) {
      WriteOutput(out);
      std::fprintf(stderr, "kastrell-cli match: %s\n", std::string(LoadString(ids::kRegexTooComplex)).c_str());
      FinishOutput("match");
      return 2;
    }
    if (!r.found()) break;
    ++matches;
    out += "{\"start\":";
    out += std::to_string(r.start);
    out += ",\"end\":";
    out += std::to_string(r.start + r.length);
    // The key appears only when the search sets lineEnd, so most lines leave it out.
    if (r.lineEnd) out += ",\"lineEnd\":true";
    if (templ) {
      out += ",\"replacement\":";
      // A template that does not expand prints an empty replacement string.
      AppendJsonString(out, Utf16ToUtf8(RegexExpand(prog, tmpl).value_or(std::u16string())));
    } else {
      out += ",\"captures\":[";
      // Prints a fixed kRegexCaptures entries, each [start,end] or null when that group did not
      // take part in the match.
      for (int i = 0; i < kRegexCaptures; ++i) {
        if (i) out += ',';
        if (prog.captureSet(i)) {
          out += '[';
          out += std::to_string(prog.captureStart(i));
          out += ',';
          out += std::to_string(prog.captureEnd(i));
          out += ']';
        } else {
          out += "null";
        }
      }
      out += ']';
    }
    out += "}\n";
    // Output goes out once the buffer passes 65536 bytes. A failed write ends the loop, and
    // FinishOutput then reports the failure.
    if (out.size() > (1u << 16)) {
      if (!WriteOutput(out)) break;
      out.clear();
    }
    // An empty match advances one unit so the loop always moves on. "x*" on "ab" matches empty at
    // 0, then at 1, then stops when from reaches 2.
    from = r.length == 0 ? r.start + 1 : r.start + r.length;
  }
  WriteOutput(out);
  if (!FinishOutput("match")) return 2;
  // A failure to finish the output outranks the match count.
  return matches > 0 ? 0 : 1;
}

}  // namespace kastrell::cli
