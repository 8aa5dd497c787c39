/*
 * Parses .acp auto-completion text into two keyword tables, one matched unit by unit and one
 * upper-cased to ignore case. Every kept entry carries its number in the file, so FindCompletion
 * can prefer the later entry when both tables match. ReadCompletionFile resolves and loads the
 * file and decodes it through the description-file reader. AcquireCompletion and ReleaseCompletion
 * wrap loading and clearing in a reference count held on the table.
 */
#include "lang/CompletionTable.h"

#include <algorithm>

#include "app/Directories.h"
#include "lang/DescriptionFile.h"
#include "platform/Platform.h"
#include "platform/Utf.h"
#include "text/CharTables.h"

namespace kastrell {

void CompletionTable::Clear() {
  exact = Entries();
  folded = Entries();
}

namespace {

bool KeyIs(std::u16string_view key, std::u16string_view word) {
  // Equal lengths are required before MatchMarker compares the units.
  return key.size() == word.size() && MatchMarker(word, key.data(), key.size(), false);
}

// The next line of text from pos (without its break: CR LF, LF or a lone CR).
std::u16string_view NextLine(std::u16string_view text, std::size_t& pos) {
  const std::size_t start = pos;
  const std::size_t end = std::min(text.find_first_of(u"\r\n", pos), text.size());
  pos = end;
  // CR LF counts as one break: for "a\r\nb" from 0 this returns "a" and leaves pos at 3.
  if (pos < text.size()) pos += text[pos] == u'\r' && pos + 1 < text.size() && text[pos + 1] == u'\n' ? 2 : 1;
  return text.substr(start, end - start);
}

struct Pending {
  std::vector<std::u16string> words, expansions;
  std::vector<std::size_t> order;
  void Build(CompletionTable::Entries& e) {
    // KeywordTable::Build returns the indices of the words it kept. The expansions and order are
    // appended in that same sequence, so element k of each vector belongs to the same keyword.
    for (std::size_t i : e.keywords.Build(std::move(words))) {
      e.expansions.push_back(std::move(expansions[i]));
      e.order.push_back(order[i]);
    }
  }
};

}  // namespace

void ParseCompletionText(CompletionTable& table, std::u16string_view text) {
  table.Clear();
  // Text after the first NUL is ignored.
  text = text.substr(0, text.find(u'\0'));
  Pending exact, folded;
  bool caseSensitive = false;
  std::size_t entries = 0;
  std::size_t pos = 0;
  std::u16string_view line;
  bool haveLine = pos < text.size();
  if (haveLine) line = NextLine(text, pos);
  while (haveLine) {
    // Lines are read one ahead: directive holds the current line while line already holds the next
    // one, so the body loop below starts on the line after a "#T".
    const std::u16string_view directive = line;
    haveLine = pos < text.size();
    if (haveLine) line = NextLine(text, pos);
    if (directive.empty() || directive[0] != u'#') continue;
    const std::size_t eq = directive.find(u'=');
    // The key excludes the "#" and the "=": "#T=foo" gives key "T" and value "foo". A line without
    // "=" has an empty value.
    const std::u16string_view key = directive.substr(1, eq == directive.npos ? directive.npos : eq - 1);
    const std::u16string_view value = eq == directive.npos ? std::u16string_view() : directive.substr(eq + 1);
    if (KeyIs(key, u"CASE")) {
      // Only a value starting with y or Y turns case sensitivity on; any other value, including an
      // empty one, turns it off.
      caseSensitive = !value.empty() && (value[0] == u'y' || value[0] == u'Y');
      continue;
    }
    if (!KeyIs(key, u"T")) continue;
    std::size_t n = 0;
    while (n < value.size() && !IsDescriptionBlank(value[n])) ++n;
    std::u16string keyword(value.substr(0, n));
    // The expansion: the lines up to the next directive, joined with CR LF.
    std::u16string body;
    bool first = true;
    while (haveLine && (line.empty() || line[0] != u'#')) {
      if (!first) body += u"\r\n";
      body += line;
      first = false;
      haveLine = pos < text.size();
      if (haveLine) line = NextLine(text, pos);
    }
    // An entry with an empty keyword or body is dropped and takes no order number.
    if (keyword.empty() || body.empty()) continue;
    Pending& into = caseSensitive ? exact : folded;
    if (!caseSensitive)
      for (char16_t& c : keyword) c = UpperUnit(c);
    into.words.push_back(std::move(keyword));
    into.expansions.push_back(std::move(body));
    // One counter serves both tables, so order values can be compared between exact and folded.
    into.order.push_back(entries++);
  }
  // A keyword written twice expands as its last entry says.
  exact.Build(table.exact);
  folded.Build(table.folded);
}

void ParseCompletionBytes(CompletionTable& table, std::string_view bytes) {
  ParseCompletionText(table, DecodeDescriptionFile(bytes));
}

bool ReadCompletionFile(CompletionTable& table, std::u16string_view name) {
  table.Clear();
  FileSystem& fs = *CurrentPlatform().files;
  std::string path = SyntaxFileToRead(Utf16ToUtf8(name));
  std::string bytes;
  if (path.empty() || !ReadDescriptionFile(path, fs, bytes)) return false;
  ParseCompletionBytes(table, bytes);
  return true;
}

const std::u16string* FindCompletion(const CompletionTable& table, std::u16string_view word) {
  const int e = table.exact.keywords.FindIndex(word, true);
  const int f = table.folded.keywords.FindIndex(word, false);
  // When both tables match, the higher order wins: an exact entry numbered 3 loses to a folded
  // entry numbered 5.
  if (e >= 0 && (f < 0 || table.exact.order[std::size_t(e)] > table.folded.order[std::size_t(f)]))
    return &table.exact.expansions[std::size_t(e)];
  return f < 0 ? nullptr : &table.folded.expansions[std::size_t(f)];
}

void AcquireCompletion(CompletionTable& table, std::u16string_view name) {
  // A count at zero or below loads the file and is set to 1, so a negative count is not climbed
  // from. Higher counts only increase.
  if (table.refCount++ <= 0) {
    table.refCount = 1;
    ReadCompletionFile(table, name);
  }
}

void ReleaseCompletion(CompletionTable& table) {
  // A release at zero does nothing, so the count never goes below zero here.
  if (table.refCount <= 0) return;
  if (--table.refCount == 0) table.Clear();
}

}  // namespace kastrell
