// The command-line parser as a table: switches, values, names with blanks,
// quotes, brackets and bytes that are not UTF-8, remote names, mistakes.
#include "app/CommandLine.h"

#include <gtest/gtest.h>

namespace kastrell {
namespace {

using Action = ParsedCommandLine::Action;

// One parser case. Run, New and no names are the defaults, so rows that expect an error, help or a
// version need only a name, the arguments and the action.
struct Row {
  const char* name;
  std::vector<std::string> args;
  Action action = Action::Run;
  ShellCommand command = ShellCommand::New;
  std::vector<std::string> files = {};
};

// Relative names and directory values are made absolute against this directory.
const std::string kStart = "/home/u/work";

class CommandLineRows : public ::testing::TestWithParam<Row> {};

// Prints the parser's error text when the action differs. For rows other than Run only the action
// is compared.
TEST_P(CommandLineRows, GivesTheShellCommandAndNames) {
  const Row& row = GetParam();
  ParsedCommandLine p = ParseCommandLine(row.args, kStart);
  EXPECT_EQ(p.action, row.action) << p.error;
  if (row.action != Action::Run) return;
  EXPECT_EQ(p.info.shellCommand, row.command);
  EXPECT_EQ(p.info.fileNames, row.files);
}

// Each row's name becomes the suffix of its test name, so names must be unique and made only of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, CommandLineRows,
    ::testing::Values(
        Row{"Nothing", {}, Action::Run, ShellCommand::New, {}},
        Row{"RelativeNameMadeAbsolute", {"a.txt"}, Action::Run, ShellCommand::Open, {"/home/u/work/a.txt"}},
        Row{"DotsAndDoubleSlashesDroppedDotDotKept",
            {"./x//y/../z.c"},
            Action::Run,
            ShellCommand::Open,
            {"/home/u/work/x/y/../z.c"}},
        // Two names stay two names: never joined with a blank and split again.
        Row{"NamesWithBlanksStayWhole",
            {"my file.txt", "/tmp/other file"},
            Action::Run,
            ShellCommand::Open,
            {"/home/u/work/my file.txt", "/tmp/other file"}},
        Row{"QuotesAndBrackets",
            {"say \"hi\".txt", "[x](y)*?.c"},
            Action::Run,
            ShellCommand::Open,
            {"/home/u/work/say \"hi\".txt", "/home/u/work/[x](y)*?.c"}},
        Row{"NotUtf8Bytes", {"/tmp/\xff\xfe.txt"}, Action::Run, ShellCommand::Open, {"/tmp/\xff\xfe.txt"}},
        // A slash never becomes a backslash, and only '-' starts a switch.
        Row{"AbsolutePathIsNoSwitch", {"/p"}, Action::Run, ShellCommand::Open, {"/p"}},
        Row{"AbsolutePathWithAtAndColonIsLocal",
            {"/srv/me@host:x"},
            Action::Run,
            ShellCommand::Open,
            {"/srv/me@host:x"}},
        Row{"RemoteNamesKept",
            {"ftp(2):/etc/motd", "me@host:/x/y"},
            Action::Run,
            ShellCommand::Open,
            {"ftp(2):/etc/motd", "me@host:/x/y"}},
        Row{"DoubleDashEndsSwitches", {"--", "-r", "--help"}, Action::Run, ShellCommand::Open,
            {"/home/u/work/-r", "/home/u/work/--help"}},
        Row{"LoneDashIsAName", {"-"}, Action::Run, ShellCommand::Open, {"/home/u/work/-"}},
        Row{"Print", {"-p", "a"}, Action::Run, ShellCommand::Print, {"/home/u/work/a"}},
        Row{"Dde", {"-dde"}, Action::Run, ShellCommand::Dde, {}},
        Row{"Unregister", {"-Unregister"}, Action::Run, ShellCommand::Unregister, {}},
        Row{"Unregserver", {"-Unregserver"}, Action::Run, ShellCommand::Unregister, {}},
        Row{"QtOptionsLeftToQt",
            {"-platform", "offscreen", "-style=fusion", "-reverse", "a"},
            Action::Run,
            ShellCommand::Open,
            {"/home/u/work/a"}},
        Row{"Help", {"a", "--help"}, Action::Help},
        Row{"ShortHelp", {"-h"}, Action::Help},
        Row{"Version", {"--version"}, Action::Version},
        Row{"UnknownSwitch", {"-x"}, Action::Error},
        Row{"SwitchesAreCaseSensitive", {"-R"}, Action::Error},
        Row{"UnknownLongOption", {"--frobnicate"}, Action::Error},
        Row{"ValueSwitchLast", {"a", "-t"}, Action::Error},
        Row{"CursorNotANumber", {"-cursor", "abc"}, Action::Error},
        Row{"CursorTrailingJunk", {"-cursor", "3:4x"}, Action::Error}),
    [](const ::testing::TestParamInfo<Row>& i) { return i.param.name; });

// A single line that sets every flag and value switch. Relative directory values are resolved
// against kStart ("sub" becomes /home/u/work/sub). The trailing slash of -i is dropped, and the
// project name is kept as it is, not turned into a path.
TEST(CommandLine, SwitchesAndValues) {
  ParsedCommandLine p =
      ParseCommandLine({"-r", "-u", "-n", "-w", "-e", "-o", "-Embedding", "-cursor", "12:7", "-t", "-Perl", "-d",
                        "sub", "-pr", "My project", "-i", "/cfg/", "-s", "syn", "-wd", "ws", "f"},
                       kStart);
  ASSERT_EQ(p.action, Action::Run) << p.error;
  const CommandLineInfo& i = p.info;
  EXPECT_TRUE(i.readOnly && i.noRecent && i.newBlank && i.skipWorkspace && i.useRunningInstance && i.embedding);
  EXPECT_EQ(i.cursorLine, 12);
  EXPECT_EQ(i.cursorColumn, 7);
  // A value is the next argument, whatever it looks like.
  EXPECT_EQ(i.fileType, "-Perl");
  EXPECT_EQ(i.directory, "/home/u/work/sub");
  EXPECT_EQ(i.project, "My project");
  EXPECT_EQ(i.iniDirectory, "/cfg");
  EXPECT_EQ(i.syntaxDirectory, "/home/u/work/syn");
  EXPECT_EQ(i.workspaceDirectory, "/home/u/work/ws");
  EXPECT_EQ(i.fileNames, std::vector<std::string>{"/home/u/work/f"});
  EXPECT_EQ(i.shellCommand, ShellCommand::Open);
}

// -pt takes the three arguments after it as printer, driver and port. Names before and after it
// are both files to print.
TEST(CommandLine, PrintToTakesTheNextThreeNamesAsPrinterDriverPort) {
  ParsedCommandLine p = ParseCommandLine({"a.txt", "-pt", "lp0", "drv", "usb", "b.txt"}, kStart);
  ASSERT_EQ(p.action, Action::Run);
  EXPECT_EQ(p.info.shellCommand, ShellCommand::PrintTo);
  EXPECT_EQ(p.info.printerName, "lp0");
  EXPECT_EQ(p.info.driverName, "drv");
  EXPECT_EQ(p.info.portName, "usb");
  EXPECT_EQ(p.info.fileNames, (std::vector<std::string>{"/home/u/work/a.txt", "/home/u/work/b.txt"}));
}

TEST(CommandLine, CursorValues) {
  struct Case {
    const char* text;
    bool ok;
    int line, column;
  };
  for (const Case& c : {Case{"12", true, 12, 1}, Case{"12:", true, 12, 1}, Case{"3:40", true, 3, 40},
                        Case{"0:5", true, 0, 5}, Case{"7:0", true, 7, 1},
                        Case{"99999999999999:1", true, 2147483647, 1}, Case{"", false, 0, 1},
                        Case{":4", false, 0, 1}, Case{"-3", false, 0, 1}, Case{"1:2:3", false, 0, 1}}) {
    int line = 0, column = 1;
    EXPECT_EQ(ParseCursorValue(c.text, line, column), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_EQ(line, c.line) << c.text;
    EXPECT_EQ(column, c.column) << c.text;
  }
}

// The trailing blanks make each check exact. Without them "-p" would also be found inside "-pt
// PRINTER" or "-pr NAME", and "-e" inside a longer switch.
TEST(CommandLine, UsageNamesEverySwitch) {
  std::string usage = CommandLineUsage();
  for (const char* s : {"-e ", "-r ", "-u ", "-n ", "-w ", "-cursor", "-t TYPE", "-d DIR", "-pr NAME", "-i DIR",
                        "-s DIR", "-wd DIR", "-p ", "-pt PRINTER", "-dde", "-Unregister", "--help", "--version",
                        "--  "}) {
    EXPECT_NE(usage.find(s), std::string::npos) << s;
  }
}

}  // namespace
}  // namespace kastrell
