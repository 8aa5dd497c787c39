// The execute strings: what a start sends for its command line, how the
// running copy reads hand-written and hostile commands, and that every name
// comes back byte for byte.
#include "app/ExecuteCommands.h"

#include <gtest/gtest.h>

#include "app/CommandLine.h"

namespace kastrell {
namespace {

// One parse case: ok says whether ParseExecuteString must return a command. verb and argument are
// compared only when it does, so refused rows leave them at their defaults.
struct ParseRow {
  const char* name;
  std::string text;
  bool ok;
  ExecuteVerb verb = ExecuteVerb::Activate;
  std::string argument = "";
};

// Parameterized over ParseRow; the naming lambda at the end of the instantiation gives each row
// its own test name from its name field.
class ExecuteRows : public ::testing::TestWithParam<ParseRow> {};

TEST_P(ExecuteRows, ReadsTheCommand) {
  const ParseRow& row = GetParam();
  std::optional<ExecuteCommand> c = ParseExecuteString(row.text);
  ASSERT_EQ(c.has_value(), row.ok) << row.text;
  if (!c) return;
  EXPECT_EQ(c->verb, row.verb);
  EXPECT_EQ(c->name, row.argument);
}

// Worked rows: \xFF\x09 becomes byte 0xff and a tab, while a backslash before q stays a backslash.
// An escaped quote does not end the name, so the injection row gives one open command whose name
// holds all the bracketed text. An empty name is refused for open but allowed for type. printto
// needs four fields written without blanks after the commas.
INSTANTIATE_TEST_SUITE_P(
    ExecuteCommands, ExecuteRows,
    ::testing::Values(
        ParseRow{"Open", R"([open("/a/b.txt")])", true, ExecuteVerb::Open, "/a/b.txt"},
        ParseRow{"OpenRead", R"([open_read("/a")])", true, ExecuteVerb::OpenRead, "/a"},
        ParseRow{"OpenNoMru", R"([open_nomru("/a")])", true, ExecuteVerb::OpenNoMru, "/a"},
        ParseRow{"Print", R"([print("/a")])", true, ExecuteVerb::Print, "/a"},
        // The brackets are supplied and slashes stay slashes.
        ParseRow{"WithoutBrackets", R"(open("/x/y"))", true, ExecuteVerb::Open, "/x/y"},
        ParseRow{"VerbIgnoresCase", R"([OPEN("/x")])", true, ExecuteVerb::Open, "/x"},
        ParseRow{"Activate", "[activate]", true, ExecuteVerb::Activate},
        ParseRow{"ActivateWithoutBrackets", "activate", true, ExecuteVerb::Activate},
        ParseRow{"New", "[New]", true, ExecuteVerb::New},
        ParseRow{"Type", R"([type("Perl")])", true, ExecuteVerb::Type, "Perl"},
        ParseRow{"EmptyTypeIsAllowed", R"([type("")])", true, ExecuteVerb::Type, ""},
        ParseRow{"EscapedQuoteAndBackslash", R"([open("/a\"b\\c")])", true, ExecuteVerb::Open, "/a\"b\\c"},
        ParseRow{"HexEscape", R"([open("/a\xFF\x09b")])", true, ExecuteVerb::Open, "/a\xff\tb"},
        ParseRow{"LoneBackslashStands", R"([open("/a\qb")])", true, ExecuteVerb::Open, "/a\\qb"},
        // A name cannot end early and start a second command.
        ParseRow{"InjectionStaysInTheName", R"([open("/a\")][new][open(\"/b")])", true, ExecuteVerb::Open,
                 "/a\")][new][open(\"/b"},
        ParseRow{"Unknown", R"([delete("/a")])", false},
        ParseRow{"NoClosingQuote", R"([open("/a)])", false},
        ParseRow{"EmptyName", R"([open("")])", false},
        ParseRow{"NotACommandAtAll", "hello", false},
        ParseRow{"CursorWithoutLine", R"([cursor("x")])", false},
        ParseRow{"PrintToWithCommaBlankSeparators", R"([printto("/a", "p", "d", "o")])", false},
        ParseRow{"PrintToMissingPort", R"([printto("/a","p","d")])", false}),
    [](const ::testing::TestParamInfo<ParseRow>& i) { return i.param.name; });

