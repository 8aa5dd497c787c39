// Find in files without a window: the walk over a fixture tree, decoding as
// the loader would, the result lines, pieces, records, the budget, cancel.
#include "search/FindInFiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <random>

#include "platform/Strings.h"
#include "platform/posix/IcuCodePages.h"
#include "platform/Utf.h"
#include "search/SearchRecording.h"
#include "support/PlatformTest.h"
#include "support/TempDir.h"
#include "text/TextBuffer.h"
#include "text/TextBufferTestUtil.h"

namespace kastrell {
namespace {

using test::TempDir;

// Keeps every line it is given, in order. Once the count of kept lines reaches cancelAfter it
// reports itself cancelled; the default, size_t(-1), is the largest size, so a sink left alone
// never cancels.
struct CollectingSink : FindInFilesSink {
  std::vector<FindInFilesLine> lines;
  std::size_t cancelAfter = std::size_t(-1);
  void Line(FindInFilesLine line) override { lines.push_back(std::move(line)); }
  // The search asks this between matches. With cancelAfter 3, the third line makes the size 3, so
  // the next question stops the search.
  bool Cancelled() const override { return lines.size() >= cancelAfter; }
  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    // Turns each line's UTF-16 text into UTF-8 so tables and failure messages compare as plain
    // strings.
    for (const auto& l : lines) out.push_back(Utf16ToUtf8(l.text));
    return out;
  }
};

class FindInFilesTest : public test::PlatformTest {
 protected:
  // Settings for the fixture folder with subfolders on and "*.*" as the default file types; tests
  // change single fields afterwards.
  FindInFilesSettings Settings(std::u16string text, std::u16string types = u"*.*") {
    FindInFilesSettings s;
    s.text = std::move(text);
    s.fileTypes = std::move(types);
    s.folder = Utf8ToUtf16(dir.Path());
    s.subfolders = true;
    return s;
  }
  // The decoding points at the fixture's codePages member, so it stays valid for the whole test;
  // both use 1252, which the cp1252 row of the decoding table depends on.
  FindInFilesDecoding Decoding() { return FindInFilesDecoding{0, 1252, &codePages}; }
  std::vector<std::string> Run(const FindInFilesSettings& s) {
    CollectingSink sink;
    FindInFiles f(s, Decoding(), {}, sink, hp.files);
    // Prepare is checked here; some tests below call SearchFolderTree without it.
    EXPECT_TRUE(f.Prepare());
    f.SearchFolderTree();
    std::vector<std::string> out = sink.Texts();
    // With dir.Path() as D, "\"D/sub/c.c\"(1,1):hit" becomes "\"sub/c.c\"(1,1):hit", and "Error! -
    // D/a.txt ..." loses D/ the same way; rfind(prefix, 0) == 0 is the starts-with test.
    for (std::string& line : out) {
      // Relative names keep the tables short.
      const std::string prefix = "\"" + dir.Path() + "/";
      if (line.rfind(prefix, 0) == 0) line = "\"" + line.substr(prefix.size());
      const std::string err = "Error! - " + dir.Path() + "/";
      if (line.rfind(err, 0) == 0) line = "Error! - " + line.substr(err.size());
    }
    return out;
  }
  // Results of one file's bytes.
  std::vector<std::string> RunFile(const std::string& bytes, FindInFilesSettings s) {
    // Every row writes the name f.txt, and its table expects results for that one file only.
    dir.Write("f.txt", bytes);
    return Run(s);
  }
  TempDir dir;
  IcuCodePages codePages{1252};
};

using Lines = std::vector<std::string>;

// The first line where two results differ, for a readable failure.
std::string FirstDifference(const Lines& a, const Lines& b) {
  for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    const std::string x = i < a.size() ? a[i] : "<none>", y = i < b.size() ? b[i] : "<none>";
    if (x != y) return "line " + std::to_string(i) + ": " + x + " | " + y;
  }
  return "";
}

