// The word rule of tool command lines. There is no shell: the argument is cut
// into words first, then macros expand inside each word, so a value (a file
// name, a selection, an environment variable) can never split a word, join
// two, or be read as quoting or as a command.
//
// Blanks (space, tab, line breaks) separate words outside quotes; '...' is
// literal; inside "..." only \" and \\ escape; outside quotes \ takes the
// next character. Nothing else is special ($ ` ; | & * ~ < >).
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace kastrell {

struct ToolWord {
  std::string text;     // UTF-8, quotes and escapes removed
  bool quoted = false;  // held a quote: kept even when it comes out empty
  friend bool operator==(const ToolWord&, const ToolWord&) = default;
};

std::vector<ToolWord> SplitToolWords(std::string_view text);

// One word given as a command or a folder: enclosing double quotes dropped,
// nothing else changed.
std::string StripEnclosingQuotes(std::string_view text);

// The words in the quoting the launcher splits back with SplitToolWords:
// each in double quotes, '"' and '\' escaped, separated by one space.
std::string JoinToolWords(const std::vector<std::string>& words);

}  // namespace kastrell
