// The HTML scanner: tags, attributes, entities, comments, and script, style
// and server-script blocks handed to the embedded languages' syntaxes.
#include <gtest/gtest.h>

#include "lang/HtmlScanner.h"
#include "lang/ScanTestUtil.h"
#include "support/PlatformTest.h"

namespace kastrell::test {
namespace {

// The HTML syntax lists "scripted" beside "script" so that ScriptTagNameIsExact can check that a
// tag which only starts with "script" opens no script block.
constexpr std::u16string_view kHtml =
    u"#DELIMITER=,.;:/<>(){}[]\"'=?\n#SPECIAL_STX=html\n"
    u"#KEYWORD=Tags\n!DOCTYPE\na\nbr\np\nscript\nscripted\nstyle\n"
    u"#KEYWORD=Attributes\nhref\nlanguage\ntype\nclear\n"
    u"#KEYWORD=Entities\namp\n";
constexpr std::u16string_view kJs = u"#QUOTATION1=\"\n#ESCAPE=\\\n#LINECOMMENT=//\n#KEYWORD\nvar\n";
constexpr std::u16string_view kVbs = u"#LINECOMMENT='\n#KEYWORD\nDim\n";
constexpr std::u16string_view kCss =
    u"#DELIMITER=,.;:(){}[]<>=+*/~!@#%\"'\\\n#COMMENTON=/*\n#COMMENTOFF=*/\n#KEYWORD\ncolor\n#KEYWORD\nred\n";
// The PHP syntax is the main syntax only for rows whose php flag is set. The HTML syntax still
// handles the text outside its SCRIPT_BEGIN and SCRIPT_END markers.
constexpr std::u16string_view kPhp =
    u"#QUOTATION1=\"\n#QUOTATION2='\n#ESCAPE=\\\n#LINECOMMENT=//\n#HTML_EMBEDDED=y\n#SKIP_QUOTE=y\n"
    u"#SCRIPT_BEGIN=<?php\n#SCRIPT_END=?>\n#KEYWORD\necho\n";

// One parameterised case. The name becomes the test name, and styled is the expected document in
// the {slot}text notation. The states hold each line's start state followed by the end state of
// the last line, and an empty list skips that check.
struct Row {
  const char* name;
  std::u16string_view text;
  const char* styled;
  std::vector<std::int32_t> states;
  bool php;
  Row(const char* n, std::u16string_view t, const char* st, std::vector<std::int32_t> ss = {}, bool p = false)
      : name(n), text(t), styled(st), states(std::move(ss)), php(p) {}
};
// Lets gtest print a failing parameter by its row name instead of dumping the struct's bytes.
void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

class HtmlScannerTest : public PlatformTest, public ::testing::WithParamInterface<Row> {
 protected:
  // The row's text highlighted as HTML (or as PHP).
  void SetUp() override {
    const Row& row = GetParam();
    FillDocument(doc, row.text);
    // The first syntax is PHP for php rows and HTML otherwise. The others supply the embedded
    // HTML, JavaScript, VBScript and CSS syntaxes, and false leaves the CSS rule off, as
    // ScannerTest's css flag would.
    h.Configure(HighlightSyntaxes{row.php ? php.get() : html.get(), html.get(), js.get(), vbs.get(), css.get(), false});
    // A fatal failure here skips the test body, so no row is checked against the ordinary scanner
    // by mistake.
    ASSERT_TRUE(h.UsesHtmlScanner());
    // This must come after both Configure and FillDocument, so the carried line states are
    // computed for this row's text.
    h.Recompute();
  }