// The tree has files at the top, in sub, in obj and in Objects. The table fixes the order: files
// of a folder before its subfolders, names sorted by bytes, so ".hidden.c" ('.') < "A.C" ('A') <
// "b.c" ('b'), and "Objects" comes before "obj" because 'O' < 'o'. "*.c" also takes "A.C", so
// patterns ignore case.
TEST_F(FindInFilesTest, WalkFollowsPatternsExcludesAndOrder) {
  std::filesystem::create_directories(dir / "sub");
  std::filesystem::create_directories(dir / "obj");
  std::filesystem::create_directories(dir / "Objects");
  dir.Write("b.c", "hit\n");
  dir.Write("a.h", "hit\n");
  dir.Write("A.C", "hit\n");
  dir.Write("Makefile", "hit\n");
  dir.Write(".hidden.c", "hit\n");
  dir.Write("x.o", "hit\n");
  dir.Write("sub/c.c", "hit\n");
  dir.Write("sub/d.o", "hit\n");
  dir.Write("obj/e.c", "hit\n");
  dir.Write("Objects/f.c", "hit\n");
  struct Row {
    const char* name;
    std::u16string types, exclude;
    bool subfolders;
    Lines want;
  };
  // Makefile appears twice because both "Make*" and "*.*" take it and the exclude drops every
  // other name. "/OBJ" drops both obj and Objects. "objects" as a whole component drops Objects
  // but keeps obj, and the blank entry excludes nothing.
  const std::vector<Row> rows = {
      {"files before folders, sorted by bytes", u"*.c", u"", true,
       {"\".hidden.c\"(1,1):hit", "\"A.C\"(1,1):hit", "\"b.c\"(1,1):hit", "\"Objects/f.c\"(1,1):hit",
        "\"obj/e.c\"(1,1):hit", "\"sub/c.c\"(1,1):hit"}},
      {"no subfolders", u"*.c", u"", false, {"\".hidden.c\"(1,1):hit", "\"A.C\"(1,1):hit", "\"b.c\"(1,1):hit"}},
      {"one walk per pattern", u"*.c;*.h", u"", false,
       {"\".hidden.c\"(1,1):hit", "\"A.C\"(1,1):hit", "\"b.c\"(1,1):hit", "\"a.h\"(1,1):hit"}},
      {"a pattern twice searches twice", u"*.h; *.h", u"", false, {"\"a.h\"(1,1):hit", "\"a.h\"(1,1):hit"}},
      {"*.* takes names without a dot", u"Make*;*.*", u"*.c;*.h;*.o", false,
       {"\"Makefile\"(1,1):hit", "\"Makefile\"(1,1):hit"}},
      {"exclude without wildcard: any part, any case", u"*.c", u"/OBJ", true,
       {"\".hidden.c\"(1,1):hit", "\"A.C\"(1,1):hit", "\"b.c\"(1,1):hit", "\"sub/c.c\"(1,1):hit"}},
      {"exclude with wildcard: a whole component", u"*.*", u"*.o;  ;.hidden*;objects", true,
       {"\"A.C\"(1,1):hit", "\"Makefile\"(1,1):hit", "\"a.h\"(1,1):hit", "\"b.c\"(1,1):hit",
        "\"obj/e.c\"(1,1):hit", "\"sub/c.c\"(1,1):hit"}},
  };
  // Each row starts from fresh settings; the row name labels any failure.
  for (const Row& r : rows) {
    FindInFilesSettings s = Settings(u"hit", r.types);
    s.exclude = r.exclude;
    s.subfolders = r.subfolders;
    EXPECT_EQ(Run(s), r.want) << r.name;
  }
}

