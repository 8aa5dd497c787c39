// The ordinary scanner: comments, quotations, here-documents, Perl
// documentation, keywords with prefixes and suffixes, cpp "#" words, numbers
// and the CSS rule, each checked as runs written inline and as carried states.
#include <gtest/gtest.h>

#include "lang/Scanner.h"
#include "support/PlatformTest.h"
#include "lang/ScanTestUtil.h"

namespace kastrell::test {
namespace {

constexpr std::u16string_view kC =
    u"#DELIMITER=~!%^&*()-+=|\\/{}[]:;\"'<>,.?#\n"
    u"#QUOTATION1=\"\n#QUOTATION2='\n#ESCAPE=\\\n#LINECOMMENT=//\n#COMMENTON=/*\n#COMMENTOFF=*/\n"
    u"#CASE=y\n#SPECIAL_STX=cpp\n#NUMBER_PATTERN=cpp\n"
    u"#KEYWORD=Keywords\nint\nreturn\n#KEYWORD=Preprocessor\ninclude\ndefine\n#KEYWORD=Types\nsize_t\n";

struct Row {
  const char* name;
  std::u16string_view stx;
  std::u16string_view text;
  const char* styled;
  std::vector<std::int32_t> states;  // start state of every line; empty: not checked
  bool css = false;
  Row(const char* n, std::u16string_view x, std::u16string_view t, const char* st, std::vector<std::int32_t> ss = {},
      bool c = false)
      : name(n), stx(x), text(t), styled(st), states(std::move(ss)), css(c) {}
};
void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

class ScannerTest : public PlatformTest, public ::testing::WithParamInterface<Row> {
 protected:
  // The row's text highlighted with its syntax.
  void SetUp() override {
    const Row& row = GetParam();
    def = MakeSyntax(row.stx);
    FillDocument(doc, row.text);
    h.Configure(HighlightSyntaxes{def.get(), nullptr, nullptr, nullptr, nullptr, row.css});
    h.Recompute();
  }