// The column is 1 when no colon follows. In " 3 : 4" the line reads as 3 and the column falls back
// to 1. Negative numbers pass through, and 99999999999 saturates at 2147483647 instead of
// wrapping.
TEST(ExecuteCommands, CursorReadsLineAndOptionalColumn) {
  struct Case {
    const char* text;
    int line, column;
  };
  for (const Case& c : {Case{R"([cursor("12:5")])", 12, 5}, Case{R"([cursor("12")])", 12, 1},
                        Case{R"([cursor(" 3 : 4")])", 3, 1}, Case{R"([cursor("-2:-9")])", -2, -9},
                        Case{R"([cursor("99999999999:1")])", 2147483647, 1}}) {
    std::optional<ExecuteCommand> e = ParseExecuteString(c.text);
    ASSERT_TRUE(e) << c.text;
    EXPECT_EQ(e->verb, ExecuteVerb::Cursor);
    EXPECT_EQ(e->line, c.line) << c.text;
    EXPECT_EQ(e->column, c.column) << c.text;
  }
}

// Every field given to PrintToCommand must come back unchanged in its own member: the quotes, the
// backslash, and the colons and slashes of the port.
TEST(ExecuteCommands, PrintToFields) {
  std::optional<ExecuteCommand> c =
      ParseExecuteString(PrintToCommand("/a b/\"c\".txt", "Laser \"2\"", "drv\\x", "ipp://h:631/p"));
  ASSERT_TRUE(c);
  EXPECT_EQ(c->verb, ExecuteVerb::PrintTo);
  EXPECT_EQ(c->name, "/a b/\"c\".txt");
  EXPECT_EQ(c->printer, "Laser \"2\"");
  EXPECT_EQ(c->driver, "drv\\x");
  EXPECT_EQ(c->port, "ipp://h:631/p");
}

// Every name without control characters, as a byte string, comes back whole,
// and the text on the wire is UTF-8 without control characters.
TEST(ExecuteCommands, NamesTravelByteForByte) {
  // The names cover blanks, tabs, quotes, backslashes (one at the very end), glob characters and a
  // command-injection attempt. By their labels, they also cover byte sequences that are Latin-1,
  // valid UTF-8, cut short, overlong or a surrogate.
  std::vector<std::string> names = {
      "/plain.txt",         "/with blank/and\ttab",  "/quote\"s/and\\back\\slashes\\", "/ends with backslash\\",
      "/[brackets](x)*?.c", "/\")][new][open(\"",    "/latin1-\xe9t\xe9",
      "/utf8-\xc3\xa9t\xc3\xa9-\xe4\xb8\xad", "/cut-\xe4\xb8", "/overlong-\xc0\xaf", "/surrogate-\xed\xa0\x80",
      "/\xf0\x9f\x98\x80 emoji"};
  // A tab plus every byte from 0x20 to 0xFF except 0x7F: the whole set of bytes a name may hold,
  // packed into one name.
  std::string all = "\t";
  for (int c = 0x20; c < 256; ++c)
    if (c != 0x7F) all += char(c);
  names.push_back("/" + all);
  for (const std::string& name : names) {
    for (bool readOnly : {false, true}) {
      std::string text = OpenCommand(name, readOnly, false);
      // Casting to unsigned char makes bytes above 0x7F count as high, not as negative chars that
      // would fail the check.
      for (char ch : text) EXPECT_GE(static_cast<unsigned char>(ch), 0x20) << text;
      std::optional<ExecuteCommand> c = ParseExecuteString(text);
      ASSERT_TRUE(c) << text;
      EXPECT_EQ(c->verb, readOnly ? ExecuteVerb::OpenRead : ExecuteVerb::Open);
      EXPECT_EQ(c->name, name) << text;
    }
    std::optional<ExecuteCommand> t = ParseExecuteString(TypeCommand(name));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->name, name);
  }
  // The exact wire form: a quote and a backslash each get a backslash, and byte 0xff is written as
  // \xFF in upper-case hex.
  EXPECT_EQ(OpenCommand("/a\"\\\xff", false, false), R"([open("/a\"\\\xFF")])");
}

