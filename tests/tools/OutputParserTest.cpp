// Locations in real compiler, make, Python, Perl and grep output, with the
// default parser and with the presets; the line splitter and the timing line.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "platform/Utf.h"
#include "support/PlatformTest.h"
#include "tools/OutputLineSplitter.h"
#include "tools/OutputParser.h"
#include "tools/ToolRecord.h"

namespace kastrell {
namespace {

// Reads a fixture from the KASTRELL_TOOLS_FIXTURES folder as one UTF-16 string per line. getline
// drops the '\n' but keeps a '\r'. A file that does not open gives no lines, so its row fails on
// an empty list instead of crashing.
std::vector<std::u16string> FixtureLines(const std::string& name) {
  std::ifstream in(std::string(KASTRELL_TOOLS_FIXTURES) + "/" + name);
  std::vector<std::u16string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(Utf8ToUtf16(line));
  return lines;
}

// Every row uses the same context. exists admits only bad.c and t.pl under initialDirectory. The
// expectations show that a relative name it admits resolves there, while any other name, such as
// "file.c" or "make", resolves under currentDirectory.
OutputParseContext Context() {
  OutputParseContext c;
  c.initialDirectory = "/home/user/proj";
  c.currentDirectory = "/cwd";
  c.activeDocument = "/home/user/proj/open.c";
  c.exists = [](const std::string& p) { return p == "/home/user/proj/bad.c" || p == "/home/user/proj/t.pl"; };
  return c;
}

// Matches the menu text exactly, '&' included, and builds a regex pattern from the preset's file,
// line and column tags. An unknown text fails the test but still returns an empty OutputPattern,
// which the rows treat as the default parser.
OutputPattern Preset(std::u16string_view menuText) {
  for (const OutputPatternPreset& p : kOutputPatternPresets) {
    if (menuText == p.menuText) return {p.regex, PackPatternMode({true, p.file, p.line, p.column})};
  }
  ADD_FAILURE() << "no preset";
  return {};
}

// Each fixture line that gives a location, as "file:line:column".
std::vector<std::string> Locations(const std::string& fixture, const OutputPattern& pattern) {
  std::vector<std::string> out;
  // One parser reads the whole fixture, and the pattern is set once before the first line.
  OutputParser parser;
  parser.SetPattern(pattern);
  for (const std::u16string& line : FixtureLines(fixture)) {
    // Lines without a location are dropped, so the list holds only hits, in fixture order.
    if (auto loc = parser.Parse(line, Context()))
      out.push_back(loc->file + ":" + std::to_string(loc->line) + ":" + std::to_string(loc->column));
  }
  return out;
}

struct FixtureRow {
  const char* name;
  const char* fixture;
  const char16_t* preset;  // null: the default parser
  std::vector<std::string> locations;
};

// Column 1 stands for no column given, as the "/abs/x.c:9" row of DefaultParser shows. That is why
// the same gcc error reads 3:3 with one preset and 3:1 with another.
TEST(ParseOutputLine, RealOutput) {
  const FixtureRow rows[] = {
      {"gcc, default", "gcc.txt", nullptr, {"/home/user/proj/bad.c:1:1", "/home/user/proj/bad.c:3:3"}},
      {"gcc, GCC/Clang", "gcc.txt", u"GCC/&Clang", {"/home/user/proj/bad.c:3:3"}},
      {"gcc, Java/GCC", "gcc.txt", u"&Java/GCC", {"/home/user/proj/bad.c:3:1"}},
      {"make, GCC/Clang", "make.txt", u"GCC/&Clang", {"/home/user/proj/bad.c:3:3"}},
      // "make: *** [Makefile:2: all]" names "make", which the jump skips as missing.
      {"make, default", "make.txt", nullptr,
       {"/home/user/proj/bad.c:1:1", "/home/user/proj/bad.c:3:3", "/cwd/make:2:1"}},
      {"python, Python", "python.txt", u"P&ython", {"/home/user/proj/t.py:3:1", "/home/user/proj/t.py:2:1"}},
      {"perl, default", "perl.txt", nullptr, {"/home/user/proj/t.pl:2:1"}},
      {"perl, Perl", "perl.txt", u"&Perl", {"/home/user/proj/t.pl:2:1"}},
      {"grep -n", "grep.txt", u"&grep -n", {"/home/user/proj/bad.c:3:1", "/cwd/t.py:2:1"}},
  };
  for (const FixtureRow& r : rows) {
    EXPECT_EQ(Locations(r.fixture, r.preset ? Preset(r.preset) : OutputPattern{}), r.locations) << r.name;
  }
}

struct LineRow {
  const char* name;
  const char16_t* line;
  std::optional<OutputLocation> location;
};

TEST(ParseOutputLine, DefaultParser) {
  const LineRow rows[] = {
      {"error prefix and parentheses", u"ERROR file.c(12): x", OutputLocation{"/cwd/file.c", 12, 1}},
      {"warning prefix, any case", u"  warning: bad.c(7,4): x", OutputLocation{"/home/user/proj/bad.c", 7, 4}},
      {"file:line:column:", u"bad.c:2:5: error", OutputLocation{"/home/user/proj/bad.c", 2, 5}},
      {"absolute name kept", u"/abs/x.c:9: y", OutputLocation{"/abs/x.c", 9, 1}},
      {"grep's empty name is no location", u"12: a: b", std::nullopt},
      {"nothing to end a name", u"just text", std::nullopt},
      {"name at index 0", u":3: x", std::nullopt},
      {"zero line stays 1", u"a.c:0: x", OutputLocation{"/cwd/a.c", 1, 1}},
      {"huge numbers saturate", u"a.c:99999999999999999999: x", OutputLocation{"/cwd/a.c", 2147483647, 1}},
  };
  for (const LineRow& r : rows) {
    EXPECT_EQ(ParseOutputLine(r.line, {}, Context()), r.location) << r.name;
  }
}

TEST(ParseOutputLine, PatternWithoutFileTagNamesTheActiveDocument) {
  const OutputPattern p{u"line ([0-9]+)", PackPatternMode({true, 0, 1, 0})};
  EXPECT_EQ(ParseOutputLine(u"at line 40", p, Context()), (OutputLocation{"/home/user/proj/open.c", 40, 1}));
  EXPECT_EQ(ParseOutputLine(u"nothing", p, Context()), std::nullopt);
  OutputParseContext untitled = Context();
  // An empty active document leaves no file to fall back on, so even a matching line gives no
  // location.
  untitled.activeDocument = "";
  EXPECT_EQ(ParseOutputLine(u"at line 40", p, untitled), std::nullopt);
  // A pattern that does not compile gives no location rather than the default.
  EXPECT_EQ(ParseOutputLine(u"a.c:1:", OutputPattern{u"(", 1}, Context()), std::nullopt);
}

TEST(OutputPattern, ModeBytesAreClamped) {
  // Read from the low byte up, 0x01 turns the regex on, and 0x02 and 0x03 are the file and line
  // tags. The top byte, 9, is past the tags a pattern may name and clamps to 0.
  const OutputPatternTags t = UnpackPatternMode(0x09030201u);
  EXPECT_TRUE(t.useRegex);
  EXPECT_EQ(t.file, 2);
  EXPECT_EQ(t.line, 3);
  EXPECT_EQ(t.column, 0);  // 9 names no tagged expression
}

struct SplitRow {
  const char* name;
  std::vector<std::string> blocks;
  std::vector<std::string> lines;
};

// Feeds all blocks to one splitter in order and then calls Finish. A break or character split
// between blocks is therefore joined, and the last unended line is still emitted.
std::vector<std::string> Split(const std::vector<std::string>& blocks) {
  OutputLineSplitter splitter;
  std::vector<std::u16string> lines;
  for (const std::string& b : blocks) splitter.Feed(b, lines);
  splitter.Finish(lines);
  std::vector<std::string> out;
  for (const std::u16string& l : lines) out.push_back(Utf16ToUtf8(l));
  return out;
}

// In "a\r", "\r", "\nb" the CR CR LF spans three blocks yet ends one line, so the splitter holds
// pending CRs between Feed calls. Without the LF, CR CR ends two lines, and a NUL ends a line just
// as a break does.
TEST(OutputLineSplitter, Breaks) {
  const SplitRow rows[] = {
      {"no final break", {"a\nb"}, {"a", "b"}},
      {"final break adds an empty line", {"a\nb\n"}, {"a", "b", ""}},
      {"CR LF, CR CR LF, lone CR, NUL", {"a\r\nb\r\r\nc\rd", std::string("e\0f", 3)}, {"a", "b", "c", "de", "f"}},
      {"CR CR without LF ends two lines", {"a\r\rb"}, {"a", "", "b"}},
      {"break split over blocks", {"a\r", "\r", "\nb"}, {"a", "b"}},
      {"empty lines kept", {"\n\n"}, {"", "", ""}},
      {"nothing at all", {}, {}},
      {"bad bytes become U+FFFD", {"a\xff" "b"}, {"a\xEF\xBF\xBD" "b"}},
  };
  for (const SplitRow& r : rows) EXPECT_EQ(Split(r.blocks), r.lines) << r.name;
}

// Lines are cut at 5000 bytes of input, so 6000 'x' give lines of 5000 and 1000.
TEST(OutputLineSplitter, LongLinesAreCutOnCharacterBoundaries) {
  const std::vector<std::string> ascii = Split({std::string(6000, 'x')});
  ASSERT_EQ(ascii.size(), 2u);
  EXPECT_EQ(ascii[0].size(), 5000u);
  EXPECT_EQ(ascii[1].size(), 1000u);
  // A three-byte character across byte 5000 moves whole to the next line.
  std::string text(4999, 'x');
  // Counted in UTF-16 units, the character would fit as the 5000th. Its move to the next line
  // shows that the limit counts input bytes, and the 3000-byte blocks keep the cut away from a
  // block edge.
  text += "\xE4\xB8\xAD" "tail";
  const std::vector<std::string> cut = Split({text.substr(0, 3000), text.substr(3000)});
  ASSERT_EQ(cut.size(), 2u);
  EXPECT_EQ(cut[0], std::string(4999, 'x'));
  EXPECT_EQ(cut[1], "\xE4\xB8\xAD" "tail");
}

class TimingLineTest : public test::PlatformTest {};

// Milliseconds are truncated, not rounded: 59999 shows 59 seconds and 1500 shows 1. 61000 shows 1
// minute 1 second, and a non-empty reason follows after " - ".
TEST_F(TimingLineTest, SecondsAndMinutes) {
  EXPECT_EQ(Utf16ToUtf8(TimingLine(59'999, u"")), "输出完成 (耗时: 59 秒)");
  EXPECT_EQ(Utf16ToUtf8(TimingLine(61'000, u"")), "输出完成 (耗时: 1 分 1 秒)");
  EXPECT_EQ(Utf16ToUtf8(TimingLine(1'500, u"退出状态 2")), "输出完成 (耗时: 1 秒) - 退出状态 2");
}

}  // namespace
}  // namespace kastrell
