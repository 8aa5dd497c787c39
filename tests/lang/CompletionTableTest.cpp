#include "lang/CompletionTable.h"

#include <gtest/gtest.h>

#include "app/Directories.h"
#include "support/PlatformTest.h"
#include "support/TempDir.h"

namespace kastrell {
namespace {

class CompletionTableTest : public test::PlatformTest {};

std::u16string Expansion(const CompletionTable& t, std::u16string_view word) {
  const std::u16string* e = FindCompletion(t, word);
  return e ? *e : u"<none>";
}

TEST_F(CompletionTableTest, EntriesWithCrLfExpansions) {
  CompletionTable t;
  ParseCompletionBytes(t,
                       "; ignored\r\n#T=if\r\nif (^!)\r\n{\r\n}\r\n#T=for  trailing words\r\nfor (;;)\r\n"
                       "#T=\r\nno keyword\r\n#T=empty\r\n#T=last\r\nend\r\n");
  EXPECT_EQ(t.size(), 3u);
  EXPECT_EQ(Expansion(t, u"if"), u"if (^!)\r\n{\r\n}");
  EXPECT_EQ(Expansion(t, u"IF"), u"if (^!)\r\n{\r\n}");  // not case-sensitive
  EXPECT_EQ(Expansion(t, u"for"), u"for (;;)");
  EXPECT_EQ(Expansion(t, u"empty"), u"<none>");
  EXPECT_EQ(Expansion(t, u"last"), u"end");
  EXPECT_EQ(t.folded.keywords.words()[0], u"IF");  // stored upper-cased
  EXPECT_EQ(t.folded.keywords.repeated(), 0u);
}

TEST_F(CompletionTableTest, AKeywordWrittenTwiceExpandsAsItsLastEntry) {
  CompletionTable t;
  ParseCompletionBytes(t, "#T=if\r\nfirst\r\n#T=for\r\nloop\r\n#T=IF\r\nlast\r\n");
  EXPECT_EQ(t.size(), 2u);
  EXPECT_EQ(t.folded.keywords.repeated(), 1u);
  EXPECT_EQ(Expansion(t, u"if"), u"last");
  EXPECT_EQ(Expansion(t, u"for"), u"loop");
}

TEST_F(CompletionTableTest, CaseDirectiveAppliesToTheEntriesAfterIt) {
  CompletionTable t;
  ParseCompletionBytes(t, "#T=One\r\n1\r\n#case=Y\r\n#T=Two\r\n2\r\n");
  EXPECT_EQ(Expansion(t, u"Two"), u"2");
  EXPECT_EQ(Expansion(t, u"two"), u"<none>");
  EXPECT_EQ(Expansion(t, u"ONE"), u"1");  // read before CASE=y: any case
  EXPECT_EQ(Expansion(t, u"one"), u"1");
}

// A file written on Linux ends its lines with LF alone; an old Mac one with
// CR. Either way each "#" line starts an entry, and the expansion's lines
// are kept joined with CR LF.
TEST_F(CompletionTableTest, EveryLineBreakStyleSeparatesEntries) {
  struct Row {
    const char* name;
    std::string bytes;
  };
  for (const Row& r : {Row{"crlf", "#T=if\r\nif (^!)\r\n{\r\n}\r\n#T=for\r\nfor (;;)\r\n"},
                       Row{"lf", "#T=if\nif (^!)\n{\n}\n#T=for\nfor (;;)\n"},
                       Row{"cr", "#T=if\rif (^!)\r{\r}\r#T=for\rfor (;;)"},
                       Row{"mixed", "#T=if\r\nif (^!)\n{\r}\n#T=for\nfor (;;)"}}) {
    SCOPED_TRACE(r.name);
    CompletionTable t;
    ParseCompletionBytes(t, r.bytes);
    EXPECT_EQ(t.size(), 2u);
    EXPECT_EQ(Expansion(t, u"if"), u"if (^!)\r\n{\r\n}");
    EXPECT_EQ(Expansion(t, u"for"), u"for (;;)");
  }
  // A blank line before the next entry stays part of the expansion; one
  // final line break at the end of the file is dropped.
  CompletionTable t;
  ParseCompletionBytes(t, "#T=a\nx\n\n#T=b\ny\n\n");
  EXPECT_EQ(Expansion(t, u"a"), u"x\r\n");
  EXPECT_EQ(Expansion(t, u"b"), u"y\r\n");
}

// Each entry keeps the case rule in force where it was read: a file may
// switch it on and off again, and no entry becomes unreachable.
TEST_F(CompletionTableTest, SeveralCaseLinesEachRuleTheEntriesAfterThem) {
  CompletionTable t;
  ParseCompletionBytes(t,
                       "#T=One\n1\n#CASE=y\n#T=Two\n2\n#CASE=n\n#T=Three\n3\n#CASE=Y\n#T=one\nlower\n");
  struct Row {
    std::u16string_view word, expansion;
  };
  for (const Row& r : {Row{u"ONE", u"1"}, Row{u"One", u"1"}, Row{u"one", u"lower"}, Row{u"Two", u"2"},
                       Row{u"two", u"<none>"}, Row{u"three", u"3"}, Row{u"THREE", u"3"}}) {
    EXPECT_EQ(Expansion(t, r.word), r.expansion) << std::string(r.word.begin(), r.word.end());
  }
  // A key repeated under the other rule: the later entry wins where both match.
  ParseCompletionBytes(t, "#CASE=y\n#T=if\nexact\n#CASE=n\n#T=if\nfolded\n");
  EXPECT_EQ(Expansion(t, u"if"), u"folded");
  ParseCompletionBytes(t, "#T=if\nfolded\n#CASE=y\n#T=if\nexact\n");
  EXPECT_EQ(Expansion(t, u"if"), u"exact");
  EXPECT_EQ(Expansion(t, u"IF"), u"folded");
}

// UTF-8 is what Linux users write: with a BOM, or valid UTF-8 that holds a
// non-ASCII byte; other bytes are the ANSI code page (1252 in the tests).
TEST_F(CompletionTableTest, Utf8AndAnsiFiles) {
  struct Row {
    const char* name;
    std::string bytes;
    std::u16string_view word, expansion;
  };
  for (const Row& r : {Row{"utf-8", "#T=ni\n\xE4\xBD\xA0\xE5\xA5\xBD\n", u"ni", u"\u4F60\u597D"},
                       Row{"utf-8 bom", "\xEF\xBB\xBF#T=caf\xC3\xA9\ncaf\xC3\xA9!\n", u"CAF\u00C9", u"caf\u00E9!"},
                       Row{"bom, ascii", "\xEF\xBB\xBF#T=a\nb\n", u"a", u"b"},
                       Row{"ansi", "#T=caf\xE9\ncaf\xE9!\n", u"caf\u00E9", u"caf\u00E9!"}}) {
    SCOPED_TRACE(r.name);
    CompletionTable t;
    ParseCompletionBytes(t, r.bytes);
    EXPECT_EQ(Expansion(t, r.word), r.expansion);
  }
}

TEST_F(CompletionTableTest, Utf16File) {
  std::u16string text = u"#T=\u4F60\r\n\u4F60\u597D\r\n";
  std::string bytes = "\xFF\xFE";
  for (char16_t c : text) {
    bytes.push_back(char(c & 0xFF));
    bytes.push_back(char(c >> 8));
  }
  CompletionTable t;
  ParseCompletionBytes(t, bytes);
  EXPECT_EQ(Expansion(t, u"\u4F60"), u"\u4F60\u597D");
}

TEST_F(CompletionTableTest, AcquireReadsOnceAndCountsEvenWhenTheFileIsMissing) {
  test::TempDir dir;
  AppDirectories().syntax = dir.Path();
  dir.Write("c.acp", "#T=x\r\ny\r\n");
  CompletionTable t;
  AcquireCompletion(t, u"c.acp");
  AcquireCompletion(t, u"c.acp");
  EXPECT_EQ(t.refCount, 2);
  EXPECT_EQ(Expansion(t, u"x"), u"y");
  ReleaseCompletion(t);
  EXPECT_EQ(Expansion(t, u"x"), u"y");
  ReleaseCompletion(t);
  EXPECT_TRUE(t.empty());
  ReleaseCompletion(t);
  EXPECT_EQ(t.refCount, 0);

  CompletionTable missing;
  AcquireCompletion(missing, u"none.acp");
  EXPECT_EQ(missing.refCount, 1);
  EXPECT_TRUE(missing.empty());
  AppDirectories().syntax.clear();
}

TEST_F(CompletionTableTest, TheUsersCopyIsReadBeforeTheShippedOne) {
  test::TempDir dir;
  AppDirectories().syntax = dir / "users";
  AppDirectories().shippedSyntax = dir / "shipped";
  hp.files.MakeDirectories(dir / "shipped");
  dir.Write("shipped/c.acp", "#T=x\r\nshipped\r\n");
  CompletionTable t;
  ASSERT_TRUE(ReadCompletionFile(t, u"c.acp"));
  EXPECT_EQ(Expansion(t, u"x"), u"shipped");
  test::WriteBytes(SyntaxFileToWrite("c.acp"), "#T=x\r\nmine\r\n");
  ASSERT_TRUE(ReadCompletionFile(t, u"c.acp"));
  EXPECT_EQ(Expansion(t, u"x"), u"mine");
  EXPECT_EQ(test::ReadBytes(dir / "shipped/c.acp"), "#T=x\r\nshipped\r\n");
  AppDirectories().syntax.clear();
  AppDirectories().shippedSyntax.clear();
}

}  // namespace
}  // namespace kastrell