// A NUL or another control character than tab in any argument, escaped or
// written, refuses the whole string (a name cut at a NUL would create or open
// another file); so does a string over 1 MiB, before it is read.
TEST(ExecuteCommands, ControlCharactersAndHugeStringsAreRefused) {
  // reason is text that must appear in the refusal message, such as the hex code of the offending
  // byte or the length phrase.
  struct Case {
    const char* name;
    std::string text;
    const char* reason;
  };
  // The written NUL needs std::string concatenation, because a char literal holding it would end
  // there. The last case puts kMaxExecuteStringBytes letters inside the brackets, so the whole
  // string is over the limit.
  const std::vector<Case> cases = {
      {"escaped NUL in a name", R"([open("new\x00.txt")])", "0x00"},
      {"written NUL in a name", std::string("[open(\"new") + '\0' + ".txt\")]", "0x00"},
      {"line break", OpenCommand("/line\nbreak", false, false), "0x0A"},
      {"carriage return", OpenCommand("/cr\r", true, false), "0x0D"},
      {"escape character", TypeCommand("c\x1b[31m"), "0x1B"},
      {"DEL", PrintCommand("/a\x7f"), "0x7F"},
      {"in a printer field", PrintToCommand("/a.txt", "lp\x01", "d", "p"), "0x01"},
      {"over 1 MiB", "[open(\"/" + std::string(kMaxExecuteStringBytes, 'a') + "\")]", "longer than"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string refusal;
    // The second argument receives the refusal message, so every case here must both fail and fill
    // it.
    EXPECT_FALSE(ParseExecuteString(c.text, &refusal));
    EXPECT_NE(refusal.find(c.reason), std::string::npos) << refusal;
  }
  // A tab is a character of names, and a string of the grammar's own faults
  // is ignored without a refusal.
  EXPECT_TRUE(ParseExecuteString(OpenCommand("/a\tb", false, false)));
  // This is a fresh string, so the check below sees only what this call writes. An unknown verb
  // fails without a message, which is how a grammar fault is told apart from a refusal.
  std::string refusal;
  EXPECT_FALSE(ParseExecuteString("[frobnicate]", &refusal));
  EXPECT_TRUE(refusal.empty());
}

// args are the command-line words; commands are the exact execute strings HandOverCommands must
// return, in order.
struct HandOverRow {
  const char* name;
  std::vector<std::string> args;
  std::vector<std::string> commands;
};

class HandOverRows : public ::testing::TestWithParam<HandOverRow> {};

TEST_P(HandOverRows, SendsOneCommandPerNameThenCursorTypeAndActivate) {
  // "/w" is the working folder that relative names are joined to, as the expected "/w/a b.txt"
  // shows. Any action other than Run fails with the parser's error text.
  ParsedCommandLine p = ParseCommandLine(GetParam().args, "/w");
  ASSERT_EQ(p.action, ParsedCommandLine::Action::Run) << p.error;
  EXPECT_EQ(HandOverCommands(p.info), GetParam().commands);
}

// Every list ends with [activate], and a bare start adds [new]. -r beats -u, and a lone cursor
// line gets column 1. -cursor without a file sends no [new]. printto is written without blanks
// after the commas, the form the parser accepts. ftp(1):/x is sent as given, not joined to /w.
INSTANTIATE_TEST_SUITE_P(
    ExecuteCommands, HandOverRows,
    ::testing::Values(
        HandOverRow{"PlainStartAsksForANewDocument", {"-e"}, {"[new]", "[activate]"}},
        HandOverRow{"TwoNamesWithBlanks",
                    {"-e", "a b.txt", "c"},
                    {R"([open("/w/a b.txt")])", R"([open("/w/c")])", "[activate]"}},
        HandOverRow{"ReadOnlyWins", {"-r", "-u", "a"}, {R"([open_read("/w/a")])", "[activate]"}},
        HandOverRow{"NoRecent", {"-u", "a"}, {R"([open_nomru("/w/a")])", "[activate]"}},
        HandOverRow{"CursorAndType",
                    {"a", "-cursor", "12", "-t", "Perl"},
                    {R"([open("/w/a")])", R"([cursor("12:1")])", R"([type("Perl")])", "[activate]"}},
        HandOverRow{"CursorWithoutFileSendsNoNew", {"-cursor", "3:2"}, {R"([cursor("3:2")])", "[activate]"}},
        HandOverRow{"Print", {"-p", "a"}, {R"([print("/w/a")])", "[activate]"}},
        HandOverRow{"PrintTo", {"-pt", "p", "d", "o", "a"}, {R"([printto("/w/a","p","d","o")])", "[activate]"}},
        HandOverRow{"DdeOnlyActivates", {"-dde"}, {"[activate]"}},
        HandOverRow{"UnregisterOnlyActivates", {"-Unregister"}, {"[activate]"}},
        HandOverRow{"RemoteNameAsGiven", {"ftp(1):/x"}, {R"([open("ftp(1):/x")])", "[activate]"}}),
    [](const ::testing::TestParamInfo<HandOverRow>& i) { return i.param.name; });

}  // namespace
}  // namespace kastrell
