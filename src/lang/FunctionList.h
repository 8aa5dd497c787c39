// The function list of a document: the lines its two function patterns
// match, each shown by its name (a pattern group) or its text, in line order
// or sorted by text, and the entry of the function the caret is in.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "search/RegexProgram.h"

namespace kastrell {

class TextBuffer;
struct DocumentTypeValues;

// A document's copy of its type's "Function", "Pattern", "Function2" and
// "Pattern2": group 1..5 names the function, any other the whole line.
struct FunctionPatternSet {
  std::u16string pattern1;
  int group1 = 0;
  std::u16string pattern2;
  int group2 = 0;
};
FunctionPatternSet DocumentFunctionPatterns(const DocumentTypeValues& values);

struct FunctionEntry {
  std::u16string text;  // without its leading blanks; whole, however long
  std::int32_t line = 0;
};

struct FunctionList {
  std::vector<FunctionEntry> entries;
  std::int32_t selected = -1;  // the entry at the caret; -1 with no entries
  bool tooComplex = false;     // the step budget ran out: the entries found before it
  bool badPattern = false;     // a pattern did not compile (the other one still counts)
};

// Every line a pattern matches (each line searched on its own, ignoring
// case) gives an entry; the entries of pattern 1 and 2 are merged by line
// (pattern 1 first on a line both match), or with sorted stable-sorted by
// text in ordinal order. One step budget covers the whole list. The entry
// selected is, sorted, the one of the greatest line not after caretLine;
// else the last one not after it, or the first.
FunctionList BuildFunctionList(const TextBuffer& buffer, const FunctionPatternSet& patterns, bool sorted,
                               std::int32_t caretLine);

// The units of an entry text the list shows; Copy List copies it whole.
inline constexpr std::size_t kFunctionEntryShown = 1000;

}  // namespace kastrell
