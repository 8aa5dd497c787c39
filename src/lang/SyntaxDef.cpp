/*
 * Turns a syntax description text into a SyntaxDef and answers lookups on it. The parser reads
 * only lines that begin with "#", each a key with an optional "=value". A KEYWORD line takes the
 * word lines after it as one keyword group, kept in a KeywordTable that stores each distinct word
 * once behind an exact hash index and an upper-cased one. Every parse starts from Reset, and when
 * the file sets a delimiter set, the start units of its markers are added to it. AcquireSyntax and
 * ReleaseSyntax count the users, parse on first use and parse again when the file on disk has
 * changed.
 */
#include "lang/SyntaxDef.h"

#include <memory>

#include "app/Directories.h"
#include "app/IniFiles.h"
#include "lang/DescriptionFile.h"
#include "platform/FileSystem.h"
#include "platform/Platform.h"
#include "platform/Utf.h"
#include "text/CharTables.h"

namespace kastrell {

// ---- KeywordTable ----------------------------------------------------------

namespace {

// Whether a and b are equal after upper-casing both.
bool SameIgnoringCase(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() && MatchMarker(a, b.data(), b.size(), false);
}

}  // namespace

// exact_ maps each distinct word to its index in words_. lastLine records the last line that held
// each stored word, and repeated_ counts the repeats. folded_ maps an upper-cased form to the
// stored word of the latest line with that form. For lines "Foo", "foo", "Foo", words_ is {"Foo",
// "foo"}, lastLine is {2, 1}, repeated_ is 1, and "FOO" leads to "Foo".
std::vector<std::size_t> KeywordTable::Build(std::vector<std::u16string> words) {
  Clear();
  exact_.Reset(words.size());
  folded_.Reset(words.size());
  std::vector<std::size_t> lastLine;
  for (std::size_t line = 0; line < words.size(); ++line) {
    std::u16string& w = words[line];
    // Claim hands back the index slot for w, negative when no stored word equals it; writing the
    // new index there records the word.
    std::int32_t& e = exact_.Claim(KeywordIndexHash(w, false), [&](std::int32_t k) { return words_[std::size_t(k)] == w; });
    if (e < 0) {
      e = std::int32_t(words_.size());
      words_.push_back(std::move(w));
      lastLine.push_back(line);
    } else {
      lastLine[std::size_t(e)] = line;
      ++repeated_;
    }
    // This line is the latest of its upper-cased form so far.
    const std::u16string& stored = words_[std::size_t(e)];
    folded_.Claim(KeywordIndexHash(stored, true), [&](std::int32_t k) {
      return SameIgnoringCase(words_[std::size_t(k)], stored);
    }) = e;
  }
  return lastLine;
}

void KeywordTable::Clear() {
  words_.clear();
  words_.shrink_to_fit();
  exact_.Clear();
  folded_.Clear();
  repeated_ = 0;
}

int KeywordTable::FindIndex(std::u16string_view word, bool caseSensitive, std::size_t* walked) const {
  // An empty table or an empty word finds nothing. When case is ignored, the result is the
  // spelling from the latest line with the word's upper-cased form.
  if (words_.empty() || word.empty()) return -1;
  if (caseSensitive) {
    return exact_.Find(
        KeywordIndexHash(word, false), [&](std::int32_t k) { return words_[std::size_t(k)] == word; }, walked);
  }
  return folded_.Find(
      KeywordIndexHash(word, true), [&](std::int32_t k) { return SameIgnoringCase(words_[std::size_t(k)], word); },
      walked);
}

const std::u16string* KeywordTable::Find(std::u16string_view word, bool caseSensitive, std::size_t* walked) const {
  int e = FindIndex(word, caseSensitive, walked);
  return e < 0 ? nullptr : &words_[std::size_t(e)];
}

// ---- SyntaxDef queries -----------------------------------------------------

void SyntaxDef::Reset() {
  // refCount, path, colors and the parsed-file fields are left untouched. Clearing delimiters
  // makes DelimiterSet fall back to the shared default set.
  for (auto& n : groupNames) n.clear();
  delimiters.reset();
  for (int i = 0; i < 2; ++i) {
    lineComment[i].clear();
    commentOn[i].clear();
    commentOff[i].clear();
  }
  scriptBegin = u"<%";
  scriptEnd = u"%>";
  heredoc.clear();
  quote = {};
  escape = 0;
  prefix = {};
  suffix = {};
  caseSensitive = autoCase = continueQuote = htmlEmbedded = skipQuote = completeInQuotes = false;
  for (auto& k : keywords) k.Clear();
  groupCount = 0;
  specialMode = kSpecialNone;
  lineStartOnly = 0;
  numberPattern = 0;
}

int SyntaxDef::FindKeyword(std::u16string_view word, const std::u16string** spelling, int group) const {
  // With group -1 every group is searched in order and the first one holding the word wins;
  // otherwise only that group is searched. A group at or past groupCount gives -1. spelling
  // receives the stored form, which can differ in case from word.
  int first = group < 0 ? 0 : group;
  int last = group < 0 ? groupCount : group + 1;
  if (last > groupCount) return -1;
  for (int g = first; g < last; ++g) {
    if (const std::u16string* w = keywords[g].Find(word, caseSensitive)) {
      if (spelling) *spelling = w;
      return g;
    }
  }
  return -1;
}

int SyntaxDef::FindKeywordIgnoringCase(std::u16string_view word, const std::u16string** spelling) const {
  for (int g = 0; g < groupCount; ++g) {
    if (const std::u16string* w = keywords[g].Find(word, false)) {
      if (spelling) *spelling = w;
      return g;
    }
  }
  return -1;
}

std::u16string_view SyntaxDef::DelimiterSet() const {
  // delimiters is set only by a DELIMITER directive.
  return delimiters ? std::u16string_view(*delimiters) : DefaultDelimiterSet();
}

int SyntaxDef::IsDelimiter(char16_t u) const { return DelimiterKind(u, DelimiterSet()); }

namespace {

int FindAffix(const std::array<char16_t, kMaxAffixes>& chars, char16_t u) {
  // An unset affix is 0, so 0 is never found. The index returned is the group, since PREFIXn and
  // SUFFIXn fill entry n - 1.
  if (u == 0) return -1;
  for (int i = 0; i < kMaxAffixes; ++i)
    if (chars[i] == u) return i;
  return -1;
}

}  // namespace

int SyntaxDef::FindPrefixGroup(char16_t u) const { return FindAffix(prefix, u); }
int SyntaxDef::FindSuffixGroup(char16_t u) const { return FindAffix(suffix, u); }

// ---- Default delimiter set -------------------------------------------------

namespace {

std::u16string& DefaultSet() {
  // This is a function-local static built on first use; SetDefaultDelimiterSet keeps at most
  // kMaxDelimiters units of it.
  static std::u16string set(kDefaultDelimiters);
  return set;
}

}  // namespace

std::u16string_view DefaultDelimiterSet() { return DefaultSet(); }

void SetDefaultDelimiterSet(std::u16string_view set) { DefaultSet() = set.substr(0, kMaxDelimiters); }

void LoadDefaultDelimiterSet() {
  SetDefaultDelimiterSet(GetIniString(kMainIni, u"Options", u"Delimiters", kDefaultDelimiters));
}

bool MatchMarker(std::u16string_view marker, const char16_t* text, std::size_t available, bool caseSensitive) {
  if (marker.empty() || marker.size() > available) return false;
  if (caseSensitive) return std::u16string_view(text, marker.size()) == marker;
  for (std::size_t i = 0; i < marker.size(); ++i)
    if (marker[i] != text[i] && UpperUnit(marker[i]) != UpperUnit(text[i])) return false;
  return true;
}

// ---- Parsing ---------------------------------------------------------------

namespace {

bool IsLetterOrDigit(char16_t c) {
  // Matches ASCII letters and digits, plus units from 0xC0 up that have distinct upper and lower
  // forms, 0xD7 and 0xF7 excepted. Append keeps these out of the delimiter set.
  return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
         (c >= 0xC0 && c != 0xD7 && c != 0xF7 && UpperUnit(c) != LowerUnit(c));
}

// A switch is on when its value begins with "y" or "Y".
bool SwitchOn(std::u16string_view value) { return !value.empty() && (value[0] == u'y' || value[0] == u'Y'); }

std::u16string Lowered(std::u16string_view s) {
  std::u16string out(s);
  for (char16_t& c : out) c = LowerUnit(c);
  return out;
}

// Splits key into base and a 1-2 digit decimal number when key starts with
// base (ignoring case). number is 0 when key is not base or base + digits.
int KeyNumber(std::u16string_view key, std::u16string_view base) {
  // Gives -1 for the bare base and n for base plus one or two digits without a leading zero, else
  // 0. "LINECOMMENT2" gives 2, while "LINECOMMENT02" and "LINECOMMENT123" give 0.
  if (key.size() < base.size() || !MatchMarker(base, key.data(), key.size(), false)) return 0;
  std::u16string_view rest = key.substr(base.size());
  if (rest.empty()) return -1;
  if (rest.size() > 2 || rest[0] == u'0') return 0;
  int n = 0;
  for (char16_t c : rest) {
    if (c < u'0' || c > u'9') return 0;
    n = n * 10 + (c - u'0');
  }
  return n;
}

bool KeyIs(std::u16string_view key, std::u16string_view word) {
  return key.size() == word.size() && MatchMarker(word, key.data(), key.size(), false);
}

struct Parser {
  SyntaxDef& def;
  std::u16string_view text;
  std::size_t pos = 0;
  bool hadDelimiter = false;

