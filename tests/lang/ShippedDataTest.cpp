// The syntax and auto-completion files in data/: each parses, keeps the
// encoding and line-break rules of shipped files, has no keyword twice in a
// group, each syntax finds its keywords in a real source file of its
// language (the system's own where Debian ships one, else a sample of ours),
// and no library group colours the names programs give their own variables.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "lang/CompletionTable.h"
#include "lang/SyntaxDef.h"
#include "platform/Utf.h"
#include "support/PlatformTest.h"
#include "text/CharTables.h"

namespace kastrell {
namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<fs::path> Shipped(const std::string& ext) {
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(KASTRELL_SOURCE_DATA_DIR))
    if (e.is_regular_file() && e.path().extension() == ext) out.push_back(e.path());
  std::sort(out.begin(), out.end());
  return out;
}

bool IsUtf16(const std::string& b) { return b.size() >= 2 && b[0] == '\xFF' && b[1] == '\xFE'; }

// Shipped files are ASCII or UTF-16 LE with its mark: an ANSI file would be
// read in the user's code page.
void CheckEncoding(const fs::path& p, const std::string& bytes) {
  if (IsUtf16(bytes)) {
    EXPECT_EQ(bytes.size() % 2, 0u) << p;
    return;
  }
  auto high = std::find_if(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
  EXPECT_EQ(high, bytes.end()) << p << ": a byte above 0x7F in a file without the UTF-16 mark";
}

std::u16string Text(const std::string& bytes) {
  if (!IsUtf16(bytes)) return std::u16string(bytes.begin(), bytes.end());
  std::u16string t;
  for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
    t.push_back(char16_t(static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8));
  return t;
}

class ShippedDataTest : public test::PlatformTest {};

TEST_F(ShippedDataTest, EverySyntaxFileParsesWithoutDuplicateKeywords) {
  for (const fs::path& p : Shipped(".stx")) {
    SCOPED_TRACE(p.filename().string());
    std::string bytes = Slurp(p);
    CheckEncoding(p, bytes);
    SyntaxDef d;
    ParseSyntaxBytes(d, bytes);
    // A group may be empty: its colour then comes from a prefix or suffix.
    for (int g = 0; g < d.groupCount; ++g) {
      EXPECT_EQ(d.keywords[g].repeated(), 0u) << "group " << g + 1 << " repeats a keyword";
      std::set<std::u16string> seen;
      for (const std::u16string& w : d.keywords[g].words()) {
        std::u16string key = w;
        if (!d.caseSensitive)
          for (char16_t& c : key) c = UpperUnit(c);
        EXPECT_TRUE(seen.insert(key).second) << "group " << g + 1 << " holds " << Utf16ToUtf8(w) << " twice";
      }
    }
    // Directive lines the parser does not know are most likely typing errors.
    std::u16string text = Text(bytes);
    static const std::set<std::u16string> kKeys = {
        u"KEYWORD",     u"DELIMITER",    u"QUOTATION1",  u"QUOTATION2",     u"LINECOMMENT",  u"LINECOMMENT1",
        u"LINECOMMENT2", u"COMMENTON",   u"COMMENTON1",  u"COMMENTON2",     u"COMMENTOFF",   u"COMMENTOFF1",
        u"COMMENTOFF2", u"ESCAPE",       u"CASE",        u"AUTOCASE",       u"CONTINUE_QUOTE", u"HTML_EMBEDDED",
        u"SKIP_QUOTE",  u"AUTOCOMPLETE_QUOTE", u"SCRIPT_BEGIN", u"SCRIPT_END", u"SPECIAL_STX", u"NUMBER_PATTERN",
        u"HEREDOC"};
    std::size_t pos = 0;
    while (pos < text.size()) {
      std::size_t end = text.find(u'\n', pos);
      if (end == text.npos) end = text.size();
      std::u16string_view line(text.data() + pos, end - pos);
      pos = end + 1;
      if (line.empty() || line[0] != u'#') continue;
      std::u16string key(line.substr(1, line.find_first_of(u"=\r") - 1));
      for (char16_t& c : key) c = UpperUnit(c);
      bool numbered = (key.rfind(u"PREFIX", 0) == 0 || key.rfind(u"SUFFIX", 0) == 0) && key.size() <= 8;
      EXPECT_TRUE(kKeys.count(key) || numbered) << "unknown directive #" << Utf16ToUtf8(key);
    }
  }
}

TEST_F(ShippedDataTest, EveryCompletionFileParses) {
  for (const fs::path& p : Shipped(".acp")) {
    SCOPED_TRACE(p.filename().string());
    std::string bytes = Slurp(p);
    CheckEncoding(p, bytes);
    std::u16string text = Text(bytes);
    // The shipped files keep CR LF throughout, as older readers need.
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == u'\n') {
        ASSERT_TRUE(i > 0 && text[i - 1] == u'\r') << "a bare LF at unit " << i;
      }
    }
    CompletionTable t;
    ParseCompletionBytes(t, bytes);
    std::size_t directives = 0;
    for (std::size_t i = 0; i + 2 < text.size(); ++i)
      if ((i == 0 || text[i - 1] == u'\n') && text[i] == u'#' && (text[i + 1] == u'T' || text[i + 1] == u't') &&
          text[i + 2] == u'=')
        ++directives;
    EXPECT_GT(t.size(), 0u);
    EXPECT_EQ(t.size(), directives) << "an entry without keyword or expansion";
    EXPECT_EQ(t.exact.keywords.repeated() + t.folded.keywords.repeated(), 0u) << "a keyword is written twice";
    std::set<std::u16string> seen;
    for (const CompletionTable::Entries* e : {&t.exact, &t.folded})
      for (const std::u16string& w : e->keywords.words())
        EXPECT_TRUE(seen.insert(w).second) << Utf16ToUtf8(w) << " twice";
  }
}

