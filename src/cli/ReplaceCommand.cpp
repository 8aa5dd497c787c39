// replace: Replace All over a whole file as the editor does it (the file
// loaded as the editor loads it, the matches found and replaced by the
// search core, one undo step), the result written as a save writes it.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "cli/DocumentCommand.h"
#include "cli/LoadOptions.h"
#include "cli/Output.h"
#include "lang/SyntaxDef.h"
#include "platform/StringIds.h"
#include "platform/Utf.h"
#include "search/FindReplace.h"
#include "text/CMyEditDoc.h"

namespace kastrell::cli {

namespace {

// Whole words end at the blanks and the given delimiters; nothing else is needed.
class CliSearchHooks final : public SearchHooks {
 public:
  explicit CliSearchHooks(std::u16string delimiters) : delimiters_(std::move(delimiters)) {}
  // The document is ignored: every search gets the same set, either the --delimiters value or the
  // default set.
  std::u16string WordDelimiters(const CMyEditDoc&) override { return delimiters_; }

 private:
  std::u16string delimiters_;
};

}  // namespace

const char* const kReplaceUsage =
    "usage: kastrell-cli replace [-r] [-c] [-w] [--delimiters SET] [--no-undo] [--undo] [--timing]\n"
    "                            [--output FILE] [options] [--] PATTERN REPLACEMENT FILE\n"
    "Replace All over the whole of FILE as the editor does it, and the result written as a save\n"
    "writes it (same encoding, signature and line breaks): to FILE2 with --output, else to standard\n"
    "output. The number of replacements goes to standard output with --output, else to standard\n"
    "error. Exit 0 when something was replaced, 1 when nothing matched, 2 on an error.\n"
    "  -r, --regex          PATTERN is a regular expression; REPLACEMENT may use & and \\0..\\9\n"
    "  -c, --case           match case (the default ignores it)\n"
    "  -w, --word           whole words only (plain text)\n"
    "  --delimiters SET     the units besides blanks that end a word (default: the \"Delimiters\" default)\n"
    "  --no-undo            replace without undo records, as Shift+Replace All answered Yes\n"
    "  --undo               undo the replacement afterwards (the output is then the file's text again)\n"
    "  --timing             print the seconds the replacement (and the undo) took to standard error\n"
    "  --output FILE2       write the result to FILE2 instead of standard output\n"
    "Line breaks in PATTERN and REPLACEMENT stand for CR LF.\n";

int RunReplace(int argc, char** argv) {
  SearchSettings settings;
  settings.wrap = true;
  bool wholeWord = false, regex = false, noUndo = false, undo = false, timing = false;
  std::u16string delimiters(DefaultDelimiterSet());
  std::string output;
  std::vector<char*> rest;
  // Options are recognized anywhere before "--". Anything not recognized goes to rest for
  // ParseLoadOptions, which also collects the three positional arguments.
  for (int i = 0; i < argc; ++i) {
    std::string a = argv[i];
    // Checks that a value follows the option; the caller then takes that value with ++i.
    auto needs = [&](const char* what) {
      if (i + 1 < argc) return true;
      std::fprintf(stderr, "kastrell-cli replace: %s needs %s\n", argv[i], what);
      return false;
    };
    if (a == "--") {
      // The "--" itself is kept, together with every argument after it, so ParseLoadOptions
      // receives it too.
      for (; i < argc; ++i) rest.push_back(argv[i]);
      break;
    }
    if (a == "-r" || a == "--regex") regex = true;
    else if (a == "-c" || a == "--case") settings.matchCase = true;
    else if (a == "-w" || a == "--word") wholeWord = true;
    else if (a == "--no-undo") noUndo = true;
    else if (a == "--undo") undo = true;
    else if (a == "--timing") timing = true;
    else if (a == "--delimiters") {
      if (!needs("a SET")) return 2;
      delimiters = Utf8ToUtf16(argv[++i]);
    } else if (a == "--output") {
      if (!needs("a FILE")) return 2;
      output = argv[++i];
    } else {
      rest.push_back(argv[i]);
    }
  }
  LoadOptions options;
  if (!ParseLoadOptions(int(rest.size()), rest.data(), options, "replace")) return 2;
  if (options.help) {
    PrintOutput("%s%s", kReplaceUsage, kLoadOptionsHelp);
    return FinishOutput("replace") ? 0 : 2;
  }
  // options.files holds the positional arguments in order: pattern, replacement, then file.
  if (options.files.size() != 3) {
    std::fprintf(stderr, "kastrell-cli replace: needs PATTERN, REPLACEMENT and FILE, got %zu argument%s\n%s",
                 options.files.size(), options.files.size() == 1 ? "" : "s", kReplaceUsage);
    return 2;
  }
  // Line breaks in the arguments become CR LF, so they can match lines as the document joins them.
  settings.findText = NormalizeLineBreaks(Utf8ToUtf16(options.files[0]));
  settings.replaceText = NormalizeLineBreaks(Utf8ToUtf16(options.files[1]));
  settings.SetWholeWord(wholeWord);
  settings.SetRegex(regex);
  // The check runs after normalization, so an empty pattern is refused before any file is loaded.
  if (settings.findText.empty()) {
    std::fprintf(stderr, "kastrell-cli replace: the pattern is empty; the editor replaces nothing for it\n");
    return 2;
  }
  // Compiling once here reports a bad pattern by its own text before the file is loaded; the
  // compiled program is then discarded.
  if (regex) {
    RegexProgram check;
    if (!RegexCompile(check, settings.findText, true)) {
      std::fprintf(stderr, "kastrell-cli replace: the pattern '%s' does not compile: %s\n", options.files[0].c_str(),
                   RegexErrorText(check.error()).c_str());
      return 2;
    }
  }
  LoadSession session(options);
  CMyEditDoc doc;
  if (!session.Load(doc, options.files[2])) return 2;
  // Replace All asks whether to turn undo off only when Shift is held.
  if (noUndo) session.posix.boxes.AddAnswer(ids::kDisableUndoQuestion, Answer::Yes);

  CliSearchHooks hooks(delimiters);
  FindReplace finder(settings, hooks);
  // With the caret at the start, direction Down and Document scope, Replace All covers the whole
  // text.
  TextPos caret{};
  Stopwatch replaceTime;
  SearchReport report = finder.ReplaceAll(doc, caret, ReplaceScope::Document, SearchDirection::Down, {}, noUndo);
  // The time is taken as text right after ReplaceAll and before any undo, so it measures the
  // replacement alone.
  const std::string replaceSeconds = replaceTime.Text();
  // A Replace All that ran out of memory keeps what it replaced before; that
  // text is neither the file's nor the result, so nothing is written.
  if (report.outcome == SearchOutcome::Failed || OutOfMemoryShown()) return 2;
  // Receives --undo, whether anything was replaced, and --timing. A false return ends the command
  // with 2.
  if (!UndoAndReportTiming(doc, undo, report.replaced > 0, timing, "replace", "replace", replaceSeconds)) return 2;
  // With --output, the file is written first and the count then goes to standard output. Without
  // it, standard output carries the document, so the count goes to standard error once the
  // document is flushed.
  if (!output.empty()) {
    if (!WriteDocumentBytes(doc, output, "replace")) return 2;
    PrintOutput("%lld\n", static_cast<long long>(report.replaced));
    if (!FinishOutput("replace")) return 2;
  } else {
    // An empty output name sends the document to standard output. FinishOutput runs even when that
    // write failed, so a lost write is still reported.
    const bool written = WriteDocumentBytes(doc, output, "replace");
    if (!FinishOutput("replace") || !written) return 2;
    std::fprintf(stderr, "%lld\n", static_cast<long long>(report.replaced));
  }
  // Every output or undo error has already returned 2, so 1 here means only that nothing matched.
  return report.replaced > 0 ? 0 : 1;
}

}  // namespace kastrell::cli