TEST_F(FindInFilesTest, DecodesAsTheLoaderOpens) {
  struct Row {
    const char* name;
    std::string bytes;
    Lines want;
  };
  const std::vector<Row> rows = {
      {"UTF-16 LE with signature", std::string("\xFF\xFEx\0h\0i\0t\0\n\0", 12), {"\"f.txt\"(1,2):xhit"}},
      {"UTF-16 BE with signature", std::string("\xFE\xFF\0x\0h\0i\0t\0\n", 12), {"\"f.txt\"(1,2):xhit"}},
      {"UTF-8 signature is no part of line 1", "\xEF\xBB\xBF\xC3\xA9hit\n", {"\"f.txt\"(1,2):\xC3\xA9hit"}},
      {"cp1252 when not UTF-8", "\xE9hit\r\nhit", {"\"f.txt\"(1,2):\xC3\xA9hit", "\"f.txt\"(2,1):hit"}},
      {"NUL is a space", std::string("a\0hit", 5), {"\"f.txt\"(1,3):a hit"}},
      {"LF twin of CR LF", "a\nb\nhit\n", {"\"f.txt\"(3,1):hit"}},
      {"CR LF", "a\r\nb\r\nhit\r\n", {"\"f.txt\"(3,1):hit"}},
      {"lone CR and CR CR LF", "a\rb\r\r\nhit", {"\"f.txt\"(3,1):hit"}},
  };
  for (const Row& r : rows) EXPECT_EQ(RunFile(r.bytes, Settings(u"hit")), r.want) << r.name;
}

// Each result is the quoted file, (line,column) counted from 1, a colon and the line's text.
TEST_F(FindInFilesTest, ResultLines) {
  struct Row {
    const char* name;
    std::string bytes;
    std::u16string text;
    bool regex, duplicates, wholeWord;
    Lines want;
  };
  // With duplicates, later matches on the same line give only the prefix, as in (1,4) for the
  // second "ab". A match across lines is reported at its start line, with that line's text only.
  const std::vector<Row> rows = {
      {"first match of a line only", "ab ab\nab\n", u"ab", false, false, false,
       {"\"f.txt\"(1,1):ab ab", "\"f.txt\"(2,1):ab"}},
      {"duplicates: the prefix alone", "ab ab\nab\n", u"ab", false, true, false,
       {"\"f.txt\"(1,1):ab ab", "\"f.txt\"(1,4):", "\"f.txt\"(2,1):ab"}},
      {"empty matches go on one unit", "a\n\nb", u"^", true, true, false,
       {"\"f.txt\"(1,1):a", "\"f.txt\"(2,1):", "\"f.txt\"(3,1):b"}},
      {"line end matches", "a\nb\n", u"$", true, true, false, {"\"f.txt\"(1,2):a", "\"f.txt\"(2,2):b"}},
      {"a line start at the end", "a\nb", u"^b", true, true, false, {"\"f.txt\"(2,1):b"}},
      {"ignoring case", "Hit HIT\n", u"hit", false, true, false, {"\"f.txt\"(1,1):Hit HIT", "\"f.txt\"(1,5):"}},
      {"whole words", "print int\n", u"int", false, true, true, {"\"f.txt\"(1,7):print int"}},
      {"a match across lines", "ab\ncd\n", u"b\\nc", true, false, false, {"\"f.txt\"(1,2):ab"}},
  };
  for (const Row& r : rows) {
    FindInFilesSettings s = Settings(r.text);
    s.regex = r.regex;
    s.duplicates = r.duplicates;
    s.wholeWord = r.wholeWord;
    EXPECT_EQ(RunFile(r.bytes, s), r.want) << r.name;
  }
}

// The 999 'a's fill units 0 to 998, the pair takes 999 and 1000, and hit starts at unit 1001,
// column 1002. Cutting at 1000 units would split the pair, so the text stops before it, at 999
// units.
TEST_F(FindInFilesTest, LineTextStopsAtAThousandUnitsAndNeverInsideAPair) {
  std::string line(999, 'a');
  line += "\xF0\x9F\x98\x80";  // units 999 and 1000: a pair
  line += "hit\n";
  const Lines got = RunFile(line, Settings(u"hit"));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], "\"f.txt\"(1,1002):" + std::string(999, 'a'));
}

