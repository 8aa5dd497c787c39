/*
 * Tests the syntax-file parser and the queries on the definition it fills. ParseSyntaxBytes turns
 * raw file bytes into a SyntaxDef, and each parse test then checks directive values, keyword
 * groups, delimiters and lookups on the result, in ANSI, UTF-8 and UTF-16 with LF or CR LF breaks.
 * The file tests instead go through AcquireSyntax and ReleaseSyntax, which resolve a path against
 * AppDirectories() and count users in refCount. SyntaxFileTest points the syntax directory at a
 * fresh temporary directory for each test and clears both syntax directories afterwards, so no
 * path carries into the next test.
 */
#include "lang/SyntaxDef.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <functional>

#include "app/Directories.h"
#include "lang/DescriptionFile.h"
#include "lang/ScanSyntax.h"
#include "platform/Utf.h"
#include "support/PlatformTest.h"
#include "support/TempDir.h"
#include "text/CharTables.h"

namespace kastrell {
namespace {

using namespace std::string_literals;

// UTF-16 LE file bytes with the FF FE mark.
std::string Utf16File(std::u16string_view text) {
  // The mark comes first; each code unit then goes low byte first, so u'A', 0x0041, becomes the
  // bytes 41 00.
  std::string out = "\xFF\xFE";
  for (char16_t c : text) {
    out.push_back(char(c & 0xFF));
    out.push_back(char(c >> 8));
  }
  return out;
}

// Replaces each LF with br, so one text can be fed with LF or with CR LF line ends and must parse
// the same.
std::string WithBreaks(std::string_view text, std::string_view br) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += br;
    else out.push_back(c);
  }
  return out;
}

// The checks compare this list with the order the words have in the file.
std::vector<std::u16string> Words(const SyntaxDef& d, int g) { return d.keywords[g].words(); }

// Every directive once, in a file that exercises the value rules.
constexpr std::string_view kEveryDirective =
    "; a syntax file for tests\n"
    "#DELIMITER=,(\n"
    "#QUOTATION1=\"\n"
    "#QUOTATION2='\n"
    "#LINECOMMENT=// \n"
    "#LINECOMMENT2=^!REM\n"
    "#COMMENTON=/*\n"
    "#COMMENTOFF=*/\n"
    "#COMMENTON2={-\n"
    "#COMMENTOFF2=-}\n"
    "#ESCAPE=\\\n"
    "#CASE=y\n"
    "#AUTOCASE=Yes\n"
    "#PREFIX1=$\n"
    "#PREFIX10=@\n"
    "#SUFFIX2=:\n"
    "#CONTINUE_QUOTE=y\n"
    "#HTML_EMBEDDED=n\n"
    "#SKIP_QUOTE=y\n"
    "#AUTOCOMPLETE_QUOTE=y\n"
    "#SCRIPT_BEGIN=<?php\n"
    "#SCRIPT_END=?>\n"
    "#SPECIAL_STX=Perl\n"
    "#NUMBER_PATTERN=CPP\n"
    "#HEREDOC=<<EOT\n"
    "#keyword=Statements\n"
    "if\n"
    "while ; loop\n"
    "^#include\n"
    ";x\n"
    "  else\n"
    "\n"
    "#KEYWORD\n"
    "int\tcomment after a tab\n"
    "Int\n";