  bool AtEnd() const { return pos >= text.size(); }

  // The line starting at pos without its LF (CR kept); advances past the LF.
  std::u16string_view NextLine() {
    std::size_t lf = text.find(u'\n', pos);
    std::size_t end = lf == text.npos ? text.size() : lf;
    std::u16string_view line = text.substr(pos, end - pos);
    pos = lf == text.npos ? text.size() : lf + 1;
    return line;
  }

  void Run() {
    while (!AtEnd()) {
      std::u16string_view line = NextLine();
      // Lines that do not start with "#" and are outside a keyword list are ignored.
      if (line.empty() || line[0] != u'#') continue;
      Directive(line.substr(1));
    }
    CompleteDelimiters();
  }

  void Directive(std::u16string_view rest) {
    // The key ends at "=" or CR, and an over-long key drops the line. Only KEYWORD acts on an
    // empty value; any other key leaves its setting as it was, so Apply may read value[0].
    std::size_t keyEnd = rest.find_first_of(u"=\r");
    std::u16string_view key = rest.substr(0, keyEnd == rest.npos ? rest.size() : keyEnd);
    if (key.size() > kMaxDirectiveKey) return;
    std::u16string_view value;
    if (keyEnd != rest.npos && rest[keyEnd] == u'=') {
      value = rest.substr(keyEnd + 1);
      value = value.substr(0, value.find(u'\r'));
    }
    if (KeyIs(key, u"KEYWORD")) {
      KeywordList(value);
      return;
    }
    if (value.empty()) return;
    Apply(key, value);
  }