// The fixed seed gives the same 4000-part text on every run. Each pattern is searched once whole,
// then in pieces of 1, 3, 7 and 64 units with an overlap of 64, and the piece results must equal
// the whole ones line for line.
TEST_F(FindInFilesTest, PiecesGiveTheMatchesOfTheWholeText) {
  // Small pieces put matches, line breaks and surrogate pairs on borders.
  std::mt19937 rng(44);
  std::string text;
  const char* parts[] = {"ab", "b", "\r\n", "\n", "\r", "x", "\xC3\xA9", "\xF0\x9F\x98\x80", "abab"};
  for (int i = 0; i < 4000; ++i) text += parts[rng() % std::size(parts)];
  dir.Write("f.txt", text);
  for (std::u16string pattern : {u"ab", u"b\\n+a", u"^b", u"(ab)+", u"$"}) {
    FindInFilesSettings s = Settings(pattern);
    s.regex = true;
    s.duplicates = true;
    CollectingSink whole, pieces;
    // The whole search uses the default piece settings.
    FindInFiles a(s, Decoding(), {}, whole, hp.files);
    a.SearchFile(dir / "f.txt");
    for (std::size_t piece : {1, 3, 7, 64}) {
      // One sink serves all piece sizes, so it is emptied before each run.
      pieces.lines.clear();
      FindInFiles b(s, Decoding(), {}, pieces, hp.files);
      b.SetPieceUnits(piece);
      b.SetOverlap(64);
      b.SearchFile(dir / "f.txt");
      EXPECT_EQ(FirstDifference(pieces.Texts(), whole.Texts()), "")
          << Utf16ToUtf8(pattern) << " in pieces of " << piece;
    }
    // A pattern with no match in the whole text would make the comparison pass trivially.
    EXPECT_FALSE(whole.lines.empty()) << Utf16ToUtf8(pattern);
  }
}

TEST_F(FindInFilesTest, DocumentsInMemoryCarryTheirLocations) {
  TextBuffer buffer;
  test::Fill(buffer, {u"one", u"two hit"});
  CollectingSink sink;
  FindInFiles f(Settings(u"hit"), Decoding(), {}, sink, hp.files);
  // The name holds CR LF and a quote. The shown text prints each of CR and LF as '?', while the
  // line's file field keeps the name exactly.
  f.SearchBuffer(buffer, u"Noname1\r\n\"x", "Noname1\r\n\"x", u"");
  ASSERT_EQ(sink.lines.size(), 1u);
  EXPECT_EQ(Utf16ToUtf8(sink.lines[0].text), "\"Noname1??\"x\"(2,5):two hit");
  EXPECT_EQ(sink.lines[0].file, "Noname1\r\n\"x");
  EXPECT_EQ(sink.lines[0].line, 2);
  EXPECT_EQ(sink.lines[0].column, 5);
}

TEST_F(FindInFilesTest, SpentBudgetIsAnErrorLineAndTheSearchGoesOn) {
  // A long run of a's with no c right after it gives "(a|aa)*c" many ways to split the run before
  // it fails, so the 100000-step budget runs out in a.txt.
  dir.Write("a.txt", std::string(3000, 'a') + "bc");
  dir.Write("b.txt", "c\n");
  FindInFilesSettings s = Settings(u"(a|aa)*c");
  s.regex = true;
  CollectingSink sink;
  FindInFiles f(s, Decoding(), {}, sink, hp.files);
  f.SetStepBudget(100000);
  ASSERT_TRUE(f.Prepare());
  f.SearchFolderTree();
  // a.txt is reported as an error line, with its full path and the text of kRegexTooComplex, and
  // the search still goes on to b.txt. Paths stay full here because Run is not used.
  ASSERT_EQ(sink.lines.size(), 2u);
  EXPECT_EQ(Utf16ToUtf8(sink.lines[0].text),
            "Error! - " + dir.File("a.txt") + " - " + std::string(LoadString(ids::kRegexTooComplex)));
  EXPECT_EQ(Utf16ToUtf8(sink.lines[1].text), "\"" + dir.File("b.txt") + "\"(1,1):c");
}

