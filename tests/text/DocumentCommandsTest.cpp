// The whole-document commands on small fixtures: statistics, sum, the header
// switch, delete to the trash, properties and send by mail.
#include "text/DocumentCommands.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include "platform/StringIds.h"
#include "platform/Strings.h"

#include "platform/PlatformInteraction.h"
#include "platform/Trash.h"
#include "platform/posix/FreedesktopTrash.h"
#include "platform/posix/IcuCodePages.h"
#include "support/PlatformTest.h"
#include "support/StandInProgram.h"
#include "text/DocumentTestSupport.h"
#include "text/TextBufferTestUtil.h"

namespace kastrell {
namespace {

using test::TempDir;

// Each test gets its own temporary folder and an environment whose hooks record what the commands
// report, such as removed recent entries. A code-page table with 1252 as its system code page is
// installed in the platform.
class DocumentCommandsTest : public test::PlatformTest {
 protected:
  DocumentCommandsTest() {
    hp.platform.codePages = &icu;
    env.hooks = &hooks;
  }
  void SetText(CMyEditDoc& d, std::u16string_view text) { d.Edits().InsertText({0, 0}, text, kUndoNone); }

  IcuCodePages icu{1252};
  TempDir dir;
  test::RecordingHooks hooks;
  DocumentEnvironment env;
};

TEST_F(DocumentCommandsTest, Statistics) {
  struct Case {
    const char* name;
    std::u16string text;
    LineStyle style;
    std::u16string delimiters;
    TextStatistics expected;
  } cases[] = {
      {"ab cd without delimiters", u"ab cd", LineStyle::Pc, u"", {5, 5, 2, 1}},
      {"delimiters split words", u"a,b.c", LineStyle::Pc, u",.", {5, 5, 3, 1}},
      {"PC separators count two units", u"one\r\ntwo\r\n", LineStyle::Pc, u"", {10, 10, 2, 3}},
      {"UNIX separators count one", u"one\r\ntwo", LineStyle::Unix, u"", {7, 7, 2, 2}},
      {"units above U+00FF are word units", u"\u4E2D,\u6587", LineStyle::Pc, u",", {3, 3, 2, 1}},
  };
  // Each case starts from an empty document, and its line style sets what a line break adds: two
  // units for PC, one for UNIX. Traced: "one\r\ntwo" under UNIX is 3 + 1 + 3 = 7 units on 2 lines.
  // "one\r\ntwo\r\n" under PC is 3 + 2 + 3 + 2 = 10 units, with a third, empty line.
  for (const Case& c : cases) {
    CMyEditDoc d;
    d.lineStyle = c.style;
    SetText(d, c.text);
    TextStatistics s = DocumentStatistics(d, {0, 0}, {0, 0}, c.delimiters);
    EXPECT_EQ(s.units, c.expected.units) << c.name;
    EXPECT_EQ(s.ansiBytes, c.expected.ansiBytes) << c.name;
    EXPECT_EQ(s.words, c.expected.words) << c.name;
    EXPECT_EQ(s.lines, c.expected.lines) << c.name;
  }
  CMyEditDoc d;
  SetText(d, u"alpha beta\r\ngamma\r\ndelta");
  TextStatistics sel = DocumentStatistics(d, {1, 2}, {0, 6}, u"");  // reversed ends
  EXPECT_EQ(sel.units, 4 + 2 + 2);
  EXPECT_EQ(sel.words, 2);
  EXPECT_EQ(sel.lines, 2);

  // A wrapped document whose type hard-breaks on save counts its wrap points
  // as separators, as the saved file will have them.
  CMyEditDoc wrapped;
  SetText(wrapped, u"abcdefg\r\nhi");
  // Rows three units wide split the first line into three rows, yet without the hard-break type
  // value the count is still 7 + 2 + 2 = 11 units.
  test::WrapRows(wrapped.Buffer(), 3);  // abc|def|g, hi
  EXPECT_EQ(DocumentStatistics(wrapped, {0, 0}, {0, 0}, u"").units, 7 + 2 + 2);
  wrapped.typeValues.hardBreak = true;
  TextStatistics hard = DocumentStatistics(wrapped, {0, 0}, {0, 0}, u"");
  // With hardBreak each wrap point adds a PC break: abc (3) + 2 + def (3) + 2 + g (1) + the real
  // break (2) + hi (2) = 15 units, while the document still has 2 lines.
  EXPECT_EQ(hard.units, 3 + 2 + 3 + 2 + 1 + 2 + 2);
  EXPECT_EQ(hard.words, 4) << "abc, def, g, hi: a wrap point splits a word, as in the saved file";
  EXPECT_EQ(hard.lines, 2);
  EXPECT_EQ(WithThousands(1234567), "1,234,567");
  EXPECT_EQ(WithThousands(999), "999");
  // ShowStatistics takes units, ANSI bytes, words and lines in that order, and the box, answered
  // Ok, must show the grouped form "1,000".
  hp.boxes.Expect(ExpectedBox{ids::kStatistics, Answer::Ok, false, {}, {}, "1,000"});
  ShowStatistics(UserInteraction(), {1000000, 2, 1000, 4});
}

TEST_F(DocumentCommandsTest, Sum) {
  // A comma between digits is skipped and a dot starts a fraction even after a letter: 15 + (-2) +
  // 0.5 = 13.5.
  EXPECT_DOUBLE_EQ(SumOfNumbers(u"a 1,5 -2 x.5"), 13.5);
  EXPECT_DOUBLE_EQ(SumOfNumbers(u"10\r\n20\r\n-5"), 25);
  EXPECT_DOUBLE_EQ(SumOfNumbers(u"no numbers . , here"), 0);
  // A run of 50 digits is dropped whole, leaving only 7. Forty-nine zeros still count, as one
  // number worth 0.
  EXPECT_DOUBLE_EQ(SumOfNumbers(std::u16string(50, u'1') + u" 7"), 7) << "runs of 50 units are skipped";
  EXPECT_DOUBLE_EQ(SumOfNumbers(std::u16string(49, u'0') + u" 7"), 7);
  EXPECT_EQ(FormatSum(13.5), "13.5");
  EXPECT_EQ(FormatSum(25), "25");
  EXPECT_EQ(FormatSum(-0.25), "-0.25");
  EXPECT_EQ(FormatSum(0), "0");
}

TEST_F(DocumentCommandsTest, OpenHeaderPartners) {
  for (const char* f : {"a.h", "a.cpp", "b.hpp", "b.c", "b.cpp", "c.cpp", "c.hpp", "W.xaml", "W.xaml.cs", "n.txt",
                        "Makefile"})
    dir.Write(f, "");
  // b.hpp finds b.c although b.cpp also exists, so the table fixes the order in which partner
  // names are tried. n.txt and Makefile have no partner.
  struct Case {
    const char* from;
    const char* to;  // "" when nothing is found
  } cases[] = {
      {"a.h", "a.cpp"}, {"b.hpp", "b.c"}, {"a.cpp", "a.h"}, {"c.cpp", "c.hpp"}, {"W.xaml", "W.xaml.cs"},
      {"W.xaml.cs", "W.xaml"}, {"n.txt", ""}, {"Makefile", ""},
  };
  for (const Case& c : cases) {
    std::optional<std::string> got = FindHeaderPartner(dir.File(c.from));
    EXPECT_EQ(got.value_or(""), *c.to ? dir.File(c.to) : "") << c.from;
  }
  CMyEditDoc d;
  d.SetPathName(dir.File("n.txt"));
  // n.txt has no partner, so the command shows a stop box with only Ok and reports failure.
  hp.boxes.Expect(ExpectedBox{ids::kHeaderNotFound, Answer::Ok, false, Buttons::Ok, Icon::Stop, {}});
  EXPECT_FALSE(OpenHeaderCommand(UserInteraction(), d));
}

TEST_F(DocumentCommandsTest, DeleteToTheTrash) {
  FreedesktopTrash trash(dir.File("Trash"));
  CMyEditDoc untitled;
  hp.boxes.Expect(ids::kNoFileName, Answer::Ok);
  EXPECT_FALSE(DeleteFileCommand(untitled, env, trash, false));

  std::string p = dir.Write("gone.txt", "text");
  CMyEditDoc d;
  ASSERT_TRUE(d.OnOpenDocument(p, env));
  SetText(d, u"edit ");
  hp.boxes.Expect(ids::kDeleteFileQuestion, Answer::No);
  EXPECT_FALSE(DeleteFileCommand(d, env, trash, false));
  EXPECT_EQ(test::ReadBytes(p), "text");

  // The question shows Yes and No and names the path. Answered Yes, the file moves into the
  // trash's files folder and leaves the recent list, and the document is marked unmodified.
  hp.boxes.Expect(ExpectedBox{ids::kDeleteFileQuestion, Answer::Yes, false, Buttons::YesNo, std::nullopt, p});
  EXPECT_TRUE(DeleteFileCommand(d, env, trash, false));
  EXPECT_EQ(test::ReadBytes(p), "<missing>");
  EXPECT_EQ(test::ReadBytes(dir.File("Trash/files/gone.txt")), "text");
  EXPECT_EQ(hooks.removedRecent, std::vector<std::string>{p});
  EXPECT_FALSE(d.IsModified()) << "the caller closes it without a question";

  // A trash that cannot be written: a clear message, and the file stays.
  std::string q = dir.Write("stays.txt", "safe");
  // A plain file named BadTrash stands where the trash folder would be, so nothing can be put into
  // it.
  dir.Write("BadTrash", "");
  FreedesktopTrash bad(dir.File("BadTrash"));
  CMyEditDoc e;
  ASSERT_TRUE(e.OnOpenDocument(q, env));
  hp.boxes.Expect(ids::kDeleteFileQuestion, Answer::Yes);
  hp.boxes.Expect(ExpectedBox{ids::kTrashFailed, Answer::Ok, false, Buttons::Ok, Icon::Stop, q});
  EXPECT_FALSE(DeleteFileCommand(e, env, bad, false));
  EXPECT_EQ(test::ReadBytes(q), "safe");

  // Shift: deleted for good, after the question.
  hp.boxes.Expect(ids::kDeleteFileQuestion, Answer::Yes);
  // The unwritable trash is passed again, yet the delete succeeds: with the last argument true the
  // file is removed without the trash.
  EXPECT_TRUE(DeleteFileCommand(e, env, bad, true));
  EXPECT_EQ(test::ReadBytes(q), "<missing>");
}

TEST_F(DocumentCommandsTest, PropertiesOfLocalFilesOnly) {
  std::string p = dir.Write("p.txt", "12345");
  CMyEditDoc d;
  d.SetPathName(p);
  std::optional<FileProperties> props = PropertiesCommand(d, env);
  ASSERT_TRUE(props);
  EXPECT_EQ(props->name, "p.txt");
  EXPECT_EQ(props->folder, dir.Path());
  EXPECT_EQ(props->info.size, 5u);
  CMyEditDoc missing;
  missing.SetPathName(dir.File("none.txt"));
  // A path that does not exist is not taken as a local file: a message is shown and no properties
  // are returned.
  hp.boxes.Expect(ids::kNotLocalFile, Answer::Ok);
  EXPECT_FALSE(PropertiesCommand(missing, env));
}

TEST_F(DocumentCommandsTest, PropertyRowsOfFileAndFolder) {
  std::string p = dir.Write("p.txt", "12345");
  ASSERT_EQ(::chmod(p.c_str(), 0640), 0);
  std::optional<FileProperties> file = PathProperties(p, env.interaction);
  ASSERT_TRUE(file);
  const std::vector<PropertyRow> rows = PropertyRows(*file);
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows[0], (PropertyRow{ids::kPropertiesName, "p.txt"}));
  EXPECT_EQ(rows[1], (PropertyRow{ids::kPropertiesFolder, dir.Path()}));
  EXPECT_EQ(rows[2], (PropertyRow{ids::kPropertiesType, std::string(LoadString(ids::kPropertiesKindFile))}));
  EXPECT_EQ(rows[3], (PropertyRow{ids::kPropertiesSize, FormatString(LoadString(ids::kPropertiesBytes), {"5"})}));
  EXPECT_EQ(rows[4].label, ids::kPropertiesModified);
  EXPECT_EQ(rows[4].value.size(), 19u);  // "YYYY-MM-DD hh:mm:ss"
  EXPECT_EQ(rows[5], (PropertyRow{ids::kPropertiesPermissions, "rw-r-----"}));
  // A folder has no size row.
  std::optional<FileProperties> folder = PathProperties(dir.Path(), env.interaction);
  ASSERT_TRUE(folder);
  const std::vector<PropertyRow> folderRows = PropertyRows(*folder);
  ASSERT_EQ(folderRows.size(), 5u);
  EXPECT_EQ(folderRows[2].value, std::string(LoadString(ids::kPropertiesKindFolder)));
  hp.boxes.Expect(ids::kNotLocalFile, Answer::Ok);
  EXPECT_FALSE(PathProperties(dir.File("gone"), env.interaction));
}

TEST(PermissionText, BitsAndSpecialBits) {
  // Set-user and set-group bits show as s over an execute bit and S without one, and the sticky
  // bit shows as t or T. In 0100644 the file-type bits above the nine permission bits and three
  // special bits are ignored.
  const std::pair<std::uint32_t, const char*> rows[] = {
      {0755, "rwxr-xr-x"}, {0, "---------"}, {04755, "rwsr-xr-x"}, {04644, "rwSr--r--"},
      {02750, "rwxr-s---"}, {01777, "rwxrwxrwt"}, {01666, "rw-rw-rwT"}, {0100644, "rw-r--r--"}};
  for (const auto& [mode, text] : rows) EXPECT_EQ(PermissionText(mode), text) << std::oct << mode;
}

// xdg-email is a stand-in first on PATH that notes its arguments and waits
// until the test lets it end.
TEST_F(DocumentCommandsTest, SendByMailStartsXdgEmailWithoutAShellAndDoesNotWaitForIt) {
  TempDir mail;
  test::WriteWaitingStandIn(mail, "xdg-email");
  auto path = std::make_unique<test::ScopedPath>(mail / "bin" + ":" + (::getenv("PATH") ? ::getenv("PATH") : ""));
  // Each send: the command has returned while the stand-in still waits; once
  // let go, it is collected. Then the arguments it was given.
  auto sent = [&](const CMyEditDoc& d) {
    EXPECT_TRUE(SendByMailCommand(UserInteraction(), d, hp.processes, dir.Path()));
    EXPECT_TRUE(hp.loop.RunUntil([&] { return test::StandInPid(mail, "xdg-email") != 0; }));
    const pid_t pid = test::StandInPid(mail, "xdg-email");
    std::vector<std::string> args = test::StandInArguments(mail, "xdg-email");
    test::ReleaseStandIn(mail, "xdg-email");
    EXPECT_TRUE(hp.loop.RunUntil([&] { return test::StateOf(pid) == test::ProcessState::Gone; }));
    test::ForgetStandInRun(mail, "xdg-email");
    return args;
  };

  CMyEditDoc d;
  SetText(d, u"Hi \"you\"; rm -rf $HOME\r\n\u4E2D");
  // Quotes, a semicolon and $HOME reach xdg-email unchanged inside one argument, so no shell reads
  // them. CR LF is kept, and U+4E2D arrives as its three UTF-8 bytes.
  EXPECT_EQ(sent(d), (std::vector<std::string>{"--body", "Hi \"you\"; rm -rf $HOME\r\n\xE4\xB8\xAD"}));

  CMyEditDoc big;
  // A text of exactly kMailBodyLimit units is already too long for a body, so it goes as an
  // attached file holding the text's bytes.
  SetText(big, std::u16string(kMailBodyLimit, u'x'));
  const std::vector<std::string> args = sent(big);
  ASSERT_EQ(args.size(), 2u);
  EXPECT_EQ(args[0], "--attach");
  EXPECT_EQ(TempDir::Read(args[1]).size(), kMailBodyLimit);
  ASSERT_EQ(MailAttachments().size(), 1u);
  DeleteMailAttachments();
  EXPECT_EQ(test::ReadBytes(args[1]), "<missing>");

  // A PATH without xdg-email. The stand-in's PATH goes first: replacing it in
  // one step would put the original PATH back after setting the new one.
  path.reset();
  path = std::make_unique<test::ScopedPath>(dir.Path());
  hp.boxes.Expect(ids::kMailNotSent, Answer::Ok);
  EXPECT_FALSE(SendByMailCommand(UserInteraction(), d, hp.processes, dir.Path()));
}

}  // namespace
}  // namespace kastrell