// A real file of each language: the first that exists.
std::string SampleFor(const std::string& stem) {
  const std::string samples = std::string(KASTRELL_TEST_SOURCE_DIR) + "/lang/samples/";
  static const std::map<std::string, std::vector<std::string>> kSamples = {
      {"cpp", {"/usr/include/stdio.h", "/usr/include/c++/12/vector"}},
      {"perl", {"/usr/share/perl/5.36/File/Basename.pm", "/usr/share/perl/5.36/Carp.pm"}},
      {"python", {"/usr/lib/python3.11/os.py", "/usr/lib/python3.11/shutil.py"}},
      {"sh", {"/usr/bin/bzdiff", "/usr/bin/c99-gcc", "/usr/bin/zdiff"}},
      {"bash", {"/usr/bin/bashbug"}},
      {"cmake", {"/usr/share/cmake-3.25/Modules/FindZLIB.cmake"}},
      {"html", {"/usr/share/doc/bc/bc.html"}},
  };
  auto it = kSamples.find(stem);
  if (it != kSamples.end())
    for (const std::string& p : it->second)
      if (fs::is_regular_file(p)) return p;
  for (const auto& e : fs::directory_iterator(samples))
    if (e.path().stem() == stem) return e.path();
  return {};
}

TEST_F(ShippedDataTest, EachSyntaxFindsItsKeywordsInARealFile) {
  for (const fs::path& p : Shipped(".stx")) {
    const std::string stem = p.stem().string();
    SCOPED_TRACE(stem);
    std::string sample = SampleFor(stem);
    if (sample.empty()) {
      ADD_FAILURE() << "no sample file for " << stem << ".stx (add tests/lang/samples/" << stem << ".*)";
      continue;
    }
    SyntaxDef d;
    ParseSyntaxBytes(d, Slurp(p));
    std::u16string text = Utf8ToUtf16(Slurp(sample));
    std::set<std::u16string> hits;
    std::size_t i = 0;
    while (i < text.size()) {
      if (d.IsDelimiter(text[i])) {
        ++i;
        continue;
      }
      std::size_t start = i;
      while (i < text.size() && !d.IsDelimiter(text[i])) ++i;
      std::u16string_view word(text.data() + start, i - start);
      if (d.FindKeyword(word) >= 0) hits.insert(std::u16string(word));
    }
    // A syntax without keywords (Markdown) colours only comments and quotes.
    std::size_t keywords = 0;
    for (int g = 0; g < d.groupCount; ++g) keywords += d.keywords[g].size();
    EXPECT_GE(hits.size(), std::min<std::size_t>(3, keywords)) << "only " << hits.size() << " distinct keywords of " << stem << ".stx in " << sample;
  }
}

// Names that programs of every language give their own variables and
// members. A library group that holds one colours every variable of that
// name as a library word.
const std::vector<std::string> kCommonIdentifiers = {
    "size", "count", "data",  "value", "first", "second", "index",    "length", "name",
    "result", "buffer", "begin", "end", "find",  "insert", "erase", "push_back", "path",
    "time",  "line",   "file",  "item",  "key",  "text",   "log"};

struct LibraryGroups {
  std::string file;
  std::vector<int> groups;                 // 1-based
  std::vector<std::string> ownLibrary;     // common words this language's library really has
  std::vector<std::string> libraryNames;   // real library names that must stay coloured
  // Words the library declares that this language's programs also use for
  // names of their own: left out of the groups like the common words.
  std::vector<std::string> ordinaryHere = {};
};

