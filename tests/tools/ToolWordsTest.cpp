// The word rule and the macros: hostile values never split, join or quote
// words, and each macro gives its value or fails as it should.
#include <gtest/gtest.h>

#include <map>

#include "support/PlatformTest.h"
#include "tools/ExpandToolArgs.h"
#include "tools/ToolWords.h"

namespace kastrell {
namespace {

using Words = std::vector<std::string>;

struct SplitRow {
  const char* name;
  const char* text;
  Words words;
};

// Each row checks one quoting rule. For example, R"(x"y z"'w')" has no blank outside the quotes,
// so its three pieces join into the single word "xy zw".
TEST(ToolWords, Split) {
  const SplitRow rows[] = {
      {"blanks", "  a\tb \n c  ", {"a", "b", "c"}},
      {"single quotes are literal", R"('a "b" \c' d)", {R"(a "b" \c)", "d"}},
      {"double quotes escape only quote and backslash", R"("a \"b\" \\ \n")", {R"(a "b" \ \n)"}},
      {"backslash outside quotes", R"(a\ b \'c)", {"a b", "'c"}},
      {"quotes join with neighbours", R"(x"y z"'w')", {"xy zw"}},
      {"empty quoted words stay", R"("" '')", {"", ""}},
      {"shell characters are ordinary", "$(x) `y` ; | & * ~ < >", {"$(x)", "`y`", ";", "|", "&", "*", "~", "<", ">"}},
      {"unclosed quote runs to the end", "'a b", {"a b"}},
  };
  for (const SplitRow& r : rows) {
    Words got;
    // Only the text of each ToolWord is compared, so no other field of the word is checked here.
    for (const ToolWord& w : SplitToolWords(r.text)) got.push_back(w.text);
    EXPECT_EQ(got, r.words) << r.name;
  }
}

// JoinToolWords must quote each word so that splitting the result gives back the same list,
// including the empty word, quotes, a backslash, a macro name and a line break.
TEST(ToolWords, JoinSplitsBackWhole) {
  const Words words = {"a b", "\"q\"", "back\\slash", "", "it's", "$(FilePath)", "line\nbreak"};
  Words back;
  for (const ToolWord& w : SplitToolWords(JoinToolWords(words))) back.push_back(w.text);
  EXPECT_EQ(back, words);
}

// Every answer is fixed. The public fields let a test change one answer, and pathAsked and copied
// record the calls made.
class FakeSource : public ToolMacroSource {
 public:
  bool document = true;
  std::string path = "/src/v1.2/main.c";
  // Failures uses this count to check that the path is asked for once when two file macros need
  // it, and never when there is no document.
  int pathAsked = 0;
  bool copied = false;
  // The text has CR LF, but the Macros table expects "one\ntwo", so $(CurSel) gives LF line
  // breaks.
  std::u16string selection = u"one\r\ntwo";
  // Each of the two paths must come out as its own word, including the one with a blank. Setting
  // nullopt makes the choice count as cancelled.
  std::optional<std::vector<std::string>> windows = std::vector<std::string>{"/a b.c", "/c.c"};
  // The quotes here let the tests show that prompt text is split by the word rule, into -x and "y
  // z".
  std::optional<std::u16string> prompt = u"-x 'y z'";
  // EVIL holds macro and backtick text, which checks that an expanded variable is not scanned
  // again.
  std::map<std::string, std::string> env = {{"HOME", "/home/u s"}, {"EVIL", "$(FilePath) `id`"}};

