/*
 * Finds a file, a line and a column in one line of tool output. Parse strips leading spaces, then
 * uses the compiled regex when the pattern's mode turns it on and the regex is not empty;
 * otherwise the default parser tries a " at NAME line N" form, then a name that ends at the first
 * '(' or ':' after an optional ERROR or WARNING word. Relative names are resolved through Resolve,
 * which needs the file system only to test whether a name exists. An OutputParser compiles its
 * regex only when SetPattern gets a new pattern, so reusing one parser across many lines saves
 * recompiling.
 */
#include "tools/OutputParser.h"

#include <algorithm>

#include "platform/FileSystem.h"
#include "platform/Path.h"
#include "platform/Platform.h"
#include "platform/Utf.h"
#include "tools/ToolRecord.h"

namespace kastrell {

namespace {

// The context's callback is used when set, as tests do; otherwise a false result from the
// platform's Stat is taken as the file existing.
bool Exists(const OutputParseContext& c, const std::string& path) {
  if (c.exists) return c.exists(path);
  FileInfo info;
  return !CurrentPlatform().files->Stat(path, info);
}

// The decimal value of a run of digits, at most 19 of them, saturating; 0
// when none.
long long Number(std::u16string_view digits) {
  // Each digit is checked before it is added: when v * 10 + d would pass kMax, v becomes kMax and
  // stays there. A 20th digit stops the loop, as does any non-digit, so "12a" gives 12.
  constexpr long long kMax = 0x7FFFFFFFFFFFFFFFLL;
  long long v = 0;
  int n = 0;
  for (char16_t c : digits) {
    if (c < u'0' || c > u'9' || ++n > 19) break;
    const int d = c - u'0';
    v = v > (kMax - d) / 10 ? kMax : v * 10 + d;
  }
  return v;
}

// Keeps the value inside a positive int, so a "0" column or an empty capture, which Number turns
// into 0, comes out as 1.
int ClampLine(long long v) { return static_cast<int>(std::clamp<long long>(v, 1, 0x7FFFFFFF)); }

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// A relative name is first tried beside the tool's initial directory, and that path is kept if the
// file exists there or there is no current directory. For example, "a.c" with initial "/t" and
// current "/e" gives "/t/a.c" when that file exists and "/e/a.c" when it does not. With neither
// directory, the name is returned unchanged.
std::string Resolve(const std::string& file, const OutputParseContext& c) {
  if (path::IsAbsolute(file)) return file;
  if (!c.initialDirectory.empty()) {
    const std::string beside = path::Normalize(path::Join(c.initialDirectory, file));
    if (Exists(c, beside) || c.currentDirectory.empty()) return beside;
  }
  return c.currentDirectory.empty() ? file : path::Normalize(path::Join(c.currentDirectory, file));
}

// Only the characters of s are folded, and only a to z, so `word` must be given in capitals.
bool StartsWithNoCase(std::u16string_view s, std::u16string_view word) {
  if (s.size() < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    char16_t c = s[i];
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    if (c != word[i]) return false;
  }
  return true;
}

// "[:( ,][0-9]+[:) ,.]" from `from` on: the line, and the column after a
// "(line," or a "line:column:" form.
bool FindLineNumber(std::u16string_view s, std::size_t from, OutputLocation& loc) {
  auto opener = [](char16_t c) { return c == u':' || c == u'(' || c == u' ' || c == u','; };
  auto closer = [](char16_t c) { return c == u':' || c == u')' || c == u' ' || c == u',' || c == u'.'; };
  // Each opener is tried in turn; a candidate without a closer after its digits, or one whose
  // value is 0, is skipped and the search goes on.
  for (std::size_t i = from; i < s.size(); ++i) {
    if (!opener(s[i]) || i + 1 >= s.size() || !IsDigit(s[i + 1])) continue;
    std::size_t j = i + 1;
    while (j < s.size() && IsDigit(s[j])) ++j;
    if (j >= s.size() || !closer(s[j])) continue;
    const long long line = Number(s.substr(i + 1, j - i - 1));
    if (line <= 0) continue;
    loc.line = ClampLine(line);
    const bool paren = s[i] == u'(' && s[j] == u',';
    const bool colons = s[i] == u':' && s[j] == u':';
    // "(12,5" sets column 5 right away, but the colon form needs a third colon: "12:5:" gives
    // column 5, while "12:5 x" keeps the default column.
    if ((paren || colons) && j + 1 < s.size() && IsDigit(s[j + 1])) {
      std::size_t k = j + 1;
      while (k < s.size() && IsDigit(s[k])) ++k;
      if (paren || (k < s.size() && s[k] == u':')) loc.column = ClampLine(Number(s.substr(j + 1, k - j - 1)));
    }
    return true;
  }
  return false;
}

std::optional<OutputLocation> DefaultParse(std::u16string_view s, const OutputParseContext& c) {
  std::size_t i = 0;
  while (i < s.size() && (s[i] == u' ' || s[i] == u'\t' || s[i] == u'\f')) ++i;
  s = s.substr(i);
  std::u16string name;
  std::size_t rest = 0;
  const std::size_t at = s.find(u" at ");
  const std::size_t lineWord = at == std::u16string_view::npos ? at : s.find(u" line ", at + 4);
  if (lineWord != std::u16string_view::npos) {
    name = s.substr(at + 4, lineWord - at - 4);
    rest = lineWord + 5;
  } else {
    if (StartsWithNoCase(s, u"ERROR")) s = s.substr(5);
    else if (StartsWithNoCase(s, u"WARNING")) s = s.substr(7);
    std::size_t k = 0;
    while (k < s.size() && (s[k] == u' ' || s[k] == u':')) ++k;
    s = s.substr(k);
    const std::size_t paren = s.find(u'(');
    const std::size_t colon = s.find(u':');
    const std::size_t stop = std::min(paren, colon);
    if (stop == std::u16string_view::npos || stop == 0) return std::nullopt;
    std::size_t end = stop;
    if (stop == colon) {
      while (end > 0 && (IsDigit(s[end - 1]) || s[end - 1] == u' ')) --end;
    }
    name = s.substr(0, end);
    rest = end;
  }
  if (name.empty()) return std::nullopt;
  OutputLocation loc;
  if (!FindLineNumber(s, rest, loc)) loc.line = 1;
  loc.file = Resolve(Utf16ToUtf8(name), c);
  return loc;
}

}  // namespace

void OutputParser::SetPattern(const OutputPattern& pattern) {
  // Nothing is recompiled for an unchanged pattern that already compiled or has no regex. The same
  // pattern whose compile failed is tried again on each call.
  if (pattern == pattern_ && (compiled_ || pattern.regex.empty())) return;
  pattern_ = pattern;
  compiled_ = !pattern.regex.empty() && RegexCompile(program_, pattern.regex);
}

std::optional<OutputLocation> OutputParser::ParseWithRegex(std::u16string_view line, const OutputParseContext& c) {
  if (!compiled_) return std::nullopt;
  if (!RegexSearch(program_, line, 0, true, true).found()) return std::nullopt;
  const OutputPatternTags tags = UnpackPatternMode(pattern_.mode);
  // A tag outside 1 to 5, or one naming a group that took no part in the match, reads as empty
  // text.
  auto tag = [&](int n) -> std::u16string { return n >= 1 && n <= 5 && program_.captureSet(n) ? program_.captureText(n) : u""; };
  OutputLocation loc;
  // A file tag of 0 names the active document, which is used as it is and not resolved.
  loc.file = tags.file == 0 ? c.activeDocument : Utf16ToUtf8(tag(tags.file));
  if (loc.file.empty()) return std::nullopt;
  // With no line tag the line stays 1; a tag whose text is empty also gives 1, through ClampLine.
  if (tags.line) loc.line = ClampLine(Number(tag(tags.line)));
  if (tags.column) loc.column = ClampLine(Number(tag(tags.column)));
  if (tags.file != 0) loc.file = Resolve(loc.file, c);
  return loc;
}

std::optional<OutputLocation> OutputParser::Parse(std::u16string_view line, const OutputParseContext& c) {
  std::size_t i = 0;
  while (i < line.size() && line[i] == u' ') ++i;
  line = line.substr(i);
  // With the regex turned on, a failed match or compile returns nothing; there is no fallback to
  // the default parser.
  if (UnpackPatternMode(pattern_.mode).useRegex && !pattern_.regex.empty()) return ParseWithRegex(line, c);
  return DefaultParse(line, c);
}

std::optional<OutputLocation> ParseOutputLine(std::u16string_view line, const OutputPattern& pattern,
                                              const OutputParseContext& context) {
  // A fresh parser compiles the regex on every call.
  OutputParser parser;
  parser.SetPattern(pattern);
  return parser.Parse(line, context);
}

}  // namespace kastrell
