// functions: the function list of a file as the editor builds it (the file
// loaded as the editor loads it, its type's function patterns unless options
// give others), one line "LINE<TAB>TEXT" per entry in list order.
#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "cli/DocumentCommand.h"
#include "cli/LoadOptions.h"
#include "cli/Output.h"
#include "cli/Utf8Writer.h"
#include "lang/FunctionList.h"
#include "platform/StringIds.h"
#include "platform/Strings.h"
#include "platform/Utf.h"
#include "text/CMyEditDoc.h"

namespace kastrell::cli {

const char* const kFunctionsUsage =
    "usage: kastrell-cli functions [--type NAME|INDEX] [--sorted] [--pattern P] [--group N]\n"
    "                              [--pattern2 P] [--group2 N] [--timing] [options] [--] FILE\n"
    "The function list of FILE as the editor builds it: one line \"LINE<TAB>TEXT\" per entry (LINE\n"
    "1-based), in line order or, with --sorted, by text. The patterns are those of the file type\n"
    "(--type, else the one the editor gives FILE) unless --pattern and --pattern2 give others;\n"
    "--group N (1-5) shows that tagged expression instead of the line. Exit 0 with entries, 1\n"
    "without, 2 on an error (a pattern that does not compile, one too complex for the search).\n"
    "  --timing             print the seconds the list took to standard error\n";

// Takes this command's own options out of argv and hands everything else to ParseLoadOptions. Exit
// 0 means entries were listed, 1 that the list is empty, 2 an argument, load, pattern or output
// error.
int RunFunctions(int argc, char** argv) {
  std::string typeArg;
  // Index 0 holds --pattern/--group and index 1 holds --pattern2/--group2. An empty optional keeps
  // the file type's value.
  std::optional<std::string> pattern[2];
  std::optional<long> group[2];
  bool sorted = false, timing = false;
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--") {
      // The "--" itself goes into rest too, so ParseLoadOptions also sees the end of the options
      // and takes every later argument as a file.
      for (; i < argc; ++i) rest.push_back(argv[i]);
      break;
    }
    // The value check comes before the branches, so a trailing "--type" reports an error instead
    // of reading past argv.
    const bool takesValue = a == "--type" || a == "--pattern" || a == "--pattern2" || a == "--group" || a == "--group2";
    if (takesValue && i + 1 >= argc) {
      std::fprintf(stderr, "kastrell-cli functions: %s needs a value\n", argv[i]);
      return 2;
    }
    if (a == "--sorted") sorted = true;
    else if (a == "--timing") timing = true;
    else if (a == "--type") typeArg = argv[++i];
    else if (a == "--pattern" || a == "--pattern2") pattern[a == "--pattern2"] = argv[++i];
    else if (a == "--group" || a == "--group2") {
      long g = 0;
      // The upper bound INT_MAX keeps the later int cast from overflowing.
      if (!ParseInt(argv[i + 1], 0, INT_MAX, g)) {
        std::fprintf(stderr, "kastrell-cli functions: %s needs a number\n", argv[i]);
        return 2;
      }
      group[a == "--group2"] = g;
      ++i;
    } else {
      // Unknown options also land here, and ParseLoadOptions rejects them.
      rest.push_back(argv[i]);
    }
  }
  LoadOptions options;
  if (!ParseLoadOptions(int(rest.size()), rest.data(), options, "functions")) return 2;
  if (options.help) {
    PrintOutput("%s%s", kFunctionsUsage, kLoadOptionsHelp);
    return FinishOutput("functions") ? 0 : 2;
  }
  if (options.files.size() != 1) {
    std::fprintf(stderr, "kastrell-cli functions: %s\n%s", options.files.empty() ? "no FILE given" : "more than one FILE given",
                 kFunctionsUsage);
    return 2;
  }
  LoadSession session(options);
  CMyEditDoc doc;
  const std::string& path = options.files[0];
  if (!session.Load(doc, path)) return 2;
  // The type is applied after loading, and an empty typeArg keeps the type the editor matches from
  // the file.
  if (!ApplyTypeOption(doc, path, typeArg, "functions")) return 2;
  FunctionPatternSet set = DocumentFunctionPatterns(doc.typeValues);
  std::u16string* patterns[2] = {&set.pattern1, &set.pattern2};
  int* groups[2] = {&set.group1, &set.group2};
  for (int k = 0; k < 2; ++k) {
    if (pattern[k]) *patterns[k] = Utf8ToUtf16(*pattern[k]);
    if (group[k]) *groups[k] = int(*group[k]);
    RegexProgram check;
    // Each non-empty pattern is compiled once before the list is built, so a bad one exits with 2
    // and prints nothing to standard output. An empty pattern is not checked.
    if (!patterns[k]->empty() && !RegexCompile(check, *patterns[k], true)) {
      std::fprintf(stderr, "kastrell-cli functions: the %s '%s' does not compile: %s\n",
                   k ? "second pattern" : "pattern", Utf16ToUtf8(*patterns[k]).c_str(),
                   RegexErrorText(check.error()).c_str());
      return 2;
    }
  }
  Stopwatch listTime;
  const FunctionList list = BuildFunctionList(doc.Buffer(), set, sorted, 0);
  if (timing) std::fprintf(stderr, "functions %s\n", listTime.Text().c_str());
  {
    Utf8Writer out;
    char number[16];
    for (const FunctionEntry& e : list.entries) {
      std::snprintf(number, sizeof number, "%d\t", e.line + 1);
      out.Bytes(number);
      out.Units(e.text);
      out.Byte('\n');
    }
  }
  // Output is finished before the complexity check, so the entries found are still written when
  // the search gave up, and the exit status is then 2.
  if (!FinishOutput("functions")) return 2;
  if (list.tooComplex) {
    const std::string_view text = LoadString(ids::kRegexTooComplex);
    std::fprintf(stderr, "kastrell-cli functions: %.*s\n", int(text.size()), text.data());
    return 2;
  }
  return list.entries.empty() ? 1 : 0;
}

}  // namespace kastrell::cli