void CheckEveryDirective(const SyntaxDef& d, const std::string& name) {
  SCOPED_TRACE(name);
  // A bare #KEYWORD opens a group with an empty name, which is why the second name is empty.
  EXPECT_EQ(d.groupCount, 2);
  EXPECT_EQ(d.groupNames[0], u"Statements");
  EXPECT_EQ(d.groupNames[1], u"");
  // The word rules: the rest of a line after the word is dropped ("while ; loop", "int" then a
  // tab), a leading ^ is stripped, and a line starting with ';' or a blank, or an empty line, adds
  // no word.
  EXPECT_EQ(Words(d, 0), (std::vector<std::u16string>{u"if", u"while", u"#include"}));
  EXPECT_EQ(Words(d, 1), (std::vector<std::u16string>{u"int", u"Int"}));
  EXPECT_EQ(d.quote[0], u'"');
  EXPECT_EQ(d.quote[1], u'\'');
  EXPECT_EQ(d.lineComment[0], u"// ");  // the trailing blank belongs to the value
  // The ^! before REM is stripped from the value and recorded as the line-start bit instead.
  EXPECT_EQ(d.lineComment[1], u"REM");
  EXPECT_EQ(d.lineStartOnly, kLineComment2AtLineStart);
  EXPECT_EQ(d.commentOn[0], u"/*");
  EXPECT_EQ(d.commentOff[0], u"*/");
  EXPECT_EQ(d.commentOn[1], u"{-");
  EXPECT_EQ(d.commentOff[1], u"-}");
  EXPECT_EQ(d.escape, u'\\');
  EXPECT_TRUE(d.caseSensitive);
  EXPECT_TRUE(d.autoCase);
  EXPECT_EQ(d.prefix[0], u'$');
  EXPECT_EQ(d.prefix[9], u'@');
  EXPECT_EQ(d.suffix[1], u':');
  EXPECT_TRUE(d.continueQuote);
  EXPECT_FALSE(d.htmlEmbedded);
  EXPECT_TRUE(d.skipQuote);
  EXPECT_TRUE(d.completeInQuotes);
  EXPECT_EQ(d.scriptBegin, u"<?php");
  EXPECT_EQ(d.scriptEnd, u"?>");
  EXPECT_EQ(d.specialMode, kSpecialPerl);
  EXPECT_EQ(d.numberPattern, kNumberPatternCpp);
  EXPECT_EQ(d.heredoc, u"<<EOT");
  // ",(" then prefix and suffix 1..10 in turn, quotes, comment and heredoc starts, escape;
  // R of REM is a letter, "<" of the heredoc is new, "/" comes once.
  ASSERT_TRUE(d.delimiters);
  EXPECT_EQ(*d.delimiters, u",($:@\"'/{<\\");
  const std::u16string* spelling = nullptr;
  // The spelling pointer is set to the stored spelling; with CASE=y "Int" matches only the word
  // written that way.
  EXPECT_EQ(d.FindKeyword(u"Int", &spelling), 1);
  EXPECT_EQ(*spelling, u"Int");
  EXPECT_EQ(d.FindKeyword(u"If"), -1);  // CASE=y
  // The ignoring-case lookup finds "while" in group 0 even though CASE=y.
  EXPECT_EQ(d.FindKeywordIgnoringCase(u"WHILE", &spelling), 0);
  EXPECT_EQ(*spelling, u"while");
}

class SyntaxParseTest : public test::PlatformTest {};

TEST_F(SyntaxParseTest, EveryDirectiveInEachEncodingAndLineStyle) {
  // Both encodings and both line styles must give the very same definition.
  for (std::string_view br : {"\n", "\r\n"}) {
    std::string ansi = WithBreaks(kEveryDirective, br);
    std::string label = br.size() == 2 ? "CR LF" : "LF";
    SyntaxDef a;
    ParseSyntaxBytes(a, ansi);
    CheckEveryDirective(a, "ANSI " + label);
    SyntaxDef u;
    // The directive text is ASCII only, so converting it to UTF-16 keeps every character and the
    // same checks apply.
    ParseSyntaxBytes(u, Utf16File(Utf8ToUtf16(ansi)));
    CheckEveryDirective(u, "UTF-16 " + label);
  }
}