// Every shipped syntax: its groups of library names. Markup and data formats
// have a vocabulary but no library, so their rows list no groups.
const std::vector<LibraryGroups> kLibraryGroups = {
    {"bash.stx", {2, 4}, {"find", "file"}, {"echo", "printf", "grep", "sed"}},
    {"cmake.stx", {}, {}, {}},
    {"cpp.stx", {3, 4}, {},
     {"printf", "memcpy", "strlen", "malloc", "size_t", "uint32_t", "NULL", "EOF", "FILE", "errno", "std", "vector",
      "string", "unique_ptr", "make_shared", "INT_MAX", "va_list", "ptrdiff_t"},
     {"min", "max", "swap", "move", "copy", "fill", "empty", "get", "format", "print", "time", "clock", "signal",
      "system", "map", "set", "list", "array", "function", "hash", "any", "byte", "size_type", "value_type",
      "iterator"}},
    {"cs.stx", {3}, {}, {"Console", "Dictionary", "StringBuilder", "Task"}},
    {"css.stx", {}, {}, {}},
    {"go.stx", {2, 4, 5}, {"path", "time", "log"}, {"append", "len", "error", "fmt", "strings"}},
    {"html.stx", {}, {}, {}},
    {"java.stx", {2}, {}, {"String", "ArrayList", "HashMap", "System"}},
    {"js.stx", {2, 3}, {}, {"Array", "JSON", "parseInt", "document", "window", "setTimeout", "getElementById", "console"},
     {"style", "parent", "top", "self", "error", "print", "checked"}},
    {"json.stx", {}, {}, {}},
    {"jsp.stx", {2, 3}, {}, {"request", "response", "session", "pageContext", "ArrayList"}},
    // Fields of the string, table, package, os and math libraries.
    {"lua.stx", {2, 3}, {"find", "insert", "path", "time", "log"}, {"print", "pairs", "ipairs", "gsub", "tostring"}},
    {"makefile.stx", {2}, {"value", "file"}, {"patsubst", "wildcard", "foreach"}},
    {"markdown.stx", {}, {}, {}},
    // Variables carry "$", "@" or "%", so a function name meets no variable.
    {"perl.stx", {2}, {"index", "length", "time", "log"}, {"print", "push", "sprintf", "substr"}},
    {"php.stx", {2, 4, 5}, {"count", "end", "time", "file", "key", "log"}, {"strlen", "array_map", "PHP_EOL", "Exception"}},
    {"python.stx", {2, 3}, {}, {"len", "print", "isinstance", "ValueError"}},
    {"ruby.stx", {2, 3}, {}, {"puts", "require", "Array", "Hash"}},
    {"rust.stx", {2, 3}, {}, {"Vec", "String", "Option", "println", "assert_eq"}, {"vec", "format", "write", "env"}},
    {"sh.stx", {2, 4}, {"find", "file"}, {"echo", "printf", "grep", "sed"}},
    {"sql.stx", {2, 3}, {"count", "length", "log", "time", "text"}, {"SUM", "COALESCE", "VARCHAR"}},
    {"typescript.stx", {2, 3, 4}, {}, {"Array", "Promise", "Partial", "document", "fetch"},
     {"style", "parent", "top", "self", "error", "print", "checked"}},
    {"vb.stx", {2, 3, 4}, {"second", "time", "log"}, {"MsgBox", "CreateObject", "vbCrLf", "WScript", "Server"},
     {"number", "description", "source", "pattern", "add", "remove"}},
    {"xml.stx", {}, {}, {}},
    {"yaml.stx", {}, {}, {}},
};

TEST_F(ShippedDataTest, LibraryGroupsHoldLibraryNamesOnly) {
  std::set<std::string> listed;
  for (const LibraryGroups& row : kLibraryGroups) listed.insert(row.file);
  for (const fs::path& p : Shipped(".stx"))
    EXPECT_TRUE(listed.count(p.filename().string())) << p.filename() << " needs a row in kLibraryGroups";

  for (const LibraryGroups& row : kLibraryGroups) {
    SCOPED_TRACE(row.file);
    const fs::path path = fs::path(KASTRELL_SOURCE_DATA_DIR) / row.file;
    ASSERT_TRUE(fs::is_regular_file(path));
    SyntaxDef d;
    ParseSyntaxBytes(d, Slurp(path));
    // The group of a word among the row's groups, 0 when none (the file's own
    // case rule applies: a case-blind syntax colours "Count" as "count").
    auto libraryGroupOf = [&](const std::string& word) {
      for (int g : row.groups)
        if (g <= d.groupCount && d.FindKeyword(Utf8ToUtf16(word), nullptr, g - 1) >= 0) return g;
      return 0;
    };
    for (const std::string& word : kCommonIdentifiers) {
      const bool own = std::find(row.ownLibrary.begin(), row.ownLibrary.end(), word) != row.ownLibrary.end();
      const int g = libraryGroupOf(word);
      if (!own) EXPECT_EQ(g, 0) << "\"" << word << "\" is in library group " << g;
      else EXPECT_NE(g, 0) << "\"" << word << "\" is no longer a library word: take it off the row";
    }
    for (const std::string& word : row.ordinaryHere)
      EXPECT_EQ(libraryGroupOf(word), 0) << "\"" << word << "\" is in library group " << libraryGroupOf(word);
    for (const std::string& word : row.libraryNames)
      EXPECT_NE(libraryGroupOf(word), 0) << "\"" << word << "\" is in no library group";
  }
}

}  // namespace
}  // namespace kastrell