TEST_F(FindInFilesTest, CancelStopsAtTheNextMatch) {
  // Five files of two hits give ten possible lines.
  for (int i = 0; i < 5; ++i) dir.Write("f" + std::to_string(i) + ".txt", "hit\nhit\n");
  CollectingSink sink;
  sink.cancelAfter = 3;
  FindInFiles f(Settings(u"hit"), Decoding(), {}, sink, hp.files);
  f.SearchFolderTree();
  EXPECT_EQ(sink.lines.size(), 3u);
  // The count of matches stops at three as well, so nothing is counted after the cancel.
  EXPECT_EQ(f.matches(), 3u);
}

TEST_F(FindInFilesTest, HostileEntriesAreSkipped) {
  ASSERT_EQ(::mkfifo((dir / "fifo.txt").c_str(), 0600), 0);
  std::filesystem::create_directories(dir / "loop");
  std::filesystem::create_directory_symlink(dir.Path(), dir / "loop/back");
  std::filesystem::create_symlink(dir / "missing", dir / "dangling.txt");
  dir.Write("real.txt", "hit\n");
  std::filesystem::create_symlink(dir / "real.txt", dir / "link.txt");
  EXPECT_EQ(Run(Settings(u"hit")), (Lines{"\"link.txt\"(1,1):hit", "\"real.txt\"(1,1):hit"}));
  // The chosen folder may itself be a link.
  TempDir other;
  std::filesystem::create_directory_symlink(dir.Path(), other / "via");
  FindInFilesSettings s = Settings(u"hit");
  // The chosen folder is a link to dir; the results keep the via path as given instead of the
  // link's target.
  s.folder = Utf8ToUtf16(other / "via");
  CollectingSink sink;
  FindInFiles f(s, Decoding(), {}, sink, hp.files);
  f.SearchFolderTree();
  EXPECT_EQ(sink.Texts(), (Lines{"\"" + other.File("via/link.txt") + "\"(1,1):hit",
                                 "\"" + other.File("via/real.txt") + "\"(1,1):hit"}));
}

TEST_F(FindInFilesTest, EndLines) {
  EXPECT_EQ(Utf16ToUtf8(FindInFilesHeader()), "---------- 在文件中查找 ----------");
  // The count form carries the number; the cancelled form replaces it and carries none.
  EXPECT_EQ(Utf16ToUtf8(FindInFilesEndLine(3, false)), "共找到 3 处。");
  EXPECT_EQ(Utf16ToUtf8(FindInFilesEndLine(3, true)), "已被用户取消。");
}

TEST(FindInFilesRecord, RoundTripsAndRefusesWhatDoesNotFit) {
  FindInFilesSettings s;
  s.text = u"a\u00e9";
  s.fileTypes = u"*.c;*.h";
  s.folder = u"/src";
  s.exclude = u"obj";
  s.matchCase = true;
  s.duplicates = true;
  s.subfolders = true;
  s.range = FindInFilesRange::Project;
  // The parameter is optional because settings that do not fit are refused.
  const auto p = FindInFilesRecordParameter(s);
  ASSERT_TRUE(p);
  EXPECT_EQ(Utf16ToUtf8(*p), "1001014000000020000000700000004a\xC3\xA9*.c;*.h/src00000003obj");
  // Parsing the parameter gives back settings equal to the ones it was made from.
  EXPECT_EQ(ParseFindInFilesRecord(*p), s);
  // Each bad string differs from the good one in one place: a digit raised from 4 to 5, the number
  // before "obj" raised from 3 to 4, the string cut short, or an 'x' where a digit stands.
  for (const char16_t* bad : {u"1001015000000020000000700000004aé*.c;*.h/src00000003obj",
                              u"1001014000000020000000700000004aé*.c;*.h/src00000004obj",
                              u"100101400000002000000070000000", u"10010140000000x0000000700000004aé*.c;*.h/src00000003obj"}) {
    EXPECT_FALSE(ParseFindInFilesRecord(bad)) << Utf16ToUtf8(bad);
  }
}

}  // namespace
}  // namespace kastrell