TEST_F(SyntaxParseTest, AnsiBytesUseTheCodePageAndUtf16KeepsWideUnits) {
  SyntaxDef a;
  ParseSyntaxBytes(a, "#KEYWORD=Caf\xE9\nna\xEFve\n");  // the fake ANSI page is Latin-1
  EXPECT_EQ(a.groupNames[0], u"Caf\u00E9");
  EXPECT_EQ(Words(a, 0), std::vector<std::u16string>{u"na\u00EFve"});
  SyntaxDef u;
  // UTF-16 with CR LF breaks; the wide units reach the group name and words unchanged.
  ParseSyntaxBytes(u, Utf16File(u"#KEYWORD=\u5173\u952E\u5B57\r\n\u5982\u679C\r\n"));
  EXPECT_EQ(u.groupNames[0], u"\u5173\u952E\u5B57");
  EXPECT_EQ(u.FindKeyword(u"\u5982\u679C"), 0);
  // A UTF-8 mark is dropped and the text read as UTF-8, so the first line
  // stays a directive; valid UTF-8 without the mark is UTF-8 too.
  SyntaxDef bom;
  ParseSyntaxBytes(bom, "\xEF\xBB\xBF#KEYWORD\nx\n#QUOTATION1=\"\n");
  EXPECT_EQ(bom.groupCount, 1);
  EXPECT_EQ(bom.quote[0], u'"');
  SyntaxDef utf8;
  ParseSyntaxBytes(utf8, "#KEYWORD=Caf\xC3\xA9\n\xE5\xA6\x82\xE6\x9E\x9C\n");
  EXPECT_EQ(utf8.groupNames[0], u"Caf\u00E9");
  EXPECT_EQ(utf8.FindKeyword(u"\u5982\u679C"), 0);
}

// One parse input, a name for the failure trace, and a check run on the parsed definition.
struct DirectiveCase {
  const char* name;
  std::string text;
  // Checked on the result.
  std::function<void(const SyntaxDef&)> check;
};

TEST_F(SyntaxParseTest, DirectiveRules) {
  const std::vector<DirectiveCase> cases = {
      {"quotation without digit ignored", "#QUOTATION=\"\n", [](auto& d) { EXPECT_EQ(d.quote[0], 0); }},
      {"quotation3 ignored", "#QUOTATION3=\"\n", [](auto& d) { EXPECT_EQ(d.quote, (std::array<char16_t, 2>{})); }},
      {"prefix11 and bare prefix ignored", "#PREFIX11=$\n#PREFIX=$\n#PREFIX0=$\n",
       [](auto& d) { EXPECT_EQ(d.FindPrefixGroup(u'$'), -1); }},
      {"prefix10", "#PREFIX10=$\n", [](auto& d) { EXPECT_EQ(d.FindPrefixGroup(u'$'), 9); }},
      {"prefix with trailing letters ignored", "#PREFIX1X=$\n", [](auto& d) { EXPECT_EQ(d.prefix[0], 0); }},
      {"only the first character counts", "#ESCAPE=\\\\x\n", [](auto& d) { EXPECT_EQ(d.escape, u'\\'); }},
      {"empty value ignored", "#LINECOMMENT=//\n#LINECOMMENT=\n",
       [](auto& d) { EXPECT_EQ(d.lineComment[0], u"//"); }},
      {"later line overrides", "#CASE=y\n#CASE=no\n", [](auto& d) { EXPECT_FALSE(d.caseSensitive); }},
      {"keys ignore case", "#linecomment1=#\n#Comment_Not_A_Key=y\n",
       [](auto& d) { EXPECT_EQ(d.lineComment[0], u"#"); }},
      {"no key matches by a character at a fixed position", "#LINECOMMENTX2=--\n#COMMENTONE2=(*\n",
       [](auto& d) {
         EXPECT_EQ(d.lineComment[1], u"");
         EXPECT_EQ(d.commentOn[1], u"");
       }},
      {"numbered comment markers", "#LINECOMMENT2=--\n#COMMENTON1=(*\n#COMMENTOFF2=*)\n",
       [](auto& d) {
         // The digit picks the slot counting from 1: COMMENTON1 fills commentOn[0], while
         // LINECOMMENT2 and COMMENTOFF2 fill index 1.
         EXPECT_EQ(d.lineComment[1], u"--");
         EXPECT_EQ(d.commentOn[0], u"(*");
         EXPECT_EQ(d.commentOff[1], u"*)");
       }},
      {"a lone ^! is no marker", "#LINECOMMENT=^!\n", [](auto& d) {
         // Stripping ^! leaves nothing, so the value counts as empty: no marker and no line-start
         // bit.
         EXPECT_EQ(d.lineComment[0], u"");
         EXPECT_EQ(d.lineStartOnly, 0);
       }},
      {"heredoc of only < ignored", "#HEREDOC=<<<\n", [](auto& d) { EXPECT_EQ(d.heredoc, u""); }},
      {"unknown special mode keeps the mode", "#SPECIAL_STX=cpp\n#SPECIAL_STX=lisp\n",
       [](auto& d) { EXPECT_EQ(d.specialMode, kSpecialCpp); }},
      {"number pattern other than cpp", "#NUMBER_PATTERN=java\n", [](auto& d) { EXPECT_EQ(d.numberPattern, 0); }},
      {"script markers default", "#KEYWORD\nx\n", [](auto& d) {
         EXPECT_EQ(d.scriptBegin, u"<%");
         EXPECT_EQ(d.scriptEnd, u"%>");
       }},
      {"letters are not appended to the delimiters", "#DELIMITER=,\n#LINECOMMENT=REM\n#QUOTATION1=q\n",
       [](auto& d) { EXPECT_EQ(*d.delimiters, u","); }},
      {"escape is appended even when a letter", "#DELIMITER=,\n#ESCAPE=e\n",
       [](auto& d) { EXPECT_EQ(*d.delimiters, u",e"); }},
      {"script begin appended for html mode only", "#DELIMITER=,\n#SPECIAL_STX=html\n#SCRIPT_BEGIN=<?\n",
       [](auto& d) { EXPECT_EQ(*d.delimiters, u",<"); }},
      {"no delimiter line: default set, nothing appended", "#COMMENTON=/*\n#ESCAPE=~\n", [](auto& d) {
         // Without #DELIMITER the pointer stays empty and IsDelimiter uses the default set, where
         // '(' gives 2 and the escape '~' gives 0.
         EXPECT_FALSE(d.delimiters);
         EXPECT_EQ(d.IsDelimiter(u'~'), 0);
         EXPECT_EQ(d.IsDelimiter(u'('), 2);
       }},
      {"a very long key is skipped, the next line is read", "#" + std::string(5000, 'Q') + "=y\n#CASE=y\n",
       [](auto& d) { EXPECT_TRUE(d.caseSensitive); }},
      {"text ends at the first NUL", "#QUOTATION1=\"\n\0#QUOTATION2='\n"s, [](auto& d) {
         // The parse stops at the NUL, so the second quote is never read and stays 0.
         EXPECT_EQ(d.quote[0], u'"');
         EXPECT_EQ(d.quote[1], 0);
       }},
  };
  for (const DirectiveCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh definition per case, so values left by one case cannot satisfy a later check.
    SyntaxDef d;
    ParseSyntaxBytes(d, c.text);
    c.check(d);
  }
}

