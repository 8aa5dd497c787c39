// Finding a file, a line and a column in a line of tool output: a tool's
// output pattern (a regex with the tags of its file, line and column), or the
// default parser that knows the usual compiler, make, Perl and grep forms.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "search/RegexProgram.h"

namespace kastrell {

struct OutputPattern {
  std::u16string regex;
  std::uint32_t mode = 0;  // packed as "Pattern" (ToolRecord.h)
  friend bool operator==(const OutputPattern&, const OutputPattern&) = default;
};

struct OutputLocation {
  std::string file;
  int line = 1;    // 1-based
  int column = 1;  // 1-based, a unit index + 1
  friend bool operator==(const OutputLocation&, const OutputLocation&) = default;
};

// What a relative name is resolved against and what a pattern without a file
// tag names.
struct OutputParseContext {
  std::string initialDirectory;  // the tool's, "" when none
  std::string currentDirectory;  // the editor's
  std::string activeDocument;    // its path, or the title of an untitled one
  // Whether a file exists; null asks the platform's file system.
  std::function<bool(const std::string&)> exists;
};

// The presets of the output pattern dialog.
struct OutputPatternPreset {
  const char16_t* menuText;
  const char16_t* regex;
  int file, line, column;
};
inline constexpr OutputPatternPreset kOutputPatternPresets[] = {
    {u"&Microsoft", u"^([^(]+)\\(([0-9]+)\\)", 1, 2, 0},
    {u"Microsoft .&NET", u"^([^(]+)\\(([0-9]+),([0-9]+)\\)", 1, 2, 3},
    {u"&Borland C++ 5.5", u"^[^ ]+ [^ ]+ (.+) ([0-9]+:)", 1, 2, 0},
    {u"Borland(&O) (\u65e7)", u"^[^ ]+ (.+) ([0-9]+:)", 1, 2, 0},
    // The name stops at ':' too, so "bad.c:2:5:" gives bad.c, not "bad.c:2".
    {u"&Java/GCC", u"^([^(:]+):([0-9]+):", 1, 2, 0},
    {u"&Perl", u"^.+ at (.+) line ([0-9]+)", 1, 2, 0},
    {u"GCC/&Clang", u"^([^:]+):([0-9]+):([0-9]+):", 1, 2, 3},
    {u"P&ython", u"^File \"([^\"]+)\", line ([0-9]+)", 1, 2, 0},
    {u"&grep -n", u"^([^:]+):([0-9]+):", 1, 2, 0},
};

// The pattern find in files sets for its result lines.
inline constexpr char16_t kFindInFilesPattern[] = u"^\"([^\"]+)\"\\(([0-9]+),([0-9]+)\\)";

// A parser for one pattern; the regex is compiled once.
class OutputParser {
 public:
  void SetPattern(const OutputPattern& pattern);
  const OutputPattern& pattern() const { return pattern_; }
  std::optional<OutputLocation> Parse(std::u16string_view line, const OutputParseContext& context);

 private:
  std::optional<OutputLocation> ParseWithRegex(std::u16string_view line, const OutputParseContext& context);
  OutputPattern pattern_;
  RegexProgram program_;
  bool compiled_ = false;
};

std::optional<OutputLocation> ParseOutputLine(std::u16string_view line, const OutputPattern& pattern,
                                              const OutputParseContext& context);

}  // namespace kastrell