  bool HasDocument() override { return document; }
  std::string DocumentPath(bool) override {
    ++pathAsked;
    return path;
  }
  int CaretLine() override { return 12; }
  int CaretColumn() override { return 3; }
  std::u16string SelectionText() override { return selection; }
  std::u16string CurrentWord() override { return u"wörd"; }
  void CopySelection() override { copied = true; }
  std::string AppDir() override { return "/opt/k/bin"; }
  std::string ProjectName() override { return "proj"; }
  // The empty value is what the "empty unquoted word dropped" row relies on.
  std::string DirWin() override { return ""; }
  std::optional<std::vector<std::string>> ChooseWindows() override { return windows; }
  std::optional<std::u16string> PromptArgument() override { return prompt; }
  std::optional<std::string> Environment(const std::string& name) override {
    auto it = env.find(name);
    // An unknown name gives nullopt, which the table expects to leave %NOPE% as written.
    return it == env.end() ? std::nullopt : std::optional(it->second);
  }
};

// The argument is UTF-16 and the expected words are UTF-8, as "wörd" shows.
struct ExpandRow {
  const char* name;
  const char16_t* argument;
  Words words;
};

TEST(ExpandToolArgs, Macros) {
  const ExpandRow rows[] = {
      {"file macros", u"$(FilePath) $(FileDir) $(FileName) $(FileNameNoExt) $(FileExt) $(FilePathNoDrv)",
       {"/src/v1.2/main.c", "/src/v1.2", "main.c", "main", "c", "/src/v1.2/main.c"}},
      {"names ignore case", u"$(filepath)", {"/src/v1.2/main.c"}},
      {"caret macros", u"$(CurLine):$(CurCol) $(CurWord)", {"12:3", "wörd"}},
      {"selection with LF and never split", u"$(CurSel)", {"one\ntwo"}},
      {"program macros", u"$(AppDir) $(ProjectName)", {"/opt/k/bin", "proj"}},
      {"empty unquoted word dropped, quoted kept", u"a $(DirWin) \"$(DirWin)\" b", {"a", "", "b"}},
      {"unknown macro copied", u"$(Nope) $(unclosed", {"$(Nope)", "$(unclosed"}},
      {"window list as a whole word", u"-f $(WindowList)", {"-f", "/a b.c", "/c.c"}},
      {"prompt text split like the argument", u"cmd $(Prompt)", {"cmd", "-x", "y z"}},
      {"prompt joins its neighbours", u"--o=$(Prompt)!", {"--o=-x", "y z!"}},
      {"environment inside a word", u"%HOME%/x", {"/home/u s/x"}},
      {"environment value never scanned again", u"%EVIL%", {"$(FilePath) `id`"}},
      {"unknown variable copied", u"%NOPE% 50%", {"%NOPE%", "50%"}},
      {"percent without a second copied", u"a%b", {"a%b"}},
  };
  // A fresh FakeSource for each row keeps a count or flag from one row out of the next.
  for (const ExpandRow& r : rows) {
    FakeSource source;
    const ExpandedWords got = ExpandToolArgs(r.argument, source);
    EXPECT_TRUE(got.ok()) << r.name;
    EXPECT_EQ(got.words, r.words) << r.name;
  }
}

// Values with blanks, quotes, macros, backticks, variables and line breaks
// come out as one word each, exactly as they are.
TEST(ExpandToolArgs, HostileValuesStayOneWord) {
  // Each value would split, quote or expand if it were scanned as argument text. The lone
  // backslash tests an escape at the very end of a value.
  const std::string hostile[] = {"a b", "it's \"q\"", "$(CurWord)", "`rm -rf ~`", "%HOME%", "x\ny", "; ls |", "\\"};
  for (const std::string& value : hostile) {
    FakeSource source;
    source.path = "/tmp/" + value;
    // Widening byte by byte works here because every hostile value is ASCII.
    source.selection = std::u16string(value.begin(), value.end());
    // The single quotes around $(FileName) do not stop the macro. For value "a b" the expected
    // words are "/tmp/a b", "a b" and "a b".
    const ExpandedWords got = ExpandToolArgs(u"$(FilePath) $(CurSel) '$(FileName)'", source);
    EXPECT_EQ(got.words, (Words{"/tmp/" + value, value, value})) << value;
  }
}

TEST(ExpandToolArgs, Failures) {
  {
    FakeSource source;
    source.path = "";  // untitled and not saved
    // Two file macros appear, yet the next line expects the path to be asked for only once.
    EXPECT_EQ(ExpandToolArgs(u"x $(FileName) $(FilePath)", source).failure, ExpandFailure::NoFileName);
    EXPECT_EQ(source.pathAsked, 1);
  }
  {
    FakeSource source;
    source.windows = std::nullopt;
    EXPECT_EQ(ExpandToolArgs(u"$(WindowList)", source).failure, ExpandFailure::Cancelled);
  }
  {
    FakeSource source;
    source.prompt = std::nullopt;
    const ExpandedWords got = ExpandToolArgs(u"$(Prompt)", source);
    EXPECT_EQ(got.failure, ExpandFailure::Cancelled);
    EXPECT_TRUE(got.words.empty());
  }
  {
    // Without a document, document macros stay as written.
    FakeSource source;
    source.document = false;
    EXPECT_EQ(ExpandToolArgs(u"$(FilePath) $(CurLine)", source).words, (Words{"$(FilePath)", "$(CurLine)"}));
    EXPECT_EQ(source.pathAsked, 0);
  }
  {
    FakeSource source;
    // $(Copy) adds no word of its own; it only copies the selection.
    EXPECT_EQ(ExpandToolArgs(u"$(Copy)", source).words, Words{});
    EXPECT_TRUE(source.copied);
  }
}

TEST(ExpandToolArgs, CommandAndFolderAreOneWord) {
  FakeSource source;
  source.path = "/my dir/a.c";
  // ExpandToolWord returns exactly one word. The quotes go but the inner blank stays, and an empty
  // input gives one empty word rather than none.
  EXPECT_EQ(ExpandToolWord(u"\"/usr/bin/my tool\"", source).words, Words{"/usr/bin/my tool"});
  EXPECT_EQ(ExpandToolWord(u"$(FileDir)", source).words, Words{"/my dir"});
  EXPECT_EQ(ExpandToolWord(u"", source).words, Words{""});
}

struct FileRow {
  const char* path;
  const char* name;
  const char* noExt;
  const char* ext;
  const char* dir;
};

// The extension is taken from the final name only. "/p/v1.2/Makefile" has none despite the dot in
// its folder, ".bashrc" has an empty base, and "/top" has "/" as its folder.
TEST(ExpandToolArgs, FileMacrosLookForTheDotInTheNameOnly) {
  const FileRow rows[] = {
      {"/p/v1.2/Makefile", "Makefile", "Makefile", "", "/p/v1.2"},
      {"/p/a.tar.gz", "a.tar.gz", "a.tar", "gz", "/p"},
      {"/p/.bashrc", ".bashrc", "", "bashrc", "/p"},
      {"/top", "top", "top", "", "/"},
  };
  for (const FileRow& r : rows) {
    const FileMacroValues v = FileMacros(r.path);
    EXPECT_EQ(v.name, r.name) << r.path;
    EXPECT_EQ(v.nameNoExt, r.noExt) << r.path;
    EXPECT_EQ(v.ext, r.ext) << r.path;
    EXPECT_EQ(v.dir, r.dir) << r.path;
  }
}

}  // namespace
}  // namespace kastrell