TEST_F(SyntaxParseTest, KeywordGroups) {
  std::string text;
  // Eleven groups G1 to G11, group N holding the single word wN.
  for (int g = 1; g <= 11; ++g) text += "#KEYWORD=G" + std::to_string(g) + "\nw" + std::to_string(g) + "\n";
  SyntaxDef d;
  ParseSyntaxBytes(d, text);
  // Only ten groups are kept, so G10 sits at index 9.
  EXPECT_EQ(d.groupCount, 10);
  EXPECT_EQ(d.groupNames[9], u"G10");
  EXPECT_EQ(d.FindKeyword(u"w10"), 9);
  EXPECT_EQ(d.FindKeyword(u"w11"), -1);  // the eleventh group is ignored entirely
  // The third argument limits the search to that one group: w3 is in index 2, so 2 finds it and 1
  // does not, though a search starting at 1 would have reached group 2.
  EXPECT_EQ(d.FindKeyword(u"w3", nullptr, 2), 2);
  EXPECT_EQ(d.FindKeyword(u"w3", nullptr, 1), -1);
  EXPECT_EQ(d.FindKeyword(u"W3"), 2);  // case-insensitive without CASE

  // Many words: every one is found.
  std::string many = "#KEYWORD\n";
  for (int i = 0; i < 1001; ++i) many += "kw" + std::to_string(i) + "\n";
  SyntaxDef m;
  ParseSyntaxBytes(m, many);
  EXPECT_EQ(m.keywords[0].size(), 1001u);
  // The lookup is asked in upper case; without CASE every one of the 1001 words must still be
  // found.
  for (int i = 0; i < 1001; ++i) ASSERT_EQ(m.FindKeyword(Utf8ToUtf16("KW" + std::to_string(i))), 0) << i;
  // Neither a prefix of the stored words nor a longer word built from one is found.
  EXPECT_EQ(m.FindKeyword(u"kw"), -1);
  EXPECT_EQ(m.FindKeyword(u"kw10011"), -1);

  // An empty list still counts as a group.
  SyntaxDef e;
  // Group A has no words, yet B still takes index 1.
  ParseSyntaxBytes(e, "#KEYWORD=A\n#KEYWORD=B\nb\n");
  EXPECT_EQ(e.groupCount, 2);
  EXPECT_EQ(e.FindKeyword(u"b"), 1);
}