  std::unique_ptr<SyntaxDef> def;
  CMyEditDoc doc;
  Highlighter h{doc.Buffer()};
};

TEST_P(ScannerTest, RunsAndStates) {
  const Row& row = GetParam();
  EXPECT_EQ(StyledDocument(h, doc.Buffer()), row.styled);
  if (!row.states.empty()) {
    EXPECT_EQ(States(doc.Buffer()), row.states);
  }
}

// A frame near the start of a long line has it scanned only that far: the
// scan leaves off at a token boundary and colours what it covered as the
// whole scan does, wherever the limit falls (inside comments, quotations,
// words and markers).
TEST_P(ScannerTest, ScansLeftOffEarlyColourAsTheWholeScan) {
  EXPECT_EQ(LeftOffScanDisagreement(h, doc.Buffer()), "");
}

const Row kRows[] = {
    {"BlockCommentAcrossLines", kC, u"a = 1; /* x\n*/ b", "{d}a = {16}1{d}; {7}/* x\n{7}*/ {d}b", {0, 4}},
    {"BlockCommentInsideOneLine", kC, u"int /* c */ x;", "{0}int {7}/* c */ {d}x;", {0}},
    {"LineComment", kC, u"x; // int\ny", "{d}x; {5}// int\n{d}y", {0, 0}},
    {"UnterminatedStringEndsWithLine", kC, u"s = \"abc\nint", "{d}s = {9}\"abc\n{0}int", {0, 0}},
    {"ContinuedString", u"#QUOTATION1=\"\n#CONTINUE_QUOTE=y\n", u"s = \"abc\nd\" e", "{d}s = {9}\"abc\n{9}d\" {d}e",
     {0, 0x10}},
    {"EscapedQuoteInsideString", kC, u"\"a\\\"b\" c", "{9}\"a\\\"b\" {d}c", {0}},
    {"EscapeOutsideStringMakesNextPlain", kC, u"\\\"x", "{d}\\\"x", {0}},
    {"SingleQuote", kC, u"c = 'x';", "{d}c = {10}'x'{d};", {0}},
    {"LastUnitQuoteWithoutContinuation", kC, u"x \"\ny", "{d}x {9}\"\n{d}y", {0, 0}},
    {"Numbers", kC, u"0x1F 10UL 017 1e10 3.14f 08 .08 0x",
     "{16}0x1F 10UL 017 1e10 3{d}.{16}14f {d}08 .{16}08 {d}0x", {0}},
    {"CppPreprocessorWords", kC, u"#include <a>\n# define X\n#foo\ninclude", "{1}#include {d}<a>\n{1}# define {d}X\n{d}#foo\n{d}include"},
    {"KeywordGroupsOneBased", kC, u"size_t n; return", "{2}size_t {d}n; {0}return"},
    {"RemIsNotAPrefixOfRemark", u"#LINECOMMENT=REM\n", u"REMARK x\nREM x\nx REM y",
     "{d}REMARK x\n{5}REM x\n{d}x {5}REM y"},
    {"RemAtLineStartOnly", u"#LINECOMMENT=^!REM\n", u"REM x\nx REM y", "{5}REM x\n{d}x REM y"},
    {"PrefixColoursTheNextWord", u"#DELIMITER=,;()\n#PREFIX1=$\n#KEYWORD\nif\n", u"$name $ name if",
     "{d}${0}name {d}$ name {0}if"},
    {"SuffixColoursThePreviousWord", u"#DELIMITER=,;()\n#SUFFIX2=(\n#KEYWORD\nif\n#KEYWORD\nx\n", u"call(x) if(",
     "{1}call{d}({1}x{d}) {0}if{d}("},
    {"SuffixOnlyInsideThePart", u"#DELIMITER=,;()\n#SUFFIX2=(\n", u"call", "{d}call"},
    {"PerlDocumentationBlock",
     u"#DELIMITER=,;()$@%\n#QUOTATION1=\"\n#LINECOMMENT=#\n#SPECIAL_STX=perl\n#PREFIX1=$\n#KEYWORD\nmy\n",
     u"my $x;\n=head1 NAME\ntext \"x\n=cut\n$#a; # c", "{0}my {d}${0}x{d};\n{8}=head1 NAME\n{8}text \"x\n{8}=cut\n{d}${0}#a{d}; {5}# c",
     {0, 0, 8, 8, 0}},
    {"HereDocument", u"#HEREDOC=<<EOT\n#KEYWORD\nprint\n", u"print <<EOT\nhello print\nEOT\nprint",
     "{0}print {10}<<EOT\n{10}hello print\n{10}EOT\n{0}print", {0, 0x80, 0x80, 0}},
    {"CssPropertyAndValue",
     u"#DELIMITER=,.;:(){}[]<>=+*/~!@#%\"'\\\n#COMMENTON=/*\n#COMMENTOFF=*/\n#KEYWORD\ncolor\n#KEYWORD\nred\n",
     u"a { color : red; }\nred\np { color:\nred }", "{d}a { {0}color : {1}red{d}; }\n{d}red\n{d}p { {0}color:\n{1}red {d}}",
     {0, 0, 0, 0x10000000}, true},
    {"CaseInsensitiveKeywords", u"#KEYWORD\nif\n", u"If IF", "{0}If IF"},
    {"CaseSensitiveKeywords", u"#CASE=y\n#KEYWORD\nif\n", u"If if", "{d}If {0}if"},
};

INSTANTIATE_TEST_SUITE_P(Cases, ScannerTest, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

// A syntax without quotes or escape: NUL units in the text are ordinary.
TEST(ScannerNul, ZeroCharacterFieldsNeverMatch) {
  auto def = MakeSyntax(u"#KEYWORD\nx\n");
  ScanSyntax sx;
  sx.Build(def.get(), false);
  const char16_t text[] = {u'a', 0, u'"', 0, u'x'};
  RunList runs;
  ScanState s = ScanLine(ScanContext{&sx}, text, 5, 0, 0, 0, runs);
  EXPECT_EQ(s, 0u);
}

}  // namespace
}  // namespace kastrell::test