  void KeywordList(std::u16string_view name) {
    // Past kMaxKeywordGroups the list is not read here; its word lines lack "#", so Run skips
    // them. The list stops before the next line that starts with "#", which Run then reads.
    if (def.groupCount >= kMaxKeywordGroups) return;
    int group = def.groupCount;
    def.groupNames[group] = std::u16string(name);
    std::vector<std::u16string> words;
    while (!AtEnd() && text[pos] != u'#') {
      std::u16string_view line = NextLine();
      if (line.empty() || line[0] == u';') continue;
      // Empty lines and lines starting with ";" are skipped. A leading "^" is dropped, so
      // "^#define" yields the word "#define". A word ends at its first blank.
      if (line[0] == u'^') line.remove_prefix(1);
      std::size_t n = 0;
      while (n < line.size() && !IsDescriptionBlank(line[n])) ++n;
      if (n > 0) words.emplace_back(line.substr(0, n));
    }
    def.keywords[group].Build(std::move(words));
    def.groupCount = group + 1;
  }

  void Apply(std::u16string_view key, std::u16string_view value) {
    // Single-unit settings take the first unit of the value and ignore the rest.
    const char16_t first = value[0];
    if (KeyIs(key, u"DELIMITER")) {
      def.delimiters = std::u16string(value);
      hadDelimiter = true;
    } else if (int n = KeyNumber(key, u"QUOTATION"); n == 1 || n == 2) {
      def.quote[n - 1] = first;
    } else if (int n = KeyNumber(key, u"LINECOMMENT"); n == -1 || n == 1 || n == 2) {
      // LINECOMMENT and LINECOMMENT1 both set marker 1. A "^!" start makes the marker count only
      // at a line start. The bit is cleared first, so a later definition without "^!" drops it,
      // and "^!" alone leaves an empty marker with no bit.
      int i = n == 2 ? 1 : 0;
      int bit = i == 0 ? kLineComment1AtLineStart : kLineComment2AtLineStart;
      def.lineStartOnly &= ~bit;
      if (value.size() >= 2 && value[0] == u'^' && value[1] == u'!') {
        value.remove_prefix(2);
        if (!value.empty()) def.lineStartOnly |= bit;
      }
      def.lineComment[i] = std::u16string(value);
    } else if (int n = KeyNumber(key, u"COMMENTON"); n == -1 || n == 1 || n == 2) {
      def.commentOn[n == 2 ? 1 : 0] = std::u16string(value);
    } else if (int n = KeyNumber(key, u"COMMENTOFF"); n == -1 || n == 1 || n == 2) {
      def.commentOff[n == 2 ? 1 : 0] = std::u16string(value);
    } else if (KeyIs(key, u"ESCAPE")) {
      def.escape = first;
    } else if (KeyIs(key, u"CASE")) {
      def.caseSensitive = SwitchOn(value);
    } else if (KeyIs(key, u"AUTOCASE")) {
      def.autoCase = SwitchOn(value);
    } else if (int n = KeyNumber(key, u"PREFIX"); n >= 1 && n <= kMaxAffixes) {
      def.prefix[n - 1] = first;
    } else if (int n = KeyNumber(key, u"SUFFIX"); n >= 1 && n <= kMaxAffixes) {
      def.suffix[n - 1] = first;
    } else if (KeyIs(key, u"CONTINUE_QUOTE")) {
      def.continueQuote = SwitchOn(value);
    } else if (KeyIs(key, u"HTML_EMBEDDED")) {
      def.htmlEmbedded = SwitchOn(value);
    } else if (KeyIs(key, u"SKIP_QUOTE")) {
      def.skipQuote = SwitchOn(value);
    } else if (KeyIs(key, u"AUTOCOMPLETE_QUOTE")) {
      def.completeInQuotes = SwitchOn(value);
    } else if (KeyIs(key, u"SCRIPT_BEGIN")) {
      def.scriptBegin = std::u16string(value);
    } else if (KeyIs(key, u"SCRIPT_END")) {
      def.scriptEnd = std::u16string(value);
    } else if (KeyIs(key, u"SPECIAL_STX")) {
      std::u16string word = Lowered(value);
      // An unknown mode name leaves the previous mode in place.
      if (word == u"html") def.specialMode = kSpecialHtml;
      else if (word == u"cpp") def.specialMode = kSpecialCpp;
      else if (word == u"perl") def.specialMode = kSpecialPerl;
    } else if (KeyIs(key, u"NUMBER_PATTERN")) {
      if (Lowered(value) == u"cpp") def.numberPattern = kNumberPatternCpp;
    } else if (KeyIs(key, u"HEREDOC")) {
      // A marker of only "<" would leave an empty terminator that never ends.
      if (value.find_first_not_of(u'<') != value.npos) def.heredoc = std::u16string(value);
    }
  }