// A word repeated 400,000 times is stored once, and looking up any word walks
// a few index slots, in the syntax's tables and in the scanner's index; the
// first group that holds a word still wins.
TEST_F(SyntaxParseTest, RepeatedKeywordsCostNothingToLookUp) {
  std::string text = "#KEYWORD=Types\n";
  for (int i = 0; i < 400000; ++i) text += "int\n";
  // "char" and "Int" follow the repeats in group 0; group 1 repeats "int" and adds "long".
  text += "char\nInt\n#KEYWORD=Again\nint\nlong\n";
  for (const char* cs : {"", "#CASE=y\n"}) {
    SCOPED_TRACE(*cs ? "case-sensitive" : "ignoring case");
    SyntaxDef d;
    ParseSyntaxBytes(d, cs + text);
    // Three spellings are kept in both modes: int, char and Int; the other 399,999 copies of int
    // only raise the repeat count.
    EXPECT_EQ(d.keywords[0].size(), 3u);
    EXPECT_EQ(d.keywords[0].repeated(), 399999u);
    EXPECT_EQ(d.FindKeyword(u"int"), 0);
    EXPECT_EQ(d.FindKeyword(u"int", nullptr, 1), 1);
    EXPECT_EQ(d.FindKeyword(u"long"), 1);
    // With CASE=y no "INT" was written, so the lookup fails; ignoring case it finds group 0.
    EXPECT_EQ(d.FindKeyword(u"INT"), d.caseSensitive ? -1 : 0);
    // One user, as AcquireSyntax leaves a definition after a single acquire.
    d.refCount = 1;
    ScanSyntax scan;
    scan.Build(&d, false);
    // The indexes hold five distinct entries at most (int, char, Int, and int,
    // long of the second group), so a lookup walks at most six slots whatever
    // the per-process hash seed; before, it walked the 400,000 repeats.
    for (std::u16string_view w : {u"int", u"INT", u"long", u"inx", u"char", u"x"}) {
      std::size_t walked = 0;
      // A group of -1 searches every group; walked counts the index slots probed.
      const int group = scan.FindKeyword(w.data(), std::int32_t(w.size()), -1, &walked);
      EXPECT_EQ(group, d.FindKeyword(w)) << Utf16ToUtf8(w);
      EXPECT_LE(walked, 6u) << Utf16ToUtf8(w);
      for (bool caseSensitive : {false, true}) {
        walked = 0;
        // The same bound must hold when the group's own table is searched directly, in either case
        // mode.
        d.keywords[0].Find(w, caseSensitive, &walked);
        EXPECT_LE(walked, 6u) << Utf16ToUtf8(w);
      }
    }
    // Restricted to group 1, "int" is found there; "long" lives only in group 1, so group 0 misses
    // it.
    EXPECT_EQ(scan.FindKeyword(u"int", 3, 1), 1);
    EXPECT_EQ(scan.FindKeyword(u"long", 4, 0), -1);
  }
}

