// transform: one of the line transformations of Edit > 转换 over a file as
// the editor does it (the file loaded as the editor loads it, its type's tab
// size, margin and indent rules unless options say otherwise, one undo
// step), the result written as a save writes it.
#include <climits>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "cli/DocumentCommand.h"
#include "cli/LoadOptions.h"
#include "cli/Output.h"
#include "text/CMyEditDoc.h"
#include "text/TextTransforms.h"

namespace kastrell::cli {

namespace {

// The eight transformations a run can apply. Run maps each one onto its TextTransforms call.
enum class Op { Sort, Reformat, AlignLeft, AlignCenter, AlignRight, TabsToSpaces, SpacesToTabs, LeadingSpacesToTabs };

struct OpName {
  const char* name;
  Op op;
};
// Maps each OP argument to its operation. RunTransform scans it linearly and compares the names
// exactly.
constexpr OpName kOps[] = {
    {"sort", Op::Sort},
    {"reformat", Op::Reformat},
    {"align-left", Op::AlignLeft},
    {"align-center", Op::AlignCenter},
    {"align-right", Op::AlignRight},
    {"tabs-to-spaces", Op::TabsToSpaces},
    {"spaces-to-tabs", Op::SpacesToTabs},
    {"leading-spaces-to-tabs", Op::LeadingSpacesToTabs},
};

// Every operation works on the document's current selection, with caret as the caret position.
// Sort takes only the tab size from the rules, the blank conversions take only the measure, and
// reformat and align take all the rules.
TransformResult Run(Op op, CMyEditDoc& doc, TextPos caret, const TransformRules& rules, const SortOptions& sort,
                    const LineCollator* collator) {
  switch (op) {
    case Op::Sort: return SortDocumentLines(doc, caret, sort, collator, rules.measure.TabSize());
    case Op::Reformat: return ReformatDocumentLines(doc, caret, rules);
    case Op::AlignLeft: return AlignDocumentLines(doc, caret, AlignKind::Left, rules);
    case Op::AlignCenter: return AlignDocumentLines(doc, caret, AlignKind::Center, rules);
    case Op::AlignRight: return AlignDocumentLines(doc, caret, AlignKind::Right, rules);
    case Op::TabsToSpaces: return ConvertDocumentBlanks(doc, caret, BlankConversion::TabsToSpaces, rules.measure);
    case Op::SpacesToTabs: return ConvertDocumentBlanks(doc, caret, BlankConversion::SpacesToTabs, rules.measure);
    case Op::LeadingSpacesToTabs:
      return ConvertDocumentBlanks(doc, caret, BlankConversion::LeadingSpacesToTabs, rules.measure);
  }
  // Reached only for a value outside the enumeration. It yields a default TransformResult.
  return {};
}

// "A:B", 1-based whole lines, A <= B.
bool ParseLines(const char* s, long& a, long& b) {
  // "3:7" gives a=3 and b=7. "7:3" fails on a <= b, and "3" fails for want of a colon. Each side
  // must be an integer from 1 to INT_MAX.
  const std::string text = s;
  const std::size_t colon = text.find(':');
  if (colon == std::string::npos) return false;
  return ParseInt(text.substr(0, colon).c_str(), 1, INT_MAX, a) && ParseInt(text.substr(colon + 1).c_str(), 1, INT_MAX, b) &&
         a <= b;
}

}  // namespace

const char* const kTransformUsage =
    "usage: kastrell-cli transform OP [--lines A:B] [--type NAME|INDEX] [--tab-size N] [--margin N]\n"
    "                              [--auto-indent 0|1] [--word-wrap 0|1] [--descending] [--column N]\n"
    "                              [--ignore-case] [--unique] [--locale] [--undo] [--timing]\n"
    "                              [--output FILE2] [options] [--] FILE\n"
    "One command of Edit > Convert over FILE as the editor does it, the result written as a save\n"
    "writes it (same encoding, signature and line breaks): to FILE2 with --output, else to standard\n"
    "output. Exit 0 when the text changed, 1 when it did not, 2 on an error.\n"
    "  OP                   sort, reformat, align-left, align-center, align-right, tabs-to-spaces,\n"
    "                       spaces-to-tabs or leading-spaces-to-tabs\n"
    "  --lines A:B          whole lines A to B (1-based) instead of the whole file (as Select All)\n"
    "  --type NAME|INDEX    the file type whose settings apply (default: the one the editor gives FILE)\n"
    "  --tab-size N, --margin N, --auto-indent 0|1, --word-wrap 0|1\n"
    "                       the type's \"Tab\", \"Margin\", \"Auto Indent\" and \"Word Wrap\" for this run\n"
    "  --descending, --column N (1-based start column), --ignore-case, --unique (drop duplicate lines),\n"
    "  --locale             sort in the order of the user's locale (LC_ALL, LC_COLLATE, LANG)\n"
    "  --undo               undo the change afterwards (the output is then the file's text again)\n"
    "  --timing             print the seconds the transformation (and the undo) took to standard error\n";

// Handles the transform options itself first. Everything else goes to ParseLoadOptions, whose
// files must then be exactly OP and FILE. Returns 0 when the text changed, 1 when it did not, and
// 2 on any error.
int RunTransform(int argc, char** argv) {
  std::string typeArg, output, linesArg;
  std::optional<long> tabSize, margin, autoIndent, wordWrap;
  SortOptions sort;
  bool timing = false, undo = false;
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    const std::string a = argv[i];
    // The "--" itself and everything after it are handed on unparsed, so ParseLoadOptions sees the
    // separator too.
    if (a == "--") {
      for (; i < argc; ++i) rest.push_back(argv[i]);
      break;
    }
    // Consumes the next argument only when it parses within lo..hi. On failure it prints the range
    // and leaves i unchanged.
    auto value = [&](long lo, long hi, std::optional<long>& out) {
      long v = 0;
      if (i + 1 >= argc || !ParseInt(argv[i + 1], lo, hi, v)) {
        std::fprintf(stderr, "kastrell-cli transform: %s needs a number from %ld to %ld\n", argv[i], lo, hi);
        return false;
      }
      out = v;
      ++i;
      return true;
    };
    auto text = [&](std::string& out) {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "kastrell-cli transform: %s needs a value\n", argv[i]);
        return false;
      }
      out = argv[++i];
      return true;
    };
    std::optional<long> column;
    if (a == "--descending") sort.ascending = false;
    else if (a == "--ignore-case") sort.caseSensitive = false;
    else if (a == "--unique") sort.removeDuplicates = true;
    else if (a == "--locale") sort.localeOrder = true;
    else if (a == "--timing") timing = true;
    else if (a == "--undo") undo = true;
    else if (a == "--tab-size") { if (!value(1, 64, tabSize)) return 2; }
    else if (a == "--margin") { if (!value(1, INT_MAX, margin)) return 2; }
    else if (a == "--auto-indent") { if (!value(0, 1, autoIndent)) return 2; }
    else if (a == "--word-wrap") { if (!value(0, 1, wordWrap)) return 2; }
    else if (a == "--column") {
      if (!value(1, INT_MAX, column)) return 2;
      // The 1-based column becomes the 0-based start column: --column 5 gives startColumn 4.
      sort.startColumn = std::int32_t(*column - 1);
    }
    else if (a == "--type") { if (!text(typeArg)) return 2; }
    else if (a == "--output") { if (!text(output)) return 2; }
    else if (a == "--lines") { if (!text(linesArg)) return 2; }
    else rest.push_back(argv[i]);
  }
  LoadOptions options;
  // The load options see only the arguments not taken above.
  if (!ParseLoadOptions(int(rest.size()), rest.data(), options, "transform")) return 2;
  if (options.help) {
    PrintOutput("%s%s", kTransformUsage, kLoadOptionsHelp);
    return FinishOutput("transform") ? 0 : 2;
  }
  // Both OP and FILE arrive as plain file arguments. OP is files[0] and FILE is files[1].
  if (options.files.size() != 2) {
    std::fprintf(stderr, "kastrell-cli transform: needs OP and FILE, got %zu argument%s\n%s", options.files.size(),
                 options.files.size() == 1 ? "" : "s", kTransformUsage);
    return 2;
  }
  const OpName* op = nullptr;
  for (const OpName& o : kOps)
    if (options.files[0] == o.name) op = &o;
  if (!op) {
    std::fprintf(stderr, "kastrell-cli transform: unknown OP '%s'\n%s", options.files[0].c_str(), kTransformUsage);
    return 2;
  }
  long firstLine = 0, lastLine = 0;
  if (!linesArg.empty() && !ParseLines(linesArg.c_str(), firstLine, lastLine)) {
    std::fprintf(stderr, "kastrell-cli transform: --lines needs A:B, 1 <= A <= B\n");
    return 2;
  }
  std::unique_ptr<LineCollator> collator;
  // Only --locale needs a collator. Without it, Run gets a null collator.
  if (sort.localeOrder) {
    collator = MakeLocaleCollator(!sort.caseSensitive);
    if (!collator) {
      std::fprintf(stderr, "kastrell-cli transform: the locale '%s' has no collation\n", UserCollationLocale().c_str());
      return 2;
    }
  }

  LoadSession session(options);
  CMyEditDoc doc;
  const std::string& path = options.files[1];
  if (!session.Load(doc, path)) return 2;
  // Any --type is applied after loading, so its settings replace the ones the editor chose for the
  // path.
  if (!ApplyTypeOption(doc, path, typeArg, "transform")) return 2;
  const DocumentTypeValues& v = doc.typeValues;
  // Each option given for this run overrides the matching value of the file type. An omitted
  // option falls back to the type.
  const ColumnMeasure measure(std::int32_t(tabSize.value_or(v.tabWidth)));
  const TransformRules rules{measure, std::int32_t(margin.value_or(v.margin)), autoIndent.value_or(v.autoIndent) != 0,
                             wordWrap.value_or(v.wordWrap) != 0};

  TextBuffer& b = doc.Buffer();
  if (!linesArg.empty()) {
    // Checked only after loading, since the line count comes from the loaded buffer. firstLine <=
    // lastLine is already guaranteed by ParseLines.
    if (lastLine > b.LineCount()) {
      std::fprintf(stderr, "kastrell-cli transform: --lines %s: the file has %d lines\n", linesArg.c_str(),
                   b.LineCount());
      return 2;
    }
    const std::int32_t last = std::int32_t(lastLine - 1);
    doc.Sel().SetStream(TextPos{std::int32_t(firstLine - 1), 0}, TextPos{last, b.LineLength(last)});
  } else {
    // As Select All: from the start to the end of the buffer.
    doc.Sel().SetStream(TextPos{0, 0}, b.EndPos());
  }
  // An empty selection, as in an empty file, puts the caret at the start. Otherwise the caret sits
  // at the selection's end.
  const TextPos caret = doc.Sel().Empty() ? TextPos{0, 0} : doc.Sel().end;
  Stopwatch transformTime;
  const TransformResult result = Run(op->op, doc, caret, rules, sort, collator.get());
  // The time is read before any undo, which UndoAndReportTiming times on its own.
  const std::string transformSeconds = transformTime.Text();
  if (!UndoAndReportTiming(doc, undo, result.changed, timing, "transform", op->name, transformSeconds)) return 2;
  // The document is written before FinishOutput runs, and both run even when one of them fails.
  const bool written = WriteDocumentBytes(doc, output, "transform");
  if (!FinishOutput("transform") || !written) return 2;
  return result.changed ? 0 : 1;
}

}  // namespace kastrell::cli
