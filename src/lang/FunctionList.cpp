/*
 * Builds a document's function list: each of its two function patterns is compiled and run over
 * every line, the matching lines become entries, and the two collections are merged by line or
 * stable-sorted by text before the entry at the caret is chosen. One step budget, made from the
 * first pattern that compiles, is shared by both scans, so a costly first pattern leaves less for
 * the second.
 */
#include "lang/FunctionList.h"

#include <algorithm>
#include <optional>

#include "text/CMyEditDoc.h"
#include "text/TextBuffer.h"

namespace kastrell {

namespace {

std::u16string_view WithoutLeadingBlanks(std::u16string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
  return text.substr(i);
}

// Appends the entries of one pattern; false once the budget is spent.
bool Collect(const TextBuffer& b, RegexProgram& program, const std::u16string& pattern, int group,
             RegexBudget& budget, std::vector<FunctionEntry>& out) {
  // Only groups 1..5 name a function; any other group, or a named group that did not take part or
  // captured nothing, shows the whole line instead.
  const bool named = group >= 1 && group <= 5;
  for (std::int32_t line = 0; line < b.LineCount(); ++line) {
    const std::u16string_view text = b.LineView(line);
    const RegexResult r = RegexFind(program, text, 0, pattern, false, true, &budget);
    // Entries already pushed stay in out, so a list cut short still shows what was found before
    // the budget ran out.
    if (r.status == RegexStatus::TooComplex || r.status == RegexStatus::Stopped) return false;
    if (!r.found()) continue;
    std::u16string_view shown = text;
    if (named && program.captureSet(group) && program.captureEnd(group) > program.captureStart(group))
      shown = program.captureText(group);
    out.push_back(FunctionEntry{std::u16string(WithoutLeadingBlanks(shown)), line});
  }
  return true;
}

}  // namespace

FunctionPatternSet DocumentFunctionPatterns(const DocumentTypeValues& v) {
  return FunctionPatternSet{v.function, v.pattern, v.function2, v.pattern2};
}

FunctionList BuildFunctionList(const TextBuffer& buffer, const FunctionPatternSet& patterns, bool sorted,
                               std::int32_t caretLine) {
  FunctionList list;
  // Lines are scanned in order, so each found[k] is already in ascending line order, which the
  // merge below relies on.
  std::vector<FunctionEntry> found[2];
  std::optional<RegexBudget> budget;
  const std::pair<const std::u16string*, int> each[2] = {{&patterns.pattern1, patterns.group1},
                                                         {&patterns.pattern2, patterns.group2}};
  for (int k = 0; k < 2 && !list.tooComplex; ++k) {
    const std::u16string& pattern = *each[k].first;
    if (pattern.empty()) continue;
    RegexProgram program;
    // A pattern that fails to compile only marks badPattern; the other pattern is still scanned.
    if (!RegexCompile(program, pattern, true)) {
      list.badPattern = true;
      continue;
    }
    if (!budget) budget.emplace(program);
    list.tooComplex = !Collect(buffer, program, pattern, each[k].second, *budget, found[k]);
  }
  std::vector<FunctionEntry>& entries = list.entries;
  entries.reserve(found[0].size() + found[1].size());
  if (sorted) {
    entries = std::move(found[0]);
    entries.insert(entries.end(), std::make_move_iterator(found[1].begin()), std::make_move_iterator(found[1].end()));
    std::stable_sort(entries.begin(), entries.end(),
                     [](const FunctionEntry& a, const FunctionEntry& b) { return a.text < b.text; });
  } else {
    std::merge(std::make_move_iterator(found[0].begin()), std::make_move_iterator(found[0].end()),
               std::make_move_iterator(found[1].begin()), std::make_move_iterator(found[1].end()),
               std::back_inserter(entries),
               [](const FunctionEntry& a, const FunctionEntry& b) { return a.line < b.line; });
  }
  if (entries.empty()) return list;
  if (sorted) {
    std::int32_t best = -1;
    for (std::size_t i = 0; i < entries.size(); ++i)
      if (entries[i].line <= caretLine && (best < 0 || entries[i].line > entries[std::size_t(best)].line))
        best = std::int32_t(i);
    list.selected = std::max(best, 0);
  } else {
    const auto after = std::upper_bound(entries.begin(), entries.end(), caretLine,
                                        [](std::int32_t l, const FunctionEntry& e) { return l < e.line; });
    list.selected = after == entries.begin() ? 0 : std::int32_t(after - entries.begin() - 1);
  }
  return list;
}

}  // namespace kastrell