// Spellings that differ only in case are one word to a case-insensitive
// lookup, which finds the spelling written last; 65,536 of them cost no more
// than one.
TEST_F(SyntaxParseTest, SpellingsOfOneWordIgnoringCase) {
  std::string text = "#KEYWORD\nWhile\nWHILE\nwhile\nWHILE\n#KEYWORD\n";
  for (unsigned bits = 0; bits < 65536; ++bits) {
    std::string w = "abcdefghijklmnop";
    for (int i = 0; i < 16; ++i)
      if (bits >> i & 1) w[std::size_t(i)] = char(w[std::size_t(i)] - 'a' + 'A');
    text += w + "\n";
  }
  SyntaxDef d;
  ParseSyntaxBytes(d, text);
  const std::u16string* spelling = nullptr;
  // The last line of group 0 is WHILE, so that spelling is returned.
  EXPECT_EQ(d.FindKeywordIgnoringCase(u"wHiLe", &spelling), 0);
  ASSERT_TRUE(spelling);
  EXPECT_EQ(*spelling, u"WHILE");
  // Each case spelling counts as its own entry in the size.
  EXPECT_EQ(d.keywords[1].size(), 65536u);
  for (bool caseSensitive : {false, true}) {
    std::size_t walked = 0;
    EXPECT_TRUE(d.keywords[1].Find(u"aBcDeFgHiJkLmNoP", caseSensitive, &walked));
    EXPECT_LE(walked, 64u);
  }
  std::size_t walked = 0;
  // Only the last letter differs, so the lookup must fail after a handful of slots.
  spelling = d.keywords[1].Find(u"ABCDEFGHIJKLMNOQ", false, &walked);
  EXPECT_FALSE(spelling);
  EXPECT_LE(walked, 4u);
}

TEST_F(SyntaxParseTest, QueriesOnMarkersAndDelimiters) {
  const std::u16string text = u"rem xy";
  // With case-sensitivity off, "REM" matches the start of "rem xy"; with it on it does not.
  EXPECT_TRUE(MatchMarker(u"REM", text.data(), text.size(), false));
  EXPECT_FALSE(MatchMarker(u"REM", text.data(), text.size(), true));
  // An empty marker never matches, and a marker longer than the text cannot.
  EXPECT_FALSE(MatchMarker(u"", text.data(), text.size(), false));
  EXPECT_FALSE(MatchMarker(u"rem xyz", text.data(), text.size(), false));
  SyntaxDef d;
  // With the default set a tab gives 1, a listed delimiter 2, and a letter or the full-width comma
  // 0.
  EXPECT_EQ(d.IsDelimiter(u'\t'), 1);
  EXPECT_EQ(d.IsDelimiter(u'='), 2);
  EXPECT_EQ(d.IsDelimiter(u'a'), 0);
  EXPECT_EQ(d.IsDelimiter(u'\uFF0C'), 0);
  // Code unit 0 never names a prefix group.
  EXPECT_EQ(d.FindPrefixGroup(0), -1);
  // The default set is shared by every definition without a #DELIMITER line, so this definition
  // follows the change at once.
  SetDefaultDelimiterSet(u"ab");
  EXPECT_EQ(d.IsDelimiter(u'a'), 2);
  EXPECT_EQ(d.IsDelimiter(u','), 0);
  // The default set holds at most 32 units: 40 copies of 'x' and a comma come back cut to 32.
  SetDefaultDelimiterSet(std::u16string(40, u'x') + u",");
  EXPECT_EQ(d.DelimiterSet().size(), 32u);
  // Restores the normal default so later tests see the usual delimiters.
  SetDefaultDelimiterSet(kDefaultDelimiters);
}

class SyntaxFileTest : public test::PlatformTest {
 protected:
  // Relative syntax paths resolve in the temporary directory; the destructor also clears the
  // shipped directory, which one test sets.
  SyntaxFileTest() { AppDirectories().syntax = dir.Path(); }
  ~SyntaxFileTest() override {
    AppDirectories().syntax.clear();
    AppDirectories().shippedSyntax.clear();
  }
  test::TempDir dir;
};

TEST_F(SyntaxFileTest, AcquireParsesOnceAndReleaseFreesTheTables) {
  dir.Write("t.stx", "#KEYWORD=K\nalpha\n#QUOTATION1=\"\n");
  SyntaxDef d;
  d.path = u"t.stx";
  ASSERT_TRUE(AcquireSyntax(d));
  EXPECT_EQ(d.refCount, 1);
  EXPECT_EQ(d.FindKeyword(u"alpha"), 0);
  // A second acquire with the file unchanged only raises the count.
  ASSERT_TRUE(AcquireSyntax(d));
  EXPECT_EQ(d.refCount, 2);
  ReleaseSyntax(d);
  EXPECT_EQ(d.FindKeyword(u"alpha"), 0);
  // The last release frees the keyword tables: no groups and no lookups, while the other values
  // stay.
  ReleaseSyntax(d);
  EXPECT_EQ(d.refCount, 0);
  EXPECT_EQ(d.groupCount, 0);
  EXPECT_EQ(d.FindKeyword(u"alpha"), -1);
  EXPECT_EQ(d.quote[0], u'"');  // the other values stay until the next parse
  // A release at zero leaves the count at zero.
  ReleaseSyntax(d);
  EXPECT_EQ(d.refCount, 0);
}