  // The syntaxes are declared before doc and h, so they are built first and destroyed after the
  // highlighter that points at them. h comes after doc because it is built from doc's buffer.
  std::unique_ptr<SyntaxDef> html = MakeSyntax(kHtml), js = MakeSyntax(kJs), vbs = MakeSyntax(kVbs),
                             css = MakeSyntax(kCss), php = MakeSyntax(kPhp);
  CMyEditDoc doc;
  Highlighter h{doc.Buffer()};
};

TEST_P(HtmlScannerTest, RunsAndStates) {
  const Row& row = GetParam();
  EXPECT_EQ(StyledDocument(h, doc.Buffer()), row.styled);
  if (!row.states.empty()) {
    std::vector<std::int32_t> states = States(doc.Buffer());
    // One extra entry is appended, so a document of n lines is compared with n+1 states. For
    // example, the two lines of EmptyTagName give three.
    states.push_back(std::int32_t(h.EndState(doc.Buffer().LineCount() - 1)));
    EXPECT_EQ(states, row.states);
  }
}

// The same for HTML, inside tags, values, comments and embedded blocks.
TEST_P(HtmlScannerTest, ScansLeftOffEarlyColourAsTheWholeScan) {
  // An empty string means every limit agreed. Otherwise the message names the line and the limit
  // that disagreed.
  EXPECT_EQ(LeftOffScanDisagreement(h, doc.Buffer()), "");
}

const Row kRows[] = {
    {"TagsAndEntities", u"<p>Hi &amp; &#169; &bogus;</p>", "{0}<p>{d}Hi {2}&amp;{d} {2}&#169;{d} &bogus;{0}</p>", {0, 0}},
    {"UndefinedTagAndAttribute", u"<foo x>", "{0}<{3}foo {11}x{0}>", {0, 0}},
    {"EmptyTagName", u"< b <\nx", "{d}< b {0}<\n{11}x", {0, 0x100, 0x1100}},
    {"VbScriptBlockEndsInAnyCase", u"<script language=\"vbscript\">\nDim x ' c\n</SCRIPT>",
     "{0}<script {1}language{0}={9}\"vbscript\"{0}>\n{0}Dim {4}x {5}' c\n{0}</SCRIPT>", {0, 0x20000, 0x20000, 0}},
    {"ScriptWithoutAttributesIsJavaScript", u"<script>\nvar s = \"</x>\" // c\n</script>",
     "{0}<script>\n{0}var {4}s = {9}\"</x>\" {5}// c\n{0}</script>", {0, 0x10000, 0x10000, 0}},
    {"UnquotedTypeValue", u"<script type=text/vbscript>", "{0}<script {1}type{0}={9}text{d}/{11}vbscript{0}>",
     {0, 0x10000}},
    {"ScriptTagNameIsExact", u"<scripted>\nx", "{0}<scripted>\n{d}x", {0, 0, 0}},
    {"ServerScriptInsideAttributeValue", u"<a href=\"x<%= y %>z\">t",
     "{0}<a {1}href{0}={9}\"x{4}<%= y %>{9}z\"{0}>{d}t", {0, 0}},
    {"SelfClosingTagLeavesNoStaleBits", u"<br clear=all />\nx", "{0}<br {1}clear{0}={11}all {0}/>\n{d}x", {0, 0, 0}},
    {"HtmlCommentAcrossLines", u"a <!-- b\nc --> d", "{d}a {7}<!-- b\n{7}c -->{d} d", {0, 4, 0}},
    {"StyleBlock", u"<style>\np { color: red }\n</style>", "{0}<style>\n{4}p { {0}color: {1}red {4}}\n{0}</style>",
     {0, 0x40000, 0x40000, 0}},
    {"StyleBlockEndingInsideAValue", u"<style>a{color:red</style>", "{0}<style>{4}a{{0}color:{1}red{0}</style>", {0, 0}},
    {"CommentScript", u"<!--script x\n-->y", "{4}<!--script x\n{4}-->{d}y", {0, 0x100000, 0}},
    {"PhpBlockSkipsQuotes", u"a <?php echo \"?>\"; ?> b", "{d}a {4}<?php {0}echo {9}\"?>\"{4}; ?>{d} b", {0, 0}, true},
    {"PhpQuoteCarriesToTheNextLine", u"<?php echo \"a\nb?>\" ?>c", "{4}<?php {0}echo {9}\"a\n{4}b?>{d}\" ?>c", {0, 0x80000, 0},
     true},
    {"CdataAndBlankAfterBracket", u"<![CDATA[ x ]]> a < b", "{d}<![CDATA[ x ]]> a < b", {0, 0}},
};

// Test names come from row.name, so each name must be unique and contain only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, HtmlScannerTest, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kastrell::test