  void Append(char16_t c, bool allowLetters) {
    if (c == 0) return;
    if (!allowLetters && IsLetterOrDigit(c)) return;
    if (def.delimiters->find(c) != std::u16string::npos) return;
    def.delimiters->push_back(c);
  }

  static char16_t First(const std::u16string& s) { return s.empty() ? 0 : s[0]; }

  void CompleteDelimiters() {
    // Only a file that set its own delimiter set is completed. Affixes, quotes, the escape and the
    // first units of the markers are added, with the script start added only for HTML. Zero units
    // and units already present are skipped, and letters and digits are skipped for everything
    // except the escape.
    if (!hadDelimiter) return;
    for (int n = 0; n < kMaxAffixes; ++n) {
      Append(def.prefix[n], false);
      Append(def.suffix[n], false);
    }
    Append(def.quote[0], false);
    Append(def.quote[1], false);
    Append(First(def.lineComment[0]), false);
    Append(First(def.lineComment[1]), false);
    Append(First(def.commentOn[0]), false);
    Append(First(def.commentOn[1]), false);
    Append(First(def.heredoc), false);
    if (def.htmlEmbedded || def.specialMode == kSpecialHtml) Append(First(def.scriptBegin), false);
    Append(def.escape, true);
  }
};

}  // namespace

void ParseSyntaxText(SyntaxDef& def, std::u16string_view text) {
  def.Reset();
  // Reset comes first, so nothing of an earlier parse survives, and the text is cut at its first
  // NUL unit.
  text = text.substr(0, text.find(u'\0'));
  Parser{def, text}.Run();
}

void ParseSyntaxBytes(SyntaxDef& def, std::string_view bytes) { ParseSyntaxText(def, DecodeDescriptionFile(bytes)); }

bool ParseSyntaxFile(SyntaxDef& def) {
  FileSystem& fs = *CurrentPlatform().files;
  std::string path = SyntaxFileToRead(Utf16ToUtf8(def.path));
  std::string bytes;
  std::int64_t mtime = 0;
  std::uint64_t size = 0;
  // On failure the definition is left empty and parsedPath is cleared. On success the path,
  // modification time and size are recorded for ChangedOnDisk.
  if (path.empty() || !ReadDescriptionFile(path, fs, bytes, &mtime, &size)) {
    def.Reset();
    def.parsedPath.clear();
    return false;
  }
  ParseSyntaxBytes(def, bytes);
  def.parsedPath = path;
  def.parsedMtimeNs = mtime;
  def.parsedSize = size;
  return true;
}

namespace {

// Whether the file behind def changed since it was parsed (or now resolves elsewhere).
bool ChangedOnDisk(const SyntaxDef& def) {
  FileSystem& fs = *CurrentPlatform().files;
  std::string path = SyntaxFileToRead(Utf16ToUtf8(def.path));
  // A path that now resolves to a different file counts as changed. A file that cannot be stat'd
  // as a regular file does not count as changed.
  if (path != def.parsedPath) return true;
  FileInfo info;
  if (fs.Stat(path, info) || info.kind != FileKind::Regular) return false;  // keep what we have
  return info.mtimeNs != def.parsedMtimeNs || info.size != def.parsedSize;
}

}  // namespace

bool AcquireSyntax(SyntaxDef& def) {
  // The first user parses the file. A negative count is treated as zero, and a failed parse leaves
  // the count at zero and returns false.
  if (def.refCount <= 0) {
    def.refCount = 0;
    if (!ParseSyntaxFile(def)) return false;
    def.refCount = 1;
    return true;
  }
  // The new parse goes into a separate definition, so a failed read leaves def as it was. On
  // success, colors and the count carry over before def is replaced.
  if (ChangedOnDisk(def)) {
    // The other users keep the old contents when the new file cannot be read.
    SyntaxDef fresh;
    fresh.path = def.path;
    if (ParseSyntaxFile(fresh)) {
      fresh.colors = def.colors;
      fresh.refCount = def.refCount;
      def = std::move(fresh);
    }
  }
  ++def.refCount;
  return true;
}

void ReleaseSyntax(SyntaxDef& def) {
  if (def.refCount <= 0) return;
  // The last release frees the keyword tables and zeroes groupCount but leaves the other fields.
  // The next AcquireSyntax parses the file afresh because the count is zero.
  if (--def.refCount == 0) {
    for (auto& k : def.keywords) k.Clear();
    def.groupCount = 0;
  }
}

}  // namespace kastrell