TEST_F(SyntaxFileTest, AFileChangedOnDiskIsParsedAgain) {
  std::string p = dir.Write("t.stx", "#KEYWORD\nalpha\n");
  SyntaxDef d;
  d.path = u"t.stx";
  ASSERT_TRUE(AcquireSyntax(d));
  // The next acquire sees the changed file and parses it again, dropping alpha.
  test::WriteBytes(p, "#KEYWORD\nbeta\ngamma\n");
  ASSERT_TRUE(AcquireSyntax(d));
  EXPECT_EQ(d.refCount, 2);
  EXPECT_EQ(d.FindKeyword(u"alpha"), -1);
  EXPECT_EQ(d.FindKeyword(u"gamma"), 0);
  // A file that vanished leaves the current contents to the users.
  std::remove(p.c_str());
  ASSERT_TRUE(AcquireSyntax(d));
  EXPECT_EQ(d.FindKeyword(u"gamma"), 0);
}

TEST_F(SyntaxFileTest, PathsAndFilesThatAreNotRead) {
  dir.Write("local.stx", "#KEYWORD\nx\n");
  ::mkdir((dir.Path() + "/folder.stx").c_str(), 0700);
  struct Row {
    const char* name;
    std::u16string path;
    bool ok;
  } rows[] = {
      {"empty path", u"", false},
      {"missing file", u"nothing.stx", false},
      {"a directory", u"folder.stx", false},
      {"relative in the syntax directory", u"local.stx", true},
      {"missing absolute falls back to the syntax directory", u"/no/such/dir/local.stx", true},
      {"absolute path", Utf8ToUtf16(dir.Path() + "/local.stx"), true},
      {"a device", u"/dev/zero", false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    SyntaxDef d;
    d.path = r.path;
    EXPECT_EQ(AcquireSyntax(d), r.ok);
    // The count rises only when the file was read.
    EXPECT_EQ(d.refCount, r.ok ? 1 : 0);
  }
}

TEST_F(SyntaxFileTest, TheUsersCopyHidesTheShippedOneAsSoonAsItIsWritten) {
  // The shipped copies live in a subdirectory of the temporary one, below the user's syntax
  // directory.
  AppDirectories().shippedSyntax = dir / "shipped";
  ::mkdir(AppDirectories().shippedSyntax.c_str(), 0700);
  dir.Write("shipped/t.stx", "#KEYWORD\nshipped\n");
  SyntaxDef d;
  d.path = u"t.stx";
  ASSERT_TRUE(AcquireSyntax(d));
  EXPECT_EQ(d.FindKeyword(u"shipped"), 0);

  // The file to write is the user's copy, even though only the shipped copy exists so far.
  std::string mine = SyntaxFileToWrite("t.stx");
  ASSERT_EQ(mine, dir / "t.stx");
  test::WriteBytes(mine, "#KEYWORD\nmine\n");
  // The new user's copy is picked up on the next acquire, and the shipped file is left untouched.
  ASSERT_TRUE(AcquireSyntax(d));
  EXPECT_EQ(d.FindKeyword(u"mine"), 0);
  EXPECT_EQ(d.FindKeyword(u"shipped"), -1);
  EXPECT_EQ(test::ReadBytes(dir / "shipped/t.stx"), "#KEYWORD\nshipped\n");

  // Taking the user's copy away brings the shipped one back.
  std::remove(mine.c_str());
  ASSERT_TRUE(AcquireSyntax(d));
  EXPECT_EQ(d.FindKeyword(u"shipped"), 0);
}

}  // namespace
}  // namespace kastrell
